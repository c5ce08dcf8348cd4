#pragma once

// The two action views of the main window's "Actions" page: VTA lists the
// actions in which a selected channel is the initiator, VTA_S those in which
// it is the subject. Each tree shows an item model of ActionNode rows (a
// heading per channel in the grouped style, actions alone in the simple
// style) behind a sorting proxy; the action column is painted as a red
// labelled arrow. The rows refer to channels and actions without owning them:
// whoever changes actions rebuilds the views; until then a row whose action
// was deleted shows nothing and hands out no action.

#include "app/shell/ActionNode.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QList>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class TSelection;

enum TActionViewStyle { vsGrouped, vsSimple };

// Roles every index of the action models answers, also through the proxy.
enum TActionViewRole : int {
    ActionKindRole = Qt::UserRole + 1, // TActionNodeKind as int
    ActionPointerRole,                 // the TChannelAction as quintptr
    ActionChannelRole,                 // the node's TChannel as quintptr
};

// The record behind an index of an action model or of a proxy over one.
ActionNode ActionNodeOfIndex(const QModelIndex &index);

// The name of a channel in the views: "<module full caption>. <channel full
// caption>" with module names shown, else "<address>. <channel full caption>".
QString ActionChannelName(const TChannel &channel, bool showModuleNames);
// The action text of column 1; "Action inconnue (%d)" with the code when the
// catalogue knows no action of that code for the subject.
QString ActionViewActionText(const TChannelAction &action);
// The text of a cell.
QString ActionViewText(const ActionNode &node, int column, bool showModuleNames);
// Bold cells: every cell of a heading; of an action row, column 0 when the
// node's channel is the action's initiator and column 2 when it is its subject
// (the arrow's text in column 1 is never bold).
bool ActionViewCellBold(const ActionNode &node, int column);
// The hint of a cell: the action's description in column 1 of an action row;
// empty elsewhere and for an action the catalogue does not know.
QString ActionViewHint(const ActionNode &node, int column);
// The name of the action's map; empty when the catalogue knows no action of
// that code for the subject.
QString ActionMapName(const TChannelAction &action);
// Channel order: the same bus address orders by channel index, otherwise the
// addresses as unsigned bytes; negative, zero or positive.
int CompareActionChannels(const TChannel &a, const TChannel &b);
// Sort order of two rows in a column (negative, zero or positive); texts are
// compared with Collator.
int VTACompareNodes(const ActionNode &a, const ActionNode &b, int column, const QCollator &collator);
// The smallest width of every column of a tree Width pixels wide: 30 %,
// rounded half to even.
int ActionViewMinimumColumnWidth(int treeWidth);
// The height of each pane when the actions panel is Height pixels high.
int ActionPaneHeight(int panelHeight);

// The rows of one view: top-level nodes, each with its children (only
// headings have children).
class TActionViewModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TActionViewModel(QObject *parent = nullptr);
    ~TActionViewModel() override;

    void Clear();
    // Appends Node at the top level, or under the heading Parent.
    QModelIndex AddNode(const ActionNode &node, const QModelIndex &parent = {});
    // Takes out a top-level node with its children.
    void RemoveNode(const QModelIndex &index);
    // The row's record; an action row whose action has left its channel's
    // list since (deleted, say) comes without action.
    ActionNode Node(const QModelIndex &index) const;
    bool HasNodes() const { return !m_rows.empty(); }
    // The names of the channels follow Value; every cell repaints.
    void SetShowModuleNames(bool value);
    bool GetShowModuleNames() const { return m_showModuleNames; }
    // Every cell changed (repaint).
    void Refresh();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TRow;
    TRow *RowOf(const QModelIndex &index) const;
    int RowNumber(const TRow *row) const;

    std::vector<std::unique_ptr<TRow>> m_rows;
    bool m_showModuleNames = false;
};

// Sorts the rows by VTACompareNodes under the current locale; equal rows
// keep their order.
class TActionViewProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QCollator m_collator;
};

// Paints the cells: the action column as a red arrow labelled with the
// cell's text, the other columns as text, bold by ActionViewCellBold.
class TActionViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// One action tree: the Delete key and the double click go to its owner;
// the selection stays on one level.
class TActionTree : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

    std::function<void()> DeleteKey;
    std::function<void()> DoubleClick;
    // The tree or its row area changed size.
    std::function<void()> Resized;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};

class TActionViews : public QWidget
{
    Q_OBJECT
public:
    // Selection is the main window's navigator selection; Action and Menu
    // find its commands and menus by name (the toolbar and the style button).
    TActionViews(TSelection &selection, std::function<QAction *(const QString &)> action,
                 std::function<QMenu *(const QString &)> menu, QWidget *parent = nullptr);
    ~TActionViews() override;

    TActionTree *Tree(TActionViewId view) const;
    TActionViewModel *Model(TActionViewId view) const;
    TActionViewProxy *Proxy(TActionViewId view) const;
    QCheckBox *ShowModuleNamesBox() const { return m_showModuleNames; }
    QSplitter *Panes() const { return m_splitActions; }

    // Both trees from the navigator's selection, in selection order; a module
    // brings every channel of it, the hub included.
    void RebuildActionViews();
    // Adds one channel's actions to both trees (both cleared first when Clear).
    void AddChannelActions(TChannel *channel, bool clear);
    // A heading without children goes; one with children is expanded.
    void ExpandOrRemoveGroup(TActionViewId view, const QModelIndex &group);
    // Empties both trees.
    void Clear();

    // The first selected node of VTA (VTA_S) is an action node.
    bool InitiatorActionSelected() const;
    bool SubjectActionSelected() const;
    // The selected nodes of a view, in the order they were selected.
    QList<ActionNode> SelectedNodes(TActionViewId view) const;
    bool HasFocus(TActionViewId view) const;
    // The column under the mouse pointer in the view; -1 when the pointer is
    // over no column of its rows.
    int ColumnUnderMouse(TActionViewId view) const;
    // The column at a point of the view's row area; -1 when none.
    int ColumnAt(TActionViewId view, QPoint viewportPos) const;
    // Selects, in VTA alone, every row of Action and scrolls to it (centred).
    void FocusActionNode(TChannelAction *action);
    // Either view has a top-level node.
    bool HasNodes() const;

    TActionViewStyle ActionViewStyle() const { return m_style; }
    // Stores the style, shows it on the style button and rebuilds the views.
    void SetActionViewStyle(TActionViewStyle style);
    // The check box without its change handling (no setting is written).
    void SetShowModuleNamesSilently(bool value);

    // A column of either view was resized: its width goes to the settings.
    void VTAColumnResize(int column, int width);
    // A view was resized: the minimum width of its columns follows, and the
    // action column takes the remaining width.
    void VTAResize();
    void VTA_SResize();
    // A node was added to one view's selection: the other view's goes.
    void VTAAddToSelection();
    void VTA_SAddToSelection();
    // The actions panel was resized.
    void pnlActionsResize();
    void BalanceActionPanes();

    // Double click and Delete key on either tree.
    std::function<void()> EditAction = [] {};
    std::function<void()> DeleteAction = [] {};
    // The selection of a view changed or the views were rebuilt.
    std::function<void()> SelectionChanged = [] {};

    // Column widths at start: VTA, VTA_S.
    static constexpr std::array<int, 3> InitiatorWidths{100, 432, 100};
    static constexpr std::array<int, 3> SubjectWidths{100, 309, 223};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TView;
    TView &View(TActionViewId view) const;
    void SetupView(TActionViewId view, QWidget *pane);
    void ResizeView(TActionViewId view);
    void FillActionColumn(TActionViewId view);
    void ClearOtherSelection(TActionViewId view);
    void TrackSelection(TActionViewId view, const QItemSelection &selected, const QItemSelection &deselected);
    void KeepOneLevel(TActionViewId view);
    bool FirstSelectedIsAction(TActionViewId view) const;
    void chkShowModuleNamesClick(bool checked);

    TSelection &m_selection;
    std::function<QAction *(const QString &)> m_action;
    std::unique_ptr<TView> m_views[2];
    QCheckBox *m_showModuleNames = nullptr;
    QToolButton *m_styleButton = nullptr;
    QSplitter *m_splitActions = nullptr;
    TActionViewStyle m_style = vsGrouped;
    int m_rebuilding = 0;
};
