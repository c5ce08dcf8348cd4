#pragma once

#include "core/Enums.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

// A set of byte values.
class TByteSet
{
public:
    constexpr TByteSet() = default;
    constexpr TByteSet(std::initializer_list<int> values)
    {
        for (int v : values)
            m_words[static_cast<size_t>(v >> 6)] |= std::uint64_t{1} << (v & 63);
    }
    constexpr bool Contains(std::uint8_t value) const { return (m_words[value >> 6] >> (value & 63)) & 1u; }
    constexpr bool IsEmpty() const { return !(m_words[0] | m_words[1] | m_words[2] | m_words[3]); }
    int Count() const;

private:
    std::array<std::uint64_t, 4> m_words{};
};

// The constant record of one module type.
struct TModuleInfo
{
    TModuleType Type;
    const char *Name;        // model name, default caption; empty for the reserved types
    const char *DisplayName; // the name as shown
    double BusCurrent;       // amperes drawn from the bus by one module
    const char *DescriptionSource; // untranslated description, nullptr when there is none
    TModuleCategories Categories;
    TByteSet LearnModeAddresses; // addresses a fixed-address module uses for manual learning
    bool HasModelClass;          // the product has a model class for the type

    // Translated at start-up (InitializeModuleInfos).
    QString Description() const;
    QString GetName() const { return QString::fromUtf8(Name); }
    QString GetDisplayName() const { return QString::fromUtf8(DisplayName); }
};

// The table, indexed by TModuleType.
extern const std::array<TModuleInfo, ModuleTypeCount> ModuleInfos;

// The record of a type ordinal; raises an Exception outside 0..67.
const TModuleInfo &GetModuleInfo(int typeId);

// Fills the descriptions from the translations of the running program.
void InitializeModuleInfos();

// Admits the two newest module types (XDI8, XBT4). False after the core unit
// starts; the main window copies the developer setting "ShowUnreleasedModules"
// into it.
extern bool AllowUnreleasedModules;

// The types the system handles (the support filter). Ordinals above 67 pass
// here; the factory refuses them itself.
bool IsModuleTypeSupported(int typeId);

// The first type, in ordinal order, whose display name or model name equals
// Name without regard to case.
bool TryStrToModuleType(const QString &name, TModuleType &typeId);
