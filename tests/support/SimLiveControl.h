#pragma once

// The outputs of a simulated installation under live control: relays,
// dimmer outputs and blinds take the program's channel commands, keep the
// state they put them in, and log each command in words. Simulated presses
// from the program (0x00), the module commands (program 0xB3 with one byte,
// alarm clock 0xC3, sunrise/sunset 0xAE) and the thermostat commands
// (modes 0xDB-0xDE, cooling 0xDF, heating 0xE0, local lock 0xE1/0xE2,
// setting 0xE4) are logged too; the thermostat commands then reach the
// module's own family handler, which keeps what they set. The inputs of a
// simulated installation: button presses and input reports put on the wire
// as the modules send them.
//
// Channel bytes are kept as they come: a bit mask for most modules, a
// channel number for the ones that address channels by number.

#include "support/BrindoSim.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct Outputs
{
    std::uint8_t relaysOn = 0;
    std::map<std::uint8_t, int> dimLevel;     // channel byte -> level
    std::map<std::uint8_t, int> dimTime;      // channel byte -> time
    std::uint8_t blindsUp = 0;
    std::uint8_t blindsDown = 0;
    std::map<std::uint8_t, int> blindPosition; // channel byte -> percent
    std::uint8_t forcedOff = 0;  // 0x12: forced off, forced up, or the lock of a non-blind module
    std::uint8_t forcedOn = 0;   // 0x14
    std::uint8_t inhibited = 0;  // 0x16
    std::uint8_t presetUp = 0;   // 0x18
    std::uint8_t presetDown = 0; // 0x19
    std::uint8_t blindsLocked = 0; // 0x1A
    std::uint8_t programsDisabled = 0;
    std::map<std::uint8_t, int> programs; // channel byte -> selected program
    int moduleProgram = -1;               // 0xB3 with one byte: the module's program
    std::map<int, Bytes> alarms;          // alarm number -> the 0xC3 data after the number
    int sunriseSunset = -1;               // 0xAE flags: bit 0 sunrise, bit 1 sunset
};

class LiveControl
{
public:
    // Takes over the installation's handlers of the live-control commands.
    explicit LiveControl(Installation &installation);

    // The state of the outputs on an address (all off when nothing came).
    const Outputs &At(std::uint8_t address) { return m_outputs[address]; }
    // One line per command taken: "10 relay on 05", "40 blind up 01",
    // "70 pressed 01", "21 module program 2", "21 alarm 1 07:00-22:00 off",
    // "21 sunrise on sunset off", "30 mode comfort", "30 set 00 to 2A", ...
    const std::vector<std::string> &Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }

    // What a push-button module sends when an input is operated.
    static void Press(Installation &installation, std::uint8_t address, std::uint8_t mask);
    static void Release(Installation &installation, std::uint8_t address, std::uint8_t mask);
    static void LongPress(Installation &installation, std::uint8_t address, std::uint8_t mask);
    // Any other input report (0xEA sensor, 0xEC, 0xEE, 0xB8 ...).
    static void Report(Installation &installation, std::uint8_t address, Bytes data);

    // Fault: the outputs at Address take no command any more (nothing is
    // kept or logged), as a module that went deaf.
    void Deafen(std::uint8_t address) { m_deaf.insert(address); }

private:
    void Take(const Frame &frame);
    // Logs a module or thermostat command; true when it was one.
    bool TakeModuleCommand(const Frame &frame);

    std::map<std::uint8_t, Outputs> m_outputs;
    std::vector<std::string> m_log;
    std::set<std::uint8_t> m_deaf;
};

} // namespace sim
