// The second-generation push-button modules, the seven-input module and the
// keypad family as the simulator shows them: 1024 bytes of memory; a status
// request (0xFA 0xFF) answered by the input status 0xED kept under
// InputStatusKey (all clear until a test sets it); 0xBD asks for the energy
// counters of its mask (data 1), each answered with 0xBE: the counter index
// with 10 pulses per unit, the value last set by 0xAD (0 when none) and a
// period of one second; a third byte other than 0 is the new auto-send
// interval, kept in memory at 248; 0xF5 (clear the LEDs) is kept under its command.
// 0xB3 selects the active program (data 1, 0-3): it goes into bits 1-0 of
// the program byte of the status (data 6 of 0xED), which is sent at once.

#include "support/SimModels.h"

namespace sim {

namespace {

constexpr std::uint8_t CmdInputStatus = 0xED;
constexpr std::uint8_t CmdEnergyCounterRequest = 0xBD;
constexpr std::uint8_t CmdEnergyCounterStatus = 0xBE;
constexpr std::uint8_t CmdClearLeds = 0xF5;
constexpr std::uint8_t CmdSelectProgram = 0xB3;
// Position of the program byte within the kept status (data 6 of 0xED).
constexpr size_t ProgramStatusByte = 5;
constexpr std::uint8_t SimPulses = 10;
constexpr size_t AutoSendIntervalAddress = 248;

} // namespace

void SetUpPushButtonsV2(Module &module)
{
    SizeMemory(module, 1024);
    if (module.kept.find(InputStatusKey) == module.kept.end())
        module.kept[InputStatusKey] = Bytes(7, 0x00);
    const auto answerStatus = [](Installation &sim, Module &m) {
        Bytes answer{CmdInputStatus};
        const Bytes &state = m.kept[InputStatusKey];
        answer.insert(answer.end(), state.begin(), state.end());
        sim.Answer(m, answer);
    };
    module.handlers[0xFA] = [answerStatus](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2 || frame.data[1] != 0xFF)
            return;
        answerStatus(sim, m);
    };
    module.handlers[CmdSelectProgram] = [answerStatus](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() != 2 || frame.data[1] > 3)
            return;
        Bytes &state = m.kept[InputStatusKey];
        if (state.size() <= ProgramStatusByte)
            state.resize(ProgramStatusByte + 1, 0x00);
        state[ProgramStatusByte] = static_cast<std::uint8_t>((state[ProgramStatusByte] & ~0x03) | frame.data[1]);
        answerStatus(sim, m);
    };
    KeepEnergyCounterValues(module);
    module.handlers[CmdEnergyCounterRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2)
            return;
        if (frame.data.size() >= 3 && frame.data[2] != 0 && m.memory.size() > AutoSendIntervalAddress)
            m.memory[AutoSendIntervalAddress] = frame.data[2];
        for (std::uint8_t index = 0; index < 4; ++index) {
            if ((frame.data[1] >> index & 1) == 0)
                continue;
            // [0xAD, index, 0, count high .. low] was kept as [0, count].
            Bytes count(4, 0x00);
            const auto it = m.kept.find(EnergyCounterKey(index));
            if (it != m.kept.end() && it->second.size() >= 5)
                count.assign(it->second.begin() + 1, it->second.begin() + 5);
            Bytes answer{CmdEnergyCounterStatus, static_cast<std::uint8_t>(SimPulses << 2 | index)};
            answer.insert(answer.end(), count.begin(), count.end());
            answer.push_back(0x00);
            answer.push_back(0x01);
            sim.Answer(m, answer);
        }
    };
    module.handlers[CmdClearLeds] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress() && frame.data.size() >= 2)
            m.kept[CmdClearLeds] = Bytes(frame.data.begin() + 1, frame.data.end());
    };
}

} // namespace sim
