// The synchronisation window, opened through the main window's synchronise
// command against the simulated installation: which modules it lists and
// ticks, the group texts, the read and write through the memory transfer
// dialog, the fast-write setting, the memory-map notice, and the checks the
// command makes before it opens the window.

#include "FirmwareTesting.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "app/project/ProjectQueries.h"
#include "firmware/MemoryMapDifferencesDialog.h"
#include "firmware/SynchronizationForm.h"
#include "firmware/UndetectedModulesForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace synchronization_form_test {
namespace {

namespace {

// Opens the synchronisation window through the main window's command and tests it from inside
// while it is shown. Each test fills the simulated bus and the project, connects, and passes
// Synchronize a function that works the window. What that function sees is copied into locals and
// mostly checked after the window has closed. The modules' sync state, the stored settings and the
// simulated memories show what the window left behind. The fixture keeps the memory-map notice and
// the newest-build lookup out of the way unless a test sets them itself.
class SynchronizationTest : public FirmwareWindowTest
{
protected:
    // With the notice marked as shown, no extra dialog comes up over the window. Tests about the
    // notice set this back to false before they open the window.
    SynchronizationTest() { settings().SetHasShownMemoryMapDifferencesPopup(true); }
    ~SynchronizationTest() override { SetNewestBuildLookup(previousLookup); }

    // Runs the synchronise command; Drive gets the window once it is shown
    // (and closes it when it stays open). Returns how often it was shown.
    int Synchronize(const std::function<void(TSynchronizationForm &)> &drive)
    {
        // Counted when the window is shown, not when the drive function runs, so a command that
        // refuses to open the window returns 0.
        int shown = 0;
        TShownWatcher<TSynchronizationForm> watcher([&](TSynchronizationForm &window) {
            ++shown;
            // Deferred to the next turn of the event loop, so the window has finished showing
            // before it is driven. The window is the timer's context object, so the call is
            // dropped if the window is destroyed first. The drive function is captured by copy.
            QTimer::singleShot(0, &window, [&window, drive] {
                drive(window);
                // A drive function may have closed the window itself, by a write or the close
                // button; only a window still open is rejected here.
                if (window.isVisible())
                    window.reject();
            });
        });
        EXPECT_TRUE(Run("actSynchronize"));
        return shown;
    }

    // Keeps the order of the tree, so comparing the result with a list also checks how the rows
    // are sorted.
    static QStringList Rows(const QTreeWidgetItem *group)
    {
        QStringList rows;
        for (int i = 0; i < group->childCount(); ++i)
            rows << group->child(i)->text(0);
        return rows;
    }

    // Runs before the constructor's body: it installs an empty lookup and keeps the one that was
    // set, which the destructor puts back. Without that, a lookup set by one test would reach the
    // next.
    TNewestBuildLookup previousLookup = SetNewestBuildLookup({});
};

TEST_F(SynchronizationTest, ListsTicksAndMarksTheModulesOfTheProject)
{
    bus.AddModule(XRL4, 0x10, 64);
    Connect();
    // The program knows builds of XDV1 up to 0x2000 only.
    SetNewestBuildLookup([](TModuleType type) -> std::optional<int> {
        // Inclusive limit for XDV1: 0x2000 is still known and 0x2001 is not. For other types there
        // is no answer, and their rows are not held back for their build.
        return type == XDV1 ? std::optional<int>(0x2000) : std::nullopt;
    });
    struct TCase
    {
        const char *Name;
        std::uint8_t Address;
        int Size;
        std::function<void(TConfigModule &)> Prepare;
        int Kind; // -1: not listed
        // Compared for active rows only; in the inactive and unlisted cases the value is just a
        // filler.
        Qt::CheckState Tick;
        int SyncState;
    };
    const TCase cases[] = {
        {"changed", 0x30, 32, [](TConfigModule &m) { m.Config[3] = 0x42; }, TSynchronizationForm::nkActiveModule, Qt::Checked, 0},
        {"unchanged", 0x10, 32, {}, TSynchronizationForm::nkActiveModule, Qt::Unchecked, 0},
        {"write-protected", 0x12, 32, [](TConfigModule &m) { m.SetWriteProtected(true); }, TSynchronizationForm::nkInactiveModule, Qt::Unchecked, 0},
        {"undetected", 0x13, 32, [](TConfigModule &m) { m.SetDetected(false); }, TSynchronizationForm::nkInactiveModule, Qt::Unchecked, 0},
        {"bootloader", 0x14, 32, {}, TSynchronizationForm::nkInactiveModule, Qt::Unchecked, 0},
        {"size 0", 0x15, 0, {}, -1, Qt::Unchecked, 2},
        {"unknown build", 0x16, 32, [](TConfigModule &m) { m.SetBuild(0x2001); }, TSynchronizationForm::nkInactiveModule, Qt::Unchecked, 3},
        {"known build", 0x17, 32, [](TConfigModule &m) { m.SetBuild(0x2000); }, TSynchronizationForm::nkActiveModule, Qt::Unchecked, 0},
        // No firmware has build 0000: a type answer that was lost or garbled.
        // Its memory map is not known either, even with changes to write.
        {"build 0000", 0x18, 32, [](TConfigModule &m) { m.SetBuild(0); m.Config[3] = 0x42; }, TSynchronizationForm::nkInactiveModule, Qt::Unchecked, 3},
    };
    std::map<std::string, TConfigModule *> modules;
    for (const TCase &c : cases) {
        // The case name chooses the type: names containing "build" become XDV1, the one type the
        // lookup above answers for. Renaming a case can therefore change what it tests.
        TConfigModule *module = AddConfigModule(std::string(c.Name).find("build") != std::string::npos ? XDV1 : XRL4,
                                                c.Address, c.Size);
        module->SetCaption(QString::fromLatin1(c.Name));
        if (c.Prepare)
            c.Prepare(*module);
        // A starting value that opening the window must replace: listed modules end at 0 or 3,
        // while the module of size 0 is left out and keeps its 2.
        module->SetSyncState(2);
        modules[c.Name] = module;
    }
    // A build newer than the program knows: the notice comes first, and
    // names the module it is about.
    QString named;
    // Must exist before the command runs, because the notice comes up before the window. The label
    // text is taken only if the label would be visible, so a hidden label gives an empty name and
    // fails the check below.
    TAnswerDialogs<TSoftwareUpdateForm> notice(QDialog::Accepted, [&named](TSoftwareUpdateForm &form) {
        named = form.lblModules->isVisibleTo(&form) ? form.lblModules->text() : QString();
    });
    // The module at 0x14 tells the bus it is in its bootloader.
    bus.installation.Emit(sim::Frame(0xFB, 0x14, false, {0x65}));
    // The frame is handled asynchronously. The window may open only once the module is known to be
    // in its bootloader, or its row could still be listed as active.
    ASSERT_TRUE(sim::SpinUntil([&] { return modules["bootloader"]->GetIsInBootloader(); }));

    QStringList active, inactive;
    QString activeText, inactiveText, inactiveHint;
    Qt::CheckState groupTick = Qt::Unchecked;
    bool warningShown = false;
    const int shown = Synchronize([&](TSynchronizationForm &window) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.Name);
            const TConfigModule *module = modules[c.Name];
            QTreeWidgetItem *row = window.FindModuleRow(module);
            // A module without a row gives -1, the value the table uses for "not listed".
            EXPECT_EQ(row ? TSynchronizationForm::KindOf(row) : -1, c.Kind);
            if (row && c.Kind == TSynchronizationForm::nkActiveModule) {
                EXPECT_EQ(row->checkState(0), c.Tick);
            }
            if (row && c.Kind == TSynchronizationForm::nkInactiveModule) {
                EXPECT_FALSE(row->flags() & Qt::ItemIsUserCheckable);
            }
            // Read while the window is still open, so these are the states that opening it set,
            // before any transfer.
            EXPECT_EQ(module->GetSyncState(), c.SyncState);
        }
        active = Rows(window.ActiveGroup());
        inactive = Rows(window.InactiveGroup());
        activeText = window.ActiveGroup()->text(0);
        inactiveText = window.InactiveGroup()->text(0);
        inactiveHint = window.InactiveGroup()->toolTip(0);
        groupTick = window.ActiveGroup()->checkState(0);
        warningShown = window.pnlWarning->isVisibleTo(&window);
        // The caption, model name and build of a row.
        QTreeWidgetItem *row = window.FindModuleRow(modules["known build"]);
        EXPECT_EQ(row->text(1), QStringLiteral("XDV1"));
        EXPECT_EQ(row->text(2), QStringLiteral("2000"));
    });
    EXPECT_EQ(shown, 1);
    // By main address, whatever the order they joined in.
    EXPECT_EQ(active, (QStringList{QStringLiteral("10. unchanged"), QStringLiteral("17. known build"),
                                   QStringLiteral("30. changed")}));
    EXPECT_EQ(inactive, (QStringList{QStringLiteral("12. write-protected"), QStringLiteral("13. undetected"),
                                     QStringLiteral("14. bootloader"), QStringLiteral("16. unknown build"),
                                     QStringLiteral("18. build 0000")}));
    // Nine cases less the one of size 0 leave eight rows, three active and five inactive. Only
    // "changed" has something to write, so one is ticked, and one of three makes the group
    // partially checked.
    EXPECT_EQ(activeText, QStringLiteral("Actif (3) (Sélectioné: 1)"));
    EXPECT_EQ(inactiveText, QStringLiteral("Inactif (5)"));
    EXPECT_EQ(notice.Shown, 1);
    // Build 0000 also ends in sync state 3 but is not named here: the notice is about builds newer
    // than the known one, and 0 is not newer than 0x2000.
    EXPECT_EQ(named, QStringLiteral("16. unknown build (XDV1, 2001)"));
    EXPECT_TRUE(inactiveHint.startsWith(QStringLiteral("Les modules inactifs ne peuvent pas être synchronisés")));
    EXPECT_EQ(groupTick, Qt::PartiallyChecked);
    EXPECT_TRUE(warningShown);
}

TEST_F(SynchronizationTest, GroupTickFollowsItsModules)
{
    bus.AddModule(XRL4, 0x10, 64);
    Connect();
    // A changed byte in each module gets both ticked on opening, so the group starts fully
    // checked.
    AddConfigModule(XRL4, 0x10, 16)->Config[0] = 1;
    AddConfigModule(XRL4, 0x11, 16)->Config[0] = 1;
    Qt::CheckState all = Qt::Unchecked, afterUntick = Qt::Unchecked;
    QString text;
    bool warningShown = true;
    Synchronize([&](TSynchronizationForm &window) {
        all = window.ActiveGroup()->checkState(0);
        window.ActiveGroup()->child(0)->setCheckState(0, Qt::Unchecked);
        // Read straight after the untick with no event processing between, so the group's tick and
        // text must be updated within the item change itself.
        afterUntick = window.ActiveGroup()->checkState(0);
        text = window.ActiveGroup()->text(0);
        warningShown = window.pnlWarning->isVisibleTo(&window);
    });
    EXPECT_EQ(all, Qt::Checked);
    EXPECT_EQ(afterUntick, Qt::PartiallyChecked);
    EXPECT_EQ(text, QStringLiteral("Actif (2) (Sélectioné: 1)"));
    EXPECT_FALSE(warningShown);

    // Without active modules the group has no check box.
    project().Modules().Clear();
    AddConfigModule(XRL4, 0x12, 16, false);
    // Starts as a valid value, so an invalid one can only have come from the window. The raw role
    // is read because checkState() would return Unchecked both for an empty box and for no box.
    QVariant tick = 1;
    Synchronize([&](TSynchronizationForm &window) { tick = window.ActiveGroup()->data(0, Qt::CheckStateRole); });
    EXPECT_FALSE(tick.isValid());
}

TEST_F(SynchronizationTest, WritesTheTickedModulesAndCloses)
{
    bus.AddModule(XRL4, 0x10, 48);
    bus.AddModule(XRL4, 0x11, 48);
    bus.AddModule(XRL4, 0x12, 48);
    Connect();
    TConfigModule *first = AddConfigModule(XRL4, 0x10, 48);
    TConfigModule *second = AddConfigModule(XRL4, 0x11, 48);
    TConfigModule *third = AddConfigModule(XRL4, 0x12, 48);
    // A different pattern for each module, so data written to the wrong address would show in the
    // comparisons below.
    first->Config = SimPattern(48, 7);
    second->Config = SimPattern(48, 8);
    third->Config = SimPattern(48, 9);
    // A copy taken before the window opens, to prove that the unticked module's memory was not
    // written.
    const sim::Bytes untouched = bus.installation.ModuleAt(0x12)->memory;
    bool closed = false;
    Synchronize([&](TSynchronizationForm &window) {
        // The third is unticked by hand.
        window.FindModuleRow(third)->setCheckState(0, Qt::Unchecked);
        window.chkWriteChanges->setChecked(false);
        QTest::mouseClick(window.btnWrite, Qt::LeftButton);
        // Taken before Synchronize would reject an open window, so true means that the write
        // closed it.
        closed = !window.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(bus.installation.ModuleAt(0x10)->memory, Image(*first));
    EXPECT_EQ(bus.installation.ModuleAt(0x11)->memory, Image(*second));
    EXPECT_EQ(bus.installation.ModuleAt(0x12)->memory, untouched);
    EXPECT_EQ(first->GetSyncState(), 1);
    EXPECT_EQ(second->GetSyncState(), 1);
    // Opening the window set 0, and only a transfer moves it to 1; the unticked module stays at 0.
    EXPECT_EQ(third->GetSyncState(), 0);
    EXPECT_FALSE(first->GetHasChanges());
}

TEST_F(SynchronizationTest, ReadsTheTickedModules)
{
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    TConfigModule *module = AddConfigModule(XRL4, 0x10, 32);
    // The edit gets the module ticked on opening, so the read needs no tick by hand. The read then
    // replaces the edit with the simulated module's memory.
    module->Config[0] = 0x00;
    Synchronize([&](TSynchronizationForm &window) { window.actRead->trigger(); });
    EXPECT_EQ(module->Config, bus.installation.ModuleAt(0x10)->memory);
    EXPECT_EQ(module->GetSyncState(), 1);
}

TEST_F(SynchronizationTest, NothingTickedOrNothingLeftIsRefused)
{
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    TConfigModule *module = AddConfigModule(XRL4, 0x10, 32);
    // Registered before the window opens, because the message comes up during the click. The
    // module has no changes, so nothing is ticked at that point.
    ui.Acknowledge(QStringLiteral("Veuillez sélectionner un ou plusieurs modules à synchroniser."));
    bool open = false;
    Synchronize([&](TSynchronizationForm &window) {
        QTest::mouseClick(window.btnRead, Qt::LeftButton);
        open = window.isVisible();
    });
    EXPECT_TRUE(open);

    // The ticked module leaves the project while the window is open: its
    // row stays, and nothing is left to transfer.
    ui.Acknowledge(QStringLiteral("Aucun module sélectionné"));
    Synchronize([&](TSynchronizationForm &window) {
        // Ticked by hand, since an unchanged module opens unticked and would only bring the first
        // message again.
        window.FindModuleRow(module)->setCheckState(0, Qt::Checked);
        // The module pointer is not used after this; the row in the window has outlived its
        // module's place in the project.
        project().Modules().Remove(module);
        QTest::mouseClick(window.btnWrite, Qt::LeftButton);
        open = window.isVisible();
    });
    EXPECT_TRUE(open);
    // Covers both refusals: none of these commands reached the module.
    EXPECT_TRUE(bus.Requests(0x10, {0xFC, 0xCA, 0xFD, 0xC9, 0xCB}).empty());
}

TEST_F(SynchronizationTest, FastWriteChoiceIsStoredOnClose)
{
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    AddConfigModule(XRL4, 0x10, 32);
    settings().SetOnlyWriteChanges(false);
    // Starts as the opposite of the stored setting, so the false checked below must have been read
    // from the window.
    bool initially = true;
    Synchronize([&](TSynchronizationForm &window) {
        initially = window.chkWriteChanges->isChecked();
        window.chkWriteChanges->setChecked(true);
        QTest::mouseClick(window.btnClose, Qt::LeftButton);
    });
    EXPECT_FALSE(initially);
    EXPECT_TRUE(settings().GetOnlyWriteChanges());
    Synchronize([&](TSynchronizationForm &window) { initially = window.chkWriteChanges->isChecked(); });
    EXPECT_TRUE(initially);
}

TEST_F(SynchronizationTest, UndetectedModulesAreExplained)
{
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    // The last argument leaves the module undetected, which is what brings up the warning and its
    // button.
    AddConfigModule(XRL4, 0x11, 32, false);
    QString caption, text;
    TAnswerDialogs<TUndetectedModulesForm> info(QDialog::Rejected, [&](TUndetectedModulesForm &form) {
        caption = form.windowTitle();
        text = form.lblText->text();
        EXPECT_EQ(form.btnClose->text(), QStringLiteral("Fe&rmer"));
    });
    Synchronize([&](TSynchronizationForm &window) {
        EXPECT_EQ(window.lblWarning->text(), QStringLiteral("Il y a des modules non-détectés dans le projet. Avez-vous scanné?"));
        QTest::mouseClick(window.btnMoreInfo, Qt::LeftButton);
    });
    EXPECT_EQ(info.Shown, 1);
    EXPECT_EQ(caption, QStringLiteral("Modules non détectés"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Votre project contient des modules qui n'ont pas été scannés.")));
}

TEST_F(SynchronizationTest, MemoryMapNoticeOncePerOpeningUntilToldNot)
{
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    AddConfigModule(XRL4, 0x10, 32);
    settings().SetHasShownMemoryMapDifferencesPopup(false);
    // Captured by reference and read only when a notice is answered, so setting it between two
    // openings decides the next answer.
    bool tickNext = false;
    int notices = 0;
    TShownWatcher<TMemoryMapDifferencesDialog> watcher([&](TMemoryMapDifferencesDialog &notice) {
        ++notices;
        QTimer::singleShot(0, &notice, [&notice, &tickNext] {
            EXPECT_EQ(notice.windowTitle(), QStringLiteral("En train de synchroniser les modifications"));
            notice.chkDontShowAgain->setChecked(tickNext);
            QTest::mouseClick(notice.btnOk, Qt::LeftButton);
        });
    });
    // "Ok" without the box: the window's activations after the notice's own
    // closing bring no second one.
    Synchronize([&](TSynchronizationForm &window) {
        // A failed ASSERT here leaves only this lambda; Synchronize still closes the window and
        // the test goes on to the checks below.
        ASSERT_TRUE(sim::SpinUntil([&] { return notices == 1; }));
        window.activateWindow();
        QCoreApplication::processEvents();
        // Sent directly, so the window handles an activation change even where the platform
        // delivers none for activateWindow.
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&window, &activation);
        // The notice would come from a call the activation posted.
        ASSERT_TRUE(RunPosted());
    });
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(settings().GetHasShownMemoryMapDifferencesPopup());
    // The next opening shows it again; ticked, it never comes back.
    tickNext = true;
    Synchronize([&](TSynchronizationForm &) { ASSERT_TRUE(sim::SpinUntil([&] { return notices == 2; })); });
    EXPECT_TRUE(settings().GetHasShownMemoryMapDifferencesPopup());
    // Running the posted calls gives a third notice its chance to appear; without that, the
    // unchanged count would prove nothing.
    Synchronize([&](TSynchronizationForm &) { ASSERT_TRUE(RunPosted()); });
    EXPECT_EQ(notices, 2);
}

TEST_F(SynchronizationTest, CommandRefusesDuplicatesAndWarnsOfNewerModulesFirst)
{
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    AddConfigModule(XRL4, 0x10, 32);
    // The second module at address 0x10 makes the project ambiguous. The command answers with the
    // message and never shows the window, hence 0.
    AddConfigModule(XRL4, 0x10, 32);
    ui.Acknowledge(QStringLiteral("Veuillez d'abord solutionner les avertissements"));
    EXPECT_EQ(Synchronize([](TSynchronizationForm &) {}), 0);

    project().Modules().Clear();
    AddConfigModule(XRL4, 0x10, 32)->SetBuild(0x0500);
    SetNewestBuildLookup([](TModuleType) -> std::optional<int> { return 0x0400; });
    TAnswerDialogs<TSoftwareUpdateForm> notice(QDialog::Accepted);
    // Set from inside the window: 1 means the notice had already come when the window was driven,
    // and -1 would mean the window was never driven. Build 0x0500 against a newest known 0x0400
    // brings the notice.
    int noticesBefore = -1;
    EXPECT_EQ(Synchronize([&](TSynchronizationForm &) { noticesBefore = notice.Shown; }), 1);
    EXPECT_EQ(noticesBefore, 1);
}

TEST_F(SynchronizationTest, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    bus.AddModule(XRL4, 0x10, 32);
    Connect();
    AddConfigModule(XRL4, 0x10, 32)->SetCaption(QStringLiteral("Salon"));
    TConfigModule *changed = AddConfigModule(XDV1, 0x11, 32);
    changed->SetCaption(QStringLiteral("Cuisine"));
    changed->Config[0] = 0;
    AddConfigModule(XRL4, 0x12, 32, false)->SetCaption(QStringLiteral("Garage"));
    settings().SetHasShownMemoryMapDifferencesPopup(false);
    TShownWatcher<TMemoryMapDifferencesDialog> watcher([&](TMemoryMapDifferencesDialog &notice) {
        // The delay lets the notice be painted before the screen is captured; the click then
        // closes it.
        QTimer::singleShot(300, &notice, [&notice] {
            SaveScreenScreenshot("memory-map-differences");
            notice.btnOk->click();
        });
    });
    TShownWatcher<TUndetectedModulesForm> undetected([&](TUndetectedModulesForm &form) {
        QTimer::singleShot(300, &form, [&form] {
            SaveScreenshot(form, "undetected-modules");
            form.reject();
        });
    });
    Synchronize([&](TSynchronizationForm &window) {
        // Longer than the notice's 300 ms, so the notice is answered and gone before the window
        // itself is captured.
        QTest::qWait(800);
        SaveScreenshot(window, "synchronization");
        // Opens the explanation of undetected modules, which the "Garage" module makes available;
        // the watcher above captures that form and closes it.
        window.btnMoreInfo->click();
    });
}

} // namespace

} // namespace
} // namespace synchronization_form_test
