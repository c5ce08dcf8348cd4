// Blind modules of the simulated installation. Each blind keeps its
// direction (0 halt, 1 up, 2 down), position, state code and mode under
// BlindStateKey(i), and reports them in the blind status 0xEC when it is
// asked for its status and after every move:
//   first generation (Id 0x03, 0x0C): [0xEC, Id, 0x00, direction << 2i]
//   second generation (Id 0x01, 0x02): [0xEC, Id, 0x00, direction, 0x00,
//       position, state code, module switches (first blind) | mode]
// The blind mode command [0xB3, Id bits, mode] sets the mode of the blinds named.

#include "support/SimBlinds.h"

#include "core/Enums.h"

namespace sim {

namespace {

enum : std::uint8_t { Halt = 0, Up = 1, Down = 2 };

bool SecondGeneration(const Module &module)
{
    return module.type == XSH1B + 1 || module.type == XSH2B + 1 || module.type == XSH1C + 1;
}

int BlindCount(const Module &module)
{
    return module.type == XSH2 + 1 || module.type == XSH2B + 1 ? 2 : 1;
}

std::uint8_t BlindId(const Module &module, int i)
{
    return static_cast<std::uint8_t>(SecondGeneration(module) ? 1 << i : 3 << (2 * i));
}

Bytes &State(Module &module, int i)
{
    Bytes &state = module.kept[BlindStateKey(i)];
    if (state.size() < 4)
        state = {Halt, 0, 0, 0};
    return state;
}

void ReportBlind(Installation &installation, Module &module, int i)
{
    const Bytes &state = State(module, i);
    const std::uint8_t id = BlindId(module, i);
    if (!SecondGeneration(module)) {
        installation.Answer(module, {0xEC, id, 0x00, static_cast<std::uint8_t>(state[0] << (2 * i))});
        return;
    }
    const auto found = module.kept.find(BlindSwitchesKey);
    const std::uint8_t switches = i == 0 && found != module.kept.end() && !found->second.empty() ? found->second[0] : 0;
    installation.Answer(module, {0xEC, id, 0x00, state[0], 0x00, state[1], state[2],
                                 static_cast<std::uint8_t>((switches & 0xFC) | (state[3] & 3))});
}

// Every blind named by Mask, in order.
template <typename F>
void ForBlinds(Module &module, std::uint8_t mask, F f)
{
    for (int i = 0; i < BlindCount(module); ++i)
        if (mask & BlindId(module, i))
            f(i);
}

void Move(Installation &installation, Module &module, const Frame &frame)
{
    if (frame.data.size() < 2)
        return;
    const std::uint8_t command = frame.data[0];
    ForBlinds(module, frame.data[1], [&](int i) {
        Bytes &state = State(module, i);
        if (command == 0x04) {
            state[0] = Halt;
        } else if (command == 0x05) {
            state[0] = Up;
            state[1] = 0;
        } else if (command == 0x06) {
            state[0] = Down;
            state[1] = 100;
        } else if (command == 0x1C && frame.data.size() >= 3) {
            state[0] = frame.data[2] < state[1] ? Up : Down;
            state[1] = frame.data[2];
        }
        ReportBlind(installation, module, i);
    });
}

void StatusRequest(Installation &installation, Module &module, const Frame &frame)
{
    if (frame.data.size() < 2)
        return;
    const std::uint8_t id = frame.data[1];
    for (int i = 0; i < BlindCount(module); ++i)
        if (id == 0xFF || (id & BlindId(module, i)))
            ReportBlind(installation, module, i);
}

void SetUpBlinds(Module &module)
{
    module.handlers[0xFA] = StatusRequest;
    for (std::uint8_t command : {0x04, 0x05, 0x06, 0x1C})
        module.handlers[command] = Move;
}

} // namespace

void SetUpFirstGenerationBlinds(Module &module)
{
    // The first generation tells its build in data bytes 3 and 4 of its type answer.
    module.typeAnswer = Bytes{0xFF, module.type, 0x00, static_cast<std::uint8_t>(module.build >> 8),
                              static_cast<std::uint8_t>(module.build)};
    SizeMemory(module, module.type == XSH2 + 1 && module.build >= 2069 ? 512 : module.type == XSH2 + 1 ? 256 : 128);
    SetUpBlinds(module);
}

void SetUpSecondGenerationBlinds(Module &module)
{
    SizeMemory(module, module.type == XSH2B + 1 ? 512 : 384);
    SetUpBlinds(module);
    module.handlers[0xB3] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 3)
            return;
        ForBlinds(m, frame.data[1], [&](int i) { State(m, i)[3] = frame.data[2] & 3; });
    };
}

} // namespace sim
