/*
 * Shows modules as flat rows that sort by the module's own values rather than by the cell texts.
 * Each row carries its module's pointer twice: as a member for comparing, and as item data,
 * through which ModuleOf and the lookups built on it get back from a row to the module. The tree
 * does not own the modules, and sorting reads them, so a row must be gone before its module is
 * deleted.
 */
#include "firmware/ModuleListTree.h"

#include "app/services/ImageLookups.h"
#include "bus/Utils.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"

#include <QHeaderView>

namespace {

constexpr int ModuleRole = Qt::UserRole + 1;

// In the order of the header labels. The build comes last because its column is optional, so the
// other numbers hold with and without it.
enum TColumn { colCaption, colAddress, colType, colBuild };

class TModuleRow : public QTreeWidgetItem
{
public:
    explicit TModuleRow(TModule *module) : m_module(module) {}

    // Decides by the tree's current sort column. Addresses compare as numbers, so 9 comes before
    // 10, which a text comparison would reverse; types compare by type id, so their order need not
    // be that of the model names shown.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const TModule *a = m_module;
        const TModule *b = TModuleListTree::ModuleOf(&other);
        if (!a || !b)
            return QTreeWidgetItem::operator<(other);
        switch (treeWidget() ? treeWidget()->sortColumn() : colCaption) {
        case colAddress:
            return a->GetMainAddress() < b->GetMainAddress();
        case colType:
            return a->GetTypeId() < b->GetTypeId();
        case colBuild:
            return a->GetBuild() < b->GetBuild();
        default:
            return a->GetCaption().compare(b->GetCaption(), Qt::CaseInsensitive) < 0;
        }
    }

private:
    TModule *m_module;
};

} // namespace

TModuleListTree::TModuleListTree(bool withBuild, QWidget *parent) : QTreeWidget(parent)
{
    QStringList headers{tr("Module"), tr("Adresse"), tr("Type")};
    if (withBuild)
        headers << tr("Build");
    setColumnCount(static_cast<int>(headers.size()));
    setHeaderLabels(headers);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(colCaption, QHeaderView::Stretch);
    header()->setSortIndicatorShown(true);
    header()->setSectionsClickable(true);
    setSortingEnabled(true);
    sortByColumn(colCaption, Qt::AscendingOrder);
}

void TModuleListTree::SetModules(const std::vector<TModule *> &modules)
{
    clear();
    // With sorting on, each added row would be placed in order at once; switched on again after
    // the loop, it sorts the full list by the column in force.
    setSortingEnabled(false);
    for (TModule *module : modules) {
        auto *row = new TModuleRow(module);
        row->setData(colCaption, ModuleRole, QVariant::fromValue(reinterpret_cast<quintptr>(module)));
        row->setText(colCaption, module->GetCaption());
        row->setText(colAddress, AddressToStr(module->GetMainAddress()));
        row->setText(colType, GetModuleInfo(module->GetTypeId()).GetName());
        // With three columns 3 > 3 fails and no build is set; with four, 4 > 3 holds.
        if (columnCount() > colBuild)
            row->setText(colBuild, BuildToStr(module->GetBuild()));
        const QIcon icon = GetModuleImage(ikNormal, *module);
        if (!icon.isNull())
            row->setIcon(colCaption, icon);
        addTopLevelItem(row);
    }
    setSortingEnabled(true);
}

TModule *TModuleListTree::ModuleOf(const QTreeWidgetItem *item)
{
    // An item without this data yields 0 and so a null pointer.
    return item ? reinterpret_cast<TModule *>(item->data(colCaption, ModuleRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem *TModuleListTree::FindRow(const TModule *module) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (ModuleOf(topLevelItem(i)) == module)
            return topLevelItem(i);
    return nullptr;
}

// In the order shown, which follows the sort column and not the order given to SetModules.
std::vector<TModule *> TModuleListTree::Modules() const
{
    std::vector<TModule *> modules;
    for (int i = 0; i < topLevelItemCount(); ++i)
        modules.push_back(ModuleOf(topLevelItem(i)));
    return modules;
}

std::vector<TModule *> TModuleListTree::SelectedModules() const
{
    std::vector<TModule *> modules;
    for (QTreeWidgetItem *item : selectedItems())
        if (TModule *module = ModuleOf(item))
            modules.push_back(module);
    return modules;
}
