/*
 * Sets up the channels of a glass touch panel and converts its settings to and from the module's
 * memory image. One table-driven codec handles the thermostat block: a TBlockLayout says what each
 * flag bit means and which alarm set is stored, ByteFields lists the shared single-byte settings,
 * and thin public functions pair a panel with a layout. The build number picks the memory layout,
 * and encoding and decoding must split at the same build. A constructor first runs InitGlassPanel,
 * which creates the buttons and the thermostat, and then ResetToDefaults, which relies on those
 * channels.
 */
#include "models/GlassPanel.h"

#include "bus/BusCommands.h"
#include "bus/Diagnostics.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/Capabilities.h"
#include "core/Conversions.h"
#include "core/ModuleMemory.h"
#include "core/ProgramSteps.h"
#include "core/PushButtonSettings.h"
#include "core/SolarCalendar.h"
#include "models/Thermostat.h"

#include <QCoreApplication>

namespace {

// The thermostat block.
constexpr int BlockCaptionSize = 15;
// The offsets count from the start of the block: with the block at 225, the zone byte lies at 241
// and the flags at 242.
constexpr int ZoneOffset = 16;
constexpr int FlagsOffset = 17;
constexpr int GainOffset = 19;
// Written in place of CalibrationGain, so a gain read from a module does not survive the next
// encode.
constexpr std::uint8_t WrittenGain = 128;
// A two-byte value filling 25 and 26, which is why ByteFields jumps from 24 to 27.
constexpr int SleepTimeOffset = 25;
constexpr int AlarmsOffset = 39;
// Two more bytes, 43 and 44, make this block 45 bytes long. From 225 it then ends at 269, just
// below the layout B preferences at 270; without them it ends at 267, just below the layout A
// preferences at 268.
constexpr int AlarmPairsOffset = 43;

// What one bit of the flags byte holds.
enum TBlockFlag {
    bfUnjamPump,
    bfUnjamValve,
    bfRelativeAlarms,
    bfAlarm12Hot,
    bfAlarm34Hot,
    bfDependentAlarms,
    bfSensorFeedback,
    bfModeSelector,
    // Set for a short key press; a cleared bit stands for a long one.
    bfShortKeyPress,
    bfTemporaryMode,
    bfLockButtons,
    bfLongPressControl,
    bfZeroReadRelative, // written 0, read into RelativeAlarms
    bfZero,             // written 0, not read
};

// Holds all that differs between the block variants. A new variant needs a new constant of this
// type, not another codec.
struct TBlockLayout
{
    // The index is the bit number, so the first entry belongs to bit 0 and the order must not
    // change.
    TBlockFlag Flags[8];
    bool WritesZone;   // else 0 is written
    bool SecondAlarms; // Alarms_V2 values and the two alarm-pair bytes
};

constexpr TBlockLayout FirstLayout{{bfUnjamPump, bfUnjamValve, bfRelativeAlarms, bfAlarm12Hot, bfAlarm34Hot,
                                    bfDependentAlarms, bfSensorFeedback, bfModeSelector},
                                   true,
                                   false};
constexpr TBlockLayout SecondLayout{{bfUnjamPump, bfUnjamValve, bfZeroReadRelative, bfZero, bfShortKeyPress,
                                     bfDependentAlarms, bfSensorFeedback, bfModeSelector},
                                    true,
                                    true};
// Bits 4, 6 and 7 live in the TThermostat, so this layout may be used only with values whose Local
// is set.
constexpr TBlockLayout OledLayout{{bfUnjamPump, bfUnjamValve, bfZero, bfZero, bfTemporaryMode, bfDependentAlarms,
                                   bfLockButtons, bfLongPressControl},
                                  false,
                                  true};

// The block's values, with the panel and (OLED layout) the local-control settings.
struct TBlockValues
{
    // Borrowed references; the struct owns nothing and must not outlive the panel.
    TGlassPanel &Panel;
    TTemperatureSensorWithOutputs &Sensor;
    // Null for the first and second layouts, whose flags never reach it.
    TThermostat *Local;
};

// Gives the value to write for one flag bit. Each case here has its counterpart in SetFlag, and a
// new flag needs both.
bool GetFlag(const TBlockValues &v, TBlockFlag flag)
{
    switch (flag) {
    case bfUnjamPump:
        return v.Sensor.UnjamPump;
    case bfUnjamValve:
        return v.Sensor.UnjamValve;
    case bfRelativeAlarms:
        return v.Sensor.RelativeAlarms;
    case bfAlarm12Hot:
        return v.Panel.Alarm12Hot;
    case bfAlarm34Hot:
        return v.Panel.Alarm34Hot;
    case bfDependentAlarms:
        return v.Sensor.DependentAlarms;
    case bfSensorFeedback:
        return v.Panel.SensorFeedback;
    case bfModeSelector:
        return v.Panel.ModeSelector;
    case bfShortKeyPress:
        return v.Sensor.KeyPress == keyShortPress;
    case bfTemporaryMode:
        // Local is dereferenced without a test in this and the next two cases; only OledLayout
        // names these flags.
        return v.Local->TemporaryMode;
    case bfLockButtons:
        return v.Local->LockButtons;
    case bfLongPressControl:
        return v.Local->LongPressControl;
    // Both write 0, so a relative-alarm bit read through bfZeroReadRelative is cleared in the
    // image by the next encode.
    case bfZeroReadRelative:
    case bfZero:
        return false;
    }
    return false;
}

// Stores one decoded flag bit in whichever object owns the setting: sensor, panel or local
// thermostat.
void SetFlag(TBlockValues &v, TBlockFlag flag, bool value)
{
    switch (flag) {
    case bfUnjamPump:
        v.Sensor.UnjamPump = value;
        break;
    case bfUnjamValve:
        v.Sensor.UnjamValve = value;
        break;
    case bfRelativeAlarms:
    case bfZeroReadRelative:
        v.Sensor.RelativeAlarms = value;
        break;
    case bfAlarm12Hot:
        v.Panel.Alarm12Hot = value;
        break;
    case bfAlarm34Hot:
        v.Panel.Alarm34Hot = value;
        break;
    case bfDependentAlarms:
        v.Sensor.DependentAlarms = value;
        break;
    case bfSensorFeedback:
        v.Panel.SensorFeedback = value;
        break;
    case bfModeSelector:
        v.Panel.ModeSelector = value;
        break;
    case bfShortKeyPress:
        // The bit has two states, so a KeyPress other than keyShortPress is written as 0 and comes
        // back as keyLongPress.
        v.Sensor.KeyPress = value ? keyShortPress : keyLongPress;
        break;
    case bfTemporaryMode:
        v.Local->TemporaryMode = value;
        break;
    case bfLockButtons:
        v.Local->LockButtons = value;
        break;
    case bfLongPressControl:
        v.Local->LongPressControl = value;
        break;
    case bfZero:
        break;
    }
}

// The one-byte settings at 18-38 that every layout shares.
struct TByteField
{
    // Relative to the block start, like the named offsets above. The two function pointers take
    // lambdas without captures, which lets the table stay a plain array with no state.
    int Offset;
    std::uint8_t (*Get)(const TTemperatureSensorWithOutputs &t);
    void (*Set)(TTemperatureSensorWithOutputs &t, std::uint8_t value);
};

using TPanelThermostat = TTemperatureSensorWithOutputs;

// Builds one table row from a member name, so the getter and the setter cannot drift apart to
// different members.
#define TEMPERATURE_FIELD(offset, member)                                             \
    TByteField                                                                         \
    {                                                                                  \
        offset, [](const TPanelThermostat &t) { return TemperatureToByte(t.member); },          \
            [](TPanelThermostat &t, std::uint8_t b) { t.member = ByteToTemperature(b); }        \
    }
// As above for a preset reached through GetTemperature and SetTemperature: the set chooses heater
// or cooler, the mode chooses the preset.
#define PRESET_FIELD(offset, set, mode)                                                           \
    TByteField                                                                                     \
    {                                                                                              \
        offset, [](const TPanelThermostat &t) { return TemperatureToByte(t.set.GetTemperature(mode)); },    \
            [](TPanelThermostat &t, std::uint8_t b) { t.set.SetTemperature(mode, ByteToTemperature(b)); }   \
    }
// For settings stored without conversion. Only the low byte is kept, so a member holding 300
// (0x012C) would be written as 44.
#define RAW_FIELD(offset, member)                                                                  \
    TByteField                                                                                     \
    {                                                                                              \
        offset, [](const TPanelThermostat &t) { return GetByte0(t.member); }, [](TPanelThermostat &t, std::uint8_t b) { \
            t.member = b;                                                                          \
        }                                                                                          \
    }

// Both codecs walk this table, so one row adds a setting to reading and writing in all three
// layouts. The offsets must stay clear of the fields handled separately: caption, zone, flags,
// sleep time and alarms.
const TByteField ByteFields[] = {
    TEMPERATURE_FIELD(18, CalibrationOffset),
    TByteField{GainOffset, [](const TPanelThermostat &) { return WrittenGain; },
               [](TPanelThermostat &t, std::uint8_t b) { t.CalibrationGain = b; }},
    TEMPERATURE_FIELD(20, Hysteresis),
    TEMPERATURE_FIELD(21, BoostDifference),
    RAW_FIELD(22, PumpOnDelay),
    RAW_FIELD(23, PumpOffDelay),
    RAW_FIELD(24, ValveSwitchingTime),
    TEMPERATURE_FIELD(27, HeaterRange.Minimum),
    TEMPERATURE_FIELD(28, HeaterRange.Maximum),
    PRESET_FIELD(29, HeaterSet, smSafe),
    PRESET_FIELD(30, HeaterSet, smNight),
    PRESET_FIELD(31, HeaterSet, smDay),
    PRESET_FIELD(32, HeaterSet, smComfort),
    TEMPERATURE_FIELD(33, CoolerRange.Minimum),
    TEMPERATURE_FIELD(34, CoolerRange.Maximum),
    PRESET_FIELD(35, CoolerSet, smSafe),
    PRESET_FIELD(36, CoolerSet, smNight),
    PRESET_FIELD(37, CoolerSet, smDay),
    PRESET_FIELD(38, CoolerSet, smComfort),
};

#undef TEMPERATURE_FIELD
#undef PRESET_FIELD
#undef RAW_FIELD

// Writes the block at the given address. The layout decides the zone byte, the flag meanings, the
// alarm source and whether the block has 43 or 45 bytes.
void EncodeBlock(TModuleMemory &memory, const TBlockValues &v, const TBlockLayout &layout, int address)
{
    const TPanelThermostat &t = v.Sensor;
    // The field is 15 bytes wide and the zone starts at 16, so offset 15 belongs to neither.
    memory.WriteString(t.GetCaption(), address, BlockCaptionSize);
    memory.SetByte(address + ZoneOffset, layout.WritesZone ? GetByte0(t.Zone) : 0);
    std::uint8_t flags = 0;
    // Builds the byte from bit 0 upwards. In the first layout, with only UnjamPump (bit 0) and
    // SensorFeedback (bit 6) on, the result is 0x41.
    for (int bit = 0; bit < 8; ++bit)
        if (GetFlag(v, layout.Flags[bit]))
            flags |= static_cast<std::uint8_t>(1u << bit);
    memory.SetByte(address + FlagsOffset, flags);
    for (const TByteField &field : ByteFields)
        memory.SetByte(address + field.Offset, field.Get(t));
    // Low byte first: 300 is stored as 0x2C at offset 25 and 0x01 at offset 26.
    memory.WriteWordLE(address + SleepTimeOffset, t.SleepTime);
    // The sensor keeps two alarm sets; only the one that belongs to the layout is written.
    for (int i = 0; i < 4; ++i)
        memory.SetByte(address + AlarmsOffset + i,
                       TemperatureToByte(layout.SecondAlarms ? t.Alarms_V2.GetAlarm(i)->Value
                                                             : t.Alarms.GetAlarmTemperature(i)));
    // The first layout must stop here, because in layout A the next byte, 225 + 43 = 268, already
    // holds the panel preferences.
    if (!layout.SecondAlarms)
        return;
    // Pair 0 packs alarms 0 and 1 into offset 43, pair 1 packs alarms 2 and 3 into offset 44.
    for (int pair = 0; pair < 2; ++pair)
        memory.SetByte(address + AlarmPairsOffset + pair,
                       EncodeTemperatureAlarmPair(*t.Alarms_V2.GetAlarm(2 * pair), *t.Alarms_V2.GetAlarm(2 * pair + 1)));
}

// Reads what EncodeBlock writes, with the same layout. Settings that the layout does not carry
// keep their present values.
void DecodeBlock(const TModuleMemory &memory, TBlockValues &v, const TBlockLayout &layout, int address)
{
    TPanelThermostat &t = v.Sensor;
    t.SetCaption(memory.ReadStringDef(address, t.GetCaptionSize(), QString()));
    // The stored zone is ignored, so decoding and then encoding puts 0 at offset 16 unless Zone is
    // set in between.
    t.Zone = 0;
    const std::uint8_t flags = memory.GetByte(address + FlagsOffset);
    // The shift binds before the mask: 0x41 yields true for bits 0 and 6. A bfZero bit touches no
    // setting, so the second layout leaves Alarm12Hot and Alarm34Hot alone.
    for (int bit = 0; bit < 8; ++bit)
        if (layout.Flags[bit] != bfZero)
            SetFlag(v, layout.Flags[bit], (flags >> bit & 1) != 0);
    for (const TByteField &field : ByteFields)
        field.Set(t, memory.GetByte(address + field.Offset));
    t.SleepTime = memory.ReadWordLE(address + SleepTimeOffset);
    for (int i = 0; i < 4; ++i) {
        const double value = ByteToTemperature(memory.GetByte(address + AlarmsOffset + i));
        // Only the alarm set of this layout is updated; the other one keeps its values.
        if (layout.SecondAlarms)
            t.Alarms_V2.GetAlarm(i)->Value = value;
        else
            t.Alarms.SetAlarmTemperature(i, value);
    }
    if (!layout.SecondAlarms)
        return;
    // Completes the alarms whose temperatures were filled in above; one byte serves two
    // neighbouring alarms.
    for (int pair = 0; pair < 2; ++pair)
        DecodeTemperatureAlarmPair(*t.Alarms_V2.GetAlarm(2 * pair), *t.Alarms_V2.GetAlarm(2 * pair + 1),
                                   memory.GetByte(address + AlarmPairsOffset + pair));
}

// Serves both directions. The decoders pass panels they hold as non-const, so writing through the
// result is legal there; a result made from a truly const panel must only be read.
TBlockValues ValuesOf(const TGlassPanel &panel, const TThermostat *local)
{
    // The encoders only read through these references.
    auto &mutablePanel = const_cast<TGlassPanel &>(panel);
    return {mutablePanel, mutablePanel.TemperatureSensor(), const_cast<TThermostat *>(local)};
}

} // namespace

// Passing null for the local thermostat is allowed because FirstLayout names none of the flags
// stored there.
void EncodeGlassPanelThermostat(TModuleMemory &memory, const TGlassPanel &panel, int address)
{
    EncodeBlock(memory, ValuesOf(panel, nullptr), FirstLayout, address);
}

void DecodeGlassPanelThermostat(const TModuleMemory &memory, TGlassPanel &panel, int address)
{
    TBlockValues values = ValuesOf(panel, nullptr);
    DecodeBlock(memory, values, FirstLayout, address);
}

// SecondLayout does not use the local thermostat either, hence the null.
void EncodeGlassPanelThermostat_V2(TModuleMemory &memory, const TGlassPanel &panel, int address)
{
    EncodeBlock(memory, ValuesOf(panel, nullptr), SecondLayout, address);
}

void DecodeGlassPanelThermostat_V2(const TModuleMemory &memory, TGlassPanel &panel, int address)
{
    TBlockValues values = ValuesOf(panel, nullptr);
    DecodeBlock(memory, values, SecondLayout, address);
}

// The zone is written as 0 here whatever the sensor holds, since OledLayout has WritesZone off.
void EncodeOledThermostat(TModuleMemory &memory, const TGlassPanel &panel, const TThermostat &thermostat, int address)
{
    EncodeBlock(memory, ValuesOf(panel, &thermostat), OledLayout, address);
}

void DecodeOledThermostat(const TModuleMemory &memory, TGlassPanel &panel, TThermostat &thermostat, int address)
{
    TBlockValues values = ValuesOf(panel, &thermostat);
    DecodeBlock(memory, values, OledLayout, address);
}

// TGlassPanel

namespace {

// This address and the next three are the unshifted positions; the program-settings codecs move
// them together by one distance.
constexpr int ProgramFlagsAddress = 164;
constexpr int Alarm1Address = 165;
constexpr int Alarm2Address = 169;
constexpr int CalendarAddress = 173;
constexpr int PreferencesAAddress = 268;
constexpr int ZeroWordAddress = 956;

constexpr std::uint8_t ThermostatId = 0x09;
// The buttons take internal ids from 1 upwards, so 128 stays clear of them.
constexpr std::uint8_t ThermostatInternalId = 128;

// HandlePacket sends these commands to the thermostat channel only.
constexpr std::uint8_t ThermostatCommands[] = {CmdSensorSettingsPart3, CmdSensorTemperature, CmdSensorSettings1,
                                               CmdSensorSettings2, CmdTemperatureSensorStatus};

// The types whose buttons from a position on are virtual.
struct TVirtualFrom
{
    // Positions count from 0, so 2 means that the first two buttons are real. A type missing from
    // the table gets no virtual buttons from InitGlassPanel.
    TModuleType Type;
    int FirstVirtual;
};
constexpr TVirtualFrom VirtualButtons[] = {{XGL1, 1}, {XGL1_2, 1}, {XGL2, 2}, {XGL2_2, 2}, {XGL4, 4}, {XGL4_2, 4}};

// The context must match the one given to QT_TRANSLATE_NOOP, or the lookup falls back to the
// source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TGlassPanel", text);
}

} // namespace

TGlassPanel::TGlassPanel() = default;

TGlassPanel::~TGlassPanel() = default;

// Prepares addresses, ids and virtual buttons. The steps after InitXBT_V2 work on existing
// buttons, so it has to come before them.
void TGlassPanel::InitGlassPanel(TModuleType type, int buttonCount, int keyCount)
{
    m_keyCount = keyCount;
    InitXBT_V2(type, buttonCount);
    // Slot 1 has to exist before it can be named and typed for the thermostat.
    Addresses().SetCount(2);
    Addresses().SetAddressType(0, 0);
    Addresses().SetName(1, Tr(QT_TRANSLATE_NOOP("TGlassPanel", "Thermostat")));
    Addresses().SetAddressType(1, 2);
    for (int i = 0; i < GetButtonCount(); ++i)
        Button(i)->SetInternalId(static_cast<std::uint8_t>(i + 1));
    SetDynamicAddress(true);
    for (const TVirtualFrom &row : VirtualButtons) {
        if (row.Type != type)
            continue;
        // For XGL2 with eight buttons this covers positions 2 to 7. The options are copied,
        // extended and set back, so the other options of the button remain.
        for (int i = row.FirstVirtual; i < GetButtonCount(); ++i) {
            Button(i)->SetHasFeedback(false);
            TChannelOptions options = Button(i)->GetOptions();
            options.Include(coVirtual);
            Button(i)->SetOptions(options);
        }
    }
    SetCaptionSize(CaptionSize);
}

void TGlassPanel::CreateChannels(int buttonCount)
{
    TXBT_V2::CreateChannels(buttonCount);
    AddThermostatChannel(ThermostatId);
}

// Takes the id as a parameter because it depends on the number of buttons: 9 follows eight of
// them.
void TGlassPanel::AddThermostatChannel(std::uint8_t id)
{
    auto channel = std::make_unique<TTemperatureSensorWithOutputs>(&Channels(), id);
    channel->SetAddressIdx(1);
    channel->SetInternalId(ThermostatInternalId);
    // The collection becomes the owner and m_thermostat is only a borrowed pointer, valid as long
    // as the channel stays in the collection.
    m_thermostat = static_cast<TTemperatureSensorWithOutputs *>(Channels().Add(std::move(channel)));
    // An empty caption read from memory gives this one back.
    m_thermostat->InitCaption(QCoreApplication::translate("TTemperatureSensorWithOutputs", "Capteur tempér."));
    GetPrograms().Group().AddChannelStepType(2, 2, m_thermostat);
    m_thermostat->CreateOutputs(1);
}

TChannel *TGlassPanel::GetSensor()
{
    return m_thermostat;
}

// Goes straight to TModule, so the build handling of TXBT_V2 does not run for glass panels.
void TGlassPanel::BuildChanged()
{
    TModule::BuildChanged();
}

// A thermostat command stops here and the push-button handling never sees it. Packets without a
// command go to the base directly, before GetCommand is asked.
void TGlassPanel::HandlePacket(const TPacket &packet)
{
    if (packet.HasCommand()) {
        for (std::uint8_t command : ThermostatCommands)
            if (packet.GetCommand() == command) {
                m_thermostat->HandlePacket(packet);
                return;
            }
    }
    TXBT_V2::HandlePacket(packet);
}

void TGlassPanel::SetBuild(int value)
{
    TXBT_V2::SetBuild(value);
    // A step takes six bytes. From 512, 74 steps end at 955, while 85 would end at 1021 and run
    // over the layout B layer and caption. Build 5128 still gets 85 steps, build 5129 gets 74.
    if (value > 0)
        GetPrograms().Steps().SetMaxCount(value > LastBuildOfLayoutA ? LayoutBSteps : LayoutASteps);
}

void TGlassPanel::ResetToDefaults()
{
    TXBT_V2::ResetToDefaults();
    // Covers the thermostat as well as the buttons, since all of them are in the channel list.
    for (TChannel *channel : Channels())
        channel->Actions().ClearSubjectActions();
    for (int i = 0; i < GetButtonCount(); ++i) {
        TPushButton_V2 *button = Button(i);
        button->InitCaption(QCoreApplication::translate("TXBT_V2", "Bouton %1").arg(i + 1));
        button->Reset();
        button->SetBacklight(false);
    }
    // Numbers the virtual buttons from 1: with two keys, position 2 becomes 1 and position 7
    // becomes 6. It comes after the loop that resets every button, so its settings are applied
    // last.
    for (int i = m_keyCount; i < GetButtonCount(); ++i)
        MakeVirtual(i, i - m_keyCount + 1);
    m_thermostat->SetSupportsProgramSteps(true);
    KeyBeep = true;
    SensorFeedback = false;
    ModeSelector = false;
    Alarm12Hot = true;
    Alarm34Hot = true;
    SetModuleLongPressedDelay(0);
    SetDualModeLongPressedTime(1);
    SetBacklightIntensity(5);
    SetFeedbackIntensity(41);
}

// Calls TModule and not TXBT_V2, because a glass panel has its own memory map. The parts common to
// both layouts are read outside the build test.
void TGlassPanel::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    const TModuleMemory &memory = Memory();
    TProgramCollection &programs = GetPrograms();
    DecodeButtonSettings(memory);
    DecodeProgramSettings(memory);
    qCDebug(lcDebugOutput, "%s - 0x00A4=%d", qUtf8Printable(GetCaption()), memory.GetByte(ProgramFlagsAddress));
    if (build > LastBuildOfLayoutA) {
        KeyBeep = (memory.GetByte(PreferencesBAddress) & KeyBeepBit) != 0;
        if (SupportsTerminator())
            SetTerminator(memory.GetByte(TerminatorAddress) != 0);
        // The present caption is the fallback, so an empty caption field leaves the name
        // unchanged. Layout A stores no module caption at all.
        DecodeLayerAndCaption(memory, GetCaption());
        DecodeGlassPanelThermostat_V2(memory, *this, ThermostatAddress);
    } else {
        KeyBeep = (memory.GetByte(PreferencesAAddress) & KeyBeepBit) != 0;
        DecodeGlassPanelThermostat(memory, *this, ThermostatAddress);
    }
    LoadActions(ActionTableAddress);
    DecodeProgramSteps(memory, programs.Group(), ProgramStepsAddress);
}

// Has to mirror DecodeMemory address by address, with the same build limit, or a written image
// would be read back differently.
void TGlassPanel::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    TProgramCollection &programs = GetPrograms();
    EncodeButtonSettings(memory);
    EncodeProgramSettings(memory);
    // The key beep is the one bit of its byte the model knows.
    const std::uint8_t preferences = KeyBeep ? KeyBeepBit : 0;
    if (build > LastBuildOfLayoutA) {
        EncodeGlassPanelThermostat_V2(memory, *this, ThermostatAddress);
        memory.WriteFlags(PreferencesBAddress, preferences, {KeyBeepBit});
        // These two bytes fill the gap between the last program step, ending at 955, and the layer
        // at 958.
        memory.SetByte(ZeroWordAddress, 0);
        memory.SetByte(ZeroWordAddress + 1, 0);
        // 63 characters from 960 reach up to 1022.
        EncodeLayerAndCaption(memory, CaptionSize);
        // Written as 0 for a type without terminator support; decoding skips the byte for such a
        // type.
        memory.SetByte(TerminatorAddress, SupportsTerminator() && GetTerminator() ? 1 : 0);
    } else {
        EncodeGlassPanelThermostat(memory, *this, ThermostatAddress);
        memory.WriteFlags(PreferencesAAddress, preferences, {KeyBeepBit});
    }
    SaveActions(ActionTableAddress);
    EncodeProgramSteps(memory, programs.Group(), ProgramStepsAddress);
}

void TGlassPanel::EncodeButtonSettings(TModuleMemory &memory)
{
    EncodePushButtonSettings(memory, PushButtons(), 0);
    // The four module-wide bytes follow the last button record: 20 * 8 = 160 with eight buttons,
    // 20 * 4 = 80 with four. The button count therefore fixes their address.
    const int at = PushButtonSettingsRecordSize * GetButtonCount();
    memory.SetByte(at, FormatModuleLongPressedDelay(*this, GetModuleLongPressedDelay()));
    memory.SetByte(at + 1, FormatDualModeLongPressedTime(*this, GetDualModeLongPressedTime()));
    memory.SetByte(at + 2, GetBacklightIntensity());
    memory.SetByte(at + 3, GetFeedbackIntensity());
}

// Uses the same record size and button count as the encoder to find the four bytes behind the
// records.
void TGlassPanel::DecodeButtonSettings(const TModuleMemory &memory)
{
    DecodePushButtonSettings(memory, PushButtons(), 0);
    const int at = PushButtonSettingsRecordSize * GetButtonCount();
    SetModuleLongPressedDelay(ParseModuleLongPressedDelay(*this, memory.GetByte(at)));
    SetDualModeLongPressedTime(ParseDualModeLongPressedTime(*this, memory.GetByte(at + 1)));
    // Stored as read: the limits are the editor's.
    SetBacklightIntensity(memory.GetByte(at + 2));
    SetFeedbackIntensity(memory.GetByte(at + 3));
}

void TGlassPanel::EncodeProgramSettings(TModuleMemory &memory, int flagsAddress)
{
    TProgramCollection &programs = GetPrograms();
    // Moves alarms and calendar by the same distance as the flags. With flags at 644 the shift is
    // 480, giving 645 and 649 for the alarms and 653 for the calendar; the default address gives
    // 0.
    const int shift = flagsAddress - ProgramFlagsAddress;
    memory.SetByte(flagsAddress, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, programs.Alarm1(), Alarm1Address + shift);
    EncodeAlarmTimes(memory, programs.Alarm2(), Alarm2Address + shift);
    EncodeSolarCalendar(memory, programs.Calendar(), CalendarAddress + shift, false);
}

// Must be called with the same flags address as the encoder. The final false selects the narrow
// calendar form in both.
void TGlassPanel::DecodeProgramSettings(const TModuleMemory &memory, int flagsAddress)
{
    TProgramCollection &programs = GetPrograms();
    const int shift = flagsAddress - ProgramFlagsAddress;
    DecodeProgramFlags(*this, memory.GetByte(flagsAddress));
    DecodeAlarmTimes(memory, programs.Alarm1(), Alarm1Address + shift);
    DecodeAlarmTimes(memory, programs.Alarm2(), Alarm2Address + shift);
    DecodeSolarCalendar(memory, programs.Calendar(), CalendarAddress + shift, false);
}

void TGlassPanel::EncodeLayerAndCaption(TModuleMemory &memory, int width)
{
    memory.WriteWordLE(LayerAddress, GetLayer());
    memory.WriteString(GetCaption(), CaptionAddress, width);
}

// The caller chooses the fallback caption, so a panel can keep its name or take another one when
// the field is empty.
void TGlassPanel::DecodeLayerAndCaption(const TModuleMemory &memory, const QString &defaultCaption)
{
    SetLayer(memory.ReadWordLE(LayerAddress));
    SetCaption(memory.ReadStringDef(CaptionAddress, GetCaptionSize(), defaultCaption));
}

// The thermostat has its own bus address, so it is asked separately after the buttons.
void TGlassPanel::RequestStatus()
{
    TXBT_V2::RequestStatus();
    m_thermostat->RequestStatus();
}

void TGlassPanel::RequestSensorStatus()
{
    TXBT_V2::RequestSensorStatus();
    m_thermostat->RequestStatus();
}

// The first-generation panels

TXGL1::TXGL1() : TXGL1(XGL1)
{
    // The delegated constructor has finished the set-up by now, so the reset finds all channels in
    // place.
    ResetToDefaults();
}

// Creates eight buttons of which one is a key. It leaves out the reset so that a derived class can
// run it once, when its own members exist.
TXGL1::TXGL1(TModuleType type)
{
    InitGlassPanel(type, 8, 1);
}

TXGL2::TXGL2() : TXGL2(XGL2)
{
    ResetToDefaults();
}

TXGL2::TXGL2(TModuleType type)
{
    InitGlassPanel(type, 8, 2);
}

bool TXGL2::IsOldPcb() const
{
    // Build 4889 is odd and above the limit, so the board is new; 4887 and 4890 both count as old,
    // and so does an unknown build of 0.
    return !(GetBuild() % 2 == 1 && GetBuild() > 4888);
}

TXGL4::TXGL4() : TXGL4(XGL4)
{
    ResetToDefaults();
}

TXGL4::TXGL4(TModuleType type)
{
    InitGlassPanel(type, 8, 4);
}
