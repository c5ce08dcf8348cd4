/*
 * Keeps the state of the module's alarm outputs, analog inputs and analog outputs in step with the
 * bus. Incoming frames reach HandlePacket, which lets the base class look first, then decodes the
 * bytes into members and calls Changed so that listeners refresh. In the other direction the
 * inputs build short commands that pass through one private Send, which needs a parent module with
 * an assigned address. Plain setters touch memory only; a value reaches the module when the
 * matching Send method runs. Conversion from raw readings to calibrated values is left to the
 * input's TAnalogData.
 */
#include "models/AnalogChannels.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "bus/Utils.h"
#include "core/BusAddresses.h"
#include "core/Frame.h"
#include "core/Module.h"
#include "models/FrameData.h"
#include "models/XAI4.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Goes in the byte that otherwise holds a calibration word index; 0x11 lies beyond 0..10, so the
// two uses of CmdSetTemperature stay distinct.
constexpr std::uint8_t SensorTypeSetting = 0x11;
// Indexed by TSensorMode: smSafe .. smComfort.
constexpr std::uint8_t SensorModeCommands[] = {CmdSafeMode, CmdNightMode, CmdDayMode, CmdComfortMode};

// Indexed by TSensorType.
constexpr int HighestRawOf[] = {40000, 4000, 8000, 0xFFFFFF};

// Factory calibration words of a new input.
constexpr std::array<int, TAnalogInChannel::CalibrationWordCount> FactoryCalibration = {
    4062, 869, 4095, 2065, 4060, 828, 2029, 1499, 3098, 2011, 3912};

// The Id bit of Channel is set in data byte Index; nothing when the frame is shorter.
std::optional<bool> IdBitAt(const TChannel &channel, const TPacket &packet, int index)
{
    // Index counts from the command, which is byte 0. An empty result means the frame says nothing
    // about this channel, while false means its bit is clear; callers rely on that difference.
    const auto value = DataByte(packet, index);
    if (!value)
        return std::nullopt;
    return (*value & channel.GetId()) == channel.GetId();
}

} // namespace

// TAnalogAlarmConditions

TAnalogAlarmCondition *TAnalogAlarmConditions::Add()
{
    // Each condition has its own heap allocation, so the returned pointer survives growth of the
    // list and stays valid until Remove or Clear.
    m_items.push_back(std::make_unique<TAnalogAlarmCondition>());
    return m_items.back().get();
}

void TAnalogAlarmConditions::Remove(const TAnalogAlarmCondition *condition)
{
    std::erase_if(m_items, [condition](const auto &item) { return item.get() == condition; });
}

TAnalogAlarmCondition *TAnalogAlarmConditions::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw ERangeError(QStringLiteral("Alarm condition index %1 is outside 0..%2").arg(index).arg(GetCount() - 1));
    return m_items[static_cast<size_t>(index)].get();
}

// TAnalogAlarmOutput

TAnalogAlarmOutput::TAnalogAlarmOutput(TChannels *owner, int index)
    : TChannel(owner, static_cast<std::uint8_t>(1 << index), chAlarmOutput)
{
    SetInternalId(static_cast<std::uint8_t>(index + 1));
    SetActionType({atSubject, atInitiator});
}

void TAnalogAlarmOutput::SetStatus(TPushButtonStatus value)
{
    if (value == m_status)
        return;
    m_status = value;
    Changed();
}

void TAnalogAlarmOutput::HandlePacket(const TPacket &packet)
{
    TChannel::HandlePacket(packet);
    if (!packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        // The bytes are tried in order, so pressed wins over released, and released over
        // long-pressed. A missing byte counts as a clear bit, and with no bit set the status
        // stays.
        if (IdBitAt(*this, packet, 1).value_or(false))
            SetStatus(bsPressed);
        else if (IdBitAt(*this, packet, 2).value_or(false))
            SetStatus(bsReleased);
        else if (IdBitAt(*this, packet, 3).value_or(false))
            SetStatus(bsLongPressed);
        break;
    case CmdInputSwitchStatus: {
        const auto on = IdBitAt(*this, packet, 1);
        if (!on)
            return;
        // Assigned directly instead of through SetStatus, so that listeners are notified once,
        // after the lock and program-step flags below are up to date too.
        m_status = *on ? bsPressed : bsReleased;
        if (const auto locked = IdBitAt(*this, packet, 2))
            m_locked = *locked;
        // The bit reports program steps being off, hence the negation. As with the lock, a missing
        // byte keeps the earlier state.
        if (const auto programsOff = IdBitAt(*this, packet, 3))
            m_programStepsEnabled = !*programsOff;
        Changed();
        break;
    }
    default:
        break;
    }
}

void TAnalogAlarmOutput::Reset()
{
    TChannel::Reset();
    // Frees the conditions, so pointers obtained from Add or GetItem are invalid from here on.
    m_conditions.Clear();
    m_programStepsEnabled = true;
    m_locked = false;
}

// TAnalogInChannel

TAnalogInChannel::TAnalogInChannel(TChannels *owner, int index)
    : TChannel(owner, static_cast<std::uint8_t>(9 + index), chAnalogIn), m_calibration(FactoryCalibration)
{
    SetActionType({atSubject, atInitiator});
}

TXAI4 *TAnalogInChannel::Parent() const
{
    return dynamic_cast<TXAI4 *>(GetParent());
}

void TAnalogInChannel::SetSensorMode(TSensorMode mode)
{
    // m_sensorMode is not changed here; it follows when the module reports its mode in a
    // CmdTemperatureSensorStatus frame.
    SendSensorMode(mode);
}

bool TAnalogInChannel::GetReceivedCalibrationData() const
{
    return std::all_of(m_calibrationRecv.begin(), m_calibrationRecv.end(), [](bool received) { return received; });
}

int TAnalogInChannel::GetHighestRaw() const
{
    // A raw-data frame can store a type above 3, so the index is checked before the table is read.
    return m_sensorType < std::size(HighestRawOf) ? HighestRawOf[m_sensorType] : 0;
}

double TAnalogInChannel::RawToMeasurement(int raw) const
{
    // The leading :: reaches the free function, which this member's name would otherwise hide.
    return ::RawToMeasurement(m_sensorType, raw);
}

int TAnalogInChannel::MeasurementToRaw(double value) const
{
    // An unknown sensor type has step 0 and must not reach the division. With step 0.25, a value
    // of 10.1 gives 40.4 and so raw 40.
    const double step = GetSensorTypeStep(m_sensorType);
    if (step == 0)
        return 0;
    return static_cast<int>(std::nearbyint(value / step));
}

double TAnalogInChannel::RawToValue(int raw, int offset) const
{
    return static_cast<double>(m_analogData.RawToValue(raw, offset));
}

int TAnalogInChannel::GetAutoSendParameter(int kind) const
{
    switch (kind) {
    case 3:
        return m_autoSendSleepTimeInterval;
    case 8:
        return 4;
    default:
        return 0;
    }
}

void TAnalogInChannel::SetAutoSendParameter(int kind, int value)
{
    if (kind == 3)
        m_autoSendSleepTimeInterval = value;
}

void TAnalogInChannel::Send(std::initializer_list<std::uint8_t> data)
{
    // Without a module or an assigned address the frame is dropped silently; callers get no sign
    // of it.
    const TModule *module = GetParent();
    if (!module || module->GetMainAddress() == TBusAddresses::Unassigned)
        return;
    SendPacket(MakeFrame(ppLow, module->GetMainAddress(), data));
}

void TAnalogInChannel::SendSensorType()
{
    Send({CmdSetTemperature, GetInternalId(), SensorTypeSetting, m_sensorType});
}

void TAnalogInChannel::SendSleepTime()
{
    // High byte first, unlike the calibration words: 300 (0x012C) goes out as 0x01, 0x2C.
    Send({CmdSetDefaultSleepTime, GetInternalId(), GetByte1(m_sleepTime), GetByte0(m_sleepTime)});
}

void TAnalogInChannel::RequestSensorReadout()
{
    Send({CmdTemperatureRequest, GetInternalId(), 0x00});
}

void TAnalogInChannel::RequestCalibrationData()
{
    // One request per word; the answers arrive separately through HandlePacket. Received flags set
    // earlier are not cleared here.
    for (int i = 0; i < CalibrationWordCount; ++i)
        Send({CmdSensorConfigRequest, GetInternalId(), static_cast<std::uint8_t>(i)});
}

void TAnalogInChannel::ReceiveCalibrationData(int index, int value)
{
    // at() throws for an index outside 0..10, before the received flag is touched.
    m_calibration.at(static_cast<size_t>(index)) = value;
    m_calibrationRecv.at(static_cast<size_t>(index)) = true;
}

void TAnalogInChannel::CheckCalibrationData() const
{
    for (int i = 0; i < CalibrationWordCount; ++i) {
        // SetCalibrationData accepts any int, but a frame carries two bytes: 70000 would arrive as
        // 4464.
        const int word = m_calibration[static_cast<size_t>(i)];
        if (word < 0 || word > 0xFFFF)
            throw Exception(QStringLiteral("Calibration word %1 of %2 (%3) is outside 0..65535")
                                .arg(i)
                                .arg(GetCaption())
                                .arg(word));
    }
}

void TAnalogInChannel::SendCalibrationData()
{
    // Checking every word before the first frame keeps a bad one from leaving the module with a
    // partly updated set.
    CheckCalibrationData();
    for (int i = 0; i < CalibrationWordCount; ++i) {
        const int word = m_calibration[static_cast<size_t>(i)];
        // Low byte first: 4062 (0x0FDE) is sent as 0xDE, 0x0F.
        Send({CmdSetTemperature, GetInternalId(), static_cast<std::uint8_t>(i), GetByte0(word), GetByte1(word)});
    }
}

void TAnalogInChannel::SendSensorMode(TSensorMode mode)
{
    if (mode >= std::size(SensorModeCommands))
        throw Exception(QStringLiteral("Sensor mode %1 is outside 0..3").arg(static_cast<int>(mode)));
    Send({SensorModeCommands[mode], GetInternalId(), 0x00, 0x00});
}

void TAnalogInChannel::HandlePacket(const TPacket &packet)
{
    TChannel::HandlePacket(packet);
    // An absent byte 1 compares unequal to the id, so frames too short to name an input are
    // dropped here as well.
    if (!packet.HasCommand() || DataByte(packet, 1) != GetInternalId())
        return;
    switch (packet.GetCommand()) {
    case CmdSensorRawData:
        if (!HasData(packet, 6))
            return;
        m_sensorType = DataAt(packet, 2);
        // High byte first: 0x01, 0x86, 0xA0 gives 100000. Three bytes cannot make the result
        // negative.
        m_currentValue = DataAt(packet, 3) << 16 | DataAt(packet, 4) << 8 | DataAt(packet, 5);
        m_currentValueRead = true;
        Changed();
        break;
    case CmdTemperatureSensorStatus: {
        const auto flags = DataByte(packet, 2);
        if (!flags)
            return;
        // For example, flags 0x61 mean sensor type 1, mode 2, locked, and program steps enabled
        // because bit 7 is clear.
        m_sensorType = *flags & 0x03;
        m_sensorMode = static_cast<TSensorMode>((*flags >> 4) & 0x03);
        m_locked = (*flags & 0x40) != 0;
        m_programStepsEnabled = (*flags & 0x80) == 0;
        if (const auto interval = DataByte(packet, 5))
            m_autoSendInterval = *interval;
        Changed();
        break;
    }
    case CmdSensorConfigStatus: {
        const auto index = DataByte(packet, 2);
        if (!index)
            return;
        // The range check must come before ReceiveCalibrationData, which throws on a larger index.
        // Such an index stores nothing but still notifies.
        if (*index < CalibrationWordCount) {
            if (!HasData(packet, 5))
                return;
            ReceiveCalibrationData(*index, DataAt(packet, 3) | DataAt(packet, 4) << 8);
        }
        Changed();
        break;
    }
    default:
        break;
    }
}

void TAnalogInChannel::AfterLoad()
{
    TChannel::AfterLoad();
    SendSensorType();
    SendSleepTime();
}

void TAnalogInChannel::Reset()
{
    TChannel::Reset();
    m_currentValue = 0;
    // Marks the zero above as a placeholder until the next raw-data frame.
    m_currentValueRead = false;
    m_sensorType = stVoltage;
    m_sensorMode = smSafe;
    m_autoSendInterval = 4;
    m_autoSendSleepTimeInterval = 60;
    m_sleepTime = 1;
    m_unitCharacter = QStringLiteral("Unit");
    m_modes.fill(0);
    for (int m = 0; m < ModeCount; ++m)
        m_modeNames[static_cast<size_t>(m)] = QCoreApplication::translate("TXAI4", "Mode %1").arg(m + 1);
    m_locked = false;
    m_programStepsEnabled = true;
    m_analogData.Clear();
    // Clear empties only the curve's lists, so the offset needs its own reset.
    m_analogData.SetCalibrationOffset(0);
}

// TAnalogOutChannel

TAnalogOutChannel::TAnalogOutChannel(TChannels *owner, int index)
    : TChannel(owner, static_cast<std::uint8_t>(13 + index), chAnalogOut)
{
    // The empty set gives these outputs neither the subject nor the initiator role that the other
    // two channel kinds have.
    SetActionType({});
}

// TAnalogInChannels

bool TAnalogInChannels::IsAnyConfigured() const
{
    // Stops at the first input with more than one configuration point; an empty list gives false.
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->GetIsConfigured())
            return true;
    return false;
}
