// The plain main window: its caption and its close query over the project.

#include "ProjectTesting.h"
#include "app/ProjectCommands.h"
#include "app/ShellWindow.h"

#include <QAction>
#include <QMenuBar>

namespace {

class ShellWindowTest : public ProjectTest
{
protected:
    TTemporarySettings settings;
};

TEST_F(ShellWindowTest, CaptionAndCloseQueryFollowTheProject)
{
    // Started before the window is built; the window is not given any settings, so they have to be
    // in place by then.
    settings.Start();
    TShellWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwell"));
    EXPECT_FALSE(window.Commands().actSaveProject->isEnabled());
    EXPECT_FALSE(window.actProjectInfo->isEnabled());

    // This project only produces the file on disk. The window loads its own copy through
    // OpenProjectFile.
    TProject saved;
    saved.SetFileName(Path(QStringLiteral("Maison.tnp")));
    ASSERT_TRUE(saved.SaveToFile());
    window.Commands().OpenProjectFile(Path(QStringLiteral("Maison.tnp")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwell - Maison.tnp"));
    EXPECT_TRUE(window.Commands().actSaveProject->isEnabled());
    EXPECT_TRUE(window.actProjectInfo->isEnabled());
    EXPECT_EQ(window.actProjectInfo->shortcut(), QKeySequence(Qt::Key_F12));

    // A picture is saved only when the environment names a folder, so normal runs write none.
    if (const QByteArray folder = qgetenv("TARNWELL_SCREENSHOTS"); !folder.isEmpty())
        window.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/shell-window.png"));

    // An opened backup: no file, not in the recent list.
    ui.AnswerFile(Path(QStringLiteral("Maison.tnp")));
    // The file answer is queued beforehand because the question is asked inside this call.
    window.OpenBackup();
    EXPECT_EQ(ui.Questions().back().File.Title, QStringLiteral("Ouvrir un projet back-up"));
    EXPECT_EQ(ui.Questions().back().File.Folder, BackupsFolder());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwell - Projet non sauvegardé"));

    // Renaming changes the project, which makes the close query ask about saving.
    window.Project().SetName(QStringLiteral("Villa"));
    // Cancel stops the closing, so the window and the project both stay.
    ui.Answer(mrCancel, QStringLiteral("Voulez-vous enregistrer"));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());

    // No drops the changes. The exit action goes through the same query, and the closed project
    // takes its name out of the caption.
    ui.Answer(mrNo);
    window.Commands().actExit->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Project().GetOpened());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarnwell"));
}

} // namespace
