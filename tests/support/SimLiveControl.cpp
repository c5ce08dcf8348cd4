/*
 * Acts as the receiving end of live control: the constructor registers handlers with the
 * installation, and these record what a frame asks for in the Outputs of its address and add a
 * line to m_log. Channel commands go to Take; module and thermostat commands go to
 * TakeModuleCommand and then to the module's own handler. Frames to an address in m_deaf leave no
 * trace on either path. Press, Release, LongPress and Report work the other way and emit frames
 * under a module's address. The handlers capture this, so the object must stay alive as long as
 * they can be called.
 */
#include "support/SimLiveControl.h"

#include <cstdio>

namespace sim {

namespace {

std::string Hex(std::uint8_t b)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

void Set(std::uint8_t &bits, std::uint8_t mask, bool on)
{
    // The mask may name several channels at once; bits outside it keep their value.
    bits = on ? std::uint8_t(bits | mask) : std::uint8_t(bits & ~mask);
}

} // namespace

namespace {

// The commands that act on a whole module or on its thermostat.
constexpr std::uint8_t CmdAlarmClock = 0xC3;
constexpr std::uint8_t CmdSunriseSunset = 0xAE;
constexpr std::uint8_t CmdComfortMode = 0xDB;
constexpr std::uint8_t CmdSafeMode = 0xDE;
constexpr std::uint8_t CmdCoolingMode = 0xDF;
constexpr std::uint8_t CmdHeatingMode = 0xE0;
constexpr std::uint8_t CmdLockLocal = 0xE1;
constexpr std::uint8_t CmdUnlockLocal = 0xE2;
constexpr std::uint8_t CmdSetTemperature = 0xE4;

std::string TwoDigits(int value)
{
    // Masking to 0 to 255 keeps the text within three digits and the terminator, which is what the
    // buffer holds.
    char text[4];
    std::snprintf(text, sizeof text, "%02d", value & 0xFF);
    return text;
}

} // namespace

LiveControl::LiveControl(Installation &installation)
{
    for (std::uint8_t command : {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                 0x19, 0x1A, 0x1B, 0x1C, 0xB1, 0xB2, 0xB3}) {
        installation.SetHandler(command, [this](Installation &, Module &, const Frame &frame) { Take(frame); });
    }
    // Module and thermostat commands: logged, then the module's family
    // keeps what they set.
    for (std::uint8_t command : {CmdAlarmClock, CmdSunriseSunset, std::uint8_t(0xDB), std::uint8_t(0xDC),
                                 std::uint8_t(0xDD), CmdSafeMode, CmdCoolingMode, CmdHeatingMode, CmdLockLocal,
                                 CmdUnlockLocal, CmdSetTemperature}) {
        installation.SetHandler(command, [this, command](Installation &sim, Module &module, const Frame &frame) {
            // Checked here because TakeModuleCommand does not do it, and so that the module's
            // handler is held back too.
            if (m_deaf.count(frame.address))
                return;
            TakeModuleCommand(frame);
            // Runs whatever TakeModuleCommand made of the frame, even one logged as bad, so a
            // family's handler has to check lengths itself. A family without a handler for the
            // command just gets the log line.
            if (auto it = module.handlers.find(command); it != module.handlers.end() && it->second)
                it->second(sim, module, frame);
        });
    }
}

// Needs at least the command byte, which picks the case. A malformed frame changes no recorded
// value but is still logged with a "bad" text and returns true; false means a command outside the
// table, which is not logged.
bool LiveControl::TakeModuleCommand(const Frame &frame)
{
    const Bytes &d = frame.data;
    const size_t n = d.size();
    Outputs &out = m_outputs[frame.address];
    std::string what;
    switch (d[0]) {
    case CmdAlarmClock:
        if (n != 7) {
            what = "bad alarm";
            break;
        }
        // The alarm number is the key and the five bytes after it are the value. C3 01 07 1E 17 00
        // 01 keeps 07 1E 17 00 01 under 1 and logs "alarm 1 07:30-23:00 on".
        out.alarms[d[1]] = Bytes(d.begin() + 2, d.end());
        what = "alarm " + std::to_string(d[1]) + " " + TwoDigits(d[2]) + ":" + TwoDigits(d[3]) + "-" + TwoDigits(d[4]) +
               ":" + TwoDigits(d[5]) + (d[6] ? " on" : " off");
        break;
    case CmdSunriseSunset:
        if (n != 3 || d[1] != 0xFF) {
            what = "bad sunrise/sunset";
            break;
        }
        // The byte is kept whole, though the text shows only bit 0 as sunrise and bit 1 as sunset:
        // 2 reads "sunrise off sunset on".
        out.sunriseSunset = d[2];
        what = std::string("sunrise ") + ((d[2] & 1) ? "on" : "off") + " sunset " + ((d[2] & 2) ? "on" : "off");
        break;
    case CmdCoolingMode:
    case CmdHeatingMode:
        // Only logged here; keeping the disposition is left to the module's handler.
        what = n == 2 && d[1] == 0xFF ? (d[0] == CmdCoolingMode ? "cooling" : "heating") : "bad disposition";
        break;
    case CmdLockLocal:
    case CmdUnlockLocal:
        what = n == 2 && d[1] == 0xFF ? (d[0] == CmdLockLocal ? "lock local control" : "unlock local control")
                                      : "bad local lock";
        break;
    case CmdSetTemperature:
        what = n == 3 ? "set " + Hex(d[1]) + " to " + Hex(d[2]) : "bad setting";
        break;
    default:
        // The four mode commands are consecutive and index the table, so its order must follow
        // theirs: 0xDD - 0xDB = 2 gives "night". Two bytes or more are accepted.
        if (d[0] >= CmdComfortMode && d[0] <= CmdSafeMode) {
            static const char *const modes[] = {"comfort", "day", "night", "safe"};
            what = std::string("mode ") + modes[d[0] - CmdComfortMode];
            if (n < 2)
                what = "bad mode";
            break;
        }
        return false;
    }
    m_log.push_back(Hex(frame.address) + " " + what);
    return true;
}

// Two special forms are handled first, the two-byte 0xB3 and the four-byte 0x00, because their
// second byte is not used as a channel mask. In the rest, the second byte is the mask that the
// Outputs fields are changed by and that ends the log line.
void LiveControl::Take(const Frame &frame)
{
    if (m_deaf.count(frame.address))
        return;
    if (frame.data.size() == 2 && frame.data[0] == 0xB3) {
        m_outputs[frame.address].moduleProgram = frame.data[1];
        m_log.push_back(Hex(frame.address) + " module program " + std::to_string(frame.data[1]));
        return;
    }
    if (frame.data.size() == 4 && frame.data[0] == 0x00) {
        // A simulated press: the mask in the byte of its kind, the others 0.
        static const char *const kinds[] = {"pressed", "released", "long pressed"};
        // A proper press has exactly one non-zero byte. With more, the first is logged as bad: 00
        // 01 02 00 gives "bad button status 01". With none, the frame falls through to the switch
        // below.
        const int set = (frame.data[1] != 0) + (frame.data[2] != 0) + (frame.data[3] != 0);
        for (int i = 0; i < 3; ++i)
            if (frame.data[static_cast<size_t>(i + 1)] != 0) {
                m_log.push_back(Hex(frame.address) + " " + (set == 1 ? kinds[i] : "bad button status") + " " +
                                Hex(frame.data[static_cast<size_t>(i + 1)]));
                return;
            }
    }
    if (frame.data.size() < 2) {
        m_log.push_back(Hex(frame.address) + " short frame");
        return;
    }
    const std::uint8_t command = frame.data[0];
    const std::uint8_t m = frame.data[1];
    const size_t n = frame.data.size();
    // The activating commands 0x12, 0x14, 0x16, 0x18, 0x19, 0x1A and 0xB1 count only with three
    // 0xFF bytes after the mask, as in 12 01 FF FF FF.
    const bool tail = n == 5 && frame.data[2] == 0xFF && frame.data[3] == 0xFF && frame.data[4] == 0xFF;
    Outputs &out = m_outputs[frame.address];
    std::string what;
    switch (command) {
    case 0x00:
        // Four bytes get here only when all three masks are 0, since other button frames have
        // returned above.
        what = n == 4 ? "button " + Hex(frame.data[1]) + " " + Hex(frame.data[2]) + " " + Hex(frame.data[3])
                      : "bad button status";
        break;
    case 0x01:
    case 0x02:
        Set(out.relaysOn, m, command == 0x02);
        what = command == 0x02 ? "relay on" : "relay off";
        break;
    case 0x04:
        Set(out.blindsUp, m, false);
        Set(out.blindsDown, m, false);
        what = "blind halt";
        break;
    case 0x05:
    case 0x06:
        if (n != 5) {
            what = "bad blind move";
            break;
        }
        // Each move sets one direction and clears the other, so up followed by down on the same
        // channel leaves only blindsDown set.
        Set(out.blindsUp, m, command == 0x05);
        Set(out.blindsDown, m, command == 0x06);
        what = command == 0x05 ? "blind up" : "blind down";
        break;
    case 0x07:
        if (n != 5) {
            what = "bad dim";
            break;
        }
        // Level and time are stored under the mask as received, so mask 03 is an entry of its own
        // beside 01 and 02. The time is high byte first: 01 2C is 1 * 256 + 44 = 300.
        out.dimLevel[m] = frame.data[2];
        out.dimTime[m] = frame.data[3] * 256 + frame.data[4];
        what = "dim " + std::to_string(frame.data[2]) + " in " + std::to_string(out.dimTime[m]);
        break;
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x18:
    case 0x19:
    case 0x1A: {
        if (!tail) {
            what = "bad activation";
            break;
        }
        // Picks the field so that one Set serves all six commands. The other five stay as they
        // are: forcing on does not clear forcedOff.
        std::uint8_t *bits = command == 0x12   ? &out.forcedOff
                             : command == 0x14 ? &out.forcedOn
                             : command == 0x16 ? &out.inhibited
                             : command == 0x18 ? &out.presetUp
                             : command == 0x19 ? &out.presetDown
                                               : &out.blindsLocked;
        Set(*bits, m, true);
        what = command == 0x12   ? "forced off"
               : command == 0x14 ? "forced on"
               : command == 0x16 ? "inhibit"
               : command == 0x18 ? "preset up"
               : command == 0x19 ? "preset down"
                                 : "blind lock";
        break;
    }
    case 0x13:
    case 0x15:
    case 0x17:
    case 0x1B: {
        if (n != 2) {
            what = "bad cancel";
            break;
        }
        if (command == 0x13)
            Set(out.forcedOff, m, false);
        else if (command == 0x15)
            Set(out.forcedOn, m, false);
        else if (command == 0x17) {
            // One cancel command ends three states, because presetUp and presetDown have no cancel
            // of their own here.
            Set(out.inhibited, m, false);
            Set(out.presetUp, m, false);
            Set(out.presetDown, m, false);
        } else
            Set(out.blindsLocked, m, false);
        what = command == 0x13 ? "end forced off" : command == 0x15 ? "end forced on" : command == 0x17 ? "end inhibit" : "blind unlock";
        break;
    }
    case 0x1C:
        if (n != 3) {
            what = "bad position";
            break;
        }
        out.blindPosition[m] = frame.data[2];
        what = "blind position " + std::to_string(frame.data[2]);
        break;
    case 0xB1:
        what = tail ? "program off" : "bad program off";
        // The field holds disabled programs, so "off" sets the bits and 0xB2 clears them.
        if (tail)
            Set(out.programsDisabled, m, true);
        break;
    case 0xB2:
        what = n == 2 ? "program on" : "bad program on";
        if (n == 2)
            Set(out.programsDisabled, m, false);
        break;
    case 0xB3:
        if (n != 3) {
            what = "bad program";
            break;
        }
        // Three bytes set the program of a channel mask; the two-byte form for the whole module
        // was taken at the top.
        out.programs[m] = frame.data[2];
        what = "program " + std::to_string(frame.data[2]);
        break;
    default:
        // Each command the constructor sends to Take has a case above. One added there without a
        // case would show up here, such as "command 1D".
        what = "command " + Hex(command);
        break;
    }
    // Malformed frames are logged as well, with their mask. A typical line is "10 relay on 01".
    m_log.push_back(Hex(frame.address) + " " + what + " " + Hex(m));
}

void LiveControl::Press(Installation &installation, std::uint8_t address, std::uint8_t mask)
{
    // The position of the mask tells the kind: first pressed, then released, then long pressed,
    // the same order that Take reads.
    installation.Emit(Frame(0xF8, address, false, {0x00, mask, 0x00, 0x00}));
}

void LiveControl::Release(Installation &installation, std::uint8_t address, std::uint8_t mask)
{
    installation.Emit(Frame(0xF8, address, false, {0x00, 0x00, mask, 0x00}));
}

void LiveControl::LongPress(Installation &installation, std::uint8_t address, std::uint8_t mask)
{
    installation.Emit(Frame(0xF8, address, false, {0x00, 0x00, 0x00, mask}));
}

// Data goes out as given, so it must start with the command byte and hold at most eight bytes.
void LiveControl::Report(Installation &installation, std::uint8_t address, Bytes data)
{
    installation.Emit(Frame(0xF8, address, false, std::move(data)));
}

} // namespace sim
