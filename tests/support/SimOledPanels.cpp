// The OLED glass panels XGL4D, XGL4H, XGL4E and XGL4E_2 of the simulated
// installation: 6660 bytes of memory, the sub-address answer (0xB0) with
// their four further addresses, 0xFF for a slot without address (on which
// they never answer), and a memory dump that sends the configuration up to
// the page pictures (2560 bytes): the pictures are read by blocks, so that
// a test sees which ones the program asks for.
// XGL4E_2 also carries its touch print revision in bits 1-3 of the type
// answer's flags (Module::answerFlags), which its model reads.

#include "support/SimOledPanels.h"
#include "support/SimModels.h"

#include "core/Enums.h"

#include <QString>
#include <algorithm>

namespace sim {

namespace {

constexpr size_t OledMemorySize = 6660;
constexpr int PictureAddress = 2560;

// A list record: address byte, second byte, a caption of 16 characters.
void PutRecord(Module &module, int at, std::uint8_t first, std::uint8_t second, const char *caption)
{
    module.memory[static_cast<size_t>(at)] = first;
    module.memory[static_cast<size_t>(at + 1)] = second;
    const QByteArray text = QString::fromUtf8(caption).toLatin1().left(16);
    std::copy(text.begin(), text.end(), module.memory.begin() + at + 2);
}

} // namespace

void SetUpOledGlassPanel(Module &module)
{
    SizeMemory(module, OledMemorySize);
    module.answersSubtype = true;
    module.dumpSize = PictureAddress;
}

void AddOledListFixture(Installation &installation)
{
    using namespace OledFixture;
    installation.AddModule(MakeModule(XWS1, {Meteo}, 0x2001, 0x1200));
    installation.AddModule(MakeModule(XAI4, {Analog}, 0x3001, 0x1200));
    installation.AddModule(MakeModule(XDI7, {Counters}, 0x5001, 0x1400));
    installation.AddModule(MakeModule(XTM1, {Sensor}, 0x6001, 4000));
    installation.AddModule(MakeModule(XGL4, {Glass, Glass + 1}, 0x7001, 5141));
    installation.AddModule(MakeModule(XRL1, {Relay}, 0x8001, 0x1200));

    Module panel = MakeModule(XGL4E, {Panel, Panel + 1, Panel + 2, Panel + 3, Panel + 4}, 0x4001, PanelBuild);
    constexpr int Record = 18;
    PutRecord(panel, 758, Counters, 0x01, "Eau");
    PutRecord(panel, 758 + 2 * Record, Counters, 0x08, "Gaz");
    PutRecord(panel, 832, Sensor, Sensor, "Salon");
    PutRecord(panel, 832 + Record, Glass + 1, 0xFF, "Bureau");
    PutRecord(panel, 832 + 2 * Record, Relay, 0x01, "Relais");
    PutRecord(panel, 832 + 3 * Record, Meteo, 0xFF, "Jardin");
    PutRecord(panel, 1048, Meteo, 0x04, "Lumière");
    PutRecord(panel, 1048 + Record, Analog, 0x0A, "Cuve");
    panel.memory[755] = 0x01;
    panel.memory[757] = 4;
    installation.AddModule(std::move(panel));
}

} // namespace sim
