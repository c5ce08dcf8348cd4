#pragma once

// What the replace and copy dialog does to the project, without the window:
// which module can stand in for which, the replacement of a defective
// module by a new one that already took its bus addresses, and the copy of
// one module's configuration and actions onto another of the same type and
// build.
//
// Replacement of D (defective) by R:
//   - a first-generation glass panel by its second-generation counterpart
//     (and XGL4D by XGL4E_2): R takes D's image, decodes it and gets its
//     default (medium) touch preset; D's actions move onto R's channels; D
//     leaves the project;
//   - XDV1D by XDV1E, XGL4D by XGL4E: the same without touch parameters;
//   - a module of the same type: D stays, with R's serial number and build,
//     and keeps its actions; R and its own actions leave.
// Then R's caption becomes D's, the module-replaced broadcast (0xA8) names
// D's serial number from before the replacement, the memory of the module
// that stays may be written, the other module leaves and the clock is sent.
// An action moved or copied goes only where its new table has room for it,
// beside what that module keeps (TModule::HasRoomForAction); the ones that
// find none are named in one warning before the write.

#include "core/Enums.h"

#include <functional>
#include <vector>

class TChannel;
class TChannelAction;
class TModule;
class TProject;
struct TActionLeftOut;

// R can replace D: the same type, or one of the pairs above.
bool CanReplaceModule(TModuleType defective, TModuleType replacement);

// Writes the whole memory of Module through the memory transfer dialog, only
// while the project is online and the module has a main address other than
// 0xFF.
void WriteModuleMemory(TProject &project, TModule &module);

class TModuleReplacement
{
public:
    explicit TModuleReplacement(TProject &project);

    // Replaces Defective by Replacement (which already answers on the
    // defective module's address). Raises "No cap parameters present, can
    // not do replacement", changing nothing, when a second-generation
    // panel lacks its touch parameters. Returns the module that stays.
    TModule *Replace(TModule &defective, TModule &replacement);
    // Copies Source's image and actions onto Target, after the question;
    // false when the builds differ (said in an error box) or the user did
    // not confirm.
    bool Copy(TModule &source, TModule &target);

    // The memory write offered after a replacement or copy (tests replace
    // it); WriteModuleMemory by default.
    std::function<void(TModule &module)> WriteMemory;

private:
    // Moves each action of Defective's channel i onto Replacement's channel
    // i; one whose new table has no room for it stays behind and is
    // appended to NotMoved.
    void MoveActions(TModule &defective, TModule &replacement, std::vector<TActionLeftOut> &notMoved);
    // Copies each action of Source's channel i onto Target's channel i; one
    // whose table has no room for it is appended to NotCopied.
    void CopyActions(TModule &source, TModule &target, std::vector<TActionLeftOut> &notCopied);
    void EncodeTouched();
    void Touch(TChannel *channel);

    TProject &m_project;
    std::vector<TModule *> m_touched;
};
