#pragma once

#include "core/BusAddresses.h"
#include "core/Enums.h"

#include <cstdint>
#include <vector>

class TBrindo;
class TChannel;
class TModule;

// The modules of one engine, sorted by main address. The engine's own list
// owns its modules.
class TModules
{
public:
    TModules(TBrindo *engine, bool ownsObjects);
    virtual ~TModules();
    TModules(const TModules &) = delete;
    TModules &operator=(const TModules &) = delete;

    TBrindo *GetEngine() const { return m_engine; }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raise an Exception for an index outside the list.
    virtual TModule *GetItem(int index) const;
    // Replaces the entry; an owning list frees the module it replaces.
    virtual void SetItem(int index, TModule *module);
    int IndexOf(const TModule *module) const;
    bool Contains(const TModule *module) const { return IndexOf(module) >= 0; }

    // Nothing when listed already. Otherwise the engine attaches its
    // listeners, the module joins the list, the list is sorted again and the
    // module's engine becomes this list's engine.
    void Add(TModule *module);
    // The engine is told first; every other module drops its references to
    // the module's channels; then it leaves the list (freed when owned).
    void Remove(TModule *module);
    // Takes the module out without freeing it and without events.
    TModule *Extract(TModule *module);
    // Empties the list (frees the modules when owning), without events.
    void Clear();
    void ResetDetected();

    // The first module whose address set holds Address in a slot in use.
    TModule *FindByAddress(std::uint8_t address) const;
    TModule *FindByAddressAndSerial(std::uint8_t address, int serial) const;
    TChannel *FindChannel(std::uint8_t address, std::uint8_t id, TActionType type) const;
    // Address occurs in more than one slot in use, over all modules' Addresses.
    bool IsDuplicateAddress(std::uint8_t address) const;
    // The same over all modules' NewAddresses.
    bool IsDuplicateNewAddress(std::uint8_t address) const;
    // Slots of other modules that use an address of Addresses, each address once.
    TBusAddressesInfo GetConflictingAddresses(const TBusAddresses &addresses) const;
    bool HasAddressConflict(const TBusAddresses &addresses) const
    {
        return !GetConflictingAddresses(addresses).empty();
    }
    void SaveAllToMemory();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void Sort();

    TBrindo *m_engine;
    bool m_ownsObjects;
    std::vector<TModule *> m_items;
};
