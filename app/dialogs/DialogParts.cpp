/*
 * Builds the buttons, button rows, title labels and selection look shared by the dialogs. Buttons
 * are wired to end the dialog they are given, and NewOkCancelRow() places its pair with
 * NewButtonRow(). The rows and labels come back without a parent, so the caller has to put them
 * into a layout.
 */
#include "app/dialogs/DialogParts.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QPushButton *NewResultButton(QDialog *dialog, const QString &text, int result, bool isDefault)
{
    auto *button = new QPushButton(text);
    button->setDefault(isDefault);
    // Calls done() directly, so an override of accept() or reject() is not run by this button; a
    // dialog with checks to make has to put them in done(). The dialog is the connection's
    // context, which ends the connection when the dialog is destroyed.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return button;
}

TOkCancelRow NewOkCancelRow(QDialog *dialog, int okResult, int cancelResult)
{
    auto *ok = new QPushButton(QCoreApplication::translate("DialogParts", "&OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QCoreApplication::translate("DialogParts", "&Annuler"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // accept() and reject() where they fit, so a dialog that checks its
    // fields in an override of them still does.
    if (okResult == QDialog::Accepted)
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    else if (okResult != NoResult)
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, okResult] { dialog->done(okResult); });
    // NoResult has no special meaning for Cancel: it would be passed to done() like any other
    // number.
    if (cancelResult == QDialog::Rejected)
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    else
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, cancelResult] { dialog->done(cancelResult); });
    return {ok, cancel, NewButtonRow({ok, cancel})};
}

QHBoxLayout *NewButtonRow(std::initializer_list<QWidget *> buttons, QWidget *left)
{
    auto *row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    // The stretch takes up the free width, which pushes the buttons to the right and keeps the
    // left widget at its edge.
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
    // Only the look changes, the rows remain selected. The sheet replaces whatever style sheet the
    // view had.
    view->setStyleSheet(hide ? QStringLiteral("QTreeView::item:selected { background: transparent; color: palette(text); }")
                             : QString());
}
