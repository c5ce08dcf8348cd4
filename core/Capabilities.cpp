/*
 * Finds out what a module or channel can do by casting it at run time to a capability interface,
 * and converts response-time and long-press levels to and from memory bytes. The accessors that
 * return a reference raise an Exception when the interface is missing, so their callers have no
 * null to test. The channel codecs check the channel's interface first, then take the type of its
 * parent module, and that type selects the byte table. The interface names at the end come from
 * constant tables that pair each name with its cast test.
 */
#include "core/Capabilities.h"

#include "bus/Exception.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ProgramCollection.h"

#include <array>

// Accessors

IPrograms &GetProgramsInterface(TModule &module)
{
    // The pointer form of the cast yields null on failure, which lets the error carry its own text
    // instead of a std::bad_cast.
    if (auto *programs = dynamic_cast<IPrograms *>(&module))
        return *programs;
    throw Exception(QStringLiteral("Module does not support programs"));
}

TSolarCalendar &GetSolarCalendarFromInterface(TModule &module)
{
    if (auto *programs = dynamic_cast<IPrograms *>(&module))
        return programs->GetPrograms().Calendar();
    // Reached only without IPrograms: a module with both interfaces hands out the calendar of its
    // programs.
    if (auto *sunriseSunset = dynamic_cast<ISunriseSunset *>(&module))
        return sunriseSunset->GetSolarCalendar();
    throw Exception(QStringLiteral("GetSolarCalendarFromInterface: object does not support SolarCalendar"));
}

TAlarm &GetAlarm1FromInterface(TModule &module)
{
    if (auto *programs = dynamic_cast<IPrograms *>(&module))
        return programs->GetPrograms().Alarm1();
    if (auto *alarms = dynamic_cast<IClockAlarms *>(&module))
        return alarms->GetAlarm1();
    throw Exception(QStringLiteral("GetAlarm1FromInterface: object does not support Alarm"));
}

TAlarm &GetAlarm2FromInterface(TModule &module)
{
    // Same order of interfaces as for alarm 1, so that both alarms of a module come from the same
    // source.
    if (auto *programs = dynamic_cast<IPrograms *>(&module))
        return programs->GetPrograms().Alarm2();
    if (auto *alarms = dynamic_cast<IClockAlarms *>(&module))
        return alarms->GetAlarm2();
    throw Exception(QStringLiteral("GetAlarm2FromInterface: object does not support Alarm"));
}

ITime &GetTimeFromInterface(TModule &module)
{
    if (auto *time = dynamic_cast<ITime *>(&module))
        return *time;
    throw Exception(QStringLiteral("GetTimeFromInterface: object does not support Time"));
}

const TProgramStepGroup *ProgramStepGroupOf(const TModule &module)
{
    // The interface hands out the collection for changes; the group is only read.
    auto *programs = dynamic_cast<IPrograms *>(const_cast<TModule *>(&module));
    return programs ? &programs->GetPrograms().Group() : nullptr;
}

// Response time

namespace {

// One byte coding and the module types that share it. A level is the index into Bytes.
struct TResponseTimeTable
{
    TModuleTypes Types;
    // Memory byte of levels 0-4; the last table has no level 4 (disabled).
    std::array<std::uint8_t, 5> Bytes;
    // When false, the parser stops before Bytes[4] and the formatter raises for level 4, so that
    // entry is a mere filler.
    bool HasDisabled;
    // Byte of a level outside 0-4.
    std::uint8_t OutOfRange;
};

// Tried in this order.
const std::array<TResponseTimeTable, 4> &ResponseTimeTables()
{
    // Built on the first call and kept until the program ends, so the table pointers handed out
    // below stay valid. Level 2 is byte 56 for XEG1 but 153 for XGL1.
    static const std::array<TResponseTimeTable, 4> tables{{
        {{XEG1, XEG2, XEG4, XEG4D, XEG2M, XKY8, XDI8, XBT4}, {1, 28, 56, 84, 255}, true, 1},
        {{XLC1, XGL1, XGL2, XGL4, XGL4D, XGL4H, XGL4E, XGL4M, XGL1_2, XGL2_2, XGL4_2, XGL4E_2, XGL4M_2},
         {1, 76, 153, 224, 255},
         true,
         0},
        {{XIF8, XBT8B, XBT6, XBT2, XRX4, XDI7, XRX8, XRL1D}, {5, 76, 153, 224, 255}, true, 0},
        {{XBT8, XDI6, XBT4D}, {5, 76, 153, 224, 0}, false, 0},
    }};
    return tables;
}

const TResponseTimeTable *FindResponseTimeTable(TModuleType type)
{
    // The first table that lists the type wins; at present no type is in two tables.
    for (const TResponseTimeTable &table : ResponseTimeTables())
        if (table.Types.Contains(type))
            return &table;
    return nullptr;
}

const IResponseTime &ResponseTimeOf(const TChannel &channel)
{
    if (const auto *responseTime = dynamic_cast<const IResponseTime *>(&channel))
        return *responseTime;
    throw Exception(QStringLiteral("Channel does not support ResponseTime!"));
}

} // namespace

TModuleType ParentModuleType(const TChannel &channel)
{
    const TModule *module = channel.GetParent();
    // A channel without a module has no type to choose a table by, so this raises rather than
    // assume one.
    if (!module)
        throw Exception(QStringLiteral("Channel %1 belongs to no module").arg(channel.GetChannelIdx()));
    return module->GetTypeId();
}

bool HasResponseTimeTable(TModuleType type)
{
    return FindResponseTimeTable(type) != nullptr;
}

std::uint8_t ParseResponseTimeForType(TModuleType type, std::uint8_t value)
{
    const TResponseTimeTable *table = FindResponseTimeTable(type);
    if (!table)
        throw Exception(QStringLiteral("Don't know how to ParseReponseTime for TypeId ") + ModuleInfos[type].GetName());
    // Leaves the filler of a table without a disabled level out of the search.
    const int levels = table->HasDisabled ? 5 : 4;
    // Level 0 is also what any unknown byte reads as.
    for (int level = 1; level < levels; ++level)
        if (table->Bytes[static_cast<std::size_t>(level)] == value)
            return static_cast<std::uint8_t>(level);
    // For XGL1, byte 153 matches at level 2, while 100 matches nothing and ends here as level 0.
    return 0;
}

std::uint8_t FormatResponseTimeForType(TModuleType type, std::uint8_t level)
{
    const TResponseTimeTable *table = FindResponseTimeTable(type);
    if (!table)
        throw Exception(QStringLiteral("Don't know how to FormatReponseTime for TypeId ") + ModuleInfos[type].GetName());
    // Has to come before the table read, or the filler would be returned as if it were a real
    // byte. XBT8 gives 224 for level 3 and raises for level 4.
    if (level == 4 && !table->HasDisabled)
        throw Exception(QStringLiteral("FormatResponseTime_Normal does not support Disabled!"));
    // Keeps the index within the five bytes. Level 9 gives 1 for XEG1 and 0 for XGL1, and the
    // parser reads both back as level 0.
    if (level > 4)
        return table->OutOfRange;
    return table->Bytes[level];
}

std::uint8_t ParseResponseTime(const TChannel &channel, std::uint8_t value)
{
    // Called only for its exception; the value to parse comes from the caller, not from the
    // channel.
    ResponseTimeOf(channel);
    return ParseResponseTimeForType(ParentModuleType(channel), value);
}

std::uint8_t FormatResponseTime(const TChannel &channel)
{
    const IResponseTime &responseTime = ResponseTimeOf(channel);
    return FormatResponseTimeForType(ParentModuleType(channel), responseTime.GetResponseTime());
}

// Long press

namespace {

// Types whose buttons use the short long-press bytes.
constexpr TModuleTypes NewestTypes{XEG1, XEG2, XEG4, XEG4D, XEG2M, XKY8, XDI8, XBT4};

// The long-press bytes of one family of module types, indexed by level.
struct TLongPressBytes
{
    std::array<std::uint8_t, 3> Time;  // levels 0, 1, 2 (and above)
    std::array<std::uint8_t, 2> Delay; // levels 0 (and any but 1), 1
};

const TLongPressBytes &LongPressBytes(const TModule &module)
{
    static constexpr TLongPressBytes newest{{28, 56, 84}, {23, 46}};
    static constexpr TLongPressBytes others{{76, 153, 224}, {64, 128}};
    // Any type outside NewestTypes gets the second set, so unlike the response-time codecs this
    // lookup cannot fail.
    return NewestTypes.Contains(module.GetTypeId()) ? newest : others;
}

} // namespace

std::uint8_t FormatDualModeLongPressedTime(const TModule &module, std::uint8_t level)
{
    // Levels above 2 are held at 2 to stay inside the array: level 7 gives 84 or 224.
    return LongPressBytes(module).Time[level < 2 ? level : 2];
}

std::uint8_t ParseDualModeLongPressedTime(const TModule &module, std::uint8_t value)
{
    const auto &bytes = LongPressBytes(module).Time;
    if (value == bytes[0])
        return 0;
    if (value == bytes[1])
        return 1;
    // An unknown byte counts as the highest level, not the lowest. On an XEG1, 76 belongs to the
    // other set and so reads as 2.
    return 2;
}

std::uint8_t FormatModuleLongPressedDelay(const TModule &module, std::uint8_t level)
{
    // Only level 1 selects the second byte; level 3 gives the same 23 or 64 as level 0.
    return LongPressBytes(module).Delay[level == 1 ? 1 : 0];
}

std::uint8_t ParseModuleLongPressedDelay(const TModule &module, std::uint8_t value)
{
    // A byte must match the module's own set: 46 is level 1 on an XEG1 but level 0 on an XGL1.
    return value == LongPressBytes(module).Delay[1] ? 1 : 0;
}

// Interface names

namespace {

template <typename Object>
struct TInterfaceEntry
{
    const char *Name;
    // A plain function pointer, so that tests for different interfaces fit in one array.
    bool (*Supports)(const Object &object);
};

// Each interface gets its own instance with the same signature. The cast looks at the real class
// of the object, so Object itself need not derive from Interface.
template <typename Object, typename Interface>
bool Implements(const Object &object)
{
    return dynamic_cast<const Interface *>(&object) != nullptr;
}

// Name and test are made from the same token and cannot drift apart. Renaming an interface
// therefore also changes the string that callers compare with.
#define TARNWELL_INTERFACE(Object, Interface) TInterfaceEntry<Object>{#Interface, &Implements<Object, Interface>}

// The order of the entries is the order of the returned names. The array size follows from the
// entries, so another interface takes just one more line.
const auto ModuleInterfaces = std::to_array({
    TARNWELL_INTERFACE(TModule, IPrograms),
    TARNWELL_INTERFACE(TModule, ITime),
    TARNWELL_INTERFACE(TModule, IMasterClock),
    TARNWELL_INTERFACE(TModule, IDualModeLongPressedTime),
    TARNWELL_INTERFACE(TModule, IModuleLongPressedDelay),
    TARNWELL_INTERFACE(TModule, IBacklightIntensity),
    TARNWELL_INTERFACE(TModule, IFeedbackIntensity),
    TARNWELL_INTERFACE(TModule, ILedConnectionType),
    TARNWELL_INTERFACE(TModule, IEnergyCounters),
    TARNWELL_INTERFACE(TModule, IRemoteSensors),
    TARNWELL_INTERFACE(TModule, IRemoteAnalogSensors),
    TARNWELL_INTERFACE(TModule, ICapParameters),
    TARNWELL_INTERFACE(TModule, IAutoSendInterval),
    TARNWELL_INTERFACE(TModule, ITestMode),
    TARNWELL_INTERFACE(TModule, ITemperatureSensor),
    TARNWELL_INTERFACE(TModule, IClockAlarms),
    TARNWELL_INTERFACE(TModule, ISunriseSunset),
});

// IAutoSendInterval and IBacklightIntensity are in the module table too, so a name alone does not
// tell whether a module or a channel answered.
const auto ChannelInterfaces = std::to_array({
    TARNWELL_INTERFACE(TChannel, IResponseTime),
    TARNWELL_INTERFACE(TChannel, IButtonMode),
    TARNWELL_INTERFACE(TChannel, ILedFeedback),
    TARNWELL_INTERFACE(TChannel, IPowerSettings),
    TARNWELL_INTERFACE(TChannel, IButtonStatus),
    TARNWELL_INTERFACE(TChannel, IInvertible),
    TARNWELL_INTERFACE(TChannel, ISimulatableInput),
    TARNWELL_INTERFACE(TChannel, ISimulatableRelay),
    TARNWELL_INTERFACE(TChannel, ILockable),
    TARNWELL_INTERFACE(TChannel, IChannelProgramSteps),
    TARNWELL_INTERFACE(TChannel, IForceable),
    TARNWELL_INTERFACE(TChannel, IInhibitable),
    TARNWELL_INTERFACE(TChannel, IChannelState),
    TARNWELL_INTERFACE(TChannel, IDimable),
    TARNWELL_INTERFACE(TChannel, IDimmerLevel),
    TARNWELL_INTERFACE(TChannel, ITemperatureReading),
    TARNWELL_INTERFACE(TChannel, ISensorMode),
    TARNWELL_INTERFACE(TChannel, IBlindStatus),
    TARNWELL_INTERFACE(TChannel, IBlindOperation),
    TARNWELL_INTERFACE(TChannel, IBlindState),
    TARNWELL_INTERFACE(TChannel, IBlindPosition),
    TARNWELL_INTERFACE(TChannel, IForceableBlind),
    TARNWELL_INTERFACE(TChannel, IInhibitableBlind),
    TARNWELL_INTERFACE(TChannel, IBlindMode),
    // The channel's own auto-send interval (temperature and analog channels).
    TARNWELL_INTERFACE(TChannel, IAutoSendInterval),
    // The push button's backlight switch.
    TARNWELL_INTERFACE(TChannel, IBacklightIntensity),
});

#undef TARNWELL_INTERFACE

template <typename Object, std::size_t N>
QStringList NamesOf(const Object &object, const std::array<TInterfaceEntry<Object>, N> &entries)
{
    QStringList names;
    // Runs every test on each call and keeps no result; an object that answers none gives an empty
    // list.
    for (const auto &entry : entries)
        if (entry.Supports(object))
            names << QString::fromLatin1(entry.Name);
    return names;
}

template <typename Object, std::size_t N>
QStringList AllNames(const std::array<TInterfaceEntry<Object>, N> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names << QString::fromLatin1(entry.Name);
    return names;
}

} // namespace

QStringList GetModuleInterfaceNames(const TModule &module)
{
    return NamesOf(module, ModuleInterfaces);
}

QStringList GetChannelInterfaceNames(const TChannel &channel)
{
    return NamesOf(channel, ChannelInterfaces);
}

QStringList ModuleInterfaceNames()
{
    return AllNames(ModuleInterfaces);
}

QStringList ChannelInterfaceNames()
{
    return AllNames(ChannelInterfaces);
}
