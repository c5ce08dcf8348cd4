/*
 * Moves a USB chime's sounds between an editable list, a byte image of the device memory and the
 * device. A read fills the image, and DecodeSounds can build the list once the transfer has
 * finished; before a write, EncodeSounds has to lay the list out in the image. Incoming bytes pass
 * from DataReceived through HandleReport to handlers that advance the shared transfer state, which
 * also decides which reports count and how long a data report is.
 */
#include "models/XChime.h"

#include "bus/ChimeLink.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint8_t RepInfoRequest = 0x01;
constexpr std::uint8_t RepClear = 0x02;
constexpr std::uint8_t RepPlay = 0x03;
constexpr std::uint8_t RepReadAll = 0x06;
constexpr std::uint8_t RepInfo = 0x11;
constexpr std::uint8_t RepNothing = 0x12;
constexpr std::uint8_t RepPlaying = 0x13;
constexpr std::uint8_t RepData = 0x14;
constexpr std::uint8_t RepBlockWritten = 0x15;
constexpr std::uint8_t RepFinished = 0x16;

constexpr int EntryStart = 4;
constexpr int EntryEnd = 8;
constexpr int EntryParam1 = 12;
constexpr int EntryParam2 = 14;
constexpr int EntryName = 16;

// SendNextBlock counts the bytes of a block itself and passes SendBlock no length, so both must
// cut at the same size or the position would drift.
static_assert(TXChime::BlockSize == TUSBChime::MaxBlockSize);

QString Translate(const char *text)
{
    return QCoreApplication::translate("TXChime", text);
}

} // namespace

// TChimeSounds

TChimeSound *TChimeSounds::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)].get();
}

TChimeSound *TChimeSounds::Add(std::unique_ptr<TChimeSound> sound)
{
    m_items.push_back(std::move(sound));
    return m_items.back().get();
}

void TChimeSounds::Remove(TChimeSound *sound)
{
    std::erase_if(m_items, [&](const auto &item) { return item.get() == sound; });
}

// TXChime

TXChime::TXChime() : m_link(std::make_unique<TChimeLink>())
{
    m_memory.SetSize(ImageSize);
    m_link->OnData = [this](TUSBChime *, const TMyByteArray &bytes) { DataReceived(bytes); };
}

TXChime::~TXChime()
{
    // The device is not owned but still refers to the link, whose handler captures this object. It
    // must be alive here, or have been detached earlier with SetDevice(nullptr).
    if (m_device)
        m_device->RemoveLink(m_link.get());
}

void TXChime::SetDevice(TUSBChime *device)
{
    if (device == m_device)
        return;
    if (m_device)
        m_device->RemoveLink(m_link.get());
    m_device = device;
    if (m_device)
        m_device->AddLink(m_link.get());
}

void TXChime::Send(std::initializer_list<std::uint8_t> report)
{
    if (!m_device)
        return;
    const TMyByteArray bytes(report);
    m_device->WriteBytes(bytes);
}

void TXChime::ClearMemory()
{
    Send({RepClear});
}

void TXChime::RequestInfo()
{
    Send({RepInfoRequest});
}

void TXChime::PlaySound(int number, int level)
{
    // Both ranges are checked before the casts to one byte; 256 would otherwise go out as sound 0.
    if (number < 0 || number > MaxSoundNumber)
        throw Exception(Translate("NumSound should be between 0 and 31, got ") + QString::number(number));
    if (level < 0 || level > MaxSoundLevel)
        throw Exception(Translate("SoundLevel should be between 0 and 2, got ") + QString::number(level));
    Send({RepPlay, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(level)});
}

void TXChime::ReadMemory()
{
    if (OnTransferStarted)
        OnTransferStarted(this);
    // Set up before the request goes out, because data reports are dropped unless a read is
    // active. Last is inclusive, here 1048575.
    m_transfer = TTransfer{true, 0, DeviceMemorySize - 1, 0, tmRead};
    m_blockLength = 0;
    Send({RepReadAll});
}

void TXChime::WriteMemory()
{
    if (OnTransferStarted)
        OnTransferStarted(this);
    // The image goes out as it stands; the list only sets the length. With no sounds the end is
    // 1536, so just the table is sent: 26 blocks of 58 bytes and one of 28.
    ClearMemory();
    // Never past the device memory, even for a list EncodeSounds refuses.
    m_transfer = TTransfer{true, 0, std::min(GetSamplesEnd(), DeviceMemorySize) - 1, 0, tmWrite};
    m_blockLength = 0;
    SendNextBlock();
}

int TXChime::GetFreeSpace() const
{
    // The 64-bit sum cannot overflow on a long list, and the result is negative when the sounds do
    // not fit. Gaps are not counted: sounds of 1000 and 500 bytes leave 1048576 - 1536 - 1500 =
    // 1045540.
    std::int64_t used = SampleStart;
    for (int k = 0; k < m_sounds.GetCount(); ++k)
        used += m_sounds.GetItem(k)->GetSize();
    return static_cast<int>(std::max<std::int64_t>(DeviceMemorySize - used, std::numeric_limits<int>::min()));
}

int TXChime::GetSamplesEnd() const
{
    // Adds the gaps that GetFreeSpace leaves out: sounds of 1000 and 500 bytes end at 3036 + 1 =
    // 3037. A huge total is capped at the largest int, which EncodeSounds still refuses.
    const int count = m_sounds.GetCount();
    // One byte between two sounds.
    const std::int64_t end = std::int64_t{DeviceMemorySize} - GetFreeSpace() + std::max(count - 1, 0);
    return static_cast<int>(std::min<std::int64_t>(end, std::numeric_limits<int>::max()));
}

void TXChime::EncodeSounds()
{
    const int count = m_sounds.GetCount();
    if (count > TChimeSounds::Capacity)
        throw Exception(QStringLiteral("The chime holds at most %1 sounds, the list has %2")
                            .arg(TChimeSounds::Capacity)
                            .arg(count));
    if (GetSamplesEnd() > DeviceMemorySize)
        throw Exception(QStringLiteral("The sounds need %1 bytes, the chime has %2")
                            .arg(GetSamplesEnd())
                            .arg(DeviceMemorySize));
    int address = SampleStart;
    for (int k = 0; k < TChimeSounds::Capacity; ++k) {
        const int entry = EntrySize * k;
        if (k >= count) {
            // Erased bytes read back as start and end 0xFFFFFFFF; the end is not above the start,
            // so DecodeSounds skips the entry.
            m_memory.Fill(entry, entry + EntrySize - 1, 0xFF);
            continue;
        }
        const TChimeSound &sound = *m_sounds.GetItem(k);
        const int end = address + sound.GetSize();
        m_memory.WriteUInt32LE(entry, static_cast<std::uint32_t>(sound.Number));
        m_memory.WriteUInt32BE(entry + EntryStart, static_cast<std::uint32_t>(address));
        m_memory.WriteUInt32BE(entry + EntryEnd, static_cast<std::uint32_t>(end));
        m_memory.WriteWordLE(entry + EntryParam1, sound.Param1);
        m_memory.WriteWordLE(entry + EntryParam2, sound.Param2);
        m_memory.WriteString(sound.Name, entry + EntryName, TChimeSound::NameSize);
        m_memory.WriteBytes(address, sound.Data);
        // The gap byte is not written and keeps its old value. A first sound of 1000 bytes fills
        // 1536 to 2535, stores 2536 as its end, and the next starts at 2537.
        address = end + 1;
    }
}

void TXChime::DecodeSounds()
{
    // Frees the old sounds, so pointers to them become invalid. Skipped entries close up: a sound
    // in entry 5 can become item 0.
    m_sounds.Clear();
    for (int k = 0; k < TChimeSounds::Capacity; ++k) {
        const int entry = EntrySize * k;
        const std::uint32_t start = m_memory.ReadUInt32BE(entry + EntryStart);
        const std::uint32_t end = m_memory.ReadUInt32BE(entry + EntryEnd);
        if (end <= start)
            continue;
        // The end is exclusive, so 1048576 itself is allowed. With the test above, this keeps the
        // copy below inside the image.
        if (start < static_cast<std::uint32_t>(SampleStart) || end > static_cast<std::uint32_t>(DeviceMemorySize)) {
            qCDebug(lcDebugOutput) << "Chime sound entry" << k << "lies outside the sample area:" << start << end;
            continue;
        }
        TChimeSound *sound = m_sounds.Add();
        sound->Number = static_cast<std::int32_t>(m_memory.ReadUInt32LE(entry));
        sound->Param1 = m_memory.ReadWordLE(entry + EntryParam1);
        sound->Param2 = m_memory.ReadWordLE(entry + EntryParam2);
        sound->Name = m_memory.ReadString(entry + EntryName, TChimeSound::NameSize);
        const auto first = m_memory.GetMemory().begin() + start;
        sound->Data.assign(first, first + (end - start));
    }
}

// Receive path

int TXChime::ReportLength(std::uint8_t tag) const
{
    switch (tag) {
    case RepInfo:
        return 3;
    case RepPlaying:
        return 2;
    case RepData:
        // The position sets the length, so each report must be handled before the next is
        // measured. In a full read 18078 reports of 58 bytes cover 1048524, and the last carries
        // 52.
        return 1 + std::clamp(DeviceMemorySize - m_transfer.Current, 0, BlockSize);
    default:
        return 1;
    }
}

void TXChime::DataReceived(const TMyByteArray &bytes)
{
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    size_t used = 0;
    while (used < m_pending.size()) {
        const auto length = static_cast<size_t>(ReportLength(m_pending[used]));
        if (m_pending.size() - used < length)
            break;
        // A copy: a handler may start a new transfer, which reads on.
        const TMyByteArray report(m_pending.begin() + static_cast<std::ptrdiff_t>(used),
                                  m_pending.begin() + static_cast<std::ptrdiff_t>(used + length));
        used += length;
        HandleReport(report);
    }
    // Keeps the start of an incomplete report, such as 0x11 with only one of its two data bytes,
    // for the next call.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(std::min(used, m_pending.size())));
}

void TXChime::HandleReport(std::span<const std::uint8_t> report)
{
    switch (report[0]) {
    case RepInfo:
        m_info = static_cast<std::uint16_t>(report[1] | report[2] << 8);
        break;
    case RepNothing:
        break;
    case RepPlaying:
        qCDebug(lcDebugOutput).noquote() << QStringLiteral("Playing sound %1").arg(report[1]);
        break;
    case RepData:
        DataReportReceived(report.subspan(1));
        break;
    case RepBlockWritten:
        BlockWritten();
        break;
    case RepFinished:
        // The last data byte or block acknowledgement may already have ended the transfer;
        // OnTransferFinished must not fire twice for it.
        if (m_transfer.Active)
            FinishTransfer();
        break;
    default:
        qCDebug(lcDebugOutput) << "Chime report" << Qt::hex << report[0] << "unknown";
        break;
    }
}

void TXChime::DataReportReceived(std::span<const std::uint8_t> data)
{
    if (!m_transfer.Active || m_transfer.Mode != tmRead)
        return;
    for (std::uint8_t b : data)
        m_memory.SetByte(m_transfer.Current++, b);
    if (m_transfer.HasRemaining())
        ContinueTransfer();
    else
        FinishTransfer();
}

void TXChime::BlockWritten()
{
    // A length of zero means no block is outstanding, so a repeated acknowledgement cannot skip
    // image bytes.
    if (!IsWriting() || m_blockLength == 0)
        return;
    m_transfer.Current += m_blockLength;
    m_blockLength = 0;
    if (m_transfer.HasRemaining())
        SendNextBlock();
    else
        FinishTransfer();
}

void TXChime::FinishTransfer()
{
    // Cleared before the callback, so a transfer started by the handler is not switched off
    // afterwards.
    m_transfer.Active = false;
    m_blockLength = 0;
    if (OnTransferFinished)
        OnTransferFinished(this);
}

void TXChime::ContinueTransfer()
{
    if (IsReading())
        return; // the device streams its memory
    if (IsWriting()) {
        SendNextBlock();
        return;
    }
    if (m_device)
        m_device->SendValue(static_cast<std::uint32_t>(m_transfer.Current));
}

void TXChime::SendNextBlock()
{
    const int end = m_transfer.Last + 1;
    const int start = std::clamp(m_transfer.Current, 0, end);
    m_blockLength = std::min(end - start, BlockSize);
    if (m_blockLength <= 0) {
        m_blockLength = 0;
        return;
    }
    // The span begins at image byte 0, not at the block, so start serves as device address and as
    // index into it.
    if (m_device)
        m_device->SendBlock(static_cast<std::uint32_t>(start),
                            std::span<const std::uint8_t>(m_memory.GetMemory().data(), static_cast<size_t>(end)));
}
