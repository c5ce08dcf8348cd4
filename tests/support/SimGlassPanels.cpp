// The glass panels XGL1, XGL2, XGL4 and XGL4M, and their second generation
// (touch print revision in the type answer's flags), of the simulated installation:
// 1024 bytes of memory, the thermostat on the second address (the sub-address
// answer gives it to the program), and answers by table:
//   status request (0xFA 0xFF, main address)  -> the 0xED module status from the main address
//   status request with the thermostat's Id, or any request to the second
//   address                                   -> the 0xEA thermostat status from the second address
//   request settings (0xE7)                   -> [E9, zone, comfort, day, night, safe,
//                                                 hysteresis, interval] from the second address
//   XGL4M, light value (0xAA, interval)       -> keeps the interval and answers the 0xED
//                                                 status with the light value and that interval
// The thermostat status and the settings come from Module::kept under the
// keys of SimThermostats.h; the module status under GlassKey::Status.

#include "support/SimGlassPanels.h"
#include "support/SimModels.h"
#include "support/SimThermostats.h"

#include "core/Enums.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t CmdLightValueRequest = 0xAA;
constexpr std::uint8_t CmdRequestSettings = 0xE7;
constexpr std::uint8_t CmdSensorSettings2 = 0xE9;
constexpr std::uint8_t CmdModuleStatus = 0xED;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr std::uint8_t AllChannels = 0xFF;
constexpr size_t ModuleStatusSize = 7;
constexpr size_t IntervalByte = 7;

bool IsMotionPanel(const Module &module)
{
    return module.type == XGL4M + 1 || module.type == XGL4M_2 + 1;
}

std::uint8_t ThermostatId(const Module &module)
{
    return IsMotionPanel(module) ? 0x01 : 0x09;
}

std::uint8_t SecondAddress(const Module &module)
{
    return module.addresses.size() > 1 ? module.addresses[1] : module.MainAddress();
}

std::uint8_t KeptByte(const Module &module, std::uint32_t key, std::uint8_t fallback)
{
    const auto it = module.kept.find(key);
    return it == module.kept.end() || it->second.empty() ? fallback : it->second.front();
}

Bytes ModuleStatus(Module &module)
{
    Bytes &state = module.kept[GlassKey::Status];
    if (state.size() < ModuleStatusSize)
        state.resize(ModuleStatusSize, 0x00);
    Bytes answer(state.size() + 1, CmdModuleStatus);
    std::copy(state.begin(), state.end(), answer.begin() + 1);
    return answer;
}

// The settings report: the zone, the heating presets comfort to safe, the
// hysteresis and the interval, by their setting indexes.
Bytes SettingsReport(const Module &module)
{
    return {CmdSensorSettings2,
            KeptByte(module, ThermostatKey::Zone, 0),
            KeptByte(module, SettingKey(1), 44),
            KeptByte(module, SettingKey(2), 40),
            KeptByte(module, SettingKey(3), 30),
            KeptByte(module, SettingKey(4), 10),
            KeptByte(module, SettingKey(6), 1),
            KeptByte(module, ThermostatKey::Interval, 0)};
}

} // namespace

void SetLightValue(Module &module, int value, bool testMode)
{
    ModuleStatus(module);
    Bytes &state = module.kept[GlassKey::Status];
    state[1] = static_cast<std::uint8_t>((testMode ? 0x80 : 0x00) | ((value >> 8) & 0x03) << 4);
    state[2] = static_cast<std::uint8_t>(value & 0xFF);
}

void SetUpGlassPanel(Module &module)
{
    SizeMemory(module, 1024);
    module.answersSubtype = true;
    ModuleStatus(module);
    module.handlers[CmdStatusRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.data.size() < 2)
            return;
        if (frame.address == SecondAddress(m) || frame.data[1] == ThermostatId(m))
            sim.Answer(m, ThermostatStatus(m), SecondAddress(m));
        else if (frame.data[1] == AllChannels)
            sim.Answer(m, ModuleStatus(m));
    };
    module.handlers[CmdRequestSettings] = [](Installation &sim, Module &m, const Frame &) {
        sim.Answer(m, SettingsReport(m), SecondAddress(m));
    };
    if (!IsMotionPanel(module))
        return;
    module.handlers[CmdLightValueRequest] = [](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2)
            return;
        ModuleStatus(m);
        m.kept[GlassKey::Status][IntervalByte - 1] = frame.data[1];
        sim.Answer(m, ModuleStatus(m));
    };
}

} // namespace sim
