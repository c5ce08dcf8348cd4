#pragma once

// What the project's modules draw from the bus, per module type and in total.

#include "core/Enums.h"

#include <functional>
#include <memory>
#include <vector>

class TModules;

class TPowerUsageDetail
{
public:
    TPowerUsageDetail(TModuleType typeId, int count) : TypeId(typeId), Count(count) {}

    // Count x the type's bus current, in amperes.
    double GetCurrent() const;

    const TModuleType TypeId;
    const int Count;
};

class TPowerUsageSummary
{
public:
    // Refreshes at once. Modules is not owned.
    explicit TPowerUsageSummary(const TModules *modules);
    virtual ~TPowerUsageSummary() = default;

    // One detail per module type present, in type order, and the total.
    void Refresh();
    int GetCount() const { return static_cast<int>(m_details.size()); }
    // Raises an Exception for an index outside the list.
    const TPowerUsageDetail &GetItem(int index) const;
    void AddDetail(TModuleType typeId, int count);
    void Clear();
    double GetTotal() const { return m_total; }
    virtual void Changed();

    std::function<void(TPowerUsageSummary *sender)> OnChange;

private:
    const TModules *m_modules;
    std::vector<std::unique_ptr<TPowerUsageDetail>> m_details;
    double m_total = 0;
};
