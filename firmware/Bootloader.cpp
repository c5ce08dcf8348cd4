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
    const auto on = [this](QTimer &timer, TEvent event) {
        connect(&timer, &QTimer::timeout, this, [this, event] { ReportExceptions([this, event] { Handle(event); }); });
    };
    on(m_responseTimer, TEvent::ResponseElapsed);
    on(m_rebootTimer, TEvent::RebootElapsed);
    on(m_pauseTimer, TEvent::PauseElapsed);
    connect(&m_rateTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { SampleRate(); }); });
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
    Handle(TEvent::Begin);
}

void TBootloader::Cancel()
{
    Handle(TEvent::Cancel);
}

void TBootloader::StopTimers()
{
    m_responseTimer.stop();
    m_rebootTimer.stop();
    m_rateTimer.stop();
    m_pauseTimer.stop();
}

TFirmwareState TBootloader::GetFirmwareState() const
{
    switch (m_run) {
    case TRun::Idle:
    case TRun::Choosing:
    case TRun::Asking:
    case TRun::Unasked:
        return TFirmwareState::NotStarted;
    case TRun::Entering:
        return TFirmwareState::Started;
    case TRun::Writing:
    case TRun::Reentered:
        return TFirmwareState::Writing;
    case TRun::Build:
        return TFirmwareState::Build;
    case TRun::Pausing:
    case TRun::Rebooting:
        return TFirmwareState::WaitBootModule;
    }
    return TFirmwareState::NotStarted;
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
    if (m_run == TRun::Idle || !m_module)
        return;
    // The module answers from its main address, or from 0 while it has no
    // address or its bootloader does not use it. Any module may speak from
    // 0: the information answer, which must name this module's type and the
    // image's processor before anything is written, guards the run.
    const std::uint8_t from = packet.GetAddress();
    if (from != m_module->GetMainAddress() && from != 0)
        return;
    if (!packet.HasCommand())
        return;
    // Only a "started" frame may come before an image was chosen.
    if (m_run != TRun::Choosing && !m_target)
        return;
    switch (packet.GetCommand()) {
    case CmdBootloaderInfo:
        if (HasData(packet, InfoSize))
            Handle(TEvent::Information, &packet);
        break;
    case CmdBootloaderStarted:
        Handle(TEvent::Started, &packet);
        break;
    case CmdWriteConfirmation:
        if (HasData(packet, AddressedSize))
            Handle(TEvent::Confirmation, &packet);
        break;
    case CmdMemoryBlockStatus:
        if (HasData(packet, AddressedSize))
            Handle(TEvent::ReadBack, &packet);
        break;
    case CmdModuleType:
        Handle(TEvent::TypeAnswer, &packet);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The state machine

void TBootloader::Handle(TEvent event, const TPacket *packet)
{
    switch (event) {
    case TEvent::Begin:
        if (m_run != TRun::Idle)
            return;
        ResetRun();
        // The first enter request goes out when the reboot time is up,
        // unless the module says before that it waits in its bootloader.
        MoveTo(TRun::Choosing);
        return;

    case TEvent::Cancel:
        if (m_run == TRun::Idle)
            return;
        MoveTo(TRun::Idle);
        SendAbortCommand();
        return;

    case TEvent::Information:
        if (m_run == TRun::Choosing) {
            qCDebug(lcDebugOutput) << "Bootloader: information answer before any image was chosen";
            return;
        }
        // An unknown type or processor raises: the run stays as it was.
        if (!InformationMatches(*packet)) {
            Abort(arTypeMismatch);
            return;
        }
        SendEnterAcknowledge(*packet);
        MoveTo(TRun::Entering);
        Answered();
        return;

    case TEvent::Started:
        switch (m_run) {
        case TRun::Choosing:
            // No image for it: nothing changes, and the reboot timer goes
            // on, so the run still starts (or ends) when it fires.
            if (!ChooseImage(*packet))
                return;
            // The module is asked who it is before anything is written.
            SendEnterRequest();
            MoveTo(TRun::Asking);
            Unanswered();
            return;
        case TRun::Unasked:
            SendEnterRequest();
            MoveTo(TRun::Asking);
            Unanswered();
            return;
        case TRun::Asking:
            // The enter request's answer is still awaited.
            Unanswered();
            return;
        case TRun::Writing:
        case TRun::Reentered: {
            // The module restarted its bootloader, or waits for a write.
            TRun next = m_run == TRun::Reentered ? RewindAndWriteOn() : m_run;
            if (StartedTooOften() && next == m_run)
                next = RewindAndWriteOn();
            MoveTo(next);
            Answered();
            return;
        }
        case TRun::Entering:
        case TRun::Build:
        case TRun::Pausing:
        case TRun::Rebooting:
            // The module's information matched: the image is written from
            // its first range (again, after a fall-back into the bootloader).
            MoveTo(StartWriting());
            Answered();
            return;
        case TRun::Idle:
            return;
        }
        return;

    case TEvent::Confirmation:
    case TEvent::ReadBack: {
        switch (m_run) {
        case TRun::Choosing:
            qCDebug(lcDebugOutput) << "Bootloader: write answer before any image was chosen";
            return;
        case TRun::Asking:
        case TRun::Unasked:
            // Nothing was written for this image yet, and nothing is until
            // the module has said who it is.
            return;
        case TRun::Pausing:
        case TRun::Rebooting:
            // The image is written: a late answer changes nothing.
            return;
        default:
            break;
        }
        TPacket decoded(*packet);
        DecodeBootloaderPacket(decoded);
        m_startedCount = 0;
        TRun next = m_run;
        if (m_run == TRun::Build) {
            if (!SendNextBuildPacket(decoded))
                next = TRun::Pausing;
        } else {
            switch (event == TEvent::Confirmation ? CheckConfirmation(decoded) : CheckReadBack(decoded)) {
            case TCheck::Failed:
                Abort(arVerificationFailed);
                return;
            case TCheck::WriteOn:
                next = WriteOn();
                break;
            case TCheck::Wait:
                break;
            }
        }
        MoveTo(next);
        Answered();
        return;
    }

    case TEvent::TypeAnswer:
        switch (m_run) {
        case TRun::Idle:
        case TRun::Pausing:
        case TRun::Rebooting:
            // Waiting for the module to reboot is the reboot timer's business.
            return;
        case TRun::Choosing:
            qCDebug(lcDebugOutput) << "Bootloader: module-type answer before any image was chosen";
            return;
        case TRun::Asking:
        case TRun::Unasked:
            m_startedCount = 0;
            SendEnterRequest();
            MoveTo(TRun::Asking);
            // Until the module has told who it is, each type answer is one
            // more enter request it did not answer: a module that runs its
            // program but never gives its information answer ends the run by
            // time-out instead of holding it for ever.
            m_responseTimer.start(m_timings.Response);
            return;
        case TRun::Writing:
        case TRun::Reentered:
            m_startedCount = 0;
            SendEnterRequest();
            MoveTo(TRun::Reentered);
            Answered();
            return;
        case TRun::Entering:
        case TRun::Build:
            m_startedCount = 0;
            SendEnterRequest();
            Answered();
            return;
        }
        return;

    case TEvent::ResponseElapsed:
        if (m_run == TRun::Idle)
            return;
        if (m_run == TRun::Asking)
            MoveTo(TRun::Unasked);
        if (++m_timeouts >= MaxTimeouts) {
            Abort(arTimeout);
            return;
        }
        SendTypeRequest();
        m_responseTimer.start(m_timings.Retry);
        return;

    case TEvent::PauseElapsed:
        if (m_run != TRun::Pausing)
            return;
        SendExit();
        MoveTo(TRun::Rebooting);
        return;

    case TEvent::RebootElapsed:
        if (m_run != TRun::Choosing && m_run != TRun::Rebooting)
            return;
        if (m_queue.GetCount() == 0) {
            MoveTo(TRun::Idle);
            const TBootloaderNotifyEvent handler = OnExit;
            if (handler)
                handler(this);
            return;
        }
        StartNextImage();
        MoveTo(TRun::Asking);
        return;
    }
}

void TBootloader::MoveTo(TRun next)
{
    const TRun from = m_run;
    m_run = next;
    if (next == from)
        return;
    if (from == TRun::Choosing || from == TRun::Rebooting)
        m_rebootTimer.stop();
    if (from == TRun::Pausing)
        m_pauseTimer.stop();
    switch (next) {
    case TRun::Idle:
        StopTimers();
        break;
    case TRun::Choosing:
    case TRun::Rebooting:
        m_rebootTimer.start(m_timings.Reboot);
        break;
    case TRun::Build:
        m_rateTimer.stop();
        break;
    case TRun::Pausing:
        // The module needs a moment before it takes the exit command; the
        // event loop runs meanwhile.
        m_responseTimer.stop();
        m_rateTimer.stop();
        m_pauseTimer.start(m_timings.Pause);
        break;
    case TRun::Asking:
    case TRun::Unasked:
    case TRun::Entering:
    case TRun::Writing:
    case TRun::Reentered:
        break;
    }
}

void TBootloader::Answered()
{
    // Waiting for the module to reboot is the reboot timer's business.
    if (m_run == TRun::Idle || m_run == TRun::Pausing || m_run == TRun::Rebooting)
        return;
    m_responseTimer.start(m_timings.Response);
    m_timeouts = 0;
}

void TBootloader::Unanswered()
{
    if (!m_responseTimer.isActive())
        m_responseTimer.start(m_timings.Response);
}

// ---------------------------------------------------------------------------
// The steps of the run

void TBootloader::ResetRun()
{
    m_target = nullptr;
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
}

// The queued image a "started" frame names (by its variant, when it has
// one) becomes the target; false when there is none.
bool TBootloader::ChooseImage(const TPacket &packet)
{
    const bool anyVariant = !HasData(packet, 2);
    for (int i = 0; i < m_queue.GetCount(); ++i) {
        TFirmware *image = m_queue.GetItem(i);
        if (anyVariant || image->GetVariant() == packet.GetData(1)) {
            m_target = image;
            m_queue.Remove(image);
            m_rangeIndex = 0;
            m_writePointer = m_verifyPointer = m_target->WriteRanges().GetItem(0).First;
            return true;
        }
    }
    return false;
}

bool TBootloader::InformationMatches(const TPacket &packet) const
{
    const int ordinal = packet.GetData(1) - 1;
    if (ordinal < 0 || ordinal > MaxTypeOrdinal)
        throw Exception(QStringLiteral("Module TypeID not recognised"));
    const std::uint16_t imageProcessor = m_target->GetProcessorId();
    const std::uint16_t reported = static_cast<std::uint16_t>(
        packet.GetData(4) | ((packet.GetData(5) & ProcessorHighMask(imageProcessor)) << 8));
    return ordinal == static_cast<int>(m_module->GetTypeId()) && reported == imageProcessor;
}

TBootloader::TRun TBootloader::StartWriting()
{
    if (OnEnter)
        OnEnter(this);
    m_startedCount = 0;
    m_timeouts = 0;
    m_rangeIndex = 0;
    m_verificationFailures = 0;
    m_rateTimer.start(m_timings.Rate);
    m_writePointer = m_verifyPointer = m_target->WriteRanges().GetItem(0).First;
    return WriteOn();
}

// The next write of the image, or, past its last range, its build packets
// or the pause before the exit command: the state the run goes on in.
TBootloader::TRun TBootloader::WriteOn()
{
    const TRun writing = m_run == TRun::Reentered ? TRun::Reentered : TRun::Writing;
    if (SendWrite())
        return writing;
    const TMemoryRanges &ranges = m_target->WriteRanges();
    if (m_rangeIndex < ranges.GetCount() - 1) {
        ++m_rangeIndex;
        m_startedCount = 0;
        m_timeouts = 0;
        m_writePointer = m_verifyPointer = ranges.GetItem(m_rangeIndex).First;
        SendWrite();
        return writing;
    }
    m_responseTimer.stop();
    ReportProgress(ranges.GetItem(m_rangeIndex).Last);
    if (m_target->GetBuildPacketCount() == 0)
        return TRun::Pausing;
    m_buildIndex = 0;
    SendBuildPacket(0);
    return TRun::Build;
}

TBootloader::TRun TBootloader::RewindAndWriteOn()
{
    Rewind();
    return WriteOn();
}

// A "started" frame while writing: true when more than two came and the
// first of them is older than the limit (the module waits for a write that
// got lost).
bool TBootloader::StartedTooOften()
{
    const std::uint32_t now = Tick();
    if (m_startedCount == 0)
        m_startedTick = now;
    ++m_startedCount;
    // Unsigned arithmetic: the tick count may have wrapped around.
    const std::uint32_t elapsed = now - m_startedTick;
    if (m_startedCount > 2 && elapsed > static_cast<std::uint32_t>(m_timings.StartedLimit)) {
        m_startedCount = 0;
        return true;
    }
    return false;
}

bool TBootloader::ImageBytesEqual(int address, const TPacket &decoded) const
{
    const TProgramData &data = m_target->ProgramData();
    for (int i = 0; i < WriteSize; ++i)
        if (data.GetByte(address + i) != decoded.GetData(4 + i))
            return false;
    return true;
}

TBootloader::TCheck TBootloader::CheckConfirmation(const TPacket &decoded)
{
    const std::int64_t address = AddressOf(decoded);
    if (address < m_writePointer)
        return TCheck::Wait;
    const bool confirms = address == m_writePointer && ImageBytesEqual(static_cast<int>(address), decoded);
    if (!confirms) {
        if (++m_verificationFailures >= MaxVerificationFailures)
            return TCheck::Failed;
    } else {
        m_bytesThisSecond += WriteSize;
        ReportProgress(m_writePointer);
        m_writePointer += WriteSize;
        m_verificationFailures = 0;
    }
    // A block processor checks each 64-byte block by read-backs first.
    if (m_target->HasWordWrites() || (m_writePointer & BlockMask) != 0)
        return TCheck::WriteOn;
    return TCheck::Wait;
}

TBootloader::TCheck TBootloader::CheckReadBack(const TPacket &decoded)
{
    const std::int64_t address = AddressOf(decoded);
    if (address < m_verifyPointer)
        return TCheck::Wait;
    // Nothing has been written there since the last rewind: a read-back of
    // the block that is being written again, sent before it was rewound.
    if (address >= m_writePointer)
        return TCheck::Wait;
    const bool good = address == m_verifyPointer && ImageBytesEqual(static_cast<int>(address), decoded);
    if (!good) {
        if (++m_verificationFailures >= MaxVerificationFailures)
            return TCheck::Failed;
        Rewind();
        return TCheck::WriteOn;
    }
    m_verifyPointer += WriteSize;
    if (m_verifyPointer != m_writePointer)
        return TCheck::Wait;
    m_verificationFailures = 0;
    return TCheck::WriteOn;
}

// After an answer to a build packet, the next one (or the same again when
// the answer disagreed); false, sending nothing, once all are written.
bool TBootloader::SendNextBuildPacket(const TPacket &decoded)
{
    const std::array<std::uint8_t, 8> expected = m_target->GetBuildPacket(m_buildIndex);
    bool equal = true;
    for (int i = 1; i < 8; ++i)
        equal = equal && decoded.GetData(i) == expected[static_cast<size_t>(i)];
    if (equal)
        ++m_buildIndex;
    if (m_buildIndex >= m_target->GetBuildPacketCount())
        return false;
    SendBuildPacket(m_buildIndex);
    return true;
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

// The image written last goes to the done list, the next queued one becomes
// the target and the module is asked to enter its bootloader for it.
void TBootloader::StartNextImage()
{
    if (m_target)
        m_done.Add(m_target);
    m_target = m_queue.GetItem(0);
    m_queue.Remove(m_target);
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

void TBootloader::Abort(TAbortReason reason)
{
    MoveTo(TRun::Idle);
    // Sent before the event: its handler may free this component.
    if (reason == arTypeMismatch || reason == arTimeout)
        SendAbortCommand();
    const TAbortEvent handler = OnAbort;
    if (handler)
        handler(this, reason);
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

// 0x62: the module's type, the 16-bit value of its information answer
// echoed, the image's processor.
void TBootloader::SendEnterAcknowledge(const TPacket &information)
{
    const std::uint16_t processor = m_target->GetProcessorId();
    SendFirmware({CmdEnterBootloader, ModuleTypeToBusByte(m_module->GetTypeId()), information.GetData(2),
                  information.GetData(3), static_cast<std::uint8_t>(processor & 0xFF),
                  static_cast<std::uint8_t>(processor >> 8)});
}

void TBootloader::SendExit()
{
    if (m_target->HasVariant())
        SendFirmware({CmdExitBootloader, static_cast<std::uint8_t>(m_target->GetVariant())});
    else
        SendFirmware({CmdExitBootloader});
}

void TBootloader::SendAbortCommand()
{
    try {
        SendFirmware({CmdAbortBootloader});
    } catch (const std::exception &e) {
        qCDebug(lcDebugOutput) << "Bootloader: abort not sent:" << e.what();
    }
}

// The module-type request (RTR), as a scan asks.
void TBootloader::SendTypeRequest()
{
    if (!m_module)
        return;
    TPacket request;
    request.SetPriority(ppLow);
    request.SetAddress(m_module->GetMainAddress());
    request.SetRtr(true);
    request.SetDataSize(0);
    m_module->SendPacket(request);
}

// The write at the write pointer; false, sending nothing, when the pointer
// is past the current range.
bool TBootloader::SendWrite()
{
    if (m_writePointer > m_target->WriteRanges().GetItem(m_rangeIndex).Last)
        return false;
    // Three address bytes: a higher address would be cut to another one.
    if (m_writePointer < 0 || m_writePointer > MaxWriteAddress)
        throw Exception(QStringLiteral("Address %1 is beyond the reach of a write frame").arg(m_writePointer, 0, 16));
    const int address = static_cast<int>(m_writePointer);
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
    return true;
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
