// The temperature sensor XTM1 and the temperature controller XTM1C as the
// simulator shows them.
//
// XTM1 (256 bytes) answers the type request with
//   [FF, 0C, zone, serial hi, serial lo, 0, build hi, build lo], or with
//   [FF, 0C, zone, build hi, build lo] when it has no serial number;
// keeps the settings it is sent by index (0xE4 index value), its auto-send
// interval (0xE5), its mode (0xDB-0xDE), cooling or heating (0xDF, 0xE0),
// the lock of local control (0xE1, 0xE2) and its zone (0xC5), and shows
// them in its next reports:
//   status request (0xFA) -> [EA, mode byte, options, outputs, temperature, target]
//   request settings (0xE7) -> [E9, zone, comfort, day, night, safe, hysteresis, interval]
//   auto-send interval (0xE5) -> [E6, temperature]
// The mode byte: bit 0 locked, bit 4 night, bit 5 day, bit 6 comfort, bit 7
// cooling. The target is the preset of the current mode (heating presets at
// indexes 1-4, cooling presets at 7-10, comfort first), or what index 0 set
// last, whichever came later.
//
// XTM1C (5376 bytes) answers [FF, 0E, serial hi, serial lo, 0, build hi,
// build lo], or [FF, 0E, build hi, build lo] without a serial number.

#include "support/SimModels.h"
#include "support/SimThermostats.h"

#include "core/Enums.h"

namespace sim {

namespace {

constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr std::uint8_t CmdSetTemperature = 0xE4;
constexpr std::uint8_t CmdTemperatureRequest = 0xE5;
constexpr std::uint8_t CmdSensorTemperature = 0xE6;
constexpr std::uint8_t CmdRequestSettings = 0xE7;
constexpr std::uint8_t CmdSensorSettings2 = 0xE9;
constexpr std::uint8_t CmdSensorStatus = 0xEA;
constexpr std::uint8_t CmdComfortMode = 0xDB;
constexpr std::uint8_t CmdDayMode = 0xDC;
constexpr std::uint8_t CmdNightMode = 0xDD;
constexpr std::uint8_t CmdSafeMode = 0xDE;
constexpr std::uint8_t CmdCoolingMode = 0xDF;
constexpr std::uint8_t CmdHeatingMode = 0xE0;
constexpr std::uint8_t CmdLock = 0xE1;
constexpr std::uint8_t CmdUnlock = 0xE2;
constexpr std::uint8_t CmdSetZone = 0xC5;

std::uint8_t Kept(const Module &module, std::uint32_t key, std::uint8_t fallback)
{
    const auto it = module.kept.find(key);
    return it == module.kept.end() || it->second.empty() ? fallback : it->second.front();
}

void Keep(Module &module, std::uint32_t key, std::uint8_t value)
{
    module.kept[key] = Bytes{value};
}

std::uint8_t Hi(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value >> 8);
}

std::uint8_t Lo(std::uint16_t value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// The preset index of the current mode: 1-4 heating, 7-10 cooling, comfort first.
int PresetIndex(std::uint8_t mode, bool cooling)
{
    const int fromComfort = mode == 3 ? 0 : mode == 2 ? 1 : mode == 1 ? 2 : 3;
    return (cooling ? 7 : 1) + fromComfort;
}

void SetMode(Module &module, std::uint8_t mode)
{
    Keep(module, ThermostatKey::Mode, mode);
    Keep(module, ThermostatKey::Target,
         Kept(module, SettingKey(PresetIndex(mode, Kept(module, ThermostatKey::Cooling, 0) != 0)), 10));
}

// A handler of the module's own frames from its main address.
template <typename F>
void On(Module &module, std::uint8_t command, F action)
{
    module.handlers[command] = [action](Installation &installation, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress())
            action(installation, m, frame.data);
    };
}

} // namespace

Bytes ThermostatStatus(const Module &module)
{
    const std::uint8_t mode = Kept(module, ThermostatKey::Mode, 0);
    std::uint8_t modeByte = Kept(module, ThermostatKey::Locked, 0) ? 0x01 : 0x00;
    if (mode >= 1 && mode <= 3)
        modeByte = static_cast<std::uint8_t>(modeByte | (0x10 << (mode - 1)));
    if (Kept(module, ThermostatKey::Cooling, 0))
        modeByte |= 0x80;
    return {CmdSensorStatus, modeByte, Kept(module, ThermostatKey::Options, 0), Kept(module, ThermostatKey::Outputs, 0),
            Kept(module, ThermostatKey::Temperature, 41), Kept(module, ThermostatKey::Target, 10)};
}

void SetUpTemperatureSensor(Module &module)
{
    SizeMemory(module, 256);
    const std::uint8_t zone = Kept(module, ThermostatKey::Zone, 0);
    if (!module.typeAnswer)
        module.typeAnswer = module.serial == 0
                                ? Bytes{0xFF, module.type, zone, Hi(module.build), Lo(module.build)}
                                : Bytes{0xFF, module.type, zone, Hi(module.serial), Lo(module.serial), 0x00, Hi(module.build), Lo(module.build)};

    On(module, CmdStatusRequest, [](Installation &installation, Module &m, const Bytes &) {
        installation.Answer(m, ThermostatStatus(m));
    });
    On(module, CmdRequestSettings, [](Installation &installation, Module &m, const Bytes &) {
        installation.Answer(m, {CmdSensorSettings2, Kept(m, ThermostatKey::Zone, 0), Kept(m, SettingKey(1), 0xFF),
                                Kept(m, SettingKey(2), 0xFF), Kept(m, SettingKey(3), 0xFF), Kept(m, SettingKey(4), 0xFF),
                                Kept(m, SettingKey(6), 0xFF), Kept(m, ThermostatKey::Interval, 0)});
    });
    On(module, CmdTemperatureRequest, [](Installation &installation, Module &m, const Bytes &data) {
        if (data.size() >= 2)
            Keep(m, ThermostatKey::Interval, data[1]);
        installation.Answer(m, {CmdSensorTemperature, Kept(m, ThermostatKey::Temperature, 41)});
    });
    On(module, CmdSetTemperature, [](Installation &, Module &m, const Bytes &data) {
        if (data.size() < 3)
            return;
        Keep(m, SettingKey(data[1]), data[2]);
        if (data[1] == 0)
            Keep(m, ThermostatKey::Target, data[2]);
    });
    const std::pair<std::uint8_t, std::uint8_t> modes[] = {
        {CmdSafeMode, 0}, {CmdNightMode, 1}, {CmdDayMode, 2}, {CmdComfortMode, 3}};
    for (const auto &[command, mode] : modes)
        On(module, command, [mode = mode](Installation &, Module &m, const Bytes &) { SetMode(m, mode); });
    On(module, CmdCoolingMode, [](Installation &, Module &m, const Bytes &) { Keep(m, ThermostatKey::Cooling, 1); });
    On(module, CmdHeatingMode, [](Installation &, Module &m, const Bytes &) { Keep(m, ThermostatKey::Cooling, 0); });
    On(module, CmdLock, [](Installation &, Module &m, const Bytes &) { Keep(m, ThermostatKey::Locked, 1); });
    On(module, CmdUnlock, [](Installation &, Module &m, const Bytes &) { Keep(m, ThermostatKey::Locked, 0); });
    On(module, CmdSetZone, [](Installation &, Module &m, const Bytes &data) {
        if (data.size() < 2)
            return;
        Keep(m, ThermostatKey::Zone, data[1]);
        if (m.typeAnswer && m.typeAnswer->size() > 2)
            (*m.typeAnswer)[2] = data[1];
    });
}

void SetUpTemperatureController(Module &module)
{
    SizeMemory(module, 5376);
    if (!module.typeAnswer)
        module.typeAnswer = module.serial == 0
                                ? Bytes{0xFF, module.type, Hi(module.build), Lo(module.build)}
                                : Bytes{0xFF, module.type, Hi(module.serial), Lo(module.serial), 0x00, Hi(module.build), Lo(module.build)};
}

} // namespace sim
