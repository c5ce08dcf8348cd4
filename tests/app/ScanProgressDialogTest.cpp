// The scan progress dialog against the simulated installation over a
// pseudo-terminal.

#include "DialogTesting.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ScanProgressDialog.h"
#include "core/Modules.h"
#include "core/Scanner.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

namespace scan_progress_dialog_test {
namespace {

namespace {

// Runs real scans against simulated modules whose answers are delayed, and compares what the
// dialog shows with what the engine does. The fixture's link records the index of each scan
// request, so the tests can tell how far a scan got whatever the gauge says. Further links, added
// per test, act at a chosen request: they read the gauge, press the stop button or cut the wire.
// Links are held by the engine as plain pointers and must be removed before they go out of scope.
class ScanProgressDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus.AddModule(XRL4, 0x05, 64);
        // 254 is the last address a full scan asks; its answer comes late.
        bus.AddModule(XDV1, 0xFE, 64);
        // Long enough for the dialog to close before the module at the last address has answered.
        bus.installation.GetFaults().answerDelayMs = 300;
        bus.Connect(engine);
        link.OnScanProgress = [this](TBrindo *, std::uint8_t, int index, int) { indexes.push_back(index); };
        engine.AddProjectLink(&link);
    }
    // The link is declared after the engine and so is destroyed before it; removing it here keeps
    // the engine from holding a dead pointer.
    void TearDown() override { engine.RemoveProjectLink(&link); }

    TPtyInstallation bus;
    TTestEngine engine;
    TProjectLink link;
    std::vector<int> indexes;
};

TEST_F(ScanProgressDialogTest, FullScanFollowsTheRequestsAndClosesAfterTheLast)
{
    // A module the scan will not find again.
    auto gone = std::make_unique<TEngineTestModule>(XRL4, 64);
    // No simulated module sits at 0x40, so nothing can set the flag again once the scan has
    // cleared it.
    gone->SetMainAddress(0x40);
    gone->SetDetected(true);
    TEngineTestModule *missing = engine.Add(std::move(gone));

    // The scan dialog's gauge when the last request has gone out.
    int maximum = -1;
    // The -1 stays if the handler never finds the dialog, and the checks then fail.
    int position = -1;
    QString title;
    TProjectLink watcher;
    // The gauge must be read here, because the dialog no longer exists when ScanBusWithProgress
    // returns.
    watcher.OnScanFinished = [&](TBrindo *) {
        if (auto *dialog = qobject_cast<TScanProgressDialog *>(QApplication::activeModalWidget())) {
            auto *gauge = Child<QProgressBar>(*dialog, "ProgressBar");
            maximum = gauge->maximum();
            position = gauge->value();
            title = dialog->windowTitle();
            SaveScreenshot(*dialog, "scan-progress");
        }
    };
    engine.AddProjectLink(&watcher);
    ScanBusWithProgress(nullptr, engine, 0, 255);
    engine.RemoveProjectLink(&watcher);

    EXPECT_EQ(title, "Détection");
    EXPECT_EQ(maximum, 255);
    EXPECT_EQ(position, 255);
    // Addresses 0 to 255 make 256 requests, while the gauge ends at 255.
    ASSERT_EQ(indexes.size(), 256u);
    EXPECT_FALSE(engine.Scanner().GetActive());
    EXPECT_FALSE(missing->GetDetected()) << "the detected flags are cleared first";
    EXPECT_EQ(engine.Modules().FindByAddress(0xFE), nullptr) << "the dialog does not wait for the answers";
    ASSERT_TRUE(sim::SpinUntil([&] { return engine.Modules().FindByAddress(0xFE) != nullptr; }, 3000))
        << "late answers still add modules";
    EXPECT_NE(engine.Modules().FindByAddress(0x05), nullptr);
}

TEST_F(ScanProgressDialogTest, StopHaltsTheGaugeAtOnceAndTheScanWhenFreed)
{
    // Held by pointer so that the test can free it while the scan is still running.
    auto dialog = std::make_unique<TScanProgressDialog>(nullptr, engine);
    TProjectLink clicker;
    clicker.OnScanProgress = [&](TBrindo *, std::uint8_t, int index, int) {
        if (index == 20)
            Child<QPushButton>(*dialog, "btnAbort")->click();
    };
    engine.AddProjectLink(&clicker);
    EXPECT_EQ(ExecWithin(*dialog), mrCancel);
    auto *gauge = Child<QProgressBar>(*dialog, "ProgressBar");
    const int stoppedAt = gauge->value();
    // The click comes during the notification for index 20, which the dialog's gauge may or may
    // not have taken in yet.
    EXPECT_LE(stoppedAt, 20);
    // Still alive, the dialog hears the scan go on but its gauge stays.
    sim::SpinUntil([&] { return indexes.size() > 30; }, 2000);
    EXPECT_EQ(gauge->value(), stoppedAt);
    EXPECT_FALSE(dialog->GetRunning());

    dialog.reset();
    engine.RemoveProjectLink(&clicker);
    EXPECT_FALSE(engine.Scanner().GetActive()) << "freeing the dialog stops the scan";
    const size_t progressed = indexes.size();
    // The condition is never met, so this just lets events run for 100 ms, in which a live scan
    // would add indexes.
    sim::SpinUntil([] { return false; }, 100);
    EXPECT_EQ(indexes.size(), progressed);
    EXPECT_LT(indexes.size(), 256u);
}

TEST_F(ScanProgressDialogTest, BusErrorClosesTheDialog)
{
    TScanProgressDialog dialog(nullptr, engine);
    dialog.SetFromAddress(0);
    dialog.SetToAddress(200);
    TProjectLink killer;
    killer.OnScanProgress = [&](TBrindo *, std::uint8_t, int index, int) {
        // The wire fails partway, at index 10 of a scan that would make 201 requests.
        if (index == 10)
            bus.wire->Kill();
    };
    engine.AddProjectLink(&killer);
    EXPECT_EQ(ExecWithin(dialog), mrCancel);
    engine.RemoveProjectLink(&killer);
    EXPECT_FALSE(dialog.GetRunning());
    EXPECT_LT(indexes.size(), 201u);
}

} // namespace

} // namespace
} // namespace scan_progress_dialog_test
