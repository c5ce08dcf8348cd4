#pragma once

// Module families of the simulated installation.
//
// A family gives the module records of its types what the real modules show:
// their type answer, a memory of their size (0xFF where nothing is given), how
// much a memory dump sends, and answers or kept values for their own commands
// (Module::handlers, Module::kept). Each family is one small function in its
// own file (tests/support/SimPushButtons.cpp, SimGateways.cpp, ...) listed
// once in SimModels.cpp, so that adding a family touches nothing else:
//
//   void SetUpGateway(Module &module)   // type, serial, build, addresses are set
//   {
//       module.memory.resize(module.build >= 6408 ? 1024 : 0, 0xFF);
//       module.dumpSize = module.build >= 6472 ? 72 : 68;
//       module.handlers[0xD7] = [](Installation &, Module &, const Frame &) {};
//   }
//
// A family keeps a memory that is already as large as its own (a test's or a
// config file's image) and pads a shorter one with 0xFF.

#include "support/BrindoSim.h"

#include <cstdint>
#include <vector>

namespace sim {

using FamilySetUp = void (*)(Module &module);

// The set-up of the family of a bus type byte (type ordinal + 1), or null.
FamilySetUp FamilyOf(std::uint8_t typeByte);

// Applies the family of Module's type, when it has one.
void ApplyFamily(Module &module);

// A module of a type given by its ordinal (TModuleType), with its family's
// behaviour.
Module MakeModule(int typeOrdinal, std::vector<std::uint8_t> addresses, std::uint16_t serial, std::uint16_t build);

// Shared by the families: Memory grown to Size bytes with 0xFF (never shrunk).
void SizeMemory(Module &module, size_t size);

// Energy-counter values (0xAD, counter index, then the value bytes, if any):
// the module keeps the bytes after the index under EnergyCounterKey(index)
// (empty for a plain reset).
void KeepEnergyCounterValues(Module &module);
constexpr std::uint32_t EnergyCounterKey(std::uint8_t index)
{
    return 0xAD00u | index;
}

// The input status (0xED data after the command) a second-generation
// push-button module answers a status request with.
constexpr std::uint32_t InputStatusKey = 0xED00u;

// The light level an XEG2M reports in 0xA9 (two bytes, high first).
constexpr std::uint32_t EdgeLitLightKey = 0xA900u;

} // namespace sim
