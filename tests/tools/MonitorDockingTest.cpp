// The packet monitor inside the real main window: docked on the first
// activation, floating when "Journal" is closed, docked back by its close box.
#include "FilterFixture.h"
#include "app/DialogTesting.h"
#include "app/project/Project.h"
#include "app/shell/MainForm.h"
#include "app/shell/ProgramWindows.h"
#include "support/TemporarySettings.h"
#include "tools/LoggingForm.h"

#include <QAction>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace monitor_docking_test {
namespace {

namespace {

// Runs the packet monitor inside a real main window, each test on the small project that the
// constructor saves to a temporary directory. A test opens that file, publishes its own monitor
// through the global LoggingForm, activates the form and then moves the monitor between the
// "Journal" tab and a window of its own. LoggingForm and UseDecimalAddresses outlive a test, so
// the destructor puts both back.
class MonitorDockingTest : public ::testing::Test
{
protected:
    MonitorDockingTest()
    {
        store.Start();
        TProject saved;
        saved.SetFileName(dir.filePath(QStringLiteral("Maison.tnp")));
        filterfixture::AddModule(saved, XRL4, 0x21);
        EXPECT_TRUE(saved.SaveToFile());
    }
    ~MonitorDockingTest() override
    {
        // A failed ASSERT leaves the test before its own cleanup, and the global would then point
        // at a destroyed monitor.
        LoggingForm = nullptr;
        UseDecimalAddresses = true;
    }

    TTemporarySettings store;
    QTemporaryDir dir;
};

TEST_F(MonitorDockingTest, DocksFloatsAndDocksBack)
{
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(dir.filePath(QStringLiteral("Maison.tnp"))));
    // Declared after the form, so it is destroyed first on an early return; a docked monitor is a
    // child widget, which the form would otherwise delete a second time.
    auto monitor = std::make_unique<TLoggingForm>(form.Project());
    LoggingForm = monitor.get();
    QTabWidget *workspace = form.Workspace();
    const int journal = 2;

    form.FormActivate();
    form.UpdateActions();
    EXPECT_TRUE(form.MonitorDocked());
    EXPECT_FALSE(monitor->IsFloating());
    EXPECT_TRUE(workspace->widget(journal)->isAncestorOf(monitor.get()));
    EXPECT_TRUE(workspace->isTabVisible(journal));

    // Emitting the signal stands in for a click on the tab's close box.
    emit workspace->tabCloseRequested(journal);
    form.UpdateActions();
    EXPECT_TRUE(monitor->IsFloating());
    EXPECT_TRUE(monitor->isWindow());
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->size(), QSize(750, 600));
    EXPECT_EQ(monitor->pos(), QPoint(375, 300));
    EXPECT_FALSE(form.MonitorDocked());
    EXPECT_FALSE(workspace->isTabVisible(journal));

    // Closing the floating window docks it back, and the tab returns.
    EXPECT_FALSE(monitor->close());
    EXPECT_FALSE(monitor->IsFloating());
    EXPECT_TRUE(form.MonitorDocked());
    // Docking is checked at once, but the tab may come back only after further events, hence the
    // wait of up to 2 s.
    ASSERT_TRUE(sim::SpinUntil([&] { return workspace->isTabVisible(journal); }, 2000));

    // A change of the address notation in the main window repaints the list.
    form.Project().PacketLog().Add(TPacketLogEvent::Received, filterfixture::Frame(ppLow, 0x21, false, {0xFB}),
                                   QDateTime::currentDateTime());
    form.Project().DoPacketLogged();
    const QModelIndex address = monitor->List()->model()->index(0, 3);
    UseDecimalAddresses = true;
    form.Action(QStringLiteral("actDecimalAddresses"))->trigger();
    // The frame's address 0x21 reads 33 in decimal and 21 in hexadecimal.
    EXPECT_EQ(address.data().toString(), QStringLiteral("33"));
    int repaints = 0;
    // Connected after the decimal switch, so only changes from here on are counted.
    QObject::connect(monitor->List()->model(), &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });
    form.Action(QStringLiteral("actHexadecimalAddresses"))->trigger();
    EXPECT_EQ(address.data().toString(), QStringLiteral("21"));
    EXPECT_GE(repaints, 1);

    // The monitor goes before the project it was built on is closed.
    monitor.reset();
    LoggingForm = nullptr;
    form.Project().Close();
}

TEST_F(MonitorDockingTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(dir.filePath(QStringLiteral("Maison.tnp"))));
    auto monitor = std::make_unique<TLoggingForm>(form.Project());
    LoggingForm = monitor.get();
    filterfixture::FillLog(form.Project().PacketLog());
    monitor->ApplyFilter();
    form.resize(1200, 800);
    form.show();
    form.FormActivate();
    form.Workspace()->setCurrentIndex(2);
    QTest::qWait(400);
    SaveScreenshot(form, "monitor-docked");
    emit form.Workspace()->tabCloseRequested(2);
    QTest::qWait(400);
    // The floating monitor is a separate window, so a picture of the form would not contain it.
    SaveScreenScreenshot("monitor-floating");
    monitor->close();
    monitor.reset();
    LoggingForm = nullptr;
    form.Project().Close();
}

} // namespace

} // namespace
} // namespace monitor_docking_test
