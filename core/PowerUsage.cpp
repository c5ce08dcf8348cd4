/*
 * Counts the project's modules by type and turns each count into a current and a running total. A
 * refresh rebuilds everything from the module list and then notifies once; adding a detail or
 * clearing does not notify by itself.
 */
#include "core/PowerUsage.h"

#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <array>

double TPowerUsageDetail::GetCurrent() const
{
    return Count * GetModuleInfo(TypeId).BusCurrent;
}

TPowerUsageSummary::TPowerUsageSummary(const TModules *modules) : m_modules(modules)
{
    // OnChange is still empty here, so no listener hears of this first refresh.
    Refresh();
}

void TPowerUsageSummary::Refresh()
{
    Clear();
    std::array<int, ModuleTypeCount> counts{};
    if (m_modules)
        for (const TModule *module : *m_modules)
            if (module->GetTypeId() < ModuleTypeCount)
                ++counts[module->GetTypeId()];
    for (int type = 0; type < ModuleTypeCount; ++type)
        if (counts[static_cast<size_t>(type)] > 0)
            AddDetail(static_cast<TModuleType>(type), counts[static_cast<size_t>(type)]);
    Changed();
}

const TPowerUsageDetail &TPowerUsageSummary::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_details[static_cast<size_t>(index)];
}

void TPowerUsageSummary::AddDetail(TModuleType typeId, int count)
{
    m_details.push_back(std::make_unique<TPowerUsageDetail>(typeId, count));
    m_total += m_details.back()->GetCurrent();
}

void TPowerUsageSummary::Clear()
{
    m_details.clear();
    m_total = 0;
}

void TPowerUsageSummary::Changed()
{
    if (OnChange)
        OnChange(this);
}
