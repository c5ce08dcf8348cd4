// The project commands against real files in a scratch folder, with scripted
// message boxes and file dialogs.

#include "ProjectTesting.h"
#include "app/shell/History.h"
#include "app/shell/ProjectCommands.h"
#include "bus/Diagnostics.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace project_commands_test {
namespace {

namespace {

// Records what the commands ask of the main window instead of doing it, so a test can check which
// calls came and how often. The counters are not reset anywhere, so an expected 1 means once since
// the fixture was built.
class TRecordingHost : public TProjectCommandsHost
{
public:
    QWidget *DialogParent() override { return nullptr; }
    void SelectActionsPage() override { ++ActionsPageSelected; }
    void UpdateCaption() override { ++CaptionsUpdated; }
    // Keeps the whole sequence rather than the last value, so a test can see that true came before
    // the wizard and false after it.
    void SetCreatingNewProject(bool value) override { Creating << value; }
    void CloseLiveControlWindows() override { ++LiveControlsClosed; }
    void ShowNewProjectWizard() override
    {
        // Calling an empty std::function throws, so a test that sets no wizard gets one that does
        // nothing.
        if (Wizard)
            Wizard();
    }

    int ActionsPageSelected = 0;
    int CaptionsUpdated = 0;
    int LiveControlsClosed = 0;
    QList<bool> Creating;
    std::function<void()> Wizard;
};

class ProjectCommandsTest : public ProjectTest
{
public:
    // Backups() lists the whole folder, so revisions left by an earlier test would spoil the lists
    // compared here. The reporter is installed in the body, once all members exist, and holds a
    // pointer to this fixture.
    ProjectCommandsTest()
    {
        QDir(BackupsFolder()).removeRecursively();
        previousReporter = SetExceptionReporter([this](const QString &message) { reported << message; });
    }
    // The body runs before the members are destroyed, so the reporter that writes to reported is
    // gone before the list is.
    ~ProjectCommandsTest() override { SetExceptionReporter(previousReporter); }

    // A saved, open project at Name; Modified changes it afterwards.
    void OpenSaved(const QString &name, bool modified)
    {
        // The save comes first because the load reads that file. "Maison" is therefore on disk and
        // "Villa" in memory alone, which lets SavedName tell afterwards whether the change was
        // written. A failed ASSERT leaves just this helper; the calling test runs on.
        project.SetFileName(Path(name));
        project.SetName(QStringLiteral("Maison"));
        ASSERT_TRUE(project.SaveToFile());
        ASSERT_TRUE(project.LoadFromFile());
        if (modified)
            project.SetName(QStringLiteral("Villa"));
    }
    static QStringList Backups() { return QDir(BackupsFolder()).entryList(QDir::Files, QDir::Name); }
    // Reads through a separate project so that the one under test keeps its state, even when it is
    // already closed.
    QString SavedName(const QString &path) const
    {
        TProject copy;
        copy.SetFileName(path);
        EXPECT_TRUE(copy.LoadFromFile());
        return copy.GetName();
    }
    // The list runs from index 0, the most recent entry, downwards.
    QStringList HistoryItems() const
    {
        QStringList items;
        for (int i = 0; i < history.Count(); ++i)
            items << history.GetItem(i);
        return items;
    }

protected:
    // Members are built in this order and destroyed in reverse: history needs settings, and
    // commands needs project, history and host, so these must stay above their users.
    TTemporarySettings settings;
    TProject project;
    THistory history{nullptr, settings.Settings()};
    TRecordingHost host;
    TProjectCommands commands{project, history, host};
    QStringList reported;
    TExceptionReporter previousReporter;
};

const QString SaveQuestion = QStringLiteral("Voulez-vous enregistrer les modifications");

TEST_F(ProjectCommandsTest, AnUnmodifiedProjectClosesWithoutAQuestion)
{
    OpenSaved(QStringLiteral("a.tnp"), false);
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_FALSE(project.GetOpened());
    EXPECT_TRUE(ui.Questions().empty());
    EXPECT_EQ(host.LiveControlsClosed, 1);
}

struct TCloseCase
{
    const char *name;
    int answer;
    bool closes;
    const char *savedName; // what the file holds afterwards
};

class ProjectCloseQuestionTest : public ProjectCommandsTest, public ::testing::WithParamInterface<TCloseCase>
{
};

// Cancel keeps the project open, leaves the live control windows alone and the file at "Maison".
// No and Yes both close it, and the saved name tells them apart: "Maison" when the change is
// dropped, "Villa" when it is written.
TEST_P(ProjectCloseQuestionTest, ModifiedProject)
{
    OpenSaved(QStringLiteral("a.tnp"), true);
    ui.Answer(GetParam().answer, SaveQuestion);
    EXPECT_EQ(commands.FormCloseQuery(), GetParam().closes);
    EXPECT_EQ(project.GetOpened(), !GetParam().closes);
    EXPECT_EQ(host.LiveControlsClosed, GetParam().closes ? 1 : 0);
    EXPECT_EQ(SavedName(Path(QStringLiteral("a.tnp"))), QString::fromLatin1(GetParam().savedName));
}

// The lambda turns each row's name into the test's suffix, so names must be unique and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, ProjectCloseQuestionTest,
                         ::testing::Values(TCloseCase{"Cancel", mrCancel, false, "Maison"},
                                           TCloseCase{"No", mrNo, true, "Maison"},
                                           TCloseCase{"Yes", mrYes, true, "Villa"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The script is used in order: the save question first, the file dialog second, which is why the
// dialog is found at Questions()[1].
TEST_F(ProjectCommandsTest, YesWithoutAFileAsksForOneAndSavesThere)
{
    OpenSaved(QStringLiteral("a.tnp"), true);
    project.SetFileName(QString());
    ui.Answer(mrYes, SaveQuestion).AnswerFile(Path(QStringLiteral("new.tnp")));
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_FALSE(project.GetOpened());
    EXPECT_EQ(SavedName(Path(QStringLiteral("new.tnp"))), QStringLiteral("Villa"));
    const TFileDialogRequest &dialog = ui.Questions()[1].File;
    EXPECT_EQ(dialog.Kind, TFileDialogKind::Save);
    EXPECT_EQ(dialog.Title, QStringLiteral("Sauvegarder le projet sous"));
    EXPECT_EQ(dialog.Filter, QStringLiteral("Fichier Projet Tarnwell (*.tnp)|*.tnp|Tous les fichiers (*.*)|*.*"));
    EXPECT_TRUE(dialog.ConfirmOverwrite);
    // The new file enters the history although the project is closed by then. The name a.tnp is
    // absent because OpenSaved loads through the project, not through the commands.
    EXPECT_EQ(HistoryItems(), QStringList{Path(QStringLiteral("new.tnp"))});
}

TEST_F(ProjectCommandsTest, AVanishedFolderFallsBackToSaveAsWhoseCancelKeepsTheProject)
{
    OpenSaved(QStringLiteral("a.tnp"), true);
    // The folder "unplugged" is never made, so saving to the known name cannot work and a file
    // dialog has to follow the Yes.
    project.SetFileName(Path(QStringLiteral("unplugged/a.tnp")));
    ui.Answer(mrYes, SaveQuestion).CancelFile();
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_TRUE(project.GetOpened());
    EXPECT_EQ(ui.Questions()[1].Kind, TScriptedUiServices::TKind::File);
    // The attempt must not create the missing folder on its way to the dialog.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("unplugged"))));
}

TEST_F(ProjectCommandsTest, AFileThatCannotBeWrittenKeepsTheProjectOpen)
{
    OpenSaved(QStringLiteral("a.tnp"), true);
    // A folder where the file should be: no one, not even root, writes it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("blocked.tnp")));
    project.SetFileName(Path(QStringLiteral("blocked.tnp")));
    // Here the folder exists and the write itself fails, so the script expects an error message
    // where the vanished folder led to a file dialog.
    ui.Answer(mrYes, SaveQuestion).Acknowledge(QStringLiteral("Impossible d'enregistrer le projet"));
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_TRUE(project.GetOpened());
    // Still modified, so the user can save the change elsewhere.
    EXPECT_TRUE(project.IsModified());
}

// The project open beforehand does not survive the failed opening, and the missing file must not
// enter the history.
TEST_F(ProjectCommandsTest, AMissingFileIsReportedAndLeavesNoProject)
{
    OpenSaved(QStringLiteral("a.tnp"), false);
    ui.Acknowledge(QStringLiteral("Impossible d'ouvrir le projet"));
    commands.OpenProjectFile(Path(QStringLiteral("gone.tnp")));
    EXPECT_FALSE(project.GetOpened());
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(ui.Questions()[0].Message.Icon, TMessageIcon::Error);
}

TEST_F(ProjectCommandsTest, AMalformedFileGoesToTheExceptionReporterAndLeavesNoProject)
{
    // The file exists but its elements are never closed, so the failure comes from reading it. It
    // reaches the reporter installed by the fixture, once, rather than a scripted message box.
    WriteFile(Path(QStringLiteral("bad.tnp")), "<Project><Settings>");
    ui.AnswerFile(Path(QStringLiteral("bad.tnp")));
    commands.actOpenProject->trigger();
    EXPECT_FALSE(project.GetOpened());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(history.Count(), 0);
    const TFileDialogRequest &dialog = ui.Questions()[0].File;
    EXPECT_EQ(dialog.Title, QStringLiteral("Ouvrir un projet existant"));
    EXPECT_TRUE(dialog.FileMustExist);
    EXPECT_EQ(dialog.DefaultSuffix, QStringLiteral("tnp"));
}

TEST_F(ProjectCommandsTest, OpeningARecentEntryMovesItToTheTopAndRemembersTheFolder)
{
    OpenSaved(QStringLiteral("a.tnp"), false);
    OpenSaved(QStringLiteral("b.tnp"), false);
    // Adding a and then b puts b on top. Opening a must turn that into a, b with no second entry
    // for a, and the settings must hold the new order too.
    history.Add(Path(QStringLiteral("a.tnp")), true);
    history.Add(Path(QStringLiteral("b.tnp")), true);
    commands.OpenProjectFile(Path(QStringLiteral("a.tnp")));
    EXPECT_TRUE(project.GetOpened());
    EXPECT_EQ(HistoryItems(), (QStringList{Path(QStringLiteral("a.tnp")), Path(QStringLiteral("b.tnp"))}));
    EXPECT_EQ(settings.Settings().GetHistoryItem(0), Path(QStringLiteral("a.tnp")));
    EXPECT_EQ(QDir::fromNativeSeparators(settings.Settings().GetProjectPath()), dir.path() + u'/');
    EXPECT_EQ(host.ActionsPageSelected, 1);
    EXPECT_TRUE(commands.actSaveProject->isEnabled());
}

TEST_F(ProjectCommandsTest, AnOpenedBackupIsANewUnsavedProject)
{
    OpenSaved(QStringLiteral("a.tnp"), false);
    settings.Settings().SetProjectPath(dir.path());
    // This entry is a marker: the history must come out with it alone, so opening the copy added
    // nothing.
    history.Add(Path(QStringLiteral("z.tnp")), true);
    commands.OpenProjectCopy(Path(QStringLiteral("a.tnp")));
    EXPECT_TRUE(project.GetOpened());
    EXPECT_TRUE(project.GetFileName().isEmpty());
    EXPECT_EQ(HistoryItems(), QStringList{Path(QStringLiteral("z.tnp"))});
    EXPECT_EQ(settings.Settings().GetProjectPath(), GetSpecialFolderPath(QStandardPaths::DocumentsLocation, false));
    EXPECT_EQ(host.CaptionsUpdated, 1);

    ui.CancelFile();
    // With no file name the save has to ask, and the dialog starts in the documents folder rather
    // than beside the backup. Cancelling it makes SaveProject return false.
    EXPECT_FALSE(commands.SaveProject());
    EXPECT_EQ(ui.Questions()[0].File.Folder, GetSpecialFolderPath(QStandardPaths::DocumentsLocation, false));
}

TEST_F(ProjectCommandsTest, SaveAsWritesOneBackup)
{
    settings.Settings().SetAutoBackup(true);
    // Five revisions leave room, so no backup is dropped during the test. Numbering is per file
    // name: c.tnp gives c.1.tnp and d.tnp starts again with d.1.tnp.
    settings.Settings().SetMaxNumberBackupRevisions(5);
    OpenSaved(QStringLiteral("a.tnp"), true);
    project.SetFileName(QString());
    ui.AnswerFile(Path(QStringLiteral("c.tnp")));
    EXPECT_TRUE(commands.SaveProject());
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("c.1.tnp")});
    EXPECT_EQ(project.GetFileName(), Path(QStringLiteral("c.tnp")));

    ui.AnswerFile(Path(QStringLiteral("d.tnp")));
    commands.actSaveAsMenuItem->trigger();
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("c.1.tnp"), QStringLiteral("d.1.tnp")}));
}

TEST_F(ProjectCommandsTest, ABackupFailureAfterTheFileIsWrittenIsAWarning)
{
    settings.Settings().SetAutoBackup(true);
    OpenSaved(QStringLiteral("a.tnp"), true);
    // A file where the backups folder should be.
    const QString backups = QDir::cleanPath(BackupsFolder());
    QDir(backups).removeRecursively();
    WriteFile(backups, "stray");
    ui.Answer(mrYes, SaveQuestion).Answer(mrOk);
    EXPECT_TRUE(commands.FormCloseQuery());
    // The fixture's constructor removes a folder, not a file, so a stray file left here would
    // block the backups of later tests.
    QFile::remove(backups);
    EXPECT_FALSE(project.GetOpened());
    // The project file was written before the backup failed, so the close goes through.
    EXPECT_EQ(SavedName(Path(QStringLiteral("a.tnp"))), QStringLiteral("Villa"));
    EXPECT_EQ(ui.Questions()[1].Message.Icon, TMessageIcon::Warning);
    EXPECT_EQ(project.GetFileName(), Path(QStringLiteral("a.tnp")));
}

TEST_F(ProjectCommandsTest, NewProjectRunsTheWizardAndRecordsTheFile)
{
    bool creatingDuringWizard = false;
    host.Wizard = [&] {
        // Checked inside the wizard: the list is exactly {true}, so the flag was raised before the
        // wizard ran and not yet lowered.
        creatingDuringWizard = host.Creating == QList<bool>{true};
        project.SetFileName(Path(QStringLiteral("n.tnp")));
        project.CreateNew();
        project.LoadFromFile();
    };
    commands.actNewProject->trigger();
    EXPECT_TRUE(creatingDuringWizard);
    EXPECT_EQ(host.Creating, (QList<bool>{true, false}));
    EXPECT_TRUE(project.GetOpened());
    EXPECT_EQ(HistoryItems(), QStringList{Path(QStringLiteral("n.tnp"))});

    // The flag must drop to false even when the wizard throws, and the exception must end in the
    // reporter rather than leave trigger().
    host.Wizard = [] { throw Exception(QStringLiteral("wizard failed")); };
    commands.actNewProject->trigger();
    EXPECT_EQ(host.Creating.last(), false);
    EXPECT_EQ(reported, QStringList{QStringLiteral("wizard failed")});
}

// No project is open here: saving and closing are disabled while "save as" stays enabled. Exit
// just emits a signal, which the directly connected lambda receives before trigger() returns.
TEST_F(ProjectCommandsTest, ActionsAndTheirStates)
{
    EXPECT_EQ(commands.actSaveProject->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_FALSE(commands.actSaveProject->isEnabled());
    EXPECT_FALSE(commands.actCloseProject->isEnabled());
    EXPECT_TRUE(commands.actSaveAsMenuItem->isEnabled());
    bool exit = false;
    QObject::connect(&commands, &TProjectCommands::ExitRequested, [&] { exit = true; });
    commands.actExit->trigger();
    EXPECT_TRUE(exit);
}

} // namespace

} // namespace
} // namespace project_commands_test
