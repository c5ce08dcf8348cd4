#pragma once

// Shared by the motion detector and input module tests.

#include "ThermostatTesting.h"

#include "core/Channel.h"

// Counts the change notifications of one channel while it lives.
class ChannelCounter
{
public:
    explicit ChannelCounter(TChannel &channel) : m_channel(channel)
    {
        m_link.OnChange = [this](TChannel *) { ++Count; };
        m_channel.AddLink(&m_link);
    }
    ~ChannelCounter() { m_channel.RemoveLink(&m_link); }
    ChannelCounter(const ChannelCounter &) = delete;
    ChannelCounter &operator=(const ChannelCounter &) = delete;

    int Count = 0;

private:
    TChannel &m_channel;
    TChannelLink m_link;
};
