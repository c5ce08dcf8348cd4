// View options and window handling of the main window.

#include "ProjectTesting.h"
#include "app/shell/MainForm.h"
#include "core/OledFont.h"
#include "models/EdgeLitOledPicture.h"
#include "app/shell/Navigator.h"
#include "app/shell/NavigatorModel.h"
#include "app/shell/StartupWindows.h"
#include "bus/Utils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QDialog>
#include <QFontDatabase>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QShortcut>
#include <QTimer>

namespace main_form_view_test {
namespace {

namespace {

// The packet monitor as the main window sees it: a window it docks and
// floats, whose list it refreshes when the notation changes.
class TMonitorStandIn : public QWidget, public IPacketLogView
{
    Q_OBJECT
public:
    // Only counts the calls, so a test can tell that the window asked for a refresh.
    void RefreshLog() override { ++Refreshes; }
    int Refreshes = 0;
};

// Gives each test fresh temporary settings and undoes the global state that the tests change. Most
// tests write a setting first and build the form afterwards, because they check what the form
// takes over from the settings as it is built.
class MainFormViewTest : public ProjectTest
{
protected:
    MainFormViewTest() { store.Start(); }
    // Tests point LoggingForm at a monitor of their own, which is gone by now, so the pointer must
    // not reach the next test. Advanced mode is switched off for the same reason, as long as there
    // are settings to switch it off in.
    ~MainFormViewTest() override
    {
        LoggingForm = nullptr;
        if (ApplicationSettings)
            ApplicationSettings->SetAdvancedMode(false);
    }

    TTemporarySettings store;
};

} // namespace

TEST_F(MainFormViewTest, AddressNotationRelabelsTheColumnRefreshesTheViewsAndIsKeptAtClose)
{
    // Declared before the form, so it is still there while the form is destroyed.
    TMonitorStandIn monitor;
    LoggingForm = &monitor;
    store.Settings().SetDecimalAddresses(false);
    TMainForm form;
    int repaints = 0;
    // Replaces the repainting of the views with a counter.
    form.RefreshViews = [&repaints] { ++repaints; };
    EXPECT_FALSE(UseDecimalAddresses);
    EXPECT_EQ(form.AddressColumnCaption(), QStringLiteral("Addr. (hex)"));
    EXPECT_EQ(form.AddressNotationImage(), 16);

    form.Action(QStringLiteral("actDecimalAddresses"))->trigger();
    EXPECT_TRUE(UseDecimalAddresses);
    // 0x3A is 3 * 16 + 10 = 58. AddressToStr follows the global flag, so the command changes the
    // result for all its callers at once.
    EXPECT_EQ(AddressToStr(0x3A), QStringLiteral("58"));
    EXPECT_EQ(form.AddressColumnCaption(), QStringLiteral("Addr. (dec)"));
    EXPECT_EQ(form.AddressNotationImage(), 15);
    const TNavigator *navigator = form.findChild<TNavigator *>();
    ASSERT_NE(navigator, nullptr);
    // The navigator's own header has to agree with the caption that the form reports.
    EXPECT_EQ(navigator->Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Addr. (dec)"));
    EXPECT_TRUE(form.Action(QStringLiteral("actDecimalAddresses"))->isChecked());
    EXPECT_FALSE(form.Action(QStringLiteral("actHexadecimalAddresses"))->isChecked());
    EXPECT_EQ(repaints, 1);
    EXPECT_GE(monitor.Refreshes, 1);
    EXPECT_FALSE(store.Settings().GetDecimalAddresses()) << "stored when the window closes";

    // Closing writes the notation to the settings but does not destroy the form, so its actions
    // can still be triggered below.
    form.close();
    EXPECT_TRUE(store.Settings().GetDecimalAddresses());
    form.Action(QStringLiteral("actHexadecimalAddresses"))->trigger();
    // Upper case is forced because the test does not fix the case of the hex digits.
    EXPECT_EQ(AddressToStr(0x3A).toUpper(), QStringLiteral("3A"));
    EXPECT_TRUE(form.Action(QStringLiteral("actHexadecimalAddresses"))->isChecked());
}

TEST_F(MainFormViewTest, AdvancedModeAnswers)
{
    struct TCase
    {
        const char *Name;
        bool Fast;
        int Answer; // to the service-mode question, 0: none asked
        bool On;
    };
    // One row for each way through the switch: no question at all, a question answered yes, and a
    // question answered no.
    const TCase cases[] = {
        {"fast service mode asks nothing", true, 0, true},
        {"yes", false, mrYes, true},
        {"no leaves it off without a second box", false, mrNo, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The mode is kept in the settings and outlives the form, so each row sets it back before
        // building a new one.
        ApplicationSettings->SetAdvancedMode(false);
        ApplicationSettings->Debug().SetFastServiceMode(c.Fast);
        TMainForm form;
        const QString normalCaption = form.windowTitle();
        // Replies are lined up before the command runs, because the command shows its boxes while
        // it is being triggered. The question comes first, then the notice that the mode is on.
        if (c.Answer)
            ui.Answer(c.Answer, QStringLiteral("Êtes-vous sûr de vouloir entrer Mode Service?"));
        if (c.On)
            ui.Acknowledge(QStringLiteral("Tarnwell fonctionne maintenant en mode avancé."));
        const size_t before = ui.Questions().size();
        form.Action(QStringLiteral("actAdvancedMode"))->trigger();
        // The earlier count is subtracted because the list grows over all rows. The rows expect 1,
        // 2 and 1 boxes: the notice alone, the question and the notice, the question alone.
        EXPECT_EQ(ui.Questions().size() - before, (c.Answer ? 1u : 0u) + (c.On ? 1u : 0u));
        EXPECT_EQ(ApplicationSettings->GetAdvancedMode(), c.On);
        EXPECT_EQ(form.SerialNumberColumnVisible(), c.On);
        if (!c.On) {
            EXPECT_EQ(form.windowTitle(), normalCaption);
            continue;
        }
        EXPECT_EQ(form.windowTitle(), normalCaption + QStringLiteral(" - Mode avancé"));
        EXPECT_EQ(form.Action(QStringLiteral("actAdvancedMode"))->text(), QStringLiteral("Fonctionnement normal"));
        // Whether a command is enabled is worked out in UpdateActions, so it has to run before the
        // check.
        form.UpdateActions();
        EXPECT_TRUE(form.Action(QStringLiteral("actMemoryDebugger"))->isEnabled());

        // Leaving the mode asks nothing and shows a single notice; caption, column and command
        // text must then be as they were at the start.
        ui.Acknowledge(QStringLiteral("Tarnwell est maintenant en mode Normal."));
        form.Action(QStringLiteral("actAdvancedMode"))->trigger();
        EXPECT_FALSE(ApplicationSettings->GetAdvancedMode());
        EXPECT_FALSE(form.SerialNumberColumnVisible());
        EXPECT_EQ(form.Action(QStringLiteral("actAdvancedMode"))->text(), QStringLiteral("Mode avancé"));
        EXPECT_EQ(form.windowTitle(), normalCaption);
    }
    // The fixture only resets advanced mode, so this setting is put back here.
    ApplicationSettings->Debug().SetFastServiceMode(false);
}

TEST_F(MainFormViewTest, HideDisabledChannelsTogglesFromTheCheckBoxAndTheCommand)
{
    TMainForm form;
    int repaints = 0;
    form.RefreshViews = [&repaints] { ++repaints; };
    auto *box = form.findChild<QAbstractButton *>(QStringLiteral("chkHideDisabled"));
    ASSERT_NE(box, nullptr);
    // Brings the check box and the command in line with the form's state; it is called again after
    // each change before they are read.
    form.UpdateActions();
    EXPECT_TRUE(form.HideDisabledChannels());
    EXPECT_TRUE(box->isChecked());
    // The first change comes from the box and the second from the command. Both work on one state,
    // so each has to show what the other did.
    box->click();
    form.UpdateActions();
    EXPECT_FALSE(form.HideDisabledChannels());
    EXPECT_FALSE(form.Action(QStringLiteral("actToggleFilter"))->isChecked());
    EXPECT_FALSE(box->isChecked());
    form.Action(QStringLiteral("actToggleFilter"))->trigger();
    form.UpdateActions();
    EXPECT_TRUE(form.HideDisabledChannels());
    EXPECT_TRUE(box->isChecked());
    // One repaint for each of the two changes; the calls to UpdateActions add none.
    EXPECT_EQ(repaints, 2);
}

TEST_F(MainFormViewTest, StoredHintMarkersShowOnEveryFormAndCtrlF12ChangesNothing)
{
    QWidget otherForm;
    // The marker sits two levels down, inside a plain widget, so it is only found if the search
    // goes below the direct children.
    auto *marker = new QWidget(new QWidget(&otherForm));
    marker->setProperty("hintMarker", true);
    auto *plain = new QWidget(&otherForm);
    otherForm.show();
    // Hidden explicitly, so that only the main window, built afterwards, can have made it visible
    // again.
    marker->hide();
    store.Settings().SetShowHintMarkers(true);
    TMainForm form;
    EXPECT_TRUE(marker->isVisibleTo(&otherForm));
    EXPECT_TRUE(plain->isVisibleTo(&otherForm));
    EXPECT_TRUE(form.Action(QStringLiteral("actShowHintMarkers"))->isChecked());
    form.UpdateActions();
    EXPECT_TRUE(form.Action(QStringLiteral("actShowHintMarkers"))->isChecked());

    // Raises the shortcut's signal directly, which needs neither keyboard focus nor a real key
    // press.
    for (QShortcut *key : form.findChildren<QShortcut *>())
        if (key->key() == QKeySequence(Qt::CTRL | Qt::Key_F12))
            emit key->activated();
    EXPECT_TRUE(store.Settings().GetShowHintMarkers());
    EXPECT_TRUE(marker->isVisibleTo(&otherForm));
}

TEST_F(MainFormViewTest, MonitorDocksOnFirstActivationAndTheJournalCloseButtonFloatsIt)
{
    // The temporary project is gone at the end of this statement; what stays is the saved file,
    // which the form opens by its path below.
    ASSERT_NO_FATAL_FAILURE(OpenSavedFixture(*std::make_unique<TProject>(), QStringLiteral("fixture.tnp")));
    // Created on the heap because the test is about who frees it; it is deleted at the very end.
    auto *monitor = new TMonitorStandIn;
    LoggingForm = monitor;
    {
        TMainForm form;
        form.OpenProjectFile(Path(QStringLiteral("fixture.tnp")));
        QTabWidget *workspace = form.Workspace();
        const int journal = 2;
        // The visibility of the tab is brought up to date in UpdateActions, so each check of the
        // tab follows a call to it.
        form.UpdateActions();
        EXPECT_FALSE(workspace->isTabVisible(journal));
        form.FormActivate();
        form.UpdateActions();
        EXPECT_TRUE(form.MonitorDocked());
        EXPECT_TRUE(workspace->widget(journal)->isAncestorOf(monitor));
        EXPECT_TRUE(workspace->isTabVisible(journal));

        form.FormActivate(); // only the first activation docks
        // Acts like a click on the journal's close button: the monitor becomes a window of its own
        // and its tab is hidden, not removed.
        emit workspace->tabCloseRequested(journal);
        form.UpdateActions();
        EXPECT_TRUE(monitor->isWindow());
        EXPECT_TRUE(monitor->isVisible());
        EXPECT_FALSE(form.MonitorDocked());
        EXPECT_EQ(workspace->count(), 3) << "the tab stays";
        EXPECT_FALSE(workspace->isTabVisible(journal));
        emit workspace->tabCloseRequested(1);
        EXPECT_EQ(workspace->count(), 3) << "workspace tabs never close";

        form.Project().Close();
    }
    // Docked in a window that goes: the monitor is not the window's to free.
    QPointer<TMonitorStandIn> alive(monitor);
    {
        TMainForm form;
        // Starts with a monitor that has no parent, so only the first activation of this second
        // form can dock it.
        monitor->setParent(nullptr);
        form.FormActivate();
        EXPECT_TRUE(form.MonitorDocked());
    }
    // The guarded pointer turns null if the form deleted the monitor. The test then stops here,
    // before the delete below could free it twice.
    ASSERT_TRUE(alive);
    EXPECT_EQ(monitor->parent(), nullptr);
    delete monitor;
}

TEST_F(MainFormViewTest, SplitterStoresTheNavigatorWidthAndMovingFiresOnMove)
{
    store.Settings().SetNavigationTreeWidth(320);
    TMainForm form;
    form.show();
    // The sizes of the splitter only settle once the window has been shown and laid out.
    QApplication::processEvents();
    auto *split = form.findChild<QSplitter *>(QStringLiteral("splitCenter"));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->sizes().value(0), 320);
    split->setSizes({410, split->width() - 410});
    // Setting the sizes from code does not raise this signal, so the test raises it as a drag of
    // the handle would.
    emit split->splitterMoved(410, 1);
    EXPECT_EQ(store.Settings().GetNavigationTreeWidth(), 410);

    int moves = 0;
    // Attached after the window is shown, and at least one call is expected, as the platform may
    // report a single move several times.
    form.OnMove = [&moves] { ++moves; };
    form.move(form.pos() + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_GE(moves, 1);
}

TEST_F(MainFormViewTest, RibbonTabsWithTheDebugPageOnlyForDevelopers)
{
    {
        TMainForm form;
        EXPECT_FALSE(form.Ribbon()->isTabVisible(3));
        EXPECT_EQ(form.Ribbon()->currentIndex(), 1);
        // Leaves the starting page first, so that ResetRibbon has something to undo.
        form.Ribbon()->setCurrentIndex(2);
        form.ResetRibbon();
        EXPECT_EQ(form.Ribbon()->tabText(form.Ribbon()->currentIndex()), QStringLiteral("Acceuil"));
    }
    // The first form is gone by now; the setting is written before the second one is built, which
    // then shows the page.
    store.Raw()->setValue(QStringLiteral("AllowDebugDialog"), 1);
    TMainForm form;
    EXPECT_TRUE(form.Ribbon()->isTabVisible(3));
    EXPECT_EQ(form.Ribbon()->tabText(3), QStringLiteral("Debug"));
}

TEST_F(MainFormViewTest, AddressWarningPanelWithDecimalNotationOnOpenAndBusErrorFormFollowsTheBusStatus)
{
    ASSERT_NO_FATAL_FAILURE(OpenSavedFixture(*std::make_unique<TProject>(), QStringLiteral("fixture.tnp")));
    // Looks the panel up by name in whichever form is passed, since each row builds a new one.
    const auto panel = [](TMainForm &form) { return form.findChild<QWidget *>(QStringLiteral("pnlAddressWarning")); };
    struct TCase
    {
        const char *Name;
        bool Decimal, Warn, Shown;
    };
    // The panel needs both conditions: decimal notation in use and the warning still wanted. With
    // either one false it stays hidden.
    const TCase cases[] = {{"decimal", true, true, true}, {"hexadecimal", false, true, false}, {"warned before", true, false, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        store.Settings().SetDecimalAddresses(c.Decimal);
        store.Settings().SetShowAddressWarning(c.Warn);
        TMainForm form;
        EXPECT_TRUE(panel(form)->isHidden());
        ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("fixture.tnp"))));
        // These forms are never shown, so isVisible would be false in every case; isHidden reads
        // the panel's own state instead.
        EXPECT_EQ(!panel(form)->isHidden(), c.Shown);
        form.Project().Close();
        EXPECT_TRUE(panel(form)->isHidden());
    }

    QWidget busError;
    BusErrorForm = &busError;
    TMainForm form;
    // Of the three combinations tried, only true with false hides the window; false with false and
    // true with true both show it.
    form.Project().SetBusStatus(false, false);
    EXPECT_TRUE(busError.isVisible());
    form.Project().SetBusStatus(true, false);
    EXPECT_FALSE(busError.isVisible());
    form.Project().SetBusStatus(true, true);
    EXPECT_TRUE(busError.isVisible());
    // Hidden by hand first, so the direct call must leave it hidden and not bring it back.
    busError.hide();
    form.BusStatusChanged(true, false);
    EXPECT_FALSE(busError.isVisible());
    // The widget is local to this test, so the global pointer must not outlive it.
    BusErrorForm = nullptr;
}

#include "MainFormViewTest.moc"

TEST_F(MainFormViewTest, OledFontFollowsTheSettingWhenThatFontIsInstalled)
{
    // The fixture puts the font back.
    store.Settings().WriteString(QString::fromLatin1(OledFontSettingKey), QStringLiteral("DejaVu Sans"));
    {
        TMainForm form;
        // Building the form is enough to apply the stored name, provided that the font is
        // installed.
        EXPECT_EQ(GetOledFontName(), QStringLiteral("DejaVu Sans"));
    }
    store.Settings().WriteString(QString::fromLatin1(OledFontSettingKey), QStringLiteral("No Such Font 123"));
    {
        TMainForm form;
        // A name that is not installed is passed over and the choice is made from the installed
        // families. The expected name is worked out from the same list, so it fits whatever fonts
        // the machine has.
        EXPECT_EQ(GetOledFontName(), SelectOledFontName(QFontDatabase::families())) << "the built rule";
    }
}

} // namespace
} // namespace main_form_view_test
