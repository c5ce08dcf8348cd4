/*
 * Builds the command frames and reads the temperature reports that the thermostat channels have in
 * common, and implements a sensor that drives eight output channels. Outgoing commands pass
 * through thermostat::Send, which addresses them to the parent module. Incoming frames are first
 * offered to HandleTemperatureReport; the sensor with outputs then handles status frames itself
 * and hands others to the outputs whose address matches. Its outputs exist only after
 * CreateOutputs; before that the heater and cooler read as off.
 */
#include "models/Thermostat.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/Module.h"

#include <QCoreApplication>

namespace {

using namespace thermostat;

// Entry i names the output with id bit 1 shl i, so the order is tied to the status bits: the
// fourth entry, cooling, is bit 0x08. The macro only marks the text for translation; the lookup
// happens in CreateOutputs.
const char *const OutputCaptions[TTemperatureSensorWithOutputs::OutputCount] = {
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Chauffage"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Chauffage accéléré"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Pompe"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Refroidissement"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Alerte 1"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Alerte 2"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Alerte 3"),
    QT_TRANSLATE_NOOP("TTemperatureSensorWithOutputs", "Alerte 4"),
};

// Has to run before the casts to size_t below, where -1 would turn into a huge index.
void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Keeps the low 8 bits without clamping: 300 becomes 44 and -1 becomes 255.
std::uint8_t LowByte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// True only if all bits of the mask are set. The callers check the frame's length first.
bool DataBit(const TPacket &packet, int index, std::uint8_t mask)
{
    return (packet.GetData(index) & mask) == mask;
}

} // namespace

// Value records

double TTemperatureSet::GetTemperature(int index) const
{
    CheckIndex(index, 4);
    return m_values[static_cast<size_t>(index)];
}

void TTemperatureSet::SetTemperature(int index, double value)
{
    // A bad index raises before anything is stored.
    CheckIndex(index, 4);
    m_values[static_cast<size_t>(index)] = value;
}

double TTemperatureAlarms::GetAlarmTemperature(int index) const
{
    CheckIndex(index, 4);
    return m_values[static_cast<size_t>(index)];
}

void TTemperatureAlarms::SetAlarmTemperature(int index, double value)
{
    CheckIndex(index, 4);
    m_values[static_cast<size_t>(index)] = value;
}

// A count of zero or less gives an empty list.
TTemperatureAlarms_V2::TTemperatureAlarms_V2(int count)
{
    for (int i = 0; i < count; ++i)
        Add();
}

// The list owns the alarm. Each one is allocated separately, so pointers handed out earlier stay
// valid when the vector grows.
TTemperatureAlarm_V2 *TTemperatureAlarms_V2::Add()
{
    m_items.push_back(std::make_unique<TTemperatureAlarm_V2>());
    return m_items.back().get();
}

TTemperatureAlarm_V2 *TTemperatureAlarms_V2::GetAlarm(int index) const
{
    CheckIndex(index, GetCount());
    return m_items[static_cast<size_t>(index)].get();
}

// Shared frames

namespace thermostat {

// Safe mode leaves the switch for the final return, which also catches a value outside the
// enumeration. Without a default label the compiler can warn when a new mode is not handled.
std::uint8_t SensorModeCommand(TSensorMode mode)
{
    switch (mode) {
    case smNight:
        return CmdNightMode;
    case smDay:
        return CmdDayMode;
    case smComfort:
        return CmdComfortMode;
    case smSafe:
        break;
    }
    return CmdSafeMode;
}

// Looks at bits 4-6 only, so lock and cooling bits do not disturb it: 0xA1 & 0x70 is 0x20, day
// mode. Combinations without a meaning here, such as 0x30, keep the mode passed in as current.
TSensorMode ModeFromStatus(std::uint8_t modeByte, TSensorMode current)
{
    switch (modeByte & 0x70) {
    case 0x00:
        return smSafe;
    case 0x10:
        return smNight;
    case 0x20:
        return smDay;
    case 0x40:
        return smComfort;
    default:
        return current;
    }
}

// The address is looked up at each send, so a changed module address takes effect at once. A
// channel without a parent sends to the unassigned address.
void Send(TChannel &channel, std::initializer_list<std::uint8_t> data)
{
    const TModule *module = channel.GetParent();
    channel.SendPacket(MakeFrame(ppLow, module ? module->GetMainAddress() : TBusAddresses::Unassigned, data));
}

void SendSetting(TChannel &channel, int index, std::uint8_t value)
{
    Send(channel, {CmdSetTemperature, LowByte(index), value});
}

// The result says whether the command belongs here, not whether a value was taken: a frame too
// short is still claimed and changes nothing. The caller's own fields are passed by reference and
// updated in place, before listeners are notified.
bool HandleTemperatureReport(TChannel &channel, const TPacket &packet, double &temperature, bool &read,
                             int &interval)
{
    if (!packet.HasCommand())
        return false;
    switch (packet.GetCommand()) {
    case CmdSensorTemperature:
        if (packet.GetDataSize() > 1) {
            temperature = ByteToTemperature(packet.GetData(1));
            read = true;
            channel.Changed();
        }
        return true;
    case CmdSensorSettings2:
        // The interval is the eighth data byte, index 7, so at least eight bytes are needed.
        if (packet.GetDataSize() > 7) {
            interval = packet.GetData(7);
            // The interval is announced on the module as well as the channel; a temperature
            // reading is announced on the channel alone.
            if (TModule *module = channel.GetParent())
                module->Changed();
            channel.Changed();
        }
        return true;
    default:
        return false;
    }
}

} // namespace thermostat

// TTemperatureOutput

TTemperatureOutput::TTemperatureOutput(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chPushButton)
{
    SetActionType({atInitiator});
}

void TTemperatureOutput::SetStatus(TPushButtonStatus value)
{
    // Repeated reports of the same state do not notify listeners.
    if (value == m_status)
        return;
    m_status = value;
    Changed();
}

void TTemperatureOutput::Reset()
{
    TChannel::Reset();
    // Written directly and not through SetStatus, so this assignment sends no notification of its
    // own.
    m_status = bsReleased;
}

void TTemperatureOutput::HandlePacket(const TPacket &packet)
{
    TChannel::HandlePacket(packet);
    if (!packet.HasCommand())
        return;
    // The id serves as a bit mask into the data bytes.
    const std::uint8_t id = GetId();
    switch (packet.GetCommand()) {
    // Byte 1 lists pressed outputs and byte 2 released ones. An output in neither keeps its state,
    // and one in both counts as pressed, because byte 1 is tested first.
    case CmdButtonStatus:
        if (packet.GetDataSize() > 1 && DataBit(packet, 1, id))
            SetStatus(bsPressed);
        else if (packet.GetDataSize() > 2 && DataBit(packet, 2, id))
            SetStatus(bsReleased);
        break;
    // Here one byte holds the state of all outputs, so a cleared bit means released and not merely
    // unchanged.
    case CmdTemperatureSensorStatus:
        if (packet.GetDataSize() > 3)
            SetStatus(DataBit(packet, 3, id) ? bsPressed : bsReleased);
        break;
    default:
        break;
    }
}

// Raises instead of returning null for a channel of another type, so callers can use the result
// without a check.
TTemperatureOutput *TTemperatureOutputs::GetItem(int index) const
{
    auto *output = dynamic_cast<TTemperatureOutput *>(TSubChannels::GetItem(index));
    if (!output)
        throw Exception(QStringLiteral("Channel %1 of the view is not a thermostat output").arg(index));
    return output;
}

// TTemperatureSensorWithOutputs

TTemperatureSensorWithOutputs::TTemperatureSensorWithOutputs(TChannels *owner, std::uint8_t id)
    : TChannel(owner, id, chSensor), Alarms_V2(4)
{
    SetActionType({atSubject});
    SetCaptionSize(15);
    for (int i = 0; i < Alarms_V2.GetCount(); ++i) {
        TTemperatureAlarm_V2 *alarm = Alarms_V2.GetAlarm(i);
        alarm->Mode = 1;
        alarm->Relative = false;
        // Gives 30, 35, 40 and 45 degrees for the four alarms, the same values as in Reset.
        alarm->Value = 30.0 + 5.0 * i;
    }
    KeyPress = keyLongPress;
}

TTemperatureSensorWithOutputs::~TTemperatureSensorWithOutputs() = default;

// Adds the outputs to the sensor's channel list, which owns them; m_outputs is only a view of that
// stretch. Each call adds eight more channels and moves the view to the newest ones.
void TTemperatureSensorWithOutputs::CreateOutputs(int addressIdx)
{
    TChannels *channels = GetOwner();
    // Taken before the first output is added. With one channel in the list the view runs from
    // position 1 to 8, both ends included.
    const int first = channels->GetCount();
    for (int i = 0; i < OutputCount; ++i) {
        auto output = std::make_unique<TTemperatureOutput>(channels, static_cast<std::uint8_t>(1u << i));
        output->SetOptions({coLocal});
        output->SetActionType({atInitiator});
        // Decides the address the output answers to, which HandlePacket compares with that of the
        // frame.
        output->SetAddressIdx(addressIdx);
        output->InitCaption(QCoreApplication::translate("TTemperatureSensorWithOutputs", OutputCaptions[i]));
        channels->Add(std::move(output));
    }
    m_outputs = std::make_unique<TTemperatureOutputs>(channels, first, first + OutputCount - 1);
}

// Derived from the output's status and not stored, so it is as recent as the last frame that
// reached the outputs.
bool TTemperatureSensorWithOutputs::GetHeaterOn() const
{
    return m_outputs && m_outputs->GetItem(HeaterOutput)->GetStatus() == bsPressed;
}

bool TTemperatureSensorWithOutputs::GetCoolerOn() const
{
    return m_outputs && m_outputs->GetItem(CoolerOutput)->GetStatus() == bsPressed;
}

void TTemperatureSensorWithOutputs::SendSetTemperature(int index, std::uint8_t value)
{
    thermostat::SendSetting(*this, index, value);
}

// The target (index 0) is not in the list, so sending the settings leaves the module's target
// alone. Temperatures are converted to temperature bytes, while the delays and the gain go out as
// their low byte. All values are gathered before the first frame is sent.
void TTemperatureSensorWithOutputs::SendSettings()
{
    const std::pair<int, std::uint8_t> settings[] = {
        {1, TemperatureToByte(HeaterSet.GetTemperature(smComfort))},
        {2, TemperatureToByte(HeaterSet.GetTemperature(smDay))},
        {3, TemperatureToByte(HeaterSet.GetTemperature(smNight))},
        {4, TemperatureToByte(HeaterSet.GetTemperature(smSafe))},
        {5, TemperatureToByte(BoostDifference)},
        {6, TemperatureToByte(Hysteresis)},
        {7, TemperatureToByte(CoolerSet.GetTemperature(smComfort))},
        {8, TemperatureToByte(CoolerSet.GetTemperature(smDay))},
        {9, TemperatureToByte(CoolerSet.GetTemperature(smNight))},
        {10, TemperatureToByte(CoolerSet.GetTemperature(smSafe))},
        {11, TemperatureToByte(CalibrationOffset)},
        {17, TemperatureToByte(CoolerRange.Minimum)},
        {18, TemperatureToByte(HeaterRange.Maximum)},
        {22, LowByte(PumpOnDelay)},
        {23, LowByte(PumpOffDelay)},
        {26, TemperatureToByte(HeaterRange.Minimum)},
        {27, TemperatureToByte(CoolerRange.Maximum)},
        {28, LowByte(CalibrationGain)},
    };
    for (const auto &[index, value] : settings)
        SendSetTemperature(index, value);
}

void TTemperatureSensorWithOutputs::SendSensorMode(TSensorMode mode)
{
    thermostat::Send(*this, {thermostat::SensorModeCommand(mode), 0x00, 0x00});
}

void TTemperatureSensorWithOutputs::SendHeatingMode()
{
    thermostat::Send(*this, {CmdHeatingMode, 0xFF});
}

void TTemperatureSensorWithOutputs::SendCoolingMode()
{
    thermostat::Send(*this, {CmdCoolingMode, 0xFF});
}

void TTemperatureSensorWithOutputs::SendAutoSendInterval()
{
    thermostat::Send(*this, {CmdTemperatureRequest, LowByte(AutoSendInterval)});
}

void TTemperatureSensorWithOutputs::SendRequestSettings()
{
    thermostat::Send(*this, {CmdRequestSettings, 0x00});
}

// Restores settings only: temperature, target, mode and their read flags stay as last reported.
void TTemperatureSensorWithOutputs::Reset()
{
    SetCaption(QCoreApplication::translate("TTemperatureSensorWithOutputs", "Capteur tempér."));
    UnjamPump = false;
    UnjamValve = false;
    Zone = 0;
    RelativeAlarms = false;
    DependentAlarms = false;
    CalibrationGain = 128;
    CalibrationOffset = 0.0;
    Hysteresis = 0.5;
    BoostDifference = 3.0;
    PumpOnDelay = 0;
    PumpOffDelay = 0;
    SleepTime = 60;
    ValveSwitchingTime = 60;
    HeaterRange = {5.0, 30.0};
    CoolerRange = {16.0, 36.0};
    HeaterSet = TTemperatureSet::DefaultHeating();
    CoolerSet = TTemperatureSet::DefaultCooling();
    for (int i = 0; i < 4; ++i)
        Alarms.SetAlarmTemperature(i, 30.0 + 5.0 * i);
    for (int i = 0; i < Alarms_V2.GetCount(); ++i) {
        TTemperatureAlarm_V2 *alarm = Alarms_V2.GetAlarm(i);
        alarm->Mode = 1;
        alarm->Relative = false;
        // The first four alarms rise in steps of 5 degrees from 30 to 45; further ones, if the
        // list has been extended, all get 30.
        alarm->Value = i < 4 ? 30.0 + 5.0 * i : 30.0;
    }
    AutoSendInterval = 4;
    KeyPress = keyShortPress;
    ProgramStepsEnabled = true;
    m_supportsProgramSteps = false;
    // Reset may run before CreateOutputs, when there is no view yet.
    if (m_outputs)
        for (int i = 0; i < m_outputs->GetCount(); ++i)
            m_outputs->GetItem(i)->Reset();
}

void TTemperatureSensorWithOutputs::AfterLoad()
{
    SendSettings();
    SendAutoSendInterval();
}

void TTemperatureSensorWithOutputs::RequestStatus()
{
    TChannel::RequestStatus();
    SendRequestSettings();
}

// A frame is tried in three steps: shared temperature report, status, then the outputs. A status
// frame too short is dropped without touching any field.
void TTemperatureSensorWithOutputs::HandlePacket(const TPacket &packet)
{
    if (thermostat::HandleTemperatureReport(*this, packet, Temperature, TemperatureRead, AutoSendInterval))
        return;
    if (!packet.HasCommand())
        return;
    if (packet.GetCommand() == CmdTemperatureSensorStatus) {
        if (packet.GetDataSize() < StatusSize)
            return;
        const std::uint8_t modeByte = packet.GetData(1);
        ModeLocked = (modeByte & 0x01) != 0;
        Mode = thermostat::ModeFromStatus(modeByte, Mode);
        // Output i takes bit i of byte 3, which relies on the order CreateOutputs added them in:
        // 0x09 presses heating (bit 0) and cooling (bit 3) and releases the other six. This runs
        // before Changed, so listeners that ask GetHeaterOn get the new state.
        if (m_outputs)
            for (int i = 0; i < m_outputs->GetCount(); ++i)
                m_outputs->GetItem(i)->SetStatus(DataBit(packet, 3, static_cast<std::uint8_t>(1u << i)) ? bsPressed
                                                                                                        : bsReleased);
        Temperature = ByteToTemperature(packet.GetData(4));
        TemperatureRead = true;
        Target = ByteToTemperature(packet.GetData(5));
        TargetRead = true;
        Disposition = (modeByte & 0x80) ? sdCooler : sdHeater;
        Changed();
        return;
    }
    if (!m_outputs)
        return;
    // An output can have another address than the sensor, so each is asked for its own, and
    // several may receive the same frame.
    for (int i = 0; i < m_outputs->GetCount(); ++i) {
        TTemperatureOutput *output = m_outputs->GetItem(i);
        if (output->GetAddress() == packet.GetAddress())
            output->HandlePacket(packet);
    }
}

// TTemperatureSensor

TTemperatureSensor::TTemperatureSensor(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chSensor)
{
}

// Takes only temperature and interval from the shared reports. A status frame is not evaluated
// here but goes to the base like any other.
void TTemperatureSensor::HandlePacket(const TPacket &packet)
{
    if (!thermostat::HandleTemperatureReport(*this, packet, Temperature, TemperatureRead, AutoSendInterval))
        TChannel::HandlePacket(packet);
}
