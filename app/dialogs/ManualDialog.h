#pragma once

// The manuals window: the installer manuals and guides of the product range,
// by module, each opened in the user's browser in English, Dutch or French.
// The list is read by a TManualThread while the window shows a waiting
// panel; once loaded it stays for the program run. There is one window,
// shown without blocking (ShowManualDialog).
//
// What a manual opens comes from a downloaded list, so only two kinds of
// target are ever handed to the desktop: http and https addresses, and
// existing .html, .htm or .pdf files inside the program's "Manuals" or
// "LCD Icons" folders. Anything else gives the error box.

#include "app/dialogs/ManualList.h"
#include "app/dialogs/ManualThread.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QDomElement>
#include <QUrl>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QMenu;
class QNetworkAccessManager;
class QTimer;
class QTreeView;

// The language of the running program (VersionInfo); French, the build's
// own, when it cannot be told.
TManualLanguage ProgramManualLanguage();

// The address to hand to the desktop for Target: an http or https address
// as it is; a file, after its links and ".." are resolved, when it exists,
// is a regular file ending in .html, .htm or .pdf and lies inside the
// "Manuals" or "LCD Icons" folder of ProgramFolder. Empty for anything else.
QUrl ManualTargetUrl(const QString &target, const QString &programFolder);

// The manuals tree: a manual or a category per row; column 0 the name,
// column 1 the "Vue" button's cell.
class TManualTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 24; // a "Vue" button is one row high

    explicit TManualTreeModel(QObject *parent = nullptr);
    ~TManualTreeModel() override;

    // Shows Root's children (the old tree, with its buttons, goes).
    void SetRoot(std::unique_ptr<TManualNode> root);
    TManualNode &Root() { return *m_root; }
    TManualNode *Node(const QModelIndex &index) const;
    QModelIndex IndexOf(const TManualNode &node, int column) const;

    static QString VTMGetText(const TTreeData &data, int column);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::unique_ptr<TManualNode> m_root;
};

class TManualDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int SubjectWidth = 700;         // beside a vertical scroll bar
    static constexpr int SubjectWidthNoScroll = 717; // without one
    static constexpr int ButtonColumnWidth = 100;

    // Fills the module selection ("Tout", "Général", the supported models
    // in alphabetical order) with "Tout" chosen; nothing is loaded yet.
    explicit TManualDialog(QWidget *owner = nullptr, TManualSources sources = DefaultManualSources());
    ~TManualDialog() override;

    // Starts loading unless the list is loaded or loading.
    void FormShow();
    // Shows the list (or the failure panel) once the thread is done.
    void tmrCheckForXMLTimer();
    // Back to "Tout" with the tree rebuilt, when loaded.
    void FormClose();
    void cbModuleChange();
    void FillTree();
    // The language menu of the manual whose "Vue" button is Button.
    void ViewButtonClick(QAbstractButton *button);
    void AddLanguageItem(const QString &caption, const QString &target);
    // Opens the entry's target: online when the list was downloaded and the
    // web site answers, else from disk; the error box when neither.
    void LanguageItemClick(QAction *item);

    bool Loaded() const { return m_loaded; }
    const TManualThread *Thread() const { return m_thread.get(); }
    TManualTreeModel *Model() const { return m_model; }
    const TManualSources &Sources() const { return m_sources; }
    int NodeCount() const { return m_nodeCount; }

    QWidget *pnlLoadingManuals = nullptr;
    QWidget *pnlNoManuals = nullptr;
    QWidget *pnlHasManuals = nullptr;
    // Why the lists could not be read, on the failure panel.
    QLabel *lblNoManualsReason = nullptr;
    QPushButton *btnClose = nullptr;
    QComboBox *cbModule = nullptr;
    QTreeView *VTM = nullptr;
    QMenu *popupMenu = nullptr;
    QTimer *tmrCheckForXML = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing the window (close box, Escape) comes here.
    void done(int result) override;

private:
    // The "Sujet" column leaves room for a vertical scroll bar.
    void VTMAfterPaint();
    void AddViewButtons(TManualNode &node);
    TManualFilter CurrentFilter() const;
    // Asks the list's web server for a HEAD answer; Then runs with the
    // outcome once it answers, fails or times out.
    void IsSiteReachable(std::function<void(bool reachable)> then);
    void OpenTarget(const QString &target, bool reachable);

    const TManualSources m_sources;
    const TManualLanguage m_language;
    TManualTreeModel *m_model = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<TManualThread> m_thread;
    QDomElement m_root;
    bool m_loaded = false;
    int m_nodeCount = 0;
};

// The opener of actManuals: makes the one window on first use (owned by the
// main window) and shows it without blocking.
void ShowManualDialog(QWidget *owner);
