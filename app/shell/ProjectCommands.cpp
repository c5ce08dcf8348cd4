/*
 * Runs the project commands: new, open, save, save as, close and exit. The constructor wires the
 * actions through Guarded to the methods here. Creating or opening a project first passes through
 * CloseProject, which may ask to save; a refusal ends the command. Saving ends in
 * WriteProjectFile, directly or after RunSaveAs has asked for a name. All work on one shared
 * project object that is closed and refilled, so UpdateActions has to be called after its opened
 * state may have changed.
 */
#include "app/shell/ProjectCommands.h"

#include "app/services/AppServices.h"
#include "app/shell/History.h"
#include "app/project/Project.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>

namespace {

// Must equal the context given to QT_TRANSLATE_NOOP below; with another one the lookup finds no
// translation and returns the French source text.
const char *const CommandsContext = "TMainForm";

QString Tr(const char *text) { return QCoreApplication::translate(CommandsContext, text); }

// A command run from an action, a menu or a list: what it throws ends here.
template <typename F>
void Guarded(F &&command)
{
    ReportExceptions(std::forward<F>(command));
}

} // namespace

TFileDialogRequest TProjectCommands::ProjectFileRequest(TFileDialogKind kind, const QString &title, const QString &folder)
{
    TFileDialogRequest request;
    request.Kind = kind;
    request.Title = title;
    request.Filter = ProjectFileFilter();
    request.DefaultSuffix = QStringLiteral("tnp");
    request.Folder = folder;
    request.FileMustExist = kind == TFileDialogKind::Open;
    request.ConfirmOverwrite = kind == TFileDialogKind::Save;
    return request;
}

namespace {

QString DocumentsFolder()
{
    return GetSpecialFolderPath(QStandardPaths::DocumentsLocation, false);
}

} // namespace

TProjectCommands::TProjectCommands(TProject &project, THistory &history, TProjectCommandsHost &host, QObject *parent)
    : QObject(parent), m_project(project), m_history(history), m_host(host)
{
    // The action belongs to this object, which is also the context of the connection, so a command
    // that captured this cannot run after its destruction.
    auto make = [this](const char *caption, const char *hint, auto command) {
        auto *action = new QAction(Tr(caption), this);
        if (hint)
            action->setStatusTip(Tr(hint));
        // Without a hint this sets an empty tool tip, for which Qt shows the action's text
        // instead.
        action->setToolTip(action->statusTip());
        connect(action, &QAction::triggered, this, [command] { Guarded(command); });
        return action;
    };
    actNewProject = make(QT_TRANSLATE_NOOP("TMainForm", "&Nouveau"), QT_TRANSLATE_NOOP("TMainForm", "Créer un nouveau projet"),
                         [this] { NewProject(); });
    actOpenProject = make(QT_TRANSLATE_NOOP("TMainForm", "&Ouvrir"), QT_TRANSLATE_NOOP("TMainForm", "Ouvrir un projet existant"),
                          [this] { OpenProjectDialog(); });
    actSaveProject = make(QT_TRANSLATE_NOOP("TMainForm", "&Enregistrer"), QT_TRANSLATE_NOOP("TMainForm", "Sauver les modifications"),
                          [this] { SaveProject(); });
    actSaveProject->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actSaveProjectAs = make(QT_TRANSLATE_NOOP("TMainForm", "&Enregistrer sous..."), nullptr, [this] { SaveProjectAs(); });
    actSaveAsMenuItem = make(QT_TRANSLATE_NOOP("TMainForm", "Enregistrer &sous..."),
                             QT_TRANSLATE_NOOP("TMainForm", "Enregistrer le projet sous un nom de fichier différent"),
                             [this] { SaveProjectAs(); });
    actCloseProject = make(QT_TRANSLATE_NOOP("TMainForm", "Fe&rmer"), QT_TRANSLATE_NOOP("TMainForm", "Fermer le projet ouvert"),
                           [this] { CloseProject(); });
    actExit = make(QT_TRANSLATE_NOOP("TMainForm", "&Quitter"), QT_TRANSLATE_NOOP("TMainForm", "Quitter l'application"),
                   [this] { emit ExitRequested(); });
    actExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    UpdateActions();
}

void TProjectCommands::UpdateActions()
{
    const bool open = m_project.GetOpened();
    actSaveProject->setEnabled(open);
    actSaveProjectAs->setEnabled(open);
    actCloseProject->setEnabled(open);
}

// Caption and pattern alternate, split by '|': two captions with two patterns here, the project
// files first.
QString TProjectCommands::ProjectFileFilter()
{
    return Tr(QT_TRANSLATE_NOOP("TMainForm", "Fichier Projet Tarnwell (*.tnp)")) + QStringLiteral("|*.tnp|")
        + Tr(QT_TRANSLATE_NOOP("TMainForm", "Tous les fichiers (*.*)")) + QStringLiteral("|*.*");
}

// True means that the caller may go on, also when no project was open. Cancel, or a Yes whose save
// fails or is itself cancelled, returns false before anything is closed; No falls to the default
// branch and closes without saving.
bool TProjectCommands::CloseProject()
{
    if (!m_project.GetOpened())
        return true;
    if (m_project.IsModified()) {
        switch (AskConfirmation(Tr(QT_TRANSLATE_NOOP("TMainForm", "Voulez-vous enregistrer les modifications au projet avant de le fermer?")),
                                true)) {
        case mrCancel:
            return false;
        case mrYes:
            if (!SaveProject())
                return false;
            break;
        default:
            break;
        }
    }
    // Comes after the question, so that a cancelled close leaves these windows open, and before
    // Close, while the project is still there.
    CloseLiveControlWindows();
    const bool closed = m_project.Close();
    UpdateActions();
    return closed;
}

bool TProjectCommands::FormCloseQuery()
{
    return CloseProject();
}

void TProjectCommands::CloseLiveControlWindows()
{
    m_host.CloseLiveControlWindows();
}

void TProjectCommands::NewProject()
{
    if (!CloseProject())
        return;
    // Scope guard: the host's flag is reset on leaving the method, also when the wizard throws.
    struct TCreating
    {
        TProjectCommandsHost &Host;
        explicit TCreating(TProjectCommandsHost &host) : Host(host) { Host.SetCreatingNewProject(true); }
        ~TCreating() { Host.SetCreatingNewProject(false); }
    } creating(m_host);
    m_host.ShowNewProjectWizard();
    // The wizard returns no result; since the former project was closed above, an open one now
    // means that it was completed.
    if (m_project.GetOpened()) {
        m_host.SelectActionsPage();
        m_history.Add(m_project.GetFileName(), true);
    }
    UpdateActions();
}

void TProjectCommands::OpenProjectDialog()
{
    const QString fileName = UiServices().ChooseFile(ProjectFileRequest(
        TFileDialogKind::Open, Tr(QT_TRANSLATE_NOOP("TMainForm", "Ouvrir un projet existant")), ApplicationSettings->GetProjectPath()));
    if (!fileName.isEmpty())
        OpenProjectFile(fileName);
}

// Shared by both ways of opening. The name is set first because LoadFromFile takes no argument.
// The former project is already closed when loading starts, so a failed load does not bring it
// back.
bool TProjectCommands::LoadProject(const QString &fileName)
{
    if (!CloseProject())
        return false;
    m_project.SetFileName(fileName);
    bool loaded = false;
    try {
        // May throw as well as return false; the actions are brought up to date in both cases, and
        // the exception goes on to the caller without the message below.
        loaded = m_project.LoadFromFile();
    } catch (...) {
        UpdateActions();
        throw;
    }
    UpdateActions();
    if (!loaded)
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Impossible d'ouvrir le projet")));
    return loaded;
}

void TProjectCommands::OpenProjectFile(const QString &fileName)
{
    if (!LoadProject(fileName))
        return;
    // Stores the folder, not the file, with a closing separator: on Windows, C:/Work/a.tnp gives
    // C:\Work\.
    ApplicationSettings->SetProjectPath(QDir::toNativeSeparators(QFileInfo(fileName).absolutePath() + u'/'));
    m_history.Add(m_project.GetFileName(), true);
    m_host.SelectActionsPage();
}

void TProjectCommands::OpenProjectCopy(const QString &fileName)
{
    if (!LoadProject(fileName))
        return;
    // With its name emptied after loading, the project takes the save-as road at the next save, so
    // the file it was read from is not overwritten. For the same reason it gets no history entry.
    m_project.SetFileName(QString());
    ApplicationSettings->SetProjectPath(QString());
    m_host.SelectActionsPage();
    m_host.UpdateCaption();
}

// False when the dialog was cancelled or the write failed; CloseProject relies on this to keep
// unsaved changes open.
bool TProjectCommands::SaveProject()
{
    const QString fileName = m_project.GetFileName();
    // A file on a folder that is gone (an unplugged stick, a lost network
    // drive) and a project without a file both take the save-as road, which
    // saves (and backs up) once itself.
    if (fileName.isEmpty() || !QFileInfo(fileName).absoluteDir().exists())
        return RunSaveAs();
    return WriteProjectFile();
}

// Writes to the name the project already holds. The result depends on the main file alone: a
// std::exception there gives false and skips the backup, while one from the backup only warns.
bool TProjectCommands::WriteProjectFile()
{
    try {
        m_project.SaveToFile();
    } catch (const std::exception &e) {
        qCWarning(lcDebugOutput) << "Project save failed:" << e.what();
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Impossible d'enregistrer le projet")));
        return false;
    }
    if (ApplicationSettings->GetAutoBackup()) {
        const QString fileName = m_project.GetFileName();
        try {
            m_project.SaveBackup();
        } catch (const std::exception &e) {
            // The project itself is on disk: the save counts.
            ShowWarningMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Le projet est enregistré, mais son back-up n'a pas pu être écrit:"))
                               + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        }
        // Puts back the name read before SaveBackup, also after a failed backup, so that later
        // saves still go to the project's own file.
        m_project.SetFileName(fileName);
    }
    return true;
}

bool TProjectCommands::RunSaveAs()
{
    const QString fileName = UiServices().ChooseFile(ProjectFileRequest(
        TFileDialogKind::Save, Tr(QT_TRANSLATE_NOOP("TMainForm", "Sauvegarder le projet sous")), DocumentsFolder()));
    if (fileName.isEmpty())
        return false;
    // Has to precede the write, as SaveToFile uses the project's own name.
    m_project.SetFileName(fileName);
    const bool saved = WriteProjectFile();
    m_host.UpdateCaption();
    m_history.Add(fileName, true);
    return saved;
}

void TProjectCommands::SaveProjectAs()
{
    RunSaveAs();
}
