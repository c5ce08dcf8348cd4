/*
 * Holds the addresses of a module, each with a name and a type, and converts them to and from
 * text. All five slots exist from the start and m_count tells how many are in use, so a lower
 * count hides slots without clearing them. SetAddress, and through it Assign, reports each stored
 * address to OnChange, whereas SetText stores its values without calling DoChange.
 */
#include "core/BusAddresses.h"

#include "bus/Exception.h"
#include "bus/Utils.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString DefaultAddressName()
{
    return QCoreApplication::translate("TBusAddresses", "Adresse");
}

} // namespace

TBusAddressInfo::TBusAddressInfo()
    : Name(DefaultAddressName())
{
}

// Every module has these slots: the label is translated once for all five.
static_assert(TBusAddresses::MaxCount == 5, "one copy of the slot per address");
TBusAddresses::TBusAddresses()
    : m_slots([] {
          const TBusAddressInfo slot(DefaultAddressName());
          return std::array<TBusAddressInfo, MaxCount>{slot, slot, slot, slot, slot};
      }())
{
}

void TBusAddresses::SetCount(int value)
{
    if (value < 0 || value > MaxCount)
        throw Exception(QStringLiteral("An address set holds at most %1 addresses, not %2").arg(MaxCount).arg(value));
    m_count = value;
}

// Checked against MaxCount and not the count in use, so a slot can be prepared before it is
// counted.
TBusAddressInfo &TBusAddresses::GetInfo(int index)
{
    if (index < 0 || index >= MaxCount)
        throw Exception(QStringLiteral("Address slot index out of bounds (%1)").arg(index));
    return m_slots[static_cast<size_t>(index)];
}

const TBusAddressInfo &TBusAddresses::GetInfo(int index) const
{
    // The cast only shares the bounds check; the slot is handed out as const again.
    return const_cast<TBusAddresses *>(this)->GetInfo(index);
}

void TBusAddresses::SetAddress(int index, std::uint8_t value)
{
    StoreAddress(index, value);
    DoChange();
}

int TBusAddresses::CountOf(std::uint8_t address) const
{
    int count = 0;
    for (int i = 0; i < m_count; ++i)
        if (m_slots[static_cast<size_t>(i)].Address == address)
            ++count;
    return count;
}

// One bit per address type in use, with bit 0 set even for an empty set. Types 1 and 3 give 0x0B;
// a type of 8 or more has no bit in the byte and is left out.
std::uint8_t TBusAddresses::GetAddressTypes() const
{
    std::uint8_t types = 0x01;
    for (int i = 0; i < m_count; ++i) {
        const int type = m_slots[static_cast<size_t>(i)].AddressType;
        if (type < 8)
            types |= static_cast<std::uint8_t>(1u << type);
    }
    return types;
}

// Copies addresses and names but not address types. OnChange fires slot by slot, so its handler
// can see the new count with later slots still old.
void TBusAddresses::Assign(const TBusAddresses &source)
{
    if (&source == this)
        return;
    SetCount(source.GetCount());
    for (int i = 0; i < m_count; ++i) {
        SetAddress(i, source.GetAddress(i));
        SetName(i, source.GetName(i));
    }
}

void TBusAddresses::DoChange()
{
    if (OnChange)
        OnChange(*this);
}

// Two upper-case hexadecimal digits per address, which SetText can read back: 10 and 255 give
// "0A,FF".
QString TBusAddresses::GetText() const
{
    QStringList items;
    for (int i = 0; i < m_count; ++i)
        items << QStringLiteral("%1").arg(GetAddress(i), 2, 16, QLatin1Char('0')).toUpper();
    return items.join(QLatin1Char(','));
}

static bool IsHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

void TBusAddresses::SetText(const QString &text)
{
    // Handled apart because split would return one empty item, which the check below refuses.
    if (text.isEmpty()) {
        m_count = 0;
        return;
    }
    const QStringList items = text.split(QLatin1Char(','));
    if (items.size() > MaxCount)
        throw Exception(QCoreApplication::translate("TBusAddresses",
                                                    "Le texte d'adresses \"%1\" contient %2 adresses, au plus %3 sont permises.")
                            .arg(text)
                            .arg(items.size())
                            .arg(MaxCount));
    // Every item is checked before anything is stored.
    std::array<std::uint8_t, MaxCount> values{};
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Only the first two characters of an item are read: "0A1" gives 0A and "5" gives 05.
        // Nothing is trimmed, so a space after the comma is an error.
        const QString digits = items[i].left(2);
        if (digits.isEmpty() || !IsHexDigit(digits[0]) || (digits.size() > 1 && !IsHexDigit(digits[1])))
            throw Exception(QCoreApplication::translate("TBusAddresses",
                                                        "\"%1\" n'est pas une adresse hexadécimale valable.")
                                .arg(items[i]));
        values[static_cast<size_t>(i)] = static_cast<std::uint8_t>(digits.toUInt(nullptr, 16));
    }
    m_count = static_cast<int>(items.size());
    for (int i = 0; i < m_count; ++i)
        StoreAddress(i, values[static_cast<size_t>(i)]);
}

QString TBusAddresses::GetDisplayText(bool skipUnused) const
{
    QStringList items;
    for (int i = 0; i < m_count; ++i) {
        const std::uint8_t address = GetAddress(i);
        // The main address is shown even when unassigned, but then it stands alone. Otherwise
        // unassigned sub-addresses are left out only when skipUnused is set.
        if (i > 0 && (GetMainAddress() == Unassigned || (skipUnused && address == Unassigned)))
            continue;
        items << AddressToStr(address);
    }
    return items.join(QLatin1Char(','));
}
