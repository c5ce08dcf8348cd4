#pragma once

// The outputs of a simulated installation under live control: relays,
// dimmer outputs and blinds take the program's channel commands, keep the
// state they put them in, and log each command in words. The inputs of a
// simulated installation: button presses and input reports put on the wire
// as the modules send them.
//
// Channel bytes are kept as they come: a bit mask for most modules, a
// channel number for the ones that address channels by number.

#include "support/BrindoSim.h"

#include <map>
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
};

class LiveControl
{
public:
    // Takes over the installation's handlers of the live-control commands.
    explicit LiveControl(Installation &installation);

    // The state of the outputs on an address (all off when nothing came).
    const Outputs &At(std::uint8_t address) { return m_outputs[address]; }
    // One line per command taken: "10 relay on 05", "40 blind up 01", ...
    const std::vector<std::string> &Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }

    // What a push-button module sends when an input is operated.
    static void Press(Installation &installation, std::uint8_t address, std::uint8_t mask);
    static void Release(Installation &installation, std::uint8_t address, std::uint8_t mask);
    static void LongPress(Installation &installation, std::uint8_t address, std::uint8_t mask);
    // Any other input report (0xEA sensor, 0xEC, 0xEE, 0xB8 ...).
    static void Report(Installation &installation, std::uint8_t address, Bytes data);

private:
    void Take(const Frame &frame);

    std::map<std::uint8_t, Outputs> m_outputs;
    std::vector<std::string> m_log;
};

} // namespace sim
