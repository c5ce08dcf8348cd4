/*
 * Builds, resets, encodes and decodes the edge-lit touch panels, and applies their bus answers to
 * the channels. Construction goes from TEdgeLit, which adds the hub, through TXEG124, which adds
 * buttons, thermostat, output and program-step views, to a model class that supplies its touch
 * presets and then loads the defaults. The memory image is handled in two layers: the parts every
 * panel has are placed by a TPanelMap, and TXEG124 adds its edge colours and zero bytes around
 * them. Encoding and decoding must stay mirror images, since both work with the same addresses.
 * The channel list is filled in a fixed order because Ids, channel numbers and list positions
 * coincide there.
 */
#include "models/EdgeLit.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "catalogue/ParameterTexts.h"
#include "core/Capabilities.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/ProgramSteps.h"
#include "core/PushButtonSettings.h"
#include "core/SolarCalendar.h"
#include "models/Thermostat.h"

#include <QCoreApplication>

namespace {

constexpr int CapAddress = 0;
constexpr std::uint8_t ThermostatId = 9;
constexpr std::uint8_t OpenCollectorId = 18;

// Bits of data 3 of 0xED.
constexpr int StatusByte = 3;
constexpr std::uint8_t InhibitedBit = 0x08;
constexpr std::uint8_t ThermostatStepsOffBit = 0x10;
constexpr std::uint8_t OutputStepsOffBit = 0x20;
constexpr std::uint8_t OutputLockedBit = 0x40;
constexpr std::uint8_t OutputOnBit = 0x80;
// Belongs to data 7 of the module type answer, read in ModuleTypeReceived, and not to data 3 like
// the bits above it.
constexpr std::uint8_t TerminatorBit = 0x01;

// Thermostat flags byte.
constexpr std::uint8_t UnjamPumpBit = 0x01;
constexpr std::uint8_t UnjamValveBit = 0x02;
constexpr std::uint8_t DependentAlarmsBit = 0x04;
constexpr std::uint8_t PanelFlagsMask = 0x38;
constexpr std::uint8_t HideLocalSensorBit = 0x40;
constexpr int HideLocalSensorAfterBuild = 6439;

// TXEG124 memory map.
constexpr int ButtonsAddress = 28;
constexpr int KeyBytesAddress = 188;
constexpr int ColorTimerAddress = 192;
constexpr int PaletteAddress = 196;
constexpr int AmbientAddress = 836;
constexpr int FeedbackAddress = 840; // continuous, slow, fast: four bytes each
constexpr int ProgramFlagsAddress = 855;
constexpr int AlarmTimesAddress[] = {856, 860};
constexpr int CalendarAddress = 864;
constexpr int ThermostatAddress = 920;
constexpr int OutputCaptionAddress = 972;
// The tables adjoin, so a change of one size moves everything after it: 68 actions of 5 bytes take
// 988 + 340 = 1328, where the program steps begin, and 66 steps of 6 bytes end at 1328 + 396 =
// 1724.
constexpr int ActionTableAddress = 988;
constexpr int ProgramStepsAddress = 1328;
constexpr int ModuleCaptionAddress = 1728;

// Looks texts up under the context TEdgeLit for every class here, TXEG124 included, so
// translations must be filed under that one name. Qt returns the source text when it finds no
// translation.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TEdgeLit", text);
}

// Only sets, never clears: the caller has to start from a value in which the bit is 0.
void SetBit(std::uint8_t &value, std::uint8_t bit, bool on)
{
    if (on)
        value |= bit;
}

// Gives the palette entry's name to the action texts. A module that is not an edge-lit panel, or
// an index outside 0 to Count - 1, falls back to the plain number, so a damaged action can still
// be displayed.
QString PaletteColourName(const TModule &module, int colour)
{
    const auto *panel = dynamic_cast<const TEdgeLit *>(&module);
    if (!panel || colour < 0 || colour >= TColorPalettes::Count)
        return QString::number(colour);
    return panel->ColorPalettes().GetItem(colour).Name;
}

} // namespace

// Touch presets

namespace {

// Named after their places in the 28-byte block: these 11 bytes fill 2 to 12 and the next 7 fill
// 21 to 27. MakeTouchPreset copies by array length, so adding or removing a byte would shift
// everything behind it.
constexpr std::uint8_t CommonTouchBytes2To12[] = {40, 255, 240, 0, 56, 255, 255, 0, 0, 0, 10};
constexpr std::uint8_t CommonTouchBytes21To27[] = {1, 0, 57, 2, 64, 64, 255};

// The second row is the default, the third the minimum and the fourth the maximum. Minimum holds
// the larger numbers: in all three preset tables it is one and a half times the default and
// maximum is half of it, as in 80, 120 and 40.
constexpr TTouchPresetBytes TwoKeyTouchPresets{{192, 63},
                                                {80, 40, 80, 60, 80, 40, 80, 60},
                                                {120, 60, 120, 90, 120, 60, 120, 90},
                                                {40, 20, 40, 30, 40, 20, 40, 30}};
constexpr TTouchPresetBytes FourKeyTouchPresets{{128, 63},
                                                 {80, 40, 80, 40, 80, 40, 80, 40},
                                                 {120, 60, 120, 60, 120, 60, 120, 60},
                                                 {40, 20, 40, 20, 40, 20, 40, 20}};

} // namespace

// Stands outside the unnamed namespace because the header offers it to another panel; the extern
// declaration there gives this constant external linkage.
const TTouchPresetBytes OneKeyTouchPresets{{192, 63},
                                           {60, 40, 60, 40, 60, 40, 60, 40},
                                           {90, 60, 90, 60, 90, 60, 90, 60},
                                           {30, 20, 30, 20, 30, 20, 30, 20}};

// Joins four runs in block order: 2 model bytes, 11 common, 8 sensitivity and 7 common, together
// the 28 bytes of the block. Each copy continues where the previous one stopped, so the order of
// the calls is the layout. Any value of which other than 1 or 2 yields the default preset.
std::unique_ptr<TAdvancedCapParameters> MakeTouchPreset(const TTouchPresetBytes &bytes, int which)
{
    const std::uint8_t *sensitivity = which == 1 ? bytes.Minimum : which == 2 ? bytes.Maximum : bytes.Default;
    auto preset = std::make_unique<TAdvancedCapParameters>();
    auto out = preset->Bytes.begin();
    out = std::copy(std::begin(bytes.First), std::end(bytes.First), out);
    out = std::copy(std::begin(CommonTouchBytes2To12), std::end(CommonTouchBytes2To12), out);
    out = std::copy(sensitivity, sensitivity + 8, out);
    std::copy(std::begin(CommonTouchBytes21To27), std::end(CommonTouchBytes21To27), out);
    return preset;
}

// Sets one hook for the whole program. It can serve every module because PaletteColourName checks
// the module's type itself.
void InstallPaletteColourNames()
{
    PaletteColourNameFunc = &PaletteColourName;
}

// TEdgeLit

TEdgeLit::TEdgeLit(TModuleType type) : m_capParameters(std::make_unique<TAdvancedCapParameters>())
{
    // The touch parameters exist from here on but are all zero until a model class calls
    // ResetToDefaults. The button view, programs, thermostat and output are still null, so a
    // derived constructor must create them before anything uses their accessors.
    Init(type);
    // Every panel's layout keeps the module caption.
    SetCaptionSize(ModuleCaptionSize);
    // The hub has to be added first: it takes position 0, which lets button i + 1 have the same
    // number as its place in the list.
    Channels().Add(std::make_unique<THub>(&Channels(), 0));
    m_time = std::make_unique<TTimeCollection>(true);
}

TEdgeLit::~TEdgeLit()
{
    // The button view refers to the channel list reached through the base, so it is released while
    // that list still exists. The explicit resets also fix the order as buttons, programs, time;
    // left to the members it would be the reverse.
    m_pushButtons.reset();
    m_programs.reset();
    m_time.reset();
}

// Must follow AddButtons in a panel with the default Ids: hub and eight buttons fill positions 0
// to 8, so the thermostat lands on 9, the same as its Id. The channel list owns both new channels;
// the two member pointers only refer to them.
void TEdgeLit::AddThermostatAndOutput(std::uint8_t thermostatId, int thermostatSlot, std::uint8_t outputId)
{
    auto *thermostat = Channels().Add(std::make_unique<TTemperatureSensorWithOutputs>(&Channels(), thermostatId));
    thermostat->SetInternalId(thermostatId);
    thermostat->SetChannelIdx(thermostatId);
    thermostat->SetAddressIdx(thermostatSlot);
    thermostat->SetOptions({coCanEditName, coLocal});
    thermostat->SetCaptionSize(LocalCaptionSize);
    thermostat->SetActionType({atSubject});
    // The number of outputs is not assumed: whatever CreateOutputs appends from this position on
    // gets its list position as channel number. With eight outputs these are 10 to 17, which
    // leaves 18 for the open collector.
    const int first = Channels().GetCount();
    thermostat->CreateOutputs(thermostatSlot);
    for (int i = first; i < Channels().GetCount(); ++i)
        Channels().GetItem(i)->SetChannelIdx(i);
    m_thermostat = thermostat;

    auto *output = Channels().Add(std::make_unique<TOpenCollector>(&Channels(), outputId));
    output->SetInternalId(outputId);
    output->SetChannelIdx(outputId);
    output->SetAddressIdx(0);
    output->SetOptions({coCanEditName, coLocal});
    output->SetCaptionSize(LocalCaptionSize);
    output->SetActionType({atSubject});
    m_openCollector = output;
}

void TEdgeLit::SetAdvancedCapParameters(std::unique_ptr<TAdvancedCapParameters> parameters)
{
    // Throwing before the move leaves the present parameters in place. The pointer must never
    // become null, because AdvancedCapParameters and EncodePanelMemory dereference it without a
    // test.
    if (!parameters)
        throw Exception(QStringLiteral("No touch parameters given"));
    m_capParameters = std::move(parameters);
}

std::unique_ptr<TAdvancedCapParameters> TEdgeLit::GetDefaultTouchPreset() const
{
    return MakeTouchPreset(TouchPresets(), 0);
}

std::unique_ptr<TAdvancedCapParameters> TEdgeLit::GetMinimumTouchPreset() const
{
    return MakeTouchPreset(TouchPresets(), 1);
}

std::unique_ptr<TAdvancedCapParameters> TEdgeLit::GetMaximumTouchPreset() const
{
    return MakeTouchPreset(TouchPresets(), 2);
}

// The buttons must stand next to each other in the list, because the view made at the end covers a
// plain range of positions.
void TEdgeLit::AddButtons(int count, int realKeys, int perSlot)
{
    const int first = Channels().GetCount();
    for (int i = 0; i < count; ++i) {
        // One bit per button within its address slot, so PerSlot may be at most 8; a higher bit
        // would be lost in the cast. With 8 per slot, i = 7 gives 0x80 on slot 0 and i = 8 gives
        // 0x01 on slot 1. Ids therefore repeat between slots, while the internal Id i + 1 does
        // not.
        const auto id = static_cast<std::uint8_t>(1u << (i % perSlot));
        auto *button = Channels().Add(std::make_unique<TPushButton_V2>(&Channels(), id));
        button->SetInternalId(static_cast<std::uint8_t>(i + 1));
        button->SetChannelIdx(i + 1);
        button->SetAddressIdx(i / perSlot);
        const bool real = i < realKeys;
        button->SetHasFeedback(real);
        if (real)
            button->SetOptions({coCanEditName});
        else
            button->SetOptions({coCanEditName, coVirtual});
    }
    m_pushButtons = std::make_unique<TPushButtons_V2>(&Channels(), first, first + count - 1);
}

TChannel *TEdgeLit::GetSensor()
{
    return m_thermostat;
}

void TEdgeLit::HandlePacket(const TPacket &packet)
{
    // The thermostat has its own address slot, yet these frames arrive from the main address, so
    // they are passed on by command. The size is tested before data 0 is read; an empty frame goes
    // to the base, which does not see the frames handled here.
    if (packet.GetAddress() == GetMainAddress() && packet.GetDataSize() > 0) {
        switch (packet.GetData(0)) {
        case CmdSensorSettingsPart3:
        case CmdSensorTemperature:
        case CmdSensorSettings1:
        case CmdSensorSettings2:
        case CmdTemperatureSensorStatus:
            m_thermostat->HandlePacket(packet);
            return;
        default:
            break;
        }
    }
    TModule::HandlePacket(packet);
}

void TEdgeLit::ModuleTypeReceived(const TPacket &packet)
{
    // Serial and build come high byte first: 25 and 39 make build 25 · 256 + 39 = 6439. Each field
    // has its own length test, so a short answer updates what it contains and leaves the rest as
    // it was.
    if (HasData(packet, 4))
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
    if (HasData(packet, 7))
        SetBuild(packet.GetData(5) * 256 + packet.GetData(6));
    if (HasData(packet, 8))
        StoreTerminator((packet.GetData(7) & TerminatorBit) != 0);
}

void TEdgeLit::ModuleStatusReceived(const TPacket &packet)
{
    if (!HasData(packet, StatusByte + 1))
        return;
    const std::uint8_t status = packet.GetData(StatusByte);
    // Bits 4 and 5 report that program steps are off, so they are inverted; the others are taken
    // as they are. A status of 0x90 means output on, thermostat steps disabled, output steps
    // enabled. All fields are stored before the channels and listeners are told, so that these see
    // the new state.
    ColorInhibited = (status & InhibitedBit) != 0;
    m_thermostat->ProgramStepsEnabled = (status & ThermostatStepsOffBit) == 0;
    m_openCollector->ProgramStepsEnabled = (status & OutputStepsOffBit) == 0;
    m_openCollector->Locked = (status & OutputLockedBit) != 0;
    m_openCollector->IsOn = (status & OutputOnBit) != 0;
    DispatchToChannels(packet);
    DoChange();
}

// Needs the buttons, thermostat and output to exist already. It also reaches the pure virtual
// TouchPresets through GetDefaultTouchPreset, so it must not run from the constructor of TEdgeLit
// or TXEG124.
void TEdgeLit::ResetToDefaults()
{
    TModule::ResetToDefaults();
    for (int i = 0; i < m_pushButtons->GetCount(); ++i) {
        TPushButton_V2 *button = Button(i);
        button->SetResponseTime(button->GetOptions().Contains(coVirtual) ? 4 : 0);
    }
    m_thermostat->SetSupportsProgramSteps(true);
    m_thermostat->InitCaption(Tr("Capteur tempér."));
    m_palettes.LoadDefaults();
    AmbientColors.Init();
    m_longPressedDelay = 0;
    m_longPressedTime = 1;
    KeyBeep = true;
    m_openCollector->InitCaption(Tr("Sortie"));
    ColorTimer = DefaultColorTimer;
    m_capParameters = GetDefaultTouchPreset();
}

// Writes the shared parts at the addresses of the map, apart from the touch block, which is at 0
// in every panel. A part added here needs its counterpart in DecodePanelMemory.
void TEdgeLit::EncodePanelMemory(const TPanelMap &map)
{
    TModuleMemory &memory = Memory();
    memory.WriteBytes(CapAddress, m_capParameters->Bytes);
    EncodePushButtonSettings(memory, *m_pushButtons, map.Buttons);
    // The members hold levels, not memory bytes; the Format functions turn them into the byte
    // stored, and the Parse functions in DecodePanelMemory turn it back.
    memory.SetByte(map.KeyBytes, FormatModuleLongPressedDelay(*this, m_longPressedDelay));
    memory.SetByte(map.KeyBytes + 1, FormatDualModeLongPressedTime(*this, m_longPressedTime));
    memory.WriteFlags(map.KeyBytes + 2, KeyBeep ? 0x01 : 0x00, {0x01});
    // Four bytes, low byte first: the default of 60 seconds is stored as 60, 0, 0, 0.
    memory.WriteUInt32LE(map.ColorTimer, ColorTimer);
    EncodeColorPalettes(memory, map.Palette, m_palettes);
    memory.SetByte(map.ProgramFlags, EncodeProgramFlags(*this));
    EncodeAlarmTimes(memory, m_programs->Alarm1(), map.Alarm1);
    EncodeAlarmTimes(memory, m_programs->Alarm2(), map.Alarm2);
    EncodeSolarCalendar(memory, m_programs->Calendar(), map.Calendar, true);
    EncodeEdgeLitThermostat(map.Thermostat);
    memory.WriteString(m_openCollector->GetCaption(), map.OutputCaption, LocalCaptionSize);
    // The table's length comes from the model's own GetMaxActions, 5 bytes per action, so TXEG124
    // writes 340 bytes. Loading uses the same product.
    SaveActionTable(map.ActionTable, GetMaxActions() * 5);
    EncodeProgramSteps(memory, m_programs->Group(), map.ProgramSteps);
    memory.WriteString(GetCaption(), map.ModuleCaption, ModuleCaptionSize);
}

void TEdgeLit::DecodePanelMemory(const TPanelMap &map)
{
    const TModuleMemory &memory = Memory();
    // The touch tuning is set as a whole (a preset).
    memory.DeclareRecord(CapAddress, TAdvancedCapParameters::Size);
    for (int i = 0; i < TAdvancedCapParameters::Size; ++i)
        m_capParameters->Bytes[static_cast<size_t>(i)] = memory.GetByte(CapAddress + i);
    DecodePushButtonSettings(memory, *m_pushButtons, map.Buttons);
    m_longPressedDelay = ParseModuleLongPressedDelay(*this, memory.GetByte(map.KeyBytes));
    m_longPressedTime = ParseDualModeLongPressedTime(*this, memory.GetByte(map.KeyBytes + 1));
    KeyBeep = (memory.GetByte(map.KeyBytes + 2) & 0x01) != 0;
    ColorTimer = memory.ReadUInt32LE(map.ColorTimer);
    DecodeColorPalettes(memory, map.Palette, m_palettes);
    DecodeProgramFlags(*this, memory.GetByte(map.ProgramFlags));
    DecodeAlarmTimes(memory, m_programs->Alarm1(), map.Alarm1);
    DecodeAlarmTimes(memory, m_programs->Alarm2(), map.Alarm2);
    DecodeSolarCalendar(memory, m_programs->Calendar(), map.Calendar, true);
    DecodeEdgeLitThermostat(map.Thermostat);
    m_openCollector->SetCaption(memory.ReadString(map.OutputCaption, LocalCaptionSize));
    LoadActionTable(map.ActionTable, GetMaxActions() * 5);
    DecodeProgramSteps(memory, m_programs->Group(), map.ProgramSteps);
    SetCaption(memory.ReadString(map.ModuleCaption, ModuleCaptionSize));
}

// Writes all 51 bytes of the block, constants included, so nothing of an earlier image remains in
// it. Offsets are relative to a, which lets each model place the block where its map says.
void TEdgeLit::EncodeEdgeLitThermostat(int a)
{
    TModuleMemory &memory = Memory();
    const TTemperatureSensorWithOutputs &t = *m_thermostat;
    auto temperature = [&memory](int address, double value) { memory.SetByte(address, TemperatureToByte(value)); };
    memory.WriteString(t.GetCaption(), a, LocalCaptionSize);
    memory.SetByte(a + 16, 0);
    temperature(a + 17, t.CalibrationOffset);
    // The gain is written as the constant 128, whatever CalibrationGain holds.
    memory.SetByte(a + 18, 128);
    temperature(a + 19, t.Hysteresis);
    temperature(a + 20, t.BoostDifference);
    // The two pump delays and the valve time have one byte each and keep only their low 8 bits, so
    // they must lie within 0 to 255; 300 would be stored as 44.
    memory.SetByte(a + 21, static_cast<std::uint8_t>(t.PumpOnDelay & 0xFF));
    memory.SetByte(a + 22, static_cast<std::uint8_t>(t.PumpOffDelay & 0xFF));
    memory.SetByte(a + 23, static_cast<std::uint8_t>(t.ValveSwitchingTime & 0xFF));
    memory.WriteWordLE(a + 24, t.SleepTime);
    for (int i = 26; i <= 28; ++i)
        memory.SetByte(a + i, 0);
    temperature(a + 29, t.HeaterRange.Minimum);
    memory.SetByte(a + 30, 0);
    temperature(a + 31, t.HeaterRange.Maximum);
    for (int m = 0; m < 4; ++m)
        temperature(a + 32 + m, t.HeaterSet.GetTemperature(m));
    memory.SetByte(a + 36, 0);
    temperature(a + 37, t.CoolerRange.Minimum);
    memory.SetByte(a + 38, 0);
    temperature(a + 39, t.CoolerRange.Maximum);
    for (int m = 0; m < 4; ++m)
        temperature(a + 40 + m, t.CoolerSet.GetTemperature(m));
    for (int i = 0; i < 4; ++i)
        temperature(a + 44 + i, t.Alarms_V2.GetAlarm(i)->Value);
    std::uint8_t flags = 0;
    SetBit(flags, UnjamPumpBit, t.UnjamPump);
    SetBit(flags, UnjamValveBit, t.UnjamValve);
    SetBit(flags, DependentAlarmsBit, t.DependentAlarms);
    // Bits 3 to 5 are written for every build of this type, bit 6 only for builds after 6439. With
    // panel flags 0x78, build 6439 contributes 0x38 and build 6440 contributes 0x78. Other types
    // leave these bits 0.
    if (GetTypeId() == XEG4D) {
        const std::uint8_t panel = PanelThermostatFlags();
        flags |= panel & PanelFlagsMask;
        if (GetBuild() > HideLocalSensorAfterBuild)
            flags |= panel & HideLocalSensorBit;
    }
    memory.SetByte(a + 48, flags);
    memory.SetByte(a + 49, EncodeTemperatureAlarmPair(*t.Alarms_V2.GetAlarm(0), *t.Alarms_V2.GetAlarm(1)));
    memory.SetByte(a + 50, EncodeTemperatureAlarmPair(*t.Alarms_V2.GetAlarm(2), *t.Alarms_V2.GetAlarm(3)));
}

void TEdgeLit::DecodeEdgeLitThermostat(int a)
{
    const TModuleMemory &memory = Memory();
    TTemperatureSensorWithOutputs &t = *m_thermostat;
    auto temperature = [&memory](int address) { return ByteToTemperature(memory.GetByte(address)); };
    t.SetCaption(memory.ReadString(a, LocalCaptionSize));
    // Not read from the block: byte 16 is written as 0, and the zone is set to match.
    t.Zone = 0;
    t.CalibrationOffset = temperature(a + 17);
    t.CalibrationGain = memory.GetByte(a + 18);
    t.Hysteresis = temperature(a + 19);
    t.BoostDifference = temperature(a + 20);
    t.PumpOnDelay = memory.GetByte(a + 21);
    t.PumpOffDelay = memory.GetByte(a + 22);
    t.ValveSwitchingTime = memory.GetByte(a + 23);
    t.SleepTime = memory.ReadWordLE(a + 24);
    t.HeaterRange.Minimum = temperature(a + 29);
    t.HeaterRange.Maximum = temperature(a + 31);
    for (int m = 0; m < 4; ++m)
        t.HeaterSet.SetTemperature(m, temperature(a + 32 + m));
    t.CoolerRange.Minimum = temperature(a + 37);
    t.CoolerRange.Maximum = temperature(a + 39);
    for (int m = 0; m < 4; ++m)
        t.CoolerSet.SetTemperature(m, temperature(a + 40 + m));
    for (int i = 0; i < 4; ++i)
        t.Alarms_V2.GetAlarm(i)->Value = temperature(a + 44 + i);
    const std::uint8_t flags = memory.GetByte(a + 48);
    t.UnjamPump = (flags & UnjamPumpBit) != 0;
    t.UnjamValve = (flags & UnjamValveBit) != 0;
    t.DependentAlarms = (flags & DependentAlarmsBit) != 0;
    if (GetTypeId() == XEG4D) {
        // The same build test as in encoding, so bit 6 of an older build's image is ignored and
        // the hook receives it as 0.
        std::uint8_t panel = flags & PanelFlagsMask;
        if (GetBuild() > HideLocalSensorAfterBuild)
            panel |= flags & HideLocalSensorBit;
        SetPanelThermostatFlags(panel);
    }
    // The alarm values have a byte each, but their modes are packed in pairs: alarms 0 and 1 in
    // byte 49, 2 and 3 in byte 50. Encoding must use the same pairs in the same order.
    DecodeTemperatureAlarmPair(*t.Alarms_V2.GetAlarm(0), *t.Alarms_V2.GetAlarm(1), memory.GetByte(a + 49));
    DecodeTemperatureAlarmPair(*t.Alarms_V2.GetAlarm(2), *t.Alarms_V2.GetAlarm(3), memory.GetByte(a + 50));
}

// TXEG124

TXEG124::TXEG124(TModuleType type) : TEdgeLit(type)
{
    // Any type other than XEG1 and XEG2 counts as a four-key panel. The value must be set before
    // AddButtons, which uses it to divide real keys from virtual ones.
    m_realKeys = type == XEG1 ? 1 : type == XEG2 ? 2 : 4;
    Memory().SetSize(ImageSize);
    Addresses().SetCount(2);
    Addresses().SetAddressType(0, 0);
    Addresses().SetName(1, Tr("Thermostat"));
    Addresses().SetAddressType(1, 2);
    SetDynamicAddress(true);
    AddButtons(ButtonCount, m_realKeys);
    AddThermostatAndOutput();
    m_programs = std::make_unique<TProgramCollection>(ProgramStepCount);
    m_programs->Group().AddStepType(0, 0, m_pushButtons.get());
    // The views cover one channel each, with 9 and 18 as both first and last. The numbers fit only
    // because of the order in which the channels were added above. The step group receives plain
    // pointers, so the views are kept as members.
    m_thermostatSteps = std::make_unique<TSubChannels>(&Channels(), ThermostatId, ThermostatId);
    m_programs->Group().AddStepType(2, 2, m_thermostatSteps.get());
    m_outputSteps = std::make_unique<TOpenCollectors>(&Channels(), OpenCollectorId, OpenCollectorId);
    m_programs->Group().AddStepType(3, 6, m_outputSteps.get());
}

void TXEG124::ResetToDefaults()
{
    // The base goes first and sets what all panels share; captions and feedback colours follow.
    TEdgeLit::ResetToDefaults();
    for (int i = 0; i < ButtonCount; ++i) {
        TPushButton_V2 *button = Button(i);
        if (i < m_realKeys) {
            button->InitCaption(Tr("Bouton %1").arg(i + 1));
            button->SetResponseTime(0);
        } else {
            // Virtual buttons are counted from 1 again: on a two-key panel the third button, i =
            // 2, becomes number 2 + 1 - 2 = 1.
            button->InitCaption(Tr("Bouton virtuel %1").arg(i + 1 - m_realKeys));
            button->SetResponseTime(4);
        }
    }
    // Count - 1 is the last valid palette index, so a palette of 32 colours gives 31.
    FeedbackContinuous.SetAll(TColorPalettes::Count - 1);
    FeedbackSlowBlinking.SetAll(TColorPalettes::Count - 1);
    FeedbackFastBlinking.SetAll(TColorPalettes::Count - 1);
}

namespace {

// The values are matched to the fields of TPanelMap by position alone. All are int, so two
// exchanged entries would compile and silently move parts of the image.
const TEdgeLit::TPanelMap XEG124Map{ButtonsAddress,      KeyBytesAddress,      ColorTimerAddress,   PaletteAddress,
                                    ProgramFlagsAddress, AlarmTimesAddress[0], AlarmTimesAddress[1], CalendarAddress,
                                    ThermostatAddress,   OutputCaptionAddress, ActionTableAddress,  ProgramStepsAddress,
                                    ModuleCaptionAddress};

} // namespace

void TXEG124::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    EncodePanelMemory(XEG124Map);
    TModuleMemory &memory = Memory();
    EncodeColorEdgeOption(memory, AmbientColors, AmbientAddress);
    EncodeColorEdgeOption(memory, FeedbackContinuous, FeedbackAddress);
    EncodeColorEdgeOption(memory, FeedbackSlowBlinking, FeedbackAddress + 4);
    EncodeColorEdgeOption(memory, FeedbackFastBlinking, FeedbackAddress + 8);
    // Fills the gap between the last feedback colour, which ends at 848 + 4 = 852, and the program
    // flags at 855. The second loop does the same between the program steps and the module
    // caption.
    for (int i = 852; i <= 854; ++i)
        memory.SetByte(i, 0);
    for (int i = 1724; i <= 1727; ++i)
        memory.SetByte(i, 0);
}

void TXEG124::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    DecodePanelMemory(XEG124Map);
    const TModuleMemory &memory = Memory();
    DecodeColorEdgeOption(memory, AmbientColors, AmbientAddress);
    DecodeColorEdgeOption(memory, FeedbackContinuous, FeedbackAddress);
    DecodeColorEdgeOption(memory, FeedbackSlowBlinking, FeedbackAddress + 4);
    DecodeColorEdgeOption(memory, FeedbackFastBlinking, FeedbackAddress + 8);
}

// The models

TXEG1::TXEG1() : TXEG124(XEG1)
{
    // Called here and not in TXEG124, because only in this constructor does TouchPresets resolve
    // to the model's own table; during a base constructor the call would meet the pure virtual.
    // The same holds for the other two models.
    ResetToDefaults();
}

const TTouchPresetBytes &TXEG1::TouchPresets() const
{
    return OneKeyTouchPresets;
}

TXEG2::TXEG2() : TXEG124(XEG2)
{
    ResetToDefaults();
}

const TTouchPresetBytes &TXEG2::TouchPresets() const
{
    return TwoKeyTouchPresets;
}

TXEG4::TXEG4() : TXEG124(XEG4)
{
    ResetToDefaults();
}

const TTouchPresetBytes &TXEG4::TouchPresets() const
{
    return FourKeyTouchPresets;
}
