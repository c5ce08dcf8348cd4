/*
 * Helpers for Qt controls: enabling whole widget trees, numbering tree rows, setting values
 * without signals and marking a numeric field as wrong. Row numbers are made and resolved by the
 * same depth-first walk, so they stay meaningful only while the model's rows do not change. The
 * error marking keeps the field's earlier palette in a dynamic property of the widget, so it lives
 * and dies with the field.
 */
#include "app/dialogs/ControlUtils.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeView>
#include <optional>
#include <vector>

namespace {

const char *const PaletteBeforeError = "tarnwellPaletteBeforeError";

// A tint that reads as "wrong" on light and dark themes alike.
const QColor ErrorBase(255, 205, 205);
const QColor ErrorText(120, 0, 0);

// Calls Visit for every row below Parent, depth first; stops when Visit
// returns true. Returns whether it stopped.
template <typename F>
bool WalkRows(const QAbstractItemModel &model, const QModelIndex &parent, F &visit)
{
    // A row comes before its children: with A holding A1 and A2, followed by B, the order is A,
    // A1, A2, B, numbered 0 to 3.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (visit(index) || WalkRows(model, index, visit))
            return true;
    }
    return false;
}

// The buttons an exclusive button unchecks when it gets checked.
std::vector<QAbstractButton *> ExclusiveSiblings(QAbstractButton *button)
{
    std::vector<QAbstractButton *> siblings;
    // A group decides alone when there is one; autoExclusive counts only for buttons without a
    // group. The list includes the button itself, which does no harm because signal blockers nest.
    if (QButtonGroup *group = button->group()) {
        if (group->exclusive())
            for (QAbstractButton *other : group->buttons())
                siblings.push_back(other);
    } else if (button->autoExclusive() && button->parentWidget()) {
        for (QAbstractButton *other :
             button->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            if (other->autoExclusive())
                siblings.push_back(other);
    }
    return siblings;
}

} // namespace

void SetEnabledRecursive(QWidget *control, bool enabled)
{
    if (!control)
        return;
    // A child disabled on its own stays so when its parent is enabled, hence the call on each one.
    // Individual states are overwritten and not restored later.
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        SetEnabledRecursive(child, enabled);
        child->setEnabled(enabled);
    }
}

void SetControlTreeEnabled(QWidget *control, bool enabled)
{
    if (!control)
        return;
    SetEnabledRecursive(control, enabled);
    control->setEnabled(enabled);
}

QModelIndex GetTreeNodeByIndex(const QTreeView *tree, int index)
{
    if (!tree || !tree->model() || index < 0)
        return {};
    QModelIndex found;
    int steps = 0;
    auto visit = [&](const QModelIndex &row) {
        if (steps++ == index) {
            found = row;
            return true;
        }
        return false;
    };
    WalkRows(*tree->model(), tree->rootIndex(), visit);
    return found;
}

void SelectTreeNodeByIndex(QTreeView *tree, int index)
{
    const QModelIndex node = GetTreeNodeByIndex(tree, index);
    if (node.isValid())
        tree->setCurrentIndex(node);
}

int GetTreeNodeIndex(const QTreeView *tree, const QModelIndex &node)
{
    if (!tree || !tree->model())
        return 0;
    // The walk yields only column 0, so a node from another column is first moved there. An
    // invalid node or one from another model, such as the source behind a proxy, matches nothing.
    const QModelIndex wanted = node.siblingAtColumn(0);
    int steps = 0;
    auto visit = [&](const QModelIndex &row) {
        if (row == wanted)
            return true;
        ++steps;
        return false;
    };
    WalkRows(*tree->model(), tree->rootIndex(), visit);
    return steps;
}

int CountCheckedChildren(const QModelIndex &node)
{
    const QAbstractItemModel *model = node.model();
    if (!model)
        return 0;
    int count = 0;
    // Partially checked children are not counted, and a row without a check state reads as 0,
    // which is unchecked.
    for (int row = 0; row < model->rowCount(node); ++row)
        if (model->index(row, 0, node).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            ++count;
    return count;
}

void SetButtonCheckedSilently(QAbstractButton *button, bool value)
{
    if (!button)
        return;
    // The blockers live until the function returns, so they still hold when setChecked makes Qt
    // uncheck the previous button.
    std::vector<std::optional<QSignalBlocker>> blockers;
    for (QAbstractButton *sibling : ExclusiveSiblings(button))
        blockers.emplace_back(sibling);
    const QSignalBlocker blocker(button);
    button->setChecked(value);
}

void SetCheckBoxCheckedSilently(QCheckBox *checkBox, bool value)
{
    SetButtonCheckedSilently(checkBox, value);
}

void SetCheckedSilently(QAbstractButton *button, bool value)
{
    SetButtonCheckedSilently(button, value);
}

void SetTextSilently(QLineEdit *edit, const QString &text)
{
    if (!edit)
        return;
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

QLabel *BuddyLabel(const QWidget *edit)
{
    if (!edit)
        return nullptr;
    // A label knows its buddy but the buddy does not know its label, so the labels of the window
    // are searched.
    for (QLabel *label : edit->window()->findChildren<QLabel *>())
        if (label->buddy() == edit)
            return label;
    return nullptr;
}

void ShowSpinEditError(QAbstractSpinBox *edit, const QString &text)
{
    if (!edit)
        return;
    // Saved only for the first error; a second one before clearing would otherwise store the
    // tinted palette as the field's own.
    if (!edit->property(PaletteBeforeError).isValid())
        edit->setProperty(PaletteBeforeError, QVariant::fromValue(edit->palette()));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ErrorBase);
    palette.setColor(QPalette::Text, ErrorText);
    edit->setPalette(palette);
    if (QLabel *label = BuddyLabel(edit))
        label->setText(text);
}

void ClearSpinEditError(QAbstractSpinBox *edit)
{
    if (!edit)
        return;
    const QVariant before = edit->property(PaletteBeforeError);
    if (before.isValid()) {
        edit->setPalette(before.value<QPalette>());
        // An invalid QVariant removes the dynamic property, so the next error saves the palette
        // afresh.
        edit->setProperty(PaletteBeforeError, QVariant());
    }
    // The label is emptied even when no error was being shown.
    if (QLabel *label = BuddyLabel(edit))
        label->clear();
}
