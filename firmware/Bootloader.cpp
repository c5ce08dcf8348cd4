#include "firmware/Bootloader.h"

#include "bus/BusCommands.h"
#include "bus/BusWrapper.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "core/Conversions.h"
#include "core/Frame.h"
#include "core/Module.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace {
// 0x61: command, type byte, value hi, lo, processor lo, hi.
constexpr int InfoSize = 6;
// 0x67 / 0x68: command, address (3 bytes), 4 bytes.
constexpr int AddressedSize = 8;
constexpr int WriteSize = 4;
constexpr std::int64_t BlockMask = 0x3F;
constexpr int MaxWriteAddress = 0xFFFFFF;
constexpr int MaxTypeOrdinal = ModuleTypeCount - 1;

// The bits of the reported processor id's high byte that name the processor.
std::uint8_t ProcessorHighMask(std::uint16_t imageProcessor)
{
    switch (imageProcessor) {
    case 0x6047:
    case 0x6061:
        return 0x60;
    case 0xE059:
        return 0xE0;
    case 0x2B30:
    case 0x4004:
    case 0x4204:
    case 0x4504:
        return 0xFF;
    default:
        throw Exception(QStringLiteral("Processor not supported"));
    }
}

std::int64_t AddressOf(const TPacket &decoded)
{
    return (std::int64_t{decoded.GetData(1)} << 16) | (std::int64_t{decoded.GetData(2)} << 8) | decoded.GetData(3);
}

std::uint32_t MonotonicTick()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}
} // namespace

TBootloader::TBootloader(QObject *owner)
    : QObject(owner),
      m_busLink(std::make_unique<TBusLink>())
{
    m_busLink->OnPacketReceived = [this](TCustomBus *, const TPacket &packet) { LinkPacket(packet); };
    for (QTimer *timer : {&m_responseTimer, &m_rebootTimer, &m_pauseTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    m_rateTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_responseTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { ResponseElapsed(); }); });
    connect(&m_rebootTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { RebootElapsed(); }); });
    connect(&m_rateTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { SampleRate(); }); });
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { PauseElapsed(); }); });
}

TBootloader::~TBootloader()
{
    StopTimers();
    SetModule(nullptr);
    m_target = nullptr;
}

// ---------------------------------------------------------------------------
// Properties

int TBootloader::GetTransferRate() const
{
    if (m_sampleCount == 0)
        return m_bytesThisSecond;
    std::int64_t sum = 0;
    for (int i = 0; i < m_sampleCount; ++i)
        sum += m_samples[static_cast<size_t>(i)];
    return static_cast<int>(std::nearbyint(static_cast<double>(sum) / m_sampleCount));
}

void TBootloader::SetModule(TModule *module)
{
    if (module == m_module)
        return;
    ForgetModule();
    m_module = module;
    if (!m_module)
        return;
    m_module->AddFreeListener(this, [this](TModule *) { ForgetModule(); });
    if (TBrindo *engine = m_module->GetBrindo()) {
        m_linkWrapper = &engine->BusWrapper();
        m_linkWrapper->AddLink(m_busLink.get());
    }
}

void TBootloader::ForgetModule()
{
    if (m_linkWrapper)
        m_linkWrapper->RemoveLink(m_busLink.get());
    m_linkWrapper = nullptr;
    if (m_module)
        m_module->RemoveFreeListener(this);
    m_module = nullptr;
}

TMemoryRange TBootloader::GetCurrentWriteRange() const
{
    if (!m_target || m_rangeIndex >= m_target->WriteRanges().GetCount())
        return TMemoryRange(0, -1);
    const TMemoryRange &range = m_target->WriteRanges().GetItem(m_rangeIndex);
    return TMemoryRange(range.First, range.Last);
}

std::uint32_t TBootloader::Tick() const
{
    return m_tickClock ? m_tickClock() : MonotonicTick();
}

// ---------------------------------------------------------------------------
// Begin and Cancel

void TBootloader::Begin()
{
    const int ordinal = m_module ? static_cast<int>(m_module->GetTypeId()) : -1;
    for (int i = 0; i < m_queue.GetCount(); ++i)
        if (m_queue.GetItem(i)->GetModuleType() != ordinal)
            throw Exception(QStringLiteral("Incompatible firmware"));
    if (m_inProgress)
        return;
    m_inProgress = true;
    m_state = TFirmwareState::NotStarted;
    m_target = nullptr;
    m_infoMatched = false;
    m_enterPending = false;
    while (m_done.GetCount() > 0)
        m_done.Remove(m_done.GetItem(0));
    m_bytesThisSecond = 0;
    m_sampleCount = 0;
    m_sampleNext = 0;
    m_maxProgress = 0;
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        const TMemoryRanges &ranges = m_queue.GetItem(i)->WriteRanges();
        for (int r = 0; r < ranges.GetCount(); ++r)
            m_maxProgress += ranges.GetItem(r).GetSize();
    }
    m_rebootTimer.start(m_timings.Reboot);
}

void TBootloader::Cancel()
{
    if (!m_inProgress)
        return;
    m_inProgress = false;
    StopTimers();
    try {
        SendFirmware({CmdAbortBootloader});
    } catch (const std::exception &e) {
        qCDebug(lcDebugOutput) << "Bootloader: abort not sent:" << e.what();
    }
}

void TBootloader::StopTimers()
{
    m_responseTimer.stop();
    m_rebootTimer.stop();
    m_rateTimer.stop();
    m_pauseTimer.stop();
}

// ---------------------------------------------------------------------------
// Receive routine

void TBootloader::LinkPacket(const TPacket &packet)
{
    // What the routine raises stays here: the run goes on (or ends by
    // time-out) and the links after this one still get the frame.
    try {
        PacketReceived(packet);
    } catch (const std::exception &e) {
        qCDebug(lcDebugOutput) << "Bootloader:" << e.what();
    }
}

void TBootloader::PacketReceived(const TPacket &packet)
{
    if (!m_inProgress || !m_module)
        return;
    // Only the module's own address speaks for it: a frame from address 0
    // may come from any module (one in its bootloader that lost its address,
    // say), and writing on its word could put this image into another module.
    const std::uint8_t address = m_module->GetMainAddress();
    if (packet.GetAddress() != address || address == 0)
        return;
    if (!packet.HasCommand())
        return;
    switch (packet.GetCommand()) {
    case CmdBootloaderInfo:
        if (HandleInfo(packet) == TStep::Ended)
            return;
        break;
    case CmdBootloaderStarted:
        switch (HandleStarted(packet)) {
        case TStep::Ended:
            return;
        case TStep::Unanswered:
            // The run did not advance: the response timer keeps counting.
            if (!m_responseTimer.isActive())
                m_responseTimer.start(m_timings.Response);
            return;
        case TStep::Continue:
            break;
        }
        break;
    case CmdMemoryBlockStatus:
    case CmdWriteConfirmation: {
        if (!HasData(packet, AddressedSize))
            return;
        if (!m_target) {
            qCDebug(lcDebugOutput) << "Bootloader: write answer before any image was chosen";
            return;
        }
        TPacket decoded(packet);
        DecodeBootloaderPacket(decoded);
        m_startedCount = 0;
        if (m_state == TFirmwareState::Build)
            HandleBuild(decoded);
        else if (packet.GetCommand() == CmdWriteConfirmation ? HandleConfirmation(decoded) == TStep::Ended
                                                             : HandleReadBack(decoded) == TStep::Ended)
            return;
        break;
    }
    case CmdModuleType:
        if (m_state == TFirmwareState::WaitBootModule)
            return;
        if (!m_target) {
            qCDebug(lcDebugOutput) << "Bootloader: module-type answer before any image was chosen";
            return;
        }
        m_reentry = true;
        m_startedCount = 0;
        SendEnterRequest();
        // Until the module has told who it is, each type answer is one more
        // enter request it did not answer: a module that runs its program
        // but never gives its information answer (or gives it from another
        // address) ends the run by time-out instead of holding it for ever.
        if (!m_infoMatched) {
            m_responseTimer.start(m_timings.Response);
            return;
        }
        break;
    default:
        return;
    }
    // Waiting for the module to reboot is the reboot timer's business.
    if (m_inProgress && m_state != TFirmwareState::WaitBootModule) {
        m_responseTimer.start(m_timings.Response);
        m_timeouts = 0;
    }
}

TBootloader::TStep TBootloader::HandleInfo(const TPacket &packet)
{
    if (!HasData(packet, InfoSize))
        return TStep::Ended;
    if (!m_target) {
        qCDebug(lcDebugOutput) << "Bootloader: information answer before any image was chosen";
        return TStep::Ended;
    }
    m_state = TFirmwareState::Started;
    const int ordinal = packet.GetData(1) - 1;
    if (ordinal < 0 || ordinal > MaxTypeOrdinal)
        throw Exception(QStringLiteral("Module TypeID not recognised"));
    const std::uint16_t imageProcessor = m_target->GetProcessorId();
    const std::uint16_t reported = static_cast<std::uint16_t>(
        packet.GetData(4) | ((packet.GetData(5) & ProcessorHighMask(imageProcessor)) << 8));
    m_enterPending = false;
    if (ordinal != static_cast<int>(m_module->GetTypeId()) || reported != imageProcessor) {
        m_infoMatched = false;
        Abort(arTypeMismatch);
        return TStep::Ended;
    }
    m_infoMatched = true;
    SendFirmware({CmdEnterBootloader, ModuleTypeToBusByte(m_module->GetTypeId()), packet.GetData(2), packet.GetData(3),
                  static_cast<std::uint8_t>(imageProcessor & 0xFF), static_cast<std::uint8_t>(imageProcessor >> 8)});
    return TStep::Continue;
}

TBootloader::TStep TBootloader::HandleStarted(const TPacket &packet)
{
    if (m_state == TFirmwareState::Writing) {
        m_rebootTimer.stop();
        FlowCheck();
        return TStep::Continue;
    }
    if (!m_target) {
        const bool anyVariant = !HasData(packet, 2);
        for (int i = 0; i < m_queue.GetCount(); ++i) {
            TFirmware *image = m_queue.GetItem(i);
            if (anyVariant || image->GetVariant() == packet.GetData(1)) {
                m_target = image;
                m_queue.Remove(image);
                m_infoMatched = false;
                m_enterPending = false;
                break;
            }
        }
        // No image for it: nothing changes, and the reboot timer goes on, so
        // the run still starts (or ends) when it fires.
        if (!m_target)
            return TStep::Ended;
    }
    m_rebootTimer.stop();
    // Nothing is written before the module's information answer has matched
    // the image's type and processor: a module that says it waits in its
    // bootloader is asked who it is first.
    if (!m_infoMatched) {
        if (!m_enterPending) {
            m_enterPending = true;
            SendEnterRequest();
        }
        return TStep::Unanswered;
    }
    StartWriting();
    return TStep::Continue;
}

void TBootloader::StartWriting()
{
    if (OnEnter)
        OnEnter(this);
    m_pauseTimer.stop();
    m_startedCount = 0;
    m_timeouts = 0;
    m_rangeIndex = 0;
    m_verificationFailures = 0;
    m_rateTimer.start(m_timings.Rate);
    m_writePointer = m_verifyPointer = m_target->WriteRanges().GetItem(0).First;
    WriteNext();
}

bool TBootloader::ImageBytesEqual(int address, const TPacket &decoded) const
{
    const TProgramData &data = m_target->ProgramData();
    for (int i = 0; i < WriteSize; ++i)
        if (data.GetByte(address + i) != decoded.GetData(4 + i))
            return false;
    return true;
}

TBootloader::TStep TBootloader::HandleConfirmation(const TPacket &decoded)
{
    const std::int64_t address = AddressOf(decoded);
    if (address < m_writePointer)
        return TStep::Continue;
    const bool confirms = address == m_writePointer && ImageBytesEqual(static_cast<int>(address), decoded);
    if (!confirms) {
        if (++m_verificationFailures >= MaxVerificationFailures) {
            Abort(arVerificationFailed);
            return TStep::Ended;
        }
    } else {
        m_bytesThisSecond += WriteSize;
        ReportProgress(m_writePointer);
        m_writePointer += WriteSize;
        m_verificationFailures = 0;
    }
    // A block processor checks each 64-byte block by read-backs first.
    if (m_target->HasWordWrites() || (m_writePointer & BlockMask) != 0)
        WriteNext();
    return TStep::Continue;
}

TBootloader::TStep TBootloader::HandleReadBack(const TPacket &decoded)
{
    const std::int64_t address = AddressOf(decoded);
    if (address < m_verifyPointer)
        return TStep::Continue;
    // Nothing has been written there since the last rewind: a read-back of
    // the block that is being written again, sent before it was rewound.
    if (address >= m_writePointer)
        return TStep::Continue;
    const bool good = address == m_verifyPointer && ImageBytesEqual(static_cast<int>(address), decoded);
    if (!good) {
        if (++m_verificationFailures >= MaxVerificationFailures) {
            Abort(arVerificationFailed);
            return TStep::Ended;
        }
        Rewind();
        WriteNext();
        return TStep::Continue;
    }
    m_verifyPointer += WriteSize;
    if (m_verifyPointer == m_writePointer) {
        m_verificationFailures = 0;
        WriteNext();
    }
    return TStep::Continue;
}

void TBootloader::HandleBuild(const TPacket &decoded)
{
    const std::array<std::uint8_t, 8> expected = m_target->GetBuildPacket(m_buildIndex);
    bool equal = true;
    for (int i = 1; i < 8; ++i)
        equal = equal && decoded.GetData(i) == expected[static_cast<size_t>(i)];
    if (equal)
        ++m_buildIndex;
    if (m_buildIndex < m_target->GetBuildPacketCount())
        SendBuildPacket(m_buildIndex);
    else
        Finish();
}

void TBootloader::FlowCheck()
{
    if (m_reentry) {
        Rewind();
        WriteNext();
    }
    const std::uint32_t now = Tick();
    if (m_startedCount == 0)
        m_startedTick = now;
    ++m_startedCount;
    // Unsigned arithmetic: the tick count may have wrapped around.
    const std::uint32_t elapsed = now - m_startedTick;
    if (m_startedCount > 2 && elapsed > static_cast<std::uint32_t>(m_timings.StartedLimit)) {
        m_startedCount = 0;
        Rewind();
        WriteNext();
    }
}

void TBootloader::Rewind()
{
    if (m_target->HasWordWrites())
        m_writePointer -= WriteSize;
    else
        // The start of the block under verification: once a block is written
        // whole the write pointer already stands on the next block, and
        // clearing its low bits would never write the bad block again.
        m_writePointer = m_verifyPointer & ~BlockMask;
    // Never before the range: there is nothing to write there.
    m_writePointer = std::max<std::int64_t>(m_writePointer, m_target->WriteRanges().GetItem(m_rangeIndex).First);
    m_verifyPointer = m_writePointer;
}

void TBootloader::WriteNext()
{
    m_state = TFirmwareState::Writing;
    const TMemoryRanges &ranges = m_target->WriteRanges();
    const TMemoryRange &range = ranges.GetItem(m_rangeIndex);
    if (m_writePointer <= range.Last) {
        SendWrite(static_cast<int>(m_writePointer));
        return;
    }
    if (m_rangeIndex == ranges.GetCount() - 1) {
        m_responseTimer.stop();
        m_rateTimer.stop();
        ReportProgress(range.Last);
        if (m_target->GetBuildPacketCount() > 0) {
            m_state = TFirmwareState::Build;
            m_buildIndex = 0;
            SendBuildPacket(0);
        } else {
            Finish();
        }
        return;
    }
    ++m_rangeIndex;
    m_startedCount = 0;
    m_timeouts = 0;
    m_writePointer = m_verifyPointer = ranges.GetItem(m_rangeIndex).First;
    SendWrite(static_cast<int>(m_writePointer));
}

void TBootloader::Finish()
{
    m_state = TFirmwareState::WaitBootModule;
    m_responseTimer.stop();
    // The module needs a moment before it takes the exit command; the event
    // loop runs meanwhile.
    m_pauseTimer.start(m_timings.Pause);
}

void TBootloader::PauseElapsed()
{
    if (!m_inProgress || !m_target)
        return;
    if (m_target->HasVariant())
        SendFirmware({CmdExitBootloader, static_cast<std::uint8_t>(m_target->GetVariant())});
    else
        SendFirmware({CmdExitBootloader});
    m_rebootTimer.start(m_timings.Reboot);
}

void TBootloader::RebootElapsed()
{
    m_rebootTimer.stop();
    if (m_queue.GetCount() == 0) {
        m_inProgress = false;
        StopTimers();
        const TBootloaderNotifyEvent handler = OnExit;
        if (handler)
            handler(this);
        return;
    }
    if (m_target)
        m_done.Add(m_target);
    m_target = m_queue.GetItem(0);
    m_queue.Remove(m_target);
    StartNext();
}

void TBootloader::StartNext()
{
    m_state = TFirmwareState::NotStarted;
    m_infoMatched = false;
    m_enterPending = false;
    m_reentry = false;
    m_timeouts = 0;
    m_verificationFailures = 0;
    m_buildIndex = 0;
    m_startedCount = 0;
    m_rangeIndex = 0;
    m_rateTimer.start(m_timings.Rate);
    m_writePointer = m_verifyPointer = m_target->WriteRanges().GetItem(0).First;
    SendEnterRequest();
    m_responseTimer.start(m_timings.Response);
}

void TBootloader::ResponseElapsed()
{
    m_responseTimer.stop();
    m_enterPending = false;
    if (++m_timeouts >= MaxTimeouts) {
        Abort(arTimeout);
        return;
    }
    if (m_module) {
        TPacket request;
        request.SetPriority(ppLow);
        request.SetAddress(m_module->GetMainAddress());
        request.SetRtr(true);
        request.SetDataSize(0);
        m_module->SendPacket(request);
    }
    m_responseTimer.start(m_timings.Retry);
}

void TBootloader::SampleRate()
{
    m_samples[static_cast<size_t>(m_sampleNext)] = m_bytesThisSecond;
    m_sampleNext = (m_sampleNext + 1) % RateSamples;
    if (m_sampleCount < RateSamples)
        ++m_sampleCount;
    m_bytesThisSecond = 0;
    if (m_target)
        ReportProgress(m_writePointer);
}

void TBootloader::Abort(TAbortReason reason)
{
    m_inProgress = false;
    StopTimers();
    if (reason == arTypeMismatch || reason == arTimeout) {
        // Sent before the event: its handler may free this component.
        try {
            SendFirmware({CmdAbortBootloader});
        } catch (const std::exception &e) {
            qCDebug(lcDebugOutput) << "Bootloader: abort not sent:" << e.what();
        }
    }
    const TAbortEvent handler = OnAbort;
    if (handler)
        handler(this, reason);
}

void TBootloader::ReportProgress(std::int64_t address)
{
    if (!OnTotalProgress || !m_target)
        return;
    const TMemoryRanges &ranges = m_target->WriteRanges();
    std::int64_t current = address - ranges.GetItem(m_rangeIndex).First;
    for (int r = 0; r < m_rangeIndex; ++r)
        current += ranges.GetItem(r).GetSize();
    for (int i = 0; i < m_done.GetCount(); ++i) {
        const TMemoryRanges &done = m_done.GetItem(i)->WriteRanges();
        for (int r = 0; r < done.GetCount(); ++r)
            current += done.GetItem(r).GetSize();
    }
    OnTotalProgress(this, GetTransferRate(), m_done.GetCount() + 1, static_cast<int>(current), m_maxProgress);
}

// ---------------------------------------------------------------------------
// Frames

void TBootloader::SendFirmwarePacket(const TPacket &packet)
{
    TBrindo *engine = m_module ? m_module->GetBrindo() : nullptr;
    if (!engine)
        throw EBusError(QStringLiteral("Unable to send packet: not connected"));
    engine->BusWrapper().SendDelayed(packet, 0, {});
}

void TBootloader::SendFirmware(std::initializer_list<std::uint8_t> data)
{
    if (!m_module)
        throw EBusError(QStringLiteral("Unable to send packet: not connected"));
    SendFirmwarePacket(MakeFrame(ppFirmware, m_module->GetMainAddress(), data));
}

void TBootloader::SendEnterRequest()
{
    if (!m_module || !m_target)
        return;
    const std::uint8_t address = m_module->GetMainAddress();
    if (m_target->HasVariant())
        m_module->SendPacket(MakeFrame(ppFirmware, address,
                                       {CmdEnterBootloaderRequest, static_cast<std::uint8_t>(m_target->GetVariant())}));
    else
        m_module->SendPacket(MakeFrame(ppFirmware, address, {CmdEnterBootloaderRequest}));
}

void TBootloader::SendWrite(int address)
{
    // Three address bytes: a higher address would be cut to another one.
    if (address < 0 || address > MaxWriteAddress)
        throw Exception(QStringLiteral("Address %1 is beyond the reach of a write frame").arg(address, 0, 16));
    const TProgramData &data = m_target->ProgramData();
    std::array<std::uint8_t, WriteSize> bytes{};
    for (int i = 0; i < WriteSize; ++i)
        bytes[static_cast<size_t>(i)] = data.GetByte(address + i);
    if (!m_module)
        throw EBusError(QStringLiteral("Unable to send packet: not connected"));
    TPacket packet = MakeFrame(ppFirmware, m_module->GetMainAddress(),
                               {CmdBootloaderWriteMemoryBlock, static_cast<std::uint8_t>(address >> 16),
                                static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), bytes[0],
                                bytes[1], bytes[2], bytes[3]});
    EncodeBootloaderPacket(packet);
    SendFirmwarePacket(packet);
}

void TBootloader::SendBuildPacket(int index)
{
    const std::array<std::uint8_t, 8> data = m_target->GetBuildPacket(index);
    if (!m_module)
        throw EBusError(QStringLiteral("Unable to send packet: not connected"));
    TPacket packet = MakeFrame(ppFirmware, m_module->GetMainAddress(),
                               {data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7]});
    EncodeBootloaderPacket(packet);
    SendFirmwarePacket(packet);
}
