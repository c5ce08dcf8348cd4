#pragma once

// The bootloader of a simulated module (Module::bootloader).
//
// Application state (the module runs its program):
//   RTR                -> the type answer, as any module
//   0x60 [variant]     -> 0x61 type, value hi, lo, processor lo, hi of the
//                         processor of that variant (the first without one)
//   0x62 type, value.. -> naming this module's type and value: boot state,
//                         0x65 [variant]; naming anything else: ignored
// Boot state (0x60 and 0x62 as above, answered by the waiting processor only):
//   RTR                -> nothing (BootFaults::answersTypeInBoot: the type answer)
//   0x66 a a a d d d d -> decoded with the bootloader transform (every byte
//                         after the command is the complement of its
//                         nibble-swapped value), stored in the flash, echoed
//                         as an encoded 0x68; a block processor follows the
//                         echo of a 64-byte block's last word with sixteen
//                         encoded 0x67 that read the block back
//   0x63               -> counted; the module stays in boot state
//   0x64               -> reboot: the application runs again, the power-up
//                         frame 0xAB <main address> comes from address 0 and
//                         the type answer reports the build the flash carries
//                         (only when its build bytes are all in the flash).
//                         While the write ranges do not hold a whole program
//                         (a byte of them is erased) the module reboots into
//                         boot state again and answers 0x65 instead.
// Entering the bootloader erases nothing: a module whose program is whole
// leaves it again at the next 0x64 (a restart). The first 0x66 after a 0x62
// begins a new program: it erases the write ranges of the processor, so a
// write that began and did not finish keeps the module in its bootloader,
// however often it is entered and told to leave, until a write covers the
// ranges whole. A module whose ranges were never written (nothing in its
// flash there) stays in its bootloader the same way.
// A reboot after something was flashed clears what the old program kept:
// the analog calibration words (read 0 afterwards) and the energy counters.
// The module keeps its state (boot state and flash) when the links die.

#include "support/SimFrame.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QJsonValue;
class QTimer;

namespace sim {

class Installation;
struct Module;

// Where a processor's flash holds the build number of its program.
enum class BuildForm {
    None,          // nowhere: the reported build never changes
    DecimalDigits, // four addresses, one decimal digit each, most significant first
    HighLow,       // two addresses: high byte, low byte
    DecimalPairs,  // two addresses: the digit pairs as decimal numbers, high pair first
};

struct BootProcessor
{
    int variant = -1;                 // the variant byte that picks it (0x60, 0x65); -1: none
    std::uint16_t id = 0x6047;        // as reported in 0x61 (spare high bits allowed)
    bool blockWrites = true;          // read-backs (0x67) after each 64-byte block
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writeRanges; // (first, last): hold the program, whole before leaving
    BuildForm buildForm = BuildForm::None;
    std::vector<std::uint32_t> buildAddresses;
    std::map<std::uint32_t, std::uint8_t> flash; // sparse; absent bytes are erased and read 0xFF

    // The flash byte at Address (0xFF where nothing was written).
    std::uint8_t FlashAt(std::uint32_t address) const;
    // The build the flash carries; nullopt while a build byte is missing.
    std::optional<std::uint16_t> FlashBuild() const;
    // Every byte of the write ranges is in the flash: the program is whole.
    bool HoldsProgram() const;
    // The write ranges read 0xFF again.
    void EraseWriteRanges();
};

// A processor of a known family: its write mode and where it keeps the build.
// Write ranges are left empty (they depend on the program).
BootProcessor ProcessorOf(std::uint16_t id, int variant = -1);

struct BootFaults
{
    std::set<int> corruptEchoes;             // these 0x68 echoes (numbered from 1) carry a wrong data byte
    std::set<int> corruptReadBacks;          // these 0x67 read-backs (numbered from 1) carry a wrong data byte
    std::map<int, int> strayEchoes;          // before echo N, one of the write's address + offset (its flash bytes)
    std::optional<std::uint8_t> infoType;    // 0x61 reports this type byte instead
    std::optional<std::uint16_t> infoProcessor; // 0x61 reports this processor id instead
    int startedAfterWrites = -1;             // one unasked 0x65 after this many writes
    int startedEveryMs = 0;                  // an unasked 0x65 every so many ms while in boot state
    int typeAnswerAfterWrites = -1;          // one unasked 0xFF type answer after this many writes
    bool answersTypeInBoot = false;          // an RTR in boot state still gets the type answer
    bool fromAddressZero = false;            // the bootloader's replies come from address 0
    int killAfterWrites = -1;                // the links die after this many writes (once)
    bool silentAfterReboot = false;          // no power-up frame after a reboot
    std::optional<std::uint16_t> buildAfterReboot; // reported after a reboot instead of the flash's
    bool leavesWithRangeUnwritten = false;   // 0x64 reboots into the application all the same
};

struct Bootloader
{
    std::uint16_t value = 0x0102;            // the 16-bit value of 0x61, expected back in 0x62
    std::vector<BootProcessor> processors;   // the first is the main one (its build is reported)
    BootFaults faults;

    // State
    bool inBoot = false;
    int selected = 0;                        // the processor the last 0x60 named
    int active = 0;                          // the processor in boot state
    bool wroteSinceEnter = false;            // a 0x66 came since the last 0x62 (the first erased the ranges)
    int writes = 0;                          // 0x66 frames taken
    int echoes = 0;                          // 0x68 frames sent
    int readBacks = 0;                       // 0x67 frames sent
    int aborts = 0;                          // 0x63 frames taken
    int reboots = 0;                         // 0x64 that left the bootloader
    int refusedExits = 0;                    // 0x64 that rebooted into boot state
    std::vector<std::uint32_t> writeAddresses; // every 0x66 address, in order
    std::shared_ptr<QTimer> startedTimer;    // the BootFaults::startedEveryMs timer

    BootProcessor &Active() { return processors.at(static_cast<size_t>(active)); }
    // The processor of Variant (-1: the first); null when there is none.
    BootProcessor *ProcessorFor(int variant);
};

// The bootloader transform of the bytes after the command (its own inverse).
Bytes BootTransform(Bytes data);

// Handles Frame for Module's bootloader; false when the frame is not the
// bootloader's (the installation goes on with its other answers).
bool HandleBootFrame(Installation &installation, Module &module, const Frame &frame);
// An RTR in boot state: true when the bootloader took it (no type answer).
bool HandleBootRtr(Installation &installation, Module &module);

// The "bootloader" object of a module in the JSON configuration:
// { "value": "0x0102", "inBoot": false,
//   "processors": [ { "id": "0x6047", "variant": 0, "blockWrites": true,
//                     "writeRanges": [["0x800", "0x3FFF"]],
//                     "flash": { "0x800": "01 02 03 04" } } ] }
// The family of "id" gives the write mode and the build place; "blockWrites"
// overrides the write mode. Throws a QString on a bad description.
Bootloader ParseBootloader(const QJsonValue &value, const QString &where);

// A whole number of a JSON description, written as a number or as a text
// (decimal, or hexadecimal after "0x"), from Low to High. Throws a QString
// naming What otherwise.
long JsonNumber(const QJsonValue &value, const QString &what, long low, long high);

} // namespace sim
