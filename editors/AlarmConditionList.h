#pragma once

// What the condition lists of the alarm outputs (analog module, meteo
// station) have in common, whatever kind of condition they list: the
// widgets of the list and the steps that only touch those widgets. Each
// form inherits it next to QWidget and keeps its own model calls.

#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QWidget;

class TAlarmConditionList
{
public:
    QToolButton *btnAdd = nullptr;
    QToolButton *btnEdit = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnClear = nullptr;
    QLineEdit *txtAlarmName = nullptr;
    QTreeWidget *VTA = nullptr;
    QWidget *pnlFooter = nullptr;
    QComboBox *cbOperator = nullptr;

protected:
    // The selected row of the table, -1 for none.
    int SelectedRow() const;
    // Refills the table with Count rows of CellText, keeps the selected row,
    // fits the columns and shows the operator only from two conditions on.
    void FillConditionRows(int count, const std::function<QString(int row, int column)> &cellText);
    // Edit and delete follow the selection, clear a list of Count conditions.
    void UpdateListButtons(int count);
    // Fills the operator box with the join names, on SecondOperator when the
    // list has a second condition (nullptr when not).
    void FillOperators(const std::uint8_t *secondOperator);
    // The operator chosen in the box, the first one when none is.
    std::uint8_t ChosenOperator() const;
    // Asks whether all the conditions go.
    static bool ConfirmClearAll();
    // Shows Title on the tab the form sits on, if it sits on one.
    static void RetitleOwnTab(QWidget *form, const QString &title);
};
