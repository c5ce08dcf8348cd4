// The meteo station of the simulated installation: it answers the sensor
// requests with the readings it keeps ([0xE5, 0x00] -> 0xE6 temperature,
// [0xE5, 0x04, 0x00] -> 0xA9 raw data), takes the auto-send interval
// ([0xE5, interval]) and its settings (0xE4, sub-code, value), and answers a
// status request with its input switch status 0xED.

#include "support/SimBlinds.h"

#include "core/Enums.h"

#include <algorithm>

namespace sim {

namespace {

Bytes Kept(const Module &module, std::uint32_t key, size_t size)
{
    const auto found = module.kept.find(key);
    Bytes bytes = found == module.kept.end() ? Bytes{} : found->second;
    bytes.resize(size, 0x00);
    return bytes;
}

Bytes WithCommand(std::uint8_t command, const Bytes &values)
{
    Bytes data(values.size() + 1, command);
    std::copy(values.begin(), values.end(), data.begin() + 1);
    return data;
}

} // namespace

void SetUpMeteoStation(Module &module)
{
    SizeMemory(module, 1024);
    module.handlers[0xE5] = [](Installation &installation, Module &m, const Frame &frame) {
        const Bytes &d = frame.data;
        if (d.size() == 2 && d[1] == 0x00)
            installation.Answer(m, WithCommand(0xE6, Kept(m, MeteoTemperatureKey, 6)));
        else if (d.size() == 3 && d[1] == 0x04 && d[2] == 0x00)
            installation.Answer(m, WithCommand(0xA9, Kept(m, MeteoRawDataKey, 6)));
        else if (d.size() == 2)
            m.kept[MeteoIntervalKey] = {d[1]};
    };
    module.handlers[0xE4] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.data.size() >= 3)
            m.kept[MeteoSettingKey(frame.data[1])] = {frame.data[2]};
    };
    module.handlers[0xFA] = [](Installation &installation, Module &m, const Frame &frame) {
        if (frame.data.size() >= 2 && frame.data[1] == 0xFF)
            installation.Answer(m, WithCommand(0xED, Kept(m, MeteoStatusKey, 6)));
    };
}

} // namespace sim
