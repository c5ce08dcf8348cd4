/*
 * Answers questions about modules and channels by walking the engine's modules and their channels
 * on every call, so no result is cached here. The button predicates all rest on one mode reading,
 * and the build checks, the notice texts and the project-wide test all go through
 * IsModuleBuildSupported. That check depends on the one piece of state kept here, a replaceable
 * lookup shared by the whole program, so its answers can change when another lookup is installed.
 */
#include "app/project/ProjectQueries.h"

#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/ActionLookup.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int ModeSingle = 0;
constexpr int ModeDual = 1;
constexpr int ModeMulti = 2;

TNewestBuildLookup &NewestBuild()
{
    // Built on first use and empty until a lookup is installed, so callers must test it before
    // calling it.
    static TNewestBuildLookup lookup;
    return lookup;
}

int ButtonMode(const TChannel &channel)
{
    // The pointer form of the cast gives null for a channel without the interface, which then
    // counts as single mode instead of raising.
    const auto *mode = dynamic_cast<const IButtonMode *>(&channel);
    return mode ? mode->GetButtonMode() : ModeSingle;
}

} // namespace

bool IsDualModeButton(const TChannel &channel)
{
    return ButtonMode(channel) == ModeDual;
}

bool IsMultiModeButton(const TChannel &channel)
{
    return ButtonMode(channel) == ModeMulti;
}

bool IsDualOrMultiModeButton(const TChannel &channel)
{
    return IsDualModeButton(channel) || IsMultiModeButton(channel);
}

bool IsButtonClaimedByOtherMode(const TModule &module, const TChannel &channel)
{
    const int index = channel.GetChannelIdx();
    return std::any_of(module.Channels().begin(), module.Channels().end(), [&](const auto &item) {
        const TChannel *other = &*item;
        // Compared by address: a multi-mode button whose range includes its own index must not
        // claim itself.
        if (other == &channel)
            return false;
        const auto *mode = dynamic_cast<const IButtonMode *>(other);
        if (!mode)
            return false;
        // Both ends count: a range of 3 to 5 claims indexes 3, 4 and 5.
        if (mode->GetButtonMode() == ModeMulti)
            return mode->GetFirstChannelId() <= index && index <= mode->GetSecondChannelId();
        return mode->GetButtonMode() == ModeDual && mode->GetSecondChannelId() == index;
    });
}

bool HasAddressWarning(const TBrindo &engine, const TModule &module)
{
    const TBusAddresses &addresses = module.Addresses();
    return engine.Modules().HasAddressConflict(addresses)
        || (GetModuleInfo(module.GetTypeId()).LearnModeAddresses.Contains(module.GetMainAddress())
            && !module.GetDynamicAddress())
        || addresses.Contains(0) || module.GetMainAddress() == 255;
}

TNewestBuildLookup SetNewestBuildLookup(TNewestBuildLookup lookup)
{
    return std::exchange(NewestBuild(), std::move(lookup));
}

bool IsModuleBuildSupported(const TModule &module)
{
    if (!IsModuleTypeSupported(module.GetTypeId()))
        return false;
    // Calling an empty std::function throws, hence the test first. With newest build 20, a module
    // at 20 passes and one at 21 does not.
    const std::optional<int> newest = NewestBuild() ? NewestBuild()(module.GetTypeId()) : std::nullopt;
    return !newest || *newest >= module.GetBuild();
}

bool IsModuleBuildKnown(const TModule &module)
{
    return module.GetBuild() != 0 && IsModuleBuildSupported(module);
}

QString ModuleBuildName(const TModule &module)
{
    return QStringLiteral("%1 (%2, %3)")
        .arg(module.GetFullCaption(), GetModuleInfo(module.GetTypeId()).GetName(), BuildToStr(module.GetBuild()));
}

QStringList UnsupportedModuleNames(const TBrindo &engine)
{
    QStringList names;
    for (const TModule *module : engine.Modules())
        if (!IsModuleBuildSupported(*module))
            names << ModuleBuildName(*module);
    return names;
}

bool ProjectHasUnsupportedModules(const TBrindo &engine)
{
    bool unsupported = false;
    // The check stands left of the ||, so it runs for every module even after one has failed.
    for (const TModule *module : engine.Modules())
        unsupported = !IsModuleBuildSupported(*module) || unsupported;
    return unsupported;
}

TChannelArray GetChannelsForAction(const TBrindo &engine, const TBrindoActionMap *map)
{
    TChannelArray channels;
    for (const TModule *module : engine.Modules())
        for (const auto &channel : module->Channels())
            if (channel->HasActionType(atSubject) && ChannelSupportsActionMap(map, *channel))
                channels.Add(&*channel);
    return channels;
}

TChannelArray WithoutVirtualChannels(const TChannelArray &channels)
{
    TChannelArray result;
    for (TChannel *channel : channels)
        if (!channel->GetOptions().Contains(coVirtual))
            result.Add(channel);
    return result;
}

void RemoveDuplicateActions(TBrindo &engine)
{
    for (TModule *module : engine.Modules())
        for (const auto &channel : module->Channels())
            channel->Actions().RemoveDuplicates();
}

int IntArrayShift(std::vector<int> &values)
{
    if (values.empty())
        throw Exception(QStringLiteral("Cannot take an element of an empty list"));
    const int first = values.front();
    // The size stays the same: {1, 2, 3} returns 1 and becomes {2, 3, 3}. The forward move is
    // valid on the overlapping ranges because the destination starts before the source.
    std::move(values.begin() + 1, values.end(), values.begin());
    return first;
}

void IntArrayTakeFirst(std::vector<int> &values, int count, std::vector<int> &dest)
{
    // Since the source never shrinks, a count beyond its size repeats the last value: taking 5
    // from {1, 2, 3} appends 1, 2, 3, 3, 3.
    for (int i = 0; i < count; ++i)
        dest.push_back(IntArrayShift(values));
}
