#pragma once

// Models and a transport for the tests of the bus engine, the scan and the
// memory transfer: a module of any type with a memory image of a chosen
// size that reads its serial number and build from its type answer, an
// engine whose detection creates such modules, and a transport that keeps
// what it is asked to send until the test writes it.

#include "bus/CustomBus.h"
#include "bus/Packet.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

class TEngineTestModule : public TModule, public IMasterClock
{
public:
    explicit TEngineTestModule(TModuleType type = XRL4, int memorySize = 64, bool dynamicAddress = false)
        : m_size(memorySize)
    {
        Init(type);
        SetDynamicAddress(dynamicAddress);
        ResetToDefaults();
    }

    int GetMemorySize() const override { return m_size; }
    void SetMemorySize(int size)
    {
        m_size = size;
        SetBuild(GetBuild());
    }
    // As the models read a type answer: serial number and build.
    void ModuleTypeReceived(const TPacket &packet) override
    {
        Handled << QStringLiteral("type");
        if (packet.GetDataSize() < 7)
            return;
        SetSerial(packet.GetData(2) * 256 + packet.GetData(3));
        if (const int build = packet.GetData(5) * 256 + packet.GetData(6); build != GetBuild())
            SetBuild(build);
    }
    void HandlePacket(const TPacket &packet) override
    {
        Handled << QStringLiteral("%1 %2").arg(packet.GetAddress(), 2, 16, QLatin1Char('0')).arg(packet.GetCommand(), 2, 16, QLatin1Char('0'));
        if (ThrowOnCommand >= 0 && packet.GetCommand() == ThrowOnCommand)
            throw std::runtime_error("model failed");
    }
    bool IsUnusedAddress(int address) const override { return Holes.count(address) > 0; }
    void DecodeMemory(int) override
    {
        ++Decodes;
        if (FailDecode)
            throw Exception(QStringLiteral("Bad image"));
    }

    bool GetMasterClock() const override { return MasterClock; }
    void SetMasterClock(bool value) override { MasterClock = value; }

    using TModule::SetDynamicAddress;

    QStringList Handled;
    std::set<int> Holes;
    int Decodes = 0;
    bool FailDecode = false;
    bool MasterClock = false;
    int ThrowOnCommand = -1;

private:
    int m_size;
};

// Detection creates TEngineTestModules: the memory size and dynamic address
// of each type come from the tables; types listed in Refused give nothing.
class TTestEngine : public TBrindo
{
public:
    std::unique_ptr<TModule> CreateDetectedModule(int ordinal) override
    {
        if (Refused.count(ordinal))
            return nullptr;
        const auto type = static_cast<TModuleType>(ordinal);
        const int size = MemorySizes.count(ordinal) ? MemorySizes[ordinal] : 64;
        auto module = std::make_unique<TEngineTestModule>(type, size, Dynamic.count(ordinal) > 0);
        if (Holes.count(ordinal))
            module->Holes = Holes[ordinal];
        return module;
    }

    TEngineTestModule *ModuleAt(int index) { return static_cast<TEngineTestModule *>(Modules().GetItem(index)); }
    TEngineTestModule *Add(std::unique_ptr<TEngineTestModule> module)
    {
        TEngineTestModule *m = module.release();
        Modules().Add(m);
        return m;
    }

    std::map<int, int> MemorySizes;
    std::set<int> Dynamic;
    std::set<int> Refused;
    std::map<int, std::set<int>> Holes;
};

// Keeps every queued frame with its callback; the test writes them.
class TRecordingBus : public TCustomBus
{
public:
    struct TQueued
    {
        TPacket packet;
        TPacketEvent callback;
    };

    TRecordingBus() : TCustomBus(cnDirectCable) {}
    ~TRecordingBus() override { DisconnectQuietly(); }

    void Open() override
    {
        connected = true;
        DoConnected();
        DoReady();
    }
    void Close() override { connected = false; }
    bool GetConnected() const override { return connected; }
    void QueuePacket(const TPacket &packet, int, int, const TPacketEvent &callback) override
    {
        queued.push_back({packet, callback});
    }
    void WritePacket(TPacket &packet) override
    {
        TPacket::TFrame frame;
        packet.BuildFrame(frame);
        DoPacketSent(packet);
    }
    void ClearQueue() override { queued.clear(); }

    // Writes the oldest queued frame and runs its callback.
    bool WriteNext()
    {
        if (queued.empty())
            return false;
        TQueued q = queued.front();
        queued.erase(queued.begin());
        WritePacket(q.packet);
        if (q.callback)
            q.callback(this, q.packet);
        return true;
    }
    void Receive(const TPacket &packet)
    {
        TPacket copy(packet);
        TPacket::TFrame frame;
        copy.BuildFrame(frame);
        FeedReceived(frame.data(), copy.GetFrameLength());
    }

    bool connected = false;
    std::vector<TQueued> queued;
};

// A frame with the given address and data bytes (command first).
template <typename Bytes>
TPacket BusFrameOf(std::uint8_t address, const Bytes &data, TPacketPriority priority = ppLow)
{
    TPacket packet;
    packet.SetPriority(priority);
    packet.SetAddress(address);
    packet.SetDataSize(static_cast<std::uint8_t>(data.size()));
    int i = 0;
    for (std::uint8_t b : data)
        packet.SetData(i++, b);
    return packet;
}

inline TPacket BusFrame(std::uint8_t address, std::initializer_list<std::uint8_t> data, TPacketPriority priority = ppLow)
{
    return BusFrameOf(address, data, priority);
}

// The module-type answer of a module: type byte = ordinal + 1.
inline TPacket TypeAnswer(std::uint8_t address, TModuleType type, int serial, int build = 0x0100)
{
    return BusFrame(address, {0xFF, static_cast<std::uint8_t>(type + 1), static_cast<std::uint8_t>(serial >> 8),
                           static_cast<std::uint8_t>(serial), 0x00, static_cast<std::uint8_t>(build >> 8),
                           static_cast<std::uint8_t>(build), 0x00});
}
