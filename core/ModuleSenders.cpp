/*
 * Builds short command frames from the state of a module or channel and sends them at low
 * priority. Values come from capability interfaces found on the object itself, or from the caller.
 * Module frames go through one small helper, channel frames through the channel's own SendPacket,
 * and a sensor mode is handed to the object's interface instead of being framed here. No state is
 * kept between calls.
 */
#include "core/ModuleSenders.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Capabilities.h"
#include "core/Channel.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "core/PowerSettings.h"
#include "core/ProgramCollection.h"

#include <cmath>
#include <initializer_list>

namespace {

void Send(TModule &module, std::uint8_t address, std::initializer_list<std::uint8_t> data)
{
    module.SendPacket(MakeFrame(ppLow, address, data));
}

// Keeps the low eight bits, so a value outside 0 to 255 wraps without an error: 300 becomes 44 and
// -1 becomes 255. The explicit cast also lets int values stand in the braced byte lists, where
// narrowing is not allowed.
std::uint8_t Byte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

void SendClockRequest(TModule &module)
{
    const TModuleType type = module.GetTypeId();
    Send(module, type == XBT4D || type == XLC1 ? 0 : module.GetMainAddress(), {CmdClockRequest});
}

void SendSunriseSunsetEnable(TModule &module)
{
    const TSolarCalendar &calendar = GetSolarCalendarFromInterface(module);
    // Sunset alone gives 2, both give 3. These are not the bits of the status byte that
    // ProgramStatusReceived decodes, which uses 0x40 and 0x80.
    const int flags = (calendar.SunriseEnabled ? 1 : 0) | (calendar.SunsetEnabled ? 2 : 0);
    Send(module, module.GetMainAddress(), {CmdEnableSunriseSunset, 0xFF, Byte(flags)});
}

void SendAlarmClocks(TModule &module)
{
    SendAlarmClock(module, GetAlarm1FromInterface(module), 1);
    SendAlarmClock(module, GetAlarm2FromInterface(module), 2);
}

void SendAlarmClock(TModule &module, const TAlarm &alarm, int number)
{
    // A disabled alarm is sent too, with its times and a last byte of 0. The address is chosen per
    // alarm, so SendAlarmClocks may send its two frames to different addresses.
    Send(module, alarm.Global ? 0 : module.GetMainAddress(),
         {CmdSetAlarmClock, Byte(number), Byte(alarm.WakeUpTime.Time.hour()), Byte(alarm.WakeUpTime.Time.minute()),
          Byte(alarm.BedTime.Time.hour()), Byte(alarm.BedTime.Time.minute()), Byte(alarm.Enabled ? 1 : 0)});
}

void SendChannelAutoSendInterval(TChannel &channel)
{
    auto *autoSend = dynamic_cast<IAutoSendInterval *>(&channel);
    if (!autoSend)
        throw Exception(QStringLiteral("Channel does not support auto-send interval"));
    // Bit 0 picks the command and 0x20 the form. Flags 0x21 send the temperature command with the
    // channel's internal id to the channel's own address; flags 0x01 send it without an id to the
    // module's main address.
    const int flags = autoSend->GetAutoSendFlags();
    const std::uint8_t command = (flags & 0x01) ? CmdTemperatureRequest : CmdLightValueRequest;
    const std::uint8_t interval = Byte(autoSend->GetAutoSendInterval());
    if (flags & 0x20) {
        channel.SendPacket(MakeFrame(ppLow, channel.GetAddress(), {command, channel.GetInternalId(), interval}));
    } else {
        const TModule *module = channel.GetParent();
        channel.SendPacket(MakeFrame(ppLow, module ? module->GetMainAddress() : 0xFF, {command, interval}));
    }
}

void SendModuleAutoSendInterval(TModule &module)
{
    auto *autoSend = dynamic_cast<IAutoSendInterval *>(&module);
    if (!autoSend)
        throw Exception(QStringLiteral("Module does not support auto-send interval"));
    const int flags = autoSend->GetAutoSendFlags();
    const std::uint8_t interval = Byte(autoSend->GetAutoSendInterval());
    // Bit 0 wins when both low bits are set: flags 1 and 3 ask for temperature, 2 for light. With
    // neither set, the interval goes out with the energy counter command.
    if (flags & 0x03)
        Send(module, module.GetMainAddress(),
             {(flags & 0x01) ? CmdTemperatureRequest : CmdLightValueRequest, interval});
    else
        Send(module, module.GetMainAddress(), {CmdEnergyCounterStatusRequest, 0x0F, interval});
}

void SendActiveProgram(TModule &module)
{
    IPrograms &programs = GetProgramsInterface(module);
    Send(module, module.GetMainAddress(), {CmdSelectProgram, programs.GetPrograms().ActiveProgram});
}

void SendSelectProgram(TModule &module, std::uint8_t program)
{
    // Leaves the stored ActiveProgram as it is, so a later SendActiveProgram still sends the old
    // one.
    Send(module, module.GetMainAddress(), {CmdSelectProgram, program});
}

namespace {

void SetSensorModeOf(ISensorMode *sensorMode, TSensorMode mode)
{
    if (!sensorMode)
        throw Exception(QStringLiteral("Module does not support sensor mode"));
    sensorMode->SetSensorMode(mode);
}

// The first build that takes a counter value; older ones only reset.
constexpr int FirstBuildWithCounterValue = 5158;

} // namespace

void SendSensorMode(TModule &module, TSensorMode mode)
{
    SetSensorModeOf(dynamic_cast<ISensorMode *>(&module), mode);
}

void SendSensorMode(TChannel &channel, TSensorMode mode)
{
    SetSensorModeOf(dynamic_cast<ISensorMode *>(&channel), mode);
}

void SendEnergyCounterValue(TChannel &channel, double value, int build)
{
    auto *power = dynamic_cast<IPowerSettings *>(&channel);
    if (!power)
        throw Exception(QStringLiteral("Channel does not support IPowerSettings"));
    const TPowerSettings *settings = power->GetPowerSettings();
    if (!settings)
        throw Exception(QStringLiteral("Channel has no power settings"));
    const TModule *module = channel.GetParent();
    const std::uint8_t address = module ? module->GetMainAddress() : 0xFF;
    const std::uint8_t index = Byte(channel.GetChannelIdx() - 1);
    // The short form ignores the value, and the range check below is not reached. A build of 0 or
    // more overrides the module's own, but a channel without a module gets the short form whatever
    // the build.
    if (!module || (build >= 0 ? build : module->GetBuild()) < FirstBuildWithCounterValue) {
        channel.SendPacket(MakeFrame(ppLow, address, {CmdSetEnergyCounter, index}));
        return;
    }
    // The scaled pulses as the module keeps them: a 32-bit number.
    const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(settings->GetScaledPulses() & 0xFFFFFFFF));
    const double count = std::nearbyint(double(scaled) * value);
    // 2^63: the first value past the 64-bit range.
    constexpr double Limit = 9223372036854775808.0;
    // Must come before the cast below, since converting a double outside the 64-bit range to an
    // integer is undefined.
    if (!std::isfinite(count) || count >= Limit || count < -Limit)
        throw Exception(QStringLiteral("Energy counter value %1 is out of range").arg(value));
    // Going through the signed type keeps negative counts in two's complement: -1 becomes
    // 0xFFFFFFFF. For 1000 scaled pulses and a value of 1.5 the count is 1500, sent as 00 00 05
    // DC.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(count)) & 0xFFFFFFFF);
    channel.SendPacket(MakeFrame(ppLow, address,
                                 {CmdSetEnergyCounter, index, 0x00, Byte(int(bits >> 24)), Byte(int(bits >> 16)),
                                  Byte(int(bits >> 8)), Byte(int(bits))}));
}
