#pragma once

// The clocks of the simulated modules. Every family whose modules keep a
// clock answers the clock request [0xD7] with its own clock, from its main
// address and in the three frames a module reports its clock with: time
// [0xD8, weekday (0 Monday), hour, minute], date [0xB7, day, month, year
// high, year low] and summer time [0xAF, flag]. The display panels (XBT4D,
// XLC1) are asked on address 0 and answer that too.
//
// A module keeps the clock it was given (SetModuleClock); without one it
// answers with the test machine's clock at the time of the request.

#include "support/BrindoSim.h"

#include <QDateTime>

namespace sim {

constexpr std::uint8_t ClockRequestCommand = 0xD7;

// [weekday, hour, minute, day, month, year high, year low, summer time].
constexpr std::uint32_t ClockKey = 0xD700u;

// Installs the answer on Module (after whatever its family does with 0xD7).
void AnswerClockRequests(Module &module);
// Whether the models of the type (type ordinal) keep a clock.
bool KeepsClock(int typeOrdinal);
void SetModuleClock(Module &module, const QDateTime &clock, bool daylightSaving = false);

} // namespace sim
