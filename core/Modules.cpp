/*
 * Keeps a list of module pointers ordered by main address and ties its membership to an engine.
 * Add and Remove involve the engine and the modules, while Extract, Clear and SetItem change only
 * the list and, when it owns its modules, free what they drop. Lookups walk the list from the
 * front, so among modules that share an address the earlier one wins.
 */
#include "core/Modules.h"

#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/Module.h"

#include <algorithm>

TModules::TModules(TBrindo *engine, bool ownsObjects) : m_engine(engine), m_ownsObjects(ownsObjects)
{
}

TModules::~TModules()
{
    Clear();
}

TModule *TModules::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

void TModules::SetItem(int index, TModule *module)
{
    // GetItem checks the index, so a bad one raises before the list changes. The new entry is not
    // sorted in, checked for duplicates or attached to the engine.
    TModule *old = GetItem(index);
    m_items[static_cast<size_t>(index)] = module;
    if (m_ownsObjects && old != module)
        delete old;
}

int TModules::IndexOf(const TModule *module) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), module);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TModules::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const TModule *a, const TModule *b) {
        return a->GetMainAddress() < b->GetMainAddress();
    });
}

void TModules::Add(TModule *module)
{
    if (!module || Contains(module))
        return;
    if (m_engine)
        m_engine->AttachModule(module);
    // The list is kept in order of main address, equal addresses in the
    // order they came: a module goes after its equals, as a stable sort of
    // the list with the module appended would put it.
    const auto byAddress = [](const TModule *a, const TModule *b) { return a->GetMainAddress() < b->GetMainAddress(); };
    // The binary search is valid only on a sorted list, and SetItem can leave it out of order.
    // With addresses 5, 9, 9, a new 7 goes after the 5 and a new 9 to the end.
    if (std::is_sorted(m_items.begin(), m_items.end(), byAddress)) {
        m_items.insert(std::upper_bound(m_items.begin(), m_items.end(), module, byAddress), module);
    } else {
        m_items.push_back(module);
        Sort();
    }
    if (m_engine)
        module->SetBrindo(m_engine);
}

void TModules::Remove(TModule *module)
{
    // Also covers null when no null entry is listed. From here the module stays alive and listed
    // until the engine and the other modules have let go of it.
    if (!Contains(module))
        return;
    if (m_engine)
        m_engine->DoModuleRemoved(module);
    // A copy: a module's clean-up may not change the list, but be safe.
    const std::vector<TModule *> others = m_items;
    for (TModule *other : others)
        if (other != module)
            other->DropReferencesTo(*module);
    Extract(module);
    if (m_ownsObjects) {
        // Must come last: the calls above still use the module.
        delete module;
    } else if (module->GetBrindo() == m_engine && m_engine) {
        // Clears the engine only if it is still this list's own, so a module that meanwhile
        // belongs to another engine keeps it.
        module->SetBrindo(nullptr);
    }
}

TModule *TModules::Extract(TModule *module)
{
    const auto it = std::find(m_items.begin(), m_items.end(), module);
    if (it == m_items.end())
        return nullptr;
    m_items.erase(it);
    return module;
}

void TModules::Clear()
{
    std::vector<TModule *> items;
    // The list is already empty while the modules are deleted, so code reached from a destructor
    // finds no freed pointers in it.
    items.swap(m_items);
    if (!m_ownsObjects)
        return;
    for (TModule *module : items)
        delete module;
}

void TModules::ResetDetected()
{
    for (TModule *module : m_items)
        module->SetDetected(false);
}

TModule *TModules::FindByAddress(std::uint8_t address) const
{
    for (TModule *module : m_items)
        if (module->Addresses().Contains(address))
            return module;
    return nullptr;
}

TModule *TModules::FindByAddressAndSerial(std::uint8_t address, int serial) const
{
    for (TModule *module : m_items)
        if (module->Addresses().Contains(address) && module->GetSerial() == serial)
            return module;
    return nullptr;
}

TChannel *TModules::FindChannel(std::uint8_t address, std::uint8_t id, TActionType type) const
{
    // Searches only the first module with this address; a channel of a second module sharing it is
    // not found.
    const TModule *module = FindByAddress(address);
    return module ? module->FindChannel(address, id, type) : nullptr;
}

bool TModules::IsDuplicateAddress(std::uint8_t address) const
{
    int count = 0;
    for (const TModule *module : m_items)
        count += module->Addresses().CountOf(address);
    // Slots are counted, not modules, so one module holding the address twice is enough.
    return count > 1;
}

bool TModules::IsDuplicateNewAddress(std::uint8_t address) const
{
    int count = 0;
    for (const TModule *module : m_items)
        count += module->NewAddresses().CountOf(address);
    return count > 1;
}

TBusAddressesInfo TModules::GetConflictingAddresses(const TBusAddresses &addresses) const
{
    TBusAddressesInfo result;
    for (const TModule *module : m_items) {
        const TBusAddresses &other = module->Addresses();
        // The caller's own set is recognised by identity, not by content. Passing a copy of a
        // listed module's set would report that module as a conflict with itself.
        if (&other == &addresses)
            continue;
        for (int i = 0; i < other.GetCount(); ++i) {
            const std::uint8_t address = other.GetAddress(i);
            if (address == TBusAddresses::Unassigned || !addresses.Contains(address))
                continue;
            const bool listed = std::any_of(result.begin(), result.end(),
                                            [address](const TBusAddressInfo *info) { return info->Address == address; });
            // The first slot found for an address stands for it. The result points into the
            // modules' own address sets, so it must not outlive them.
            if (!listed)
                result.push_back(&other.GetInfo(i));
        }
    }
    return result;
}

void TModules::SaveAllToMemory()
{
    for (TModule *module : m_items)
        module->SaveToMemory();
}
