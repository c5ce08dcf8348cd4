#pragma once

#include <QModelIndex>
#include <QString>

class QAbstractButton;
class QAbstractSpinBox;
class QCheckBox;
class QLineEdit;
class QTreeView;
class QWidget;

// Small operations on controls that many windows and editors share. They
// keep no state.

// A dialog of fixed size whose title bar holds only the close box.
inline constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                                    Qt::MSWindowsFixedSizeDialogHint;

// Enabled of every child widget, recursively, and of Control itself.
void SetControlTreeEnabled(QWidget *control, bool enabled);
// Enabled of every child widget, recursively; Control itself is left alone.
void SetEnabledRecursive(QWidget *control, bool enabled);

// Rows of a tree view counted depth first from the first top-level row,
// collapsed rows included (column 0).
// Selects the row Index steps from the first; nothing when past the last.
void SelectTreeNodeByIndex(QTreeView *tree, int index);
// The row Index steps from the first; invalid when past the last.
QModelIndex GetTreeNodeByIndex(const QTreeView *tree, int index);
// The number of steps from the first row to Node; the number of rows when
// Node is not a row of the tree.
int GetTreeNodeIndex(const QTreeView *tree, const QModelIndex &node);
// The direct children of Node whose check state is Qt::Checked.
int CountCheckedChildren(const QModelIndex &node);

// Change a control's value without firing its change signals. For a radio
// button of an exclusive group the button it unchecks stays silent too.
void SetCheckBoxCheckedSilently(QCheckBox *checkBox, bool value);
void SetButtonCheckedSilently(QAbstractButton *button, bool value);
void SetCheckedSilently(QAbstractButton *button, bool value);
void SetTextSilently(QLineEdit *edit, const QString &text);

// Marks a numeric field as invalid: a tinted background and Text in the
// label whose buddy it is. ClearSpinEditError puts the field's own colours
// back and empties that label.
void ShowSpinEditError(QAbstractSpinBox *edit, const QString &text);
void ClearSpinEditError(QAbstractSpinBox *edit);
// The label whose buddy Edit is, in Edit's window; null when none.
class QLabel *BuddyLabel(const QWidget *edit);
