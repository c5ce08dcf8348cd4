#include "support/BrindoSim.h"

#include "support/SimWires.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

namespace sim {

namespace {
constexpr std::uint8_t AnswerPriority = 0xFB;
constexpr std::uint8_t CmdModuleType = 0xFF;
constexpr std::uint8_t CmdStatusRequest = 0xFA;
constexpr qint64 BitsPerByte = 10;
constexpr qint64 Baud = 38400;
} // namespace

bool Module::Owns(std::uint8_t address) const
{
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

Bytes Module::TypeAnswerData() const
{
    if (typeAnswer)
        return *typeAnswer;
    return {CmdModuleType,
            type,
            static_cast<std::uint8_t>(serial >> 8),
            static_cast<std::uint8_t>(serial & 0xFF),
            0x00,
            static_cast<std::uint8_t>(build >> 8),
            static_cast<std::uint8_t>(build & 0xFF),
            answerFlags};
}

Installation::Installation(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_outTimer.setSingleShot(true);
    m_outTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_outTimer, &QTimer::timeout, this, &Installation::Flush);
}

Installation::~Installation()
{
    for (Wire *wire : std::vector<Wire *>(m_wires))
        wire->DetachFromInstallation();
}

Module &Installation::AddModule(Module module)
{
    m_modules.push_back(std::move(module));
    return m_modules.back();
}

Module *Installation::ModuleAt(std::uint8_t address)
{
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
    const int number = ++m_answerCount;
    Frame frame(AnswerPriority, from.value_or(module.MainAddress()), false, std::move(data));
    if (m_faults.dropAnswers.count(number) || (m_faults.dropIf && m_faults.dropIf(frame)))
        return;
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

void Installation::Receive(const std::uint8_t *bytes, size_t count)
{
    m_rawReceived.append(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(count));
    for (Frame &frame : m_decoder.Push(std::span(bytes, count))) {
        m_received.push_back({frame, NowMs()});
        Handle(frame);
    }
}

void Installation::Handle(const Frame &frame)
{
    if (m_faults.silent)
        return;
    if (frame.rtr && frame.data.empty()) {
        Module *module = ModuleAt(frame.address);
        if (!module)
            return;
        if (m_rtrHandler)
            m_rtrHandler(*this, *module, frame);
        else if (module->MainAddress() == frame.address)
            Answer(*module, module->TypeAnswerData(), frame.address);
        return;
    }
    if (frame.data.empty())
        return;
    Module *module = ModuleAt(frame.address);
    if (!module)
        return;
    const std::uint8_t command = frame.data[0];
    if (auto it = m_handlers.find(command); it != m_handlers.end()) {
        it->second(*this, *module, frame);
        return;
    }
    if (command == CmdStatusRequest && frame.data.size() >= 2) {
        auto it = module->statusAnswers.find(frame.data[1]);
        if (it != module->statusAnswers.end())
            for (const Bytes &data : it->second)
                Answer(*module, data);
    }
}

void Installation::Queue(Bytes bytes, std::optional<Frame> frame, bool answer, int delayMs)
{
    const qint64 nowUs = m_clock.nsecsElapsed() / 1000;
    qint64 due = nowUs + qint64(delayMs) * 1000;
    if (!m_out.empty())
        due = std::max(due, m_out.back().dueUs); // first in, first out
    if (m_faults.wireTime) {
        const qint64 start = std::max(due, m_lineFreeUs);
        due = start + qint64(bytes.size()) * BitsPerByte * 1'000'000 / Baud;
        m_lineFreeUs = due;
    }
    m_out.push_back({std::move(bytes), due, std::move(frame), answer});
    if (!m_outTimer.isActive())
        m_outTimer.start(0);
}

void Installation::Flush()
{
    const qint64 nowUs = m_clock.nsecsElapsed() / 1000;
    while (!m_out.empty() && m_out.front().dueUs <= nowUs) {
        Outgoing out = std::move(m_out.front());
        m_out.pop_front();
        for (Wire *wire : std::vector<Wire *>(m_wires))
            wire->Write(out.bytes);
        if (out.frame)
            m_sent.push_back({*out.frame, NowMs()});
        if (out.answer && m_faults.killAfterAnswers >= 0 && ++m_answersOut >= m_faults.killAfterAnswers) {
            m_out.clear();
            KillLinks();
            return;
        }
    }
    if (!m_out.empty()) {
        const qint64 waitUs = m_out.front().dueUs - nowUs;
        m_outTimer.start(static_cast<int>((waitUs + 999) / 1000));
    }
}

void Installation::ClearLogs()
{
    m_received.clear();
    m_sent.clear();
    m_rawReceived.clear();
}

bool SpinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // The ticker bounds each wait for events, so the deadline is noticed
    // without spinning the processor.
    QTimer ticker;
    ticker.start(2);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool Installation::WaitForReceived(size_t count, int timeoutMs)
{
    return SpinUntil([&] { return m_received.size() >= count; }, timeoutMs);
}

bool Installation::WaitForSent(size_t count, int timeoutMs)
{
    return SpinUntil([&] { return m_sent.size() >= count; }, timeoutMs);
}

void Installation::Attach(Wire *wire)
{
    if (std::find(m_wires.begin(), m_wires.end(), wire) == m_wires.end())
        m_wires.push_back(wire);
}

void Installation::Detach(Wire *wire)
{
    m_wires.erase(std::remove(m_wires.begin(), m_wires.end(), wire), m_wires.end());
}

void Installation::KillLinks()
{
    for (Wire *wire : std::vector<Wire *>(m_wires))
        wire->Kill();
}

} // namespace sim
