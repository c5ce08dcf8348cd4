// What the main window leaves until it is on screen: the ribbon pages
// behind the other tabs are there, laid out, the moment they are first
// shown, and are filled right after the first paint; the ribbon keeps its
// height and place; their commands' shortcuts are the window's from the
// start. The workspace's "Actions" and "Journal" tabs, hidden at start, are
// there with their captions and close buttons when a project opens.

#include "ProjectTesting.h"
#include "app/shell/ActionViews.h"
#include "app/shell/MainCommands.h"
#include "app/shell/MainForm.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace main_form_start_test {

// The commands of the ribbon pages that the start does not show.
const QStringList ToolsPage = {QStringLiteral("actPowerUsage"),      QStringLiteral("actAdvancedMode"),
                               QStringLiteral("actReplaceModule"),   QStringLiteral("actCopyModule"),
                               QStringLiteral("actDimmerReplacementWizard"), QStringLiteral("actFirmwareUpdates"),
                               QStringLiteral("actManuals")};
const QStringList DebugPage = {QStringLiteral("actReplaceModuleWizard"), QStringLiteral("actUnassignAddresses"),
                               QStringLiteral("actConfigureChime")};

// With TARNWELL_SCREENSHOT_DIR set, the window as on screen is kept there
// under Name for a person to look at (run under xvfb-run with
// QT_QPA_PLATFORM=xcb).
void KeepScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARNWELL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    window.screen()->grabWindow(window.winId()).save(folder + QLatin1Char('/') + name);
}

QStringList Commands(QWidget *page)
{
    QStringList names;
    for (QToolButton *button : page->findChildren<QToolButton *>())
        if (button->defaultAction())
            names << button->defaultAction()->objectName();
    return names;
}

class MainFormStart : public ProjectTest
{
protected:
    MainFormStart() { store.Start(); }
    TTemporarySettings store;
};

TEST_F(MainFormStart, AHiddenRibbonPageShowsItsButtonsWhenFirstChosen)
{
    TMainForm form;
    form.show();
    QTabWidget *ribbon = form.Ribbon();
    QWidget *tools = ribbon->widget(2);
    ASSERT_EQ(ribbon->tabText(2), QStringLiteral("Outils"));
    // No turn of the event loop yet: the window has not been painted.
    ribbon->setCurrentIndex(2);
    EXPECT_EQ(Commands(tools), ToolsPage);
    for (QToolButton *button : tools->findChildren<QToolButton *>()) {
        SCOPED_TRACE(button->defaultAction()->objectName().toStdString());
        EXPECT_TRUE(button->isVisible()) << "shown at once, not on a later turn";
        EXPECT_FALSE(button->geometry().isEmpty()) << "laid out at once";
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_EQ(Commands(ribbon->widget(1)).size(), 10) << "the home page as before";
}

TEST_F(MainFormStart, TheOtherPagesAreFilledRightAfterTheFirstPaint)
{
    TMainForm form;
    const int height = form.Ribbon()->sizeHint().height();
    form.show();
    const QRect place = form.Ribbon()->geometry();
    ASSERT_TRUE(Commands(form.Ribbon()->widget(2)).isEmpty()) << "laid out and shown before the pages are filled";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !Commands(form.Ribbon()->widget(3)).isEmpty(); }));
    EXPECT_EQ(Commands(form.Ribbon()->widget(2)), ToolsPage);
    EXPECT_EQ(Commands(form.Ribbon()->widget(3)), DebugPage);
    EXPECT_EQ(form.Ribbon()->currentIndex(), 1) << "the home page stays in front";
    // The pages filled later are no taller than the home page: the ribbon
    // keeps its height and its place in the window.
    EXPECT_EQ(form.Ribbon()->sizeHint().height(), height);
    EXPECT_GE(height, form.Ribbon()->minimumSizeHint().height());
    QTest::qWait(50);
    EXPECT_EQ(form.Ribbon()->geometry(), place);
}

// A shortcut works wherever the window is active because the window carries
// the command; the page that shows its button is not needed for it.
TEST_F(MainFormStart, ShortcutsOfTheLaterPagesAreTheWindowsFromTheStart)
{
    TMainForm form;
    ASSERT_TRUE(Commands(form.Ribbon()->widget(2)).isEmpty()) << "the page is still to be filled";
    const QList<QAction *> carried = form.actions();
    for (const QString &name : ToolsPage + DebugPage) {
        SCOPED_TRACE(name.toStdString());
        QAction *action = form.Action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(carried.contains(action));
        const TCommandDef *command = FindMainCommand(name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(command->Shortcut), QKeySequence::PortableText));
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    }
    EXPECT_FALSE(form.Action(QStringLiteral("actAdvancedMode"))->shortcut().isEmpty());
}

TEST_F(MainFormStart, TheWorkspaceTabsHiddenAtStartAreThereWhenAProjectOpens)
{
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("house.tnp")));
    AddModule(saved, XRL4, "10", 1);
    ASSERT_TRUE(saved.SaveToFile());

    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *workspace = form.findChild<QTabWidget *>(QStringLiteral("tabctrlWorkspace"));
    ASSERT_NE(workspace, nullptr);
    QWidget *actions = form.findChild<QWidget *>(QStringLiteral("tabActions"));
    QWidget *logging = form.findChild<QWidget *>(QStringLiteral("tabLogging"));
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(logging, nullptr);
    // Only the welcome page is on screen, its tab the only one shown.
    EXPECT_FALSE(actions->isVisible());
    EXPECT_FALSE(logging->isVisible());
    EXPECT_EQ(workspace->currentWidget(), form.WelcomePage());
    for (int i = 0; i < workspace->count(); ++i)
        EXPECT_EQ(workspace->isTabVisible(i), workspace->widget(i) == form.WelcomePage()) << i;
    KeepScreenshot(form, QStringLiteral("main-window-start.png"));

    form.OpenCommandLineProject({Path(QStringLiteral("house.tnp"))});
    ASSERT_TRUE(form.Project().GetOpened());
    QTabBar *bar = workspace->tabBar();
    ASSERT_EQ(workspace->count(), 3);
    const QStringList captions = {QStringLiteral("Départ"), QStringLiteral("Actions"), QStringLiteral("Journal")};
    const QList<QWidget *> pages = {form.WelcomePage(), actions, logging};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(workspace->tabText(i), captions[i]);
        EXPECT_EQ(workspace->widget(i), pages[i]);
        EXPECT_TRUE(bar->tabButton(i, QTabBar::LeftSide) || bar->tabButton(i, QTabBar::RightSide)) << "its close button";
    }
    EXPECT_TRUE(workspace->isTabVisible(1));
    EXPECT_FALSE(workspace->isTabVisible(2)) << "the Journal only with the monitor docked";
    EXPECT_EQ(workspace->currentWidget(), actions);
    EXPECT_TRUE(actions->isVisible());
    EXPECT_TRUE(actions->isAncestorOf(form.ActionViews()));
    EXPECT_FALSE(actions->geometry().isEmpty());
    KeepScreenshot(form, QStringLiteral("main-window-project.png"));

    form.Project().Close();
    EXPECT_FALSE(workspace->isTabVisible(1));
    EXPECT_EQ(workspace->currentWidget(), form.WelcomePage());
}

} // namespace main_form_start_test
