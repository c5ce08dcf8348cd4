#pragma once

// A small model for the object-model tests: a module of any type with a
// memory image of a chosen size and channels that can be subject and
// initiator, recording what reaches them.

#include "bus/Packet.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "core/ModuleInterfaces.h"
#include "support/QStringPrinter.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

class TTestChannel : public TChannel
{
public:
    TTestChannel(TChannels *owner, std::uint8_t id, TChannelType type, QStringList *trace)
        : TChannel(owner, id, type), m_trace(trace)
    {
        SetActionType({atSubject, atInitiator});
    }

    void HandlePacket(const TPacket &packet) override
    {
        if (m_trace)
            *m_trace << QStringLiteral("channel %1 %2").arg(GetChannelIdx()).arg(packet.GetCommand(), 2, 16, QLatin1Char('0'));
    }
    void Reset() override
    {
        ++ResetCount;
        TChannel::Reset();
    }

    int ResetCount = 0;

private:
    QStringList *m_trace;
};

class TTestModule : public TModule
{
public:
    explicit TTestModule(TModuleType type = XRL4, int memorySize = 64, int channelCount = 4,
                         TChannelType channelType = chRelay)
        : m_size(memorySize)
    {
        Init(type);
        for (int i = 0; i < channelCount; ++i) {
            auto *channel = Channels().Add(
                std::make_unique<TTestChannel>(&Channels(), static_cast<std::uint8_t>(1u << i), channelType, &Trace));
            channel->InitCaption(QStringLiteral("Canal %1").arg(i + 1));
        }
        ResetToDefaults();
    }

    TTestChannel *Channel(int index) { return static_cast<TTestChannel *>(Channels().GetItem(index)); }

    int GetMemorySize() const override { return m_size; }
    void HandlePacket(const TPacket &packet) override { Record(QStringLiteral("HandlePacket"), packet); }
    void MemoryDataReceived(const TPacket &packet) override { Record(QStringLiteral("MemoryData"), packet); }
    void MemoryBlockReceived(const TPacket &packet) override { Record(QStringLiteral("MemoryBlock"), packet); }
    void ModuleTypeReceived(const TPacket &packet) override { Record(QStringLiteral("ModuleType"), packet); }
    void ModuleSubtypeReceived(const TPacket &packet) override
    {
        Record(QStringLiteral("ModuleSubtype"), packet);
        TModule::ModuleSubtypeReceived(packet);
    }
    void ModuleStatusReceived(const TPacket &packet) override { Record(QStringLiteral("ModuleStatus"), packet); }
    void SaveToMemory() override
    {
        ++SaveCount;
        TModule::SaveToMemory();
    }
    void EncodeMemory(int) override
    {
        for (const auto &[address, value] : Encoded)
            Memory().SetByte(address, value);
        if (FailEncode)
            throw Exception(QStringLiteral("Level out of range"));
    }
    void DropReferencesTo(const TModule &removed) override
    {
        // The shape of a panel's remote-sensor list.
        std::erase_if(RemoteChannels, [&removed](TChannel *c) { return c->GetParent() == &removed; });
    }
    void ChannelFreed(TChannel *channel) override
    {
        std::erase(RemoteChannels, channel);
        TModule::ChannelFreed(channel);
    }
    void WatchChannel(TChannel *channel)
    {
        RemoteChannels.push_back(channel);
        channel->FreeNotification(this);
    }

    using TModule::SetDynamicAddress;

    QStringList Trace;
    int SaveCount = 0;
    bool *DestroyedFlag = nullptr;
    ~TTestModule() override
    {
        if (DestroyedFlag)
            *DestroyedFlag = true;
    }
    std::vector<std::pair<int, std::uint8_t>> Encoded;
    bool FailEncode = false; // raises after the bytes of Encoded are in
    std::vector<TChannel *> RemoteChannels;

private:
    void Record(const QString &what, const TPacket &packet)
    {
        Trace << QStringLiteral("%1 %2").arg(what).arg(packet.GetCommand(), 2, 16, QLatin1Char('0'));
    }

    int m_size;
};

// A module with a clock.
class TTestClockModule : public TTestModule, public ITime
{
public:
    TTestClockModule() : TTestModule(XRX8, 16, 1), m_time(true) {}
    TTimeCollection &GetTime() override { return m_time; }

private:
    TTimeCollection m_time;
};

// An engine that keeps what the modules send and what it was told.
class TTestBrindo : public TBrindo
{
public:
    void SendPacket(const TPacket &packet) override { Sent.push_back(packet.Frame()); SentPackets.push_back(packet); }
    void DoModuleRemoved(TModule *module) override
    {
        Events << QStringLiteral("removed %1").arg(module->GetCaption());
        TBrindo::DoModuleRemoved(module);
    }
    void AttachModule(TModule *module) override
    {
        Events << QStringLiteral("attached %1").arg(module->GetCaption());
    }

    std::vector<TPacket::TFrame> Sent;
    std::vector<TPacket> SentPackets;
    QStringList Events;
};

// A frame with the given address and data bytes (command first). The bytes
// past the data (checksum, end byte) hold Poison, so a handler that reads
// beyond the data length sees values that would change its result.
inline TPacket MakePacket(std::uint8_t address, std::initializer_list<std::uint8_t> data,
                          TPacketPriority priority = ppLow, std::uint8_t poison = 0x00)
{
    TPacket packet;
    packet.SetDataSize(TPacket::MaxDataSize);
    for (int i = 0; i < TPacket::MaxDataSize; ++i)
        packet.SetData(i, poison);
    packet.Frame()[12] = poison;
    packet.Frame()[13] = poison;
    packet.SetPriority(priority);
    packet.SetAddress(address);
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    int i = 0;
    for (std::uint8_t b : data)
        packet.SetData(i++, b);
    return packet;
}

// A plain selection of the given channels, as the user interface makes them.
inline TChannelArray Select(std::initializer_list<TChannel *> channels)
{
    TChannelArray array;
    for (TChannel *c : channels)
        array.Add(c);
    return array;
}
