// The receivers as the simulator shows them.
//   XRX4 (768 bytes): a status request (0xFA 0xFF) is answered with the
//     receiver status 0xB4 kept under ReceiverStatusKey; [0xB5, 0x01] (learn
//     mode) with the transmitter it hears: [0xB6, kind, code 0-3] from
//     LearntTransmitterKey.
//   XRX8 (1024 bytes): a status request is answered with 0xED, data 7 the
//     learn state; [0xB5, n] with n 1-8 (learn on button n), 9 (stop) or 10
//     (erase all) reports n at once and, the job done, 0 right after it.
//   XIF8 (256 bytes): a status request is answered with the button status
//     0x00, then the infrared status 0xEB.

#include "support/SimModels.h"
#include "support/SimReceivers.h"

#include "core/Enums.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr std::uint8_t CmdReceiverStatus = 0xB4;
constexpr std::uint8_t CmdLearnMode = 0xB5;
constexpr std::uint8_t CmdTransmitter = 0xB6;
constexpr std::uint8_t CmdInputStatus = 0xED;
constexpr std::uint8_t CmdButtonStatus = 0x00;
constexpr std::uint8_t CmdInfraredStatus = 0xEB;

bool IsStatusRequest(const Module &module, const Frame &frame)
{
    return frame.address == module.MainAddress() && frame.data.size() >= 2 && frame.data[1] == 0xFF;
}

// The kept bytes under Key, set to Initial when there are none.
Bytes &Kept(Module &module, std::uint32_t key, const Bytes &initial)
{
    const auto found = module.kept.find(key);
    if (found != module.kept.end())
        return found->second;
    return module.kept[key] = initial;
}

// Command followed by the kept bytes.
Bytes Report(std::uint8_t command, const Bytes &kept)
{
    Bytes data(kept.size() + 1);
    data[0] = command;
    std::copy(kept.begin(), kept.end(), data.begin() + 1);
    return data;
}

void SetUpXRX4(Module &module)
{
    SizeMemory(module, 768);
    Kept(module, ReceiverStatusKey, Bytes(6, 0x00));
    Kept(module, LearntTransmitterKey, {0x01, 0xA1, 0xB2, 0xC3, 0xD4});
    module.handlers[CmdStatusRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (IsStatusRequest(m, frame))
            sim.Answer(m, Report(CmdReceiverStatus, m.kept[ReceiverStatusKey]));
    };
    module.handlers[CmdLearnMode] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress() && frame.data.size() >= 2 && frame.data[1] == 0x01)
            sim.Answer(m, Report(CmdTransmitter, m.kept[LearntTransmitterKey]));
    };
}

void ReportLearnState(Installation &sim, Module &m, std::uint8_t state)
{
    m.kept[LearnStateKey] = {state};
    sim.Answer(m, {CmdInputStatus, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, state});
}

void SetUpXRX8(Module &module)
{
    SizeMemory(module, 1024);
    Kept(module, LearnStateKey, {0x00});
    module.handlers[CmdStatusRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (IsStatusRequest(m, frame))
            ReportLearnState(sim, m, m.kept[LearnStateKey].at(0));
    };
    module.handlers[CmdLearnMode] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2 || frame.data[1] < 1 || frame.data[1] > 10)
            return;
        ReportLearnState(sim, m, frame.data[1]);
        ReportLearnState(sim, m, 0x00);
    };
}

void SetUpXIF8(Module &module)
{
    SizeMemory(module, 256);
    Kept(module, IrButtonStatusKey, Bytes(3, 0x00));
    Kept(module, IrModuleStatusKey, {0x00});
    module.handlers[CmdStatusRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (!IsStatusRequest(m, frame))
            return;
        sim.Answer(m, Report(CmdButtonStatus, m.kept[IrButtonStatusKey]));
        sim.Answer(m, Report(CmdInfraredStatus, m.kept[IrModuleStatusKey]));
    };
}

} // namespace

void SetUpReceivers(Module &module)
{
    if (module.type == XRX4 + 1)
        SetUpXRX4(module);
    else if (module.type == XRX8 + 1)
        SetUpXRX8(module);
    else if (module.type == XIF8 + 1)
        SetUpXIF8(module);
}

} // namespace sim
