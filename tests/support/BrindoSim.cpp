/*
 * Plays the modules' side of the bus: bytes from a wire enter at Receive, are decoded into frames,
 * logged and passed to Handle, which picks the one responder for each. Replies go through Answer,
 * where the faults are applied, and unsolicited frames through Emit; both end in Queue. Queue
 * gives each entry a due time on m_timer's clock, and Flush, driven by the single-shot m_outTimer,
 * writes due entries to every attached wire and logs them. Nothing is sent from inside a handler,
 * so the owning thread's event loop has to run before a reply appears.
 */
#include "support/BrindoSim.h"

#include "support/SimWires.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

namespace {
constexpr std::uint8_t AnswerPriority = 0xFB;
constexpr std::uint8_t CmdModuleType = 0xFF;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr std::uint8_t CmdSubtype = 0xB0;
constexpr std::uint8_t CmdReadByte = 0xFD;
constexpr std::uint8_t CmdReadBlock = 0xC9;
constexpr std::uint8_t CmdDump = 0xCB;
constexpr std::uint8_t CmdWriteByte = 0xFC;
constexpr std::uint8_t CmdWriteBlock = 0xCA;
constexpr std::uint8_t CmdMemoryData = 0xFE;
constexpr std::uint8_t CmdWriteAddress = 0x6A;
constexpr std::uint8_t CmdWriteSubaddress = 0x6B;
constexpr std::uint8_t CmdModuleReplaced = 0xA8;
constexpr std::uint8_t CmdMemoryBlock = 0xCC;
constexpr std::uint8_t CmdRealTimeClock = 0xD8;
constexpr std::uint8_t CmdClockRequest = 0xD7;
constexpr std::uint8_t CmdDate = 0xB7;
constexpr std::uint8_t CmdDaylightSaving = 0xAF;
// One byte takes 10 * 1'000'000 / 38400, about 260 us, so an 8-byte frame holds the line for 2083
// us.
constexpr qint64 BitsPerByte = 10;
constexpr qint64 Baud = 38400;
} // namespace

bool Module::Owns(std::uint8_t address) const
{
    // An unassigned slot (0xFF) is no address the module answers on.
    return address != 0xFF && std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

// Both built-in layouts are eight bytes and differ only in where answerFlags sits: after the
// build, or before it with buildLast. A serial of 0x1234 goes out as 0x12, 0x34.
Bytes Module::TypeAnswerData() const
{
    if (typeAnswer)
        return *typeAnswer;
    if (buildLast)
        return {CmdModuleType, type, static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial & 0xFF),
                0x00, answerFlags, static_cast<std::uint8_t>(build >> 8), static_cast<std::uint8_t>(build & 0xFF)};
    return {CmdModuleType,
            type,
            static_cast<std::uint8_t>(serial >> 8),
            static_cast<std::uint8_t>(serial & 0xFF),
            0x00,
            static_cast<std::uint8_t>(build >> 8),
            static_cast<std::uint8_t>(build & 0xFF),
            answerFlags};
}

// Slot 0 is the main address and is left out. Missing slots are filled with 0xFF so the answer
// keeps its eight bytes: addresses {0x10, 0x11} give 0x11, 0xFF, 0xFF, 0xFF.
Bytes Module::SubtypeAnswerData() const
{
    Bytes data{CmdSubtype, type, static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial & 0xFF)};
    for (size_t k = 1; k <= 4; ++k)
        data.push_back(k < addresses.size() ? addresses[k] : 0xFF);
    return data;
}

// Returns four bytes whatever the address: with a 10-byte memory, the block at 8 is bytes 8 and 9
// followed by two 0xFF.
Bytes Module::Block(int address) const
{
    Bytes bytes;
    for (int i = 0; i < 4; ++i) {
        const auto a = static_cast<size_t>(address + i);
        bytes.push_back(a < memory.size() ? memory[a] : 0xFF);
    }
    return bytes;
}

// The range must fit in a single hole; adjoining holes are not joined. With holes 0-5 and 6-11,
// the block 4-7 is still sent.
bool Module::InDumpHole(int first, int last) const
{
    return std::any_of(dumpHoles.begin(), dumpHoles.end(),
                       [&](const std::pair<int, int> &hole) { return hole.first <= first && last <= hole.second; });
}

Installation::Installation(QObject *parent)
    : QObject(parent)
{
    // Log times, due times and the line model all read this one clock, so it has to run before any
    // frame is queued or received.
    m_timer.start();
    // Flush sets the next wait itself from the entry at the head of the queue, so the timer must
    // not repeat.
    m_outTimer.setSingleShot(true);
    m_outTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_outTimer, &QTimer::timeout, this, &Installation::Flush);
}

Installation::~Installation()
{
    // Loops over a copy, so a wire that calls Detach on its way out does not invalidate the
    // iteration.
    for (Wire *wire : std::vector<Wire *>(m_wires))
        wire->DetachFromInstallation();
}

Module &Installation::AddModule(Module module)
{
    m_modules.push_back(std::move(module));
    // The deque keeps this reference valid when further modules are added at the end; a vector
    // could move them.
    return m_modules.back();
}

Module *Installation::ModuleAt(std::uint8_t address)
{
    // If two modules list the same address, the one added first gets the frame.
    for (Module &module : m_modules)
        if (module.Owns(address))
            return &module;
    return nullptr;
}

void Installation::SetHandler(std::uint8_t command, Handler handler)
{
    m_handlers[command] = std::move(handler);
}

void Installation::SetRtrHandler(Handler handler)
{
    m_rtrHandler = std::move(handler);
}

void Installation::Answer(const Module &module, Bytes data, std::optional<std::uint8_t> from)
{
    if (m_faults.silent)
        return;
    // Counted before the drop test, so a dropped answer uses up its number: with dropAnswers {2},
    // the first and third answers leave. Answers suppressed by silent are not numbered.
    const int number = ++m_answerCount;
    Frame frame(AnswerPriority, from.value_or(module.MainAddress()), false, std::move(data));
    if (m_faults.dropAnswers.count(number) || (m_faults.dropIf && m_faults.dropIf(frame)))
        return;
    // Encoded in a statement of its own: inside the call below, the frame could be moved from
    // before Encode reads it, as argument order is unspecified.
    Bytes bytes = Encode(frame);
    Queue(std::move(bytes), std::move(frame), true, m_faults.answerDelayMs);
}

void Installation::Emit(const Frame &frame)
{
    Queue(Encode(frame), frame, false, 0);
}

void Installation::EmitRaw(const Bytes &bytes)
{
    Queue(bytes, std::nullopt, false, 0);
}

void Installation::StartFlood()
{
    std::vector<Frame> pattern = m_faults.floodPattern;
    if (pattern.empty()) {
        // Buttons pressed and released in turn: [0x00, pressed, released, long].
        const std::uint8_t address = m_modules.empty() ? 0x01 : m_modules.front().MainAddress();
        // Makes 16 frames, a press and a release for each bit; bit 3 gives mask 0x08. The loop
        // below starts over after the sixteenth.
        for (int bit = 0; bit < 8; ++bit) {
            const auto mask = static_cast<std::uint8_t>(1 << bit);
            pattern.emplace_back(AnswerPriority, address, false, Bytes{0x00, mask, 0x00, 0x00});
            pattern.emplace_back(AnswerPriority, address, false, Bytes{0x00, 0x00, mask, 0x00});
        }
    }
    for (int i = 0; i < m_faults.floodFrames; ++i)
        Emit(pattern[static_cast<size_t>(i) % pattern.size()]);
}

void Installation::Receive(const std::uint8_t *bytes, size_t count)
{
    m_rawReceived.append(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(count));
    // One call may complete several frames or none; the decoder is a member, so it lives on
    // between calls.
    for (Frame &frame : m_decoder.Push(std::span(bytes, count))) {
        m_received.push_back({frame, NowMs()});
        if (m_faults.wireTime)
            OccupyLine(frame.raw.size());
        Handle(frame);
    }
}

void Installation::Handle(const Frame &frame)
{
    // Frames are already logged by now, so a silent installation still shows them in Received, but
    // its clock, memory and addresses stay unchanged.
    if (m_faults.silent)
        return;
    if (frame.rtr && frame.data.empty()) {
        Module *module = ModuleAt(frame.address);
        if (!module)
            return;
        // The bootloader has first say, ahead of a registered RTR handler, but only at the main
        // address. The RTR handler also gets requests to sub-addresses, which the built-in answer
        // ignores.
        if (frame.address == module->MainAddress() && HandleBootRtr(*this, *module))
            return;
        if (m_rtrHandler)
            m_rtrHandler(*this, *module, frame);
        else if (module->MainAddress() == frame.address) {
            Answer(*module, module->TypeAnswerData(), frame.address);
            if (module->answersSubtype)
                Answer(*module, module->SubtypeAnswerData(), frame.address);
        }
        return;
    }
    if (frame.data.empty())
        return;
    if (frame.address == 0)
        HandleClock(frame);
    const std::uint8_t command = frame.data[0];
    // Has to come before the ModuleAt lookup: a module without an address is reached at 0xFF,
    // which Owns refuses, so the lookup would never find it.
    if ((command == CmdWriteAddress || command == CmdWriteSubaddress) && !m_handlers.count(command)) {
        HandleAddressing(frame);
        return;
    }
    // A request to address 0 goes to every module that has an answer for it
    // (the display panels are asked for their clock there).
    if (frame.address == 0 && command == CmdClockRequest) {
        for (Module &m : m_modules)
            if (auto it = m.handlers.find(command); it != m.handlers.end() && it->second)
                it->second(*this, m, frame);
        return;
    }
    if (frame.address == 0 && command == CmdModuleReplaced && frame.data.size() >= 6) {
        m_replacements.push_back({frame.data[1], frame.data[2] * 256 + frame.data[3], frame.data[4] * 256 + frame.data[5]});
        return;
    }
    Module *module = ModuleAt(frame.address);
    if (!module)
        return;
    // From here the first taker wins: the installation's handler, the bootloader, the module's own
    // handler, then the built-in status and memory answers. Moving one of these steps changes
    // which of them can be overridden.
    if (auto it = m_handlers.find(command); it != m_handlers.end()) {
        it->second(*this, *module, frame);
        return;
    }
    if (HandleBootFrame(*this, *module, frame))
        return;
    if (auto it = module->handlers.find(command); it != module->handlers.end() && it->second) {
        it->second(*this, *module, frame);
        return;
    }
    if (command == CmdStatusRequest && frame.data.size() >= 2) {
        auto it = module->statusAnswers.find(frame.data[1]);
        if (it != module->statusAnswers.end())
            for (const Bytes &data : it->second)
                Answer(*module, data);
        return;
    }
    if (frame.address == module->MainAddress())
        HandleMemory(*module, frame);
}

void Installation::HandleAddressing(const Frame &frame)
{
    // Told by type and serial number, at the module's main address (0xFF
    // while it has none): 0x6A type, serial, new main address, new serial;
    // 0x6B type, serial, sub-addresses 1-4.
    const Bytes &d = frame.data;
    if (d.size() < 5 || m_faults.refuseAddresses)
        return;
    for (Module &module : m_modules) {
        if (module.type != d[1] || module.serial != d[2] * 256 + d[3])
            continue;
        // The serial alone is not enough: the frame must also go to the module's present main
        // address, so a repeat sent to the old address finds no module once it has moved.
        if (module.MainAddress() != frame.address)
            continue;
        if (d[0] == CmdWriteAddress) {
            if (d.size() < 7)
                return;
            if (module.addresses.empty())
                module.addresses.push_back(d[4]);
            else
                module.addresses[0] = d[4];
            module.serial = static_cast<std::uint16_t>(d[5] * 256 + d[6]);
            // The module tells its new address with its type answer.
            if (module.MainAddress() != 0xFF)
                Answer(module, module.TypeAnswerData(), module.MainAddress());
        } else {
            // Takes only the sub-addresses the frame carries: six data bytes set slots 1 and 2 and
            // leave 3 and 4 as they were. When the list grows, new slots are 0xFF, so a module
            // without a main address still has none.
            for (size_t k = 1; k < 5 && k + 3 < d.size(); ++k) {
                if (module.addresses.size() <= k)
                    module.addresses.resize(k + 1, 0xFF);
                module.addresses[k] = d[k + 3];
            }
        }
        return;
    }
}

bool Installation::HandleMemory(Module &module, const Frame &frame)
{
    const Bytes &d = frame.data;
    const int size = static_cast<int>(module.memory.size());
    const std::uint8_t command = d[0];
    if (command == CmdDump) {
        ++m_dumpRequests;
        // Runs before the holes and dumpSize are read, so that changes it makes to them apply to
        // this dump.
        if (module.beforeDump)
            module.beforeDump(module);
        const int dumpSize = module.dumpSize >= 0 ? std::min(module.dumpSize, size) : size;
        m_memoryTouches.push_back({frame.address, command, 0, dumpSize - 1});
        int frames = 0;
        for (int a = 0; a < dumpSize; a += 4) {
            // The end is clipped to the memory, so a short last block can count as inside a hole:
            // with 10 bytes, the block at 8 is tested as 8-9.
            if (module.InDumpHole(a, std::min(a + 3, size - 1)))
                continue;
            // Only blocks handed to Answer count towards the limit, not those skipped as holes; a
            // limit of 0 sends none.
            if (m_faults.dumpStopAfter >= 0 && frames >= m_faults.dumpStopAfter)
                break;
            Bytes data{CmdMemoryBlock, static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a & 0xFF)};
            const Bytes block = module.Block(a);
            data.insert(data.end(), block.begin(), block.end());
            Answer(module, std::move(data));
            ++frames;
        }
        return true;
    }
    if (d.size() < 3)
        return false;
    const int address = d[1] * 256 + d[2];
    // Past this check the address is a valid index, which the single-byte cases below rely on.
    if (address >= size)
        return false;
    const bool block = command == CmdReadBlock || command == CmdWriteBlock;
    if (block || command == CmdReadByte || command == CmdWriteByte)
        m_memoryTouches.push_back({frame.address, command, address, std::min(address + (block ? 4 : 1), size) - 1});
    // A bad cell really holds the complement, 0x0F stored as 0xF0, so the read-back and later
    // reads and dumps agree on the wrong value.
    const auto store = [&](int a, std::uint8_t value) {
        module.memory[static_cast<size_t>(a)] = m_faults.badWrites.count(a) ? static_cast<std::uint8_t>(~value) : value;
    };
    const auto answerBlock = [&] {
        Bytes data{CmdMemoryBlock, d[1], d[2]};
        const Bytes block = module.Block(address);
        data.insert(data.end(), block.begin(), block.end());
        Answer(module, std::move(data));
    };
    switch (command) {
    case CmdReadByte:
        Answer(module, {CmdMemoryData, d[1], d[2], module.memory[static_cast<size_t>(address)]});
        return true;
    case CmdReadBlock:
        answerBlock();
        return true;
    case CmdWriteByte:
        if (d.size() < 4)
            return false;
        store(address, d[3]);
        Answer(module, {CmdMemoryData, d[1], d[2], module.memory[static_cast<size_t>(address)]});
        return true;
    case CmdWriteBlock:
        if (d.size() < 7)
            return false;
        // Values beyond the end of memory are discarded, and the read-back shows 0xFF in their
        // place.
        for (int i = 0; i < 4 && address + i < size; ++i)
            store(address + i, d[static_cast<size_t>(3 + i)]);
        answerBlock();
        return true;
    default:
        return false;
    }
}

void Installation::HandleClock(const Frame &frame)
{
    const Bytes &d = frame.data;
    if (d[0] == CmdRealTimeClock && d.size() >= 4) {
        m_clock.dayOfWeek = d[1];
        m_clock.hour = d[2];
        m_clock.minute = d[3];
    } else if (d[0] == CmdDate && d.size() >= 5) {
        m_clock.day = d[1];
        m_clock.month = d[2];
        // High byte first: 0x07, 0xE8 is 7 * 256 + 232 = 2024.
        m_clock.year = d[3] * 256 + d[4];
    } else if (d[0] == CmdDaylightSaving && d.size() >= 2) {
        m_clock.daylightSaving = d[1];
    } else {
        return;
    }
    ++m_clock.frames;
}

void Installation::EmitClock(const Clock &clock)
{
    // Keeps the low eight bits, so a field still at -1 goes out as 0xFF.
    const auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    Emit(Frame(AnswerPriority, 0x00, false,
               {CmdRealTimeClock, byte(clock.dayOfWeek), byte(clock.hour), byte(clock.minute)}));
    Emit(Frame(AnswerPriority, 0x00, false,
               {CmdDate, byte(clock.day), byte(clock.month), byte(clock.year >> 8), byte(clock.year)}));
    Emit(Frame(AnswerPriority, 0x00, false, {CmdDaylightSaving, byte(clock.daylightSaving)}));
}

void Installation::OccupyLine(size_t size)
{
    const qint64 nowUs = m_timer.nsecsElapsed() / 1000;
    // Starts from whichever is later, now or the end of the traffic already booked, so frames
    // arriving together add up instead of sharing the same time.
    m_lineFreeUs = std::max(m_lineFreeUs, nowUs) + qint64(size) * BitsPerByte * 1'000'000 / Baud;
}

void Installation::Queue(Bytes bytes, std::optional<Frame> frame, bool answer, int delayMs)
{
    const qint64 nowUs = m_timer.nsecsElapsed() / 1000;
    qint64 due = nowUs + qint64(delayMs) * 1000;
    // Flush looks only at the head, so due times must not decrease along the queue. An entry
    // without delay therefore waits behind a delayed answer.
    if (!m_out.empty())
        due = std::max(due, m_out.back().dueUs); // first in, first out
    if (m_faults.wireTime) {
        const qint64 start = std::max(due, m_lineFreeUs);
        // Due is when the last byte has passed, not the first. Two 8-byte frames queued at 0 on a
        // free line are due at 2083 and 4166 us.
        due = start + qint64(bytes.size()) * BitsPerByte * 1'000'000 / Baud;
        m_lineFreeUs = due;
    }
    m_out.push_back({std::move(bytes), due, std::move(frame), answer});
    // A running timer is left alone: it waits for the head, and the new entry is due no earlier.
    if (!m_outTimer.isActive())
        m_outTimer.start(0);
}

void Installation::Flush()
{
    qint64 nowUs = m_timer.nsecsElapsed() / 1000;
    // A timer counts whole milliseconds: under the wire model the last part
    // of a wait is slept, so a frame leaves when the line is free and not up
    // to a millisecond later (which, after each write of a flash, would add
    // a tenth to the time on the line).
    if (m_faults.wireTime && !m_out.empty() && m_out.front().dueUs > nowUs
        && m_out.front().dueUs - nowUs < 1000) {
        std::this_thread::sleep_for(std::chrono::microseconds(m_out.front().dueUs - nowUs));
        nowUs = m_timer.nsecsElapsed() / 1000;
    }
    while (!m_out.empty() && m_out.front().dueUs <= nowUs) {
        Outgoing out = std::move(m_out.front());
        m_out.pop_front();
        for (Wire *wire : std::vector<Wire *>(m_wires))
            wire->Write(out.bytes);
        // Raw bytes from EmitRaw carry no frame, so they reach the wires without appearing in
        // Sent.
        if (out.frame)
            m_sent.push_back({*out.frame, NowMs()});
        // Counts answers actually written, and only while the fault is set, unlike m_answerCount,
        // which includes dropped ones. Whatever was still queued is discarded with the links.
        if (out.answer && m_faults.killAfterAnswers >= 0 && ++m_answersOut >= m_faults.killAfterAnswers) {
            m_out.clear();
            KillLinks();
            return;
        }
    }
    if (!m_out.empty()) {
        const qint64 waitUs = m_out.front().dueUs - nowUs;
        // For a wait of 1500 us, the wire model rounds down to 1 ms and leaves the rest to the
        // sleep above; otherwise it rounds up to 2 ms, so the timer does not fire before the entry
        // is due.
        m_outTimer.start(static_cast<int>(m_faults.wireTime ? waitUs / 1000 : (waitUs + 999) / 1000));
    }
}

// Empties the logs only. Answer and dump counters run on, so dropAnswers numbers do not restart,
// and entries still queued will show up in Sent afterwards.
void Installation::ClearLogs()
{
    m_replacements.clear();
    m_received.clear();
    m_sent.clear();
    m_rawReceived.clear();
    m_memoryTouches.clear();
}

bool SpinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // The ticker bounds each wait for events, so the deadline is noticed
    // without spinning the processor.
    QTimer ticker;
    ticker.start(2);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool Installation::WaitForReceived(size_t count, int timeoutMs)
{
    // Counts the whole log since the last ClearLogs, not just frames that arrive during the wait.
    return SpinUntil([&] { return m_received.size() >= count; }, timeoutMs);
}

bool Installation::WaitForSent(size_t count, int timeoutMs)
{
    return SpinUntil([&] { return m_sent.size() >= count; }, timeoutMs);
}

void Installation::Attach(Wire *wire)
{
    // A wire listed twice would be sent every frame twice, so attaching again has no effect.
    if (std::find(m_wires.begin(), m_wires.end(), wire) == m_wires.end())
        m_wires.push_back(wire);
}

void Installation::Detach(Wire *wire)
{
    m_wires.erase(std::remove(m_wires.begin(), m_wires.end(), wire), m_wires.end());
}

void Installation::KillLinks()
{
    // Again a copy, in case a wire detaches itself while being killed.
    for (Wire *wire : std::vector<Wire *>(m_wires))
        wire->Kill();
}

} // namespace sim
