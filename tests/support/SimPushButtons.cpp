// The first-generation push-button modules and the push-button panel with
// display, as the simulator shows them.

#include "support/SimModels.h"

#include "core/Enums.h"

namespace sim {

namespace {

constexpr std::uint8_t CmdLcdBacklight = 0xF3;
constexpr std::uint8_t CmdButtonBacklight = 0xD4;

// Keeps the data byte after the command of each frame with Command.
void KeepLevel(Module &module, std::uint8_t command)
{
    module.handlers[command] = [command](Installation &, Module &m, const Frame &frame) {
        if (frame.address == m.MainAddress() && frame.data.size() >= 2)
            m.kept[command] = Bytes(frame.data.begin() + 1, frame.data.end());
    };
}

} // namespace

// XBT8 (128 bytes) and XDI6 (96): a module without a build answers the type
// request with five data bytes only.
void SetUpFirstGenerationButtons(Module &module)
{
    SizeMemory(module, module.type == XBT8 + 1 ? 128 : 96);
    if (module.build == 0 && !module.typeAnswer)
        module.typeAnswer = Bytes{0xFF, module.type, static_cast<std::uint8_t>(module.serial >> 8),
                                  static_cast<std::uint8_t>(module.serial & 0xFF), 0x00};
}

// XBT4D: 256 bytes; keeps the LCD (0xF3) and button (0xD4) backlight levels
// it is sent, under those commands.
void SetUpDisplayPanel(Module &module)
{
    SizeMemory(module, 256);
    KeepLevel(module, CmdLcdBacklight);
    KeepLevel(module, CmdButtonBacklight);
}

} // namespace sim
