#pragma once

// Access to the capabilities of modules and channels with the errors callers
// show when one is missing, and the per-module-type codecs of the response
// time and the long-press settings.

#include "core/ModuleInterfaces.h"

#include <QStringList>
#include <concepts>
#include <cstdint>

class TAlarm;
class TChannel;
class TModule;
class TProgramStepGroup;
class TSolarCalendar;

// Raises "Module does not support programs".
IPrograms &GetProgramsInterface(TModule &module);
// Through IPrograms, else ISunriseSunset; raises
// "GetSolarCalendarFromInterface: object does not support SolarCalendar".
TSolarCalendar &GetSolarCalendarFromInterface(TModule &module);
// Through IPrograms, else IClockAlarms; raise
// "GetAlarm1FromInterface: object does not support Alarm" (and Alarm2).
TAlarm &GetAlarm1FromInterface(TModule &module);
TAlarm &GetAlarm2FromInterface(TModule &module);
// Raises "GetTimeFromInterface: object does not support Time".
ITime &GetTimeFromInterface(TModule &module);

// The program-step group of a module with programs; nil for any other.
const TProgramStepGroup *ProgramStepGroupOf(const TModule &module);

// Response-time level 0-4 from a memory byte, and the memory byte of the
// channel's level; the table depends on the parent module's type. Both raise
// "Channel does not support ResponseTime!" for a channel without it.
std::uint8_t ParseResponseTime(const TChannel &channel, std::uint8_t value);
std::uint8_t FormatResponseTime(const TChannel &channel);
// The same by module type, for callers that hold a level of their own.
std::uint8_t ParseResponseTimeForType(TModuleType type, std::uint8_t value);
// Whether the module type has a response-time byte table at all (the
// codecs above raise for a type without one).
bool HasResponseTimeTable(TModuleType type);
std::uint8_t FormatResponseTimeForType(TModuleType type, std::uint8_t level);
// The type of the channel's module; raises for a channel without one.
TModuleType ParentModuleType(const TChannel &channel);
// ParseResponseTime and FormatResponseTime for a channel class that carries
// the response time in its type: no run-time interface lookup.
template <typename TResponseTimeChannel>
    requires std::derived_from<TResponseTimeChannel, TChannel> && std::derived_from<TResponseTimeChannel, IResponseTime>
std::uint8_t ParseResponseTime(const TResponseTimeChannel &channel, std::uint8_t value)
{
    return ParseResponseTimeForType(ParentModuleType(channel), value);
}
template <typename TResponseTimeChannel>
    requires std::derived_from<TResponseTimeChannel, TChannel> && std::derived_from<TResponseTimeChannel, IResponseTime>
std::uint8_t FormatResponseTime(const TResponseTimeChannel &channel)
{
    return FormatResponseTimeForType(ParentModuleType(channel),
                                     static_cast<const IResponseTime &>(channel).GetResponseTime());
}

// Long-pressed time (level 0-2) and long-pressed delay (level 0-1) bytes.
std::uint8_t FormatDualModeLongPressedTime(const TModule &module, std::uint8_t level);
std::uint8_t ParseDualModeLongPressedTime(const TModule &module, std::uint8_t value);
std::uint8_t FormatModuleLongPressedDelay(const TModule &module, std::uint8_t level);
std::uint8_t ParseModuleLongPressedDelay(const TModule &module, std::uint8_t value);

// Names of the capability interfaces an object answers, in declaration order
// ("IPrograms", "ITime", ...). The live-control window keys its operation
// groups by them.
QStringList GetModuleInterfaceNames(const TModule &module);
QStringList GetChannelInterfaceNames(const TChannel &channel);
// Every module and every channel interface name, in declaration order.
QStringList ModuleInterfaceNames();
QStringList ChannelInterfaceNames();
