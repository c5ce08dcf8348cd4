#pragma once

// Pieces that the small dialogs build alike: their buttons and button row,
// a bold title, the close-box-only frame and the selection look of trees
// whose check boxes say what is chosen.

#include <QString>
#include <Qt>
#include <initializer_list>

class QAbstractItemView;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// A frame with a title and only a close box.
inline constexpr Qt::WindowFlags CloseBoxOnlyFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// A button that ends Dialog's modal run with Result (QDialog::Accepted,
// QDialog::Rejected or a modal result number).
QPushButton *NewResultButton(QDialog *dialog, const QString &text, int result, bool isDefault = false);
// "&OK" (the default button, named btnOK) and "&Annuler" (btnCancel) at the
// right of a row. Cancel ends Dialog's run with CancelResult; OK with
// OkResult, or, when OkResult is NoResult, does what its owner connects.
struct TOkCancelRow
{
    QPushButton *Ok;
    QPushButton *Cancel;
    QHBoxLayout *Row;
};
inline constexpr int NoResult = -1;
TOkCancelRow NewOkCancelRow(QDialog *dialog, int okResult = 1, int cancelResult = 0);
// Buttons at the right of a row; Left, when given, at its left.
QHBoxLayout *NewButtonRow(std::initializer_list<QWidget *> buttons, QWidget *left = nullptr);
// A bold label, its font scaled by Scale.
QLabel *NewTitleLabel(const QString &text, double scale = 1.3);
// With check boxes the highlighted row is not the choice: it is not shown.
void SetHideSelection(QAbstractItemView *view, bool hide);
