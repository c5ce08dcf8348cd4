/*
 * Turns blind status frames into channel state and converts second-generation positions between
 * percent and the module's travel scale. DirectionFor filters a status by Id for both classes; the
 * handler then stores what it accepts and calls Changed, while other commands pass to TChannel.
 * The conversions express Unwind and Collapse as shares of GetRunningSeconds, so they depend on
 * Timeout too.
 */
#include "models/Blind.h"

#include "bus/BusCommands.h"
#include "bus/Packet.h"
#include "models/FrameData.h"

#include <algorithm>
#include <cmath>

namespace {

// One index of the travel time in seconds, as the module counts it.
constexpr double TimeoutUnit = 0.0131072;
// Seconds of travel per Timeout code.
constexpr double SecondsPerTimeoutCode = 1.31072;

int ClampPercent(double value)
{
    return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

// The direction byte (data byte 3) of a blind status for this Id; nothing
// for a status of another blind or one that ends before the direction.
std::optional<std::uint8_t> DirectionFor(const TPacket &packet, std::uint8_t id)
{
    // A missing byte 1 compares unequal to any id, so a frame too short to name a blind is dropped
    // here as well.
    if (DataByte(packet, 1) != id)
        return std::nullopt;
    return DataByte(packet, 3);
}

} // namespace

// TBlind

TBlind::TBlind(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chBlind)
{
    SetActionType({atSubject});
}

void TBlind::HandlePacket(const TPacket &packet)
{
    if (packet.GetCommand() != CmdBlindStatus) {
        TChannel::HandlePacket(packet);
        return;
    }
    const auto bits = DirectionFor(packet, GetId());
    if (!bits)
        return;
    // Channel 1 reads bits 0-1, channel 2 bits 2-3: byte 0x08 gives 2 (down) for channel 2. The
    // max keeps index 0 from producing a negative shift.
    const int shift = 2 * std::max(GetChannelIdx() - 1, 0);
    const int value = (*bits >> shift) & 3;
    if (value <= blDown)
        m_status = static_cast<TBlindStatus>(value);
    Changed();
}

// TBlind_V2

TBlind_V2::TBlind_V2(TChannels *owner, std::uint8_t id) : TChannel(owner, id, chBlindV2)
{
    SetActionType({atSubject});
}

int TBlind_V2::GetRunningSeconds() const
{
    const double seconds = std::nearbyint(m_timeout * SecondsPerTimeoutCode);
    // The result is at least 1, which lets DelayPercent divide by it.
    return seconds > 0 ? static_cast<int>(seconds) : DefaultRunningSeconds;
}

double TBlind_V2::DelayPercent(int seconds) const
{
    return static_cast<double>(seconds) / GetRunningSeconds() * 100;
}

int TBlind_V2::PositionToModule(int percent) const
{
    // The ends bypass the formula, which would stop short of them. With Timeout 23 (30 s), Unwind
    // 3 and Collapse 6 the shares are 10 and 20: 50 percent becomes 10 + 50 x 0.7 = 45, but 0
    // would become 10.
    if (percent == 0 || percent == 100)
        return ClampPercent(percent);
    const double unwind = DelayPercent(m_unwind);
    const double collapse = DelayPercent(m_collapse);
    return ClampPercent(std::nearbyint(unwind + percent * (1 - (unwind + collapse) / 100)));
}

int TBlind_V2::PositionFromModule(int value) const
{
    const double unwind = DelayPercent(m_unwind);
    const double collapse = DelayPercent(m_collapse);
    // These two tests also cover every value once the delays fill the whole travel, so the divisor
    // below stays above 0.
    if (value <= unwind)
        return 0;
    if (value >= 100 - collapse)
        return 100;
    return ClampPercent(std::nearbyint((value - unwind) / (1 - (unwind + collapse) / 100)));
}

std::uint16_t TBlind_V2::GetSpeedWord() const
{
    if (m_timeout <= 0)
        return 0;
    const double speed = std::floor(256 / (m_timeout * TimeoutUnit));
    return static_cast<std::uint16_t>(std::min(speed, 65535.0));
}

void TBlind_V2::HandlePacket(const TPacket &packet)
{
    if (packet.GetCommand() != CmdBlindStatus) {
        TChannel::HandlePacket(packet);
        return;
    }
    const auto direction = DirectionFor(packet, GetId());
    if (!direction)
        return;
    if (*direction <= blDown)
        m_status = static_cast<TBlindStatus>(*direction);
    if (const auto position = DataByte(packet, 5))
        m_position = *position;
    if (const auto state = DataByte(packet, 6)) {
        m_stateCode = *state;
        m_locked = *state == StateLocked;
    }
    if (const auto mode = DataByte(packet, 7))
        m_mode = *mode & 3;
    Changed();
}

void TBlind_V2::Reset()
{
    TChannel::Reset();
    m_slatsRotateTime = 0;
    m_timeout = DefaultTimeout;
    m_unwind = 0;
    m_collapse = 0;
}
