#pragma once

#include "app/ProjectCommands.h"

#include <QMainWindow>
#include <memory>

class THistory;
class TProject;
class TWelcomePage;

// The program's main window as it stands today: the file menu with the
// project commands over the one project, and the recent-files list.
class TShellWindow : public QMainWindow, public TProjectCommandsHost
{
    Q_OBJECT
public:
    explicit TShellWindow(QWidget *parent = nullptr);
    ~TShellWindow() override;

    TProject &Project() { return *m_project; }
    TProjectCommands &Commands() { return *m_commands; }
    // Project information, while a project is open.
    QAction *actProjectInfo = nullptr;

    QWidget *DialogParent() override { return this; }
    void SelectActionsPage() override {}
    void UpdateCaption() override;
    void SetCreatingNewProject(bool value) override { m_creatingNewProject = value; }
    void CloseLiveControlWindows() override {}
    void ShowNewProjectWizard() override {}
    // "Ouvrir un projet back-up" from the backups folder, opened unsaved.
    void OpenBackup();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<TProject> m_project;
    std::unique_ptr<THistory> m_history;
    TProjectCommands *m_commands = nullptr;
    TWelcomePage *m_welcome = nullptr;
    bool m_creatingNewProject = false;
};
