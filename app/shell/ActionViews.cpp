/*
 * Shows the actions of the selected modules and channels in two trees, split by whether the
 * channel is the action's initiator or not. RebuildActionViews walks the selection and fills a
 * TActionViewModel per tree; a proxy sorts it and a delegate paints it, both reading an ActionNode
 * back through item roles. Rows hold plain pointers: an action is checked against its channel's
 * list on each read, but the channel is not, so the rows must be cleared or rebuilt before a
 * channel is destroyed. Selected rows are tracked in the order of selection, and selecting in one
 * tree clears the other. The m_rebuilding counter holds back SelectionChanged until a rebuild is
 * complete.
 */
#include "app/shell/ActionViews.h"

#include "app/services/AppServices.h"
#include "app/shell/ArrowPainting.h"
#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "app/shell/Selection.h"
#include "app/services/Settings.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/ActionLookup.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <optional>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TMainForm", text);
}

// Column 0 is the initiator, 1 the action and 2 the subject. The outer two are written as plain
// numbers throughout, so a change of order has to reach each of those places, the captions and the
// alignments.
constexpr int ColumnCount = 3;
constexpr int ActionColumn = 1;
// Group rows are filled with this grey (there are no skins).
constexpr QRgb GroupBackground = qRgb(240, 240, 240);

const char *const ColumnCaptions[ColumnCount] = {
    QT_TRANSLATE_NOOP("TMainForm", "Initiateur"),
    QT_TRANSLATE_NOOP("TMainForm", "Action"),
    QT_TRANSLATE_NOOP("TMainForm", "Objet"),
};
constexpr Qt::Alignment ColumnAlignments[ColumnCount] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};

// The slot in m_views. AddChannelActions uses 0 and 1 directly with the same meaning, so both must
// agree.
int Index(TActionViewId view)
{
    return view == TActionViewId::Initiator ? 0 : 1;
}

TActionViewId Other(TActionViewId view)
{
    return view == TActionViewId::Initiator ? TActionViewId::Subject : TActionViewId::Initiator;
}

// The catalogue's action for the stored action; none when it knows no action
// of that code for the subject (or the subject has no module).
std::optional<TBrindoAction> CatalogueAction(const TChannelAction &action)
{
    const TChannel *subject = action.GetSubject();
    if (!subject)
        return std::nullopt;
    // The lookup raises for a code it does not know. Catching it here lets painting and sorting go
    // on with such an action.
    try {
        return GetActionForChannel(*subject, action.GetActionCode());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The picture of a channel, with its selected picture where there is one;
// nothing when the channel has no picture.
QVariant ChannelIcon(const TChannel *channel)
{
    if (!channel)
        return {};
    QIcon icon = GetChannelImage(ikNormal, *channel);
    const QIcon selected = GetChannelImage(ikSelected, *channel);
    // Each size of the selected picture joins the same icon under the Selected mode. The style can
    // then switch pictures with the row's selection without asking the model again.
    if (!selected.isNull())
        for (const QSize &size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    return icon.isNull() ? QVariant() : QVariant(icon);
}

} // namespace

// ---------------------------------------------------------------------------
// Texts, order and the small rules of the views.

ActionNode ActionNodeOfIndex(const QModelIndex &index)
{
    // An invalid index yields the default node: a heading with neither action nor channel.
    if (!index.isValid())
        return {};
    ActionNode node;
    // The node travels through item data instead of the index's internal pointer, so this works
    // alike for the model's own indexes and for those of the sorting proxy.
    node.Kind = static_cast<TActionNodeKind>(index.data(ActionKindRole).toInt());
    node.Action = reinterpret_cast<TChannelAction *>(index.data(ActionPointerRole).value<quintptr>());
    node.Channel = reinterpret_cast<TChannel *>(index.data(ActionChannelRole).value<quintptr>());
    return node;
}

QString ActionChannelName(const TChannel &channel, bool showModuleNames)
{
    // The first part is the module's caption or, with names off, the address as text. A channel
    // without a module gets an empty first part when names are on.
    const TModule *module = channel.GetParent();
    const QString first = showModuleNames ? (module ? module->GetFullCaption() : QString())
                                          : AddressToStr(channel.GetAddress());
    return FillPlaceholders(Tr(QT_TRANSLATE_NOOP("TMainForm", "%s. %s")), {first, channel.GetFullCaption()});
}

QString ActionViewActionText(const TChannelAction &action)
{
    // A failed lookup and a failed formatting both end in the fallback text, which shows the raw
    // code: an unknown code 7 reads "Action inconnue (7)" before translation.
    if (CatalogueAction(action)) {
        try {
            return FormatActionViewText(action);
        } catch (const std::exception &) {
        }
    }
    return FillPlaceholders(Tr(QT_TRANSLATE_NOOP("TMainForm", "Action inconnue (%d)")),
                            {QString::number(action.GetActionCode())});
}

QString ActionViewText(const ActionNode &node, int column, bool showModuleNames)
{
    // A heading has text in its first column only. The other two stay empty.
    if (node.Kind == TActionNodeKind::akGroup)
        return column == 0 && node.Channel ? ActionChannelName(*node.Channel, showModuleNames) : QString();
    // An action row loses its pointer once the action is deleted, and then shows blank cells until
    // the next rebuild.
    if (!node.Action)
        return {};
    switch (column) {
    case 0:
        return node.Action->GetInitiator() ? ActionChannelName(*node.Action->GetInitiator(), showModuleNames) : QString();
    case ActionColumn:
        return ActionViewActionText(*node.Action);
    case 2:
        return node.Action->GetSubject() ? ActionChannelName(*node.Action->GetSubject(), showModuleNames) : QString();
    default:
        return {};
    }
}

bool ActionViewCellBold(const ActionNode &node, int column)
{
    if (node.Kind == TActionNodeKind::akGroup)
        return true;
    if (!node.Action || !node.Channel)
        return false;
    // Bold marks the side on which the row's own channel stands. For an action from a channel to
    // itself, both outer cells are bold.
    return (column == 0 && node.Action->GetInitiator() == node.Channel) ||
           (column == 2 && node.Action->GetSubject() == node.Channel);
}

QString ActionViewHint(const ActionNode &node, int column)
{
    // Only the action cell has a hint, and only for an action the catalogue knows. A formatting
    // error simply means no hint.
    if (column != ActionColumn || node.Kind != TActionNodeKind::akAction || !node.Action || !CatalogueAction(*node.Action))
        return {};
    try {
        return FormatChannelActionDescription(*node.Action);
    } catch (const std::exception &) {
        return {};
    }
}

QString ActionMapName(const TChannelAction &action)
{
    const std::optional<TBrindoAction> found = CatalogueAction(action);
    // An unknown action gets an empty name, so such actions compare as equal when sorting by the
    // action column.
    return found && found->Map ? found->Map->Name : QString();
}

// Orders by address first and by the index within the module second; only the sign counts. Address
// 2 with index 5 comes before address 3 with index 1, as 2 - 3 gives -1.
int CompareActionChannels(const TChannel &a, const TChannel &b)
{
    if (a.GetAddress() == b.GetAddress())
        return a.GetChannelIdx() - b.GetChannelIdx();
    return static_cast<int>(a.GetAddress()) - static_cast<int>(b.GetAddress());
}

int VTACompareNodes(const ActionNode &a, const ActionNode &b, int column, const QCollator &collator)
{
    if (a.Kind == TActionNodeKind::akGroup && b.Kind == TActionNodeKind::akGroup) {
        // Headings are ordered by the channel's caption, without its address or module name, and
        // only when the first column is sorted. Sorting another column rates them as equal.
        if (column != 0 || !a.Channel || !b.Channel)
            return 0;
        return collator.compare(a.Channel->GetFullCaption(), b.Channel->GetFullCaption());
    }
    // A heading against an action, or a row whose action has gone, is rated as equal. The same
    // answer must come for both operand orders, or the sort would have no consistent order to
    // follow.
    if (a.Kind != TActionNodeKind::akAction || b.Kind != TActionNodeKind::akAction || !a.Action || !b.Action)
        return 0;
    switch (column) {
    case 0: {
        const TChannel *first = a.Action->GetInitiator();
        const TChannel *second = b.Action->GetInitiator();
        return first && second ? CompareActionChannels(*first, *second) : 0;
    }
    case ActionColumn:
        // Sorts by the catalogue's name of the action, not by the text in the cell, so the
        // parameters shown there play no part.
        return collator.compare(ActionMapName(*a.Action), ActionMapName(*b.Action));
    case 2: {
        const TChannel *first = a.Action->GetSubject();
        const TChannel *second = b.Action->GetSubject();
        return first && second ? CompareActionChannels(*first, *second) : 0;
    }
    default:
        return 0;
    }
}

int ActionViewMinimumColumnWidth(int treeWidth)
{
    // Each of the three columns gets at least 30 percent, which leaves a tenth to share out: a
    // tree 400 wide gives 120 per column, 360 in total.
    return static_cast<int>(std::nearbyint(treeWidth * 0.3));
}

int ActionPaneHeight(int panelHeight)
{
    // nearbyint rounds halves to the even number in the default rounding mode. A panel of 301
    // gives 150.5, then 150, then 148, while 303 gives 151.5, then 152, then 150.
    return static_cast<int>(std::nearbyint(panelHeight / 2.0)) - 2;
}

// ---------------------------------------------------------------------------
// The model.

struct TActionViewModel::TRow
{
    // The node as it was added. Read it through Live, since the action in it may have been deleted
    // since.
    ActionNode Node;
    // Nil for a top-level row. Not owned.
    TRow *Parent = nullptr;
    // Held by pointer so that a row keeps its address when the vector grows. Indexes of child rows
    // carry that address.
    std::vector<std::unique_ptr<TRow>> Children;

    // The node as it stands now: an action that has left its channel's list
    // since the views were built (deleted, say) is no longer referred to.
    ActionNode Live() const
    {
        ActionNode live = Node;
        // The stored pointer is only looked up in the channel's list and not followed. The channel
        // is followed, so it must still exist. The kind stays akAction even when the action is
        // dropped.
        if (live.Action && (!live.Channel || !live.Channel->Actions().Contains(live.Action)))
            live.Action = nullptr;
        return live;
    }
};

TActionViewModel::TActionViewModel(QObject *parent) : QAbstractItemModel(parent) {}

// Defined here because TRow is complete only in this source file.
TActionViewModel::~TActionViewModel() = default;

void TActionViewModel::Clear()
{
    // An empty model skips the reset, which would otherwise make the attached proxy and tree start
    // over for nothing.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QModelIndex TActionViewModel::AddNode(const ActionNode &node, const QModelIndex &parent)
{
    // An invalid parent means the top level. The new row goes last among its siblings.
    TRow *parentRow = RowOf(parent);
    std::vector<std::unique_ptr<TRow>> &rows = parentRow ? parentRow->Children : m_rows;
    const int row = static_cast<int>(rows.size());
    // The begin and end calls must enclose the change to the vector, so that the proxy, the tree
    // and persistent indexes follow it. Children hang under column 0, hence siblingAtColumn.
    beginInsertRows(parentRow ? parent.siblingAtColumn(0) : QModelIndex(), row, row);
    auto added = std::make_unique<TRow>();
    added->Node = node;
    added->Parent = parentRow;
    rows.push_back(std::move(added));
    endInsertRows();
    return index(row, 0, parentRow ? parent.siblingAtColumn(0) : QModelIndex());
}

void TActionViewModel::RemoveNode(const QModelIndex &index)
{
    TRow *row = RowOf(index);
    // Only top-level rows can be removed, and their children go with them. A child row is left
    // alone without notice.
    if (!row || row->Parent)
        return;
    const int number = RowNumber(row);
    beginRemoveRows({}, number, number);
    m_rows.erase(m_rows.begin() + number);
    endRemoveRows();
}

ActionNode TActionViewModel::Node(const QModelIndex &index) const
{
    const TRow *row = RowOf(index);
    return row ? row->Live() : ActionNode{};
}

void TActionViewModel::SetShowModuleNames(bool value)
{
    m_showModuleNames = value;
    Refresh();
}

void TActionViewModel::Refresh()
{
    // One dataChanged can cover only rows with the same parent, so each level sends its own and
    // then goes down into its rows. Rows are neither added nor removed, so selection and expansion
    // stay.
    auto refresh = [this](auto &self, const QModelIndex &parent) -> void {
        const int rows = rowCount(parent);
        if (rows == 0)
            return;
        emit dataChanged(index(0, 0, parent), index(rows - 1, ColumnCount - 1, parent));
        for (int row = 0; row < rows; ++row)
            self(self, index(row, 0, parent));
    };
    refresh(refresh, {});
}

TActionViewModel::TRow *TActionViewModel::RowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // An index carries the row above it, not its own row. A top-level index has a null pointer,
    // while the first child of a heading carries the heading's address with row 0. The row itself
    // is then found by its number among those siblings.
    const auto *parent = static_cast<const TRow *>(index.internalPointer());
    const std::vector<std::unique_ptr<TRow>> &rows = parent ? parent->Children : m_rows;
    // The number can lie past the end if an index outlived a removal. It then counts as no row.
    if (index.row() < 0 || index.row() >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<size_t>(index.row())].get();
}

int TActionViewModel::RowNumber(const TRow *row) const
{
    // Searches among the siblings from the start, so the cost grows with their number. The result
    // is -1 when the row is not there.
    const std::vector<std::unique_ptr<TRow>> &rows = row->Parent ? row->Parent->Children : m_rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

QModelIndex TActionViewModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    // Only column 0 has children, as Qt's tree models usually have it.
    if (parent.isValid() && parent.column() != 0)
        return {};
    TRow *parentRow = RowOf(parent);
    // A parent that is valid but cannot be resolved must not fall through, or its children would
    // be taken from the top level.
    if (parent.isValid() && !parentRow)
        return {};
    const std::vector<std::unique_ptr<TRow>> &rows = parentRow ? parentRow->Children : m_rows;
    if (row >= static_cast<int>(rows.size()))
        return {};
    return createIndex(row, column, parentRow);
}

QModelIndex TActionViewModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    auto *parent = static_cast<TRow *>(child.internalPointer());
    if (!parent)
        return {};
    // The parent's index needs the parent's own parent as its pointer, in keeping with RowOf.
    return createIndex(RowNumber(parent), 0, parent->Parent);
}

int TActionViewModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_rows.size());
    if (parent.column() != 0)
        return 0;
    const TRow *row = RowOf(parent);
    return row ? static_cast<int>(row->Children.size()) : 0;
}

int TActionViewModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant TActionViewModel::data(const QModelIndex &index, int role) const
{
    const TRow *row = RowOf(index);
    if (!row)
        return {};
    // Taken once per call, so that the whole answer rests on the same state of the action.
    const ActionNode node = row->Live();
    const int column = index.column();
    switch (role) {
    case ActionKindRole:
        return static_cast<int>(node.Kind);
    case ActionPointerRole:
        // Passed as a number and turned back into a pointer by ActionNodeOfIndex. Both sides must
        // use quintptr.
        return QVariant::fromValue(reinterpret_cast<quintptr>(node.Action));
    case ActionChannelRole:
        return QVariant::fromValue(reinterpret_cast<quintptr>(node.Channel));
    case Qt::DisplayRole:
        return ActionViewText(node, column, m_showModuleNames);
    case Qt::DecorationRole:
        // VTAGetImageIndexEx
        if (node.Kind == TActionNodeKind::akGroup)
            return column == 0 ? ChannelIcon(node.Channel) : QVariant();
        if (!node.Action)
            return {};
        if (column == 0)
            return ChannelIcon(node.Action->GetInitiator());
        if (column == 2)
            return ChannelIcon(node.Action->GetSubject());
        return {};
    case Qt::ToolTipRole: {
        // VTAGetHint
        QString hint = ActionViewHint(node, column);
        // The description separates its lines with CR LF, which the tooltip gets as plain line
        // feeds. An empty hint becomes an invalid value, so no tooltip appears.
        return hint.isEmpty() ? QVariant() : QVariant(hint.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    case Qt::BackgroundRole:
        // VTABeforeCellPaint
        if (node.Kind == TActionNodeKind::akGroup)
            return QColor(GroupBackground);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignments[column] | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TActionViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Tr(ColumnCaptions[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignments[section] | Qt::AlignVCenter);
    return {};
}

// ---------------------------------------------------------------------------
// Sorting and painting.

void TActionViewProxy::sort(int column, Qt::SortOrder order)
{
    // Created afresh at each sort so that it follows the current default locale. It must be ready
    // before the base class starts comparing.
    m_collator = QCollator(QLocale());
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    QSortFilterProxyModel::sort(column, order);
}

// The proxy needs a strict order, so equal rows give false both ways. For a descending sort Qt
// swaps the operands, and no separate case is needed here.
bool TActionViewProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Rows added while sorted are placed under the locale of the last sort.
    return VTACompareNodes(ActionNodeOfIndex(left), ActionNodeOfIndex(right), left.column(), m_collator) < 0;
}

void TActionViewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in the font first. Since its painting and size calculation both go
    // through this method, bold text is also measured as bold.
    QStyledItemDelegate::initStyleOption(option, index);
    if (ActionViewCellBold(ActionNodeOfIndex(index), index.column()))
        option->font.setBold(true);
}

void TActionViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != ActionColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // VTADrawText: the action column is an arrow across the cell with the
    // text on it; the text itself is not drawn.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // With the text gone, the style draws just the background, the selection and the focus. The
    // saved copy goes onto the arrow afterwards.
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const ActionNode node = ActionNodeOfIndex(index);
    // Headings and rows whose action has gone keep the plain background without an arrow.
    if (node.Kind != TActionNodeKind::akAction || !node.Action)
        return;
    const QRect &rect = option.rect;
    const int y = rect.top() + rect.height() / 2;
    painter->save();
    // Keeps the arrow and its text inside the cell. The save and restore around it stop clip and
    // font from reaching the next cell.
    painter->setClipRect(rect);
    painter->setFont(cell.font);
    DrawActionArrow(*painter, QPoint(rect.left(), y), QPoint(rect.left() + rect.width(), y), text);
    painter->restore();
}

QSize TActionViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for the arrow's text box.
    size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() + 6));
    return size;
}

// ---------------------------------------------------------------------------
// The trees.

void TActionTree::keyPressEvent(QKeyEvent *event)
{
    // A plain Delete is consumed only when a handler is set. Combinations such as Shift with
    // Delete go on to the tree.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && DeleteKey) {
        DeleteKey();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TActionTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The tree finishes with the click first, because the handler may open a dialog and replace
    // the rows the click refers to.
    QTreeView::mouseDoubleClickEvent(event);
    if (DoubleClick)
        DoubleClick();
}

void TActionTree::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // The handler is empty until SetupView has finished with the tree, so resizes during
    // construction pass by.
    if (Resized)
        Resized();
}

bool TActionTree::viewportEvent(QEvent *event)
{
    // The event is handled before the columns are adjusted, so FillActionColumn measures the new
    // viewport width. The result is kept and returned unchanged.
    const bool result = QTreeView::viewportEvent(event);
    if (event->type() == QEvent::Resize && Resized)
        Resized();
    return result;
}

// ---------------------------------------------------------------------------
// The page.

struct TActionViews::TView
{
    // The page owns the model and the proxy and the pane owns the tree, all as Qt parents. These
    // pointers do not delete anything.
    TActionViewModel *Model = nullptr;
    TActionViewProxy *Proxy = nullptr;
    TActionTree *Tree = nullptr;
    // The selected rows (source indexes of column 0) in the order they were selected.
    QList<QPersistentModelIndex> Selected;
    // Set while KeepOneLevel deselects rows, because that selection change leads straight back
    // into it.
    bool KeepingOneLevel = false;
};

TActionViews::TActionViews(TSelection &selection, std::function<QAction *(const QString &)> action,
                           std::function<QMenu *(const QString &)> menu, QWidget *parent)
    : QWidget(parent), m_selection(selection), m_action(std::move(action))
{
    setObjectName(QStringLiteral("pnlActionViews"));
    // Both must exist before SetupView or a rebuild, which reach them unchecked.
    m_views[0] = std::make_unique<TView>();
    m_views[1] = std::make_unique<TView>();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbActions"));
    // This is the order on the toolbar. A name without an action leaves no gap.
    for (const char *name : {"actDeleteAction", "actEditAction", "actAddAction", "actClearActions"})
        if (QAction *command = m_action(QLatin1String(name)))
            toolbar->addAction(command);
    m_styleButton = new QToolButton(toolbar);
    m_styleButton->setObjectName(QStringLiteral("btnActionViewStyle"));
    m_styleButton->setMenu(menu(QStringLiteral("pmActionViewStyle")));
    m_styleButton->setPopupMode(QToolButton::InstantPopup);
    m_styleButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(m_styleButton);
    layout->addWidget(toolbar);

    m_showModuleNames = new QCheckBox(Tr(QT_TRANSLATE_NOOP("TMainForm", "Afficher les noms de modules")), this);
    m_showModuleNames->setObjectName(QStringLiteral("chkShowModuleNames"));
    layout->addWidget(m_showModuleNames);
    // Connected to clicked rather than toggled: clicked answers the user alone, so a state set
    // from code is not written back to the settings.
    connect(m_showModuleNames, &QCheckBox::clicked, this,
            [this](bool checked) { ReportExceptions([this, checked] { chkShowModuleNamesClick(checked); }); });

    m_splitActions = new QSplitter(Qt::Vertical, this);
    m_splitActions->setObjectName(QStringLiteral("splitActions"));
    m_splitActions->setChildrenCollapsible(false);
    // Resizes of the splitter arrive in eventFilter, which gives both panes equal heights again.
    m_splitActions->installEventFilter(this);
    layout->addWidget(m_splitActions, 1);
    for (const auto &[view, caption, name] :
         {std::tuple{TActionViewId::Initiator, QT_TRANSLATE_NOOP("TMainForm", "Comme initiateur"), "pnlInitiator"},
          std::tuple{TActionViewId::Subject, QT_TRANSLATE_NOOP("TMainForm", "Comme objet"), "pnlSubject"}}) {
        auto *pane = new QWidget(m_splitActions);
        pane->setObjectName(QLatin1String(name));
        auto *paneLayout = new QVBoxLayout(pane);
        paneLayout->setContentsMargins(0, 0, 0, 0);
        paneLayout->setSpacing(2);
        auto *label = new QLabel(Tr(caption), pane);
        paneLayout->addWidget(label);
        // The label is already in the layout, and SetupView puts the tree beneath it.
        SetupView(view, pane);
        m_splitActions->addWidget(pane);
    }

    for (const auto &[name, style] : {std::pair{"actGroupedView", vsGrouped}, std::pair{"actSimpleView", vsSimple}})
        if (QAction *command = m_action(QLatin1String(name)))
            connect(command, &QAction::triggered, this,
                    [this, style = style] { ReportExceptions([this, style] { SetActionViewStyle(style); }); });
    // This also fills the trees for the first time, so both views and the style button have to be
    // complete by now.
    SetActionViewStyle(vsGrouped);
    // Runs without settings too. The check box then keeps its unchecked state.
    if (ApplicationSettings)
        SetShowModuleNamesSilently(ApplicationSettings->GetShowModuleNames());
}

TActionViews::~TActionViews() = default;

void TActionViews::SetupView(TActionViewId id, QWidget *pane)
{
    TView &view = View(id);
    const bool initiator = id == TActionViewId::Initiator;
    view.Model = new TActionViewModel(this);
    view.Proxy = new TActionViewProxy(this);
    view.Proxy->setSourceModel(view.Model);
    // Rows added later are sorted in at once, so the order survives a rebuild after a header was
    // clicked.
    view.Proxy->setDynamicSortFilter(true);
    view.Tree = new TActionTree(pane);
    view.Tree->setObjectName(initiator ? QStringLiteral("VTA") : QStringLiteral("VTA_S"));
    view.Tree->setModel(view.Proxy);
    view.Tree->setItemDelegate(new TActionViewDelegate(view.Tree));
    view.Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    view.Tree->setAllColumnsShowFocus(true);
    view.Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree measures one row and uses its height for the rest, so headings and actions share
    // the same height.
    view.Tree->setUniformRowHeights(true);
    QHeaderView *header = view.Tree->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const std::array<int, 3> &widths = initiator ? InitiatorWidths : SubjectWidths;
    // The starting widths are applied before sectionResized is connected, so they are not written
    // to the settings as if the user had chosen them.
    for (int column = 0; column < ColumnCount; ++column)
        header->resizeSection(column, widths[static_cast<size_t>(column)]);
    // Unsorted until a header is clicked; then the trees keep themselves sorted.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view.Tree->setSortingEnabled(true);
    pane->layout()->addWidget(view.Tree);

    // The handlers come last, once model and header are in place. Errors are reported here so that
    // no exception travels through Qt's event handling.
    view.Tree->DeleteKey = [this] { ReportExceptions([this] { DeleteAction(); }); };
    view.Tree->DoubleClick = [this] { ReportExceptions([this] { EditAction(); }); };
    view.Tree->Resized = [this, initiator] { initiator ? VTAResize() : VTA_SResize(); };
    connect(header, &QHeaderView::sectionResized, this, [this, id](int column, int, int width) {
        ReportExceptions([&] {
            VTAColumnResize(column, width);
            // The action column takes up what the outer two leave. Its own change is only stored,
            // since refilling at that point would immediately undo a drag of its edge.
            if (column != ActionColumn)
                FillActionColumn(id);
        });
    });
    // setModel gave the tree its selection model, so this connection can only come after it.
    connect(view.Tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, id](const QItemSelection &selected, const QItemSelection &deselected) {
                // The tracked list has to be current first, because whoever listens to
                // SelectionChanged may ask for SelectedNodes.
                TrackSelection(id, selected, deselected);
                // Clearing the other tree makes it report a change with nothing newly selected.
                // This test stops that report from clearing the first tree in turn.
                if (!selected.isEmpty())
                    id == TActionViewId::Initiator ? VTAAddToSelection() : VTA_SAddToSelection();
                if (!m_rebuilding)
                    SelectionChanged();
            });
}

TActionViews::TView &TActionViews::View(TActionViewId view) const
{
    return *m_views[Index(view)];
}

TActionTree *TActionViews::Tree(TActionViewId view) const
{
    return View(view).Tree;
}

TActionViewModel *TActionViews::Model(TActionViewId view) const
{
    return View(view).Model;
}

TActionViewProxy *TActionViews::Proxy(TActionViewId view) const
{
    return View(view).Proxy;
}

void TActionViews::RebuildActionViews()
{
    // A counter and not a flag: AddChannelActions raises it to 2 and brings it back to 1, so
    // SelectionChanged stays silent for each channel and comes once at the end.
    ++m_rebuilding;
    for (const auto &view : m_views)
        view->Tree->setUpdatesEnabled(false);
    Clear();
    // Channels of selected modules come first, then the channels selected one by one. Each of them
    // adds to the rows already there.
    for (TModule *module : m_selection.Modules)
        for (int i = 0; i < module->Channels().GetCount(); ++i)
            AddChannelActions(module->Channels().GetItem(i), false);
    for (TChannel *channel : m_selection.Channels)
        AddChannelActions(channel, false);
    for (const auto &view : m_views)
        view->Tree->setUpdatesEnabled(true);
    --m_rebuilding;
    if (!m_rebuilding)
        SelectionChanged();
}

void TActionViews::AddChannelActions(TChannel *channel, bool clear)
{
    ++m_rebuilding;
    for (const auto &view : m_views)
        view->Tree->setUpdatesEnabled(false);
    // The rebuild passes false, having cleared the trees once itself. Passing true shows this
    // channel alone.
    if (clear)
        Clear();
    const TChannelActions &actions = channel->Actions();
    if (actions.GetCount() > 0) {
        const bool grouped = m_style == vsGrouped;
        // In the simple style both stay invalid, and AddNode then puts the actions at the top
        // level. Being persistent, they also stay correct while rows are inserted.
        QPersistentModelIndex groups[2];
        // Both trees get a heading before it is known which of them will have rows. The empty one
        // is removed afterwards: three actions that all start at this channel leave no heading in
        // the subject tree.
        if (grouped)
            for (int i = 0; i < 2; ++i)
                groups[i] = m_views[i]->Model->AddNode({TActionNodeKind::akGroup, nullptr, channel});
        for (int i = 0; i < actions.GetCount(); ++i) {
            TChannelAction *action = actions.GetItem(i);
            // Whatever does not start at this channel goes to the subject tree. An action from the
            // channel to itself counts as an initiator action.
            const int view = action->GetInitiator() == channel ? 0 : 1;
            m_views[view]->Model->AddNode({TActionNodeKind::akAction, action, channel}, groups[view]);
        }
        if (grouped) {
            ExpandOrRemoveGroup(TActionViewId::Initiator, groups[0]);
            ExpandOrRemoveGroup(TActionViewId::Subject, groups[1]);
        }
    }
    for (const auto &view : m_views)
        view->Tree->setUpdatesEnabled(true);
    --m_rebuilding;
    if (!m_rebuilding)
        SelectionChanged();
}

void TActionViews::ExpandOrRemoveGroup(TActionViewId id, const QModelIndex &group)
{
    TView &view = View(id);
    if (!group.isValid())
        return;
    // Runs after the actions are added, as a heading without rows says nothing and is removed. The
    // tree knows proxy indexes only, hence the mapping before expanding.
    if (view.Model->rowCount(group) == 0)
        view.Model->RemoveNode(group);
    else
        view.Tree->expand(view.Proxy->mapFromSource(group));
}

void TActionViews::Clear()
{
    for (const auto &view : m_views) {
        // Needed because a model reset empties the tree's selection without sending
        // selectionChanged, so TrackSelection would not hear of it.
        view->Selected.clear();
        view->Model->Clear();
    }
}

QList<ActionNode> TActionViews::SelectedNodes(TActionViewId id) const
{
    const TView &view = View(id);
    QList<ActionNode> nodes;
    // Returned in the order of selection, so the front is the row selected first and still
    // selected. A row of a deleted action is still included, but with a nil action.
    for (const QPersistentModelIndex &index : view.Selected)
        if (index.isValid())
            nodes.append(view.Model->Node(index));
    return nodes;
}

bool TActionViews::FirstSelectedIsAction(TActionViewId view) const
{
    const QList<ActionNode> nodes = SelectedNodes(view);
    return !nodes.isEmpty() && nodes.front().Kind == TActionNodeKind::akAction;
}

bool TActionViews::InitiatorActionSelected() const
{
    return FirstSelectedIsAction(TActionViewId::Initiator);
}

bool TActionViews::SubjectActionSelected() const
{
    return FirstSelectedIsAction(TActionViewId::Subject);
}

bool TActionViews::HasFocus(TActionViewId view) const
{
    return Tree(view)->hasFocus();
}

int TActionViews::ColumnAt(TActionViewId view, QPoint viewportPos) const
{
    const TActionTree *tree = Tree(view);
    // Outside the rows' area the answer is -1. The header also gives -1 to the right of its last
    // column, so callers have to expect it.
    if (!tree->viewport()->rect().contains(viewportPos))
        return -1;
    return tree->header()->logicalIndexAt(viewportPos.x());
}

int TActionViews::ColumnUnderMouse(TActionViewId view) const
{
    // Reads the pointer's position at the time of the call, not that of the click that led here.
    return ColumnAt(view, Tree(view)->viewport()->mapFromGlobal(QCursor::pos()));
}

void TActionViews::FocusActionNode(TChannelAction *action)
{
    TView &view = View(TActionViewId::Initiator);
    QItemSelectionModel *selection = view.Tree->selectionModel();
    // Cleared first, so if the initiator tree has no row for this action, nothing stays selected
    // there.
    selection->clearSelection();
    QModelIndex last;
    auto visit = [&](auto &self, const QModelIndex &parent) -> void {
        for (int row = 0; row < view.Proxy->rowCount(parent); ++row) {
            const QModelIndex index = view.Proxy->index(row, 0, parent);
            const ActionNode node = ActionNodeOfIndex(index);
            if (node.Kind == TActionNodeKind::akAction && node.Action == action) {
                // Each row of the action is selected, as one action may have several. The walk
                // goes through the proxy and so follows the displayed order, and last ends up as
                // the lowest of them.
                selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                last = index;
            }
            self(self, index);
        }
    };
    visit(visit, {});
    if (last.isValid()) {
        // NoUpdate moves the current row without touching the selection. The default behaviour
        // would drop the other matching rows.
        selection->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        view.Tree->scrollTo(last, QAbstractItemView::PositionAtCenter);
    }
}

bool TActionViews::HasNodes() const
{
    return Model(TActionViewId::Initiator)->HasNodes() || Model(TActionViewId::Subject)->HasNodes();
}

void TActionViews::SetActionViewStyle(TActionViewStyle style)
{
    m_style = style;
    // The button copies text and picture from the action of the chosen style. If the window lacks
    // that action, the button keeps its look but the style still changes.
    if (QAction *shown = m_action(style == vsSimple ? QStringLiteral("actSimpleView") : QStringLiteral("actGroupedView"))) {
        m_styleButton->setText(shown->text());
        m_styleButton->setProperty("imageIndex", shown->property("imageIndex"));
        m_styleButton->setIcon(shown->icon());
    }
    // Grouping is decided when rows are added, so existing rows cannot be switched over.
    RebuildActionViews();
}

void TActionViews::SetShowModuleNamesSilently(bool value)
{
    // Keeps the box's signals from handlers while its state is set. The models are therefore told
    // directly, and the settings are left alone.
    const QSignalBlocker blocker(m_showModuleNames);
    m_showModuleNames->setChecked(value);
    for (const auto &view : m_views)
        view->Model->SetShowModuleNames(value);
}

void TActionViews::chkShowModuleNamesClick(bool checked)
{
    for (const auto &view : m_views)
        view->Model->SetShowModuleNames(checked);
    // The choice is stored here because it came from the user. SetShowModuleNamesSilently does the
    // same without storing.
    if (ApplicationSettings)
        ApplicationSettings->SetShowModuleNames(checked);
}

void TActionViews::VTAColumnResize(int column, int width)
{
    if (ApplicationSettings)
        ApplicationSettings->SetColumnWidth(column, width);
}

void TActionViews::VTAResize()
{
    ResizeView(TActionViewId::Initiator);
}

void TActionViews::VTA_SResize()
{
    ResizeView(TActionViewId::Subject);
}

void TActionViews::ResizeView(TActionViewId id)
{
    TActionTree *tree = Tree(id);
    QHeaderView *header = tree->header();
    const int minimum = ActionViewMinimumColumnWidth(tree->width());
    // The minimum is set before the columns are compared with it, so a later drag cannot go below
    // it either. At a tree width of 400 an outer column of 90 becomes 120.
    header->setMinimumSectionSize(minimum);
    for (int column = 0; column < ColumnCount; ++column)
        if (header->sectionSize(column) < minimum)
            header->resizeSection(column, minimum);
    // Comes last, since it needs the final widths of the outer columns and the new minimum.
    FillActionColumn(id);
}

void TActionViews::FillActionColumn(TActionViewId id)
{
    TActionTree *tree = Tree(id);
    QHeaderView *header = tree->header();
    // A viewport of 400 with outer columns of 120 and 130 leaves 150. With 200 and 180 just 20
    // would remain, so the minimum applies and the columns together are wider than the viewport.
    const int rest = tree->viewport()->width() - header->sectionSize(0) - header->sectionSize(2);
    const int width = std::max(rest, header->minimumSectionSize());
    // Skipping an equal width avoids a needless sectionResized, which would write the width to the
    // settings again.
    if (header->sectionSize(ActionColumn) != width)
        header->resizeSection(ActionColumn, width);
}

void TActionViews::ClearOtherSelection(TActionViewId view)
{
    Tree(Other(view))->selectionModel()->clearSelection();
}

void TActionViews::VTAAddToSelection()
{
    ClearOtherSelection(TActionViewId::Initiator);
}

void TActionViews::VTA_SAddToSelection()
{
    ClearOtherSelection(TActionViewId::Subject);
}

void TActionViews::TrackSelection(TActionViewId id, const QItemSelection &selected, const QItemSelection &deselected)
{
    TView &view = View(id);
    // Removals come before additions. The selection lists one index per column, so testing for
    // column 0 handles each row once.
    for (const QModelIndex &index : deselected.indexes())
        if (index.column() == 0)
            view.Selected.removeAll(QPersistentModelIndex(view.Proxy->mapToSource(index)));
    // Rows removed from the model leave invalid persistent indexes behind, which no later
    // deselection would match.
    view.Selected.removeIf([](const QPersistentModelIndex &index) { return !index.isValid(); });
    for (const QModelIndex &index : selected.indexes())
        if (index.column() == 0) {
            // Kept as a source index, so sorting the tree changes neither the entry nor its place
            // in the list.
            const QPersistentModelIndex source(view.Proxy->mapToSource(index));
            if (!view.Selected.contains(source))
                view.Selected.append(source);
        }
    KeepOneLevel(id);
}

void TActionViews::KeepOneLevel(TActionViewId id)
{
    TView &view = View(id);
    if (view.KeepingOneLevel || view.Selected.size() < 2)
        return;
    // The row selected first sets the level: with a heading selected, an action added to it is
    // deselected again, and the other way round. In the simple style there is just one level and
    // nothing is dropped.
    const bool nested = view.Selected.front().parent().isValid();
    QItemSelection other;
    for (const QPersistentModelIndex &index : view.Selected)
        if (index.parent().isValid() != nested) {
            // Collected first and deselected together, because deselecting calls TrackSelection,
            // which changes the list this loop runs through.
            const QModelIndex shown = view.Proxy->mapFromSource(index);
            other.select(shown, shown);
        }
    if (other.isEmpty())
        return;
    view.KeepingOneLevel = true;
    // The rows leave view.Selected through TrackSelection, which this call triggers. The flag
    // makes the nested KeepOneLevel return at once.
    view.Tree->selectionModel()->select(other, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    view.KeepingOneLevel = false;
}

bool TActionViews::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splitActions && event->type() == QEvent::Resize)
        pnlActionsResize();
    // The event is not swallowed, so the splitter still lays out its panes itself.
    return QWidget::eventFilter(watched, event);
}

void TActionViews::pnlActionsResize()
{
    BalanceActionPanes();
}

void TActionViews::BalanceActionPanes()
{
    const int height = ActionPaneHeight(m_splitActions->height());
    // Both panes get the same value, and QSplitter shares out whatever is left over. As this
    // follows each resize, a divider the user has moved returns to the middle.
    m_splitActions->setSizes({height, height});
}
