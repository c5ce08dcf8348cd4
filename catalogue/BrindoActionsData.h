#pragma once

// The action catalogue as plain tables, read once by TBrindoActionsLoader.
// Texts are the untranslated source strings (UTF-8); the loader translates them.

#include "core/Enums.h"

#include <array>
#include <cstdint>
#include <span>

namespace BrindoActionsData {

struct TParameterRow {
    int Id;
    TBrindoActionParameterType Kind;
    const char *Name; // nullptr: the parameter has no caption of its own
    int DefaultValue;
};

struct TCategoryRow {
    int Id;
    const char *Name;
};

struct TActionMapRow {
    int FullNumber; // category id * 100 + internal id
    const char *Name;
    const char *Description;
    std::array<std::uint8_t, 3> Parameters; // parameter ids P1-P3, 0 for none
    std::array<TParameterWriteMethod, 3> WriteMethods; // as defined, WriteMethodCount of them
    std::uint8_t WriteMethodCount;
    TModuleTypes ModuleTypes;
};

// One action code of a module type bound to the action map with that full number.
struct TCodeRow {
    std::uint8_t Code;
    std::uint16_t FullNumber;
};

// Codes valid for one channel type and one build range (both ends included).
struct TActionLine {
    TChannelType ChannelType;
    std::uint16_t MinBuild;
    std::uint16_t MaxBuild;
    std::span<const TCodeRow> Rows;
};

enum TListStepKind : std::uint8_t {
    lsFilled, // a list of its own, from Lines
    lsCopy, // clones of the Source type's list as it stands at that step
    lsEmpty, // a list without actions
};

struct TActionListStep {
    TListStepKind Kind;
    TModuleType ModuleType;
    TModuleType Source; // lsCopy only
    std::span<const TActionLine> Lines; // lsFilled only
};

extern const std::span<const TParameterRow> Parameters;
extern const std::span<const TCategoryRow> Categories;
extern const std::span<const TActionMapRow> ActionMaps; // in full-number order
extern const std::span<const int> CommonActionMaps; // full numbers, in display order
extern const std::span<const TActionListStep> ActionLists; // in creation order

} // namespace BrindoActionsData
