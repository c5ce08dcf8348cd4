// The memory viewer through its widgets: formats, edits in each format,
// filters, go to address, the export, and a write that reaches brindo-sim
// over a pseudo-terminal.

#include "app/DialogTesting.h"

#include "app/project/Project.h"
#include "bus/Utils.h"
#include "core/Modules.h"
#include "support/ScopedValue.h"
#include "app/shell/MainForm.h"
#include "core/ModuleFactory.h"
#include "support/ScopedFlags.h"
#include "support/TemporarySettings.h"
#include "tools/MemoryDebugDialog.h"
#include "tools/ModuleToolWindows.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace memory_debug_dialog_test {
namespace {

// A model that holds at most 100 in its byte 0: a larger value is
// normalised on the next decode.
class TClampModule : public TConfigModule
{
public:
    using TConfigModule::TConfigModule;
    // The base class fills Config from the memory first and the limit is applied to the result. In
    // the other order the decode would overwrite the limited value. A stored 200 becomes 100,
    // while 100 and below stay as they are.
    void DecodeMemory(int build) override
    {
        TConfigModule::DecodeMemory(build);
        Config[0] = std::min<std::uint8_t>(Config[0], 100);
    }
};

// A bare image of Size bytes: working bytes A, snapshot bytes B.
std::unique_ptr<TModuleMemory> Image(int size, std::uint8_t working, std::uint8_t snapshot)
{
    auto memory = std::make_unique<TModuleMemory>();
    // The size comes first, as it creates the addresses the next lines write to. The end of Fill
    // is inclusive, hence size - 1.
    memory->SetSize(size);
    for (int a = 0; a < size; ++a)
        memory->SetSnapshotByte(a, snapshot);
    memory->Fill(0, size - 1, working);
    return memory;
}

// Columns are 0 address, 1 "Écrire" (working byte), 2 its character, 3 "Lire" (snapshot byte) and
// 4 "Cache". The text is in the format currently chosen.
QString Cell(TMemoryDebugDialog &dialog, int row, int column)
{
    return dialog.Model()->index(row, column).data().toString();
}

// A person edits the row of Row: a double click on its "Lire" cell (the
// edit moves to "Écrire"), the text, Enter.
void TypeInto(TMemoryDebugDialog &dialog, int row, const QString &text)
{
    QTableView *view = dialog.vstMemory;
    const QModelIndex cell = dialog.Model()->index(row, 3);
    // Rows far down, such as 270, are outside the viewport at first and could not be clicked
    // without scrolling.
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    // A real double click begins with a single one, so both are sent to the same spot.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    // Leaves only this helper when it fails; the calling test goes on and its own checks will fail
    // too.
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry().left(), view->visualRect(cell.siblingAtColumn(1)).left()) << "the edit moved to Écrire";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text once the key has been handled.
    QCoreApplication::processEvents();
    // A closed editor is deleted later, by an event that processEvents does not deliver here.
    // Without this line the next call could find the old editor instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MemoryDebugDialog, FormatsAndWarning)
{
    // Working and snapshot bytes differ, so the test can tell which of them a column shows. The
    // warning goes by the snapshot: zeros throughout bring it up, and the single byte set to 1
    // further down is enough to remove it.
    auto memory = Image(16, 0xFF, 0x00);
    memory->SetByte(3, 0x41);
    auto dialog = TMemoryDebugDialog::CreateForMemory(nullptr, *memory);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Visualiseur de mémoire"));
    EXPECT_TRUE(dialog->pnlWarning->isVisible());
    EXPECT_EQ(dialog->pnlWarning->text(), QStringLiteral("Il paraît que le module n'a pas encore été lu."));
    EXPECT_EQ(dialog->Model()->rowCount(), 16);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << dialog->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers.join(QLatin1Char('|')), QStringLiteral("Adr.|Écrire|Ascii|Lire|Cache"));

    struct FormatCase
    {
        int Item;
        const char *Row3;
    };
    // Byte 3 is 0x41, which is 01000001 in binary, 65 in decimal and the letter A. The format
    // changes the two value columns but neither the address nor the character. Each text ends in a
    // space because the last column is empty.
    for (const FormatCase &c : {FormatCase{0, "0003 41 A 00 "}, FormatCase{1, "0003 01000001 A 00000000 "},
                                FormatCase{2, "0003 65 A 0 "}}) {
        dialog->cbFormatting->setCurrentIndex(c.Item);
        QStringList texts;
        for (int col = 0; col < 5; ++col)
            texts << Cell(*dialog, 3, col);
        EXPECT_EQ(texts.join(QLatin1Char(' ')), QLatin1String(c.Row3)) << c.Item;
    }
    // A read image has no warning.
    memory->SetSnapshotByte(9, 1);
    auto read = TMemoryDebugDialog::CreateForMemory(nullptr, *memory);
    EXPECT_TRUE(read->pnlWarning->isHidden());
}

// A text typed into "Écrire" in a format: the byte stored, or nothing.
struct EditCase
{
    // Position in the format list: 0 hexadecimal, 1 binary, 2 decimal.
    int Format;
    const char *Typed;
    int Stored; // -1: unchanged
};

TEST(MemoryDebugDialog, EditsReadTheFormatShown)
{
    // Each format has its own digits and its own limit. "101" is 5 in binary, while "102" has a
    // digit that binary lacks; "10" typed in decimal is 10 and not 16. 1FF, nine binary digits and
    // 256 do not fit in a byte, and a refused text leaves the old byte.
    const EditCase cases[] = {
        {0, "c8", 0xC8}, {0, "0A", 0x0A}, {0, "1FF", -1},        {0, "zz", -1},  {0, "", -1},
        {1, "101", 5},   {1, "11111111", 255}, {1, "102", -1},   {1, "111111111", -1},
        {2, "200", 200}, {2, "10", 10},        {2, "256", -1},   {2, "1a", -1},  {2, "-1", -1},
    };
    for (const EditCase &c : cases) {
        auto memory = Image(8, 0x33, 0x33);
        auto dialog = TMemoryDebugDialog::CreateForMemory(nullptr, *memory);
        dialog->show();
        dialog->cbFormatting->setCurrentIndex(c.Format);
        TypeInto(*dialog, 2, QString::fromLatin1(c.Typed));
        // The image starts as 0x33 throughout, so an unchanged byte is recognised by that value,
        // and the neighbour below shows that the edit hit only its own address.
        EXPECT_EQ(memory->GetByte(2), c.Stored < 0 ? 0x33 : c.Stored) << c.Format << " " << c.Typed;
        EXPECT_EQ(memory->GetByte(1), 0x33);
    }
}

TEST(MemoryDebugDialog, AModuleNormalisesWhatIsTyped)
{
    TProject project;
    auto owned = std::make_unique<TClampModule>(XRL4, 16, 0x10);
    // The project owns the module after Add, so a plain pointer is kept here for the checks.
    TClampModule *module = owned.get();
    module->SetCaption(QStringLiteral("Cuisine"));
    project.Modules().Add(owned.release());
    module->Memory().TakeSnapshot();
    auto dialog = TMemoryDebugDialog::Create(nullptr, *module);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Memory Viewer - ") + module->GetFullCaption());
    dialog->cbFormatting->setCurrentIndex(2);
    TypeInto(*dialog, 0, QStringLiteral("200"));
    // The typed 200 goes into the memory, is decoded with the limit of 100 and comes back, so
    // model, memory and the displayed cell have to agree on 100.
    EXPECT_EQ(module->Config[0], 100);
    EXPECT_EQ(module->Memory().GetByte(0), 100);
    EXPECT_EQ(Cell(*dialog, 0, 1), QStringLiteral("100"));
    TypeInto(*dialog, 5, QStringLiteral("42"));
    // Byte 5 has no limit, so it keeps the typed value.
    EXPECT_EQ(module->Config[5], 42);
    // Offline: neither reset nor write.
    EXPECT_FALSE(dialog->actFactoryDefaults->isEnabled());
    EXPECT_FALSE(dialog->actFullWrite->isEnabled());
}

// A glass panel read from a module that holds bytes the model cannot show:
// a byte typed in the viewer changes that byte and no other, and the
// module's image as read stays the base of every later save.
TEST(MemoryDebugDialog, AnEditChangesThatByteAndLaterSavesStillMerge)
{
    TProject project;
    std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(XGL1);
    TModule *module = owned.get();
    module->SetBuild(0x1410);
    module->Addresses().StoreAddress(0, 0x21);
    project.Modules().Add(owned.release());
    TRawMemory read(static_cast<size_t>(module->Memory().GetSize()));
    // The bytes differ from address to address and wrap at 256, so a byte that was moved or
    // rebuilt from defaults would show in the comparison with the image.
    for (size_t a = 0; a < read.size(); ++a)
        read[a] = static_cast<std::uint8_t>(a * 37 + 11);
    read.back() = 0xFF; // the end marker
    // Working image and snapshot start out equal, so the changes counted later come from the edit
    // and the saves.
    module->Memory().RestoreImages(read, read);
    module->LoadFromMemory();

    auto dialog = TMemoryDebugDialog::Create(nullptr, *module);
    dialog->show();
    // The model is already loaded at this point. An image rewritten from it would lose the bytes
    // the model cannot show, so this has to hold before any edit is judged.
    ASSERT_EQ(module->Memory().GetMemory(), read) << "opening the viewer changes nothing";
    // The key-beep bit of the preferences byte, typed in hexadecimal.
    const int at = 270;
    // Flips one bit and keeps the other seven. Byte 270 is (270 * 37 + 11) mod 256 = 0x11, so "51"
    // is typed.
    const auto typed = static_cast<std::uint8_t>(read[static_cast<size_t>(at)] ^ 0x40);
    TypeInto(*dialog, at, QString::asprintf("%02X", typed));
    TRawMemory expected = read;
    expected[static_cast<size_t>(at)] = typed;
    EXPECT_EQ(module->Memory().GetMemory(), expected);
    EXPECT_EQ(module->Memory().GetChangedCount(), 2) << "the byte and the end marker";

    // Later saves go on merging with the image as read.
    ASSERT_NE(module->GetReadImage(), nullptr);
    // Saving with nothing new in the model has to reproduce the image byte for byte, the unknown
    // bytes included.
    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetMemory(), expected);
    module->SetCaption(QStringLiteral("Salon"));
    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetByte(at), typed);
    EXPECT_GT(module->Memory().GetChangedCount(), 2);
    // An upper limit, because caption bytes that already had the right value do not count as
    // changed. A save that rebuilt the image from the model alone would go far beyond it.
    EXPECT_LE(module->Memory().GetChangedCount(), 2 + module->GetCaptionSize())
        << "the edit, the end marker and the caption's bytes";
}

TEST(MemoryDebugDialog, FiltersGoToAndExport)
{
    TScopedValue decimal(UseDecimalAddresses, false);
    // 300 is 0x12C, so the last address is 0x12B. The search for "12C" below is therefore the
    // first address past the end.
    auto memory = Image(300, 0x20, 0x20);
    memory->SetByte(0x12, 0x3B); // ";"
    memory->SetByte(0x40, 0x22); // a double quote
    memory->SetByte(0x41, 0x99);
    memory->WriteProtect(0x41, true);
    memory->SetByte(0x120, 0x00);
    auto dialog = TMemoryDebugDialog::CreateForMemory(nullptr, *memory);
    dialog->show();
    EXPECT_EQ(dialog->Model()->data(dialog->Model()->index(0x12, 2), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(251, 223, 0));
    EXPECT_FALSE(dialog->Model()->data(dialog->Model()->index(0x41, 2), Qt::BackgroundRole).isValid())
        << "write-protected bytes are not changed";

    SaveScreenshot(*dialog, "memory-viewer");
    // Item 1 lists only the changed bytes: 0x12, 0x40 and 0x120. Byte 0x41 differs from its
    // snapshot too, but it is protected and stays out.
    dialog->cbView->setCurrentIndex(1);
    ASSERT_EQ(dialog->Model()->rowCount(), 3);
    EXPECT_EQ(Cell(*dialog, 2, 0), QStringLiteral("0120"));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("view.csv"));
    TScriptedUiServices ui;
    ui.AnswerFile(file);
    dialog->actExportCSV->trigger();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only the filtered rows are exported. A semicolon is the separator and so is put in quotes, a
    // quote is doubled inside quotes, and byte 00 has an empty character cell. The É is the single
    // byte C9. The literal is split after it because the following c would otherwise be read as
    // another hexadecimal digit.
    EXPECT_EQ(written.readAll(), QByteArray("Adr.;\xC9"
                                            "crire;Ascii;Lire;Cache\r\n"
                                            "0012;3B;\";\";20;\r\n"
                                            "0040;22;\"\"\"\";20;\r\n"
                                            "0120;00;;20;\r\n"));

    // Go to an address: shown, not shown, beyond the image, unreadable.
    dialog->cbView->setCurrentIndex(0);
    struct GoCase
    {
        const char *Typed;
        int SelectedRow; // -1: nothing
        bool Refused;
    };
    for (const GoCase &c : {GoCase{"11F", 0x11F, false}, GoCase{"12C", -1, false}, GoCase{"FFFF", -1, false},
                            GoCase{"xyz", -1, true}}) {
        // A known selection beforehand separates the two outcomes: an address without a row clears
        // the selection, a cancelled dialog leaves row 5 selected.
        dialog->vstMemory->selectRow(5);
        if (c.Refused)
            ui.Acknowledge(QStringLiteral("Adresse non valable"));
        // Set up before the action, since trigger() does not return until the modal dialog has
        // closed.
        OnNextModal<TGoToAddressDialog>([&c](TGoToAddressDialog &go) {
            EXPECT_EQ(go.windowTitle(), QStringLiteral("Aller à l'adresse"));
            EXPECT_EQ(go.txtAddress->text(), QStringLiteral("0"));
            SaveScreenshot(go, "go-to-address");
            go.txtAddress->setText(QString::fromLatin1(c.Typed));
            QTest::mouseClick(go.btnOK, Qt::LeftButton);
            // A refused text keeps the dialog open, so it has to be cancelled here or trigger()
            // would never return.
            if (c.Refused) {
                EXPECT_TRUE(go.isVisible());
                QTest::mouseClick(go.btnCancel, Qt::LeftButton);
            }
        });
        dialog->actGoToAddress->trigger();
        const QModelIndexList rows = dialog->vstMemory->selectionModel()->selectedRows();
        if (c.Refused) {
            EXPECT_EQ(rows.size(), 1) << "cancelled: the selection stays";
        } else if (c.SelectedRow < 0) {
            EXPECT_TRUE(rows.isEmpty()) << c.Typed;
        } else {
            ASSERT_EQ(rows.size(), 1) << c.Typed;
            EXPECT_EQ(rows.front().row(), c.SelectedRow);
        }
    }
}

TEST(MemoryDebugDialog, ResetAndWriteOnline)
{
    TPtyInstallation bus;
    bus.AddModule(XRL4, 0x05, 32);
    TProject project;
    auto owned = std::make_unique<TConfigModule>(XRL4, 32, 0x05);
    TConfigModule *module = owned.get();
    module->SetSerial(0x1005);
    project.Modules().Add(owned.release());
    ASSERT_NO_FATAL_FAILURE(bus.Connect(project));
    module->Config = SimPattern(32, 0x05);
    module->SaveToMemory();
    // The snapshot now equals the working image, so the byte typed below is the only difference
    // left to write.
    module->Memory().TakeSnapshot();

    // A bare image stays without module actions, online or not.
    auto bare = Image(8, 1, 1);
    auto plain = TMemoryDebugDialog::CreateForMemory(nullptr, *bare);
    EXPECT_FALSE(plain->actFactoryDefaults->isEnabled());
    EXPECT_FALSE(plain->actFullWrite->isEnabled());

    auto dialog = TMemoryDebugDialog::Create(nullptr, *module);
    dialog->show();
    ASSERT_TRUE(dialog->actFactoryDefaults->isEnabled());
    ASSERT_TRUE(dialog->actFullWrite->isEnabled());
    TypeInto(*dialog, 7, QStringLiteral("A5"));
    ASSERT_EQ(module->Memory().GetByte(7), 0xA5);
    bus.installation.ClearLogs();
    dialog->actFullWrite->trigger();
    // The write runs over the terminal while the event loop turns, so the test waits for the byte
    // to arrive in the simulated module, for up to ten seconds.
    ASSERT_TRUE(sim::SpinUntil([&] { return bus.installation.ModuleAt(0x05)->memory[7] == 0xA5; }, 10000));
    // A set, so that a repeated request for one address counts once; a request for any other
    // address would still show.
    std::set<int> starts;
    for (const auto &[command, at] : bus.Requests(0x05, {0xFC, 0xCA}))
        starts.insert(at);
    EXPECT_EQ(starts, std::set<int>{7}) << "only the changed byte";
    // A successful write brings the snapshot up to date, so the byte no longer counts as changed.
    EXPECT_FALSE(module->Memory().IsChanged(7));
    project.BusWrapper().CloseBus();
}

// Ctrl+M on the main window opens the viewer over the selected module, in
// advanced mode only.
TEST(MemoryDebugDialog, CtrlMOnTheMainWindow)
{
    TScopedShellFlags flags;
    TTemporarySettings store;
    store.Start();
    QTemporaryDir dir;
    TMainForm form;
    InstallModuleToolWindows(form);
    form.Project().SetFileName(dir.filePath(QStringLiteral("viewer.tnp")));
    ASSERT_TRUE(form.Project().CreateNew());
    std::unique_ptr<TModule> owned = TModuleFactory::CreateModule(XRL4);
    owned->Addresses().StoreAddress(0, 0x21);
    TModule *module = owned.get();
    form.Project().Modules().Add(owned.release());
    form.Selection().Modules = {module};
    form.show();
    int opened = 0;
    // The refusal comes first, so the counter has to be 0 after the first pass and 1 after the
    // second.
    for (bool advanced : {false, true}) {
        ApplicationSettings->SetAdvancedMode(advanced);
        // The setting alone does not reach the action; its state is refreshed here, before the key
        // is pressed.
        form.UpdateActions();
        QApplication::setActiveWindow(&form);
        // Shortcuts work only in the active window. Without this wait the first pass would succeed
        // for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TShownWatcher<TMemoryDebugDialog> watcher([&](TMemoryDebugDialog &viewer) {
            ++opened;
            EXPECT_EQ(viewer.Module(), module);
            EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Memory Viewer - ") + module->GetFullCaption());
            // Closes the viewer from the event loop, after its showing has finished. With the
            // viewer as context the call is dropped if it is destroyed earlier.
            QTimer::singleShot(0, &viewer, [&viewer] { viewer.close(); });
        });
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(opened, advanced ? 1 : 0) << advanced;
    }
}

} // namespace
} // namespace memory_debug_dialog_test
