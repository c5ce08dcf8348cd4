#pragma once

// brindo-sim: a simulated Brindo installation, the peer of every bus test.
//
// An Installation is a set of virtual modules behind the simulator's own
// frame codec (SimFrame.h). It takes the program's bytes from one or more
// wires (SimWires.h: a pseudo-terminal, a TCP listener on 127.0.0.1, or a
// direct in-process hook), answers as the modules would, and records every
// frame it receives and sends.
//
// Built-in answers:
//   - an RTR frame without data to a module's main address: the module-type
//     answer (0xFF, type, serial hi, serial lo, 0, build hi, build lo, flags)
//     from that address, or Module::typeAnswer when set;
//     and, for a module with answersSubtype, its sub-address answer (0xB0,
//     type, serial hi, serial lo, sub-addresses 1-4) right behind it;
//   - a status request (0xFA, id): the frames listed in
//     Module::statusAnswers[id], in order, from the module's main address;
//   - memory (addresses 16 bits, high byte first, from the main address):
//       0xFD a     -> 0xFE a value            (one byte)
//       0xC9 a     -> 0xCC a v0 v1 v2 v3      (a block of 4; 0xFF past the end)
//       0xCB       -> the whole memory as 0xCC frames of 4 bytes, address 0
//                     first, leaving out the blocks that lie wholly inside
//                     one of Module::dumpHoles
//       0xFC a v   -> stores v, then 0xFE a value (the read-back)
//       0xCA a v*4 -> stores the bytes inside the memory, then 0xCC a ...
//     requests for an address outside the memory get no answer; each
//     request is recorded with the addresses it touched (MemoryTouches);
//   - addresses by serial number, sent to the module's main address (0xFF
//     while it has none): 0x6A type, serial, new main address, new serial
//     sets both and brings the type answer from the new address; 0x6B
//     type, serial, sub-addresses 1-4 sets those (Faults::refuseAddresses:
//     no module takes them);
//   - the module-replaced broadcast (0xA8 to address 0) is kept
//     (Replacements);
//   - clock broadcasts (0xD8, 0xB7, 0xAF to address 0) are kept as the
//     installation's clock (ReceivedClock); EmitClock sends them as a master
//     clock does.
// Anything else is only recorded, unless a handler was registered for its
// command (SetHandler), which replaces the built-in answer, or the module has
// one of its own (Module::handlers, set up per family: SimModels.h).
//
// A module with a bootloader (Module::bootloader) answers the bootloader
// commands 0x60-0x66 as SimBootloader.h describes, and keeps its flash and
// boot state for as long as the installation lives.
//
// Faults (Faults): silence, a delay before every answer, dropped answers,
// a dump that stops after so many frames, writes whose read-back differs,
// a link that dies after so many answers, a wire-time model in which
// every frame on the bus, the program's requests included, takes its length
// x 10 bits / 38400 s and no two frames overlap, and a flood of frames (a
// busy bus), at the wire rate under that model.
//
// Everything runs on the thread that created the installation and needs
// that thread's event loop (the Wait helpers spin it).

#include "support/SimBootloader.h"
#include "support/SimFrame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace sim {

class Wire;

// Runs the event loop until Done is true or TimeoutMs passed; true when done.
bool SpinUntil(const std::function<bool()> &done, int timeoutMs = 5000);

class Installation;
struct Module;

// Behaviour of one module for frames with one command (SimModels.h).
using ModuleHandler = std::function<void(Installation &, Module &, const Frame &)>;

// One memory request as the installation took it: its command and the
// addresses (inclusive) it read or wrote; a dump covers what it sends.
struct MemoryTouch
{
    std::uint8_t address = 0; // the module's bus address the request went to
    std::uint8_t command = 0;
    int first = 0;
    int last = -1;
};

struct Module
{
    std::uint8_t type = 0;               // type byte on the bus (type ordinal + 1)
    std::uint16_t serial = 0;
    std::uint16_t build = 0;
    std::vector<std::uint8_t> addresses; // the first one is the main address; 0xFF: a slot without address
    Bytes memory;                        // configuration memory image
    std::uint8_t answerFlags = 0;        // data byte 7 of the type answer (bit 0: bus terminator)
    std::optional<Bytes> typeAnswer;     // whole data of the type answer, for models laid out otherwise
    bool buildLast = false;              // the type answer ends with the build (XDV1B): FF type ser ser 00 flags build
    std::map<std::uint8_t, std::vector<Bytes>> statusAnswers; // status request id -> answer data
    std::vector<std::pair<int, int>> dumpHoles; // address ranges (inclusive) a memory dump leaves out
    std::function<void(Module &)> beforeDump;   // a family's: runs before each dump (may set dumpHoles)
    bool answersSubtype = false;         // a type request also brings the sub-address answer (0xB0)
    int dumpSize = -1;                   // bytes a memory dump sends (-1: the whole memory)
    std::map<std::uint8_t, ModuleHandler> handlers; // this module's answers by command (a family's)
    std::map<std::uint32_t, Bytes> kept; // values the module keeps from commands, keyed by its family
    std::optional<Bootloader> bootloader; // its bootloader (SimBootloader.h); none: bootloader frames are only recorded

    std::uint8_t MainAddress() const { return addresses.empty() ? 0xFF : addresses.front(); }
    bool Owns(std::uint8_t address) const;
    Bytes TypeAnswerData() const;
    Bytes SubtypeAnswerData() const;
    // The 4-byte block of memory at Address, 0xFF past the end.
    Bytes Block(int address) const;
    bool InDumpHole(int first, int last) const;
};

struct Faults
{
    bool silent = false;                   // no module answers anything
    int answerDelayMs = 0;                 // every answer leaves this much later
    std::set<int> dropAnswers;             // numbers (from 1) of the answers that never leave
    std::function<bool(const Frame &answer)> dropIf; // further answers to drop
    int killAfterAnswers = -1;             // the links die once this many answers went out
    int dumpStopAfter = -1;                // a memory dump stops after this many frames
    std::set<int> badWrites;               // memory addresses that store the complement of what is written
    bool wireTime = false;                 // frames take their time on the wire at 38400 baud
    bool refuseAddresses = false;          // no module takes an address it is sent (0x6A, 0x6B)
    // A flood (Installation::StartFlood): this many frames put on the wire
    // back to back, the frames of floodPattern in turn (empty: button-status
    // frames of the first module). Under wireTime they leave at the wire
    // rate; without it as fast as the wire takes them.
    int floodFrames = 0;
    std::vector<Frame> floodPattern;
};

// The clock as the installation last heard it broadcast; -1 where nothing was heard.
struct Clock
{
    int dayOfWeek = -1; // 0 Monday .. 6 Sunday
    int hour = -1;
    int minute = -1;
    int day = -1;
    int month = -1;
    int year = -1;
    int daylightSaving = -1;
    int frames = 0; // clock broadcasts received
};

// A module-replaced broadcast (0xA8) as the installation heard it.
struct ReplacedModule
{
    int address = 0;
    int oldSerial = 0;
    int newSerial = 0;
    bool operator==(const ReplacedModule &) const = default;
};

struct LoggedFrame
{
    Frame frame;
    qint64 atMs; // monotonic, since the installation was created
};

class Installation : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(Installation &, Module &, const Frame &)>;

    explicit Installation(QObject *parent = nullptr);
    ~Installation() override;

    Module &AddModule(Module module);
    std::deque<Module> &Modules() { return m_modules; }
    // The module that owns Address (any of its addresses), or null.
    Module *ModuleAt(std::uint8_t address);

    // Replaces the built-in answer to frames with this command (or to RTR
    // frames without data) by Handler. Handlers answer through Answer().
    void SetHandler(std::uint8_t command, Handler handler);
    void SetRtrHandler(Handler handler);

    // An answer of Module: from its main address (or From), priority 0xFB.
    // Counted, and subject to the answer faults.
    void Answer(const Module &module, Bytes data, std::optional<std::uint8_t> from = {});
    // Puts a frame on the wire as is (bus-status frames, broadcasts); not
    // counted as an answer and never dropped.
    void Emit(const Frame &frame);
    void EmitRaw(const Bytes &bytes);
    // Starts the flood that Faults::floodFrames and floodPattern describe:
    // its frames are emitted (never dropped, not counted as answers).
    void StartFlood();

    // Bytes from the program (the wires call this).
    void Receive(const std::uint8_t *bytes, size_t count);

    // The three clock broadcasts of a master clock, from address 0:
    // real-time clock, date, daylight saving.
    void EmitClock(const Clock &clock);
    const Clock &ReceivedClock() const { return m_clock; }

    // The module-replaced broadcasts heard, in order (emptied by ClearLogs).
    const std::vector<ReplacedModule> &Replacements() const { return m_replacements; }

    // Memory dumps asked for so far.
    int DumpRequests() const { return m_dumpRequests; }
    // Every memory request taken, in order (emptied by ClearLogs).
    const std::vector<MemoryTouch> &MemoryTouches() const { return m_memoryTouches; }

    Faults &GetFaults() { return m_faults; }
    const std::vector<LoggedFrame> &Received() const { return m_received; }
    const std::vector<LoggedFrame> &Sent() const { return m_sent; }
    const QByteArray &RawReceived() const { return m_rawReceived; }
    int AnswerCount() const { return m_answerCount; }
    void ClearLogs();

    // Spin the event loop until so many frames were received / sent, at
    // most TimeoutMs; true when they were.
    bool WaitForReceived(size_t count, int timeoutMs = 5000);
    bool WaitForSent(size_t count, int timeoutMs = 5000);
    // Nothing waits to go out: every answer queued so far is on the wire.
    bool Idle() const { return m_out.empty(); }

    // Wires attach themselves; every attached wire gets every frame sent.
    void Attach(Wire *wire);
    void Detach(Wire *wire);
    // The link dies: every attached wire is killed.
    void KillLinks();

    qint64 NowMs() const { return m_timer.elapsed(); }

private:
    struct Outgoing
    {
        Bytes bytes;
        qint64 dueUs;
        std::optional<Frame> frame;
        bool answer;
    };

    void Handle(const Frame &frame);
    void HandleAddressing(const Frame &frame);
    bool HandleMemory(Module &module, const Frame &frame);
    void HandleClock(const Frame &frame);
    // Under the wire-time model: a frame of Size bytes took the line now.
    void OccupyLine(size_t size);
    void Queue(Bytes bytes, std::optional<Frame> frame, bool answer, int delayMs);
    void Flush();

    std::deque<Module> m_modules;
    std::map<std::uint8_t, Handler> m_handlers;
    Handler m_rtrHandler;
    Faults m_faults;
    StreamDecoder m_decoder;
    std::vector<LoggedFrame> m_received;
    std::vector<LoggedFrame> m_sent;
    QByteArray m_rawReceived;
    std::vector<Wire *> m_wires;
    std::deque<Outgoing> m_out;
    qint64 m_lineFreeUs = 0;
    int m_answerCount = 0;
    int m_answersOut = 0;
    int m_dumpRequests = 0;
    std::vector<MemoryTouch> m_memoryTouches;
    std::vector<ReplacedModule> m_replacements;
    Clock m_clock;
    QElapsedTimer m_timer;
    QTimer m_outTimer;
};

} // namespace sim
