#include "app/services/XmlShape.h"

#include <QByteArray>
#include <QXmlStreamReader>

TXmlShape CheckXmlShape(const QByteArray &bytes, int maxDepth, bool refuseDocumentType)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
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
    if (!reader.hasError())
        return {};
    TXmlShape shape = at(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError ? TXmlShapeProblem::PrematureEnd
                                                                                          : TXmlShapeProblem::Malformed);
    shape.Error = reader.errorString();
    return shape;
}
