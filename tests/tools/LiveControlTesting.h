#pragma once

// What the live-control tests share: a project whose modules are real model
// classes, connected over a real pseudo-terminal to brindo-sim, where the
// same modules answer as their families do and the outputs log the commands
// they take (sim::LiveControl); the frames the simulator decoded, as text;
// and the errors the windows report.

#include "app/DialogTesting.h"
#include "app/project/Project.h"
#include "bus/Diagnostics.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "support/SimLiveControl.h"
#include "support/SimModels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

namespace livecontrol {

using Frames = std::vector<std::string>;

// "F8 10: 02 05": priority, address and data as the simulator decoded them.
inline std::string Describe(const sim::Frame &frame)
{
    char head[16];
    std::snprintf(head, sizeof head, "%02X %02X:", frame.priority, frame.address);
    std::string text = head;
    for (std::uint8_t b : frame.data) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", b);
        text += byte;
    }
    return text;
}

// Records what the windows report at the boundary of their handlers.
class TReportedErrors
{
public:
    TReportedErrors() : m_previous(SetExceptionReporter([this](const QString &message) { m_messages << message; })) {}
    ~TReportedErrors() { SetExceptionReporter(m_previous); }
    QStringList Take() { return std::exchange(m_messages, {}); }

private:
    QStringList m_messages;
    TExceptionReporter m_previous;
};

// A module of Type at Main (its other addresses follow) in Project and in
// Installation, with its family's behaviour there. The project's module
// reads the simulated one's type answer, so that a scan finds it the same.
inline TModule *AddModule(TBrindo &project, sim::Installation &installation, TModuleType type, std::uint8_t main,
                          int build = 0x1800)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    TBusAddresses &addresses = module->Addresses();
    std::vector<std::uint8_t> simAddresses;
    for (int i = 0; i < addresses.GetCount(); ++i) {
        addresses.StoreAddress(i, static_cast<std::uint8_t>(main + i));
        simAddresses.push_back(static_cast<std::uint8_t>(main + i));
    }
    const auto serial = static_cast<std::uint16_t>(0x2000 + main);
    module->SetBuild(build);
    const sim::Module &simulated =
        installation.AddModule(sim::MakeModule(type, simAddresses, serial, static_cast<std::uint16_t>(build)));
    TPacket answer;
    answer.SetPriority(ppLow);
    answer.SetAddress(main);
    const sim::Bytes data = simulated.TypeAnswerData();
    answer.SetDataSize(static_cast<std::uint8_t>(data.size()));
    for (size_t i = 0; i < data.size(); ++i)
        answer.SetData(static_cast<int>(i), data[i]);
    module->DispatchPacket(answer);
    TModule *raw = module.get();
    project.Modules().Add(module.release());
    return raw;
}

// The project and the installation behind the pseudo-terminal.
class TLiveSite
{
public:
    TLiveSite() = default;
    ~TLiveSite()
    {
        // The windows go before the project (the tests free them); the bus
        // before the installation.
        project.BusWrapper().CloseBus();
    }

    // A module of Type at Main (its other addresses follow) in the project
    // and in the installation, with its family's behaviour there.
    template <typename T = TModule>
    T *Add(TModuleType type, std::uint8_t main, int build = 0x1800)
    {
        return dynamic_cast<T *>(AddModule(project, installation(), type, main, build));
    }

    void Connect() { bus.Connect(project); }
    sim::Installation &installation() { return bus.installation; }
    sim::Module &SimModule(std::uint8_t address) { return *installation().ModuleAt(address); }

    // Runs Operation and returns the frames the installation decoded for
    // it: Expected of them, and anything more that came right behind.
    Frames Received(const std::function<void()> &operation, size_t expected)
    {
        installation().ClearLogs();
        outputs.ClearLog();
        operation();
        installation().WaitForReceived(expected, 3000);
        sim::SpinUntil([] { return false; }, 40);
        return Decoded();
    }
    // What the installation decoded since the logs were cleared.
    Frames Decoded() const
    {
        Frames frames;
        for (const sim::LoggedFrame &logged : bus.installation.Received())
            frames.push_back(Describe(logged.frame));
        return frames;
    }
    // Runs the event loop until no frame came for a while.
    void Settle(int quietMs = 60)
    {
        size_t seen = 0;
        do {
            seen = installation().Received().size();
            sim::SpinUntil([] { return false; }, quietMs);
        } while (installation().Received().size() != seen);
    }

    TPtyInstallation bus;
    sim::LiveControl outputs{bus.installation};
    TProject project;
};

// The channel at Index of Module's list.
inline TChannel *ChannelAt(TModule *module, int index)
{
    return module->Channels().GetItem(index);
}

inline TChannelArray Array(std::initializer_list<TChannel *> channels)
{
    TChannelArray array;
    for (TChannel *channel : channels)
        array.Add(channel);
    return array;
}

// A click of the left button in the middle of Widget, as a person does; on
// the box of a check box or a radio button.
inline void Click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QPoint at = widget->rect().center();
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
        at.setX(std::min(at.x(), 8));
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

} // namespace livecontrol
