#pragma once

// The hardware switches of the older modules (TIME and MODE): sixteen
// positions, labelled 0-9 and A-F; a position is the item's index.

#include <QComboBox>
#include <QStringList>

inline QStringList SwitchPositionTexts()
{
    return QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                       QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                       QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("B"),
                       QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
}

// A drop-down list of the sixteen positions, the first selected.
inline QComboBox *NewSwitchPositionBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems(SwitchPositionTexts());
    box->setCurrentIndex(0);
    return box;
}
