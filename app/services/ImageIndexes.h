#pragma once

// Which picture of the shared image lists shows a tree node, a module, a
// module type, a channel or a program step. Pure functions of the model:
// each gives the list and the picture's number in it, or the number -1 for
// no picture. The resource module turns them into icons (ImageLookups.h).
//
// Overlays are given as numbers of the mark lists: ilModuleMarks n is
// overlay n of the module-type list (pictures 1, 2, 3 and 28), ilChannelMarks
// n overlay n of the channel-type list (pictures 17 to 20).

#include "app/services/ImageLookups.h"

#include <array>

class TModule;
class TChannel;
class TProgramStep_V2;
struct NavigatorNode;

struct TImageIndex
{
    TImageList List = imlNavigationTree;
    int Index = -1;

    bool IsNone() const { return Index < 0; }
    friend bool operator==(const TImageIndex &, const TImageIndex &) = default;
};

// The picture of overlay n of the module-type list and of the channel-type list.
inline constexpr std::array<int, 4> ModuleOverlayImages = {1, 2, 3, 28};
inline constexpr std::array<int, 4> ChannelOverlayImages = {17, 18, 19, 20};

// By the node's kind: the project (0) → GetRootNodeImageIndex, a module (1)
// → GetModuleImageIndex, a channel (2) → GetChannelImageIndex, any other
// node (3) → GetOtherNodeImageIndex; no picture for any other kind.
TImageIndex GetNodeImageIndex(TImageKind kind, const NavigatorNode &node);
// imlNavigationTree 0 for every kind.
TImageIndex GetRootNodeImageIndex(TImageKind kind);
// imlNavigationTree 9 for every kind.
TImageIndex GetOtherNodeImageIndex(TImageKind kind);
// Normal, selected and state: the module's type picture. Overlay, first
// match: virtual → 1; project online and module not answered → 0; in its
// bootloader → 3; write-protected → 2; else none.
TImageIndex GetModuleImageIndex(TImageKind kind, const TModule &module);
// The picture of a module type in imlModuleType: a fixed table, else by the
// type's categories (inputs 11, blinds 10, dimmers 12, relays 21, none 0).
int GetModuleTypeImageIndex(int typeId);
// Normal and selected: the hub as its module; an open collector 52; the
// panels' buttons by module type and number; the relay's input 53; else
// the channel's type ordinal. Overlay: response time n (top bit cleared)
// gives n - 1, 0 none. State: none.
TImageIndex GetChannelImageIndex(TImageKind kind, const TChannel &channel);
// ilOptions by the step's time base: fixed 0, alarm 1 26, alarm 2 27,
// sunrise 3, sunset 4.
TImageIndex GetProgramStepImageIndex(TImageKind kind, const TProgramStep_V2 &step);
