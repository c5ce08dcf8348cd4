/*
 * Shows the project's modules and channels as a filtered, sorted tree, and the channels heard on
 * the bus as a second tree beside it. A change of selection in the main tree is first cut down to
 * one kind of node, then copied into the shared selection, from which the action views and
 * commands are refreshed. The main tree works on proxy indexes while lookups in its model give
 * source indexes, so these are mapped before the view gets them. Drops are recorded and carried
 * out a moment later by a timer. Picks and renames in the detector tree go through the navigator,
 * so both trees take the same path. Nodes, selection and pending drops refer to modules by plain
 * pointer, so a module has to be forgotten here before it goes away.
 */
#include "app/shell/Navigator.h"

#include "app/shell/ActionCommands.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "app/dialogs/TreeLegendForm.h"
#include "app/shell/Selection.h"
#include "app/shell/NavigatorIndicators.h"
#include "app/shell/NavigatorModel.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "core/Channel.h"
#include "core/Detector.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <exception>

namespace {

// Looks texts up in the "TMainForm" context, the same one the QT_TRANSLATE_NOOP marks below use.
// With another context the lookup would miss and the French source text would be shown.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

// Runs a handler at the event loop's boundary: a failure is shown, never passed on.
template <typename F>
void Guarded(F &&handler)
{
    // Exceptions that do not derive from std::exception still pass through. The message is read as
    // UTF-8, so throwers must encode accents that way.
    try {
        handler();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TIndicatorDelegate

TIndicatorDelegate::TIndicatorDelegate(std::function<bool()> online, QObject *parent)
    : TCaptionDelegate([](const QModelIndex &index) { return CaptionLimit(NodeOfIndex(index)); }, parent),
      m_online(std::move(online))
{
}

// Lays the marks out from right to left: index 0 is the rightmost. The right argument is the edge
// just past the cell, hence the callers' rect.right() + 1. If images were 16 wide and right were
// 200, two marks would start at 176 and 156.
std::vector<int> TIndicatorDelegate::IndicatorPositions(int right, int count)
{
    std::vector<int> positions;
    const int width = TNavigatorImages::OptionsImageWidth;
    for (int i = 0, x = right - width - 8; i < count; ++i, x -= width + 4)
        positions.push_back(x);
    return positions;
}

// Must agree with IndicatorPositions: the result reaches from the cell's edge to 4 pixels before
// the leftmost mark. With images 16 wide, two marks need 2 * 20 + 8 = 48, which is the 44 up to
// the leftmost mark plus that gap of 4.
int TIndicatorDelegate::IndicatorsWidth(int count)
{
    return count > 0 ? count * (TNavigatorImages::OptionsImageWidth + 4) + 8 : 0;
}

// Marks belong to the name column; other columns and the project node have none. The online state
// matters to channels alone, and an empty callback counts as offline.
std::vector<int> TIndicatorDelegate::Indicators(const QModelIndex &index) const
{
    if (index.column() != 0)
        return {};
    const NavigatorNode node = NodeOfIndex(index);
    if (const TModule *module = node.Module())
        return ModuleIndicators(*module);
    if (const TChannel *channel = node.Channel())
        return ChannelIndicators(*channel, m_online && m_online());
    return {};
}

void TIndicatorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::vector<int> indicators = Indicators(index);
    // Leaving here also protects positions.back() below, which needs at least one mark.
    if (indicators.empty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // QRect::right() is the last pixel inside the cell, so one is added to get the edge that
    // IndicatorPositions expects.
    const std::vector<int> positions = IndicatorPositions(option.rect.right() + 1, static_cast<int>(indicators.size()));
    // The row's background and selection span the whole cell; the caption
    // stops before the leftmost mark.
    QStyleOptionViewItem panel(option);
    initStyleOption(&panel, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Drawn first and over the full cell, because the caption below is painted with a shortened
    // rectangle and would leave the part under the marks without its selection colour.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    QStyleOptionViewItem caption(option);
    // In a column too narrow for the marks, the maximum with the left edge gives a rectangle of
    // width 0 instead of a negative one. Otherwise, with the leftmost mark at 156, the caption's
    // last pixel is 151.
    caption.rect.setRight(std::max(option.rect.left(), positions.back() - 4) - 1);
    QStyledItemDelegate::paint(painter, caption, index);
    const int size = TNavigatorImages::OptionsImageWidth;
    for (std::size_t i = 0; i < indicators.size(); ++i)
        TNavigatorImages::OptionsImage(indicators[i]).paint(painter, QRect(positions[i], option.rect.top(), size, size));
}

QSize TIndicatorDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Measured from the caption and picture: the model's size hint only
    // fixes the row height.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget);
    size.setHeight(18);
    // The marks' share is added so that a column sized by sizeHintForColumn, as in FitColumns, has
    // room for caption and marks together.
    size.rwidth() += IndicatorsWidth(static_cast<int>(Indicators(index).size()));
    return size;
}

// Shows a mark's own hint when the pointer is on one. Elsewhere on the cell, or when the mark has
// no hint text, the base class decides on the tooltip.
bool TIndicatorDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const std::vector<int> indicators = Indicators(index);
        const std::vector<int> positions =
            IndicatorPositions(option.rect.right() + 1, static_cast<int>(indicators.size()));
        for (std::size_t i = 0; i < indicators.size(); ++i) {
            // The hit area is 2 pixels wider than the image on both sides. Marks are spaced by
            // image width plus 4, so neighbouring areas touch without overlapping. Handing the
            // same rectangle to showText makes the tip go away once the pointer leaves the mark.
            const QRect mark(positions[i] - 2, option.rect.top(), TNavigatorImages::OptionsImageWidth + 4,
                             option.rect.height());
            if (!mark.contains(event->pos()))
                continue;
            const QString hint = OptionsImageHint(indicators[i]);
            if (hint.isEmpty())
                break;
            QToolTip::showText(event->globalPos(), hint, view ? view->viewport() : nullptr, mark);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---------------------------------------------------------------------------
// TNavigatorTree

void TNavigatorTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that started in this tree are let in, since a drop is interpreted through the
    // current selection and not through the dragged data.
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Asks CanDrop again at each move, with the action proposed at that moment, so the cursor follows
// both the row below it and a modifier key pressed on the way. Beside the rows the target is an
// invalid index, which the hook has to handle.
void TNavigatorTree::dragMoveEvent(QDragMoveEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    const Qt::DropAction action = event->proposedAction();
    if (event->source() == this && CanDrop && CanDrop(target, action))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TNavigatorTree::dropEvent(QDropEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    // The action has to be read here, before it is overwritten below, because it tells a link from
    // a copy.
    if (Drop)
        Drop(target, event->dropAction());
    // The drop links channels; nothing is moved, so the dragged rows stay.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TNavigatorTree::keyPressEvent(QKeyEvent *event)
{
    // While a name is being edited, Delete belongs to the text and must not remove a module.
    if (event->key() == Qt::Key_Delete && DeleteKey && state() != EditingState) {
        DeleteKey();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TNavigatorTree::contextMenuEvent(QContextMenuEvent *event)
{
    // The tree has no menu of its own.
    event->accept();
    if (ContextMenu)
        ContextMenu(event->globalPos());
}

void TNavigatorTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class goes first, so its own handling of the click is finished before the hook
    // reads the selection. The hook also runs for a double click beside the rows and therefore
    // gets no index.
    QTreeView::mouseDoubleClickEvent(event);
    if (DoubleClick)
        DoubleClick();
}

// ---------------------------------------------------------------------------
// TNavigator

TNavigator::TNavigator(TProject &project, TSelection &selection, std::function<QAction *(const QString &)> action,
                       std::function<QMenu *(const QString &)> menu, QWidget *parent)
    : QWidget(parent), m_project(project), m_selection(selection), m_action(std::move(action)), m_menu(std::move(menu))
{
    setObjectName(QStringLiteral("VTPanel"));
    // The default rule for which channels may be linked. It can be replaced; if it is emptied,
    // DragOver refuses every drop.
    CanLinkChannels = &TActionCommands::CanLinkChannels;

    m_model = new TNavigatorModel(project, TNavigatorModel::TKind::Navigator, this);
    m_model->OnRename = [this](const NavigatorNode &node, const QString &text) { RenameNode(node, text); };
    m_proxy = new TNavigatorProxy(this);
    m_proxy->setSourceModel(m_model);

    m_tree = new TNavigatorTree(this);
    m_tree->setObjectName(QStringLiteral("VT"));
    // The view sees proxy indexes from here on. Setting the model also gives the view its
    // selection model, so the connection to selectionChanged further down has to come after this.
    m_tree->setModel(m_proxy);
    m_tree->setItemDelegate(new TIndicatorDelegate([this] { return m_project.GetOnline(); }, m_tree));
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click does not open the editor, because it is used to add an action to the channel.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_tree->setUniformRowHeights(true);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    // A drag without a modifier key thus arrives in DragDrop as a move, which links two channels;
    // a copy action copies the actions of one channel to the other.
    m_tree->setDefaultDropAction(Qt::MoveAction);
    m_tree->setSortingEnabled(true);
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->setSortIndicatorShown(true);
    m_tree->sortByColumn(1, Qt::AscendingOrder);
    // Starting widths, kept until FitColumns measures the real contents.
    const int widths[6] = {250, 100, 70, 60, 40, 20};
    for (int column = 0; column < 6; ++column)
        m_tree->setColumnWidth(column, widths[column]);
    m_tree->setColumnHidden(4, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    m_tree->CanDrop = [this](const QModelIndex &target, Qt::DropAction a) { return DragOver(target, a); };
    m_tree->Drop = [this](const QModelIndex &target, Qt::DropAction a) { DragDrop(target, a); };
    m_tree->ContextMenu = [this](const QPoint &pos) { ContextPopup(pos); };
    // Goes through the action and not straight to the removal, so the key does nothing while the
    // action is disabled.
    m_tree->DeleteKey = [this] {
        if (QAction *remove = m_action(QStringLiteral("actRemoveModule")))
            remove->trigger();
    };
    m_tree->DoubleClick = [this] { Guarded([this] { DoubleClicked(); }); };
    // The order matters: KeepOneLevel prunes the view's selection, then SelectionChanged copies
    // what is left. The pruning triggers this handler again from within; that inner run finds rows
    // of one kind and stops at the m_keepingOneLevel test, and the outer run does the copying
    // once.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        KeepOneLevel();
        SelectionChanged();
    });

    // Channels opened later widen the name column when theirs do not fit.
    // The width is measured once per turn of the event loop: "Tout
    // développer" opens every module in one layout and the tree reports each
    // of them, and a measure per module would read the names of the whole
    // tree once for every module.
    m_widenTimer = new QTimer(this);
    m_widenTimer->setSingleShot(true);
    m_widenTimer->setInterval(0);
    connect(m_widenTimer, &QTimer::timeout, this, [this] {
        if (!m_tree->isVisible())
            return;
        // The column is widened but not narrowed here, so a larger width chosen by the user stays.
        const int wanted = m_tree->sizeHintForColumn(0);
        if (wanted > m_tree->columnWidth(0))
            m_tree->setColumnWidth(0, wanted);
    });
    // Starting a timer that is already running restarts it, so a burst of expanded signals ends in
    // a single measurement.
    connect(m_tree, &QTreeView::expanded, this, [this] {
        if (m_tree->isVisible())
            m_widenTimer->start();
    });

    // Separates the drop from its effect: DragDrop notes the pair and returns, and FixDragAndDrop
    // acts 300 ms later from the event loop, when the drop event is over.
    m_dragDropTimer = new QTimer(this);
    m_dragDropTimer->setObjectName(QStringLiteral("tmrFixDragAndDrop"));
    m_dragDropTimer->setSingleShot(true);
    m_dragDropTimer->setInterval(300);
    connect(m_dragDropTimer, &QTimer::timeout, this, [this] { Guarded([this] { FixDragAndDrop(); }); });

    // The band on top of the module menu that names the size of a group.
    if (QMenu *moduleMenu = m_menu(QStringLiteral("pmModule"))) {
        auto *band = new QLabel(moduleMenu);
        band->setObjectName(QStringLiteral("miModuleGroupLabel"));
        band->setFixedHeight(24);
        band->setContentsMargins(3, 3, 3, 3);
        band->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        band->setStyleSheet(QStringLiteral("background-color: rgb(77,116,168); color: white; font-weight: bold; "
                                           "font-size: 9pt;"));
        // Stays hidden until ContextPopup, which finds it by this object name, sees more than one
        // module selected.
        auto *group = new QWidgetAction(moduleMenu);
        group->setObjectName(QStringLiteral("miModuleGroup"));
        group->setDefaultWidget(band);
        group->setVisible(false);
        // For an empty menu value(0) is null, and insertAction then appends the band instead of
        // inserting it before an entry.
        moduleMenu->insertAction(moduleMenu->actions().value(0), group);
    }
    // Action states are brought up to date just before a menu opens, since they may depend on more
    // than the last change of selection.
    for (const char *name : {"pmModule", "pmChannel"})
        if (QMenu *popup = m_menu(QLatin1String(name)))
            connect(popup, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

    const std::pair<const char *, void (TNavigator::*)()> commands[] = {
        {"actRename", &TNavigator::Rename},
        {"actExpandAll", &TNavigator::ExpandAll},
        {"actCollapseAll", &TNavigator::CollapseAll},
    };
    // Commands the window does not supply are skipped. The handler is captured by an initialiser
    // because a name from a structured binding cannot be captured directly in every language
    // version.
    for (const auto &[name, handler] : commands)
        if (QAction *command = m_action(QLatin1String(name)))
            connect(command, &QAction::triggered, this, [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
}

TNavigator::~TNavigator() = default;

// The shared selection holds plain module and channel pointers, so it is emptied explicitly and
// does not depend on the view reporting a change.
void TNavigator::Clear()
{
    m_model->Clear();
    m_selection.Clear();
}

// Repeats the sort with the column and direction the header shows, so rows added since then move
// to their place without changing the user's choice.
void TNavigator::SortNow()
{
    m_proxy->sort(m_tree->header()->sortIndicatorSection(), m_tree->header()->sortIndicatorOrder());
}

// Fills the tree from the project, with painting off and modules added in batch mode, so filter,
// sort and scroll run once at the end instead of once per module. The project node ends up
// selected, which leaves the shared selection without modules or channels.
void TNavigator::RebuildNavigator()
{
    m_tree->setUpdatesEnabled(false);
    m_model->ResetToProject();
    for (int i = 0; i < m_project.Modules().GetCount(); ++i)
        AddModuleNode(m_project.Modules().GetItem(i), false, true);
    // This index is used before filtering and sorting, as a plain index should not be kept across
    // changes to the proxy.
    const QModelIndex root = m_proxy->mapFromSource(m_model->ProjectIndex());
    m_tree->expand(root);
    SelectViewIndex(root);
    ApplyNodeFilter();
    SortNow();
    m_tree->scrollTo(m_proxy->index(0, 0), QAbstractItemView::PositionAtCenter);
    m_tree->setUpdatesEnabled(true);
    // A hidden tree has no useful size to measure yet; the flag then leaves the fitting to
    // showEvent.
    m_fitPending = true;
    if (isVisible())
        FitColumns();
}

void TNavigator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the tree has its size: the rows it shows decide the widths.
    if (m_fitPending)
        QTimer::singleShot(0, this, [this] {
            // Tested again because a rebuild may have fitted the columns between the show event
            // and this turn of the event loop.
            if (m_fitPending)
                FitColumns();
        });
}

// Gives each column but the last the larger of its caption's width and its contents' width. A
// hidden column is sized too, so its width is ready when it is shown.
void TNavigator::FitColumns()
{
    m_fitPending = false;
    QHeaderView *header = m_tree->header();
    const int last = m_proxy->columnCount() - 1;
    for (int column = 0; column < last; ++column) {
        // The header's own hint is 0 for a hidden column (the serial number
        // outside advanced mode), so its caption is measured here.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = column;
        option.text = m_proxy->headerData(column, Qt::Horizontal).toString();
        QSize caption = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        // Makes room for the sort arrow, taken as about as wide as the caption is high. A caption
        // of 60 by 20 with a margin of 4 becomes 84 wide; contents 250 wide would still win.
        if (header->isSortIndicatorShown())
            caption.rwidth() += caption.height() + header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        m_tree->setColumnWidth(column, std::max(caption.width(), m_tree->sizeHintForColumn(column)));
    }
}

// With inBatch set, the node is added without scrolling, sorting or filtering, and the caller has
// to finish with FinishAddingModules or with those steps itself, as RebuildNavigator does. The
// module must not be null.
void TNavigator::AddModuleNode(TModule *module, bool select, bool inBatch)
{
    // A module without a name takes the name of its type before the node is made, so the row is
    // not blank.
    if (module->GetCaption().isEmpty())
        module->SetCaption(GetModuleInfo(module->GetTypeId()).GetName());
    const QModelIndex added = m_model->AddModule(module);
    // If the filter hides the new node, the mapped index is invalid and SelectViewIndex leaves the
    // selection as it was.
    if (select)
        SelectViewIndex(m_proxy->mapFromSource(added));
    if (!inBatch) {
        m_tree->scrollTo(m_proxy->mapFromSource(added), QAbstractItemView::PositionAtCenter);
        SortNow();
        ApplyNodeFilter();
    }
}

// Closes a series of AddModuleNode calls made in batch mode. A null module, or one the filter
// hides, means no scrolling. The index is looked up after sorting and filtering, when its position
// is final.
void TNavigator::FinishAddingModules(const TModule *last)
{
    SortNow();
    ApplyNodeFilter();
    if (last)
        if (const QModelIndex index = m_proxy->mapFromSource(m_model->FindModule(last)); index.isValid())
            m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Removes the pointers to the module and its channels from the shared selection and from a drop
// still waiting for its timer. The channels are asked for their parent, so they must still exist
// when this runs.
void TNavigator::ForgetModule(const TModule *module)
{
    auto ofModule = [module](TChannel *channel) { return channel && channel->GetParent() == module; };
    std::erase(m_selection.Modules, const_cast<TModule *>(module));
    std::erase_if(m_selection.Channels, ofModule);
    // One end in the departing module is enough to cancel the whole drop, since the other end
    // alone names no pair.
    if (ofModule(m_dropSource) || ofModule(m_dropTarget)) {
        m_dropSource = nullptr;
        m_dropTarget = nullptr;
    }
    OnModuleGone(module);
}

// The order is fixed: the node goes first, then the pointers, and the module leaves the project
// last, because ForgetModule still reads its channels. The action views are rebuilt from the
// pruned selection.
void TNavigator::RemoveModule(TModule *module)
{
    m_model->RemoveModule(module);
    ForgetModule(module);
    m_project.Modules().Remove(module);
    RebuildActionViews();
}

// The same clean-up as RemoveModule without touching the project's list, for a caller that takes
// the module out itself. The module's channels must still be readable during the call.
void TNavigator::ModuleRemoved(TModule *module)
{
    m_model->RemoveModule(module);
    ForgetModule(module);
    RebuildActionViews();
}

void TNavigator::ApplyNodeFilter()
{
    for (const TChannel *channel : m_selection.Channels)
        if (!m_proxy->IsNodeVisible(NavigatorNode::ForChannel(const_cast<TChannel *>(channel)))) {
            // Clearing reaches SelectionChanged at once, which empties the very list this loop
            // walks, so the loop must be left immediately. One hidden channel is enough to drop
            // the whole selection, and this happens before the proxy hides the row.
            m_tree->selectionModel()->clearSelection();
            break;
        }
    m_proxy->Refilter();
}

void TNavigator::RefreshViews()
{
    m_tree->setUpdatesEnabled(false);
    ApplyNodeFilter();
    m_tree->setUpdatesEnabled(true);
    // Rebuilt even when filtering left the selection alone, because the contents of the selected
    // nodes may have changed.
    RebuildActionViews();
}

// Just repaints the visible rows; unlike RefreshViews it leaves the filter and the action views
// alone.
void TNavigator::RefreshNavigator()
{
    m_tree->viewport()->update();
}

void TNavigator::SetHideDisabledChannels(bool value)
{
    m_proxy->SetHideDisabledChannels(value);
}

bool TNavigator::GetHideDisabledChannels() const
{
    return m_proxy->GetHideDisabledChannels();
}

void TNavigator::SelectionChanged()
{
    // Set while KeepOneLevel deselects rows; the outer run of the handler copies the final
    // selection.
    if (m_keepingOneLevel)
        return;
    m_selection.Clear();
    // One index per row, taken from the name column. The project node goes into neither list, so
    // selecting it alone leaves both empty. As the rows are of one kind, at most one list is
    // filled.
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows(0)) {
        const NavigatorNode node = NodeOfIndex(index);
        if (TModule *module = node.Module())
            m_selection.Modules.push_back(module);
        else if (TChannel *channel = node.Channel())
            m_selection.Channels.push_back(channel);
    }
    RebuildActionViews();
    UpdateActions();
}

// Keeps a multiple selection to nodes of one kind, the kind of the current row. With a module and
// two channels selected and the current row on a channel, the module is deselected and the
// channels stay.
void TNavigator::KeepOneLevel()
{
    QItemSelectionModel *model = m_tree->selectionModel();
    const QModelIndexList rows = model->selectedRows(0);
    if (rows.size() < 2)
        return;
    // The current row may itself be unselected, for instance after a Ctrl click that took it out;
    // the first selected row then decides the kind.
    QModelIndex anchor = m_tree->currentIndex();
    if (!anchor.isValid() || !model->isRowSelected(anchor.row(), anchor.parent()))
        anchor = rows.front();
    const TNavigatorNodeKind kind = NodeOfIndex(anchor).Kind;
    QItemSelection other;
    for (const QModelIndex &index : rows)
        if (NodeOfIndex(index).Kind != kind)
            other.select(index, index);
    if (other.isEmpty())
        return;
    // The deselection emits selectionChanged before it returns, so the flag has to be up around
    // exactly this call.
    m_keepingOneLevel = true;
    model->select(other, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_keepingOneLevel = false;
}

// Takes an index of the view's proxy, not of the model. It becomes the current row and the sole
// selection; an invalid index changes nothing.
void TNavigator::SelectViewIndex(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Returns an invalid index for a node the model does not hold and for one the filter hides, so
// callers have to test the result.
QModelIndex TNavigator::ViewIndexOf(const NavigatorNode &node) const
{
    QModelIndex source;
    if (node.Kind == nkProject)
        source = m_model->ProjectIndex();
    else if (const TModule *module = node.Module())
        source = m_model->FindModule(module);
    else if (const TChannel *channel = node.Channel())
        source = m_model->FindChannel(channel);
    return m_proxy->mapFromSource(source);
}

void TNavigator::SelectModuleNode(const TModule *module)
{
    RevealNode(NavigatorNode::ForModule(const_cast<TModule *>(module)));
}

void TNavigator::SelectChannelNode(const TChannel *channel)
{
    RevealNode(NavigatorNode::ForChannel(const_cast<TChannel *>(channel)));
}

// Selects a node, opens its ancestors and scrolls to it. A node hidden by the filter is passed
// over, and the previous selection stays.
void TNavigator::RevealNode(const NavigatorNode &node)
{
    const QModelIndex index = ViewIndexOf(node);
    if (!index.isValid())
        return;
    // Selecting a node that is already the whole selection would emit no signal. Clearing first
    // makes sure the shared selection and action views are refreshed even then.
    m_tree->selectionModel()->clearSelection();
    SelectViewIndex(index);
    // The ancestors have to be open before scrollTo, so that the row has a place in the view.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    ShowActionsTab();
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Handles renames from both trees: each model's OnRename leads here. For the project node no
// caption is set and nothing is saved.
void TNavigator::RenameNode(const NavigatorNode &node, const QString &text)
{
    TModule *module = nullptr;
    TChannel *channel = nullptr;
    if ((module = node.Module()))
        module->SetCaption(text);
    else if ((channel = node.Channel())) {
        channel->SetCaption(text);
        // A channel's name is saved through the module it belongs to.
        module = channel->GetParent();
    }
    RefreshNavigator();
    // A failed save is shown but does not undo the new caption, and the notice and refresh below
    // still run.
    if (module)
        Guarded([module] { module->SaveToMemory(); });
    // Whoever shows the name (a live-control tile) learns of the rename as
    // of any other change of the module or channel.
    if (channel)
        channel->Changed();
    else if (module)
        module->Changed();
    RefreshViews();
}

void TNavigator::Rename()
{
    const QModelIndex current = m_tree->currentIndex();
    // The current index can lie in another column, while the name is edited in the first. The
    // entered text comes back through the model's OnRename to RenameNode.
    if (current.isValid())
        m_tree->edit(current.siblingAtColumn(0));
}

void TNavigator::ExpandAll()
{
    m_tree->expandAll();
}

void TNavigator::CollapseAll()
{
    m_tree->collapseAll();
    // Opens the top row again, so the modules stay listed and just their channels are folded away.
    m_tree->expand(m_proxy->index(0, 0));
}

// Adds an action for a single selected channel; with modules, several channels or nothing selected
// it does nothing. A channel with an empty action type gets the message instead.
void TNavigator::DoubleClicked()
{
    if (m_selection.Channels.size() != 1)
        return;
    if (!m_selection.Channels.front()->GetActionType().IsEmpty()) {
        if (QAction *add = m_action(QStringLiteral("actAddAction")))
            add->trigger();
    } else {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP("TMainForm", "Ce canal ne peut pas être utilisé pour la configuration d'actions.")));
    }
}

void TNavigator::ContextPopup(const QPoint &globalPos)
{
    QMenu *moduleMenu = m_menu(QStringLiteral("pmModule"));
    QMenu *channelMenu = m_menu(QStringLiteral("pmChannel"));
    if (moduleMenu)
        if (auto *group = moduleMenu->findChild<QWidgetAction *>(QStringLiteral("miModuleGroup"))) {
            // The band is shown from two modules up. The number is put in after translation, so a
            // translated text must keep the %d; three modules give "Groupe de 3 modules".
            const int count = static_cast<int>(m_selection.Modules.size());
            group->setVisible(count > 1);
            if (auto *band = qobject_cast<QLabel *>(group->defaultWidget()))
                band->setText(Tr(QT_TRANSLATE_NOOP("TMainForm", "Groupe de %d modules"))
                                  .replace(QLatin1String("%d"), QString::number(count)));
        }
    // Several channels selected together get no menu: this test fails, and the module list is
    // empty then.
    if (m_selection.Channels.size() == 1) {
        if (channelMenu)
            channelMenu->popup(globalPos);
    } else if (!m_selection.Modules.empty()) {
        if (moduleMenu)
            moduleMenu->popup(globalPos);
    }
}

// The channel a drag starts from: the one selected channel, or the hub channel of the one selected
// module. With several nodes selected there is no source, so the drag cannot be dropped.
TChannel *TNavigator::SelectionSource() const
{
    if (m_selection.Channels.size() == 1)
        return m_selection.Channels.front();
    if (m_selection.Modules.size() == 1)
        return m_selection.Modules.front()->Channels().FindByType(chHub);
    return nullptr;
}

// Applies the same rule to the row under the pointer: a module stands for its hub channel, and the
// project node or an empty place gives null.
TChannel *TNavigator::TargetChannel(const NavigatorNode &node)
{
    if (TChannel *channel = node.Channel())
        return channel;
    if (TModule *module = node.Module())
        return module->Channels().FindByType(chHub);
    return nullptr;
}

// Decides whether the row under the pointer accepts the drop, without changing any state, as it
// runs on each drag move. The last argument tells CanLinkChannels whether actions are to be copied
// or a link made.
bool TNavigator::DragOver(const QModelIndex &target, Qt::DropAction action) const
{
    const NavigatorNode node = NodeOfIndex(target);
    if (!target.isValid() || (node.Kind != nkModule && node.Kind != nkChannel))
        return false;
    TChannel *source = SelectionSource();
    TChannel *targetChannel = TargetChannel(node);
    return source && targetChannel && CanLinkChannels && CanLinkChannels(source, targetChannel, action == Qt::CopyAction);
}

// Records the pair of channels for FixDragAndDrop. A copy keeps the direction of the drag, even if
// one end is null, which is sorted out later.
void TNavigator::DragDrop(const QModelIndex &target, Qt::DropAction action)
{
    if (!target.isValid())
        return;
    TChannel *source = SelectionSource();
    TChannel *targetChannel = TargetChannel(NodeOfIndex(target));
    if (action == Qt::CopyAction) {
        m_dropSource = source;
        m_dropTarget = targetChannel;
    } else if (action == Qt::MoveAction && source && targetChannel) {
        // A link needs the initiator as source and the subject as target, whichever way the user
        // dragged. Dragging a subject onto an initiator therefore stores the two swapped; if both
        // orders fit, the direction of the drag is kept.
        if (targetChannel->HasActionType(atSubject) && source->HasActionType(atInitiator)) {
            m_dropSource = source;
            m_dropTarget = targetChannel;
        } else if (source->HasActionType(atSubject) && targetChannel->HasActionType(atInitiator)) {
            m_dropSource = targetChannel;
            m_dropTarget = source;
        }
    }
    m_dropEffect = static_cast<int>(action);
    m_dragDropTimer->start();
}

void TNavigator::FixDragAndDrop()
{
    m_dragDropTimer->stop();
    TChannel *source = m_dropSource;
    TChannel *target = m_dropTarget;
    // Emptied before the work starts, so the same drop cannot run twice and a new drop recorded
    // meanwhile is not wiped out afterwards.
    m_dropSource = nullptr;
    m_dropTarget = nullptr;
    // A drop that named no pair has nothing to do.
    if (!source || !target)
        return;
    if (m_dropEffect == Qt::CopyAction)
        CopyChannelActions(source, target);
    else if (m_dropEffect == Qt::MoveAction)
        AddActionBetween(source, target);
}

// ---------------------------------------------------------------------------
// TDetectorView

namespace {

// Sets the seven lowest bits. A category on a higher bit would need a wider mask, or the button
// that selects everything would miss it.
constexpr TModuleCategories AllCategories = TModuleCategories::FromBits(0x7F);

} // namespace

// Builds the filter boxes, the tree and the detector, in that order: the detector's handlers use
// the filter functions and the model, so it is attached to the bus last.
TDetectorView::TDetectorView(TProject &project, TNavigator &navigator, std::function<QAction *(const QString &)> action,
                             std::function<QMenu *(const QString &)> menu, QWidget *parent)
    : QWidget(parent), m_project(project), m_navigator(navigator), m_action(std::move(action))
{
    setObjectName(QStringLiteral("VTRPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *options = new QWidget(this);
    options->setObjectName(QStringLiteral("pnlDetectorOptions"));
    auto *optionsLayout = new QVBoxLayout(options);
    m_filterPanel = new QWidget(options);
    m_filterPanel->setObjectName(QStringLiteral("CategorySelectionFrame"));
    new QVBoxLayout(m_filterPanel);
    m_filterPanel->layout()->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(m_filterPanel);
    // The category boxes decide which detected channels are listed.
    // A row of boxes wider than the pane scrolls rather than widening it.
    auto *categoriesScroll = new QScrollArea(m_filterPanel);
    categoriesScroll->setFrameShape(QFrame::NoFrame);
    categoriesScroll->setWidgetResizable(true);
    categoriesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *categories = new TCategorySelectionFrame;
    categoriesScroll->setWidget(categories);
    // Leaves height for the horizontal scroll bar below the boxes, as it would otherwise cover
    // them when the pane is narrow and vertical scrolling is off.
    categoriesScroll->setFixedHeight(categories->sizeHint().height() +
                                     categoriesScroll->horizontalScrollBar()->sizeHint().height());
    m_filterPanel->layout()->addWidget(categoriesScroll);
    // The boxes are read at the moment of a detection. A changed box thus affects later
    // detections, while rows already listed stay.
    GetFilter = [categories] { return categories->GetFilter(); };
    SetFilter = [categories](TModuleCategories filter) { categories->SetFilter(filter); };
    GetChannelFilter = [categories] { return categories->GetChannelFilter(); };
    auto *buttons = new QHBoxLayout;
    auto *selectAll = new QPushButton(Tr(QT_TRANSLATE_NOOP("TMainForm", "Tout sélectionner")), options);
    selectAll->setObjectName(QStringLiteral("btnSelectChannelSelection"));
    auto *deselectAll = new QPushButton(Tr(QT_TRANSLATE_NOOP("TMainForm", "Tout déselectionner")), options);
    deselectAll->setObjectName(QStringLiteral("btnDeselectChannelDetection"));
    buttons->addWidget(selectAll);
    buttons->addWidget(deselectAll);
    buttons->addStretch(1);
    optionsLayout->addLayout(buttons);
    layout->addWidget(options);
    connect(selectAll, &QPushButton::clicked, this, [this] { SetFilter(AllCategories); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { SetFilter({}); });

    auto *title = new QLabel(Tr(QT_TRANSLATE_NOOP("TMainForm", "Détection des canaux")), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbDetector"));
    for (const char *name : {"actClearDetectedChannels", "actRenameDetected"})
        if (QAction *command = m_action(QLatin1String(name)))
            toolbar->addAction(command);
    layout->addWidget(toolbar);

    m_model = new TNavigatorModel(project, TNavigatorModel::TKind::Detector, this);
    m_model->OnRename = [this](const NavigatorNode &node, const QString &text) { m_navigator.RenameNode(node, text); };
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("VTR"));
    // No proxy lies between this view and its model, so indexes from FindModule and AddModule can
    // be used in the view directly.
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new TIndicatorDelegate([this] { return m_project.GetOnline(); }, m_tree));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_tree->setColumnWidth(0, 384);
    m_tree->setColumnWidth(1, 45);
    m_tree->setColumnWidth(2, 80);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu *popup = menu(QStringLiteral("pmDetector"));
    // The menu is looked up once at construction and may be null, in which case a right click does
    // nothing. The position comes in viewport coordinates and is mapped to the screen for the
    // popup.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        if (popup)
            popup->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(m_tree, 1);

    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectInNavigator(); });
    // The selection change has run SelectInNavigator before this, so a node visible in the
    // navigator is already selected there when the action is triggered.
    connect(m_tree, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_tree->selectionModel()->selectedRows().size() == 1)
            if (QAction *add = m_action(QStringLiteral("actAddAction")))
                add->trigger();
    });
    const std::pair<const char *, void (TDetectorView::*)()> commands[] = {
        {"actClearDetectedChannels", &TDetectorView::ClearDetectedChannels},
        {"actRenameDetected", &TDetectorView::RenameDetected},
        {"actDetectorJumpToProject", &TDetectorView::JumpToProject},
    };
    for (const auto &[name, handler] : commands)
        if (QAction *command = m_action(QLatin1String(name)))
            connect(command, &QAction::triggered, this, [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });

    m_detector = std::make_unique<TDetector>(&project.Modules());
    // Handlers are set before the bus is attached, so no detection can arrive without one. Guarded
    // keeps an exception from travelling back into the detector.
    m_detector->OnChannelDetected = [this](TModule *, TChannel *channel) { Guarded([&] { ChannelDetected(channel); }); };
    m_detector->OnModuleDetected = [this](TDetector *, TModule *module) { Guarded([&] { ModuleSeen(module); }); };
    m_detector->SetBusWrapper(&project.BusWrapper());
}

TDetectorView::~TDetectorView()
{
    // Detaches from the project's bus while the members the handlers use still exist; the detector
    // itself is destroyed after this body.
    m_detector->SetBusWrapper(nullptr);
}

void TDetectorView::SetPageActive(bool active)
{
    // Results already listed stay in the tree when the page is left.
    m_detector->SetActive(active);
}

void TDetectorView::ChannelDetected(TChannel *channel)
{
    if (GetChannelFilter().Contains(channel->GetTypeId()))
        AddDetectedChannel(channel);
}

void TDetectorView::ModuleSeen(TModule *module)
{
    // One shared category is enough. A module with bits 101 passes the filter 100, since 100
    // remains, but not the filter 010. With no box ticked, no module is listed.
    if (!(GetModuleInfo(module->GetTypeId()).Categories & GetFilter()).IsEmpty())
        AddDetectedModule(module);
}

// Lists a channel once, below its module, however often it is detected. The tests come before the
// module is looked up, so a local or virtual channel does not leave an empty module row behind.
void TDetectorView::AddDetectedChannel(TChannel *channel)
{
    if (m_model->FindChannel(channel).isValid())
        return;
    if (channel->GetOptions().Contains(coLocal) || channel->GetOptions().Contains(coVirtual))
        return;
    // The module may be listed already, from an earlier channel or by itself; its row is created
    // just when missing, so channels of one module share one parent.
    QModelIndex module = m_model->FindModule(channel->GetParent());
    if (!module.isValid())
        module = m_model->AddModule(channel->GetParent());
    m_model->AddChannel(module, channel);
    m_tree->expandAll();
}

void TDetectorView::AddDetectedModule(TModule *module)
{
    // A module reports itself repeatedly on the bus, so one already listed is left alone together
    // with the channels found below it.
    if (!m_model->FindModule(module).isValid())
        m_model->AddModule(module);
}

void TDetectorView::Clear()
{
    m_model->Clear();
}

// To be called when a module leaves the project, since the rows here refer to it independently of
// the navigator's tree.
void TDetectorView::RemoveModule(const TModule *module)
{
    m_model->RemoveModule(module);
}

void TDetectorView::ClearDetectedChannels()
{
    // Any answer but yes keeps the list. The clearing affects the results alone, and a channel
    // detected again later is listed anew.
    if (AskConfirmation(Tr(QT_TRANSLATE_NOOP("TMainForm", "Effacer tous les résultats?"))) == mrYes)
        Clear();
}

void TDetectorView::RenameDetected()
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (rows.size() == 1)
        m_tree->edit(rows.front());
}

// Carries the pick over to the main tree, where RevealNode selects it and opens its parents. An
// empty selection, as after clearing the list, leaves the navigator as it is.
void TDetectorView::SelectInNavigator()
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    const NavigatorNode node = NodeOfIndex(rows.front());
    if (const TModule *module = node.Module())
        m_navigator.SelectModuleNode(module);
    else if (const TChannel *channel = node.Channel())
        m_navigator.SelectChannelNode(channel);
}

void TDetectorView::JumpToProject()
{
    if (m_tree->selectionModel()->selectedRows(0).size() != 1)
        return;
    // Repeated although the pick already selected the node, because the navigator's selection may
    // have moved since. The page is switched afterwards, so it opens on the right row.
    SelectInNavigator();
    if (ShowNavigatorPage)
        ShowNavigatorPage();
}
