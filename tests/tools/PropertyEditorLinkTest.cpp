// The in-place parameter editors, each made by the factory over a row of a
// real two-column tree and driven through its widget: which items a list
// offers, which byte each item stands for, and what ending an editor writes
// back into the integer it works on.

#include "tools/PropertyEditorLink.h"

#include "bus/Exception.h"
#include "catalogue/BrindoActions.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "models/ColorPalettes.h"
#include "models/EdgeLit.h"
#include "models/XEG4D.h"
#include "support/QStringPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>
#include <optional>

namespace property_editor_link_test {
namespace {

namespace {

// The caller owns the module. The build number is set before the reset, so the defaults are
// applied to a module that already has its final build; builds such as 6451 and 6452 lead to
// different lists below.
std::unique_ptr<TModule> MakeModule(TModuleType type, int build)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    module->SetBuild(build);
    module->ResetToDefaults();
    return module;
}

// One editor over the value cell of one row of a two-column grid.
class TEditorBench
{
public:
    // The row holds the address of the member value, so the editor reads and writes the bench
    // itself. The member is filled before PrepareEdit, which lets the widget show the starting
    // byte at once. The model row must also exist by then, because PrepareEdit is given its index;
    // column 1 is the value cell.
    explicit TEditorBench(TBrindoActionParameterType type, TModule *module = nullptr, int value = 0)
    {
        tree.setModel(&model);
        tree.resize(500, 200);
        row.Type = type;
        row.Name = QStringLiteral("Paramètre");
        row.Value = &this->value;
        this->value = value;
        model.appendRow({new QStandardItem(row.Name), new QStandardItem()});
        editor = TPropertyEditorLink::CreateParamEditLink(row, module);
        editor->PrepareEdit(&tree, model.index(0, 0), 1);
    }
    // Null when the editor's control is of another class, so a test can check the kind of widget
    // and its content through the same call.
    QComboBox *Combo() const { return qobject_cast<QComboBox *>(editor->Control()); }
    QCheckBox *Check() const { return qobject_cast<QCheckBox *>(editor->Control()); }

    // Shows Byte through the owner's round (set, cancel, begin).
    void Show(int byte)
    {
        value = byte;
        editor->CancelEdit();
        editor->BeginEdit();
    }
    // The user picks Item, the owner ends the editor; the byte written.
    int Pick(int item, int start = 0)
    {
        // The start byte supplies the bits that lie outside the editor's own group. Pick(5, 0x5F)
        // on a feedback colour returns 0x45: the upper bits 0x40 stay and the low five become 5.
        // BeginEdit has to come before the choice, since it loads the byte into the widget and
        // would replace the item picked.
        value = start;
        editor->BeginEdit();
        Combo()->setCurrentIndex(item);
        editor->EndEdit();
        return value;
    }

    // Members are destroyed from the bottom up: the editor goes first and frees its control while
    // the tree is alive, then the integer and the row, then the tree, and last the model that the
    // tree displays.
    QStandardItemModel model{0, 2};
    QTreeView tree;
    TParameterRow row;
    int value = 0;
    std::unique_ptr<TBasePropertyEditLink> editor;
};

// The module handed to the factory along with the row. None stands for a null pointer, with which
// the factory still has to deliver a usable list.
enum class TSubject { None, Edge, Display, BlindNew, BlindOld };

std::unique_ptr<TModule> SubjectModule(TSubject subject)
{
    switch (subject) {
    case TSubject::Edge:
        return MakeModule(XEG2, 0x1A00);
    case TSubject::Display:
        return MakeModule(XEG4D, 0x1A00);
    // The two blind builds are neighbours, so they pin the exact limit: 6452 gets 151 delay items
    // and 6451 gets 121.
    case TSubject::BlindNew:
        return MakeModule(XSH2B, 6452);
    case TSubject::BlindOld:
        return MakeModule(XSH2B, 6451);
    default:
        return nullptr;
    }
}

// Item is the position in the combo box and Byte what the integer holds for it. The two are kept
// apart because they often differ: alarm item 2 is byte 16.
struct TItemByte
{
    int Item;
    int Byte;
    const char *Text; // null: not checked
};

struct TListCase
{
    const char *Name;
    TBrindoActionParameterType Type;
    TSubject Subject;
    int Count;
    std::vector<TItemByte> Items; // first, last and the special ones
};

TEST(PropertyEditorLink, EveryListOfTheFactoryWithItsFirstLastAndSpecialItems)
{
    // Several lists don't store the item number. Alarms are single bits (1, 4, 16, 32), a page
    // sits in the upper half of the byte (item 7 is 0x70), and "delay ms" starts at 1, so item 254
    // is byte 255, or 2550 ms. The feedback colour has 31 in place of 0 as its first item, and the
    // unlock pages jump from 29 to 31.
    const TListCase cases[] = {
        {"delay", vtDelayTime, TSubject::None, 256, {{0, 0, "0s (aucun)"}, {120, 120, "2min"}, {255, 255, "Continu"}}},
        {"percentage", vtPercentage, TSubject::None, 101, {{0, 0, "0%"}, {100, 100, "100%"}}},
        {"shutter", vtShutterPercentage, TSubject::None, 101,
         {{0, 0, "0% (compl. monté)"}, {50, 50, "50%"}, {100, 100, "100% (compl. descendu)"}}},
        {"dim time", vtAtmosphericDimTime, TSubject::None, 256,
         {{0, 0, "Temps de variation le plus vite"}, {129, 129, "1min"}, {255, 255, "Temps de variation le plus vite"}}},
        {"alarm", vtAlarmSunriseSunset, TSubject::None, 4,
         {{0, 1, "Alerte 1"}, {1, 4, "Alerte 2"}, {2, 16, "Lever du soleil"}, {3, 32, "Coucher du soleil"}}},
        {"sleep", vtSleepTime, TSubject::None, 98,
         {{0, 0, "Pas d'action"}, {1, 1, "Jusqu'à l'étape de programme suivante"}, {2, 2, "Temps de sommeil par défaut"},
          {3, 3, "15 min."}, {96, 96, "45 days"}, {97, 97, "Ignorer toutes les étapes de programmes"}}},
        {"colour", vtBPCColorNumber, TSubject::None, 31, {{0, 0, "Couleur 1"}, {30, 30, "Couleur 31"}}},
        {"feedback colour", vtBPCColorNumberFeedback, TSubject::None, 31,
         {{0, 31, "Pas de rétroaction"}, {1, 1, "Couleur 2"}, {30, 30, "Couleur 31"}}},
        {"priority", vtBPCPriority, TSubject::None, 3,
         {{0, 0x20, "Priorité basse"}, {1, 0x40, "Priorité moyenne"}, {2, 0x60, "Priorité haute"}}},
        {"page", vtPage, TSubject::None, 9, {{0, 0x00, "Page 1"}, {7, 0x70, "Page 8"}, {8, 0x80, "Tout"}}},
        {"unlock page", vtUnlockKeyPressPage_Page, TSubject::None, 31,
         {{0, 0, "Page de boutons 1"}, {8, 8, "Compteur à impulsions 1"}, {12, 12, "Capteur de température local"},
          {13, 13, "Capteur de temp. 1"}, {25, 25, "Capteur analogique 1"}, {29, 29, "Horloge"},
          {30, 31, "Page actuelle"}}},
        {"delay ms", vtDelayTimeMS, TSubject::None, 255, {{0, 1, "10 ms"}, {254, 255, "2550 ms"}}},
        {"blind delay", vtDelayTimeBlind, TSubject::None, 121, {{0, 0, "0s (aucun)"}, {120, 120, "2min"}}},
        {"blind delay, new blind", vtDelayTimeBlind, TSubject::BlindNew, 151,
         {{0, 0, "0s (aucun)"}, {120, 120, "2min"}, {150, 150, "14min"}}},
        {"blind delay, old blind", vtDelayTimeBlind, TSubject::BlindOld, 121, {{120, 120, "2min"}}},
    };
    for (const TListCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared ahead of the bench so that it outlives the editor, which gets only a raw
        // pointer to it.
        const std::unique_ptr<TModule> module = SubjectModule(c.Subject);
        TEditorBench bench(c.Type, module.get());
        ASSERT_NE(bench.Combo(), nullptr);
        EXPECT_EQ(bench.Combo()->count(), c.Count);
        EXPECT_FALSE(bench.Combo()->isEditable());
        EXPECT_EQ(bench.Combo()->height(), 21);
        for (const TItemByte &item : c.Items) {
            SCOPED_TRACE(item.Item);
            if (item.Text) {
                EXPECT_EQ(bench.Combo()->itemText(item.Item), QString::fromUtf8(item.Text));
            }
            // The byte shows as its item, and the item gives the byte back.
            bench.Show(item.Byte);
            EXPECT_EQ(bench.Combo()->currentIndex(), item.Item);
            // Pick starts from 0 here, so the result is the bare byte of the item with no foreign
            // bits mixed in.
            EXPECT_EQ(bench.Pick(item.Item), item.Byte);
        }
    }
}

TEST(PropertyEditorLink, CheckBoxesAndTheirBits)
{
    const std::pair<TBrindoActionParameterType, int> cases[] = {
        {vtBPCBlink, 0x80},   {vtLeftEdge, 0x01},   {vtTopEdge, 0x02},
        {vtRightEdge, 0x04},  {vtBottomEdge, 0x08}, {vtUnlockKeyPressPage_KeyPress, 0x80},
    };
    // Every box is tried in both directions against a byte full of other bits and against an empty
    // one, which shows that it neither reads nor writes its neighbours.
    for (const auto &[type, bit] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        TEditorBench bench(type);
        ASSERT_NE(bench.Check(), nullptr);
        EXPECT_EQ(bench.Check()->height(), 17);
        bench.Show(0xFF);
        EXPECT_TRUE(bench.Check()->isChecked());
        // All bits but the editor's own: for vtRightEdge that is 0xFB, and the box must be clear
        // although seven bits are set.
        bench.Show(0xFF & ~bit);
        EXPECT_FALSE(bench.Check()->isChecked());
        // A click sets only the editor's own bit.
        bench.tree.show();
        // A check box reacts only over its indicator and text, not over its whole width, so the
        // click goes 8 pixels from the left edge at half height. The tree is shown first because
        // the box lives inside it and needs to be visible to take the mouse.
        QTest::mouseClick(bench.Check(), Qt::LeftButton, {}, QPoint(8, bench.Check()->height() / 2));
        ASSERT_TRUE(bench.Check()->isChecked());
        bench.editor->EndEdit();
        EXPECT_EQ(bench.value, 0xFF);
        bench.Show(0x00);
        bench.Check()->setChecked(true);
        bench.editor->EndEdit();
        // From an empty byte the result is the single bit, so nothing else was switched on along
        // the way.
        EXPECT_EQ(bench.value, bit);
    }
}

TEST(PropertyEditorLink, ColourTimerLabelReadsThePanelsTimerAndWritesNothing)
{
    const std::unique_ptr<TModule> panel = MakeModule(XEG2, 0x1A00);
    // 125 seconds are two full minutes and 5 seconds, hence "2m 5s" below. The cast to a reference
    // throws if the module is of another class, so a wrong factory result fails the test here.
    dynamic_cast<TEdgeLit &>(*panel).ColorTimer = 125;
    TEditorBench with(vtColorTimer, panel.get(), 7);
    auto *label = qobject_cast<QLabel *>(with.editor->Control());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("2m 5s (réglé dans la configuration du module objet)"));
    EXPECT_EQ(label->height(), 21);
    EXPECT_FALSE(with.editor->IsEditable());
    with.editor->EndEdit();
    // The 7 given to the bench has nothing to do with the timer; it is there to show that EndEdit
    // leaves the integer alone.
    EXPECT_EQ(with.value, 7);

    // With no module there is no time to show; the fixed text remains, including the space that
    // would separate it from the time.
    TEditorBench without(vtColorTimer);
    EXPECT_EQ(qobject_cast<QLabel *>(without.editor->Control())->text(),
              QStringLiteral(" (réglé dans la configuration du module objet)"));
}

TEST(PropertyEditorLink, ColourListOfAPanelNamesItsPaletteEntries)
{
    const std::unique_ptr<TModule> panel = MakeModule(XEG2, 0x1A00);
    TColorPalettes &palettes = dynamic_cast<TEdgeLit &>(*panel).ColorPalettes();
    // Palette entries count from 0 and the list numbers them from 1, so entry 5 reads "6.
    // Turquoise". In the feedback list item 5 is still entry 5, because only item 0 is given
    // another meaning.
    palettes.GetItem(5).SetName(QStringLiteral("Turquoise"));
    TEditorBench colour(vtBPCColorNumber, panel.get());
    EXPECT_EQ(colour.Combo()->itemText(5), QStringLiteral("6. Turquoise"));
    TEditorBench feedback(vtBPCColorNumberFeedback, panel.get());
    EXPECT_EQ(feedback.Combo()->itemText(0), QStringLiteral("Pas de rétroaction"));
    EXPECT_EQ(feedback.Combo()->itemText(5), QStringLiteral("6. Turquoise"));
    // The painted list keeps the bytes of the plain one.
    EXPECT_EQ(feedback.Pick(0, 0x45), 0x5F);
    // The low five bits hold the colour. Item 0 turned 0x45 into 0x40 | 31 = 0x5F, and item 5
    // turns it back into 0x40 | 5.
    EXPECT_EQ(feedback.Pick(5, 0x5F), 0x45);
}

TEST(PropertyEditorLink, UnlockPagesOfADisplayPanelAreThePagesItCanShow)
{
    const std::unique_ptr<TModule> module = MakeModule(XEG4D, 0x1A00);
    auto *panel = dynamic_cast<TXEG4D *>(module.get());
    ASSERT_NE(panel, nullptr);
    // Built over the same panel as the editor, this helper supplies the expected pages, their
    // order and their names.
    const TEdgeLitScreensaverStartupPageHelper helper(panel);
    TEditorBench bench(vtUnlockKeyPressPage_Page, module.get());
    ASSERT_EQ(bench.Combo()->count(), static_cast<int>(helper.Pages.size()));
    // The list without a module has 31 items, so a smaller number proves that the panel's own
    // selection is in use and not the general list.
    ASSERT_LT(helper.Pages.size(), 31u) << "a panel without counters and sensors lists fewer pages";
    for (int i = 0; i < bench.Combo()->count(); ++i) {
        // Once pages are left out, the position in the list and the page code drift apart; the
        // code is what goes into the byte.
        const int code = helper.Pages[static_cast<size_t>(i)];
        EXPECT_EQ(bench.Combo()->itemText(i), helper.GetPageName(code));
        // The unlock-on-key-press bit stays as it is.
        EXPECT_EQ(bench.Pick(i, 0x80), 0x80 | code);
        bench.Show(0x80 | code);
        EXPECT_EQ(bench.Combo()->currentIndex(), i);
    }
}

TEST(PropertyEditorLink, OneColourByteSplitOverThreeRows)
{
    // Blink set, priority 0, colour 31: the three rows of a feedback colour.
    QStandardItemModel model(0, 2);
    QTreeView tree;
    tree.setModel(&model);
    // 0x9F splits into 0x80 for blink, 0 in the priority bits 0x60, and 31 in the low five bits.
    int value = 0x9F;
    // All three rows point to the same integer. They and the tree are declared before the editors
    // and so outlive them.
    TParameterRow rows[3] = {{vtBPCBlink, QStringLiteral("Clignoter"), &value, {}},
                             {vtBPCPriority, QStringLiteral("Priorité de la couleur"), &value, {}},
                             {vtBPCColorNumberFeedback, QStringLiteral("Couleur"), &value, {}}};
    std::vector<std::unique_ptr<TBasePropertyEditLink>> editors;
    for (TParameterRow &row : rows) {
        editors.push_back(TPropertyEditorLink::CreateParamEditLink(row, nullptr));
        model.appendRow({new QStandardItem(row.Name), new QStandardItem()});
        // The row was appended just before, so the last index of the model is the one that belongs
        // to this editor.
        editors.back()->PrepareEdit(&tree, model.index(model.rowCount() - 1, 0), 1);
    }
    EXPECT_TRUE(qobject_cast<QCheckBox *>(editors[0]->Control())->isChecked());
    // Priority 0 has no byte of its own in the list, yet it shows as the lowest priority instead
    // of as an empty box.
    EXPECT_EQ(qobject_cast<QComboBox *>(editors[1]->Control())->currentText(), QStringLiteral("Priorité basse"));
    EXPECT_EQ(qobject_cast<QComboBox *>(editors[2]->Control())->currentIndex(), 0);
    for (const auto &editor : editors)
        editor->EndEdit();
    // 0x80 | 0x20 | 31. Unlike the lists whose unknown byte is kept, the priority editor writes
    // the item it shows even when nobody has touched it.
    EXPECT_EQ(value, 0xBF) << "priority 0 is stored as 1, the other groups as they were";

    // Each row changes its own bits only.
    value = 0x00;
    // All three editors are open at once on the value 0. Each EndEdit must therefore merge its
    // bits into the integer as it is then; writing back a copy taken here would wipe out what the
    // editor before it stored.
    for (const auto &editor : editors)
        editor->BeginEdit();
    qobject_cast<QCheckBox *>(editors[0]->Control())->setChecked(true);
    qobject_cast<QComboBox *>(editors[1]->Control())->setCurrentIndex(2);
    qobject_cast<QComboBox *>(editors[2]->Control())->setCurrentIndex(4);
    for (const auto &editor : editors)
        editor->EndEdit();
    // Item 2 of the priorities is 0x60 and item 4 of the colours is 4, which makes 0xE4 together
    // with blink.
    EXPECT_EQ(value, 0x80 | 0x60 | 4);
}

TEST(PropertyEditorLink, ByteOutsideTheListShowsNoItemAndIsKeptUnlessTheUserPicksOne)
{
    struct TCase
    {
        const char *Name;
        TBrindoActionParameterType Type;
        TSubject Subject;
        int Byte;
        int Item;     // then picked
        int Expected; // after the pick
    };
    // Where the byte is shared, only the editor's field is out of range and the rest must survive
    // the pick. 0xDF is colour 31 under 0xC0, and item 2 makes it 0xC2. 0x95 has page field 9, and
    // item 8 gives 0x80 with the low 5 kept, so 0x85. 0x9E is page 30 with the 0x80 bit, and item
    // 30 stores 31, so 0x9F.
    const TCase cases[] = {
        {"percentage 150", vtPercentage, TSubject::None, 150, 20, 20},
        {"shutter 101", vtShutterPercentage, TSubject::None, 101, 100, 100},
        {"alarm 2", vtAlarmSunriseSunset, TSubject::None, 2, 2, 16},
        {"alarm 0", vtAlarmSunriseSunset, TSubject::None, 0, 0, 1},
        {"sleep 200", vtSleepTime, TSubject::None, 200, 3, 3},
        {"delay ms 0", vtDelayTimeMS, TSubject::None, 0, 0, 1},
        {"blind delay 150, old blind", vtDelayTimeBlind, TSubject::BlindOld, 150, 120, 120},
        {"blind delay 130 without subject", vtDelayTimeBlind, TSubject::None, 130, 0, 0},
        {"colour 31", vtBPCColorNumber, TSubject::None, 0xDF, 2, 0xC2},
        {"feedback colour 0", vtBPCColorNumberFeedback, TSubject::None, 0xA0, 0, 0xBF},
        {"page field 9", vtPage, TSubject::None, 0x95, 8, 0x85},
        {"unlock page 30", vtUnlockKeyPressPage_Page, TSubject::None, 0x9E, 30, 0x9F},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TModule> module = SubjectModule(c.Subject);
        // The byte goes in through the constructor, so the first check sees what PrepareEdit alone
        // displays, before any BeginEdit.
        TEditorBench bench(c.Type, module.get(), c.Byte);
        // A combo box reports -1 when no item is selected. Falling back to item 0 would be a
        // silent change of the stored byte at the next EndEdit.
        EXPECT_EQ(bench.Combo()->currentIndex(), -1);
        bench.editor->EndEdit();
        EXPECT_EQ(bench.value, c.Byte) << "nobody touched it";
        bench.Show(c.Byte);
        EXPECT_EQ(bench.Pick(c.Item, c.Byte), c.Expected);
    }
}

TEST(PropertyEditorLink, TypesWithoutEditorAreRefusedByOrdinal)
{
    for (const TBrindoActionParameterType type :
         {vtNone, vtEdge, vtColorNumberPriorityBlink, vtColorNumberPriorityBlinkFeedback, vtPageEdge, vtUnlockKeyPressPage}) {
        TParameterRow row;
        row.Type = type;
        // Caught by hand because the message is checked as well as the type of exception. A call
        // that returns normally reaches ADD_FAILURE, which records the failure and lets the
        // remaining types run.
        try {
            TPropertyEditorLink::CreateParamEditLink(row, nullptr);
            ADD_FAILURE() << "no error for " << static_cast<int>(type);
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No editor for ParamType %1").arg(static_cast<int>(type)));
        }
    }
    TParameterRow row;
    row.Type = vtEdge;
    // The error message carries the ordinal, so the position of vtEdge in the enumeration is
    // pinned; a value inserted ahead of it would change the number reported.
    EXPECT_EQ(static_cast<int>(row.Type), 7);
}

TEST(PropertyEditorLink, DisplayOnlyRowAndTheControlsLife)
{
    QStandardItemModel model(0, 2);
    QTreeView tree;
    tree.setModel(&model);
    // The null pointer means there is no integer behind the row, and the last field is the hint
    // that comes back as the control's tool tip.
    TParameterRow row{vtPercentage, QStringLiteral("Niveau"), nullptr, QStringLiteral("Le niveau")};
    model.appendRow({new QStandardItem(row.Name), new QStandardItem()});
    auto editor = TPropertyEditorLink::CreateParamEditLink(row, nullptr);
    editor->PrepareEdit(&tree, model.index(0, 0), 1);
    // A QPointer turns null once its widget is deleted, so it can be asked after the editor is
    // gone.
    QPointer<QWidget> control = editor->Control();
    EXPECT_EQ(tree.indexWidget(model.index(0, 1)), control.data()) << "the control stays over the value cell";
    EXPECT_EQ(control->toolTip(), QStringLiteral("Le niveau"));
    EXPECT_TRUE(editor->EndEdit()) << "a row without integer writes nothing";
    editor->SetBounds(QRect(10, 20, 150, 21));
    EXPECT_EQ(editor->GetBounds(), QRect(10, 20, 150, 21));
    // No event loop runs between this and the check, so the control has to be deleted at once. The
    // tree is still alive, which rules out that it removed the control as its parent.
    editor.reset();
    EXPECT_TRUE(control.isNull()) << "the editor frees its control";
}

} // namespace

} // namespace
} // namespace property_editor_link_test
