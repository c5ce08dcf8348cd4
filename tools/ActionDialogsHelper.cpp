/*
 * Fills a tree with the actions a channel or a project offers and builds a grid of parameter rows
 * for the chosen one. A selection change runs through ActionTreeChange, which drops the old
 * editors, loads the node's defaults into m_p, rebuilds the grid and emits ActionChanged. The grid
 * rows point straight into m_p, and several rows can share one value, so reading a value ends the
 * editors first and writing one reloads them. Refills block the selection model's signals and
 * report the cleared state once themselves.
 */
#include "tools/ActionDialogsHelper.h"

#include "app/project/ChannelTexts.h"
#include "app/services/AppServices.h"
#include "app/services/VersionInfo.h"
#include "app/shell/ArrowPainting.h"
#include "app/shell/ModResource.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "models/EdgeLit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <set>
#include <tuple>

namespace {

const char *const Context = "TActionDialogsHelper";

QString Tr(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// Item data of the action-tree nodes.
enum TNodeRole : int {
    KindRole = Qt::UserRole,
    CategoryRole,
    MapRole,
    DefaultsRole,
};

constexpr int WrapFrom = 60;
constexpr int WrapBelow = 70;
constexpr int HintWidth = 100;
constexpr int RowPadding = 5;
// High enough for the 21-pixel lists over the value cells.
constexpr int GridRowHeight = 22;

// Lines as the trees show them.
QString DisplayLines(QString text)
{
    // The form with a blank has to be replaced first: "ab \r\ncd" becomes "ab\ncd", while the
    // other order would leave the blank at the end of the line.
    return text.replace(QStringLiteral(" \r\n"), QStringLiteral("\n")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QIcon CategoryImage(int index)
{
    // Without the resource module the nodes simply get an empty icon.
    return ModResource ? QIcon(ModResource->Image(QStringLiteral("imlActionCategory"), index)) : QIcon();
}

QIcon HintImage()
{
    return ModResource ? QIcon(ModResource->Image(QStringLiteral("imgHint"), 0)) : QIcon();
}

// The sort key of a node among its siblings: the group first, then
// categories by id and actions by full number.
std::tuple<int, int> SortKey(const QStandardItem *node)
{
    // Read from the item itself: a row taken out of the model has no index.
    switch (node->data(KindRole).toInt()) {
    case TActionDialogsHelper::ankMostUsed:
        // The leading 0 puts the group before categories and before the actions of a flat list,
        // whose keys start with 1.
        return {0, 0};
    case TActionDialogsHelper::ankCategory: {
        const auto *category = reinterpret_cast<const TBrindoActionCategory *>(node->data(CategoryRole).value<quintptr>());
        return {1, category ? category->Id : 0};
    }
    default: {
        const auto *map = reinterpret_cast<const TBrindoActionMap *>(node->data(MapRole).value<quintptr>());
        return {1, map ? map->GetFullNumber() : 0};
    }
    }
}

void SortChildren(QStandardItem *parent)
{
    // Taking a row out hands its items to this function until appendRow gives them back to the
    // parent, so the whole level is detached, sorted and reattached.
    std::vector<QList<QStandardItem *>> rows;
    while (parent->rowCount() > 0)
        rows.push_back(parent->takeRow(0));
    // Stable, so nodes with equal keys keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const QList<QStandardItem *> &a, const QList<QStandardItem *> &b) {
        return SortKey(a.front()) < SortKey(b.front());
    });
    for (const QList<QStandardItem *> &row : rows) {
        parent->appendRow(row);
        SortChildren(row.front());
    }
}

// Every node under Parent, depth first in tree order.
void CollectNodes(const QStandardItem *parent, std::vector<QStandardItem *> &nodes)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        QStandardItem *child = parent->child(row);
        // The parent is stored before its children, so action nodes in the most-used group, which
        // is sorted to the top, come before their copies under the categories.
        nodes.push_back(child);
        CollectNodes(child, nodes);
    }
}

// Paints the colour rows of a subject with palettes as the palette entry of
// their current colour; every row is high enough for its control.
class TParameterGridDelegate : public QStyledItemDelegate
{
public:
    TParameterGridDelegate(TActionDialogsHelper &helper, QObject *parent) : QStyledItemDelegate(parent), m_helper(helper) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        // AddRow stores the row before its editor, and DropEditors clears the editors first.
        // Testing against EditorCount therefore guarantees that Row(row) exists, even if a repaint
        // falls between those steps.
        if (index.column() == 1 && !index.parent().isValid() && row < m_helper.EditorCount()) {
            const TParameterRow &parameter = m_helper.Row(row);
            const TChannel *subject = m_helper.Subject();
            const auto *panel = subject ? dynamic_cast<const TEdgeLit *>(subject->GetParent()) : nullptr;
            // Value is null for display-only rows, and the palettes exist only when the subject's
            // module is a TEdgeLit; other cells take the default painting.
            if (panel && parameter.Value
                && (parameter.Type == vtBPCColorNumber || parameter.Type == vtBPCColorNumberFeedback)) {
                // Only the low byte goes into the colour lookup: a value of 0x0123 passes on 0x23.
                const int colour = GetColorNumber(static_cast<std::uint8_t>(*parameter.Value & 0xFF));
                painter->save();
                painter->setPen(option.palette.color(QPalette::Text));
                DrawColorPaletteItem(*painter, option.rect, panel->ColorPalettes().GetItem(colour), colour);
                painter->restore();
                return;
            }
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Raises small heights without shrinking larger ones: a hint of 18 pixels becomes 22, one
        // of 30 stays.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, GridRowHeight));
    }

private:
    TActionDialogsHelper &m_helper;
};

} // namespace

TActionDialogsHelper::TActionDialogsHelper(QTreeView *actionTree, QTreeView *parameterGrid, QObject *parent)
    : QObject(parent), m_actionTree(actionTree), m_parameterGrid(parameterGrid),
      m_actionModel(new QStandardItemModel(0, 2, this)), m_gridModel(new QStandardItemModel(0, 2, this))
{
    // The model has to be set before selectionModel() is used below, because setModel gives the
    // view a new selection model and a connection to the previous one would miss the changes.
    m_actionTree->setModel(m_actionModel);
    // Rows differ in height because UpdateRowHeights gives wrapped names a taller size hint.
    m_actionTree->setUniformRowHeights(false);
    m_actionTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_actionTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_actionTree->setIconSize(QSize(16, 16));
    // The chosen action is the selected row (the current row moves first).
    connect(m_actionTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ReportExceptions([this] {
            const QModelIndexList selected = m_actionTree->selectionModel()->selectedRows();
            // An empty selection is passed on as an invalid index, which empties the grid.
            ActionTreeChange(selected.isEmpty() ? QModelIndex() : selected.front());
        });
    });

    // The grid never takes the focus to a row: its controls do the editing.
    m_parameterGrid->setModel(m_gridModel);
    m_parameterGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_parameterGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_parameterGrid->setFocusPolicy(Qt::NoFocus);
    m_parameterGrid->setRootIsDecorated(false);
    m_parameterGrid->setIconSize(QSize(16, 16));
    m_parameterGrid->setItemDelegate(new TParameterGridDelegate(*this, m_parameterGrid));

    m_actionMenu = new QMenu(m_actionTree);
    m_actionMenu->setObjectName(QStringLiteral("pmAction"));
    QAction *info = m_actionMenu->addAction(Tr("Info"));
    info->setObjectName(QStringLiteral("miInfo"));
    // The number is read when the item is triggered, so it is the one ActionMenuRequested stored
    // just before the menu opened.
    connect(info, &QAction::triggered, this, [this] { ReportExceptions([this] { OpenActionInfo(m_menuFullNumber); }); });
    m_actionTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_actionTree, &QWidget::customContextMenuRequested, this, &TActionDialogsHelper::ActionMenuRequested);
}

TActionDialogsHelper::~TActionDialogsHelper()
{
    // Done while both models still exist: they are children of this object and are deleted later,
    // in the QObject destructor.
    DropEditors();
}

// Reads a node back from its item data, where the pointers are stored as integers. Missing roles
// read as 0, so an invalid index or an item without data comes out as ankAction with a null Map.
// Callers that use Map must check it and not rely on Kind alone.
TActionDialogsHelper::TActionNodeData TActionDialogsHelper::NodeData(const QModelIndex &node)
{
    TActionNodeData data;
    if (!node.isValid())
        return data;
    // The roles are set on the column 0 item alone, so an index in the number column is first
    // moved there.
    const QModelIndex first = node.siblingAtColumn(0);
    data.Kind = static_cast<TActionNodeKind>(first.data(KindRole).toInt());
    data.Category = reinterpret_cast<const TBrindoActionCategory *>(first.data(CategoryRole).value<quintptr>());
    data.Map = reinterpret_cast<const TBrindoActionMap *>(first.data(MapRole).value<quintptr>());
    const QList<QVariant> defaults = first.data(DefaultsRole).toList();
    for (int i = 0; i < 3 && i < defaults.size(); ++i)
        data.Defaults[static_cast<size_t>(i)] = defaults[i].toInt();
    return data;
}

QString TActionDialogsHelper::ActionNodeText(const TBrindoActionMap &map, const TChannel *subject)
{
    const QString name = GetActionDisplayName(map, subject);
    // Both bounds are exclusive: names of 61 to 69 characters are wrapped, while 60 or 70
    // characters stay on one line.
    if (name.size() > WrapFrom && name.size() < WrapBelow)
        return DisplayLines(WrapTextAtSpaces(name, WrapFrom));
    return name;
}

QString TActionDialogsHelper::ActionNodeHint(const TBrindoActionMap &map)
{
    // The description is inserted before DisplayLines runs, so the line breaks of the template and
    // those of the wrapping are converted together. A translation has to keep the %s, or the
    // description is missing from the hint.
    return DisplayLines(Tr("%s\r\n\r\nClic droite sur l'action pour plus d'infos")
                            .replace(QLatin1String("%s"), WrapTextAtSpaces(map.Description, HintWidth)));
}

// Filling

void TActionDialogsHelper::ClearActionTree()
{
    {
        // Blocked so that removing a selected row does not run the selection handler in the middle
        // of the removal; the call below then reports the empty tree once, whether or not
        // something was selected.
        const QSignalBlocker blocker(m_actionTree->selectionModel());
        m_actionModel->setRowCount(0);
    }
    ActionTreeChange(QModelIndex());
}

// Finds the category's top-level node or creates it, so actions can arrive in mixed category order
// and still end up under one node. Categories are compared by pointer, not by id or name.
QStandardItem *TActionDialogsHelper::AddCategoryNode(const TBrindoActionCategory *category)
{
    QStandardItem *root = m_actionModel->invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        const TActionNodeData data = NodeData(root->child(row)->index());
        if (data.Kind == ankCategory && data.Category == category)
            return root->child(row);
    }
    // The id is padded to two digits: category 7 reads "(07) " followed by its name.
    auto *node = new QStandardItem(QStringLiteral("(%1) %2").arg(category->Id, 2, 10, QLatin1Char('0')).arg(category->Name));
    node->setData(ankCategory, KindRole);
    node->setData(QVariant::fromValue(reinterpret_cast<quintptr>(category)), CategoryRole);
    node->setIcon(CategoryImage(0));
    root->appendRow({node, new QStandardItem()});
    return node;
}

QStandardItem *TActionDialogsHelper::AddActionNode(QStandardItem *parent, const TBrindoActionMap *map)
{
    auto *node = new QStandardItem(ActionNodeText(*map, m_subject));
    node->setData(ankAction, KindRole);
    node->setData(QVariant::fromValue(reinterpret_cast<quintptr>(map)), MapRole);
    // Parameters the map does not have keep the default 0, so the list has three entries for P1 to
    // P3.
    QList<QVariant> defaults{0, 0, 0};
    for (int k = 0; k < map->Parameters.GetCount() && k < 3; ++k)
        defaults[k] = map->Parameters.GetItem(k)->DefaultValue;
    node->setData(defaults, DefaultsRole);
    // Padded to four digits: 42 is shown as 0042.
    auto *number = new QStandardItem(QStringLiteral("%1").arg(map->GetFullNumber(), 4, 10, QLatin1Char('0')));
    // The alignment is copied from the column header at this moment, so the dialog has to set up
    // the header before filling the tree.
    number->setTextAlignment(Qt::Alignment(m_actionModel->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()));
    const QString hint = ActionNodeHint(*map);
    node->setToolTip(hint);
    number->setToolTip(hint);
    (parent ? parent : m_actionModel->invisibleRootItem())->appendRow({node, number});
    return node;
}

void TActionDialogsHelper::SortAndCollapse()
{
    SortChildren(m_actionModel->invisibleRootItem());
    m_actionTree->collapseAll();
}

void TActionDialogsHelper::FillActions(TChannel *subject, bool showCategories)
{
    // What was chosen, with the controls' states.
    const TBrindoActionMap *remembered = GetSelectedActionMap();
    // Read before ClearActionTree, because the getters end the editors to collect the controls'
    // states and clearing destroys those editors.
    const std::array<int, 3> parameters{GetP1(), GetP2(), GetP3()};
    ClearActionTree();
    m_subject = subject;
    if (!subject)
        return;

    const TBrindoActionsList actions = GetChannelActions(*subject);
    // A subject without a module is filtered as build 0.
    const int build = subject->GetParent() ? subject->GetParent()->GetBuild() : 0;
    const std::vector<const TBrindoActionMap *> &common = ActionsLoader->GetCommonActionMaps();
    bool offered = false;
    {
        // Covers building and sorting, which takes rows out and puts them back; it ends before the
        // remembered action is selected, since that step needs the signal.
        const QSignalBlocker blocker(m_actionTree->selectionModel());
        QStandardItem *mostUsed = nullptr;
        if (actions.GetCount() > 0) {
            mostUsed = new QStandardItem(Tr("Les plus utilisés"));
            mostUsed->setData(ankMostUsed, KindRole);
            mostUsed->setIcon(CategoryImage(1));
            m_actionModel->appendRow({mostUsed, new QStandardItem()});
        }
        for (const TBrindoAction &action : actions) {
            if (!action.HoldsBuild(build))
                continue;
            QStandardItem *parent = showCategories ? AddCategoryNode(action.Map->Category) : nullptr;
            AddActionNode(parent, action.Map);
            // An action listed as common gets a second node in the group. mostUsed cannot be null
            // here, because the loop body runs only when the list has entries, and then the group
            // was created.
            if (std::find(common.begin(), common.end(), action.Map) != common.end())
                AddActionNode(mostUsed, action.Map);
            offered = offered || action.Map == remembered;
        }
        SortAndCollapse();
        // Has to follow SortAndCollapse, which would fold the group again. A group that received
        // no action is removed.
        if (mostUsed) {
            if (mostUsed->rowCount() > 0)
                m_actionTree->setExpanded(mostUsed->index(), true);
            else
                m_actionModel->removeRow(mostUsed->row());
        }
    }
    UpdateRowHeights();
    if (remembered && offered) {
        // Selecting runs ActionTreeChange, which loads the map's defaults into P1 to P3. The
        // remembered values must therefore be set afterwards, or the defaults would replace them.
        SelectActionMap(remembered);
        SetP1(parameters[0]);
        SetP2(parameters[1]);
        SetP3(parameters[2]);
    }
}

// Unlike FillActions, this applies no build filter, adds no most-used group and does not restore
// the earlier choice.
void TActionDialogsHelper::FillProjectActions(const TBrindo &project)
{
    ClearActionTree();
    // With no subject, names are made without a channel and the grid rows are built without a
    // module, which affects the page row and the blind delay hint in AddParameterRows and AddRow.
    m_subject = nullptr;
    {
        const QSignalBlocker blocker(m_actionTree->selectionModel());
        // One node per map that any module of the project executes.
        std::set<const TBrindoActionMap *> added;
        for (const TModule *module : project.Modules()) {
            for (const TBrindoAction &action : GetModuleActions(*module)) {
                if (!added.insert(action.Map).second)
                    continue;
                AddActionNode(AddCategoryNode(action.Map->Category), action.Map);
            }
        }
        SortAndCollapse();
    }
    UpdateRowHeights();
}

void TActionDialogsHelper::UpdateRowHeights()
{
    // Measured with the tree's font at the time of the call, so a later font change needs another
    // call.
    const QFontMetrics metrics(m_actionTree->font());
    std::vector<QStandardItem *> nodes;
    CollectNodes(m_actionModel->invisibleRootItem(), nodes);
    for (QStandardItem *node : nodes) {
        if (NodeData(node->index()).Kind != ankAction)
            continue;
        // The oversized rectangle leaves room for the text to break only at its own line feeds. A
        // two-line name measuring 30 pixels in height gets a row of 35.
        const QRect text = metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, node->text());
        node->setSizeHint(QSize(text.width(), text.height() + RowPadding));
    }
}

// Choosing

const TBrindoActionMap *TActionDialogsHelper::GetSelectedActionMap() const
{
    const QModelIndexList selected = m_actionTree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return nullptr;
    const TActionNodeData data = NodeData(selected.front());
    return data.Kind == ankAction ? data.Map : nullptr;
}

void TActionDialogsHelper::SelectActionMap(const TBrindoActionMap *map)
{
    if (!map)
        return;
    std::vector<QStandardItem *> nodes;
    CollectNodes(m_actionModel->invisibleRootItem(), nodes);
    for (QStandardItem *node : nodes) {
        const TActionNodeData data = NodeData(node->index());
        if (data.Kind != ankAction || data.Map != map)
            continue;
        // Opens the ancestors from the inside out, so the node is visible before it is scrolled
        // to.
        for (QModelIndex parent = node->index().parent(); parent.isValid(); parent = parent.parent())
            m_actionTree->setExpanded(parent, true);
        // Making the node current also selects it, and the selection signal rebuilds the grid
        // before this call returns. If the node was already selected there is no signal, and P1 to
        // P3 keep their values.
        m_actionTree->setCurrentIndex(node->index());
        m_actionTree->scrollTo(node->index());
        return;
    }
}

void TActionDialogsHelper::ActionTreeChange(const QModelIndex &node)
{
    // The old rows point into m_p, so their editors go before the new defaults are written there.
    DropEditors();
    // A category or group node resets P1 to P3 to 0, while an invalid node leaves them as they
    // are.
    if (node.isValid())
        m_p = NodeData(node).Kind == ankAction ? NodeData(node).Defaults : std::array<int, 3>{};
    RebuildGrid();
    emit ActionChanged();
}

// P1..P3

void TActionDialogsHelper::EndEditing() const
{
    // Editors of a split parameter, such as blink, priority and colour, work on the same value, so
    // all of them are ended, whichever P is being read.
    for (const auto &editor : m_editors)
        editor->EndEdit();
}

int TActionDialogsHelper::GetP(int index) const
{
    EndEditing();
    // Indexes outside 0 to 2 throw std::out_of_range.
    return m_p.at(static_cast<size_t>(index));
}

void TActionDialogsHelper::SetP(int index, int value)
{
    m_p.at(static_cast<size_t>(index)) = value;
    for (const auto &editor : m_editors) {
        // Cancelled and not ended, because ending would put the controls' old states over the
        // value just set. This goes through the whole list, since several rows may show the
        // changed value.
        editor->CancelEdit();
        editor->BeginEdit();
    }
    // Repaints the cells too, because the delegate draws colour entries from the value itself.
    m_parameterGrid->viewport()->update();
}

// The parameter grid

void TActionDialogsHelper::DropEditors()
{
    // The editors go first, since they were created from the rows freed at the end. With the
    // editor count at 0, the delegate also stops looking up rows while the model is being emptied.
    m_editors.clear();
    m_gridModel->setRowCount(0);
    m_rows.clear();
}

void TActionDialogsHelper::RebuildGrid()
{
    DropEditors();
    const TBrindoActionMap *map = GetSelectedActionMap();
    if (!map)
        return;
    // The rows receive the address of an element of m_p, a fixed member array, so the pointers
    // stay valid for the helper's lifetime. Parameters after the third get no row.
    for (int k = 0; k < map->Parameters.GetCount() && k < 3; ++k)
        AddParameterRows(*map->Parameters.GetItem(k), &m_p[static_cast<size_t>(k)]);
    const int fullNumber = map->GetFullNumber();
    // The row has no value pointer, so it belongs to none of P1 to P3. Action 1704, for example,
    // gets it after its own parameter rows.
    if (std::find(ColourTimerActions.begin(), ColourTimerActions.end(), fullNumber) != ColourTimerActions.end())
        AddRow(vtColorTimer, Tr("Durée"), nullptr, QString());
}

// Turns one catalogue parameter into one or more grid rows. A composite parameter is split by
// giving its rows the same value pointer with different types, so three colour rows or four edge
// rows all work on a single P.
void TActionDialogsHelper::AddParameterRows(const TBrindoActionParameter &parameter, int *value)
{
    switch (parameter.ParameterType) {
    case vtColorNumberPriorityBlink:
    case vtColorNumberPriorityBlinkFeedback:
        AddRow(vtBPCBlink, Tr("Clignoter"), value, QString());
        AddRow(vtBPCPriority, Tr("Priorité de la couleur"), value, QString());
        AddRow(parameter.ParameterType == vtColorNumberPriorityBlink ? vtBPCColorNumber : vtBPCColorNumberFeedback,
               Tr("Couleur"), value, QString());
        break;
    case vtEdge:
    case vtPageEdge: {
        AddRow(vtLeftEdge, Tr("Modifier côté gauche"), value, QString());
        AddRow(vtTopEdge, Tr("Modifier côté en haut"), value, QString());
        AddRow(vtRightEdge, Tr("Modifier côté droite"), value, QString());
        AddRow(vtBottomEdge, Tr("Modifier côté en bas"), value, QString());
        const TModule *module = m_subject ? m_subject->GetParent() : nullptr;
        // Without a subject the page row is offered as well; with one, its module has to be an
        // XEG4D. A plain vtEdge parameter gets just the four edge rows.
        if (parameter.ParameterType == vtPageEdge && (!m_subject || (module && module->GetTypeId() == XEG4D)))
            AddRow(vtPage, Tr("Page"), value, QString());
        break;
    }
    case vtUnlockKeyPressPage:
        AddRow(vtUnlockKeyPressPage_KeyPress, Tr("Déverrouiller lors de pression"), value, QString());
        AddRow(vtUnlockKeyPressPage_Page, Tr("Page"), value, QString());
        break;
    default:
        AddRow(parameter.ParameterType, parameter.Name, value, parameter.Hint);
        break;
    }
}

void TActionDialogsHelper::AddRow(TBrindoActionParameterType type, const QString &name, int *value, const QString &hint)
{
    TModule *module = m_subject ? m_subject->GetParent() : nullptr;
    // Allocated on its own so that its address stays the same when m_rows grows; the editor is
    // created from this object.
    auto row = std::make_unique<TParameterRow>();
    row->Type = type;
    row->Name = name;
    row->Value = value;
    row->Hint = hint;
    auto *node = new QStandardItem(name);
    auto *valueCell = new QStandardItem();
    // Replaces the catalogue hint and adds an icon: build 6451 gets the notice, 6452 does not.
    // With no subject there is no module to check, and the hint stays.
    if (type == vtDelayTimeBlind && module && module->GetBuild() < LongBlindDelaysBuild) {
        row->Hint = Tr("Faites une mise à jour du micrologiciel du module de volets pour sélectionner jusqu'à 14 minutes");
        node->setIcon(HintImage());
    }
    node->setToolTip(row->Hint);
    valueCell->setToolTip(row->Hint);
    std::unique_ptr<TBasePropertyEditLink> editor = TPropertyEditorLink::CreateParamEditLink(*row, module);
    // The row must be in the model before PrepareEdit below, because node->index() is invalid
    // until then. From here on the model owns both items.
    m_gridModel->appendRow({node, valueCell});
    m_rows.push_back(std::move(row));
    m_editors.push_back(std::move(editor));
    m_editors.back()->PrepareEdit(m_parameterGrid, node->index(), 1);
}

// Information

void TActionDialogsHelper::ActionMenuRequested(const QPoint &position)
{
    const QModelIndex node = m_actionTree->indexAt(position);
    const TActionNodeData data = NodeData(node);
    // A click on empty space yields an invalid node whose kind still reads as ankAction, so the
    // kind test alone would not stop it.
    if (!node.isValid() || data.Kind != ankAction || !data.Map)
        return;
    // Stored because popup() returns at once and the choice is made later. The clicked row counts
    // here, whatever the selection is.
    m_menuFullNumber = data.Map->GetFullNumber();
    m_actionMenu->popup(m_actionTree->viewport()->mapToGlobal(position));
}

QString TActionDialogsHelper::ActionHelpFile()
{
    static const char *const Languages[] = {"en", "nl", "fr"};
    // Without version information the French page is used. Other values are clamped: -1 gives "en"
    // and 5 gives "fr".
    const int language = VersionInfo ? VersionInfo->GetProgramLanguage() : 2;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Manuals/guide_brindo_actions_descriptions_%1.html")
                      .arg(QLatin1String(Languages[std::clamp(language, 0, 2)])));
}

QString TActionDialogsHelper::ActionHelpAnchor(int fullNumber)
{
    // Four digits, as in the tree's number column: action 42 gives "#act_0042".
    return QStringLiteral("#act_%1").arg(fullNumber, 4, 10, QLatin1Char('0'));
}

void TActionDialogsHelper::OpenActionInfo(int fullNumber)
{
    OpenLocalHelpPage(ActionHelpFile(), ActionHelpAnchor(fullNumber));
}
