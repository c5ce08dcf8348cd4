// The windows the main window reaches: the registry's openers, the shared
// dialogs created at start-up and the main window's commands that show them.

#include "ProjectTesting.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/AddressWarningDialog.h"
#include "app/dialogs/BusErrorForm.h"
#include "app/dialogs/LayerSelectorForm.h"
#include "app/shell/MainForm.h"
#include "app/project/Project.h"
#include "app/shell/StartupWindows.h"
#include "app/shell/WindowRegistry.h"
#include "core/Layers.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace program_windows_test {
namespace {

namespace {

struct TModalSeen
{
    QString ClassName; // empty: no modal window showed
    QWidget *Parent = nullptr;
};

// Runs Open and closes the first modal window it shows, as a person would
// with Escape, telling which window that was.
TModalSeen CloseFirstModal(const std::function<void()> &open)
{
    TModalSeen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (seen.ClassName.isEmpty())
            seen = {QLatin1String(modal->metaObject()->className()), modal->parentWidget()};
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    return seen;
}

// A command and the window it opens.
struct TCommandWindow
{
    const char *Command;
    const char *Window;
};

class ProgramWindowsTest : public ProjectTest
{
protected:
    ProgramWindowsTest() { store.Start(); }

    TTemporarySettings store;
};

} // namespace

TEST_F(ProgramWindowsTest, TheRegistryOpensEachNewlyWiredWindowOverTheOwner)
{
    TWindowRegistry registry;
    RegisterProgramWindows(registry);
    TProject project;
    QWidget owner;
    const TCommandWindow cases[] = {
        {"actPowerUsage", "TPowerUsageForm"},
        {"actLegend", "TTreeLegendForm"},
        {"actShowAboutDlg", "TAboutBox"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Command);
        const TWindowOpener *opener = registry.Find(QLatin1String(c.Command));
        ASSERT_NE(opener, nullptr);
        TWindowOutcome outcome;
        const TModalSeen seen = CloseFirstModal([&] { outcome = (*opener)(TWindowContext{&owner, &project}); });
        EXPECT_EQ(seen.ClassName, QLatin1String(c.Window));
        EXPECT_EQ(seen.Parent, &owner);
        EXPECT_EQ(outcome.Result, QDialog::Rejected);
    }
}

TEST_F(ProgramWindowsTest, TheStartupTableCreatesTheSharedDialogsOfTheMainWindow)
{
    TStartupWindows windows;
    windows.Create();
    ASSERT_TRUE(MainForm);
    const std::pair<QWidget *, const char *> forms[] = {
        {BusErrorForm, "TBusErrorForm"},
        {LayerSelectorForm, "TLayerSelectorForm"},
        {AddressWarningDialog, "TAddressWarningDialog"},
    };
    for (const auto &[form, className] : forms) {
        SCOPED_TRACE(className);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->metaObject()->className(), className);
        EXPECT_EQ(form->parentWidget(), MainForm);
        EXPECT_FALSE(form->isVisible()) << "nothing but the main window shows at start-up";
    }

    // The group manager lists the main window's project's groups.
    auto *layers = qobject_cast<TLayerSelectorForm *>(LayerSelectorForm);
    const int before = layers->Model()->rowCount();
    MainForm->Project().Layers().Add(QStringLiteral("Etage"));
    QApplication::processEvents();
    EXPECT_EQ(layers->Model()->rowCount(), before + 1);

    windows.Destroy();
    EXPECT_FALSE(BusErrorForm || LayerSelectorForm || AddressWarningDialog);
}

TEST_F(ProgramWindowsTest, TheMainWindowReachesTheStartupDialogsAndTheAboutBox)
{
    TStartupWindows windows;
    windows.Create();
    ASSERT_TRUE(MainForm);
    MainForm->show();

    // The bus error notice follows the bus status; "Fe&rmer" hides it.
    auto *busError = qobject_cast<TBusErrorForm *>(BusErrorForm);
    ASSERT_NE(busError, nullptr);
    MainForm->Project().SetBusStatus(false, false);
    EXPECT_TRUE(busError->isVisible());
    busError->btnClose->click();
    EXPECT_FALSE(busError->isVisible());
    MainForm->Project().SetBusStatus(true, true);
    EXPECT_TRUE(busError->isVisible());
    MainForm->Project().SetBusStatus(true, false);
    EXPECT_FALSE(busError->isVisible());

    // "&Groupes" shows the group manager without blocking.
    MainForm->Action(QStringLiteral("actEditLayers"))->setEnabled(true);
    MainForm->Action(QStringLiteral("actEditLayers"))->trigger();
    EXPECT_TRUE(LayerSelectorForm->isVisible());
    EXPECT_FALSE(LayerSelectorForm->isModal());

    // The address notice and the about box open modally over the main window.
    const TCommandWindow modal[] = {
        {"actAddressHelp", "TAddressWarningDialog"},
        {"actShowAboutDlg", "TAboutBox"},
        {"actLegend", "TTreeLegendForm"},
    };
    for (const auto &c : modal) {
        SCOPED_TRACE(c.Command);
        QAction *action = MainForm->Action(QLatin1String(c.Command));
        ASSERT_NE(action, nullptr);
        action->setEnabled(true);
        const TModalSeen seen = CloseFirstModal([action] { action->trigger(); });
        EXPECT_EQ(seen.ClassName, QLatin1String(c.Window));
        EXPECT_EQ(seen.Parent, MainForm);
    }
}

} // namespace
} // namespace program_windows_test
