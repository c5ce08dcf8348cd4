/*
 * Builds labels without a parent; the caller must place each in a parent widget or delete it.
 */
#include "editors/FormLabels.h"

#include <QFont>
#include <QLabel>

QLabel *NewHeadingLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *NewWordWrapLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}
