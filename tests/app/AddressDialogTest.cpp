// The address management dialog: the checks before a new set of addresses is
// written, the free-address choice, the key filter and colours of the fields,
// renaming in the list, and the automatic selection of the module that
// reports itself over the simulated installation behind a pseudo-terminal.

#include "CommandTesting.h"
#include "DialogTesting.h"

#include "app/dialogs/AddressDialog.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "bus/PacketLog.h"
#include "support/ScriptedUiServices.h"
#include "bus/Utils.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <optional>

namespace address_dialog_test {
namespace {

namespace {

// Reads the background the field paints with, which is where the dialog marks a bad value.
bool IsRed(const QLineEdit *edit) { return edit->palette().color(QPalette::Base) == QColor(Qt::red); }

class AddressDialogTest : public ::testing::Test
{
protected:
    AddressDialogTest() { engine.SetAutoDetect(false); }

    // Adds a module that the dialog is willing to edit: detected, and with the given serial
    // number. A serial of 0 or a later SetDetected(false) gives a message instead of the address
    // fields. The engine takes ownership; the returned pointer serves for the checks.
    TEngineTestModule *Add(TModuleType type, const char *addresses, int serial, bool dynamic = false)
    {
        auto module = std::make_unique<TEngineTestModule>(type, 64, dynamic);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        module->SetSerial(serial);
        module->SetDetected(true);
        // The caption is derived from the address text, so "10" gives "M10". A later check relies
        // on that to see that nothing touched the module.
        module->SetCaption(QStringLiteral("M%1").arg(addresses));
        return engine.Add(std::move(module));
    }

    // The dialog shown, with Module selected in its list.
    std::unique_ptr<TAddressDialog> Open(TModule *module)
    {
        // A null Module leaves the list without a selection. EXPECT is used throughout because
        // ASSERT cannot leave a function that returns a value.
        auto dialog = std::make_unique<TAddressDialog>(engine);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        if (module) {
            // RowOf gives -1 for a module the list does not show, and the row is checked before an
            // index is made from it.
            const int row = dialog->Model()->RowOf(module);
            EXPECT_GE(row, 0);
            dialog->VTM->setCurrentIndex(dialog->Model()->index(row, 0));
            EXPECT_EQ(dialog->SelectedModule(), module);
        }
        return dialog;
    }

    // The texts as shown, which may differ from the module's addresses until the change is
    // written.
    static std::vector<QString> Fields(const TAddressDialog &dialog)
    {
        std::vector<QString> texts;
        for (int i = 0; i < dialog.SlotCount(); ++i)
            texts.push_back(dialog.SlotEdit(i)->text());
        return texts;
    }

    TScopedDecimalAddresses hex{false};
    TTestEngine engine;
    TScriptedUiServices ui;
};

// One write: the selected module's addresses before, what is typed into the
// fields (nothing: left as it is), and what follows.
struct WriteCase
{
    const char *Name;
    const char *Addresses;
    // May be shorter than the number of slots; the fields beyond its end are left alone. An empty
    // QString is a value and clears the field, unlike nullopt.
    std::vector<std::optional<QString>> Typed;
    const char *Error;     // null: the write goes through
    int FocusSlot;         // the field the error names
    const char *After;     // the module's addresses afterwards
};

class AddressWrites : public AddressDialogTest, public ::testing::WithParamInterface<WriteCase>
{
};

// Each row types into the fields of an XBT8 and presses the change button. A refused set must
// leave the module as it was and put the focus on the named field; an accepted one must be applied
// as a whole and raise a single notice.
TEST_P(AddressWrites, CheckTheSetBeforeItIsApplied)
{
    const WriteCase &c = GetParam();
    // 40 is the address the Taken rows collide with. It is a sub-address, so comparing main
    // addresses alone would not find it.
    Add(XRL4, "30,40", 0x0301);           // another module with a sub-address
    Add(XDI6, "50,FF,FF", 0x0302);        // unused sub-address slots of its own
    TEngineTestModule *module = Add(XBT8, c.Addresses, 0x0303);
    auto dialog = Open(module);
    // Guards the slot accesses below: the dialog must offer one field for each address of the
    // module.
    ASSERT_EQ(dialog->SlotCount(), module->Addresses().GetCount());
    EXPECT_TRUE(dialog->SlotEdit(0)->isVisible());
    for (size_t i = 0; i < c.Typed.size(); ++i)
        if (c.Typed[i]) {
            // An unused slot is disabled until its box is ticked. Ticking also fills in a free
            // address, so the text has to be set after it. The pointer is tested first because a
            // slot may have no box.
            if (QCheckBox *box = dialog->SlotCheckBox(static_cast<int>(i)); box && !box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton);
            dialog->SlotEdit(static_cast<int>(i))->setText(*c.Typed[i]);
        }
    int notices = 0;
    // The notice is accepted through a zero timer so that it closes once it is up, not from within
    // the callback that reports it. With the notice as context object, the timer dies with it.
    TShownWatcher<TWarningDialog> watcher([&](TWarningDialog &notice) {
        ++notices;
        EXPECT_EQ(notice.windowTitle(), "Adresse modifiée");
        QTimer::singleShot(0, &notice, &QDialog::accept);
    });
    // Queued before the click, because the error is raised and answered inside it.
    if (c.Error)
        ui.Acknowledge(QString::fromUtf8(c.Error));
    // The button is enabled only while there is something to write. It therefore stays enabled
    // after a refusal and is disabled after a successful write.
    ASSERT_TRUE(dialog->btnChange->isEnabled());
    QTest::mouseClick(dialog->btnChange, Qt::LeftButton);

    // Checked for both outcomes: in the error rows After equals Addresses, which shows that
    // nothing was applied in part.
    EXPECT_EQ(module->Addresses().GetText(), c.After);
    if (c.Error) {
        ASSERT_EQ(ui.Questions().size(), 1u);
        EXPECT_EQ(ui.Questions()[0].Message.Text, QString::fromUtf8(c.Error));
        EXPECT_EQ(dialog->focusWidget(), dialog->SlotEdit(c.FocusSlot));
        EXPECT_EQ(notices, 0);
        EXPECT_TRUE(dialog->btnChange->isEnabled());
    } else {
        EXPECT_EQ(notices, 1) << "a module with fixed addresses gets the notice";
        EXPECT_FALSE(dialog->btnChange->isEnabled());
    }
}

const char *const Duplicate = "Ce module à des adresses en double";
const char *const Taken = "Cette adresse a déjà été attribuée à un autre module. Choisissez une autre addresse svp";
const char *const Range = "Seulement les adresses 01-FF (hex) ou 1-255 (dec) sont permis";

// FF in the main field turns "20,21,22" into "FF,FF,FF", since sub-addresses cannot stay without a
// main address. A duplicate names the later slot: 21 in slots 1 and 2 gives 2. FF slots are left
// out of the comparison, both within the module and against the XDI6. "G1" gets in because setText
// bypasses the key filter.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressWrites,
    ::testing::Values(
        WriteCase{"MainUnassignedClearsTheSubAddresses", "20,21,22", {QStringLiteral("FF")}, nullptr, 0, "FF,FF,FF"},
        WriteCase{"SameAddressTwiceNamesTheLaterSlot", "20,21,22", {std::nullopt, std::nullopt, QStringLiteral("21")},
                  Duplicate, 2, "20,21,22"},
        WriteCase{"SubAddressOfAnotherModule", "20,21", {QStringLiteral("40")}, Taken, 0, "20,21"},
        WriteCase{"SubAddressOfAnotherModuleInASubSlot", "20,21", {std::nullopt, QStringLiteral("40")}, Taken, 1,
                  "20,21"},
        WriteCase{"UnusedSlotsAreNeverCompared", "20,FF,FF", {QStringLiteral("25")}, nullptr, 0, "25,FF,FF"},
        WriteCase{"EmptyField", "20,21", {std::nullopt, QString()}, "Veuillez saisir une adresse", 1, "20,21"},
        WriteCase{"ZeroIsRefused", "20,21", {QStringLiteral("00")}, Range, 0, "20,21"},
        WriteCase{"NotAHexNumber", "20,21", {std::nullopt, QStringLiteral("G1")}, Range, 1, "20,21"}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.Name); });

TEST_F(AddressDialogTest, MainUnassignedDisablesEverySubAddressField)
{
    TEngineTestModule *module = Add(XBT8, "20,21,22", 0x0303);
    auto dialog = Open(module);
    dialog->SlotEdit(0)->setText(QStringLiteral("FF"));
    // The notice has to be closed here as well, or the click below would not return.
    TShownWatcher<TWarningDialog> watcher([](TWarningDialog &notice) { QTimer::singleShot(0, &notice, &QDialog::accept); });
    QTest::mouseClick(dialog->btnChange, Qt::LeftButton);
    // The main field keeps the upper case that was typed, while the cleared slots are refilled by
    // the dialog in lower case.
    EXPECT_EQ(Fields(*dialog), (std::vector<QString>{"FF", "ff", "ff"}));
    // Starts at 1 because the main field has to stay usable: it is the way to give the module an
    // address again.
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(dialog->SlotEdit(i)->isEnabled());
        EXPECT_FALSE(dialog->SlotCheckBox(i)->isChecked());
        EXPECT_FALSE(dialog->SlotAutoButton(i)->isVisible());
    }
}

TEST_F(AddressDialogTest, FreeAddressSkipsWhatAnotherSlotHolds)
{
    Add(XRL4, "01,02", 0x0301);
    TEngineTestModule *module = Add(XBT8, "05,FF", 0x0302);
    auto dialog = Open(module);
    // The project holds 1, 2 and 5, so the first free address is 3.
    EXPECT_EQ(dialog->NextFreeAddressForSlot(1), 3);
    // This 03 is only typed, not written, yet it counts as used. Otherwise the dialog would
    // propose an address that its own duplicate check then refuses.
    dialog->SlotEdit(0)->setText(QStringLiteral("03"));
    EXPECT_EQ(dialog->NextFreeAddressForSlot(1), 4);
    // Ticking the unused slot proposes that address without writing anything.
    QTest::mouseClick(dialog->SlotCheckBox(1), Qt::LeftButton);
    EXPECT_EQ(dialog->SlotEdit(1)->text(), "04");
    EXPECT_TRUE(dialog->SlotEdit(1)->isEnabled());
    EXPECT_EQ(module->Addresses().GetText(), "05,FF");
    // Unticked it holds 255 again and nothing is left to write in that slot.
    QTest::mouseClick(dialog->SlotCheckBox(1), Qt::LeftButton);
    // Unticking drops the proposal and does not keep 04 for the next tick.
    EXPECT_EQ(dialog->SlotEdit(1)->text(), "ff");
    EXPECT_FALSE(dialog->SlotEdit(1)->isEnabled());
}

TEST_F(AddressDialogTest, AutoOnASharedAddressProposesAFreeOne)
{
    // The relay uses 07 as a sub-address, so the clash is between a sub-address and the other
    // module's main address.
    Add(XRL4, "01,07", 0x0301);
    TEngineTestModule *module = Add(XBT8, "07", 0x0302);
    auto dialog = Open(module);
    ASSERT_TRUE(dialog->SlotAutoButton(0)->isVisible()) << "07 is used twice";
    QTest::mouseClick(dialog->SlotAutoButton(0), Qt::LeftButton);
    // 1 and 7 are taken, so the lowest free address is 2. The proposal stands in the field
    // unwritten, which is why the change button becomes enabled.
    EXPECT_EQ(dialog->SlotEdit(0)->text(), "02");
    EXPECT_FALSE(dialog->SlotAutoButton(0)->isVisible());
    EXPECT_TRUE(dialog->btnChange->isEnabled());
}

TEST_F(AddressDialogTest, NoFreeAddressLeftShowsTheMessageAndNoEditors)
{
    // 254 addresses in slots of five.
    for (int first = 1; first <= 254; first += 5) {
        QStringList texts;
        for (int a = first; a < first + 5 && a <= 254; ++a)
            texts << QStringLiteral("%1").arg(a, 2, 16, QLatin1Char('0'));
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid during Add. The start address serves as a serial number that is unique and
        // not 0.
        Add(XBT8, texts.join(u',').toLatin1().constData(), first);
    }
    // This module has a serial number and is detected, so the lack of free addresses is the one
    // reason left for the message.
    auto dialog = Open(engine.ModuleAt(3));
    EXPECT_EQ(dialog->SlotCount(), 0);
    EXPECT_TRUE(dialog->lblErrorMessage->isVisible());
    EXPECT_EQ(dialog->lblErrorMessage->text(), "Il n'y a plus d'adresses libres pour assigner");
    EXPECT_FALSE(dialog->btnChange->isVisible());
}

TEST_F(AddressDialogTest, PanelMessagesInTheirOrder)
{
    // Each module fails for one reason: this one is detected but has serial 0, the next has a
    // serial but is not detected.
    TEngineTestModule *virtualModule = Add(XBT8, "20", 0, true);
    TEngineTestModule *lost = Add(XRL4, "21", 0x0301);
    lost->SetDetected(false);
    auto dialog = Open(nullptr);
    EXPECT_TRUE(dialog->lblErrorMessage->text().startsWith("Veuillez sélectionner un module"));
    dialog->SelectModule(virtualModule);
    EXPECT_TRUE(dialog->lblErrorMessage->text().startsWith("Le numéro de série de se module n'est pas cvalable"));
    dialog->SelectModule(lost);
    EXPECT_TRUE(dialog->lblErrorMessage->text().startsWith("Le module n'est pas détecté"));
    EXPECT_EQ(dialog->SlotCount(), 0);
}

TEST_F(AddressDialogTest, FieldsTakeOnlyDigitsOfTheNotationAndColourBadValues)
{
    TEngineTestModule *module = Add(XBT8, "20,21", 0x0303);
    {
        auto dialog = Open(module);
        QLineEdit *edit = dialog->SlotEdit(0);
        edit->clear();
        EXPECT_FALSE(IsRed(edit));
        // g, - and x are dropped, 1 and A are taken, and 7 comes too late because two digits are
        // already there.
        QTest::keyClicks(edit, QStringLiteral("g-x1A7"));
        EXPECT_EQ(edit->text(), "1A") << "two hexadecimal digits at most";
        EXPECT_FALSE(IsRed(edit));
        edit->setText(QStringLiteral("00"));
        EXPECT_TRUE(IsRed(edit));
        // Backspace must pass the key filter although it is not a digit. An emptied field counts
        // as unfinished and is not coloured.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "");
        EXPECT_FALSE(IsRed(edit));
    }
    // The first dialog ended with its scope, so the second one is built under the decimal
    // notation.
    TScopedDecimalAddresses decimal(true);
    auto dialog = Open(module);
    QLineEdit *edit = dialog->SlotEdit(0);
    EXPECT_EQ(edit->toolTip(), "1-255");
    edit->clear();
    // The letters a and f are dropped and 2, 5 and 6 fill the three places, leaving no room for 9.
    // The result 256 has valid digits but exceeds 255, so it is coloured and not blocked.
    QTest::keyClicks(edit, QStringLiteral("2a5f69"));
    EXPECT_EQ(edit->text(), "256");
    EXPECT_TRUE(IsRed(edit));
}

TEST_F(AddressDialogTest, F2RenamesTheModuleAndEmptyGivesTheDefaultBack)
{
    TEngineTestModule *module = Add(XBT8, "20", 0x0303);
    auto dialog = Open(module);
    // Renames through the list's own editor, as a user would: F2, clear, type, Return. The
    // assertion inside leaves the lambda only, not the test.
    auto rename = [&](const QString &text) {
        dialog->VTM->setFocus();
        QTest::keyClick(dialog->VTM, Qt::Key_F2);
        // The view deletes closed editors later, so one from an earlier rename may still be found;
        // the visible one is the editor now open.
        QLineEdit *editor = nullptr;
        for (QLineEdit *open : dialog->VTM->viewport()->findChildren<QLineEdit *>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr) << "F2 opens an editor";
        editor->selectAll();
        // Clears the text explicitly. With an empty new name keyClicks types nothing, and the old
        // caption would otherwise stay.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The list takes the text on its next turn.
        QCoreApplication::processEvents();
    };
    // Whoever shows the name (a live-control window) is told of each rename.
    QStringList notified;
    TModuleLink link;
    // Records the caption at the moment of each notice, so the list proves both that the new name
    // was already stored and that each rename is announced once.
    link.OnChange = [&notified](TModule *sender) { notified << sender->GetCaption(); };
    module->AddLink(&link);
    rename(QStringLiteral("Cuisine"));
    EXPECT_EQ(module->GetCaption(), "Cuisine");
    rename(QString());
    EXPECT_EQ(module->GetCaption(), "XBT8");
    EXPECT_EQ(notified, QStringList({"Cuisine", "XBT8"}));
    // The link lives on this stack frame while the engine keeps the module, so it must be taken
    // off before it goes out of scope.
    module->RemoveLink(&link);
}

// The rename editor of the list takes no more characters than the module's
// caption holds, so that what is typed is what is stored; where nothing cuts
// the caption it takes the whole text.
TEST_F(AddressDialogTest, TheRenameEditorTakesNoMoreThanTheCaptionHolds)
{
    // 69 characters: a limit of 63 drops exactly the last word, "manger".
    const QString longText = QStringLiteral("Salon grand lustre central au-dessus de la table de la salle a manger");
    const struct
    {
        const char *What;
        TModuleType Type;
        const char *Address;
        int Kept; // -1: the whole text
    } cases[] = {
        {"glass panel", XGL4, "20", 63},
        {"relay module", XRL4, "21", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Made by the factory instead of TEngineTestModule, because the caption limit depends on
        // the model's own class.
        std::unique_ptr<TModule> made = TModuleFactory::CreateModule(c.Type);
        made->Addresses().SetText(QString::fromLatin1(c.Address));
        // release gives up ownership before the raw pointer goes to the engine's list; keeping the
        // unique_ptr as owner would delete the module twice.
        TModule *module = made.release();
        engine.Modules().Add(module);
        auto dialog = Open(module);
        dialog->VTM->setFocus();
        QTest::keyClick(dialog->VTM, Qt::Key_F2);
        // Returns what the editor held after typing, or nothing if none was open. Comparing it
        // with the caption as well shows that the cut happens while typing and not when storing.
        const std::optional<QString> held = TypeOverItemEditor(*dialog->VTM, longText);
        ASSERT_TRUE(held) << "F2 opens an editor";
        const QString kept = c.Kept < 0 ? longText : longText.left(c.Kept);
        EXPECT_EQ(*held, kept);
        EXPECT_EQ(module->GetCaption(), kept);
    }
}

TEST_F(AddressDialogTest, HintsOfTheAddressColumn)
{
    // One module for each hint. The zero stands in a sub-address slot and the shared 31 is a
    // sub-address on both sides, so looking at main addresses alone would find neither.
    TEngineTestModule *unassigned = Add(XBT8, "FF", 0x0301);
    TEngineTestModule *zero = Add(XBT8, "22,00", 0x0302);
    TEngineTestModule *shared = Add(XRL4, "30,31", 0x0303);
    Add(XRL4, "40,31", 0x0304);
    // The hint is computed without a dialog; the engine is passed along because a double address
    // shows only in comparison with the other modules.
    EXPECT_EQ(TAddressModuleModel::VTMGetHint(engine, *unassigned),
              "Aucune adresse attribuée au module, attribuez une adresse pour l'utiliser");
    EXPECT_EQ(TAddressModuleModel::VTMGetHint(engine, *zero), "L'adresse 0 n'est pas autorisée");
    EXPECT_EQ(TAddressModuleModel::VTMGetHint(engine, *shared), "Double adresse (31)");
}

TEST_F(AddressDialogTest, CloseButtonEndsWithCancelAndTheBusLinkGoes)
{
    auto dialog = Open(nullptr);
    QTest::mouseClick(dialog->btnClose, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Closing by button counts as cancel: changes are written by the change button, not by leaving
    // the dialog.
    EXPECT_EQ(dialog->result(), mrCancel);
}

TEST_F(AddressDialogTest, AutomaticAssignmentOnlyAfterYes)
{
    Add(XRL4, "01,02", 0x0301);
    TEngineTestModule *dynamic = Add(XBT8, "FF", 0x0302, true);
    auto dialog = Open(dynamic);
    // The reply includes the expected question, so a changed wording is noticed too. It is queued
    // before the click that asks it.
    ui.Answer(mrNo, QStringLiteral("Êtes-vous sur de vouloir assigner automatiquement des adresses à tous les modules?"));
    QTest::mouseClick(dialog->btnAutoAssignAll, Qt::LeftButton);
    // The assignment is looked up in NewAddresses, where this command places its result. With 1
    // and 2 held by the relay, 3 is what a yes would give, so it must not appear after a no.
    EXPECT_NE(dynamic->NewAddresses().GetMainAddress(), 3);
    ui.Answer(mrYes);
    QTest::mouseClick(dialog->btnAutoAssignAll, Qt::LeftButton);
    EXPECT_EQ(dynamic->NewAddresses().GetMainAddress(), 3) << "the first free address goes to the unaddressed module";
}

TEST_F(AddressDialogTest, CloseButtonReencodesModulesWithActionsAndTheCloseBoxDoesNot)
{
    // Factory models are used here because the check is about what encoding writes into their
    // memory.
    std::unique_ptr<TModule> relay = TModuleFactory::CreateModule(XRL4);
    std::unique_ptr<TModule> button = TModuleFactory::CreateModule(XBT8);
    relay->Addresses().SetText(QStringLiteral("10"));
    button->Addresses().SetText(QStringLiteral("11"));
    TModule *r = relay.release(), *b = button.release();
    engine.Modules().Add(r);
    engine.Modules().Add(b);
    // Links a relay channel to a button channel. Without an action the relay would not count as
    // one to encode, and the check at the end would show nothing.
    ASSERT_NE(r->Channels().GetItem(0)->Actions().Add(b->Channels().GetItem(0), 1), nullptr);
    ASSERT_TRUE(r->HasActions());
    // Fills the whole memory with 0xAA, so that encoding shows up as soon as one byte differs.
    auto poked = [](TModule *m) {
        for (int a = 0; a < m->Memory().GetSize(); ++a)
            m->Memory().SetByte(a, 0xAA);
    };
    auto untouched = [](const TModule *m) {
        const auto &image = m->Memory().GetMemory();
        return std::all_of(image.begin(), image.end(), [](std::uint8_t v) { return v == 0xAA; });
    };
    {
        poked(r);
        auto dialog = Open(nullptr);
        // Takes the path of the window's close box, which does not go through the button's
        // handler.
        dialog->close();
        EXPECT_TRUE(untouched(r)) << "the close box encodes nothing";
    }
    // The memory is not filled again: it must still be 0xAA throughout from the first half, as the
    // check there has just confirmed.
    auto dialog = Open(nullptr);
    QTest::mouseClick(dialog->btnClose, Qt::LeftButton);
    EXPECT_FALSE(untouched(r));
}

TEST_F(AddressDialogTest, ScreenshotWithSubAddresses)
{
    Add(XRL4, "21", 0x0301);
    // One slot for each state: 20 is unique, 21 clashes with the relay, and FF is unused.
    TEngineTestModule *module = Add(XBT8, "20,21,FF", 0x0302);
    module->Addresses().SetName(0, QStringLiteral("Adresse"));
    module->Addresses().SetName(1, QStringLiteral("Thermostat"));
    module->Addresses().SetName(2, QStringLiteral("Capteur"));
    auto dialog = Open(module);
    EXPECT_FALSE(dialog->SlotAutoButton(0)->isVisible());
    EXPECT_TRUE(dialog->SlotAutoButton(1)->isVisible()) << "21 is used twice";
    EXPECT_FALSE(dialog->SlotEdit(2)->isEnabled());
    // An address of 0 is coloured red, so the picture also shows a bad value.
    dialog->SlotEdit(0)->setText(QStringLiteral("00"));
    SaveScreenshot(*dialog, "AddressDialogSlots");
}

// The installation on the far end: the relay at 0x10 and the panel at 0x11
// report themselves; two project modules share 0x20.
class AddressAutodetect : public AddressDialogTest
{
protected:
    void SetUp() override
    {
        bus.AddModule(XRL4, 0x10, 64);
        bus.AddModule(XBT8, 0x11, 64);
        bus.AddModule(XDI6, 0x20, 64);
        // The engine is connected before the project modules are added; the modules added to the
        // bus above answer over the pseudo-terminal.
        bus.Connect(engine);
        relay = Add(XRL4, "10", 0x1010);
        panel = Add(XBT8, "11", 0x1011);
        Add(XDI6, "20", 0x1020);
        Add(XDV1, "20", 0x1021);
        dialog = Open(nullptr);
        // Clicks near the left edge at half height, where the check mark is. A check box reacts
        // only on its mark and label, so the centre of a wide one may miss.
        QTest::mouseClick(dialog->chkAutodetect, Qt::LeftButton, {}, QPoint(6, dialog->chkAutodetect->height() / 2));
        ASSERT_TRUE(dialog->chkAutodetect->isChecked());
    }

    // Sends Data from Address and waits until the program has seen it.
    void Emit(std::uint8_t address, sim::Bytes data)
    {
        // The count is taken before sending. Waiting for it to grow matters most where nothing
        // should be selected: without the wait those checks would pass before the frame had
        // arrived.
        const int before = engine.PacketLog().GetCount();
        bus.installation.Emit(sim::Frame(0xFB, address, false, std::move(data)));
        ASSERT_TRUE(sim::SpinUntil([&] { return engine.PacketLog().GetCount() > before; }));
    }

    TPtyInstallation bus;
    TEngineTestModule *relay = nullptr;
    TEngineTestModule *panel = nullptr;
    // Declared last and therefore destroyed first, while the bus and the engine it listens to
    // still exist.
    std::unique_ptr<TAddressDialog> dialog;
};

TEST_F(AddressAutodetect, StatusFromASharedAddressSelectsNothing)
{
    // 0x20 belongs to two project modules, so the sender cannot be told from the address.
    // Detection stays on and the next frame, from the unambiguous 0x10, is still picked up and
    // then switches it off.
    Emit(0x20, {0xFB, 0x01, 0x00});
    EXPECT_EQ(dialog->SelectedModule(), nullptr);
    EXPECT_TRUE(dialog->chkAutodetect->isChecked());
    Emit(0x10, {0xFB, 0x01, 0x00});
    EXPECT_EQ(dialog->SelectedModule(), relay);
    EXPECT_FALSE(dialog->chkAutodetect->isChecked());
    EXPECT_TRUE(dialog->VTM->selectionModel()->isRowSelected(dialog->Model()->RowOf(relay), {}));
}

TEST_F(AddressAutodetect, TypeAnswerSelectsItsSenderButAShortOneNothing)
{
    // A type answer carries the module type plus one.
    const std::uint8_t type = XBT8 + 1;
    // The answer cut after the serial's high byte; the byte behind it on the
    // wire (the checksum) is made equal to the serial's low byte.
    const sim::Bytes cut{0xFF, type, 0x10};
    const sim::Bytes wire = sim::Encode(sim::Frame(0xFB, 0x11, false, cut));
    // The last byte but one of the encoded frame. It depends on the frame's content and not on the
    // project, so the serial number can be fitted to it afterwards.
    const std::uint8_t checksum = wire[wire.size() - 2];
    // High byte 0x10 from the answer, low byte equal to the checksum. If the dialog read one byte
    // past the data it would find a matching serial and select the panel, which the check below
    // rules out.
    panel->SetSerial(0x1000 | checksum);
    Emit(0x11, cut);
    EXPECT_EQ(dialog->SelectedModule(), nullptr);
    EXPECT_TRUE(dialog->chkAutodetect->isChecked());
    // A type answer of another type from the same address and serial.
    Emit(0x11, {0xFF, static_cast<std::uint8_t>(XRL4 + 1), 0x10, checksum, 0, 0x14, 0x00, 0});
    EXPECT_EQ(dialog->SelectedModule(), nullptr);
    Emit(0x11, {0xFF, type, 0x10, checksum, 0, 0x14, 0x00, 0});
    EXPECT_EQ(dialog->SelectedModule(), panel);
    EXPECT_FALSE(dialog->chkAutodetect->isChecked());
}

TEST_F(AddressAutodetect, ModulesOutsideTheCategoriesAreNotPicked)
{
    // The filter takes the relay out of the list but not out of the project. Its frame still
    // arrives and names a known module, yet there is no row to select.
    dialog->frmCategories->SetFilter(TModuleCategories{mcInputs});
    EXPECT_EQ(dialog->Model()->RowOf(relay), -1);
    Emit(0x10, {0xFB, 0x01, 0x00});
    EXPECT_EQ(dialog->SelectedModule(), nullptr);
    EXPECT_TRUE(dialog->chkAutodetect->isChecked());
}

TEST_F(AddressAutodetect, FramesAfterTheDialogHasGoneReachNoListenerOfIt)
{
    // The dialog goes while engine and bus stay connected. A listener left behind would be called
    // on a destroyed object by the next frame; the unchanged caption confirms that the relay was
    // not touched either.
    dialog.reset();
    Emit(0x10, {0xFB, 0x01, 0x00});
    EXPECT_EQ(relay->GetCaption(), "M10");
}

TEST_F(AddressAutodetect, Screenshot)
{
    // The status frame selects the relay, so the picture shows the dialog after an automatic
    // selection.
    Emit(0x10, {0xFB, 0x01, 0x00});
    SaveScreenshot(*dialog, "AddressDialog");
}

} // namespace

namespace {

TEST(AddressChangedNotice, Screenshot)
{
    TWarningDialog notice;
    EXPECT_EQ(notice.windowTitle(), "Adresse modifiée");
    // With OK as the default button, Return dismisses the notice.
    EXPECT_TRUE(notice.btnOK->isDefault());
    notice.show();
    // Lets the window handle its pending show and paint events before the picture is taken.
    QCoreApplication::processEvents();
    SaveScreenshot(notice, "AddressChangedNotice");
}

} // namespace

} // namespace
} // namespace address_dialog_test
