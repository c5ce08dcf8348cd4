/*
 * Keeps the state of push-button channels in step with the frames that arrive from the bus. The
 * newer button class looks at each frame first, takes energy-counter and input-status commands
 * itself and passes the rest to its base, which passes what it doesn't know to TChannel. Handlers
 * find their button by testing the channel's Id bits in a data byte whose position gives the
 * meaning. Results are stored in the channel and announced through Changed. The views at the end
 * hand out the same channels, checked for their type.
 */
#include "core/PushButton.h"

#include "bus/BusCommands.h"
#include "bus/Exception.h"
#include "bus/Packet.h"
#include "core/Frame.h"
#include "core/Module.h"

namespace {

template <typename T>
T *TypedItem(const TSubChannels &view, int index)
{
    // The qualified call goes straight to the base's lookup; the views' own GetItem functions are
    // built on this helper. A null channel fails the cast as well and ends in the same exception.
    TChannel *channel = view.TSubChannels::GetItem(index);
    auto *typed = dynamic_cast<T *>(channel);
    if (!typed)
        throw Exception(QStringLiteral("Channel %1 of the view is not a push button").arg(index));
    return typed;
}

} // namespace

// TPushButton

TPushButton::TPushButton(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chPushButton)
{
    SetActionType({atInitiator});
}

void TPushButton::SetStatus(TPushButtonStatus value)
{
    // Setting the same status again is silent, so handlers that must announce every frame call
    // Changed themselves.
    if (value == m_status)
        return;
    m_status = value;
    Changed();
}

bool TPushButton::IdBitsSet(const TPacket &packet, int index) const
{
    if (index >= packet.GetDataSize())
        return false;
    // All Id bits must be present, not just one: Id 0x04 matches a byte of 0x06, whereas Id 0x06
    // doesn't match 0x04.
    return (packet.GetData(index) & GetId()) == GetId();
}

void TPushButton::HandlePacket(const TPacket &packet)
{
    switch (packet.GetCommand()) {
    case CmdButtonStatus:
        // Button status is command 0x00, so the frame must also confirm that it carries a command.
        if (packet.HasCommand())
            ButtonStatusReceived(packet);
        break;
    case CmdTemperatureSensorStatus:
        SensorStatusReceived(packet);
        break;
    default:
        TChannel::HandlePacket(packet);
        break;
    }
}

void TPushButton::ButtonStatusReceived(const TPacket &packet)
{
    // Pressed, then long pressed, then released: the last that applies wins.
    if (IdBitsSet(packet, 1))
        SetStatus(bsPressed);
    if (IdBitsSet(packet, 3))
        SetStatus(bsLongPressed);
    if (IdBitsSet(packet, 2))
        SetStatus(bsReleased);
    // Notifies for each button status frame, even one that names other buttons only, on top of
    // what SetStatus has announced.
    Changed();
}

void TPushButton::SensorStatusReceived(const TPacket &packet)
{
    const TModule *module = GetParent();
    // Only a module with exactly one address takes its button state from a sensor frame; otherwise
    // the status stays as it was.
    if (!module || module->Addresses().GetCount() != 1)
        return;
    SetStatus(IdBitsSet(packet, 3) ? bsPressed : bsReleased);
    Changed();
}

void TPushButton::Reset()
{
    TChannel::Reset();
    m_inverted = false;
}

// TPushButton_V2

TPushButton_V2::TPushButton_V2(TChannels *owner, std::uint8_t id) : TPushButton(owner, id)
{
    SetActionType({atSubject, atInitiator});
    m_buttonModeCapability = 7;
    // The constructor runs this class's reset, not an override's.
    TPushButton_V2::Reset();
}

TPushButton_V2::~TPushButton_V2() = default;

int TPushButton_V2::GetFirstChannelId() const
{
    return m_firstChannelId != 0 ? m_firstChannelId : GetInternalId();
}

int TPushButton_V2::GetSecondChannelId() const
{
    return m_secondChannelId != 0 ? m_secondChannelId : GetInternalId();
}

void TPushButton_V2::ResetChannelIds()
{
    m_buttonMode = 0;
    m_firstChannelId = GetChannelIdx();
    m_secondChannelId = GetChannelIdx();
}

void TPushButton_V2::CreatePowerSettings()
{
    // A repeated call keeps the existing object, so its values and the pointers given out by
    // GetPowerSettings stay valid.
    if (!m_powerSettings)
        m_powerSettings = std::make_unique<TPowerSettings>();
}

void TPushButton_V2::HandlePacket(const TPacket &packet)
{
    switch (packet.GetCommand()) {
    case CmdEnergyCounterStatus:
        HandleEnergyCounterStatus(packet);
        break;
    case CmdInputSwitchStatus:
        HandleInputStatus(packet);
        break;
    default:
        TPushButton::HandlePacket(packet);
        break;
    }
}

void TPushButton_V2::HandleInputStatus(const TPacket &packet)
{
    // A frame without the state byte says nothing about the button.
    if (!HasData(packet, 2))
        return;
    SetStatus(IdBitsSet(packet, 1) ? bsPressed : bsReleased);
    // Byte 4 is read only when present, since IdBitsSet returns false for a missing byte and would
    // unlock the button. A channel with coLocal keeps its own lock state.
    if (!GetOptions().Contains(coLocal) && packet.GetDataSize() > 4)
        m_locked = IdBitsSet(packet, 4);
    // The byte's sense is reversed, so without this size check a short frame would switch the
    // program steps on.
    if (packet.GetDataSize() > 5)
        m_programStepsEnabled = !IdBitsSet(packet, 5);
    Changed();
}

void TPushButton_V2::HandleEnergyCounterStatus(const TPacket &packet)
{
    if (packet.GetDataSize() < 8)
        return;
    const std::uint8_t channelByte = packet.GetData(1);
    // The low two bits hold the channel number less one, the upper six a pulse count. For 0x29
    // that is 1, so channel 2, and 10 pulses before the factor. Frames for other channels leave
    // here, before anything can raise.
    if ((channelByte & 3) != GetChannelIdx() - 1)
        return;
    if (!m_powerSettings)
        throw Exception(QStringLiteral("Energy counter status for channel %1, which counts no energy").arg(GetChannelIdx()));
    const std::int64_t pulses = std::int64_t{channelByte >> 2} * EnergyCounterFactor(m_powerSettings->Factor);
    // High byte first, joined as unsigned so that the shift into the top bit is well defined, then
    // read as signed: four bytes of 0xFF give -1.
    const std::int32_t counter = static_cast<std::int32_t>(
        (std::uint32_t{packet.GetData(2)} << 24) | (std::uint32_t{packet.GetData(3)} << 16)
        | (std::uint32_t{packet.GetData(4)} << 8) | packet.GetData(5));
    const int period = (packet.GetData(6) << 8) | packet.GetData(7);
    // Both are divisors below, and raising here leaves the stored settings untouched.
    if (pulses == 0 || period == 0)
        throw Exception(QStringLiteral("Energy counter status without pulses or period for channel %1")
                            .arg(GetChannelIdx()));
    // With 100 pulses and a period of 360 this gives 100, or 100000 once the kilowatt-hour unit
    // has scaled it.
    double power = 3600000.0 / double(pulses * period);
    if (m_powerSettings->UnitType == cuKilowattHour)
        power *= 1000;
    if (period == 0xFFFF)
        power = -power;
    m_powerSettings->Power = power;
    m_powerSettings->Energy = double(counter) / double(pulses);
    m_powerSettings->HasSynchronized = true;
    Changed();
}

bool TPushButton_V2::GetDisabled() const
{
    return TPushButton::GetDisabled() || GetResponseTime() == 4;
}

void TPushButton_V2::Reset()
{
    // The base reset comes first, then this class's defaults. The mode capability and
    // m_hasFeedback are not assigned here and keep their values.
    TPushButton::Reset();
    SetResponseTime(0);
    SetBacklight(true);
    m_buttonMode = 0;
    m_firstChannelId = GetChannelIdx();
    m_secondChannelId = GetChannelIdx();
    m_autoReset = false;
    m_feedbackDisabled = false;
    m_feedbackEvents = 7;
    m_locked = false;
    m_programStepsEnabled = true;
    if (m_powerSettings)
        m_powerSettings->SetDefaults();
    m_pirParams.Reset();
}

// Views

TPushButton *TPushButtons::GetItem(int index) const
{
    return TypedItem<TPushButton>(*this, index);
}

TPushButton_V2 *TPushButtons_V2::GetItem(int index) const
{
    return TypedItem<TPushButton_V2>(*this, index);
}

void TPushButtons_V2::SetBacklight(bool value)
{
    for (int i = 0; i < GetCount(); ++i)
        GetItem(i)->SetBacklight(value);
}
