/*
 * Gives a simulated module its clock answers by wrapping the handler it already has for the clock
 * request. The clock is stored as eight bytes under ClockKey in the module's kept values, and both
 * the setter and the answer rely on that one layout. A stored clock does not advance by itself; it
 * is reported as it stands.
 */
#include "support/SimClock.h"

#include "core/Enums.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t ClockTimeCommand = 0xD8;
constexpr std::uint8_t ClockDateCommand = 0xB7;
constexpr std::uint8_t ClockSummerTimeCommand = 0xAF;

// The types whose models keep a clock.
constexpr TModuleType ClockTypes[] = {
    XBT4D, XTM1C, XLC1, XBT8B, XBT6, XBT2, XDI7, XKY8, XDI8, XBT4, XMS1, XMS2, XMS3, XSI1, XAI4, XRX4, XRX8,
    XWS1, XSH1B, XSH2B, XSH1C, XGL1, XGL2, XGL4, XGL4M, XGL1_2, XGL2_2, XGL4_2, XGL4M_2, XGL4D, XGL4H, XGL4E,
    XEG1, XEG2, XEG4, XEG2M, XEG4D,
};

// The panels whose clock request goes to address 0.
bool AskedOnAddressZero(const Module &module)
{
    // The module's type byte is one above the type ordinal, hence the + 1; KeepsClock takes the
    // plain ordinal.
    return module.type == XBT4D + 1 || module.type == XLC1 + 1;
}

Bytes ClockBytes(const QDateTime &clock, bool daylightSaving)
{
    const QDate date = clock.date();
    const QTime time = clock.time();
    // Qt counts Monday as 1 and the frame as 0. The year 2024 is 0x07E8 and is split into 0x07 and
    // 0xE8.
    return {static_cast<std::uint8_t>(date.dayOfWeek() - 1), static_cast<std::uint8_t>(time.hour()),
            static_cast<std::uint8_t>(time.minute()), static_cast<std::uint8_t>(date.day()),
            static_cast<std::uint8_t>(date.month()), static_cast<std::uint8_t>(date.year() >> 8),
            static_cast<std::uint8_t>(date.year() & 0xFF), static_cast<std::uint8_t>(daylightSaving ? 1 : 0)};
}

void AnswerClock(Installation &installation, Module &module)
{
    auto kept = module.kept.find(ClockKey);
    // Fewer than eight kept bytes count as no clock, which keeps the indexes below in range.
    const Bytes clock = kept != module.kept.end() && kept->second.size() >= 8
                            ? kept->second
                            : ClockBytes(QDateTime::currentDateTime(), false);
    installation.Answer(module, {ClockTimeCommand, clock[0], clock[1], clock[2]});
    installation.Answer(module, {ClockDateCommand, clock[3], clock[4], clock[5], clock[6]});
    installation.Answer(module, {ClockSummerTimeCommand, clock[7]});
}

} // namespace

bool KeepsClock(int typeOrdinal)
{
    return std::find(std::begin(ClockTypes), std::end(ClockTypes), typeOrdinal) != std::end(ClockTypes);
}

void AnswerClockRequests(Module &module)
{
    // The present handler is copied before its place is taken, so the family's handler has to be
    // installed before this call; one assigned later would replace the clock answer.
    ModuleHandler family = module.handlers[ClockRequestCommand];
    module.handlers[ClockRequestCommand] = [family](Installation &installation, Module &m, const Frame &frame) {
        // The family goes first, so a change it makes to the kept clock already shows in this
        // answer.
        if (family)
            family(installation, m, frame);
        if (frame.address == m.MainAddress() || (frame.address == 0 && AskedOnAddressZero(m)))
            AnswerClock(installation, m);
    };
}

void SetModuleClock(Module &module, const QDateTime &clock, bool daylightSaving)
{
    module.kept[ClockKey] = ClockBytes(clock, daylightSaving);
}

} // namespace sim
