#pragma once

// The relay and dimmer modules as the simulator shows them (families of
// SimModels.h): their type answers and memory sizes; relays that switch on
// 0x02 / 0x01 and report their relay status (0xFB) after each switch and on
// a status request; dimmers that take a dim value (0x07) and report their
// level (0xEE, the variable dimmers 0xB8 after a dim) the same way; and the
// external input of XRL1D pressed from a test.
//
// Relay status: the first-generation modules (XRL1, XRL4) send [0xFB, Id,
// 0x00, 0x01 on / 0x00 off]; the others [0xFB, Id, state, status] with the
// state and status as two-bit codes (status 1 on, 0 off).

#include "support/BrindoSim.h"

#include <cstdint>

namespace sim {

void SetUpRelayModule(Module &module);
void SetUpDimmerModule(Module &module);

// What the module keeps per channel: the relay's on/off and the channel
// state (0 normal, 1 inhibited, 2 forced on, 3 disabled), or the dimmer's level.
constexpr std::uint32_t RelayKey(std::uint8_t id)
{
    return 0xFB00u | id;
}
constexpr std::uint32_t DimmerKey(std::uint8_t id)
{
    return 0xEE00u | id;
}

// Sets what the module holds under Key (two bytes: on or level, then state)
// without a frame, as after a local operation or a forced command.
void Keep(Module &module, std::uint32_t key, Bytes value);
// Only the state of a relay.
void SetRelayState(Module &module, std::uint8_t id, std::uint8_t state);

// The XRL1D's external input (Id 0x20): pressed, long pressed or released,
// sent as the module sends it ([0x00, pressed, released, long pressed]).
enum class InputEvent { Press, LongPress, Release };
void OperateXRL1DInput(Installation &installation, const Module &module, InputEvent event);

} // namespace sim
