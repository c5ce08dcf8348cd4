/*
 * Simulates relay and dimmer modules by installing command handlers that change a small record per
 * channel and then report it on the bus. The record lives in Module::kept as two bytes, on/off or
 * level first and the channel state second, and both the handlers and the functions tests call
 * directly work on it. A switch, dim or status request is split into single channel bits, and each
 * channel concerned gets its own report frame. Keep and SetRelayState change the record silently,
 * so the change shows only in the next report.
 */
#include "support/SimOutputModules.h"

#include "core/Enums.h"
#include "support/SimModels.h"

#include <vector>

namespace sim {

namespace {

constexpr std::uint8_t CmdRelayOff = 0x01;
constexpr std::uint8_t CmdRelayOn = 0x02;
constexpr std::uint8_t CmdDim = 0x07;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr std::uint8_t CmdRelayStatus = 0xFB;
constexpr std::uint8_t CmdDimmerStatus = 0xEE;
constexpr std::uint8_t CmdVariableDimmerStatus = 0xB8;

bool IsType(const Module &module, TModuleType type)
{
    return module.type == ModuleTypeToBusByte(type);
}

bool IsFirstGenerationRelay(const Module &module)
{
    return IsType(module, XRL1) || IsType(module, XRL4);
}

bool IsVariableDimmer(const Module &module)
{
    return IsType(module, XDV4) || IsType(module, XDV1D) || IsType(module, XDV1E);
}

// Channels are single bits: one channel gives 0x01, four give 0x01 to 0x08, five give 0x01 to
// 0x10. Five is the fallback, so a new single-channel type must be named in the condition or it
// reports four channels too many.
std::vector<std::uint8_t> ChannelIds(const Module &module)
{
    int count = 1;
    if (IsType(module, XRL4) || IsType(module, XDV4))
        count = 4;
    else if (!IsFirstGenerationRelay(module) && !IsType(module, XDV1) && !IsType(module, XDV1B)
             && !IsType(module, XDV1C) && !IsVariableDimmer(module))
        count = 5; // the second-generation relays
    std::vector<std::uint8_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(std::uint8_t(1u << i));
    return ids;
}

// Creates a missing record as two zeros, so a channel that was never commanded reads as off or
// level 0 with state 0. Callers can index both bytes without a check.
Bytes &Kept(Module &module, std::uint32_t key)
{
    Bytes &value = module.kept[key];
    if (value.size() < 2)
        value.resize(2, 0);
    return value;
}

// The module's own frames leave at high priority like its other reports.
void Report(Installation &installation, const Module &module, Bytes data)
{
    installation.Emit(Frame(0xF8, module.MainAddress(), false, std::move(data)));
}

// The frame carries the state before the on/off byte, the reverse of the kept order. Channel 0x02,
// on and inhibited, is kept as {1, 1}; with {1, 2}, on and forced on, the frame is [0xFB, 0x02,
// 0x02, 0x01]. First-generation modules send 0x00 in place of the state, whatever is kept.
void ReportRelay(Installation &installation, Module &module, std::uint8_t id)
{
    const Bytes &kept = Kept(module, RelayKey(id));
    const std::uint8_t on = kept[0];
    if (IsFirstGenerationRelay(module))
        Report(installation, module, {CmdRelayStatus, id, 0x00, on});
    else
        Report(installation, module, {CmdRelayStatus, id, kept[1], on});
}

// The command given matters only for variable dimmers, which send the level last; the others send
// 0xEE with the level right after the channel.
void ReportDimmer(Installation &installation, Module &module, std::uint8_t id, std::uint8_t command)
{
    const Bytes &kept = Kept(module, DimmerKey(id));
    if (IsVariableDimmer(module))
        Report(installation, module, {command, id, kept[1], kept[0]});
    else
        Report(installation, module, {CmdDimmerStatus, id, kept[0], 0x00});
}

// The channels a status request names: its Id bits, 0xFF (or no Id) all.
std::vector<std::uint8_t> Requested(const Module &module, const Frame &frame)
{
    // Mask 0x05 on an XRL4 selects channels 0x01 and 0x04. Bits beyond the module's channels
    // select nothing, so such a request gets no report.
    const std::uint8_t mask = frame.data.size() >= 2 ? frame.data[1] : 0xFF;
    std::vector<std::uint8_t> ids;
    for (std::uint8_t id : ChannelIds(module))
        if (mask & id)
            ids.push_back(id);
    return ids;
}

} // namespace

void SetUpRelayModule(Module &module)
{
    // The first generation tells its build in data bytes n+2 and n+3 (n relays).
    if (IsType(module, XRL1)) {
        SizeMemory(module, 128);
        // The build bytes are copied here, so module.build must be set beforehand. Build 0x1234
        // ends the answer with 0x12, 0x34.
        module.typeAnswer = Bytes{0xFF, module.type, 0x00, std::uint8_t(module.build >> 8),
                                  std::uint8_t(module.build & 0xFF)};
    } else if (IsType(module, XRL4)) {
        SizeMemory(module, 1024);
        module.typeAnswer = Bytes{0xFF, module.type, 0x00, 0x00, 0x00, 0x00, std::uint8_t(module.build >> 8),
                                  std::uint8_t(module.build & 0xFF)};
    } else {
        SizeMemory(module, 1280);
    }
    for (std::uint8_t command : {CmdRelayOff, CmdRelayOn}) {
        // The command is captured by value because the handler outlives the loop variable.
        module.handlers[command] = [command](Installation &installation, Module &m, const Frame &frame) {
            if (frame.address != m.MainAddress() || frame.data.size() < 2)
                return;
            for (std::uint8_t id : ChannelIds(m)) {
                if (!(frame.data[1] & id))
                    continue;
                // Stored before the report, which reads the record back. Only the on/off byte
                // changes; the state byte stays as it was. Switching on with mask 0x03 sends two
                // reports, one for 0x01 and one for 0x02.
                Kept(m, RelayKey(id))[0] = command == CmdRelayOn ? 1 : 0;
                ReportRelay(installation, m, id);
            }
        };
    }
    module.handlers[CmdStatusRequest] = [](Installation &installation, Module &m, const Frame &frame) {
        for (std::uint8_t id : Requested(m, frame))
            ReportRelay(installation, m, id);
    };
}

void SetUpDimmerModule(Module &module)
{
    SizeMemory(module, IsType(module, XDV4) ? 1024 : 256);
    // XDV1B tells its build in the last two data bytes (and follows a new
    // build after a flash).
    if (IsType(module, XDV1B))
        module.buildLast = true;
    module.handlers[CmdDim] = [](Installation &installation, Module &m, const Frame &frame) {
        if (frame.data.size() < 3)
            return;
        // The plain dimmers have one channel and take any channel byte.
        for (std::uint8_t id : ChannelIds(m)) {
            // On an XDV4, [0x07, 0x04, 0x32] sets channel 0x04 alone and reports [0xB8, 0x04,
            // 0x00, 0x32]. A plain dimmer keeps its level under channel 0x01 whatever byte came.
            if (IsVariableDimmer(m) && !(frame.data[1] & id))
                continue;
            Kept(m, DimmerKey(id))[0] = frame.data[2];
            ReportDimmer(installation, m, id, CmdVariableDimmerStatus);
        }
    };
    module.handlers[CmdStatusRequest] = [](Installation &installation, Module &m, const Frame &frame) {
        for (std::uint8_t id : Requested(m, frame))
            ReportDimmer(installation, m, id, CmdDimmerStatus);
    };
}

// Replaces the whole record, cut or zero-padded to two bytes: {1} becomes {1, 0}, which also
// resets the state.
void Keep(Module &module, std::uint32_t key, Bytes value)
{
    value.resize(2, 0);
    module.kept[key] = std::move(value);
}

void SetRelayState(Module &module, std::uint8_t id, std::uint8_t state)
{
    // The state is a two-bit code, so higher bits are dropped: 5 is kept as 1. The on/off byte is
    // untouched.
    Kept(module, RelayKey(id))[1] = state & 3;
}

void OperateXRL1DInput(Installation &installation, const Module &module, InputEvent event)
{
    constexpr std::uint8_t inputId = 0x20;
    Bytes data{0x00, 0x00, 0x00, 0x00};
    // The event picks the position that carries the input's bit, so a release sends [0x00, 0x00,
    // 0x20, 0x00]. Nothing is kept, and the relay channels do not change.
    data[event == InputEvent::Press ? 1 : event == InputEvent::Release ? 2 : 3] = inputId;
    Report(installation, module, std::move(data));
}

} // namespace sim
