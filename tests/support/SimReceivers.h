#pragma once

// The RF receivers XRX4 and XRX8 and the infrared receiver XIF8 of the
// simulated installation (SimReceivers.cpp). What each one answers is kept
// under these keys of Module::kept; a test sets them before it asks.

#include <cstdint>

namespace sim {

// XRX4: data 1-6 of the receiver status 0xB4 (pressed, released, long
// pressed, locked, program steps disabled, program bits), all 0 at first.
constexpr std::uint32_t ReceiverStatusKey = 0xB400u;
// XRX4: kind and four code bytes of the transmitter it reports (0xB6) when
// told to learn.
constexpr std::uint32_t LearntTransmitterKey = 0xB600u;
// XRX8: the learn state it reports in data 7 of 0xED (0 idle, 1-8 learning
// on that button, 9 leaving, 10 erasing).
constexpr std::uint32_t LearnStateKey = 0xB500u;
// XIF8: data 1-3 of the button status 0x00 and data 1 of 0xEB it answers a
// status request with.
constexpr std::uint32_t IrButtonStatusKey = 0x0000u;
constexpr std::uint32_t IrModuleStatusKey = 0xEB00u;

} // namespace sim
