#pragma once

#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;
class THistory;

// The "Départ" page: new project, open project, open backup (while automatic
// backups are on) and the recent projects of the history.
class TWelcomePage : public QWidget
{
    Q_OBJECT
public:
    TWelcomePage(THistory &history, QWidget *parent = nullptr);

    QPushButton *btnNewProject = nullptr;
    QPushButton *btnOpenProject = nullptr;
    QWidget *pnlOpenBackup = nullptr;
    QPushButton *btnOpenBackup = nullptr;
    QListWidget *lstRecent = nullptr;
    QPushButton *btnClearRecentProjects = nullptr;
    QPushButton *btnOpen = nullptr;

    // What the page's commands run; the owner binds them.
    std::function<void()> OnNewProject;
    std::function<void()> OnOpenProject;
    std::function<void()> OnOpenBackup;
    std::function<void(const QString &fileName)> OnOpenFile;

    // Refills the list from the history, newest first.
    void RefreshRecentList();
    // The backup panel follows the automatic-backup setting, "Tout &effacer"
    // the list.
    void UpdateVisibility();

    void btnOpenClick();
    void btnClearRecentProjectsClick();

private:
    THistory &m_history;
};
