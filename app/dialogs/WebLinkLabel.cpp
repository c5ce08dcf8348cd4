/*
 * Builds a QLabel that shows a text either plainly or as a link whose activation goes through
 * OpenWebLink instead of Qt's own opening of links.
 */
#include "app/dialogs/WebLinkLabel.h"

#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"

#include <QLabel>

QLabel *NewWebLinkLabel(const QString &text, const QString &address, QWidget *parent)
{
    auto *label = new QLabel(parent);
    if (address.trimmed().isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return label;
    }
    label->setTextFormat(Qt::RichText);
    // The href is just a fixed word: the lambda below holds its own copy of the address. Escaping
    // keeps a text such as "a < b" from being read as markup.
    label->setText(QStringLiteral("<a href=\"link\">%1</a>").arg(text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(false);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(address);
    QObject::connect(label, &QLabel::linkActivated, label, [address] {
        ReportExceptions([&] {
            if (!OpenWebLink(address))
                ReportError(QStringLiteral("Refused to open \"%1\": only http and https addresses open").arg(address));
        });
    });
    return label;
}
