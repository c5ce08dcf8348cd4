/*
 * Looks for nesting that is too deep and for document type declarations, in two ways.
 * XmlShapeIsPlain scans the raw bytes and gives up with false at anything unclear; CheckXmlShape
 * reads the text with Qt's stream reader and names the problem and its place. Both keep one depth
 * counter that rises at a start tag and falls at an end tag. The root counts as depth 1, so a
 * maxDepth of 1 allows the root alone.
 */
#include "app/services/XmlShape.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <cstring>

TXmlShape CheckXmlShape(const QByteArray &bytes, int maxDepth, bool refuseDocumentType)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    // Takes the position at the moment of the call, so it has to run before the reader moves on.
    const auto at = [&reader](TXmlShapeProblem problem) {
        return TXmlShape{problem, reader.lineNumber(), reader.columnNumber(), {}};
    };
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (refuseDocumentType)
                return at(TXmlShapeProblem::DocumentType);
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return at(TXmlShapeProblem::TooDeep);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The loop also ends on a reader error, since atEnd turns true then, so reaching this line
    // does not yet mean that the document was read whole.
    if (!reader.hasError())
        return {};
    TXmlShape shape = at(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError ? TXmlShapeProblem::PrematureEnd
                                                                                          : TXmlShapeProblem::Malformed);
    shape.Error = reader.errorString();
    return shape;
}

bool XmlShapeIsPlain(const QByteArray &bytes, int maxDepth)
{
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    // UTF-16 and UTF-32 texts hold zero bytes: the scan reads only texts
    // whose markup characters are single bytes.
    if (std::memchr(at, 0, static_cast<size_t>(bytes.size())))
        return false;
    const auto startsWith = [&end](const char *p, const char *text) {
        const size_t length = std::strlen(text);
        return static_cast<size_t>(end - p) >= length && std::memcmp(p, text, length) == 0;
    };
    // The first occurrence of Text from P on, or null.
    const auto find = [&end](const char *p, const char *text) -> const char * {
        const size_t length = std::strlen(text);
        for (; static_cast<size_t>(end - p) >= length; ++p) {
            p = static_cast<const char *>(std::memchr(p, text[0], static_cast<size_t>(end - p)));
            // The jump moved p, so the room left is measured again before the comparison reads.
            if (!p || static_cast<size_t>(end - p) < length)
                return nullptr;
            if (std::memcmp(p, text, length) == 0)
                return p;
        }
        return nullptr;
    };
    int depth = 0;
    while (at < end) {
        at = static_cast<const char *>(std::memchr(at, '<', static_cast<size_t>(end - at)));
        if (!at)
            return true;
        // Comments and CDATA sections also begin with "<!", so both are tested before the branch
        // that refuses it. The search for the end starts behind the opening, so "<!-->" does not
        // close itself.
        if (startsWith(at, "<!--")) {
            const char *close = find(at + 4, "-->");
            if (!close)
                return false;
            at = close + 3;
        } else if (startsWith(at, "<![CDATA[")) {
            const char *close = find(at + 9, "]]>");
            if (!close)
                return false;
            at = close + 3;
        } else if (startsWith(at, "<?")) {
            const char *close = find(at + 2, "?>");
            if (!close)
                return false;
            at = close + 2;
        } else if (startsWith(at, "<!")) {
            return false; // a document type declaration or markup the scan does not know
        } else if (startsWith(at, "</")) {
            const char *close = static_cast<const char *>(std::memchr(at, '>', static_cast<size_t>(end - at)));
            if (!close)
                return false;
            --depth;
            at = close + 1;
        } else {
            // A start tag: its attribute values may hold '>' and '/'.
            if (++depth > maxDepth)
                return false;
            char quote = 0;
            const char *p = at + 1;
            for (; p < end; ++p) {
                // Inside quotes only the same quote character counts: in b="x'>y" the apostrophe
                // and the '>' are passed over.
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '<') {
                    return false;
                } else if (*p == '>') {
                    break;
                }
            }
            if (p == end)
                return false;
            // p is at least one past the '<', so p[-1] stays within the text. An empty element was
            // counted on opening, so it too must fit within maxDepth.
            if (p[-1] == '/' && !quote)
                --depth; // an empty element
            at = p + 1;
        }
    }
    return true;
}
