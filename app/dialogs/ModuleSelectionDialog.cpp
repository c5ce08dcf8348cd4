/*
 * Lets the user pick modules of a project, one by row selection or several by check boxes. The
 * dialog keeps the filter, the excluded modules and the selection mode; a change to the filter or
 * the exclusions rebuilds the rows through FillList, which hands the model a fresh vector of
 * pointers. The model shows these rows and keeps one check mark per row, and GetSelectedModules
 * reads the answer back from the model or from the view's selection. Since a refill drops check
 * marks, filters belong before the user starts choosing.
 */
#include "app/dialogs/ModuleSelectionDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/ImageLookups.h"
#include "app/project/Project.h"
#include "bus/Utils.h"
#include "core/Module.h"
#include "core/Modules.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// TModuleListModel

void TModuleListModel::SetModules(std::vector<TModule *> modules)
{
    // The reset makes attached views drop their indexes and selection, which would otherwise point
    // at rows of the old list. Both vectors change inside it because m_checked must keep exactly
    // one entry per module: ModuleAt's range check is also the one used for reading m_checked.
    beginResetModel();
    m_modules = std::move(modules);
    m_checked.assign(m_modules.size(), false);
    endResetModel();
}

void TModuleListModel::SetCheckable(bool value)
{
    // Returning early for an unchanged value keeps the check marks; a real change clears them all.
    if (value == m_checkable)
        return;
    beginResetModel();
    m_checkable = value;
    m_checked.assign(m_modules.size(), false);
    endResetModel();
}

TModule *TModuleListModel::ModuleAt(int row) const
{
    // Out-of-range rows, -1 included, give null, so data() can test the pointer alone. The model
    // does not own the module it returns.
    return row >= 0 && row < rowCount() ? m_modules[static_cast<size_t>(row)] : nullptr;
}

bool TModuleListModel::IsChecked(int row) const
{
    // When check boxes are off the answer is false for any row.
    return m_checkable && row >= 0 && row < rowCount() && m_checked[static_cast<size_t>(row)];
}

int TModuleListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list and has no children; without the 0 a tree view
    // would find the whole list again beneath each row.
    return parent.isValid() ? 0 : static_cast<int>(m_modules.size());
}

int TModuleListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QString TModuleListModel::VTMGetText(const TModule &module, int column)
{
    switch (column) {
    case 0:
        return module.GetCaption();
    case 1:
        return AddressToStr(module.GetMainAddress());
    default:
        return {};
    }
}

QIcon TModuleListModel::VTMGetImageIndexEx(const TModule &module, int column, int kind)
{
    return column == 0 ? GetModuleImage(static_cast<TImageKind>(kind), module) : QIcon();
}

QVariant TModuleListModel::data(const QModelIndex &index, int role) const
{
    const TModule *module = index.isValid() ? ModuleAt(index.row()) : nullptr;
    if (!module)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return VTMGetText(*module, index.column());
    case Qt::DecorationRole: {
        const QIcon icon = VTMGetImageIndexEx(*module, index.column(), ikNormal);
        // An empty QVariant tells the view that the cell has no picture at all, rather than a
        // blank one.
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::CheckStateRole:
        // Returning no value for the other cells matters: any valid check state would make the
        // view draw a box there.
        if (m_checkable && index.column() == 0)
            return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool TModuleListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !m_checkable || index.column() != 0)
        return false;
    // Only Qt::Checked (2) stores true; Qt::Unchecked (0) and Qt::PartiallyChecked (1) both store
    // false.
    m_checked[static_cast<size_t>(index.row())] = value.toInt() == Qt::Checked;
    // Views repaint the box on this signal; without it the mark would change in memory while the
    // screen kept the old state.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TModuleListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_checkable && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TModuleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        // The dialog's tr() is used so that the translation is looked up in the dialog's context,
        // not in that of the model class.
        return TModuleSelectionDialog::tr("Module");
    case 1:
        return TModuleSelectionDialog::tr("Addr.");
    default:
        return {};
    }
}

// TModuleSelectionDialog

TModuleSelectionDialog::TModuleSelectionDialog(TProject &project, QWidget *owner)
    : QDialog(owner), m_project(project)
{
    setWindowTitle(tr("Select a module"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_model = new TModuleListModel(this);
    VTM = new QTreeView;
    VTM->setObjectName(QStringLiteral("VTM"));
    // The model must be set before the header is configured below: a resize mode for section 0
    // needs that section to exist.
    VTM->setModel(m_model);
    VTM->setRootIsDecorated(false);
    VTM->setSelectionBehavior(QAbstractItemView::SelectRows);
    VTM->setSelectionMode(QAbstractItemView::SingleSelection);
    VTM->setAllColumnsShowFocus(true);
    VTM->header()->setStretchLastSection(false);
    VTM->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Cancel"), Rejected);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(VTM);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}));
    resize(360, 420);
}

TModuleSelectionDialog::~TModuleSelectionDialog() = default;

void TModuleSelectionDialog::SetTypeFilter(TModuleTypes types)
{
    // The filter replaces the earlier one, whereas exclusions add up over calls. Either change
    // rebuilds the rows and so clears the check marks.
    m_typeFilter = types;
    FillList();
}

void TModuleSelectionDialog::ExcludeModule(TModule *module)
{
    m_excluded.push_back(module);
    FillList();
}

void TModuleSelectionDialog::SetMultiSelect(bool value)
{
    m_multiSelect = value;
    m_model->SetCheckable(value);
    SetHideSelection(VTM, value);
}

void TModuleSelectionDialog::FillList()
{
    std::vector<TModule *> listed;
    for (TModule *module : m_project.Modules()) {
        // An empty filter lets every type pass. With modules A, B and C, a filter that holds the
        // types of A and B, and B excluded, C stops here, B stops at the next test and A alone is
        // listed.
        if (!m_typeFilter.IsEmpty() && !m_typeFilter.Contains(module->GetTypeId()))
            continue;
        if (std::find(m_excluded.begin(), m_excluded.end(), module) != m_excluded.end())
            continue;
        listed.push_back(module);
    }
    m_model->SetModules(std::move(listed));
}

std::unique_ptr<TModules> TModuleSelectionDialog::GetSelectedModules() const
{
    // In multiple selection a highlighted but unchecked row does not count; in single selection
    // the highlighted row is the answer. The pointers still belong to the project, so the result
    // must not be used after their modules are freed.
    auto selected = std::make_unique<TModules>(nullptr, false);
    if (m_multiSelect) {
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->IsChecked(row))
                selected->Add(m_model->ModuleAt(row));
    } else {
        const QModelIndexList rows = VTM->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            selected->Add(m_model->ModuleAt(rows.first().row()));
    }
    return selected;
}
