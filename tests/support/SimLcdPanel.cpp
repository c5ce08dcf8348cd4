// The LCD panel XLC1 of the simulated installation: 2560 bytes of memory,
// 32 buttons on four addresses (the sub-address answer gives the program
// slots 1-3), and button reports from the address of the buttons concerned.

#include "support/SimLcdPanel.h"
#include "support/SimModels.h"

namespace sim {

namespace {

constexpr std::uint8_t CmdButtonStatus = 0x00;
constexpr size_t ImageSize = 2560;

} // namespace

void SetUpLcdPanel(Module &module)
{
    SizeMemory(module, ImageSize);
    module.answersSubtype = true;
}

void ReportLcdButtons(Installation &installation, const Module &module, int slot, std::uint8_t pressed,
                      std::uint8_t released, std::uint8_t longPressed)
{
    const auto index = static_cast<size_t>(slot);
    const std::uint8_t from = index < module.addresses.size() ? module.addresses[index] : module.MainAddress();
    installation.Answer(module, {CmdButtonStatus, pressed, released, longPressed}, from);
}

} // namespace sim
