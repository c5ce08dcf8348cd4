#pragma once

// The module list of a simulated installation as a JSON text, for the
// brindo-sim program and for tests that keep installations in files:
//
// { "modules": [
//     { "type": 17, "serial": "0x1234", "build": "0x1416",
//       "addresses": ["0x10", "0x11"],   // main address first
//       "flags": 1,                       // data byte 7 of the type answer
//       "memory": "FF FF 00 ...",         // hex bytes, spaces optional
//       "memorySize": 1024,               // pads the memory with 0xFF
//       "dumpHoles": [[32, 63]],           // address ranges a memory dump leaves out
//       "subtype": true,                  // a type request also brings the 0xB0 answer
//       "status": { "0xFF": ["ED 00 01", "ED 01 00"] },
//       "bootloader": { ... } } ] }          // SimBootloader.h (ParseBootloader)
//
// Numbers are decimal or "0x" hexadecimal. Unknown keys are an error so that
// typing mistakes show.

#include "support/BrindoSim.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace sim {

// The modules described by Json; nullopt with a message in Error when the
// text is not a valid description.
std::optional<std::vector<Module>> ParseInstallationConfig(const QByteArray &json, QString *error);

} // namespace sim
