// Windows and views that are not shown at start are built when first used,
// and behave then as if they had been there from the start.

#include "ProjectTesting.h"
#include "app/dialogs/LayerSelectorForm.h"
#include "app/dialogs/SearchDialog.h"
#include "app/shell/ActionViews.h"
#include "app/shell/MainForm.h"
#include "app/shell/Navigator.h"
#include "app/shell/StartupWindows.h"
#include "core/Detector.h"
#include "support/BrindoSim.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

namespace deferred_windows_test {

class DeferredWindowsTest : public ProjectTest
{
protected:
    DeferredWindowsTest() { store.Start(); }

    TTemporarySettings store;
    TScriptedUiServices ui;
};

// The packet monitor (a stand-in here: the real one belongs to the bus tools)
// is built right after the main window's first paint, docks into the
// "Journal" page as it would have at the window's activation, and goes with
// the windows; windows that go before their first paint never build it.
TEST_F(DeferredWindowsTest, ThePacketMonitorIsBuiltAfterTheFirstPaintAndDocks)
{
    int built = 0;
    QPointer<QWidget> made;
    struct TFactoryInstalled
    {
        TLoggingFormFactory Previous;
        ~TFactoryInstalled() { SetLoggingFormFactory(std::move(Previous)); }
    } installed{SetLoggingFormFactory([&built, &made]() -> QWidget * {
        ++built;
        made = new QWidget;
        return made;
    })};
    // No intro over the main window: it is the active one.
    store.Settings().SetHasShownIntroScreen(true);
    {
        TStartupWindows windows;
        windows.Create();
        ASSERT_TRUE(MainForm);
        EXPECT_EQ(built, 0);
        EXPECT_EQ(LoggingForm, nullptr);
        MainForm->show();
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        ASSERT_TRUE(sim::SpinUntil([&built] { return built == 1; }));
        EXPECT_EQ(LoggingForm, made.data());
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        EXPECT_TRUE(sim::SpinUntil([] { return MainForm->MonitorDocked(); }));
        // Later paints build nothing more.
        MainForm->update();
        QTest::qWait(50);
        EXPECT_EQ(built, 1);
    }
    EXPECT_EQ(LoggingForm, nullptr);
    EXPECT_TRUE(made.isNull()) << "freed with the windows";
    {
        TStartupWindows windows;
        windows.Create();
    }
    QApplication::processEvents();
    EXPECT_EQ(built, 1);
}

TEST_F(DeferredWindowsTest, StartBuildsOnlyWhatShowsAndTheRestOnFirstUse)
{
    TStartupWindows windows;
    windows.Create();
    ASSERT_TRUE(MainForm);
    MainForm->show();
    QApplication::processEvents();

    EXPECT_TRUE(LayerSelectorForm) << "the group manager is ready to be built";
    EXPECT_EQ(LayerSelectorForm.Built(), nullptr);
    EXPECT_EQ(BusErrorForm.Built(), nullptr);
    EXPECT_EQ(AddressWarningDialog.Built(), nullptr);
    EXPECT_EQ(MainForm->findChild<TLayerSelectorForm *>(), nullptr);
    EXPECT_EQ(MainForm->findChild<TActionViews *>(), nullptr);
    EXPECT_EQ(MainForm->findChild<TDetectorView *>(), nullptr);
    EXPECT_EQ(MainForm->findChild<TSearchDialog *>(), nullptr);

    // A working bus needs no notice; a failing one builds and shows it.
    MainForm->Project().SetBusStatus(true, false);
    EXPECT_EQ(BusErrorForm.Built(), nullptr);
    MainForm->Project().SetBusStatus(false, false);
    ASSERT_NE(BusErrorForm.Built(), nullptr);
    EXPECT_EQ(BusErrorForm.Built()->parentWidget(), MainForm);
    EXPECT_TRUE(BusErrorForm.Built()->isVisible());
    MainForm->Project().SetBusStatus(true, false);
    EXPECT_FALSE(BusErrorForm.Built()->isVisible());

    // "&Groupes" builds the group manager over the main window and shows it.
    QAction *groups = MainForm->Action(QStringLiteral("actEditLayers"));
    groups->setEnabled(true);
    groups->trigger();
    const QPointer<QWidget> layers = LayerSelectorForm.Built();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers, MainForm->findChild<TLayerSelectorForm *>());
    EXPECT_TRUE(layers->isVisible());
    groups->trigger();
    EXPECT_EQ(LayerSelectorForm.Built(), layers) << "built once";

    // The search command builds its window on the navigator's tree.
    QAction *search = MainForm->Action(QStringLiteral("actSearchModule"));
    search->setEnabled(true);
    search->trigger();
    ASSERT_NE(MainForm->findChild<TSearchDialog *>(), nullptr);
    EXPECT_EQ(MainForm->findChild<TSearchDialog *>(), MainForm->SearchDialog());
    EXPECT_TRUE(MainForm->SearchDialog()->isVisible());

    // The detector's page builds its view, which collects while the page is up.
    MainForm->ProjectTabs()->setCurrentIndex(1);
    ASSERT_NE(MainForm->findChild<TDetectorView *>(), nullptr);
    EXPECT_TRUE(MainForm->Detector().GetActive());
    MainForm->ProjectTabs()->setCurrentIndex(0);
    EXPECT_FALSE(MainForm->Detector().GetActive());

    // A built window goes with the others; the global lets go of it first.
    windows.Destroy();
    EXPECT_EQ(layers, nullptr);
    EXPECT_FALSE(LayerSelectorForm);
    EXPECT_FALSE(BusErrorForm || AddressWarningDialog);
    EXPECT_EQ(LayerSelectorForm.Get(), nullptr) << "nothing is built once the windows are gone";
}

TEST_F(DeferredWindowsTest, CommandsOfViewsNotBuiltYetActAsOnBuiltViews)
{
    TMainForm form;
    ASSERT_EQ(form.findChild<TDetectorView *>(), nullptr);
    ASSERT_EQ(form.findChild<TActionViews *>(), nullptr);

    // The detector's "Tout effacer" asks once, as it does with its view up.
    ui.Answer(mrNo, QStringLiteral("Effacer tous les résultats?"));
    form.Action(QStringLiteral("actClearDetectedChannels"))->trigger();
    EXPECT_EQ(ui.MessageTexts(), QStringList{QStringLiteral("Effacer tous les résultats?")});
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    ASSERT_NE(form.findChild<TDetectorView *>(), nullptr);
    // Once built, the view alone handles the command.
    ui.Answer(mrNo, QStringLiteral("Effacer tous les résultats?"));
    form.Action(QStringLiteral("actClearDetectedChannels"))->trigger();
    EXPECT_EQ(ui.MessageTexts().size(), 2);

    // The style chosen before the action views exist is the one they show.
    form.Action(QStringLiteral("actSimpleView"))->trigger();
    ASSERT_NE(form.findChild<TActionViews *>(), nullptr);
    EXPECT_EQ(form.ActionViews()->ActionViewStyle(), vsSimple);
    form.Action(QStringLiteral("actGroupedView"))->trigger();
    EXPECT_EQ(form.ActionViews()->ActionViewStyle(), vsGrouped);
}

} // namespace deferred_windows_test
