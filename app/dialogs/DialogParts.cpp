#include "app/dialogs/DialogParts.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QPushButton *NewResultButton(QDialog *dialog, const QString &text, int result, bool isDefault)
{
    auto *button = new QPushButton(text);
    button->setDefault(isDefault);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return button;
}

QHBoxLayout *NewButtonRow(std::initializer_list<QWidget *> buttons, QWidget *left)
{
    auto *row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    row->addStretch();
    for (QWidget *button : buttons)
        row->addWidget(button);
    return row;
}

QLabel *NewTitleLabel(const QString &text, double scale)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

void SetHideSelection(QAbstractItemView *view, bool hide)
{
    view->setStyleSheet(hide ? QStringLiteral("QTreeView::item:selected { background: transparent; color: palette(text); }")
                             : QString());
}
