#pragma once

#include "core/Channel.h"
#include "core/Enums.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TBrindo;
class TBrindoActionMap;
class TModule;

// Questions about the project (the engine given) and its channels that
// several windows ask. Only RemoveDuplicateActions changes the model.

// The channel has IButtonMode in mode 1 (dual) / 2 (multi).
bool IsDualModeButton(const TChannel &channel);
bool IsMultiModeButton(const TChannel &channel);
bool IsDualOrMultiModeButton(const TChannel &channel);
// Another channel of Module claims Channel: a multi-mode button whose range
// FirstChannelId..SecondChannelId holds Channel's ChannelIdx, or a dual-mode
// button whose SecondChannelId is Channel's ChannelIdx.
bool IsButtonClaimedByOtherMode(const TModule &module, const TChannel &channel);

// The module's address needs the user's attention: shared with another
// module of the engine, a learn-mode address of its type on a module that
// does not assign its address itself, a used slot holding 0, or main
// address 255.
bool HasAddressWarning(const TBrindo &engine, const TModule &module);

// The newest firmware build the program knows for a module type; nothing
// when it knows none. The firmware catalogue installs it; until then every
// supported type counts as supported at any build.
using TNewestBuildLookup = std::function<std::optional<int>(TModuleType type)>;
// Installs Lookup (empty: none) and returns the one it replaces.
TNewestBuildLookup SetNewestBuildLookup(TNewestBuildLookup lookup);

// False for a type the support filter rejects; otherwise true unless the
// newest known build of the type is older than the module's build (a type
// without any known build counts as supported).
bool IsModuleBuildSupported(const TModule &module);
bool ProjectHasUnsupportedModules(const TBrindo &engine);
// A build the program can place: supported, and not 0000, which no firmware
// has (a type answer that was lost or garbled). A module of another build
// is never written: its memory map is not known.
bool IsModuleBuildKnown(const TModule &module);
// "caption (type, build)": a module as the obsolete-version notice names it.
QString ModuleBuildName(const TModule &module);
// The names of every module whose build is not supported, in project order:
// the modules the obsolete-version notice is about.
QStringList UnsupportedModuleNames(const TBrindo &engine);

// Every subject channel of every module, in module then channel order, that
// can perform the action map.
TChannelArray GetChannelsForAction(const TBrindo &engine, const TBrindoActionMap *map);
// The channels without the option coVirtual, in order.
TChannelArray WithoutVirtualChannels(const TChannelArray &channels);
// Deletes the later duplicates in every channel's action list.
void RemoveDuplicateActions(TBrindo &engine);

// Returns the first element and moves the others one place down (the last
// keeps its value). Raises for an empty array.
int IntArrayShift(std::vector<int> &values);
// Appends to Dest, Count times, what IntArrayShift takes from Values.
void IntArrayTakeFirst(std::vector<int> &values, int count, std::vector<int> &dest);
