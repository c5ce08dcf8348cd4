// The task dialog base, the connection wait dialog and the timed wait form.

#include "DialogTesting.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/DelayWaitingForm.h"
#include "app/dialogs/NetworkConnectionDialog.h"
#include "app/dialogs/TaskDialog.h"
#include "support/ExceptionText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

namespace wait_dialogs_test {
namespace {

namespace {

// --- the task dialog ----------------------------------------------------------

class TRecordingTaskDialog : public TTaskDialog
{
public:
    // Notes the state at the moment of the call, then sets a modal result, which ends the dialog's
    // loop; without that the dialog would stay open until the time limit of the test.
    void StartTask() override
    {
        ++Starts;
        VisibleAtStart = isVisible();
        LoopLevelAtStart = QThread::currentThread()->loopLevel();
        SetModalResult(mrOk);
    }
    int Starts = 0;
    bool VisibleAtStart = false;
    int LoopLevelAtStart = -1;
};

TEST(TaskDialog, StartsItsJobOncePerShowingInsideTheModalLoop)
{
    TRecordingTaskDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "TaskDialog");
    EXPECT_FALSE(dialog.GetRunning());
    const int outerLevel = QThread::currentThread()->loopLevel();
    EXPECT_EQ(ExecWithin(dialog, 3000), mrOk);
    EXPECT_EQ(dialog.Starts, 1);
    EXPECT_TRUE(dialog.VisibleAtStart);
    // A deeper loop level than the caller's proves that the job was started from within the
    // dialog's own event loop and not before it was entered.
    EXPECT_GT(dialog.LoopLevelAtStart, outerLevel);
    // Showing the same object again has to start the job again, so the count goes from 1 to 2.
    EXPECT_EQ(ExecWithin(dialog, 3000), mrOk);
    EXPECT_EQ(dialog.Starts, 2);
}

TEST(TaskDialog, ActivationShowsTheWaitCursorWhileRunning)
{
    auto cursorShape = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    };
    // Sends the event directly to the widget, so the handler has run by the time this returns and
    // no real change of the active window is needed.
    auto activationChange = [](QWidget &w) {
        QEvent event(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&w, &event);
    };
    {
        TRecordingTaskDialog dialog;
        dialog.SetRunning(true);
        EXPECT_EQ(cursorShape(), Qt::ArrowCursor) << "a change shows at the next activation";
        activationChange(dialog);
        EXPECT_EQ(cursorShape(), Qt::WaitCursor);
        // Qt stacks override cursors. A second activation must not push another one, or the single
        // activation after SetRunning(false) would leave a wait cursor behind.
        activationChange(dialog);
        EXPECT_EQ(cursorShape(), Qt::WaitCursor);
        dialog.SetRunning(false);
        activationChange(dialog);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The dialog is destroyed while still marked as running, so its destructor has to take the
        // cursor back.
        dialog.SetRunning(true);
        activationChange(dialog);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "a freed dialog leaves no wait cursor";
}

// --- the connection wait dialog ---------------------------------------------

// Reports connected when opened and ready ReadyAfterMs later.
class TStagedBus : public TCustomBus
{
public:
    explicit TStagedBus(int readyAfterMs) : TCustomBus(cnDirectCable), m_readyAfter(readyAfterMs) {}
    ~TStagedBus() override { DisconnectQuietly(); }

    void Open() override
    {
        m_connected = true;
        // Started right before the connected event, so the elapsed time the test reads is counted
        // from that event.
        Clock.start();
        DoConnected();
        // Passing this as context drops the timer if the bus is destroyed before it fires.
        QTimer::singleShot(m_readyAfter, this, [this] { DoReady(); });
    }
    void Close() override { m_connected = false; }
    bool GetConnected() const override { return m_connected; }
    void QueuePacket(const TPacket &, int, int, const TPacketEvent &) override {}
    void WritePacket(TPacket &) override {}
    void ClearQueue() override {}

    QElapsedTimer Clock;

private:
    int m_readyAfter;
    bool m_connected = false;
};

TEST(ConnectionWaitDialog, ClosesOnceAfterTheFirstEventWithoutRestarting)
{
    TBusWrapper wrapper;
    TMakingNetworkConnectionDialog dialog(nullptr, wrapper);
    EXPECT_EQ(dialog.GetCloseInterval(), 100);
    // The bus is ready 200 ms after it connects. Closing 400 ms after the first event falls
    // between the limits of 390 and 560 below, while a wait restarted by the ready event would end
    // at about 600 and fail.
    dialog.SetCloseInterval(400);
    auto bus = std::make_unique<TStagedBus>(200);
    // Ownership moves to the dialog and from there to the wrapper, so a plain pointer is kept to
    // read the clock and to compare addresses later.
    TStagedBus *staged = bus.get();
    dialog.SetBus(std::move(bus));
    int closes = 0;
    qint64 closedAfter = -1;
    QObject::connect(&dialog, &QDialog::finished, [&] {
        ++closes;
        closedAfter = staged->Clock.elapsed();
    });
    QTimer::singleShot(100, &dialog, [&] { SaveScreenshot(dialog, "connection-wait"); });
    EXPECT_EQ(ExecWithin(dialog, 5000), mrOk);
    EXPECT_EQ(wrapper.Bus(), staged) << "the wrapper took the transport";
    EXPECT_EQ(dialog.GetBus(), nullptr);
    // The condition is never true, so this just runs the event loop for the full time, giving a
    // second close the chance to show up.
    sim::SpinUntil([] { return false; }, 500);
    EXPECT_EQ(closes, 1);
    EXPECT_GE(closedAfter, 390) << "counted from the connected event";
    EXPECT_LT(closedAfter, 560) << "the ready event did not restart the wait";
}

TEST(ConnectionWaitDialog, ConnectsToTheInstallationOverThePty)
{
    TPtyInstallation installation;
    installation.AddModule(XRL4, 0x05, 16);
    TBrindo project;
    ConnectBusWithProgress(nullptr, project.BusWrapper(), installation.NewBus());
    EXPECT_TRUE(project.BusWrapper().Connected());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ConnectionWaitDialog, FailedConnectionClosesIt)
{
    TBrindo project;
    int errors = 0;
    TBusLink link;
    link.OnError = [&](TCustomBus *, std::uint8_t) { ++errors; };
    project.BusWrapper().AddLink(&link);
    auto serial = std::make_unique<TSerialBus>();
    serial->SetPort(QStringLiteral("/dev/tarnwell-no-such-port"));
    TMakingNetworkConnectionDialog dialog(nullptr, project.BusWrapper());
    dialog.SetBus(std::move(serial));
    // The result is mrOk although the port could not be opened. The dialog only tells that the
    // attempt is over; success has to be read from Connected().
    EXPECT_EQ(ExecWithin(dialog, 5000), mrOk);
    // The link is a local declared after the project and so destroyed before it, which is why the
    // wrapper has to let go of it here.
    project.BusWrapper().RemoveLink(&link);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(project.BusWrapper().Connected());
}

TEST(ConnectionWaitDialog, AlreadyOpenReachesTheCallerWithTheLoopIntact)
{
    TPtyInstallation installation;
    TBrindo project;
    ConnectBusWithProgress(nullptr, project.BusWrapper(), installation.NewBus());
    ASSERT_TRUE(project.BusWrapper().Connected());
    TCustomBus *first = project.BusWrapper().Bus();

    bool watchdogFired = false;
    // If the dialog failed to close by itself, this would close it after five seconds, so the test
    // ends with a failure instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    watchdog.start(5000);
    auto second = std::make_unique<TSerialBus>();
    second->SetPort(QStringLiteral("/dev/tarnwell-no-such-port"));
    EXPECT_EQ(ExceptionText([&] { ConnectBusWithProgress(nullptr, project.BusWrapper(), std::move(second)); }),
              "A bus is already open");
    EXPECT_FALSE(watchdogFired) << "the dialog closed by itself";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The refused transport must not disturb the open one: the wrapper keeps the very same bus
    // object, still connected.
    EXPECT_EQ(project.BusWrapper().Bus(), first);
    EXPECT_TRUE(project.BusWrapper().Connected());
    // The event loop still runs its timers and sockets.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(sim::SpinUntil([&] { return ticked; }, 1000));
    // A scan that reaches the simulated installation shows that the first connection still carries
    // data.
    project.Scan(0x05, 0x05);
    EXPECT_TRUE(installation.installation.WaitForReceived(1, 3000));
}

// --- the timed wait form -----------------------------------------------------

struct TWaitCase
{
    int seconds;
    int step;
    int ticks; // until the form closes
};

class TimedWait : public ::testing::TestWithParam<TWaitCase>
{
};

TEST_P(TimedWait, StepsAndClosesWhenFull)
{
    const TWaitCase &c = GetParam();
    TDelayWaitingOperationForm form;
    EXPECT_EQ(form.GetTickInterval(), 250);
    form.SetWaitingTime(c.seconds);
    EXPECT_EQ(form.GetTickStep(), c.step);
    // The step has been checked against the normal interval of 250 by now; the short one merely
    // speeds up the run.
    form.SetTickInterval(1);
    auto *gauge = Child<QProgressBar>(form, "ProgressBar");
    std::vector<int> positions;
    // The signal comes only when the value changes, so the number of entries equals the number of
    // ticks that moved the bar.
    QObject::connect(gauge, &QProgressBar::valueChanged, [&](int value) { positions.push_back(value); });
    ExecWithin(form, 5000);
    EXPECT_EQ(static_cast<int>(positions.size()), c.ticks);
    // The test for an empty list is needed because back() must not be called on one.
    EXPECT_EQ(positions.empty() ? -1 : positions.back(), 100);
}

// With four ticks a second, 5 s are 20 ticks of 5. For 10 s the exact step of 2.5 drops to 2, so
// it takes 50 ticks. For 3 s the step is 8, and the thirteenth tick would reach 104 but stops at
// 100. Long waits never go below a step of 1 and so end after 100 ticks; zero or negative times
// fill the bar in one.
INSTANTIATE_TEST_SUITE_P(Table, TimedWait,
                         ::testing::Values(TWaitCase{5, 5, 20}, TWaitCase{10, 2, 50}, TWaitCase{3, 8, 13},
                                           TWaitCase{1, 25, 4}, TWaitCase{50, 1, 100}, TWaitCase{3600, 1, 100},
                                           TWaitCase{0, 100, 1}, TWaitCase{-5, 100, 1}),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so -5 becomes "minus5s".
                             return std::string(info.param.seconds < 0 ? "minus" : "") + std::to_string(std::abs(info.param.seconds)) + "s";
                         });

TEST(TimedWait, ShowDelayWaitingKeepsTheFormsTextUnlessGivenOne)
{
    const TBusTaskIntervals saved = GetBusTaskIntervals();
    // The first interval is shortened to keep the wait brief and the other is passed on unchanged.
    // Both are shared settings and are restored at the end.
    SetBusTaskIntervals({5, saved.ConnectionClose});
    auto shownText = [](const QString &message) {
        QString text;
        QString title;
        // Has to exist before ShowDelayWaiting is called, as that returns only once the form has
        // closed and its texts can no longer be read.
        TShownWatcher<TDelayWaitingOperationForm> watcher([&](TDelayWaitingOperationForm &form) {
            text = Child<QLabel>(form, "lblOperationInformation")->text();
            title = form.windowTitle();
            if (message.isEmpty())
                SaveScreenshot(form, "timed-wait");
        });
        ShowDelayWaiting(2, message);
        EXPECT_EQ(title, "Veuillez patienter s.v.p.");
        return text;
    };
    EXPECT_EQ(shownText(QString()), "Veuillez patienter pendant que l'opération est effectuée");
    EXPECT_EQ(shownText(QStringLiteral("Effacement des émetteurs")), "Effacement des émetteurs");
    SetBusTaskIntervals(saved);
}

} // namespace

} // namespace
} // namespace wait_dialogs_test
