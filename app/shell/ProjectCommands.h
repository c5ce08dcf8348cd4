#pragma once

#include "app/services/UiServices.h"

#include <QObject>
#include <QString>

class QAction;
class QWidget;
class THistory;
class TProject;

// What the project commands need of the window that owns them.
class TProjectCommandsHost
{
public:
    virtual ~TProjectCommandsHost() = default;

    // Parent of the dialogs the commands open.
    virtual QWidget *DialogParent() = 0;
    // Shows the "Actions" page of the window.
    virtual void SelectActionsPage() = 0;
    // Renews the window caption from the project.
    virtual void UpdateCaption() = 0;
    // Set while the new-project wizard exists.
    virtual void SetCreatingNewProject(bool value) = 0;
    // Closes and frees every live-control window at once.
    virtual void CloseLiveControlWindows() = 0;
    // Shows the new-project wizard modally; the wizard creates the project.
    virtual void ShowNewProjectWizard() = 0;
};

// Creating, opening, saving and closing the one project of the program, with
// the questions, messages, recent-files list and remembered folder they
// involve. The project is never created or freed here, only cleared and
// loaded, saved or closed.
class TProjectCommands : public QObject
{
    Q_OBJECT
public:
    TProjectCommands(TProject &project, THistory &history, TProjectCommandsHost &host, QObject *parent = nullptr);

    // True when no project is open afterwards.
    bool CloseProject();
    void NewProject();
    void OpenProjectDialog();
    void OpenProjectFile(const QString &fileName);
    // Opens FileName as a new project without a file (a backup, say).
    void OpenProjectCopy(const QString &fileName);
    // True when the project was saved.
    bool SaveProject();
    void SaveProjectAs();
    void CloseLiveControlWindows();
    // Whether the window may close.
    bool FormCloseQuery();

    // The commands' actions; each reports what its command throws. The
    // enabled states follow the project through UpdateActions.
    QAction *actNewProject;
    QAction *actOpenProject;
    QAction *actSaveProject;
    QAction *actSaveProjectAs;
    QAction *actCloseProject;
    QAction *actExit;
    // The file menu's "Enregistrer &sous...", which is never greyed.
    QAction *actSaveAsMenuItem;

    void UpdateActions();

    // The filter of the project file dialogs.
    static QString ProjectFileFilter();
    // An open or save dialog of project files starting in Folder.
    static TFileDialogRequest ProjectFileRequest(TFileDialogKind kind, const QString &title, const QString &folder);

signals:
    // actExit: the owner closes its window (which asks FormCloseQuery).
    void ExitRequested();

private:
    // Writes the project to its file, then a backup when wanted. A backup
    // that fails after the file is written is a warning, not a failed save.
    bool WriteProjectFile();
    // The save-as dialog and save; true when the project was saved.
    bool RunSaveAs();
    bool LoadProject(const QString &fileName);

    TProject &m_project;
    THistory &m_history;
    TProjectCommandsHost &m_host;
};
