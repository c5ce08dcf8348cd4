/*
 * Builds the start page from three titled command buttons and a list of recent files, and turns
 * clicks into calls of the callbacks its owner binds. Each click handler runs inside
 * ReportExceptions. The list is a copy of the history's entries, so the commands here change the
 * history first and then call RefreshRecentList, which refills the list and updates which controls
 * show. A change made to the history elsewhere appears only after another such call.
 */
#include "app/shell/WelcomePage.h"

#include "app/services/AppServices.h"
#include "app/shell/History.h"
#include "app/shell/LazyIcon.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One entry of the page: a titled button and its explanation.
QWidget *Entry(QPushButton *&button, const QString &title, const QString &text, QStyle::StandardPixmap icon,
               const std::function<void()> &run)
{
    // The panel starts without a parent; the page's layout adopts it when the constructor adds it.
    auto *panel = new QWidget;
    auto *layout = new QHBoxLayout(panel);
    // The style's picture, taken when the button is first laid out.
    button = new QPushButton(LazyStandardIcon(panel->style(), icon), title);
    button->setFlat(true);
    button->setIconSize(QSize(32, 32));
    QFont font = button->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    button->setFont(font);
    // The lambda copies run, because the parameter refers to a temporary that is gone once the
    // constructor's statement ends.
    QObject::connect(button, &QPushButton::clicked, button, [run] { ReportExceptions(run); });
    layout->addWidget(button);
    layout->addWidget(new QLabel(text), 1);
    return panel;
}

} // namespace

TWelcomePage::TWelcomePage(THistory &history, QWidget *parent) : QWidget(parent), m_history(history)
{
    auto *layout = new QVBoxLayout(this);
    // The callback is tested at the click, not here, so the owner can bind it after construction;
    // unbound, the button does nothing.
    layout->addWidget(Entry(btnNewProject, tr("Nouveau projet"), tr("Créez un nouveau projet avec l'assistant."),
                            QStyle::SP_FileIcon, [this] { if (OnNewProject) OnNewProject(); }));
    layout->addWidget(Entry(btnOpenProject, tr("Ouvrir un projet"), tr("Ouvrir un fichier Tarnwell existant."),
                            QStyle::SP_DialogOpenButton, [this] { if (OnOpenProject) OnOpenProject(); }));
    pnlOpenBackup = Entry(btnOpenBackup, tr("Ouvrir back-up"), tr("Ouvrez un back-up du fichier de projet."),
                          QStyle::SP_DriveHDIcon, [this] { if (OnOpenBackup) OnOpenBackup(); });
    layout->addWidget(pnlOpenBackup);

    auto *title = new QLabel(tr("Projets récents"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    lstRecent = new QListWidget;
    layout->addWidget(lstRecent, 1);
    btnClearRecentProjects = new QPushButton(tr("Tout &effacer"));
    btnOpen = new QPushButton(tr("&Ouvrir"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClearRecentProjects);
    buttons->addWidget(btnOpen);
    layout->addLayout(buttons);

    connect(btnOpen, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnOpenClick(); }); });
    connect(lstRecent, &QListWidget::itemDoubleClicked, this, [this] { ReportExceptions([this] { btnOpenClick(); }); });
    connect(btnClearRecentProjects, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnClearRecentProjectsClick(); }); });
    // This comes last because it uses the list, the backup panel and the clear button, which must
    // all exist by then.
    RefreshRecentList();
}

void TWelcomePage::RefreshRecentList()
{
    lstRecent->clear();
    for (int i = 0; i < m_history.Count(); ++i)
        lstRecent->addItem(m_history.GetItem(i));
    UpdateVisibility();
}

void TWelcomePage::UpdateVisibility()
{
    // Without settings the panel stays hidden. The setting is read only here, so a change to it
    // needs another call.
    pnlOpenBackup->setVisible(ApplicationSettings && ApplicationSettings->GetAutoBackup());
    // Counts the rows of the list, not the history, so the list must be refilled first.
    btnClearRecentProjects->setVisible(lstRecent->count() > 0);
}

void TWelcomePage::btnOpenClick()
{
    const QListWidgetItem *item = lstRecent->currentItem();
    if (!item)
        return;
    // The text is copied because refilling the list deletes its items, and the name must outlive
    // that.
    const QString fileName = item->text();
    if (QFileInfo::exists(fileName)) {
        if (OnOpenFile)
            OnOpenFile(fileName);
    } else if (AskConfirmation(tr("Ce fichier n'existe plus. Voulez-vous l'effacer de la liste des fichiers récents?")) == mrYes) {
        // Reached only for a missing file and a yes; any other answer keeps the entry.
        m_history.Remove(fileName);
        RefreshRecentList();
    }
}

void TWelcomePage::btnClearRecentProjectsClick()
{
    if (AskConfirmation(tr("Voulez-vous effacer la liste des projets ouverts récents?")) != mrYes)
        return;
    m_history.Clear();
    RefreshRecentList();
}
