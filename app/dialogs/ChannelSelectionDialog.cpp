/*
 * Lets the user pick one channel, or tick several, from a two-level tree of modules and their
 * channels. Each time the dialog is shown, FillTree copies the project's module and channel
 * pointers into the tree model, which also holds the ticks; the proxy on top hides and sorts rows
 * without touching the model. Search text and category boxes reach the proxy through ApplyFilter.
 * Indexes from the view belong to the proxy and must be mapped to the source before NodeAt can
 * read them. Closing with OK goes through done, which refuses while no channel is chosen.
 */
#include "app/dialogs/ChannelSelectionDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/CaptionDelegate.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/ImageLookups.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Internal id of a module's index. A channel's index carries its module's row plus one instead, so
// the two kinds can't collide: channels of module row 0 have id 1, those of row 2 have id 3.
constexpr quintptr ModuleNodeId = 0;

const TModuleCategories AllCategories{mcRelays, mcDimmers, mcBlinds, mcInputs, mcHeating, mcSensors, mcConfiguration};
// These two sets only decide which boxes start ticked for an action type; the user can change them
// afterwards.
const TModuleCategories SubjectCategories{mcRelays, mcDimmers, mcBlinds, mcHeating};
const TModuleCategories InitiatorCategories{mcInputs};

bool PassesCategories(const TModule &module, TModuleCategories categories)
{
    // One shared category is enough. With no category ticked the intersection is empty for every
    // module, so the tree shows nothing.
    return !(GetModuleInfo(module.GetTypeId()).Categories & categories).IsEmpty();
}

} // namespace

// TChannelTreeModel

void TChannelTreeModel::SetRows(std::vector<TModuleRow> rows, bool checkable)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Checked runs parallel to Channels and is indexed the same way, so it must get the same
    // length here. Ticks from an earlier fill are dropped.
    for (TModuleRow &row : m_rows)
        row.Checked.assign(row.Channels.size(), false);
    m_checkable = checkable;
    endResetModel();
    // Sent after the reset has ended, so a listener that counts ticks already sees the new rows.
    emit CheckChanged();
}

NavigatorNode TChannelTreeModel::NodeAt(const QModelIndex &index) const
{
    // An invalid index or one of another model, such as an unmapped proxy index, yields the
    // project node, which has neither module nor channel.
    if (!index.isValid() || index.model() != this)
        return {nkProject, nullptr};
    // For a module the index's row selects the entry in m_rows. For a channel the id selects it
    // and the row is the position within Channels.
    if (index.internalId() == ModuleNodeId)
        return NavigatorNode::ForModule(m_rows[static_cast<size_t>(index.row())].Module);
    const TModuleRow &row = m_rows[static_cast<size_t>(index.internalId() - 1)];
    return NavigatorNode::ForChannel(row.Channels[static_cast<size_t>(index.row())]);
}

bool TChannelTreeModel::IsChannelChecked(int moduleRow, int channelRow) const
{
    // Without check boxes every channel counts as unticked. The rows are not range checked, so
    // callers must stay within the current contents.
    return m_checkable && m_rows[static_cast<size_t>(moduleRow)].Checked[static_cast<size_t>(channelRow)];
}

Qt::CheckState TChannelTreeModel::ModuleCheckState(int moduleRow) const
{
    const std::vector<bool> &checked = m_rows[static_cast<size_t>(moduleRow)].Checked;
    // The module's box is derived from its channels and stored nowhere: of three channels, 0
    // ticked gives unchecked, 1 or 2 partially checked, 3 checked. A module without channels is
    // unchecked.
    const auto n = std::count(checked.begin(), checked.end(), true);
    if (n == 0)
        return Qt::Unchecked;
    return n == static_cast<long>(checked.size()) ? Qt::Checked : Qt::PartiallyChecked;
}

int TChannelTreeModel::CheckedCount() const
{
    int n = 0;
    // Counts in the model, so ticked channels that the search or a category currently hides are
    // included.
    if (m_checkable)
        for (const TModuleRow &row : m_rows)
            n += static_cast<int>(std::count(row.Checked.begin(), row.Checked.end(), true));
    return n;
}

QModelIndex TChannelTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, ModuleNodeId);
    // The id holds the parent's row, not a pointer, which is enough for parent() to rebuild the
    // module's index later.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TChannelTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == ModuleNodeId)
        return {};
    // Undoes the encoding of index(): id 3 becomes module row 2. Parents are in column 0, the
    // column under which rowCount reports children.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, ModuleNodeId);
}

int TChannelTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_rows.size());
    // Channels have no children, and neither has a module's address cell.
    if (parent.internalId() == ModuleNodeId && parent.column() == 0)
        return static_cast<int>(m_rows[static_cast<size_t>(parent.row())].Channels.size());
    return 0;
}

int TChannelTreeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QString TChannelTreeModel::VTGetText(const NavigatorNode &node, int column)
{
    if (const TModule *module = node.Module()) {
        if (column == 0)
            return module->GetCaption();
        if (column == 1)
            return AddressToStr(module->GetMainAddress());
    } else if (const TChannel *channel = node.Channel()) {
        if (column == 0)
            return channel->GetFullCaption();
    }
    return {};
}

QIcon TChannelTreeModel::VTGetImageIndexEx(const NavigatorNode &node, int column, int kind)
{
    return column == 0 ? GetNodeImage(static_cast<TImageKind>(kind), node) : QIcon();
}

// Modules can be renamed in every case, a channel only if its options say so. Both flags() and
// setData() ask here, so what the view offers and what the model accepts stay the same.
bool TChannelTreeModel::VTEditing(const NavigatorNode &node)
{
    if (node.Module())
        return true;
    if (const TChannel *channel = node.Channel())
        return channel->GetOptions().Contains(coCanEditName);
    return false;
}

void TChannelTreeModel::VTNewText(const NavigatorNode &node, const QString &text)
{
    // For a channel this is replaced by its parent below, so the same encoding step serves both
    // kinds. The project node leaves it null and nothing happens.
    TModule *module = node.Module();
    if (TChannel *channel = node.Channel()) {
        channel->SetCaption(text);
        module = channel->GetParent();
    } else if (module) {
        module->SetCaption(text);
    }
    // Channel names live in the module's memory image: without encoding,
    // the project would not see the rename as a change and could lose it.
    if (module)
        module->SaveToMemory();
    // Whoever shows the name (a live-control window) learns of the rename
    // as of any other change of the channel or module.
    if (TChannel *channel = node.Channel())
        channel->Changed();
    else if (module)
        module->Changed();
}

QVariant TChannelTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const NavigatorNode node = NodeAt(index);
    switch (role) {
    case Qt::DisplayRole:
        return VTGetText(node, index.column());
    case Qt::EditRole:
        // The editor gets the plain caption, the part that VTNewText writes back. For a channel
        // the displayed text is the full caption, which must not end up stored as its name.
        if (const TModule *module = node.Module())
            return module->GetCaption();
        if (const TChannel *channel = node.Channel())
            return channel->GetCaption();
        return {};
    case Qt::DecorationRole: {
        const QIcon icon = VTGetImageIndexEx(node, index.column(), ikNormal);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::CheckStateRole:
        // Returning no value, instead of unchecked, keeps the view from drawing a box at all in
        // single selection.
        if (!m_checkable || index.column() != 0)
            return {};
        if (index.internalId() == ModuleNodeId)
            return ModuleCheckState(index.row());
        return IsChannelChecked(static_cast<int>(index.internalId() - 1), index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool TChannelTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0)
        return false;
    if (role == Qt::EditRole) {
        const NavigatorNode node = NodeAt(index);
        if (!VTEditing(node))
            return false;
        // Set only after VTNewText has run through, so a rename that raised is returned as not
        // done.
        bool done = false;
        ReportExceptions([&] {
            VTNewText(node, value.toString());
            done = true;
        });
        // Sent after a failure too, so that the view reads back whatever name the objects now
        // hold.
        emit dataChanged(index, index.siblingAtColumn(1));
        return done;
    }
    if (role != Qt::CheckStateRole || !m_checkable)
        return false;
    // A partially checked value counts as unticking.
    const bool checked = value.toInt() == Qt::Checked;
    if (index.internalId() == ModuleNodeId) {
        TModuleRow &row = m_rows[static_cast<size_t>(index.row())];
        // A module's box sets all its channels in the row, including those the search hides at the
        // moment.
        row.Checked.assign(row.Checked.size(), checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        // Without channels the last row would be -1, which is no valid range to announce.
        if (!row.Channels.empty())
            emit dataChanged(this->index(0, 0, index), this->index(static_cast<int>(row.Channels.size()) - 1, 0, index),
                             {Qt::CheckStateRole});
    } else {
        TModuleRow &row = m_rows[static_cast<size_t>(index.internalId() - 1)];
        row.Checked[static_cast<size_t>(index.row())] = checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        // The module's own state follows from its channels, so its box has to be redrawn as well.
        const QModelIndex module = parent(index);
        emit dataChanged(module, module, {Qt::CheckStateRole});
    }
    emit CheckChanged();
    return true;
}

Qt::ItemFlags TChannelTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells views that there is nothing to expand under a channel.
    if (index.internalId() != ModuleNodeId)
        flags |= Qt::ItemNeverHasChildren;
    if (index.column() == 0) {
        if (m_checkable)
            flags |= Qt::ItemIsUserCheckable;
        if (VTEditing(NodeAt(index)))
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant TChannelTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return TChannelSelectionDialog::tr("Canal");
    if (section == 1)
        return TChannelSelectionDialog::tr("Adr");
    return {};
}

// TChannelFilterProxy

TChannelFilterProxy::TChannelFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    m_categories = AllCategories;
}

void TChannelFilterProxy::SetSearchText(const QString &text)
{
    // Only stores the text, as SetCategories does with its set; the rows are judged again when
    // ApplyFilter calls Refilter after setting both.
    m_search = text;
}

void TChannelFilterProxy::SetCategories(TModuleCategories categories)
{
    m_categories = categories;
}

bool TChannelFilterProxy::MatchesSearch(const QString &caption, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QLocale locale;
    // Both sides are put in upper case by the default locale, so the search ignores case and finds
    // the text anywhere in the caption.
    return locale.toUpper(caption).contains(locale.toUpper(search));
}

int TChannelFilterProxy::VTCompareNodes(const NavigatorNode &a, const NavigatorNode &b, int column)
{
    const TModule *ma = a.Module(), *mb = b.Module();
    const TChannel *ca = a.Channel(), *cb = b.Channel();
    if (column == 0) {
        // Siblings are of the same kind, so modules are compared with modules and channels with
        // channels; a mixed pair counts as equal.
        if (ma && mb)
            return QString::localeAwareCompare(ma->GetCaption(), mb->GetCaption());
        if (ca && cb)
            return QString::localeAwareCompare(ca->GetCaption(), cb->GetCaption());
    } else if (column == 1) {
        // Compares numbers, not the displayed text: addresses 9 and 10 give -1, so 9 comes first,
        // where a text comparison would put 10 first. The conversion to int lets the difference be
        // negative.
        if (ma && mb)
            return int(ma->GetMainAddress()) - int(mb->GetMainAddress());
        if (ca && cb)
            return ca->GetChannelIdx() - cb->GetChannelIdx();
    }
    return 0;
}

const TChannelTreeModel *TChannelFilterProxy::Tree() const
{
    // The cast is unchecked: this proxy may only be given a TChannelTreeModel as its source.
    return static_cast<const TChannelTreeModel *>(sourceModel());
}

bool TChannelFilterProxy::ModuleTextVisible(int moduleRow) const
{
    return MatchesSearch(Tree()->Rows()[static_cast<size_t>(moduleRow)].Module->GetFullCaption(), m_search);
}

bool TChannelFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const TChannelTreeModel *tree = Tree();
    if (!tree)
        return true;
    // Categories are not tested for channels, because a module that fails them is hidden together
    // with its children.
    if (sourceParent.isValid()) {
        // A channel: all of them under a module that matches, else its own text.
        if (ModuleTextVisible(sourceParent.row()))
            return true;
        const auto &row = tree->Rows()[static_cast<size_t>(sourceParent.row())];
        return MatchesSearch(row.Channels[static_cast<size_t>(sourceRow)]->GetFullCaption(), m_search);
    }
    const auto &row = tree->Rows()[static_cast<size_t>(sourceRow)];
    bool visible = ModuleTextVisible(sourceRow);
    // A module whose own text doesn't match stays if one of its channels does, since a channel
    // can't be shown without its parent. In that case only the matching channels appear under it.
    if (!visible)
        visible = std::any_of(row.Channels.begin(), row.Channels.end(),
                              [this](const TChannel *channel) { return MatchesSearch(channel->GetFullCaption(), m_search); });
    return visible && PassesCategories(*row.Module, m_categories);
}

bool TChannelFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return VTCompareNodes(Tree()->NodeAt(left), Tree()->NodeAt(right), sortColumn()) < 0;
}

// TChannelSelectionDialog

TChannelSelectionDialog::TChannelSelectionDialog(TProject &project, QWidget *owner) : QDialog(owner), m_project(project)
{
    Build();
    // The boxes are hidden and all ticked. No callback is set here, so this changes only the
    // boxes; ApplyFilter reads them when the tree is filled.
    Categories->setVisible(false);
    Categories->SetFilter(AllCategories);
}

TChannelSelectionDialog::TChannelSelectionDialog(TProject &project, TActionType actionType, QWidget *owner)
    : QDialog(owner), m_project(project), m_actionType(actionType), m_filterByActionType(true)
{
    Build();
    // Build must come first because it creates Categories, and the callback must be in place
    // before SetFilter so that the starting set reaches the proxy.
    Categories->OnChange = [this](TCategorySelectionFrame *) { ApplyFilter(); };
    Categories->SetFilter(actionType == atSubject ? SubjectCategories : InitiatorCategories);
}

std::unique_ptr<TChannelSelectionDialog> TChannelSelectionDialog::CreateForActionType(TProject &project,
                                                                                      TActionType actionType,
                                                                                      QWidget *owner)
{
    return std::make_unique<TChannelSelectionDialog>(project, actionType, owner);
}

TChannelSelectionDialog::~TChannelSelectionDialog()
{
    // The frame is a child widget, destroyed by the base class after this object's own members are
    // gone. Its callback captures this, so it is taken away first.
    if (Categories)
        Categories->OnChange = nullptr;
}

void TChannelSelectionDialog::Build()
{
    setWindowTitle(tr("Sélectionner un canal"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lblFilter = new QLabel(tr("Chercher:"));
    txtFilter = new QLineEdit;
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    lblFilter->setBuddy(txtFilter);
    connect(txtFilter, &QLineEdit::textChanged, this, [this] { ReportExceptions([this] { ApplyFilter(); }); });

    m_model = new TChannelTreeModel(this);
    m_proxy = new TChannelFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    // Rows are not sorted or filtered again when data changes, so a renamed channel stays where it
    // is until the next explicit sort or filter.
    m_proxy->setDynamicSortFilter(false);
    VT = new QTreeView;
    VT->setObjectName(QStringLiteral("VT"));
    VT->setModel(m_proxy);
    VT->setSelectionBehavior(QAbstractItemView::SelectRows);
    VT->setSelectionMode(QAbstractItemView::SingleSelection);
    VT->setAllColumnsShowFocus(true);
    VT->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The view passes proxy indexes, while NodeAt understands only those of the source model,
    // hence the mapping. The view owns the delegate.
    VT->setItemDelegate(new TCaptionDelegate(
        [this](const QModelIndex &index) { return CaptionLimit(m_model->NodeAt(m_proxy->mapToSource(index))); }, VT));
    VT->header()->setSectionsClickable(true);
    // Section -1 means no sort column: the rows keep the project's order. It is set before sorting
    // is enabled, because enabling sorts at once by the current indicator.
    VT->header()->setSortIndicator(-1, Qt::AscendingOrder);
    VT->header()->setStretchLastSection(false);
    VT->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    VT->header()->resizeSection(1, 50);
    VT->setSortingEnabled(true);
    connect(m_model, &TChannelTreeModel::CheckChanged, this, [this] { VTChecked(); });

    Categories = new TCategorySelectionFrame;
    Categories->setObjectName(QStringLiteral("Categories"));
    Categories->imgHintMemo->setVisible(false);

    pnlChannelCount = new QLabel;
    pnlChannelCount->setObjectName(QStringLiteral("pnlChannelCount"));
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);

    auto *search = new QHBoxLayout;
    search->addWidget(lblFilter);
    search->addWidget(txtFilter);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(pnlChannelCount, 1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(VT, 1);
    layout->addWidget(Categories);
    layout->addLayout(bottom);
    resize(520, 560);
}

void TChannelSelectionDialog::SetAllowedChannels(const TChannelArray *list)
{
    // Keeps the pointer, not a copy: the list must live until the last time the dialog is shown.
    // Null allows every channel. It takes effect at the next fill.
    m_allowed = list;
}

void TChannelSelectionDialog::SetMultiSelect(bool value)
{
    // The model learns of the mode only when FillTree passes it to SetRows, so choose it before
    // showing the dialog.
    m_multiSelect = value;
    SetHideSelection(VT, value);
    if (value)
        VTChecked();
    else
        pnlChannelCount->clear();
}

void TChannelSelectionDialog::SetSelectedChannel(TChannel *channel)
{
    // Remembered as well as applied: before the first fill there are no rows to select in, and
    // FillTree repeats the selection.
    m_selectedChannel = channel;
    ApplySelectedChannel();
}

void TChannelSelectionDialog::ApplySelectedChannel()
{
    VT->selectionModel()->clearSelection();
    if (!m_selectedChannel || !m_selectedChannel->HasActionType(m_actionType))
        return;
    const auto &rows = m_model->Rows();
    for (int m = 0; m < static_cast<int>(rows.size()); ++m) {
        const auto &channels = rows[static_cast<size_t>(m)].Channels;
        for (int c = 0; c < static_cast<int>(channels.size()); ++c) {
            if (channels[static_cast<size_t>(c)] != m_selectedChannel)
                continue;
            // The index is invalid when the filter hides the channel, and then nothing gets
            // selected.
            const QModelIndex node = m_proxy->mapFromSource(m_model->index(c, 0, m_model->index(m, 0)));
            if (!node.isValid())
                continue;
            VT->expand(node.parent());
            VT->selectionModel()->select(node, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the keyboard position to the channel without altering the row
            // selection made just before.
            VT->selectionModel()->setCurrentIndex(node, QItemSelectionModel::NoUpdate);
            VT->scrollTo(node);
        }
    }
}

void TChannelSelectionDialog::AddModuleNode(TModule *module, std::vector<TChannelTreeModel::TModuleRow> &rows) const
{
    // The action type is tested for the module as a whole. Once it passes, its channels are
    // limited only by the allowed list.
    if (m_filterByActionType && !module->Channels().HasActionType(m_actionType))
        return;
    TChannelTreeModel::TModuleRow row;
    row.Module = module;
    for (TChannel *channel : module->Channels())
        if (!m_allowed || m_allowed->Contains(channel))
            row.Channels.push_back(channel);
    // A module left without channels gets no row.
    if (!row.Channels.empty())
        rows.push_back(std::move(row));
}

void TChannelSelectionDialog::FillTree()
{
    VT->setUpdatesEnabled(false);
    std::vector<TChannelTreeModel::TModuleRow> rows;
    for (TModule *module : m_project.Modules())
        AddModuleNode(module, rows);
    // Fill without a sort pass, then once by the header's choice (none
    // until the user clicked a header).
    m_model->SetRows(std::move(rows), m_multiSelect);
    m_proxy->sort(VT->header()->sortIndicatorSection(), VT->header()->sortIndicatorOrder());
    // The filter comes before the selection, because ApplySelectedChannel can only find a channel
    // through a proxy that already shows it.
    ApplyFilter();
    ApplySelectedChannel();
    VT->setUpdatesEnabled(true);
}

void TChannelSelectionDialog::ApplyFilter()
{
    m_proxy->SetSearchText(txtFilter->text());
    m_proxy->SetCategories(Categories->GetFilter());
    m_proxy->Refilter();
}

TChannel *TChannelSelectionDialog::GetSelectedChannel() const
{
    if (!m_multiSelect)
        return GetFirstSelectedChannel();
    // With several ticks this returns the first in model order, which can differ from the order on
    // screen after sorting.
    const auto &rows = m_model->Rows();
    for (int m = 0; m < static_cast<int>(rows.size()); ++m)
        for (int c = 0; c < static_cast<int>(rows[static_cast<size_t>(m)].Channels.size()); ++c)
            if (m_model->IsChannelChecked(m, c))
                return rows[static_cast<size_t>(m)].Channels[static_cast<size_t>(c)];
    return nullptr;
}

TChannel *TChannelSelectionDialog::GetFirstSelectedChannel() const
{
    const QModelIndexList selected = VT->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return nullptr;
    // A selected module row has no channel and gives null, just like an empty selection.
    return m_model->NodeAt(m_proxy->mapToSource(selected.first())).Channel();
}

std::unique_ptr<TChannelArray> TChannelSelectionDialog::GetCheckedChannels() const
{
    // The caller owns the array. It is empty, not null, when nothing is ticked, and always empty
    // in single selection. The channels themselves still belong to their modules.
    auto checked = std::make_unique<TChannelArray>();
    const auto &rows = m_model->Rows();
    for (int m = 0; m < static_cast<int>(rows.size()); ++m)
        for (int c = 0; c < static_cast<int>(rows[static_cast<size_t>(m)].Channels.size()); ++c)
            if (m_model->IsChannelChecked(m, c))
                checked->Add(rows[static_cast<size_t>(m)].Channels[static_cast<size_t>(c)]);
    return checked;
}

int TChannelSelectionDialog::ExecuteForDestination()
{
    setWindowTitle(tr("Veuillez sélectionner un canal de destination"));
    // Every category is ticked so that no destination is held back by the starting set of the
    // action type.
    Categories->SetFilter(AllCategories);
    return ExecModal(*this);
}

void TChannelSelectionDialog::VTChecked()
{
    // The model announces each refill too, also in single selection, where neither the count nor
    // the OK button may be touched.
    if (!m_multiSelect)
        return;
    const int n = m_model->CheckedCount();
    QPalette palette = pnlChannelCount->palette();
    if (n == 0) {
        pnlChannelCount->setText(tr("aucun canal sélectionné"));
        palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    } else {
        pnlChannelCount->setText(n == 1 ? tr("1 canal sélectionné") : tr("%1 canaux sélectionnés").arg(n));
        // Takes the dialog's own text colour to undo the dark red that an earlier count of zero
        // left in the label's palette.
        palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
    }
    pnlChannelCount->setPalette(palette);
    // With nothing ticked OK can't be pressed; in single selection FormCloseQuery catches the
    // missing choice instead.
    btnOK->setEnabled(n > 0);
}

void TChannelSelectionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filled on showing and not in the constructor, so settings made in between count and the tree
    // reflects the project's current modules. Ticks don't survive from one showing to the next.
    ReportExceptions([this] { FillTree(); });
    txtFilter->setFocus();
}

bool TChannelSelectionDialog::FormCloseQuery(int result)
{
    // Cancelling needs no channel and marks no module as recent.
    if (result != QDialog::Accepted)
        return true;
    TChannel *channel = GetSelectedChannel();
    if (!channel) {
        ShowErrorMessage(tr("Veuillez sélectionner un canal"));
        return false;
    }
    // Marks the module of the channel that GetSelectedChannel returned; with several ticks that is
    // the first one's module.
    if (TModule *module = channel->GetParent())
        module->SetRecent(true);
    return true;
}

void TChannelSelectionDialog::done(int result)
{
    // Starts as false so that an exception during the check leaves the dialog open. Accepting and
    // rejecting both pass through here, so no button can skip the check.
    bool canClose = false;
    ReportExceptions([&] { canClose = FormCloseQuery(result); });
    if (canClose)
        QDialog::done(result);
}
