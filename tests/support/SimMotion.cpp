// The motion detectors XMS1, XMS2, XMS3 and the generic input module XSI1 of
// the simulated installation: 512 bytes of memory; a status request
// (0xFA 0xFF) answered by the 0xED status kept under MotionKey::Status and,
// on the motion detectors, by 0xE8 with the temperature interval in data 6.
// The motion detectors take the light interval (0xAA: status data 7), the
// temperature interval (0xE5) and the clock request (0xD7, counted).

#include "support/SimMotion.h"

#include "core/Enums.h"

namespace sim {

namespace {

constexpr std::uint8_t CmdLightValueRequest = 0xAA;
constexpr std::uint8_t CmdClockRequest = 0xD7;
constexpr std::uint8_t CmdTemperatureRequest = 0xE5;
constexpr std::uint8_t CmdSensorSettings1 = 0xE8;
constexpr std::uint8_t CmdInputStatus = 0xED;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
// Data bytes of the motion detectors' status.
constexpr size_t MotionStatusSize = 7;
constexpr int MotionIntervalByte = 7;
// Data bytes of the XSI1's status.
constexpr size_t InputStatusSize = 5;

bool IsMotionDetector(const Module &module)
{
    return module.type == XMS1 + 1 || module.type == XMS2 + 1 || module.type == XMS3 + 1;
}

Bytes &Kept(Module &module, std::uint32_t key, size_t size)
{
    Bytes &bytes = module.kept[key];
    if (bytes.size() < size)
        bytes.resize(size, 0x00);
    return bytes;
}

Bytes StatusFrame(Module &module)
{
    Bytes answer{CmdInputStatus};
    const Bytes &state = Kept(module, MotionKey::Status, IsMotionDetector(module) ? MotionStatusSize : InputStatusSize);
    answer.insert(answer.end(), state.begin(), state.end());
    return answer;
}

} // namespace

void SetStatusByte(Module &module, int index, std::uint8_t value)
{
    if (index >= 1)
        Kept(module, MotionKey::Status, static_cast<size_t>(index))[static_cast<size_t>(index - 1)] = value;
}

void ReportInputs(Installation &installation, const Module &module, std::uint8_t on, std::uint8_t off)
{
    installation.Answer(module, {0x00, on, off, 0x00});
}

void ReportStatus(Installation &installation, Module &module)
{
    installation.Answer(module, StatusFrame(module));
}

void SetUpMotionModule(Module &module)
{
    SizeMemory(module, 512);
    const bool motionDetector = IsMotionDetector(module);
    Kept(module, MotionKey::Status, motionDetector ? MotionStatusSize : InputStatusSize);
    module.handlers[CmdStatusRequest] = [motionDetector](Installation &sim, Module &m, const Frame &frame) {
        if (frame.address != m.MainAddress() || frame.data.size() < 2 || frame.data[1] != 0xFF)
            return;
        sim.Answer(m, StatusFrame(m));
        if (motionDetector)
            sim.Answer(m, {CmdSensorSettings1, 0, 0, 0, 0, 0, Kept(m, MotionKey::TemperatureInterval, 1)[0]});
    };
    if (!motionDetector)
        return;
    module.handlers[CmdLightValueRequest] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress() && frame.data.size() >= 2)
            SetStatusByte(m, MotionIntervalByte, frame.data[1]);
    };
    module.handlers[CmdTemperatureRequest] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress() && frame.data.size() >= 2)
            Kept(m, MotionKey::TemperatureInterval, 1)[0] = frame.data[1];
    };
    module.handlers[CmdClockRequest] = [](Installation &, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress())
            ++Kept(m, MotionKey::ClockRequests, 1)[0];
    };
}

} // namespace sim
