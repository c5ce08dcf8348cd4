// The main window's modal runs and the floating packet monitor: while a
// dialog of the main window runs, a click on the floating monitor reaches it
// and a click on the main window does not. Clicks go through the windows'
// own handles, as the platform delivers them, so modal blocking applies
// (QTest's QWidget overload of mouseClick would go past it).
#include "FilterFixture.h"
#include "app/DialogTesting.h"
#include "app/dialogs/AddressWarningDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "app/shell/MainForm.h"
#include "app/shell/ProgramWindows.h"
#include "support/TemporarySettings.h"
#include "tools/LoggingForm.h"
#include "tools/PacketCreatorForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace modal_runs_test {

// Presses and releases the left button at Local (Widget's coordinates)
// through the window handle of Widget's top-level window.
void ClickThroughWindow(QWidget *widget, QPoint local)
{
    QWidget *top = widget->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
}

// What happened to the clicks made while one modal dialog ran.
struct TClicks
{
    QString Dialog;                  // class of the modal dialog seen
    bool MonitorPageChanged = false; // the monitor's page tabs took the click
    bool MainTabChanged = false;     // the main window's tab bar took the click
};

class ModalRunsTest : public ::testing::Test
{
protected:
    ModalRunsTest()
    {
        store.Start();
        TProject saved;
        saved.SetFileName(dir.filePath(QStringLiteral("Maison.tnp")));
        filterfixture::AddModule(saved, XRL4, 0x21);
        EXPECT_TRUE(saved.SaveToFile());
    }
    ~ModalRunsTest() override
    {
        if (monitor)
            monitor.reset();
        LoggingForm = nullptr;
        delete AddressWarningDialog;
        AddressWarningDialog = nullptr;
        if (form)
            form->Project().Close();
    }

    // The real main window on screen with the project open and the monitor
    // floating beside it, as after closing the "Journal" tab.
    void ShowWithFloatingMonitor()
    {
        form = std::make_unique<TMainForm>();
        ASSERT_TRUE(form->OpenProjectFile(dir.filePath(QStringLiteral("Maison.tnp"))));
        monitor = std::make_unique<TLoggingForm>(form->Project());
        LoggingForm = monitor.get();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormActivate();
        form->UpdateActions();
        emit form->Workspace()->tabCloseRequested(2);
        form->UpdateActions();
        ASSERT_TRUE(monitor->IsFloating());
        ASSERT_TRUE(monitor->isWindow());
        ASSERT_EQ(monitor->parentWidget(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A visible tab of the main window's workspace other than the current one.
    int OtherTab() const
    {
        QTabWidget *workspace = form->Workspace();
        for (int i = 0; i < workspace->count(); ++i)
            if (i != workspace->currentIndex() && workspace->isTabVisible(i))
                return i;
        return -1;
    }

    // Clicks the other page tab of the monitor ("Journal", "Trafic") and a
    // tab of the main window's workspace, each through its own window; tells
    // which click was taken.
    void ClickBoth(TClicks &clicks)
    {
        QTabWidget *pages = monitor->Pages();
        const int page = pages->currentIndex();
        ClickThroughWindow(pages->tabBar(), pages->tabBar()->tabRect(1 - page).center());
        clicks.MonitorPageChanged = pages->currentIndex() != page;

        const int before = form->Workspace()->currentIndex();
        const int other = OtherTab();
        ASSERT_GE(other, 0);
        QTabBar *tabs = form->Workspace()->tabBar();
        ClickThroughWindow(tabs, tabs->tabRect(other).center());
        clicks.MainTabChanged = form->Workspace()->currentIndex() != before;
    }

    // Runs Open, and once its modal dialog shows, clicks both windows and
    // closes it (as Escape would).
    TClicks ClicksWhile(const std::function<void()> &open)
    {
        TClicks clicks;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            clicks.Dialog = QLatin1String(dialog->metaObject()->className());
            ClickBoth(clicks);
            dialog->reject();
        });
        poll.start();
        open();
        return clicks;
    }

    // Afterwards both windows take clicks again.
    void ExpectBothUsable()
    {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        TClicks after;
        ClickBoth(after);
        EXPECT_TRUE(after.MonitorPageChanged);
        EXPECT_TRUE(after.MainTabChanged);
    }

    TTemporarySettings store;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TLoggingForm> monitor;
};

// Each kind of modal run the main window has: a window of its registry
// (parent: the main window), a message box and a file dialog of the UI
// services (parentless), a dialog made at start-up without a parent.
TEST_F(ModalRunsTest, FloatingMonitorTakesClicksWhileTheMainWindowsDialogRuns)
{
    ASSERT_NO_FATAL_FAILURE(ShowWithFloatingMonitor());
    AddressWarningDialog = new TAddressWarningDialog;

    const struct
    {
        const char *Kind;
        const char *Dialog;
        std::function<void()> Open;
    } cases[] = {
        {"window of the registry", "TTreeLegendForm",
         [this] { form->Action(QStringLiteral("actLegend"))->trigger(); }},
        {"message box", "QMessageBox",
         [this] {
             form->Project().SetName(QStringLiteral("Maison modifiée"));
             form->Action(QStringLiteral("actCloseProject"))->trigger();
         }},
        {"file dialog", "QFileDialog", [this] { form->Action(QStringLiteral("actOpenProject"))->trigger(); }},
        {"parentless start-up dialog", "TAddressWarningDialog",
         [this] { form->Action(QStringLiteral("actAddressHelp"))->trigger(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        const TClicks clicks = ClicksWhile(c.Open);
        EXPECT_EQ(clicks.Dialog, QLatin1String(c.Dialog));
        EXPECT_TRUE(clicks.MonitorPageChanged) << "the floating monitor was blocked";
        EXPECT_FALSE(clicks.MainTabChanged) << "the main window took a click";
        // Cancelled: the project stays open.
        EXPECT_TRUE(form->Project().GetOpened());
        // The main window has the focus back.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ExpectBothUsable();
    }
}

// Counts the mouse presses that reach the widgets of one top-level window.
class TPressCounter : public QObject
{
public:
    explicit TPressCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~TPressCounter() override { qApp->removeEventFilter(this); }
    int Presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == m_window)
                ++Presses;
        return false;
    }

private:
    QWidget *m_window;
};

// A message box asked while a dialog of the main window runs goes over that
// dialog: the dialog and the main window wait for it, the monitor does not.
TEST_F(ModalRunsTest, BoxOverARunningDialogBlocksItAndTheMainWindowOnly)
{
    ASSERT_NO_FATAL_FAILURE(ShowWithFloatingMonitor());
    TClicks clicks;
    int legendPresses = -1;
    int answer = mrNone;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *legend = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!legend || !legend->isVisible())
            return;
        poll.stop();
        // Once the box shows: clicks on both windows and on the legend.
        QTimer::singleShot(0, [&, legend] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box";
                return;
            }
            clicks.Dialog = QLatin1String(box->metaObject()->className());
            ClickBoth(clicks);
            const TPressCounter counter(legend);
            ClickThroughWindow(legend, legend->rect().center());
            legendPresses = counter.Presses;
            // The box itself takes clicks.
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            ClickThroughWindow(yes, yes->rect().center());
            if (box->isVisible()) {
                ADD_FAILURE() << "the box did not take its click";
                yes->click();
            }
        });
        answer = AskConfirmation(QStringLiteral("Continuer?"));
        // The legend takes clicks again once the box is answered.
        const TPressCounter counter(legend);
        ClickThroughWindow(legend, legend->rect().center());
        EXPECT_GT(counter.Presses, 0);
        legend->reject();
    });
    poll.start();
    form->Action(QStringLiteral("actLegend"))->trigger();
    EXPECT_EQ(answer, mrYes);
    EXPECT_EQ(clicks.Dialog, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(clicks.MonitorPageChanged) << "the floating monitor was blocked";
    EXPECT_FALSE(clicks.MainTabChanged) << "the main window took a click";
    EXPECT_EQ(legendPresses, 0) << "the dialog under the box took a click";
    ExpectBothUsable();
}

// The monitor's own modal dialog (the checksum calculator of its packet
// creator) runs over the monitor, not over the main window; a box asked while
// it runs goes over it and blocks it.
TEST_F(ModalRunsTest, BoxOverTheMonitorsOwnDialogBlocksIt)
{
    ASSERT_NO_FATAL_FAILURE(ShowWithFloatingMonitor());
    TPacketCreatorForm *creator = monitor->PacketCreator();
    creator->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(creator));
    TClicks during;
    int calculatorPresses = -1;
    QString calculatorClass;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *calculator = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!calculator || !calculator->isVisible())
            return;
        poll.stop();
        calculatorClass = QLatin1String(calculator->metaObject()->className());
        QTimer::singleShot(0, [&, calculator] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box";
                return;
            }
            ClickBoth(during);
            const TPressCounter counter(calculator);
            ClickThroughWindow(calculator, calculator->rect().center());
            calculatorPresses = counter.Presses;
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            ClickThroughWindow(yes, yes->rect().center());
            if (box->isVisible()) {
                ADD_FAILURE() << "the box did not take its click";
                yes->click();
            }
        });
        EXPECT_EQ(AskConfirmation(QStringLiteral("Continuer?")), mrYes);
        calculator->reject();
    });
    poll.start();
    creator->btnChecksumClick();
    EXPECT_EQ(calculatorClass, QStringLiteral("TChecksumCalculatorForm"));
    EXPECT_EQ(calculatorPresses, 0) << "the calculator under the box took a click";
    EXPECT_FALSE(during.MonitorPageChanged) << "the monitor took a click while its calculator ran";
    EXPECT_TRUE(during.MainTabChanged) << "the monitor's calculator blocked the main window";
    creator->hide();
    ExpectBothUsable();
}

TEST_F(ModalRunsTest, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    ASSERT_NO_FATAL_FAILURE(ShowWithFloatingMonitor());
    form->resize(1000, 700);
    form->move(0, 0);
    QTimer::singleShot(600, [] {
        SaveScreenScreenshot("modal-run-floating-monitor");
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->reject();
    });
    AskConfirmation(QStringLiteral("Voulez-vous enregistrer les modifications au projet avant de le fermer?"), true);
}

// A running dialog whose frame loses and regains its close box goes on
// running: its exec() returns only when the dialog ends, with its result.
TEST(ModalRunFlags, ChangingTheFlagsOfARunningDialogKeepsItsRun)
{
    QDialog dialog;
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint);
    bool stillShown = false;
    Qt::WindowFlags during;
    QTimer::singleShot(0, &dialog, [&] {
        Qt::WindowFlags flags = dialog.windowFlags();
        flags.setFlag(Qt::WindowCloseButtonHint, false);
        flags.setFlag(Qt::WindowSystemMenuHint, false);
        ChangeWindowFlags(dialog, flags);
        during = dialog.windowFlags();
        flags.setFlag(Qt::WindowCloseButtonHint, true);
        ChangeWindowFlags(dialog, flags);
        QTimer::singleShot(0, &dialog, [&] {
            stillShown = dialog.isVisible();
            dialog.done(7);
        });
    });
    EXPECT_EQ(ExecModal(dialog), 7);
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(during & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(during & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_TRUE(dialog.windowHandle()->flags() & Qt::WindowCloseButtonHint);
    // A hidden dialog takes its flags the ordinary way.
    ChangeWindowFlags(dialog, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.isVisible());
}

// A dialog run while a window of the program that stays on top is on screen
// stays on top for its run, told to the window system in place (a running
// dialog is not hidden for it), and is as it was afterwards; without such a
// window nothing changes, and a dialog on top by itself stays so.
TEST(ModalRunFlags, ADialogStaysOnTopWhileAnOnTopWindowIsShown)
{
    const struct
    {
        const char *What;
        bool OnTopWindowShown;
        bool DialogOnTop;
        bool OnTopDuring;
    } cases[] = {
        {"plain dialog, on-top window shown", true, false, true},
        {"plain dialog, on-top window hidden", false, false, false},
        {"on-top dialog, on-top window shown", true, true, true},
        {"on-top dialog alone", false, true, true},
    };
    QWidget main;
    main.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QWidget onTop(&main, Qt::Window | Qt::WindowStaysOnTopHint);
        if (c.OnTopWindowShown) {
            onTop.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&onTop));
        }
        QDialog dialog(&main, Qt::Dialog | (c.DialogOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()));
        // Run twice: the second run decides anew from the same dialog.
        for (int run = 0; run < 2; ++run) {
            bool during = !c.OnTopDuring;
            bool shownDuring = false;
            QTimer::singleShot(0, &dialog, [&] {
                during = dialog.windowHandle() && dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)
                         && dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                shownDuring = dialog.isVisible();
                dialog.done(5);
            });
            EXPECT_EQ(ExecModal(dialog), 5);
            EXPECT_EQ(during, c.OnTopDuring);
            EXPECT_TRUE(shownDuring);
            EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.DialogOnTop) << "afterwards";
            EXPECT_EQ(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), c.DialogOnTop);
            EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        }
    }
}

} // namespace modal_runs_test
