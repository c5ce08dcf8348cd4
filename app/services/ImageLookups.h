#pragma once

// Where the windows get their pictures: the module, module-type, channel and
// node images of the trees and the indicator icons of the navigator. The
// resource module fills these hooks at start-up; until then (and in tests
// that install nothing) every lookup gives a null icon and the views simply
// show no picture. Lookups never fail.

#include <QIcon>
#include <functional>

class TModule;
class TChannel;
struct NavigatorNode;

// Which picture of a row a view asks for: the normal and selected
// pictures, the state picture and the overlay drawn over the picture.
enum TImageKind { ikNormal, ikSelected, ikState, ikOverlay };

// The shared picture lists whose entries are addressed by number: the
// resource module's seventeen image lists in their fixed order, then the
// overlays of the module-type and channel-type lists by overlay number.
enum TImageList {
    imlChannelType,
    imlNavigationTree, // 0 project, 2 address warning, 9 build unknown, 10 firmware update
    imgXGL4D,
    imgXGL4DArrows,
    imgThermometers,
    imgQuickbar,
    imgHint,
    ilOptions, // navigator indicator icons (see the navigator's rules)
    ilXGL,
    imlActionCategory,
    ilXEG,
    ilXEGSmall,
    ilSettingsImages,
    ilNormallyOpenClosed,
    ilSunriseSunsetClock,
    imlModuleType,
    ilProjectToolbar,
    ilModuleMarks,  // 0 not found, 1 virtual, 2 write-protected, 3 bootloader
    ilChannelMarks, // 0-3 response time 1-4
};
constexpr int ImageListCount = ilProjectToolbar + 1;

struct TImageLookups
{
    std::function<QIcon(TImageKind kind, const TModule &module)> ModuleImage;
    std::function<QIcon(int typeId)> ModuleTypeImage;
    std::function<QIcon(TImageKind kind, const TChannel &channel)> ChannelImage;
    std::function<QIcon(TImageList list, int index)> ListImage;
    std::function<QIcon(TImageKind kind)> ProjectImage;
};

// The hooks in use.
const TImageLookups &ImageLookups();
// Installs Lookups and returns the ones it replaces.
TImageLookups SetImageLookups(TImageLookups lookups);

// The lookups with a null icon where no hook is set.
QIcon GetModuleImage(TImageKind kind, const TModule &module);
QIcon GetModuleTypeImage(int typeId);
QIcon GetChannelImage(TImageKind kind, const TChannel &channel);
QIcon GetListImage(TImageList list, int index);
// The project, module and channel nodes each have their picture.
QIcon GetNodeImage(TImageKind kind, const NavigatorNode &node);
// The picture of a node as a tree row shows it: the normal picture with the
// overlay drawn over it, and the selected picture (with the same overlay)
// for the selected row. Null when the node has no normal picture.
QIcon GetNodeIcon(const NavigatorNode &node);
