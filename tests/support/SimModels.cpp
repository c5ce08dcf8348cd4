/*
 * Maps a module's bus type byte to the function that gives it its behaviour, and builds ready-made
 * modules from type ordinals. MakeModule fills in a record and passes it to ApplyFamily, which
 * looks up the set-up function through FamilyOf in one static table and runs it on the record. The
 * set-up functions themselves are only declared here; two helpers at the end serve them for memory
 * size and energy counters.
 */
#include "support/SimModels.h"
#include "support/SimClock.h"

#include "core/Enums.h"

#include <utility>

namespace sim {

// The families, one line each: the set-up function and the types it serves.
void SetUpFirstGenerationButtons(Module &module);
void SetUpDisplayPanel(Module &module);
void SetUpGateway(Module &module);
void SetUpFirstGenerationBlinds(Module &module);
void SetUpSecondGenerationBlinds(Module &module);
void SetUpMeteoStation(Module &module);
void SetUpAnalogModule(Module &module);
void SetUpTemperatureSensor(Module &module);
void SetUpTemperatureController(Module &module);
void SetUpRelayModule(Module &module);
void SetUpDimmerModule(Module &module);
void SetUpPushButtonsV2(Module &module);
void SetUpReceivers(Module &module);
void SetUpMotionModule(Module &module);
void SetUpGlassPanel(Module &module);
void SetUpEdgeLit(Module &module);
void SetUpOledGlassPanel(Module &module);
void SetUpLcdPanel(Module &module);
void SetUpEdgeLitDisplay(Module &module);

namespace {

struct Family
{
    std::vector<TModuleType> types;
    FamilySetUp setUp;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A type should stand in one row only, since FamilyOf takes the first match.
const std::vector<Family> &Families()
{
    static const std::vector<Family> families = {
        {{XBT8, XDI6}, &SetUpFirstGenerationButtons},
        {{XBT4D}, &SetUpDisplayPanel},
        {{XTM1}, &SetUpTemperatureSensor},
        {{XTM1C}, &SetUpTemperatureController},
        {{XGW1, XGW2, XGW3}, &SetUpGateway},
        {{XSH1, XSH2}, &SetUpFirstGenerationBlinds},
        {{XSH1B, XSH2B, XSH1C}, &SetUpSecondGenerationBlinds},
        {{XWS1}, &SetUpMeteoStation},
        {{XAI4}, &SetUpAnalogModule},
        {{XRL1, XRL4, XRL4B, XRL4C, XRL1B, XRL1C, XRL1D}, &SetUpRelayModule},
        {{XDV1, XDV1B, XDV1C, XDV4, XDV1D, XDV1E}, &SetUpDimmerModule},
        {{XBT8B, XBT6, XBT2, XDI7, XKY8, XDI8, XBT4}, &SetUpPushButtonsV2},
        {{XRX4, XRX8, XIF8}, &SetUpReceivers},
        {{XMS1, XMS2, XMS3, XSI1}, &SetUpMotionModule},
        {{XGL1, XGL2, XGL4, XGL4M, XGL1_2, XGL2_2, XGL4_2, XGL4M_2}, &SetUpGlassPanel},
        {{XEG1, XEG2, XEG4, XEG2M}, &SetUpEdgeLit},
        {{XGL4D, XGL4H, XGL4E, XGL4E_2}, &SetUpOledGlassPanel},
        {{XLC1}, &SetUpLcdPanel},
        {{XEG4D}, &SetUpEdgeLitDisplay},
    };
    return families;
}

} // namespace

// The table holds ordinals while the bus byte is the ordinal plus one, so ordinal 4 is found by
// type byte 5.
FamilySetUp FamilyOf(std::uint8_t typeByte)
{
    for (const Family &family : Families())
        for (TModuleType type : family.types)
            if (type + 1 == typeByte)
                return family.setUp;
    return nullptr;
}

void ApplyFamily(Module &module)
{
    if (const FamilySetUp setUp = FamilyOf(module.type))
        setUp(module);
    // KeepsClock takes the ordinal, hence the minus one. This test does not depend on a family
    // having been found.
    if (KeepsClock(module.type - 1))
        AnswerClockRequests(module);
}

Module MakeModule(int typeOrdinal, std::vector<std::uint8_t> addresses, std::uint16_t serial, std::uint16_t build)
{
    Module module;
    module.type = static_cast<std::uint8_t>(typeOrdinal + 1);
    module.serial = serial;
    module.build = build;
    module.addresses = std::move(addresses);
    // Must come after the fields above: set-up functions read the type, and some copy the build
    // into their type answer.
    ApplyFamily(module);
    return module;
}

void KeepEnergyCounterValues(Module &module)
{
    module.handlers[0xAD] = [](Installation &, Module &m, const Frame &frame) {
        // The size check also keeps begin() + 2 within the data. A frame {0xAD, 0x03, 0x00, 0x10}
        // stores {0x00, 0x10} under 0xAD03; frames to another address of the module are ignored.
        if (frame.address == m.MainAddress() && frame.data.size() >= 2)
            m.kept[EnergyCounterKey(frame.data[1])] = Bytes(frame.data.begin() + 2, frame.data.end());
    };
}

void SizeMemory(Module &module, size_t size)
{
    // A 512-byte image sized to 1024 keeps its bytes and gains 512 of 0xFF; a 2048-byte one stays
    // whole.
    if (module.memory.size() < size)
        module.memory.resize(size, 0xFF);
}

} // namespace sim
