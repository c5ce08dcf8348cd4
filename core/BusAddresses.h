#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// One address slot of a module.
class TBusAddressInfo
{
public:
    TBusAddressInfo();
    explicit TBusAddressInfo(const QString &name) : Name(name) {}

    QString Name;                 // label of the address ("Adresse", "Thermostat", ...)
    std::uint8_t Address = 0xFF;  // 0xFF: not assigned
    std::uint8_t AddressType = 0; // 0 main or ordinary page, 1 extra push-button page, 2 sensor/thermostat
};

// Slots of several address sets, as the conflict test hands them out (not owned).
using TBusAddressesInfo = std::vector<const TBusAddressInfo *>;

// The one to five bus addresses of a module. Slot 0 is the main address; the
// others are sub-addresses for further channel pages or the thermostat. Only
// the slots below Count take part in lookups, texts and comparisons.
class TBusAddresses
{
public:
    static constexpr int MaxCount = 5;
    static constexpr std::uint8_t Unassigned = 0xFF;

    TBusAddresses();
    TBusAddresses(const TBusAddresses &) = delete;
    TBusAddresses &operator=(const TBusAddresses &) = delete;

    int GetCount() const { return m_count; }
    // Raises an Exception outside 0..5.
    void SetCount(int value);

    // Index 0..4; anything else raises an Exception.
    TBusAddressInfo &GetInfo(int index);
    const TBusAddressInfo &GetInfo(int index) const;

    std::uint8_t GetAddress(int index) const { return GetInfo(index).Address; }
    // Stores and fires OnChange.
    void SetAddress(int index, std::uint8_t value);
    // Stores without the event.
    void StoreAddress(int index, std::uint8_t value) { GetInfo(index).Address = value; }

    std::uint8_t GetMainAddress() const { return m_slots[0].Address; }
    void SetMainAddress(std::uint8_t value) { SetAddress(0, value); }

    QString GetName(int index) const { return GetInfo(index).Name; }
    void SetName(int index, const QString &value) { GetInfo(index).Name = value; }
    std::uint8_t GetAddressType(int index) const { return GetInfo(index).AddressType; }
    void SetAddressType(int index, std::uint8_t value) { GetInfo(index).AddressType = value; }

    // Number of slots in use that hold Address.
    int CountOf(std::uint8_t address) const;
    bool Contains(std::uint8_t address) const { return CountOf(address) > 0; }

    // The address types of the slots in use as a bit set (bit t = type t, for
    // types 0..7); type 0 is always included.
    std::uint8_t GetAddressTypes() const;

    // Count, then address (with OnChange per slot) and name of each slot in
    // use. Address types are not copied.
    void Assign(const TBusAddresses &source);

    void DoChange();
    void Changed() { DoChange(); }

    // Text form of the project file: "21,22,FF".
    QString GetText() const;
    // Inverse of GetText, without OnChange. A text with more than five items
    // or an item that is not a hexadecimal byte is refused with an Exception
    // and the set stays as it was. An empty text sets Count to 0.
    void SetText(const QString &text);

    // Display form in the current address notation. Slot 0 is always shown;
    // other slots are left out when the main address is unassigned, or when
    // SkipUnused is set and the slot is unassigned.
    QString GetDisplayText(bool skipUnused) const;

    std::function<void(TBusAddresses &sender)> OnChange;

private:
    std::array<TBusAddressInfo, MaxCount> m_slots;
    int m_count = 1;
};
