/*
 * Handles the widgets that alarm condition lists share without touching a model: callers pass in
 * counts, cell texts and operator codes. A refill replaces the table's items, and
 * UpdateListButtons reads the selection that the refill left, so it has to run afterwards.
 */
#include "editors/AlarmConditionList.h"
#include "app/services/UiServices.h"
#include "editors/DisplayTexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

int TAlarmConditionList::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = VTA->selectedItems();
    return selected.isEmpty() ? -1 : VTA->indexOfTopLevelItem(selected.front());
}

void TAlarmConditionList::FillConditionRows(int count, const std::function<QString(int row, int column)> &cellText)
{
    // Read before clear(), which deletes the items and the selection with them.
    const int selected = SelectedRow();
    VTA->clear();
    for (int row = 0; row < count; ++row) {
        auto *item = new QTreeWidgetItem(VTA);
        for (int column = 0; column < VTA->columnCount(); ++column)
            item->setText(column, cellText(row, column));
    }
    // With row 2 selected, a refill to 2 rows leaves nothing selected, as the last row is then 1.
    if (selected >= 0 && selected < count)
        VTA->topLevelItem(selected)->setSelected(true);
    for (int column = 0; column < VTA->columnCount(); ++column)
        VTA->resizeColumnToContents(column);
    pnlFooter->setVisible(count > 1);
}

void TAlarmConditionList::UpdateListButtons(int count)
{
    const bool selected = SelectedRow() >= 0;
    btnEdit->setEnabled(selected);
    btnDelete->setEnabled(selected);
    btnClear->setEnabled(count > 0);
}

void TAlarmConditionList::FillOperators(const std::uint8_t *secondOperator)
{
    cbOperator->addItems(DisplayTexts().ConditionJoinNames);
    cbOperator->setCurrentIndex(0);
    // Code 1 picks the second name; other codes fall back to the first.
    if (secondOperator)
        cbOperator->setCurrentIndex(*secondOperator == 1 ? 1 : 0);
}

std::uint8_t TAlarmConditionList::ChosenOperator() const
{
    // A box without a choice reports index -1, which becomes 0 here.
    return static_cast<std::uint8_t>(std::max(cbOperator->currentIndex(), 0));
}

bool TAlarmConditionList::ConfirmClearAll()
{
    return AskConfirmation(QCoreApplication::translate("TAlarmConditionList", "Supprimes toutes les conditions?")) ==
           mrYes;
}

void TAlarmConditionList::RetitleOwnTab(QWidget *form, const QString &title)
{
    // The form sits in a tab sheet, the sheet in the tab widget's page stack.
    for (QWidget *child = form; child && child->parentWidget(); child = child->parentWidget()) {
        // The first pass meets the page stack where it looks for a tab widget; the second starts
        // at the sheet and matches. The innermost tab widget wins.
        QWidget *stack = child->parentWidget();
        auto *pages = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (pages && pages->indexOf(child) >= 0) {
            pages->setTabText(pages->indexOf(child), title);
            return;
        }
    }
}
