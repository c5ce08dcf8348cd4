#pragma once

// The action catalogue's look-ups in the terms of the object model: each
// forwards the module's type and build and the channel's type and number.

#include "catalogue/BrindoActions.h"

#include <optional>

class TChannel;
class TModule;
class TBrindoActionMap;

// The action with that code for the module's type and build; none when there is none.
std::optional<TBrindoAction> GetModuleAction(const TModule &module, int code);
// Every action valid for the module's type and build.
TBrindoActionsList GetModuleActions(const TModule &module);
// Code of the first of the module's actions whose map has that full number; -1 when none.
int GetActionCode(const TModule &module, int fullNumber);
bool ModuleHasHubActions(const TModule &module);
// The module's actions for the channel's type.
TBrindoActionsList GetChannelActions(const TChannel &channel);
bool ChannelSupportsActionMap(const TBrindoActionMap *map, const TChannel &channel);
// Some action whose subject is the channel has the meaning Map (actions the
// channel only initiates do not count). Raises GetActionForChannel's error
// for an action code the catalogue does not know for the channel.
bool ChannelUsesActionMap(const TChannel &channel, const TBrindoActionMap *map);
// The action with that code valid for the channel. Raises Exception "Could
// not get action %d for channel %d in module %s." when there is none.
TBrindoAction GetActionForChannel(const TChannel &channel, int code);
// The code that does at NewBuild, on a module of Type, what Code does at
// OldBuild, for a subject channel of ChannelType (of any type where none is
// given): the same code where it still does it, else the first code of the
// new build's table with the same action map. Code itself where the
// catalogue does not know Code at OldBuild (nothing tells what it did); -1
// where no code does it at NewBuild.
int EquivalentActionCode(TModuleType type, std::optional<TChannelType> channelType, int code, int oldBuild,
                         int newBuild);
// For modules up to the last build with short blind delays: every blind-delay
// parameter above 120 of the channel's actions is set to 120.
void LimitBlindDelayParameters(TChannel &channel);
