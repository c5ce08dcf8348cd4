/*
 * Assembles the main window around one project: a file menu, the recent-files list and a welcome
 * page, all driving the same command object. Menu actions and welcome page callbacks lead into the
 * commands, and the project's open and close events come back to refresh the actions and the
 * caption. Closing the window first asks the commands for permission.
 */
#include "app/ShellWindow.h"

#include "app/AppServices.h"
#include "app/History.h"
#include "app/Project.h"
#include "app/ProjectInfoDialog.h"
#include "app/UiServices.h"
#include "app/WelcomePage.h"
#include "bus/Diagnostics.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>

TShellWindow::TShellWindow(QWidget *parent)
    : QMainWindow(parent), m_project(std::make_unique<TProject>())
{
    resize(1024, 700);
    QMenu *file = menuBar()->addMenu(tr("Fichier"));
    QMenu *recent = new QMenu(tr("Ouvrir &récent"), file);
    // The order is fixed by the arguments: the history needs the recent menu, and the commands
    // need the history.
    m_history = std::make_unique<THistory>(recent, *ApplicationSettings);
    m_commands = new TProjectCommands(*m_project, *m_history, *this, this);

    file->addAction(m_commands->actNewProject);
    file->addAction(m_commands->actOpenProject);
    file->addMenu(recent);
    file->addSeparator();
    file->addAction(m_commands->actSaveProject);
    file->addAction(m_commands->actSaveAsMenuItem);
    file->addAction(m_commands->actCloseProject);
    file->addSeparator();
    actProjectInfo = file->addAction(tr("&Info"));
    actProjectInfo->setShortcut(QKeySequence(Qt::Key_F12));
    connect(actProjectInfo, &QAction::triggered, this, [this] {
        TProjectInfoDialog dialog(*m_project, this);
        dialog.exec();
    });
    file->addSeparator();
    file->addAction(m_commands->actExit);
    m_history->UpdateMenu();

    m_welcome = new TWelcomePage(*m_history, this);
    setCentralWidget(m_welcome);
    m_welcome->OnNewProject = [this] { m_commands->NewProject(); };
    m_welcome->OnOpenProject = [this] { m_commands->OpenProjectDialog(); };
    m_welcome->OnOpenBackup = [this] { OpenBackup(); };
    m_welcome->OnOpenFile = [this](const QString &fileName) { m_commands->OpenProjectFile(fileName); };
    // Keeps the list on the welcome page in step with the history.
    m_history->OnChange = [this](THistory &) { m_welcome->RefreshRecentList(); };
    m_welcome->RefreshRecentList();

    m_history->OnOpen = [this](QAction *, const QString &fileName) {
        ReportExceptions([&] { m_commands->OpenProjectFile(fileName); });
    };
    // Exit takes the same way as the title bar's close button, so closeEvent puts its question in
    // both cases.
    connect(m_commands, &TProjectCommands::ExitRequested, this, &QWidget::close);
    // One handler serves opening and closing, because it reads the current state from the project.
    // It is also called once by hand below, to set the actions and the caption before the first
    // event.
    auto changed = [this](TProject *) {
        m_commands->UpdateActions();
        actProjectInfo->setEnabled(m_project->GetOpened());
        UpdateCaption();
    };
    m_project->OnOpen = changed;
    m_project->OnClose = changed;
    changed(m_project.get());
}

// The members are destroyed after this body has run. The callbacks capture this window, so they
// are removed first; otherwise a project closing during its own destruction could call into a
// window being taken apart.
TShellWindow::~TShellWindow()
{
    m_project->OnOpen = nullptr;
    m_project->OnClose = nullptr;
}

void TShellWindow::OpenBackup()
{
    const QString fileName = UiServices().ChooseFile(
        TProjectCommands::ProjectFileRequest(TFileDialogKind::Open, tr("Ouvrir un projet back-up"), BackupsFolder()));
    // An empty name means that nothing was chosen.
    if (!fileName.isEmpty())
        m_commands->OpenProjectCopy(fileName);
}

// Without a project the title is "Tarnwell"; with one saved as "maison.tnp" it is "Tarnwell -
// maison.tnp", without the folder.
void TShellWindow::UpdateCaption()
{
    QString caption = QStringLiteral("Tarnwell");
    if (m_project->GetOpened()) {
        const QString fileName = m_project->GetFileName();
        caption += QStringLiteral(" - ")
            + (fileName.isEmpty() ? tr("Projet non sauvegardé") : QFileInfo(fileName).fileName());
    }
    setWindowTitle(caption);
}

void TShellWindow::closeEvent(QCloseEvent *event)
{
    // Starts as false, so a query that ends in an exception leaves the window open.
    bool canClose = false;
    ReportExceptions([&] { canClose = m_commands->FormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}
