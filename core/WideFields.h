#pragma once

#include <cstdint>

// Fields that an encoder writes whole although its decoder does not read
// all their bytes as one value, record or list (see core/MemoryLayout.h):
// each kind is named here once, with the reason its bytes must reach the
// module together. An encoder links such a field with
// TModuleMemory::LinkWideField; the image checks accept a field that holds
// more than one declared extent only where it is named so. Every other
// field lies inside one value, record or list that its decoder declares.
enum class TWideField : std::uint8_t
{
    // XBT4D: timer steps 0-7, 18 and 19 with the button-timer flags in
    // bit 6 of their minute bytes.
    ButtonTimerFlags,
    // The button modes of the push-button settings' bit-mask layout.
    BitMaskButtonModes,
};

// Why the bytes of a named wide field belong together.
const char *WideFieldReason(TWideField field);
