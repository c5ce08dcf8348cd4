#pragma once

#include <QString>

class QByteArray;

// What one streaming pass finds wrong with an XML document before the DOM
// parser is let at it: the DOM parser's time grows with the square of the
// nesting depth and it expands entities without end, so outside documents
// (project files, the manuals list) are looked over first.
enum class TXmlShapeProblem { None, DocumentType, TooDeep, PrematureEnd, Malformed };

struct TXmlShape
{
    TXmlShapeProblem Problem = TXmlShapeProblem::None;
    qint64 Line = 0;   // where the problem was met
    qint64 Column = 0;
    QString Error;     // the reader's text, for PrematureEnd and Malformed
};

// Reads Bytes without namespace processing (as the DOM parser does, so an
// undeclared prefix cannot end the pass early) up to the first problem: a
// document type declaration when RefuseDocumentType, an element nested
// deeper than MaxDepth, or a reader error.
TXmlShape CheckXmlShape(const QByteArray &bytes, int maxDepth, bool refuseDocumentType);

// A quick byte scan for the common case: true only when Bytes certainly
// holds no document type declaration and no element nested deeper than
// MaxDepth, as far as an XML parser would read it. It does not judge whether
// the document is well-formed, and says false whenever it is unsure (a
// text that is not ASCII-compatible, markup it does not know, a tag left
// open): CheckXmlShape then gives the answer.
bool XmlShapeIsPlain(const QByteArray &bytes, int maxDepth);
