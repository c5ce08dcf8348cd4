// The edge-lit panels XEG1, XEG2, XEG4 and XEG2M of the simulated
// installation: memory of their size (1796 bytes, 1724 on XEG2M); a status
// request (0xFA 0xFF) answered by the 0xED status kept under InputStatusKey
// (seven data bytes). XEG2M also answers the light-level request
// [0xAA, 0x00] with [0xA9, high, low] of the level kept under
// EdgeLitLightKey, and takes live control's test mode [0xB5, value] (the
// value doubled: 2 on, 0 off) into bit 7 of status data 2.

#include "support/SimModels.h"

#include "core/Enums.h"

namespace sim {

namespace {

constexpr std::uint8_t CmdLightLevel = 0xA9;
constexpr std::uint8_t CmdLightRequest = 0xAA;
constexpr std::uint8_t CmdTestMode = 0xB5;
constexpr std::uint8_t CmdInputStatus = 0xED;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr size_t StatusSize = 7;
constexpr size_t TestModeByte = 1; // data 2
constexpr std::uint8_t TestModeBit = 0x80;

Bytes &Status(Module &module)
{
    Bytes &bytes = module.kept[InputStatusKey];
    if (bytes.size() < StatusSize)
        bytes.resize(StatusSize, 0x00);
    return bytes;
}

} // namespace

void SetUpEdgeLit(Module &module)
{
    const bool motion = module.type == XEG2M + 1;
    SizeMemory(module, motion ? 1724 : 1796);
    Status(module);
    module.handlers[CmdStatusRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2 || frame.data[1] != 0xFF)
            return;
        Bytes answer{CmdInputStatus};
        const Bytes &status = Status(m);
        answer.insert(answer.end(), status.begin(), status.end());
        sim.Answer(m, answer);
    };
    if (!motion)
        return;
    module.handlers[CmdLightRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2 || frame.data[1] != 0x00)
            return;
        Bytes &level = m.kept[EdgeLitLightKey];
        level.resize(2, 0x00);
        sim.Answer(m, {CmdLightLevel, level[0], level[1]});
    };
    module.handlers[CmdTestMode] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2)
            return;
        std::uint8_t &byte = Status(m)[TestModeByte];
        byte = static_cast<std::uint8_t>(frame.data[1] == 2 ? byte | TestModeBit : byte & ~TestModeBit);
    };
}

} // namespace sim
