// The memory transfer engine of TModule.

#include "core/Module.h"

#include "bus/BusCommands.h"
#include "bus/Diagnostics.h"
#include "bus/Packet.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr int DefaultTransferInterval = 1000;
constexpr int BlockSize = 4;
// RetryCount above this falls back to single bytes ...
constexpr int RetriesBeforeSingleBytes = 2;
// ... and above this fails the transfer.
constexpr int RetriesBeforeFailure = 5;

// Types that keep block transfers through time-outs.
bool KeepsBlockTransfers(TModuleType type)
{
    return type == XTM1 || type == XTM1C || type == XDV1B;
}

std::uint8_t High(int address)
{
    return static_cast<std::uint8_t>((address >> 8) & 0xFF);
}

std::uint8_t Low(int address)
{
    return static_cast<std::uint8_t>(address & 0xFF);
}

} // namespace

void TModule::InitTransfer()
{
    m_transfer = TTransfer{};
    m_retryCount = 0;
    m_transferTimer = std::make_unique<QTimer>();
    m_transferTimer->setInterval(DefaultTransferInterval);
    m_transferTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_transferTimer.get(), &QTimer::timeout, [this] { ReportExceptions([this] { TransferTimeout(); }); });
}

int TModule::GetTransferInterval() const
{
    return m_transferTimer ? m_transferTimer->interval() : DefaultTransferInterval;
}

void TModule::SetTransferInterval(int milliseconds)
{
    if (m_transferTimer)
        m_transferTimer->setInterval(milliseconds);
}

bool TModule::GetTransferTimerActive() const
{
    return m_transferTimer && m_transferTimer->isActive();
}

bool TModule::IsReadProtectedAt(int address) const
{
    return address >= 0 && address < m_memory.GetSize() && m_memory.IsReadProtected(address);
}

bool TModule::IsWriteProtectedAt(int address) const
{
    return address >= 0 && address < m_memory.GetSize() && m_memory.IsWriteProtected(address);
}

bool TModule::IsSkippedForWrite(int address) const
{
    return (m_onlyWriteChanges && !m_memory.IsChanged(address)) || m_skipRanges.Contains(address)
           || m_memory.IsWriteProtected(address);
}

// Starting and stopping

void TModule::ReadMemory()
{
    ReadMemoryRange(0, GetReadSize() - 1);
}

void TModule::ReadMemoryByte(int address)
{
    ReadMemoryRange(address, address);
}

void TModule::StartTransfer(int first, int last, TTransferMode mode)
{
    if (first <= last) {
        // Raises the image's range error before anything changes.
        m_memory.GetByte(first);
        m_memory.GetByte(last);
    }
    m_transfer.Active = true;
    m_transfer.First = first;
    m_transfer.Last = last;
    m_transfer.Current = first;
    m_transfer.Mode = mode;
    m_transfer.Moved = 0;
    m_retryCount = 0;
    ++m_transferRun;
    m_transferStarted = false;
    m_dumpRequested = false;
    m_streaming = false;
    m_transferTimer->start();
    m_transferSpeed = tsBulk;
}

void TModule::ReadMemoryRange(int first, int last)
{
    if (m_writeProtected)
        return;
    StartTransfer(first, last, tmRead);
    ReadNext();
}

void TModule::WriteMemory()
{
    WriteMemoryRange(0, m_memory.GetSize() - 1);
}

void TModule::WriteMemoryRange(int first, int last)
{
    if (m_writeProtected) {
        m_transfer.Mode = tmWrite;
        DoTransferFinished();
        return;
    }
    StartTransfer(first, last, tmWrite);
    WriteNext(false);
}

void TModule::StopTransfer()
{
    if (m_writeProtected)
        return;
    m_transferTimer->stop();
    m_transfer.Active = false;
    ++m_transferRun;
}

// Steps

bool TModule::StepPastCurrent(int run)
{
    DoTransferProgress();
    if (!TransferContinues(run))
        return false;
    ++m_transfer.Current;
    return true;
}

bool TModule::EnsureTransferStarted(int run)
{
    if (m_transferStarted)
        return true;
    DoTransferStarted();
    return TransferContinues(run);
}

void TModule::ReadNextOrFinish()
{
    if (m_transfer.HasRemaining())
        ReadNext();
    else
        DoTransferFinished();
}

void TModule::ReadNext()
{
    const int run = m_transferRun;
    TTransfer &t = m_transfer;
    if (!EnsureTransferStarted(run))
        return;
    while (t.HasRemaining() && IsReadProtectedAt(t.Current)) {
        if (!StepPastCurrent(run))
            return;
    }
    if (!t.HasRemaining()) {
        DoTransferFinished();
        return;
    }
    // A whole-memory read asks once for a dump and then waits: the module
    // streams its memory and every block advances the transfer. After a
    // stall it goes on with block requests.
    if (m_transferSpeed == tsBulk && t.Last == GetReadSize() - 1 && t.First == 0 && !m_dumpRequested) {
        if (t.Current == t.First) {
            m_dumpRequested = true;
            m_streaming = true;
            SendMemoryDumpRequest();
        }
        return;
    }
    if (m_streaming)
        return;
    if (m_transferSpeed == tsBulk && t.Last - t.Current + 1 >= BlockSize)
        SendReadMemoryBlock(t.Current);
    else
        SendReadMemory(t.Current);
}

void TModule::WriteNext(bool advance)
{
    const int run = m_transferRun;
    TTransfer &t = m_transfer;
    if (!EnsureTransferStarted(run))
        return;
    if (advance)
        ++t.Current;
    while (t.HasRemaining() && IsSkippedForWrite(t.Current)) {
        if (!StepPastCurrent(run))
            return;
    }
    if (!t.HasRemaining()) {
        DoTransferFinished();
        return;
    }
    // A block when at least four bytes are left, none of the next five is
    // write-protected and none of its own four lies in a skip range (those
    // are never sent). Only its first byte was tested above for a change.
    bool blockAllowed = m_transferSpeed == tsBulk && t.Last - t.Current + 1 >= BlockSize;
    for (int a = t.Current; blockAllowed && a <= t.Current + BlockSize; ++a)
        blockAllowed = !IsWriteProtectedAt(a) && (a == t.Current + BlockSize || !m_skipRanges.Contains(a));
    if (blockAllowed) {
        SendWriteMemoryBlock(t.Current);
    } else {
        SendWriteMemory(t.Current);
        SendReadMemory(t.Current); // the read-back confirms the byte
    }
}

void TModule::TransferTimeout()
{
    if (!m_transfer.Active) {
        m_transferTimer->stop();
        return;
    }
    ++m_retryCount;
    if (m_retryCount > RetriesBeforeSingleBytes && !KeepsBlockTransfers(m_typeId))
        m_transferSpeed = tsSingle;
    if (m_retryCount > RetriesBeforeFailure) {
        DoTransferFailed();
        return;
    }
    m_transfer.First = m_transfer.Current;
    m_streaming = false;
    if (m_transfer.Mode == tmWrite)
        WriteNext(false);
    else
        ReadNext();
}

// Answers

void TModule::MemoryDataReceived(const TPacket &packet)
{
    if (packet.GetDataSize() < 4)
        return;
    const int address = packet.GetData(1) * 256 + packet.GetData(2);
    const std::uint8_t value = packet.GetData(3);
    TTransfer &t = m_transfer;
    if (!t.Active || address != t.Current)
        return;
    const int run = m_transferRun;
    if (t.Mode == tmRead) {
        m_memory.SetByte(address, value);
        ++t.Moved;
        if (StepPastCurrent(run))
            ReadNextOrFinish();
        return;
    }
    // The read-back of a write. A byte that reads back otherwise is not
    // confirmed: the time-out sends it again, and the transfer fails when
    // the difference stays.
    if (value != m_memory.GetByte(address))
        return;
    ++t.Moved;
    DoTransferProgress();
    if (TransferContinues(run))
        WriteNext(true);
}

void TModule::MemoryBlockReceived(const TPacket &packet)
{
    if (packet.GetDataSize() < 3)
        return;
    const int address = packet.GetData(1) * 256 + packet.GetData(2);
    const int size = m_memory.GetSize();
    if (address >= size)
        throw Exception(QStringLiteral("Out of bounds: ") + GetFullCaption());
    if (packet.GetDataSize() < 3 + BlockSize)
        return;
    TTransfer &t = m_transfer;
    if (!t.Active)
        return;
    // A dump leaves out the holes of the model's memory: a later block moves
    // a read up to it. Never backwards, and never over unconfirmed bytes of
    // a write.
    const bool gap = t.Mode == tmRead && address > t.Current && IsUnusedAddress(t.Current + 1);
    if (address != t.Current && !gap)
        return;
    const int run = m_transferRun;
    while (gap && t.Current < address) {
        if (!StepPastCurrent(run))
            return;
    }
    if (!t.HasRemaining()) {
        DoTransferFinished();
        return;
    }

    if (t.Mode == tmRead) {
        for (int i = 0; i < BlockSize && address + i < size; ++i) {
            // Read-protected bytes keep their image value.
            if (!IsReadProtectedAt(address + i))
                m_memory.SetByte(address + i, packet.GetData(3 + i));
            ++t.Moved;
            if (!StepPastCurrent(run))
                return;
        }
        ReadNextOrFinish();
        return;
    }

    // The read-back of a block write: bytes are confirmed in order up to the
    // first one that differs; the write goes on from there.
    int confirmed = 0;
    for (int i = 0; i < BlockSize && address + i < size; ++i) {
        if (packet.GetData(3 + i) != m_memory.GetByte(address + i))
            break;
        t.Current = address + i;
        ++t.Moved;
        DoTransferProgress();
        if (!TransferContinues(run))
            return;
        confirmed = i + 1;
    }
    if (confirmed == 0)
        return; // the time-out sends the block again
    const bool whole = confirmed == BlockSize || address + confirmed >= size;
    if (whole) {
        WriteNext(true);
    } else {
        t.Current = address + confirmed;
        WriteNext(false);
    }
}

// Frames

void TModule::SendReadMemory(int address)
{
    SendFrame(ppLow, GetMainAddress(), {CmdReadMemory, High(address), Low(address)});
}

void TModule::SendReadMemoryBlock(int address)
{
    SendFrame(ppLow, GetMainAddress(), {CmdReadMemoryBlock, High(address), Low(address)});
}

void TModule::SendMemoryDumpRequest()
{
    SendFrame(ppLow, GetMainAddress(), {CmdMemoryDump});
}

void TModule::SendWriteMemory(int address)
{
    SendFrame(ppLow, GetMainAddress(), {CmdWriteMemory, High(address), Low(address), m_memory.GetByte(address)});
}

void TModule::SendWriteMemoryBlock(int address)
{
    SendFrame(ppLow, GetMainAddress(),
              {CmdWriteMemoryBlock, High(address), Low(address), m_memory.GetByte(address),
               m_memory.GetByte(address + 1), m_memory.GetByte(address + 2), m_memory.GetByte(address + 3)});
}

// Events

void TModule::DoTransferStarted()
{
    m_transferStarted = true;
    const TTransfer &transfer = m_transfer;
    m_links.ForEach([this, &transfer](TModuleLink &link) {
        if (link.OnTransferStarted)
            link.OnTransferStarted(this, transfer);
    });
}

void TModule::DoTransferProgress()
{
    m_transferTimer->stop();
    m_transferTimer->start();
    m_retryCount = 0;
    const TTransferMode mode = m_transfer.Mode;
    const int position = m_transfer.Current;
    m_links.ForEach([this, mode, position](TModuleLink &link) {
        if (link.OnTransferProgress)
            link.OnTransferProgress(this, mode, position);
    });
}

void TModule::DoTransferFailed()
{
    StopTransfer();
    m_links.ForEach([this](TModuleLink &link) {
        if (link.OnTransferFailed)
            link.OnTransferFailed(this);
    });
}

void TModule::DoTransferFinished()
{
    m_transferTimer->stop();
    // A late answer cannot finish the transfer a second time.
    m_transfer.Active = false;
    ++m_transferRun;
    if (m_transfer.Mode == tmRead) {
        try {
            LoadFromMemory();
        } catch (const std::exception &e) {
            qCDebug(lcDebugOutput) << "Could not decode the memory of" << GetFullCaption() << e.what();
            LogMessage(QCoreApplication::translate("TModule", "Memory"), QString::fromUtf8(e.what()));
            DoTransferFailed();
            return;
        }
    }
    m_links.ForEach([this](TModuleLink &link) {
        if (link.OnTransferFinished)
            link.OnTransferFinished(this);
    });
}
