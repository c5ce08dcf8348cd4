/*
 * Manages the project's groups in a modeless window: a table model shows them, edits go through
 * its setData(), and toolbar buttons add, rename and remove them. The window hooks the groups'
 * OnChange and rebuilds the list later from the event loop, because a change may come from the
 * list's own editing. The model keeps its own row count, which may differ from the number of
 * groups until that rebuild. Removing groups shifts the numbers of those behind them, so the
 * modules' group numbers are corrected in the same step.
 */
#include "app/dialogs/LayerSelectorForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/Layers.h"
#include "core/Module.h"
#include "core/Modules.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The values are the model's column numbers; columnCount() and the header texts have to agree with
// them.
enum TLayerColumn { lcVisible, lcGroup, lcName };

// The first selected row in list order; -1 when none is selected.
int FirstSelectedRow(const QAbstractItemView &view)
{
    // selectedRows() promises no list order, so the lowest row is searched for.
    int first = -1;
    for (const QModelIndex &row : view.selectionModel()->selectedRows())
        if (first < 0 || row.row() < first)
            first = row.row();
    return first;
}

} // namespace

// TLayerListModel

TLayerListModel::TLayerListModel(TLayers &layers, QObject *parent) : QAbstractTableModel(parent), m_layers(layers)
{
    // The number of rows the view has been told about. It changes only inside a reset or a row
    // removal, as Qt requires, even if the groups themselves change earlier.
    m_rows = layers.GetCount();
}

void TLayerListModel::Reset()
{
    beginResetModel();
    m_rows = m_layers.GetCount();
    endResetModel();
}

// Takes out the row and its group together, between the begin and end calls, so that the view
// keeps the selection of the other rows. If the group is already gone, only the row is dropped.
void TLayerListModel::RemoveRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    beginRemoveRows({}, row, row);
    if (Exists(row))
        m_layers.Remove(m_layers.GetItem(row));
    --m_rows;
    endRemoveRows();
}

bool TLayerListModel::Exists(int row) const
{
    // Checks both counts because they can differ: with 5 rows shown and 3 groups left, rows 3 and
    // 4 yield no data until the next Reset().
    return row >= 0 && row < m_rows && row < m_layers.GetCount();
}

// The caller must have checked that the row exists, since the name is read without a test. The
// visibility column has no text, only its check box.
QString TLayerListModel::VTLGetText(const TLayers &layers, int row, int column)
{
    switch (column) {
    case lcGroup:
        return QString::number(row);
    case lcName:
        return layers.GetItem(row)->GetName();
    default:
        return {};
    }
}

int TLayerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TLayerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TLayerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !Exists(index.row()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return VTLGetText(m_layers, index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() == lcVisible)
            return m_layers.GetItem(index.row())->GetVisible() ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool TLayerListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !Exists(index.row()))
        return false;
    TLayer *layer = m_layers.GetItem(index.row());
    bool done = false;
    if (role == Qt::CheckStateRole && index.column() == lcVisible) {
        // VTLChecked
        ReportExceptions([&] { layer->SetVisible(value.toInt() == Qt::Checked); });
        done = true;
    } else if (role == Qt::EditRole && index.column() == lcName) {
        // VTLNewText
        ReportExceptions([&] { layer->SetName(value.toString()); });
        done = true;
    }
    // Makes the view read the group again, so it shows what the group now holds rather than what
    // was typed.
    if (done)
        emit dataChanged(index, index);
    return done;
}

Qt::ItemFlags TLayerListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == lcVisible)
        flags |= Qt::ItemIsUserCheckable;
    if (index.column() == lcName) // VTLEditing
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TLayerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (section == lcGroup)
            return TLayerSelectorForm::tr("Groupe");
        if (section == lcName)
            return TLayerSelectorForm::tr("Nom");
        return {};
    case Qt::DecorationRole:
        if (section == lcVisible) {
            // The style reads its icon files anew at every call.
            if (m_visibleIcon.isNull())
                m_visibleIcon = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
            return m_visibleIcon;
        }
        return {};
    case Qt::ToolTipRole:
        if (section == lcVisible)
            return TLayerSelectorForm::tr("Montrer/cacher groupe");
        if (section == lcGroup)
            return TLayerSelectorForm::tr("ID unique du groupe");
        if (section == lcName)
            return TLayerSelectorForm::tr("Nom du groupe");
        return {};
    case Qt::AccessibleTextRole:
        if (section == lcVisible)
            return TLayerSelectorForm::tr("Visible");
        return {};
    default:
        return {};
    }
}

// TLayerTreeView

void TLayerTreeView::EndEditNode()
{
    // Without an open editor there is nothing to commit.
    if (state() != EditingState)
        return;
    // Open editors are children of the viewport. Each is committed before it is closed, since
    // closing alone would lose the typed text.
    for (QLineEdit *editor : viewport()->findChildren<QLineEdit *>()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// TLayerSelectorForm

TLayerSelectorForm::TLayerSelectorForm(TProject &project, QWidget *owner)
    : QDialog(owner), m_project(project), m_layers(project.Layers())
{
    setWindowTitle(tr("Gestion des groupes"));
    setWindowFlags(CloseBoxOnlyFlags);
    // The rest of the program stays usable, so groups can change while the window is open.
    setModal(false);

    // The buttons get their icons when the window is first shown (see
    // showEvent): the window is made at start-up, and reading the icon files
    // would delay the main window's first paint.
    auto makeButton = [](const char *name, const QString &hint) {
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        return button;
    };
    btnEditLayer = makeButton("btnEditLayer", tr("Modifier le groupe sélectionné"));
    btnRemoveLayer = makeButton("btnRemoveLayer", tr("Supprimer les groupe(s) sélectionné(s)"));
    btnAddLayer = makeButton("btnAddLayer", tr("Ajouter un nouveau groupe"));
    connect(btnEditLayer, &QToolButton::clicked, this, [this] { ReportExceptions([this] { btnEditLayerClick(); }); });
    connect(btnRemoveLayer, &QToolButton::clicked, this, [this] { ReportExceptions([this] { btnRemoveLayerClick(); }); });
    connect(btnAddLayer, &QToolButton::clicked, this, [this] { ReportExceptions([this] { btnAddLayerClick(); }); });
    auto *toolbar = new QToolBar;
    toolbar->addWidget(btnEditLayer);
    toolbar->addWidget(btnRemoveLayer);
    toolbar->addWidget(btnAddLayer);

    m_model = new TLayerListModel(m_layers, this);
    VTL = new TLayerTreeView;
    VTL->setObjectName(QStringLiteral("VTL"));
    VTL->setModel(m_model);
    VTL->setRootIsDecorated(false);
    VTL->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VTL->setAllColumnsShowFocus(true);
    VTL->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Vertical grid lines; a style sheet on items must also say how selected ones look.
    VTL->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); }"
                                      "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
    VTL->header()->setStretchLastSection(true);
    // Needs the model to be set already, as the header has no sections before that; the selection
    // model connected below is likewise the one that setModel() creates.
    VTL->header()->setSectionResizeMode(lcVisible, QHeaderView::Fixed);
    VTL->header()->resizeSection(lcVisible, 30);
    connect(VTL->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(VTL, 1);
    resize(360, 320);

    // The handler found here is kept, called first on each change and put back by the destructor.
    m_previousHandler = m_layers.OnChange;
    m_layers.OnChange = [this](TLayers *sender) { LayersChanged(sender); };
    ShowLayers();
}

void TLayerSelectorForm::showEvent(QShowEvent *event)
{
    if (!m_iconsSet) {
        m_iconsSet = true;
        btnEditLayer->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        btnRemoveLayer->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
        btnAddLayer->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    }
    QDialog::showEvent(event);
}

TLayerSelectorForm::~TLayerSelectorForm()
{
    // The groups must still exist at this point, and whoever hooks OnChange after this window has
    // to unhook before it goes, or its handler is lost here.
    m_layers.OnChange = m_previousHandler;
}

// Passes each change on at once but queues a single rebuild for a series of them. The change may
// come from setData() while an editor is closing, and a reset at that moment would take the rows
// away under the view.
void TLayerSelectorForm::LayersChanged(TLayers *sender)
{
    if (m_previousHandler)
        m_previousHandler(sender);
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // With the window as its context, the queued call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rebuildPending)
                ReportExceptions([this] { ShowLayers(); });
        },
        Qt::QueuedConnection);
}

void TLayerSelectorForm::ShowLayers()
{
    // Cleared before the reset, which turns a rebuild still in the queue into a no-op.
    m_rebuildPending = false;
    m_model->Reset();
    UpdateActions();
}

void TLayerSelectorForm::btnAddLayerClick()
{
    // Saves a name still being typed, which the model reset below would discard.
    VTL->EndEditNode();
    m_layers.Add(tr("Nouveau groupe"));
    // Outside any event of the list: the rows can be taken at once.
    ShowLayers();
    // The new group is expected in the last row. The editor opened on it stays open, because
    // ShowLayers() has cancelled any rebuild queued by the addition.
    const QModelIndex name = m_model->index(m_model->rowCount() - 1, lcName);
    VTL->setCurrentIndex(name);
    VTL->edit(name);
}

void TLayerSelectorForm::btnEditLayerClick()
{
    // With several rows selected only the topmost is edited, and making it current also reduces
    // the selection to it.
    const int first = FirstSelectedRow(*VTL);
    if (first < 0)
        return;
    const QModelIndex name = m_model->index(first, lcName);
    VTL->setCurrentIndex(name);
    VTL->edit(name);
}

void TLayerSelectorForm::btnRemoveLayerClick()
{
    if (AskConfirmation(tr("Supprimer le(s) goupe(s) sélectionné(s)?")) != mrYes)
        return;
    // Done before the rows are read, so that no editor is open on a row about to go.
    VTL->EndEditNode();
    // These are the numbers from before the removal, which the modules still hold; they must be
    // collected before the first row goes and sorted for the binary search in MendModuleLayers().
    std::vector<int> removed;
    for (const QModelIndex &row : VTL->selectionModel()->selectedRows())
        removed.push_back(row.row());
    std::sort(removed.begin(), removed.end());
    // Matched by EndUpdate() on both ways out, the rethrow included.
    m_layers.BeginUpdate();
    try {
        // Always the first selected row: later rows and groups shift down together.
        for (int first = FirstSelectedRow(*VTL); first >= 0; first = FirstSelectedRow(*VTL))
            m_model->RemoveRow(first);
        MendModuleLayers(removed);
    } catch (...) {
        m_layers.EndUpdate();
        throw;
    }
    m_layers.EndUpdate();
}

// Moves modules of a removed group to group 0 and lowers the others by the number of removed
// groups before theirs. With 1 and 3 removed, group 4 has two before it and becomes 2, group 2
// becomes 1, group 3 becomes 0 and group 0 stays. The list must be sorted and hold the old
// numbers, and a second call with it would shift the modules again.
void TLayerSelectorForm::MendModuleLayers(const std::vector<int> &removed)
{
    for (TModule *module : m_project.Modules()) {
        const int layer = module->GetLayer();
        int mended = 0;
        if (!std::binary_search(removed.begin(), removed.end(), layer))
            mended = layer - static_cast<int>(std::lower_bound(removed.begin(), removed.end(), layer) - removed.begin());
        // Modules whose number stays the same are neither changed nor saved.
        if (mended == layer)
            continue;
        module->SetLayer(mended);
        ReportExceptions([module] { module->SaveToMemory(); });
    }
}

void TLayerSelectorForm::UpdateActions()
{
    // Runs after each selection change and each rebuild, as a model reset clears the selection
    // without emitting selectionChanged.
    const bool selected = VTL->selectionModel() && VTL->selectionModel()->hasSelection();
    btnRemoveLayer->setEnabled(selected);
    btnEditLayer->setEnabled(selected);
}
