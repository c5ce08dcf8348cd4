/*
 * Holds the constant record of each module type and finds records by ordinal or by name. The table
 * is built at compile time with its order checked, so a type's ordinal doubles as its index.
 * Translated descriptions live in a separate array that InitializeModuleInfos fills; until then
 * Description returns an empty text.
 */
#include "core/ModuleInfo.h"

#include "bus/Exception.h"

#include <QCoreApplication>
#include <bit>

int TByteSet::Count() const
{
    int count = 0;
    for (std::uint64_t word : m_words)
        count += std::popcount(word);
    return count;
}

constexpr std::array<TModuleInfo, ModuleTypeCount> ModuleInfos = {{
#include "core/ModuleTypeTable.inc"
}};

namespace {

constexpr bool TableInOrder()
{
    for (int i = 0; i < ModuleTypeCount; ++i)
        if (ModuleInfos[static_cast<size_t>(i)].Type != i)
            return false;
    return true;
}
static_assert(TableInOrder(), "the module-type table must follow the type ordinals");

// A local static is built on first use, so the array is ready however early another unit asks for
// it.
std::array<QString, ModuleTypeCount> &Descriptions()
{
    static std::array<QString, ModuleTypeCount> descriptions;
    return descriptions;
}

} // namespace

bool AllowUnreleasedModules = false;

QString TModuleInfo::Description() const
{
    return Descriptions()[Type];
}

void InitializeModuleInfos()
{
    for (const TModuleInfo &info : ModuleInfos)
        Descriptions()[info.Type] = info.DescriptionSource
                                        ? QCoreApplication::translate("TModuleInfo", info.DescriptionSource)
                                        : QString();
}

const TModuleInfo &GetModuleInfo(int typeId)
{
    // The check must come before the cast, which would turn a negative ordinal into a huge index.
    if (typeId < 0 || typeId >= ModuleTypeCount)
        throw Exception(QStringLiteral("Unknown module type %1").arg(typeId));
    return ModuleInfos[static_cast<size_t>(typeId)];
}

bool IsModuleTypeSupported(int typeId)
{
    switch (typeId) {
    case XRS1: case XRS2: case XTM1B: case XBT6B: case XSH1B: case XRS3: case XRS4: case XRS5: case XRS6:
        return false;
    case XDI8: case XBT4:
        return AllowUnreleasedModules;
    default:
        return true;
    }
}

bool TryStrToModuleType(const QString &name, TModuleType &typeId)
{
    // The reserved types have no name: an empty text names no type.
    if (name.isEmpty())
        return false;
    // Both names of a record are tested before the next record, so a lower ordinal wins whichever
    // of its names matches. Without a match typeId keeps its value.
    for (const TModuleInfo &info : ModuleInfos) {
        if (info.GetDisplayName().compare(name, Qt::CaseInsensitive) == 0
            || info.GetName().compare(name, Qt::CaseInsensitive) == 0) {
            typeId = info.Type;
            return true;
        }
    }
    return false;
}
