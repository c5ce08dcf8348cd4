#pragma once

// The navigator tree of the main window (VT) with its commands, and the
// detector view (VTR): how modules and channels are shown, selected, renamed,
// sorted, filtered, dragged onto each other and found by operating them.
// The main window hosts both and hands them its selection, its commands and
// its menus; what belongs to the action views and action commands comes in
// through the hooks below.

#include "app/dialogs/CaptionDelegate.h"
#include "app/project/NavigatorNode.h"
#include "core/Enums.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class TChannel;
class TDetector;
class TModule;
class TNavigatorModel;
class TNavigatorProxy;
class TProject;
class TSelection;
struct TProjectLink;

// The cells of both trees: draws the indicator icons right-aligned in
// column 0 and measures every cell from its contents; the rename editor
// takes no more characters than the module's or channel's caption holds.
class TIndicatorDelegate : public TCaptionDelegate
{
    Q_OBJECT
public:
    // Online tells whether the lock indicator shows.
    TIndicatorDelegate(std::function<bool()> online, QObject *parent = nullptr);
    // The caption is drawn left of the marks (elided when the column is too
    // narrow for both), never under them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Room for the caption and the marks side by side.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Over a mark, its meaning as the legend gives it; elsewhere the cell's own hint.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Left edge of each indicator in a cell whose right edge is Right, in
    // drawing order.
    static std::vector<int> IndicatorPositions(int right, int count);
    // The width the marks take at the right of a cell, with the gap before them.
    static int IndicatorsWidth(int count);

private:
    std::vector<int> Indicators(const QModelIndex &index) const;

    std::function<bool()> m_online;
};

// The tree widget of the navigator: drags, the Delete key, the context menu
// and the double click go to its owner.
class TNavigatorTree : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    // The width column's rows need (for fitting the columns).
    using QTreeView::sizeHintForColumn;

    std::function<bool(const QModelIndex &target, Qt::DropAction action)> CanDrop;
    std::function<void(const QModelIndex &target, Qt::DropAction action)> Drop;
    std::function<void(const QPoint &globalPos)> ContextMenu;
    std::function<void()> DeleteKey;
    std::function<void()> DoubleClick;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class TNavigator : public QWidget
{
    Q_OBJECT
public:
    // Selection is the main window's; Action and Menu find its commands and
    // menus by name.
    TNavigator(TProject &project, TSelection &selection, std::function<QAction *(const QString &)> action,
               std::function<QMenu *(const QString &)> menu, QWidget *parent = nullptr);
    ~TNavigator() override;

    TNavigatorTree *Tree() const { return m_tree; }
    TNavigatorModel *Model() const { return m_model; }
    TNavigatorProxy *Proxy() const { return m_proxy; }

    // Hooks of the action views and action commands.
    std::function<void()> RebuildActionViews = [] {};
    // Whether a drop of Source on Target is accepted (copy or plain drop).
    std::function<bool(TChannel *source, TChannel *target, bool copy)> CanLinkChannels;
    std::function<void(TChannel *source, TChannel *target)> CopyChannelActions = [](TChannel *, TChannel *) {};
    std::function<void(TChannel *initiator, TChannel *subject)> AddActionBetween = [](TChannel *, TChannel *) {};
    // Shows the "Actions" page unless "Journal" is shown.
    std::function<void()> ShowActionsTab = [] {};
    // Recomputes the command states.
    std::function<void()> UpdateActions = [] {};
    // A module leaves: the detector and the search let go of it.
    std::function<void(const TModule *module)> OnModuleGone = [](const TModule *) {};

    // The tree from the project: the project node, its modules and channels.
    void RebuildNavigator();
    void Clear();
    void AddModuleNode(TModule *module, bool select, bool inBatch);
    // After modules added in a batch: sorts and filters the tree once and
    // brings Last (when given) into view.
    void FinishAddingModules(const TModule *last);
    // Takes the module out of the trees and out of the project (freed).
    void RemoveModule(TModule *module);
    // The project removed the module: its nodes go.
    void ModuleRemoved(TModule *module);
    void ApplyNodeFilter();
    void RefreshViews();
    void RefreshNavigator();
    void SetHideDisabledChannels(bool value);
    bool GetHideDisabledChannels() const;

    void SelectModuleNode(const TModule *module);
    void SelectChannelNode(const TChannel *channel);
    // Stores a name typed into either tree, writes the module's memory image
    // and refreshes the views.
    void RenameNode(const NavigatorNode &node, const QString &text);

    // Commands.
    void Rename();
    void ExpandAll();
    void CollapseAll();
    void DoubleClicked();
    void ContextPopup(const QPoint &globalPos);

    // Dragging: whether the drop on Target is accepted, the drop itself, and
    // the deferred work (the one-shot timer, 300 ms unless set otherwise).
    bool DragOver(const QModelIndex &target, Qt::DropAction action) const;
    void DragDrop(const QModelIndex &target, Qt::DropAction action);
    void FixDragAndDrop();
    QTimer *DragAndDropTimer() const { return m_dragDropTimer; }
    TChannel *DropSource() const { return m_dropSource; }
    TChannel *DropTarget() const { return m_dropTarget; }
    int DropEffect() const { return m_dropEffect; }

    // The first column's rows in tree order (a proxy index), for tests and the search.
    QModelIndex ViewIndexOf(const NavigatorNode &node) const;

private:
    void SelectionChanged();
    void KeepOneLevel();
    void SelectViewIndex(const QModelIndex &index);
    // Selects the node alone, opens its parents, shows the actions and scrolls to it.
    void RevealNode(const NavigatorNode &node);
    TChannel *SelectionSource() const;
    static TChannel *TargetChannel(const NavigatorNode &node);
    void ForgetModule(const TModule *module);
    void SortNow();
    // Each column as wide as its header and the rows shown need.
    void FitColumns();

    TProject &m_project;
    TSelection &m_selection;
    std::function<QAction *(const QString &)> m_action;
    std::function<QMenu *(const QString &)> m_menu;
    TNavigatorModel *m_model = nullptr;
    TNavigatorProxy *m_proxy = nullptr;
    TNavigatorTree *m_tree = nullptr;
    QTimer *m_dragDropTimer = nullptr;
    QTimer *m_widenTimer = nullptr; // the name column's width, once per turn after expanding
    TChannel *m_dropSource = nullptr;
    TChannel *m_dropTarget = nullptr;
    int m_dropEffect = 0;
    bool m_keepingOneLevel = false;
    bool m_fitPending = true; // the columns fit the contents when next shown

protected:
    void showEvent(QShowEvent *event) override;
};

// The detector page: the category filter, its two buttons, the title, the
// toolbar and the detector tree. While its page is shown (and the project is
// online) every channel that a module reports as operated is listed under its
// module, once.
class TDetectorView : public QWidget
{
    Q_OBJECT
public:
    TDetectorView(TProject &project, TNavigator &navigator, std::function<QAction *(const QString &)> action,
                  std::function<QMenu *(const QString &)> menu, QWidget *parent = nullptr);
    ~TDetectorView() override;

    QTreeView *Tree() const { return m_tree; }
    TNavigatorModel *Model() const { return m_model; }
    TDetector &Detector() const { return *m_detector; }
    // The widget the category filter frame goes into.
    QWidget *FilterPanel() const { return m_filterPanel; }

    // The category filter: the boxes of the category frame in FilterPanel().
    std::function<TModuleCategories()> GetFilter;
    std::function<void(TModuleCategories)> SetFilter;
    std::function<TChannelTypes()> GetChannelFilter;

    // Makes the navigator's page the active one.
    std::function<void()> ShowNavigatorPage;

    // The detector collects while its page is the active one.
    void SetPageActive(bool active);

    void ChannelDetected(TChannel *channel);
    void ModuleSeen(TModule *module);
    void AddDetectedChannel(TChannel *channel);
    void AddDetectedModule(TModule *module);
    void Clear();
    // The module's nodes go (a module that left the project).
    void RemoveModule(const TModule *module);

    // Commands.
    void ClearDetectedChannels();
    void RenameDetected();
    void JumpToProject();
    void SelectInNavigator();

private:
    TProject &m_project;
    TNavigator &m_navigator;
    std::function<QAction *(const QString &)> m_action;
    std::unique_ptr<TDetector> m_detector;
    TNavigatorModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QWidget *m_filterPanel = nullptr;
};
