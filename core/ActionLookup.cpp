/*
 * Answers action questions about actual modules and channels by reading their type, build and
 * channel type and passing these to the global ActionsLoader catalogue. A missing catalogue or a
 * channel without a module raises an exception before any lookup. Two functions deal with
 * differences between builds: one carries an action code from one build to another, the other
 * limits the stored parameters of a channel's actions.
 */
#include "core/ActionLookup.h"

#include "bus/Exception.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"

#include <algorithm>

namespace {

const TBrindoActionsLoader &Catalogue()
{
    if (!ActionsLoader)
        throw Exception(QStringLiteral("The action catalogue is not built"));
    return *ActionsLoader;
}

const TModule &ParentOf(const TChannel &channel)
{
    const TModule *module = channel.GetParent();
    if (!module)
        throw Exception(QStringLiteral("Channel %1 belongs to no module").arg(channel.GetChannelIdx()));
    return *module;
}

} // namespace

std::optional<TBrindoAction> GetModuleAction(const TModule &module, int code)
{
    return Catalogue().GetModuleAction(module.GetTypeId(), module.GetBuild(), code);
}

TBrindoActionsList GetModuleActions(const TModule &module)
{
    return Catalogue().GetModuleActions(module.GetTypeId(), module.GetBuild());
}

int GetActionCode(const TModule &module, int fullNumber)
{
    return Catalogue().GetActionCode(module.GetTypeId(), module.GetBuild(), fullNumber);
}

bool ModuleHasHubActions(const TModule &module)
{
    return Catalogue().ModuleHasHubActions(module.GetTypeId(), module.GetBuild());
}

TBrindoActionsList GetChannelActions(const TChannel &channel)
{
    const TModule &module = ParentOf(channel);
    return Catalogue().GetChannelActions(module.GetTypeId(), module.GetBuild(), channel.GetTypeId());
}

bool ChannelSupportsActionMap(const TBrindoActionMap *map, const TChannel &channel)
{
    const TModule &module = ParentOf(channel);
    return Catalogue().ChannelSupportsActionMap(map, module.GetTypeId(), module.GetBuild(), channel.GetTypeId());
}

bool ChannelUsesActionMap(const TChannel &channel, const TBrindoActionMap *map)
{
    const TChannelActions &actions = channel.Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        // The subject is tested first, because the code is looked up by this channel's type and
        // would be read wrongly for an action aimed at another channel. Maps are compared by
        // address.
        if (action->GetSubject() == &channel && GetActionForChannel(channel, action->GetActionCode()).Map == map)
            return true;
    }
    return false;
}

TBrindoAction GetActionForChannel(const TChannel &channel, int code)
{
    const TModule &module = ParentOf(channel);
    return Catalogue().GetActionForChannel(module.GetTypeId(), module.GetBuild(), channel.GetTypeId(),
                                           channel.GetChannelIdx(), ModuleInfos[module.GetTypeId()].GetName(), code);
}

// Gives the code that has the same meaning in newBuild as code has in oldBuild, or -1 when that
// build has no such action.
int EquivalentActionCode(TModuleType type, std::optional<TChannelType> channelType, int code, int oldBuild,
                         int newBuild)
{
    // The catalogue's ranges end at 0x9999, the last build it knows: a
    // later one does what that one does.
    constexpr int LastKnownBuild = 0x9999;
    oldBuild = std::min(oldBuild, LastKnownBuild);
    newBuild = std::min(newBuild, LastKnownBuild);
    const TBrindoActionsList rows = Catalogue().GetModuleTypeActions(type);
    const auto find = [&rows, &channelType](int wanted, int build) {
        // Without a channel type the code alone decides which row is found.
        return channelType ? rows.FindAction(*channelType, wanted, build) : rows.FindActionByCode(wanted, build);
    };
    const TBrindoAction *was = find(code, oldBuild);
    // A code the catalogue cannot explain for the old build comes back unchanged, not as -1.
    if (!was || !was->Map)
        return code;
    // An unchanged meaning keeps its code, even if another row with the same map stands earlier in
    // the list.
    if (const TBrindoAction *still = find(code, newBuild); still && still->Map == was->Map)
        return code;
    for (const TBrindoAction &row : rows)
        if (row.Map == was->Map && row.ChannelType == was->ChannelType && row.HoldsBuild(newBuild))
            return row.Code;
    return -1;
}

void LimitBlindDelayParameters(TChannel &channel)
{
    const int build = ParentOf(channel).GetBuild();
    // Later builds leave here with their parameters untouched.
    if (build > LastBuildWithShortBlindDelays)
        return;
    TChannelActions &actions = channel.Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        TChannelAction *action = actions.GetItem(i);
        // Looked up through the action's subject, which may be another channel than the one
        // holding the action; the build used for the limit stays that of the holder's module.
        const TBrindoAction catalogueAction = GetActionForChannel(*action->GetSubject(), action->GetActionCode());
        for (int position = 0; position < 3; ++position) {
            const int value = action->GetParam(position);
            // All three positions are written back; LimitBlindDelay gets the map and the position
            // to work out the value, which is then narrowed to one byte.
            action->SetParam(position,
                             static_cast<std::uint8_t>(LimitBlindDelay(build, *catalogueAction.Map, position, value)));
        }
    }
}
