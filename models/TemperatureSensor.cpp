/*
 * Carries the settings of one thermostat channel between the model, a 256-byte memory image and
 * bus frames. DecodeMemory and EncodeMemory use the same addresses, preset order and
 * build-dependent mask layout, so a change to one must be mirrored in the other. Status answers
 * fill the live values through TSensor::HandlePacket. The senders work the other way and leave the
 * fields as they are. After a load the settings also go out as commands, which is how the
 * write-protected target gets to the module.
 */
#include "models/TemperatureSensor.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "core/Conversions.h"
#include "core/Frame.h"

#include <QCoreApplication>
#include <array>

namespace {

using namespace thermostat;

// The action masks from address 0: GroupCount groups of GroupSize bytes,
// no pair at or beyond AreaEnd (the narrow layout's last group runs into
// the write-protected bytes 204-207 and keeps 11 pairs).
struct TMaskLayout
{
    int GroupCount;
    int GroupSize;
    int AreaEnd;

    // What remains for the last group after the full ones: 204 - 7 * 26 = 22 bytes, or 11 pairs,
    // in the narrow layout, and 200 - 9 * 20 = 20 bytes, a full group, in the wide one.
    int LastGroupSize() const { return AreaEnd - (GroupCount - 1) * GroupSize; }
};

// The serial-address layout keeps the wide groups, so only the narrow one is tested for: build
// 2376 gives 8 groups of 26, builds 2377 and 4613 both give 10 groups of 20.
TMaskLayout MaskLayoutFor(int build)
{
    if (LayoutIndexOf(TXTM1::BuildLayouts, build) == TXTM1::NarrowGroupsLayout)
        return {8, 26, 204};
    return {10, 20, 200};
}

// Memory map of the settings.
constexpr int AddrMinSwitchingTime = 216;
constexpr int AddrDifferentialSensor = 217;
constexpr int AddrZone = 221;
constexpr int AddrOptionBits = 224;
// Not decoded or encoded here; it only marks the start of the protected range that ends at
// AddrTarget.
constexpr int AddrLiveMode = 225;
constexpr int AddrTarget = 226;
// Four bytes, 227-230, indexed by position in PresetOrder. The cooler presets at 233-236 follow
// the same order.
constexpr int AddrHeaterSet = 227; // comfort, day, night, safe
constexpr int AddrCoolerSet = 233; // comfort, day, night, safe
constexpr int AddrSleepTime = 237; // high byte first
constexpr int AddrAutoSendInterval = 239;
constexpr int AddrCaption = 240;
constexpr int CaptionLength = 16;
constexpr int ProtectedFirst = 204;
constexpr int ProtectedLast = 207;

struct TTemperatureField
{
    int Address;
    // A pointer to member, so that one table drives both reading and writing.
    double TSensor::*Field;
};

// Each row is a single temperature byte. A new row is decoded and encoded without further code,
// but a byte that is not a temperature must stay out of here.
constexpr TTemperatureField TemperatureFields[] = {
    {218, &TSensor::CalibrationOffset},   {219, &TSensor::CoolerMinimum},    {220, &TSensor::HeaterMaximum},
    {222, &TSensor::LowTemperatureAlarm}, {223, &TSensor::HighTemperatureAlarm}, {231, &TSensor::BoostDifference},
    {232, &TSensor::Hysteresis},
};

// The presets in memory and in the settings frames: comfort first.
constexpr TSensorMode PresetOrder[] = {smComfort, smDay, smNight, smSafe};

// The position decides the button's id bit and index: entry 3, the cooler, gets id 0x08 and index
// 4. The count must match the view of seven buttons made in the constructor.
const char *const ButtonCaptions[] = {
    "Heater", "Boost heater", "Central heating (day mode)", "Cooler", "Pump", "Alarm low", "Alarm high",
};

} // namespace

// TSensor

TSensor::TSensor(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chSensor)
{
    SetActionType({atSubject});
    // During construction a virtual call cannot reach an override in a derived class; the
    // qualified name makes that plain.
    TSensor::Reset();
}

void TSensor::SendSetTemperature(int index, std::uint8_t value)
{
    thermostat::SendSetting(*this, index, value);
}

// Sends one frame per setting, with the index telling the module which one it is. The first loop
// gives indexes 1 to 4 to comfort, day, night and safe heating, so reordering PresetOrder would
// send the presets to the wrong places.
void TSensor::SendSettings()
{
    SendSetTemperature(0, TemperatureToByte(Target));
    int index = 1;
    for (TSensorMode mode : PresetOrder)
        SendSetTemperature(index++, TemperatureToByte(HeaterSet.GetTemperature(mode)));
    SendSetTemperature(5, TemperatureToByte(BoostDifference));
    SendSetTemperature(6, TemperatureToByte(Hysteresis));
    // Indexes 5 and 6 went out above, so the cooler presets start at 7 and end at 10.
    index = 7;
    for (TSensorMode mode : PresetOrder)
        SendSetTemperature(index++, TemperatureToByte(CoolerSet.GetTemperature(mode)));
    SendSetTemperature(11, TemperatureToByte(CalibrationOffset));
    SendSetTemperature(15, TemperatureToByte(LowTemperatureAlarm));
    SendSetTemperature(16, TemperatureToByte(HighTemperatureAlarm));
    SendSetTemperature(17, TemperatureToByte(CoolerMinimum));
    SendSetTemperature(18, TemperatureToByte(HeaterMaximum));
    // A plain number and not a temperature, so it skips the conversion; only the low byte is sent.
    SendSetTemperature(21, static_cast<std::uint8_t>(MinSwitchingTime & 0xFF));
}

// Mode itself is not changed here; it follows when a status answer reports the new mode.
void TSensor::SendSensorMode(TSensorMode mode)
{
    thermostat::Send(*this, {thermostat::SensorModeCommand(mode), 0x00, 0x00});
}

void TSensor::SendCoolingMode(bool cooling)
{
    thermostat::Send(*this, {cooling ? CmdCoolingMode : CmdHeatingMode, 0xFF});
}

void TSensor::SendLockLocalControl(bool lock)
{
    thermostat::Send(*this, {lock ? CmdLockLocalControl : CmdUnlockLocalControl, 0xFF});
}

void TSensor::SendSensorZone(int zone)
{
    thermostat::Send(*this, {CmdSetSensorZone, static_cast<std::uint8_t>(zone & 0xFF)});
}

// The interval travels as the argument of the temperature request. RequestSensorStatus must
// therefore send the current interval too.
void TSensor::SendAutoSendInterval()
{
    thermostat::Send(*this, {CmdTemperatureRequest, static_cast<std::uint8_t>(AutoSendInterval & 0xFF)});
}

// These values repeat the field initialisers of the class, so the two have to be kept equal.
// Clearing the two read flags keeps the default temperatures from passing as reports of the
// module.
void TSensor::Reset()
{
    TChannel::Reset();
    // The number is the channel index at the moment of the call.
    InitCaption(QCoreApplication::translate("TSensor", "Capteur tempér. %1").arg(GetChannelIdx()));
    Temperature = 0.0;
    TemperatureRead = false;
    Target = 5.0;
    TargetRead = false;
    Mode = smSafe;
    Disposition = sdHeater;
    ModeLocked = false;
    HeaterOn = false;
    CoolerOn = false;
    HeaterSet = TTemperatureSet::DefaultHeating();
    CoolerSet = TTemperatureSet::DefaultCooling();
    Hysteresis = 0.5;
    BoostDifference = 3.0;
    CalibrationOffset = -2.5;
    LowTemperatureAlarm = 3.0;
    HighTemperatureAlarm = 30.0;
    CoolerMinimum = 16.0;
    HeaterMaximum = 30.0;
    MinSwitchingTime = 1;
    SleepTime = 60;
    Zone = 0;
    DifferentialSensor = 0xFF;
    OptionBits = 0;
    UnjamPump = false;
    UnjamValve = false;
    AutoSendInterval = 4;
}

// The target goes out with SendSettings as index 0. Mode is not sent, and sleep time, option bits
// and the differential sensor have no sender here; those three are carried by the memory image
// alone.
void TSensor::AfterLoad()
{
    TChannel::AfterLoad();
    SendSettings();
    SendCoolingMode(Disposition == sdCooler);
    SendLockLocalControl(ModeLocked);
    SendSensorZone(Zone);
    SendAutoSendInterval();
}

void TSensor::HandlePacket(const TPacket &packet)
{
    if (thermostat::HandleTemperatureReport(*this, packet, Temperature, TemperatureRead, AutoSendInterval))
        return;
    if (packet.GetCommand() != CmdTemperatureSensorStatus || !packet.HasCommand()) {
        TChannel::HandlePacket(packet);
        return;
    }
    // A short status frame is dropped whole, so the fields never mix old and new values.
    if (packet.GetDataSize() < StatusSize)
        return;
    // Bit 0 is the lock, bits 4-6 the mode and bit 7 cooling. For example 0xA1 means locked, day
    // mode (0x20) and cooler.
    const std::uint8_t modeByte = packet.GetData(1);
    ModeLocked = (modeByte & 0x01) != 0;
    Mode = thermostat::ModeFromStatus(modeByte, Mode);
    Disposition = (modeByte & 0x80) ? sdCooler : sdHeater;
    OptionBits = packet.GetData(2);
    // The same bits as the ids of the local buttons: 0x01 is the heater, 0x08 the cooler.
    HeaterOn = (packet.GetData(3) & 0x01) != 0;
    CoolerOn = (packet.GetData(3) & 0x08) != 0;
    Temperature = ByteToTemperature(packet.GetData(4));
    TemperatureRead = true;
    Target = ByteToTemperature(packet.GetData(5));
    TargetRead = true;
    Changed();
}

// TXTM1

TXTM1::TXTM1()
{
    Init(XTM1);
    // The channel list owns the sensor; m_sensor is a plain pointer into it.
    m_sensor = Channels().Add(std::make_unique<TSensor>(&Channels(), 0x01));
    int idx = 1;
    for (const char *caption : ButtonCaptions) {
        auto button = std::make_unique<TPushButton>(&Channels(), static_cast<std::uint8_t>(1u << (idx - 1)));
        button->SetOptions({coLocal});
        button->InitCaption(QString::fromLatin1(caption));
        Channels().Add(std::move(button))->SetChannelIdx(idx++);
    }
    // The view covers list positions 1 to 7. The sensor takes position 0, so the buttons have to
    // be added directly after it.
    m_localButtons = std::make_unique<TPushButtons>(&Channels(), 1, 7);
    m_sensor->SetChannelIdx(1);
    ResetToDefaults();
}

TXTM1::~TXTM1() = default;

// Address mode follows the build on every change: 4612 gives a fixed address, 4613 a dynamic one.
void TXTM1::SetBuild(int value)
{
    TModule::SetBuild(value);
    SetDynamicAddress(LayoutIndexOf(BuildLayouts, value) == SerialAddressLayout);
}

void TXTM1::BuildChanged()
{
    TModule::BuildChanged();
    // Live mode and target are neighbours, 225 and 226, so one range protects both.
    Memory().WriteProtectRange(AddrLiveMode, AddrTarget, true);
    Memory().WriteProtectRange(ProtectedFirst, ProtectedLast, true);
    // The target reaches the module by command; the image keeps the model's.
    Memory().KeepModelValue(AddrTarget, true);
}

// The frame's length tells its form, and other lengths change nothing. Numbers come high byte
// first: 9 and 73 give build 9 * 256 + 73 = 2377.
void TXTM1::ModuleTypeReceived(const TPacket &packet)
{
    switch (packet.GetDataSize()) {
    case 5:
        m_sensor->Zone = packet.GetData(2);
        SetBuild(packet.GetData(3) * 256 + packet.GetData(4));
        break;
    case 8:
        m_sensor->Zone = packet.GetData(2);
        // The build is set before the serial number, so the address mode is already settled when
        // SetSerial runs.
        SetBuild(packet.GetData(6) * 256 + packet.GetData(7));
        SetSerial(packet.GetData(3) * 256 + packet.GetData(4));
        break;
    default:
        break;
    }
}

void TXTM1::HandlePacket(const TPacket &packet)
{
    TModule::HandlePacket(packet);
    Changed();
}

void TXTM1::SendModuleFrame(std::uint8_t command, std::uint8_t value)
{
    SendPacket(MakeFrame(ppLow, GetMainAddress(), {command, value}));
}

void TXTM1::RequestStatus()
{
    TModule::RequestStatus();
    SendModuleFrame(CmdStatusRequest, 0x00);
    SendModuleFrame(CmdRequestSettings, 0x00);
}

// Unlike RequestStatus this leaves out the base's requests and asks for the temperature as well.
void TXTM1::RequestSensorStatus()
{
    SendModuleFrame(CmdStatusRequest, 0x00);
    SendModuleFrame(CmdTemperatureRequest, static_cast<std::uint8_t>(m_sensor->AutoSendInterval & 0xFF));
    SendModuleFrame(CmdRequestSettings, 0x00);
}

// The layout comes from the build passed in, which must be the one the image was written for;
// otherwise the mask groups are read at the wrong offsets.
void TXTM1::DecodeMemory(int build)
{
    TModule::DecodeMemory(build);
    TModuleMemory &memory = Memory();
    TSensor &sensor = *m_sensor;

    // The last group stops at the area's end: pairs beyond it are not the table's.
    const TMaskLayout layout = MaskLayoutFor(build);
    LoadActionMasks(sensor.Actions(), 0, layout.GroupCount, layout.GroupSize, layout.LastGroupSize());

    const std::uint8_t minSwitching = memory.GetByte(AddrMinSwitchingTime);
    // 0xFF is taken as the default of 1, and the next encode then writes 1 in its place.
    sensor.MinSwitchingTime = minSwitching == 0xFF ? 1 : minSwitching;
    sensor.DifferentialSensor = memory.GetByte(AddrDifferentialSensor);
    for (const TTemperatureField &field : TemperatureFields)
        sensor.*field.Field = ByteToTemperature(memory.GetByte(field.Address));
    sensor.Zone = memory.GetByte(AddrZone);
    // The whole byte is kept, so that bits 2-7 survive a decode and encode although only bits 0
    // and 1 have flags.
    sensor.OptionBits = memory.GetByte(AddrOptionBits);
    sensor.UnjamPump = (sensor.OptionBits & 0x01) != 0;
    sensor.UnjamValve = (sensor.OptionBits & 0x02) != 0;
    sensor.Target = ByteToTemperature(memory.GetByte(AddrTarget));
    for (int i = 0; i < 4; ++i) {
        sensor.HeaterSet.SetTemperature(PresetOrder[i], ByteToTemperature(memory.GetByte(AddrHeaterSet + i)));
        sensor.CoolerSet.SetTemperature(PresetOrder[i], ByteToTemperature(memory.GetByte(AddrCoolerSet + i)));
    }
    sensor.SleepTime = memory.ReadWordBE(AddrSleepTime);
    sensor.AutoSendInterval = memory.GetByte(AddrAutoSendInterval);
    sensor.SetCaption(memory.ReadStringDef(AddrCaption, CaptionLength, QString()));
}

void TXTM1::EncodeMemory(int build)
{
    TModule::EncodeMemory(build);
    TModuleMemory &memory = Memory();
    const TSensor &sensor = *m_sensor;

    const TMaskLayout layout = MaskLayoutFor(build);
    // A pair that would run into the write-protected bytes does not fit:
    // the writer counts it as dropped, so the room check sees it too.
    SaveActionMasks(m_sensor->Actions(), 0, layout.GroupCount, layout.GroupSize, layout.LastGroupSize());

    memory.SetByte(AddrMinSwitchingTime, static_cast<std::uint8_t>(sensor.MinSwitchingTime & 0xFF));
    memory.SetByte(AddrDifferentialSensor, sensor.DifferentialSensor);
    for (const TTemperatureField &field : TemperatureFields)
        memory.SetByte(field.Address, TemperatureToByte(sensor.*field.Field));
    memory.SetByte(AddrZone, static_cast<std::uint8_t>(sensor.Zone & 0xFF));
    // The flags overrule bits 0 and 1 of OptionBits. With OptionBits 0x07, UnjamPump off and
    // UnjamValve on, the byte is 0x04 | 0x02 = 0x06.
    memory.SetByte(AddrOptionBits, static_cast<std::uint8_t>((sensor.OptionBits & ~0x03) | (sensor.UnjamPump ? 0x01 : 0)
                                                             | (sensor.UnjamValve ? 0x02 : 0)));
    memory.SetByte(AddrTarget, TemperatureToByte(sensor.Target));
    for (int i = 0; i < 4; ++i) {
        memory.SetByte(AddrHeaterSet + i, TemperatureToByte(sensor.HeaterSet.GetTemperature(PresetOrder[i])));
        memory.SetByte(AddrCoolerSet + i, TemperatureToByte(sensor.CoolerSet.GetTemperature(PresetOrder[i])));
    }
    // Two bytes, high byte first: 60 minutes is stored as 0x00, 0x3C at 237 and 238.
    memory.WriteWordBE(AddrSleepTime, sensor.SleepTime);
    memory.SetByte(AddrAutoSendInterval, static_cast<std::uint8_t>(sensor.AutoSendInterval & 0xFF));
    memory.WriteString(sensor.GetCaption(), AddrCaption, CaptionLength);
}
