#pragma once

// What the soft-reset and bootloader tests share: a bus engine online over a
// real pseudo-terminal to the simulated installation, modules made in pairs
// (the project's object and the installation's module with its bootloader),
// and the frames the installation heard, as data bytes.

#include "app/DialogTesting.h"
#include "HearAllSent.h"
#include "core/Brindo.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "support/SimBootloader.h"
#include "support/SimModels.h"

#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BootRig
{
public:
    BootRig()
    {
        engine = std::make_unique<TBrindo>();
        m_heard.OnPacketReceived = [this](TCustomBus *, const TPacket &packet) {
            sim::Bytes data;
            for (int i = 0; i < packet.GetDataSize(); ++i)
                data.push_back(packet.GetData(i));
            m_engineHeard.push_back({packet.GetAddress(), std::move(data)});
        };
        engine->BusWrapper().AddLink(&m_heard);
    }
    ~BootRig()
    {
        if (engine)
            engine->BusWrapper().RemoveLink(&m_heard);
        engine.reset();
    }

    // Waits until the installation has heard every frame the engine sent.
    bool HearAllSent() { return ::HearAllSent(engine->BusWrapper(), bus.installation); }

    // Puts Frames on the wire as answers of Module (from its main address
    // or From) and waits until the engine has heard the last of them (the
    // line keeps their order), has run what they posted, and the
    // installation has heard what the engine sent by then: what the engine
    // made of them can be checked without a fixed wait.
    bool AnswerAndSettle(const sim::Module &module, const std::vector<sim::Bytes> &frames,
                         std::optional<std::uint8_t> from = {})
    {
        if (frames.empty())
            return true;
        const std::pair<std::uint8_t, sim::Bytes> last{from.value_or(module.MainAddress()), frames.back()};
        const auto count = [this, &last] { return std::count(m_engineHeard.begin(), m_engineHeard.end(), last); };
        const auto before = count();
        for (const sim::Bytes &data : frames)
            bus.installation.Answer(module, data, from);
        if (!sim::SpinUntil([&] { return count() > before; }))
            return false;
        QObject guard;
        bool posted = false;
        QTimer::singleShot(0, &guard, [&posted] { posted = true; });
        return sim::SpinUntil([&] { return posted; }) && HearAllSent();
    }

    void Connect() { bus.Connect(*engine); }
    // The link dies and comes back on a fresh pseudo-terminal.
    void Reconnect()
    {
        bus.installation.KillLinks();
        ASSERT_TRUE(sim::SpinUntil([&] { return !engine->GetOnline(); }, 5000));
        engine->BusWrapper().SetBus(nullptr);
        Connect();
    }

    // The project's module of Type at Address, as a scan finds it.
    TModule *AddModule(TModuleType type, std::uint8_t address, int build = 0x1400)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        EXPECT_NE(module, nullptr);
        module->SetMainAddress(address);
        module->SetSerial(0x2000 + address);
        module->SetBuild(build);
        module->SetDetected(true);
        TModule *raw = module.release();
        engine->Modules().Add(raw);
        return raw;
    }

    // The installation's module of Type at Address with a bootloader of the
    // processors given (none: the module has no bootloader).
    sim::Module &AddSimModule(TModuleType type, std::uint8_t address, std::vector<sim::BootProcessor> processors,
                              int build = 0x1400)
    {
        sim::Module m = sim::MakeModule(type, {address}, static_cast<std::uint16_t>(0x2000 + address),
                                        static_cast<std::uint16_t>(build));
        if (!processors.empty()) {
            m.bootloader.emplace();
            m.bootloader->processors = std::move(processors);
        }
        return bus.installation.AddModule(std::move(m));
    }

    // Data bytes of every non-RTR frame the installation heard for Address
    // whose command is one of Commands (all when empty).
    std::vector<sim::Bytes> HeardAt(std::uint8_t address, std::initializer_list<int> commands = {}) const
    {
        std::vector<sim::Bytes> frames;
        for (const sim::LoggedFrame &f : bus.installation.Received()) {
            if (f.frame.rtr || f.frame.data.empty() || f.frame.address != address)
                continue;
            if (commands.size() && std::find(commands.begin(), commands.end(), f.frame.data[0]) == commands.end())
                continue;
            frames.push_back(f.frame.data);
        }
        return frames;
    }
    std::vector<sim::LoggedFrame> HeardFrames(std::uint8_t address) const
    {
        std::vector<sim::LoggedFrame> frames;
        for (const sim::LoggedFrame &f : bus.installation.Received())
            if (f.frame.address == address)
                frames.push_back(f);
        return frames;
    }
    size_t RtrRequests(std::uint8_t address) const
    {
        size_t n = 0;
        for (const sim::LoggedFrame &f : bus.installation.Received())
            n += f.frame.rtr && f.frame.data.empty() && f.frame.address == address;
        return n;
    }

    sim::Installation &installation() { return bus.installation; }

    TPtyInstallation bus;
    std::unique_ptr<TBrindo> engine;

private:
    // The frames the engine heard: sender and data bytes.
    TBusLink m_heard;
    std::vector<std::pair<std::uint8_t, sim::Bytes>> m_engineHeard;
};
