// The analog module XAI4 of the simulated installation (2880 bytes). Per
// input (InternalId 9..12 in data 1) it
//   answers a readout request [E5, id, 00] with [A9, id, type, raw hi, mid, lo]
//   and keeps an auto-send interval [E5, id, interval];
//   answers [BA, id, i] with its calibration word i: [BB, id, i, lo, hi];
//   keeps the sensor type [E4, id, 11, type], calibration words
//   [E4, id, i, lo, hi] (i = 0..10), the sleep time [E3, id, hi, lo] and the
//   mode [DE | DD | DC | DB, id, 0, 0];
// and answers a status request [FA, FF] with its input switch status
// [ED, on, locked, off program, program byte, flags] and then one
// [EA, id, flags, 0, 0, interval] per input, flags bits 0-1 the type, 4-5
// the mode.

#include "support/SimAnalog.h"
#include "support/SimModels.h"

namespace sim {

namespace {

constexpr std::uint8_t FirstInput = 9;
constexpr int InputCount = 4;
constexpr int WordCount = 11;
constexpr std::uint8_t SensorTypeSetting = 0x11;

// The input index of data 1, or -1.
int InputOf(const Frame &frame)
{
    if (frame.data.size() < 2 || frame.data[1] < FirstInput || frame.data[1] >= FirstInput + InputCount)
        return -1;
    return frame.data[1] - FirstInput;
}

Bytes KeptOr(const Module &module, std::uint32_t key, Bytes fallback)
{
    const auto found = module.kept.find(key);
    return found == module.kept.end() ? fallback : found->second;
}

std::uint8_t KeptByte(const Module &module, std::uint32_t key, std::uint8_t fallback)
{
    return KeptOr(module, key, {fallback}).at(0);
}

} // namespace

void SetUpAnalogModule(Module &module)
{
    SizeMemory(module, 2880);
    for (int input = 0; input < InputCount; ++input)
        for (int word = 0; word < WordCount; ++word) {
            const int value = AnalogFactoryWord(input, word);
            module.kept[AnalogWordKey(input, word)] = {static_cast<std::uint8_t>(value & 0xFF),
                                                      static_cast<std::uint8_t>(value >> 8)};
        }
    module.handlers[0xE5] = [](Installation &installation, Module &m, const Frame &frame) {
        const int input = InputOf(frame);
        if (input < 0 || frame.data.size() != 3)
            return;
        if (frame.data[2] != 0x00) {
            m.kept[AnalogIntervalKey(input)] = {frame.data[2]};
            return;
        }
        Bytes data = {0xA9, frame.data[1], KeptByte(m, AnalogTypeKey(input), 0)};
        const Bytes raw = KeptOr(m, AnalogReadingKey(input), {0, 0, 0});
        data.insert(data.end(), raw.begin(), raw.end());
        installation.Answer(m, data);
    };
    module.handlers[0xBA] = [](Installation &installation, Module &m, const Frame &frame) {
        const int input = InputOf(frame);
        if (input < 0 || frame.data.size() != 3 || frame.data[2] >= WordCount)
            return;
        const Bytes word = m.kept.at(AnalogWordKey(input, frame.data[2]));
        installation.Answer(m, {0xBB, frame.data[1], frame.data[2], word[0], word[1]});
    };
    module.handlers[0xE4] = [](Installation &, Module &m, const Frame &frame) {
        const int input = InputOf(frame);
        if (input < 0 || frame.data.size() < 4)
            return;
        if (frame.data[2] == SensorTypeSetting)
            m.kept[AnalogTypeKey(input)] = {frame.data[3]};
        else if (frame.data[2] < WordCount && frame.data.size() == 5)
            m.kept[AnalogWordKey(input, frame.data[2])] = {frame.data[3], frame.data[4]};
    };
    module.handlers[0xE3] = [](Installation &, Module &m, const Frame &frame) {
        const int input = InputOf(frame);
        if (input >= 0 && frame.data.size() == 4)
            m.kept[AnalogSleepTimeKey(input)] = {frame.data[2], frame.data[3]};
    };
    // Safe, night, day, comfort.
    const std::uint8_t modeCommands[] = {0xDE, 0xDD, 0xDC, 0xDB};
    for (int mode = 0; mode < 4; ++mode)
        module.handlers[modeCommands[mode]] = [mode](Installation &, Module &m, const Frame &frame) {
            const int input = InputOf(frame);
            if (input >= 0)
                m.kept[AnalogModeKey(input)] = {static_cast<std::uint8_t>(mode)};
        };
    module.handlers[0xFA] = [](Installation &installation, Module &m, const Frame &frame) {
        if (frame.data.size() < 2 || frame.data[1] != 0xFF)
            return;
        Bytes status = {0xED};
        const Bytes kept = KeptOr(m, AnalogStatusKey, Bytes(5, 0x00));
        status.insert(status.end(), kept.begin(), kept.end());
        installation.Answer(m, status);
        for (int input = 0; input < InputCount; ++input) {
            const std::uint8_t flags = static_cast<std::uint8_t>((KeptByte(m, AnalogTypeKey(input), 0) & 0x03)
                                                                 | (KeptByte(m, AnalogModeKey(input), 0) & 0x03) << 4);
            installation.Answer(m, {0xEA, static_cast<std::uint8_t>(FirstInput + input), flags, 0x00, 0x00,
                                    KeptByte(m, AnalogIntervalKey(input), 0)});
        }
    };
}

} // namespace sim
