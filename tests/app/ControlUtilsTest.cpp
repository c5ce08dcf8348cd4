/*
 * Exercises the widget helpers from ControlUtils.h against real Qt widgets and item models,
 * checking the state they leave behind and the signals they let through. Two fixtures supply
 * shared shapes: a small panel for the enabling and silent-setter tests, and a collapsed
 * three-level tree for the row-number tests. Each test builds its own objects, so no state passes
 * between tests and their order is free. Widgets need a running QApplication, which has to exist
 * before a test body starts.
 */
#include "app/dialogs/ControlUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace control_utils_test {
namespace {

namespace {

// A panel holding a group box with two check boxes, and an edit.
struct TPanel
{
    // Declared first because the initialisers below take its address, and group must likewise
    // precede its check boxes. The panel owns the others through Qt parenting, so they are raw
    // pointers and must not be deleted by hand.
    QWidget panel;
    QGroupBox *group = new QGroupBox(QStringLiteral("Options"), &panel);
    QCheckBox *first = new QCheckBox(QStringLiteral("Un"), group);
    QCheckBox *second = new QCheckBox(QStringLiteral("Deux"), group);
    QLineEdit *edit = new QLineEdit(&panel);
};

// Tree:            rows in depth-first order
//   A                0
//     A1             1
//       A1a          2
//     A2             3
//   B                4
//     B1             5
struct TTree
{
    TTree()
    {
        auto *a = new QStandardItem(QStringLiteral("A"));
        auto *a1 = new QStandardItem(QStringLiteral("A1"));
        a1->appendRow(new QStandardItem(QStringLiteral("A1a")));
        a->appendRow(a1);
        a->appendRow(new QStandardItem(QStringLiteral("A2")));
        auto *b = new QStandardItem(QStringLiteral("B"));
        b->appendRow(new QStandardItem(QStringLiteral("B1")));
        model.appendRow(a);
        model.appendRow(b);
        view.setModel(&model);
        view.collapseAll();
    }
    // Must stay ahead of view: members are destroyed in reverse order, so the view goes before the
    // model it displays.
    QStandardItemModel model;
    QTreeView view;
};

} // namespace

TEST(ControlUtils, ControlTreeEnabledReachesEveryLevelAndTheControl)
{
    TPanel p;
    SetControlTreeEnabled(&p.panel, false);
    for (QWidget *w : {static_cast<QWidget *>(&p.panel), static_cast<QWidget *>(p.group),
                       static_cast<QWidget *>(p.first), static_cast<QWidget *>(p.second),
                       static_cast<QWidget *>(p.edit)})
        EXPECT_FALSE(w->isEnabledTo(nullptr) && w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(p.first->testAttribute(Qt::WA_ForceDisabled)) << "explicitly disabled, not only through its parent";

    // Re-enabling must reach each widget too. A child disabled explicitly stays disabled when only
    // its parent is enabled again.
    SetControlTreeEnabled(&p.panel, true);
    EXPECT_TRUE(p.panel.isEnabled());
    EXPECT_TRUE(p.first->isEnabled());
    EXPECT_TRUE(p.edit->isEnabled());
}

TEST(ControlUtils, EnabledRecursiveLeavesTheControlItself)
{
    TPanel p;
    SetEnabledRecursive(&p.panel, false);
    // With the panel still enabled, the disabled state of the group and edit below can't be
    // inherited from it.
    EXPECT_TRUE(p.panel.isEnabled());
    EXPECT_FALSE(p.group->isEnabled());
    EXPECT_FALSE(p.second->isEnabled());
    EXPECT_TRUE(p.second->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(p.edit->isEnabled());
    SetEnabledRecursive(&p.panel, true);
    EXPECT_TRUE(p.second->isEnabled());
}

TEST(ControlUtils, TreeRowsByPositionIncludeCollapsedRows)
{
    TTree t;
    const char *order[] = {"A", "A1", "A1a", "A2", "B", "B1"};
    // Checks both directions for each row: position 2 must give A1a, and A1a must give 2 again,
    // although its ancestors are collapsed.
    for (int i = 0; i < 6; ++i) {
        const QModelIndex node = GetTreeNodeByIndex(&t.view, i);
        ASSERT_TRUE(node.isValid()) << i;
        EXPECT_EQ(node.data().toString(), QString::fromLatin1(order[i])) << i;
        EXPECT_EQ(GetTreeNodeIndex(&t.view, node), i);
    }
    // Valid positions run from 0 to 5, so 6 is the first one past the end.
    EXPECT_FALSE(GetTreeNodeByIndex(&t.view, 6).isValid());
    EXPECT_FALSE(GetTreeNodeByIndex(&t.view, -1).isValid());

    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("X")));
    EXPECT_EQ(GetTreeNodeIndex(&t.view, other.index(0, 0)), 6) << "a foreign node gives the number of rows";
    EXPECT_EQ(GetTreeNodeIndex(&t.view, QModelIndex()), 6);

    // Position 3 is A2, hidden under the collapsed A, so selection has to count hidden rows as
    // well.
    SelectTreeNodeByIndex(&t.view, 3);
    EXPECT_EQ(t.view.currentIndex().data().toString(), QStringLiteral("A2"));
    // Clearing the selection alone can leave A2 as the current index, so both are reset. The check
    // after position 9 then shows that an out-of-range request makes nothing current.
    t.view.clearSelection();
    t.view.setCurrentIndex(QModelIndex());
    SelectTreeNodeByIndex(&t.view, 9);
    EXPECT_FALSE(t.view.currentIndex().isValid());
}

TEST(ControlUtils, CountCheckedChildrenCountsOnlyFullyChecked)
{
    QStandardItemModel model;
    auto *parent = new QStandardItem(QStringLiteral("P"));
    // Two of the four states are Checked, hence the expected 2. Counting the partial one would
    // give 3, and including the four checked grandchildren would give 6.
    const Qt::CheckState states[] = {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked, Qt::Checked};
    for (const Qt::CheckState state : states) {
        auto *child = new QStandardItem(QStringLiteral("c"));
        child->setCheckable(true);
        child->setCheckState(state);
        child->appendRow(new QStandardItem(QStringLiteral("grandchild"))); // not a direct child
        child->child(0)->setCheckable(true);
        child->child(0)->setCheckState(Qt::Checked);
        parent->appendRow(child);
    }
    model.appendRow(parent);
    EXPECT_EQ(CountCheckedChildren(model.index(0, 0)), 2);
    EXPECT_EQ(CountCheckedChildren(QModelIndex()), 0);
}

TEST(ControlUtils, SilentSettersFireNoChangeSignal)
{
    TPanel p;
    int fired = 0;
    QObject::connect(p.first, &QCheckBox::toggled, [&] { ++fired; });
    QObject::connect(p.first, &QCheckBox::stateChanged, [&] { ++fired; });
    QObject::connect(p.edit, &QLineEdit::textChanged, [&] { ++fired; });
    // Each of the three calls flips the box, from off to on, off and on. Setting an unchanged
    // value emits nothing anyway and would prove nothing.
    SetCheckBoxCheckedSilently(p.first, true);
    EXPECT_TRUE(p.first->isChecked());
    SetCheckedSilently(p.first, false);
    EXPECT_FALSE(p.first->isChecked());
    SetButtonCheckedSilently(p.first, true);
    EXPECT_TRUE(p.first->isChecked());
    SetTextSilently(p.edit, QStringLiteral("Salon"));
    EXPECT_EQ(p.edit->text(), QStringLiteral("Salon"));
    EXPECT_EQ(fired, 0);

    // The signals are back afterwards.
    p.first->setChecked(false);
    // The box was left checked, so unchecking it emits toggled and stateChanged once each, giving
    // 2. The edit is untouched and adds nothing.
    EXPECT_EQ(fired, 2);
}

TEST(ControlUtils, SilentRadioButtonKeepsItsExclusivePartnerSilentToo)
{
    // Covers both sources of exclusivity: sibling radio buttons are auto-exclusive through their
    // shared parent, while grouped ones are governed by the QButtonGroup.
    for (const bool grouped : {false, true}) {
        QWidget panel;
        auto *on = new QRadioButton(QStringLiteral("Allumer"), &panel);
        auto *off = new QRadioButton(QStringLiteral("Éteindre"), &panel);
        QButtonGroup group;
        if (grouped) {
            group.addButton(on);
            group.addButton(off);
        }
        // Done before the connections, so this initial change isn't counted.
        on->setChecked(true);
        int fired = 0;
        QObject::connect(on, &QRadioButton::toggled, [&] { ++fired; });
        QObject::connect(off, &QRadioButton::toggled, [&] { ++fired; });
        // Checking off also unchecks on, which would emit its own toggled. Silencing just the
        // button passed in would leave fired at 1.
        SetButtonCheckedSilently(off, true);
        EXPECT_TRUE(off->isChecked()) << grouped;
        EXPECT_FALSE(on->isChecked()) << grouped;
        EXPECT_EQ(fired, 0) << grouped;
    }
}

TEST(ControlUtils, SpinEditErrorTintsTheFieldAndFillsItsLabel)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *spin = new QDoubleSpinBox;
    auto *message = new QLabel;
    auto *unrelated = new QLabel(QStringLiteral("Valeur"));
    // The buddy link ties this label to the field. The other label has none and must keep its
    // text.
    message->setBuddy(spin);
    layout->addWidget(unrelated);
    layout->addWidget(spin);
    layout->addWidget(message);
    // Taken before any error is shown, as the reference for both the tint and its removal.
    const QColor base = spin->palette().color(QPalette::Base);

    ShowSpinEditError(spin, QStringLiteral("Valeur hors limites"));
    EXPECT_NE(spin->palette().color(QPalette::Base), base);
    EXPECT_EQ(message->text(), QStringLiteral("Valeur hors limites"));
    EXPECT_EQ(unrelated->text(), QStringLiteral("Valeur"));

    // A second error arrives while the first is still showing. If the tinted colour were
    // remembered as the original here, clearing would restore the tint instead of base.
    ShowSpinEditError(spin, QStringLiteral("Encore"));
    ClearSpinEditError(spin);
    EXPECT_EQ(spin->palette().color(QPalette::Base), base) << "the field's own colours come back";
    EXPECT_TRUE(message->text().isEmpty());
}

} // namespace
} // namespace control_utils_test
