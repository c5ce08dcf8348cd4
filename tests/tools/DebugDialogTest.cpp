// The developer dialog: opened by Ctrl+Alt+D on the real main window, its
// CSV files in a temporary working directory, the listings, the switches,
// the test modules and the picture coder.

#include "LiveControlTesting.h"

#include "app/services/FirmwareCatalogueSeam.h"
#include "app/shell/MainForm.h"
#include "catalogue/BrindoActions.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "models/RLEncoder.h"
#include "support/ScopedFlags.h"
#include "support/TemporarySettings.h"
#include "tools/DebugDialog.h"
#include "tools/GlobalProgramStepsOverviewForm.h"
#include "tools/ModuleToolWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <set>

namespace debug_dialog_test {
namespace {

using livecontrol::TReportedErrors;

// Builds for every type: 0x1000, then 0x1234.
class THistory final : public IFirmwareCatalogue
{
public:
    // The same history for each type, with the newest build last; the module test expects that
    // last value, 0x1234.
    std::vector<int> GetTypeHistoryBuilds(int) const override { return {0x1000, 0x1234}; }
    std::vector<int> GetTypeFirmwareBuilds(int) const override { return {}; }
};

void AddRelay(TProject &project, int address)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XRL4);
    // The address is narrowed to a byte. The callers stay between 0x10 and 0x2B, so nothing is cut
    // off.
    module->Addresses().StoreAddress(0, static_cast<std::uint8_t>(address));
    project.Modules().Add(module.release());
}

// Reads a CSV file as its rows and checks that the last row is terminated as well.
QStringList Lines(const QString &path)
{
    // Opened without the Text flag, so line ends are not translated and a missing carriage return
    // is noticed.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The final line end leaves an empty piece after it: "a", "b" and "" for two rows. The last
    // piece is dropped so that the size is the number of rows.
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

class DebugDialogTest : public ::testing::Test
{
protected:
    // The old directory is saved in the initialiser, before the body changes it.
    DebugDialogTest() : m_previousDir(QDir::currentPath())
    {
        // The CSV files turn up in the working directory, so this keeps them inside the temporary
        // one.
        QDir::setCurrent(workDir.path());
        store.Start();
    }
    // Runs before the members are destroyed, so the temporary directory is no longer the current
    // one when it is removed.
    ~DebugDialogTest() override { QDir::setCurrent(m_previousDir); }

    // Presses a button found by its name. The ASSERT leaves this helper only, not the test: a
    // missing button is reported by name and not clicked, and the test goes on.
    void Click(TDebugDialog &dialog, const char *caption)
    {
        QPushButton *button = dialog.Button(QLatin1String(caption));
        ASSERT_NE(button, nullptr) << caption;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TScopedShellFlags shellFlags;
    QTemporaryDir workDir;
    TTemporarySettings store;
    TScriptedUiServices ui;
    TReportedErrors errors;
    TProject project;

private:
    QString m_previousDir;
};

TEST_F(DebugDialogTest, CtrlAltDOpensItOnlyWhenAllowed)
{
    TMainForm form;
    InstallModuleToolWindows(form);
    form.show();
    // Keyboard shortcuts fire only in the active window, so the key press would do nothing without
    // this.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    {
    // The inner scope ends the watcher's life before the second half, where another handler takes
    // over the dialog.
    int opened = 0;
    TShownWatcher<TDebugDialog> watcher([&](TDebugDialog &dialog) {
        ++opened;
        // Closing is left to the event loop, so it happens after this callback has returned. A
        // modal dialog that stayed open would hold up the key click below.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
    });
    struct Case
    {
        bool Allowed, Advanced;
    };
    // Each of the two conditions is missing once, then both hold. The last case also leaves the
    // settings in the state that the second half needs to open the dialog.
    for (const Case &c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        // The permission is written to the store and takes effect through Start. Advanced mode is
        // set afterwards on the running settings, so that loading cannot undo it.
        store.Raw()->setValue(QStringLiteral("AllowDebugDialog"), c.Allowed ? 1 : 0);
        store.Start();
        ApplicationSettings->SetAdvancedMode(c.Advanced);
        opened = 0;
        // The dialog of an earlier case may have taken the activation.
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(opened, c.Allowed && c.Advanced ? 1 : 0) << c.Allowed << c.Advanced;
    }
    }

    // The switches are stored at each click and shown again on reopening;
    // closing lets the unreleased types in.
    AllowUnreleasedModules = false;
    bool ran = false;
    OnNextModal<TDebugDialog>([&ran](TDebugDialog &dialog) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("DebugDialog"));
        for (const char *caption : {"Show hidden PIR settings", "Show unreleased modules", "Fast Advanced Mode"})
            livecontrol::Click(dialog.Switch(QLatin1String(caption)));
        EXPECT_EQ(dialog.Switch(QStringLiteral("Fast Advanced Mode"))->toolTip(),
                  QStringLiteral("Doesn't give a message when going into Advanced Mode"));
        SaveScreenshot(dialog, "debug-dialog");
        dialog.close();
    });
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    // The checks in the handler count only if the dialog opened; without this they could be
    // skipped unnoticed.
    ASSERT_TRUE(ran);
    EXPECT_TRUE(ApplicationSettings->Debug().GetShowHiddenPIRSettings());
    EXPECT_TRUE(ApplicationSettings->Debug().GetFastServiceMode());
    EXPECT_TRUE(AllowUnreleasedModules);
    // Loads the settings again, so the new dialog shows what was stored and not what was left in
    // memory.
    store.Start();
    TDebugDialog again(nullptr, project, *ApplicationSettings);
    for (const char *caption : {"Show hidden PIR settings", "Show unreleased modules", "Fast Advanced Mode"})
        EXPECT_TRUE(again.Switch(QLatin1String(caption))->isChecked()) << caption;
    // A switch that was not clicked must stay off; otherwise a dialog that showed them all as on
    // would pass.
    EXPECT_FALSE(again.Switch(QStringLiteral("Show XAI4 config points"))->isChecked());
}

TEST_F(DebugDialogTest, CsvFilesAgainstTheCatalogue)
{
    TDebugDialog dialog(nullptr, project, *ApplicationSettings);
    Click(dialog, "Print ALL CSV For HTML");
    const QDir dir(workDir.path());
    const QStringList modules = Lines(dir.filePath(QStringLiteral("modules.csv")));
    ASSERT_EQ(modules.size(), 68);
    // The row number is the type number, so a missing or swapped type shows at its own row.
    for (int type = 0; type < 68; ++type) {
        const QStringList fields = modules[type].split(QLatin1Char(';'));
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields[0], QString::number(type));
        EXPECT_EQ(fields[1], GetModuleInfo(type).GetName());
        EXPECT_EQ(fields[2], IsModuleTypeSupported(type) ? QStringLiteral("True") : QStringLiteral("False"));
        // Checks the support table itself: a type without a model class must not be offered as
        // supported.
        if (!GetModuleInfo(type).HasModelClass) {
            EXPECT_EQ(fields[2], QStringLiteral("False")) << type;
        }
    }

    const QStringList maps = Lines(dir.filePath(QStringLiteral("actionmaps.csv")));
    ASSERT_EQ(maps.size(), static_cast<int>(ActionsLoader->GetActionMaps().size()));
    bool sawEmpty = false, sawThree = false;
    for (int i = 0; i < maps.size(); ++i) {
        const TBrindoActionMap *map = ActionsLoader->GetActionMaps()[static_cast<size_t>(i)];
        QStringList ids;
        for (const TBrindoActionParameter *p : map->Parameters)
            ids << QString::number(p->Id);
        // The name and the ids go into one arg call, which fills both places in a single pass.
        // With separate calls, a name containing "%4" would be replaced too.
        EXPECT_EQ(maps[i], QStringLiteral("%1;%2;%3;%4").arg(map->Category->Id).arg(map->InternalId).arg(map->Name,
                                                                                                         ids.join('|')));
        // A map without parameters keeps its last separator, so its row ends in ";". The two flags
        // make sure that the catalogue has such rows to check.
        sawEmpty |= ids.isEmpty() && maps[i].endsWith(QLatin1Char(';'));
        // Set from two ids up, the fewest that put a "|" into the row.
        sawThree |= ids.size() >= 2;
    }
    EXPECT_TRUE(sawEmpty);
    EXPECT_TRUE(sawThree);
    EXPECT_EQ(Lines(dir.filePath(QStringLiteral("categories.csv"))).size(),
              static_cast<int>(ActionsLoader->GetCategories().size()));
    const QStringList actions = Lines(dir.filePath(QStringLiteral("actions.csv")));
    int rows = 0;
    // The file has one row for each action of each list, not one for each list.
    for (const TBrindoActionsList &list : ActionsLoader->GetActionLists())
        rows += list.GetCount();
    EXPECT_EQ(actions.size(), rows);

    // Listings.
    Click(dialog, "Print all categories");
    EXPECT_TRUE(dialog.MemoText().startsWith(QStringLiteral("-- Printing all categories --\n")));
    EXPECT_TRUE(dialog.MemoText().endsWith(QString(132, QLatin1Char('-'))));
    // Leaves the next listing alone in the memo, so that line i is map i and the line count can be
    // compared.
    Click(dialog, "Clear");
    Click(dialog, "Print all action maps with full number and parameters");
    const QStringList listed = dialog.MemoText().split(QLatin1Char('\n'));
    ASSERT_EQ(listed.size(), static_cast<int>(ActionsLoader->GetActionMaps().size()));
    for (int i = 0; i < listed.size(); ++i) {
        const TBrindoActionMap *map = ActionsLoader->GetActionMaps()[static_cast<size_t>(i)];
        QStringList ids;
        for (const TBrindoActionParameter *p : map->Parameters)
            ids << QString::number(p->Id);
        // Unlike the CSV file, the listing drops the separator when there are no parameters:
        // "number;name", and "number;name;3|7" with the ids 3 and 7.
        const QString expected = QStringLiteral("%1;%2").arg(map->GetFullNumber()).arg(map->Name) +
                                 (ids.isEmpty() ? QString() : QLatin1Char(';') + ids.join(QLatin1Char('|')));
        EXPECT_EQ(listed[i], expected);
    }
    EXPECT_TRUE(errors.Take().isEmpty());
}

TEST_F(DebugDialogTest, TestModules)
{
    for (int i = 0; i < 10; ++i)
        AddRelay(project, 0x10 + i * 3);
    // Counted before the click, since the button is expected to use up exactly these addresses.
    const int free = project.CountFreeAddresses();
    TDebugDialog dialog(nullptr, project, *ApplicationSettings);
    Click(dialog, "Create 254 assigned modules");
    ASSERT_EQ(project.Modules().GetCount(), 10 + free);
    std::set<int> mains;
    // insert reports false in second when the address is already in the set, so two modules at one
    // address fail here.
    for (const TModule *module : project.Modules())
        EXPECT_TRUE(mains.insert(module->GetMainAddress()).second) << "address " << int(module->GetMainAddress());
    EXPECT_EQ(project.CountFreeAddresses(), 0);
    EXPECT_TRUE(mains.count(254));

    TProject other;
    for (int i = 0; i < 10; ++i)
        AddRelay(other, 0x10 + i * 3);
    TDebugDialog second(nullptr, other, *ApplicationSettings);
    Click(second, "Create 255 $FF modules");
    // The 255 is the total: the ten modules already there count towards it and 245 are added.
    EXPECT_EQ(other.Modules().GetCount(), 10 + 245);

    // Every supported type at its ordinal, with the newest build of its history.
    THistory history;
    // The catalogue is global and history is a local, so the previous one must be put back before
    // this test ends; the pointer would dangle otherwise. Both clicks that follow run with the
    // test's history in place.
    IFirmwareCatalogue *previous = SetFirmwareCatalogue(&history);
    TProject all;
    TDebugDialog third(nullptr, all, *ApplicationSettings);
    Click(third, "Create all module types");
    Click(third, "Check for duplicate action numbers in modules");
    SetFirmwareCatalogue(previous);
    int supported = 0;
    for (int type = 0; type < 68; ++type)
        supported += IsModuleTypeSupported(type) ? 1 : 0;
    ASSERT_EQ(all.Modules().GetCount(), supported);
    for (const TModule *module : all.Modules()) {
        EXPECT_EQ(module->GetMainAddress(), module->GetTypeId());
        EXPECT_EQ(module->GetBuild(), 0x1234);
    }
    // The memo may be empty, but whatever the check prints must be a report of a duplicate.
    for (const QString &line : third.MemoText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.contains(QStringLiteral("] Has duplicate address number "))) << line.toStdString();

    // The exception thrown by the button must end up in the reported errors and not unwind into
    // the test.
    Click(third, "Test global exception");
    EXPECT_EQ(errors.Take(), QStringList{"Something went wrong!"});

    bool shown = false;
    OnNextModal<TGlobalProgramStepsOverviewForm>([&](TGlobalProgramStepsOverviewForm &overview) {
        shown = true;
        // The project holds modules from the earlier click, so the overview must have something to
        // show.
        EXPECT_FALSE(overview.Frames().empty());
        overview.close();
    });
    Click(third, "Program step overview");
    EXPECT_TRUE(shown);
}

TEST_F(DebugDialogTest, PictureCoder)
{
    QImage picture(128, 128, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // 40 full white rows, then a dash of three pixels at columns 10 to 12 of row 60, give long
    // runs and a very short one.
    painter.fillRect(0, 0, 128, 40, Qt::white);
    painter.fillRect(10, 60, 3, 1, Qt::white);
    // The painter has to let go of the image before it is saved and encoded.
    painter.end();
    const QString file = QDir(workDir.path()).filePath(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(picture.save(file));
    // The expected segments come from running the encoder directly on the same picture. The
    // threshold must match the dialog's, or the two lists would differ.
    TRLEncoder encoder(picture);
    encoder.Threshold = 25;
    const std::vector<TRLESegment> segments = encoder.Encode();
    // The selection check below reads the second segment.
    ASSERT_GE(segments.size(), 2u);

    TDebugDialog dialog(nullptr, project, *ApplicationSettings);
    dialog.show();
    ui.AnswerFile(file);
    Click(dialog, "btnRLE");
    ASSERT_EQ(dialog.listRLE->count(), static_cast<int>(segments.size()));
    QString all;
    for (size_t i = 0; i < segments.size(); ++i) {
        QString line;
        // Two upper-case digits and a blank for each byte: 10 becomes "0x0A ".
        for (std::uint8_t b : segments[i].Data)
            line += QStringLiteral("0x%1 ").arg(QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')));
        EXPECT_EQ(dialog.listRLE->item(static_cast<int>(i))->text(), line);
        all += line;
    }
    // The lines are run together without a break; the blank at the end of each keeps the bytes
    // apart.
    EXPECT_EQ(dialog.txtCompressed->toPlainText(), all);
    const QString pixels = dialog.editRLE->toPlainText();
    // 128 * 128 characters with no line breaks, so the pixel at a row and column is at position
    // row * 128 + column.
    ASSERT_EQ(pixels.size(), 16384);
    EXPECT_EQ(pixels.count(QLatin1Char('1')), 128 * 40 + 3);
    // Position 7689 is column 9 of row 60: one black pixel, the three white ones, then black
    // again.
    EXPECT_EQ(pixels.mid(60 * 128 + 9, 5), QStringLiteral("01110"));

    // A segment selects its pixels, up to the next one's start.
    dialog.listRLE->setCurrentRow(0);
    const QTextCursor cursor = dialog.editRLE->textCursor();
    // The same row * 128 + column rule turns a segment's start into a text position. The end is
    // exclusive, so the first pixel of the next segment is not selected.
    EXPECT_EQ(cursor.selectionStart(), segments[0].Column + segments[0].Row * 128);
    EXPECT_EQ(cursor.selectionEnd(), segments[1].Column + segments[1].Row * 128);

    // Another size is refused, the listing stays.
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::white);
    const QString smallFile = QDir(workDir.path()).filePath(QStringLiteral("small.bmp"));
    ASSERT_TRUE(small.save(smallFile));
    ui.AnswerFile(smallFile);
    Click(dialog, "btnRLE");
    EXPECT_EQ(errors.Take(), QStringList{"Bitmap must be 128 x 128"});
    EXPECT_EQ(dialog.listRLE->count(), static_cast<int>(segments.size()));
}

} // namespace
} // namespace debug_dialog_test
