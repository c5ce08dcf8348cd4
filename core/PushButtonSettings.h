#pragma once

// The settings block of the second-generation push buttons, shared by many
// module types at different addresses. Two layouts, chosen by the type of
// the module that owns the view's first button: one byte per setting with
// a bit per button (XBT8B, XBT6, XBT2, XDI7, XRX8), or a 20-byte record per
// button (every other module).
//
// Both raise the response-time codec's error for a module type without a
// response-time table, and the memory image's range error when the block
// does not fit into the image; then nothing has been written.

class TModuleMemory;
class TPushButtons_V2;

void EncodePushButtonSettings(TModuleMemory &memory, const TPushButtons_V2 &buttons, int address);
void DecodePushButtonSettings(const TModuleMemory &memory, const TPushButtons_V2 &buttons, int address);

// The bit-mask layout is used for the view's module type.
bool UsesBitMaskButtonSettings(const TPushButtons_V2 &buttons);

// Caption bytes per button in both layouts.
constexpr int PushButtonSettingsCaptionSize = 16;
// Size of a button's record in the record layout.
constexpr int PushButtonSettingsRecordSize = 20;
// Bytes from the block start to the last one the bit-mask layout uses.
constexpr int PushButtonSettingsBitMaskSize = 174;
