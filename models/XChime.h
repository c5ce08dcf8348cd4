#pragma once

// The USB chime's sound memory as the tool sees it: a local image of the
// device's 1 MiB, the list of sounds it holds, and the whole-memory read and
// write transfers over the chime link (bus/ChimeLink.h).
//
// Image: a sound table of 32 entries of 48 bytes, then the samples from 1536
// on. Entry k at 48·k:
//   0   number, 32 bits low byte first
//   4   start of the samples, 32 bits high byte first
//   8   end (start + size), 32 bits high byte first
//   12  Param1, 14 Param2, 16 bits low byte first
//   16  name, 32 characters, 0xFF fill
// An entry whose end is not above its start holds no sound. The encoder
// leaves one byte between two sounds.
//
// Reports (the first byte names them) to the device: 0x01 info request,
// 0x02 clear the memory, 0x03 play (number, level), 0x04 data request
// (address), 0x05 block (address, up to 58 bytes), 0x06 send the whole
// memory. From the device: 0x11 info (low, high), 0x12 nothing, 0x13 a sound
// plays (number), 0x14 memory data at the current position, 0x15 block
// written, 0x16 transfer finished. The link hands over bytes as the line cut
// them; the reader cuts reports by their first byte: 0x11 three bytes, 0x13
// two, 0x14 one plus min(58, rest of the device memory from the position)
// data bytes, every other one byte. A report that is not complete waits for
// the next bytes; a transfer report that comes while no transfer of its kind
// runs changes nothing.

#include "bus/Utils.h"
#include "core/Module.h"
#include "core/ModuleMemory.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TUSBChime;
struct TChimeLink;

class TChimeSound
{
public:
    static constexpr int NameSize = 32;

    std::int32_t Number = 0;
    std::uint16_t Param1 = 0;
    std::uint16_t Param2 = 0;
    QString Name;
    TMyByteArray Data;

    int GetSize() const { return static_cast<int>(Data.size()); }
};

// Owning list of sounds; the device's table holds 32 of them.
class TChimeSounds
{
public:
    static constexpr int Capacity = 32;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TChimeSound *GetItem(int index) const;
    TChimeSound *Add(std::unique_ptr<TChimeSound> sound);
    TChimeSound *Add() { return Add(std::make_unique<TChimeSound>()); }
    // Removes and frees it.
    void Remove(TChimeSound *sound);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TChimeSound>> m_items;
};

class TXChime
{
public:
    static constexpr int DeviceMemorySize = 1048576;
    // The image keeps one byte more than the device has.
    static constexpr int ImageSize = DeviceMemorySize + 1;
    static constexpr int EntrySize = 48;
    static constexpr int SampleStart = TChimeSounds::Capacity * EntrySize;
    // Memory bytes in one block report and in one data report.
    static constexpr int BlockSize = 58;
    static constexpr int MaxSoundNumber = 31;
    static constexpr int MaxSoundLevel = 2;

    TXChime();
    ~TXChime();
    TXChime(const TXChime &) = delete;
    TXChime &operator=(const TXChime &) = delete;

    // Not owned; the chime listens to it from now on (and no longer to the
    // previous one). Without a device nothing is sent.
    void SetDevice(TUSBChime *device);
    TUSBChime *GetDevice() const { return m_device; }

    TChimeSounds &Sounds() { return m_sounds; }
    const TChimeSounds &Sounds() const { return m_sounds; }
    TModuleMemory &Memory() { return m_memory; }
    const TModuleMemory &Memory() const { return m_memory; }
    std::uint16_t GetInfo() const { return m_info; }
    const TTransfer &Transfer() const { return m_transfer; }
    bool IsReading() const { return m_transfer.Active && m_transfer.Mode == tmRead; }
    bool IsWriting() const { return m_transfer.Active && m_transfer.Mode == tmWrite; }

    void ClearMemory();
    void RequestInfo();
    // Number 0-31, level 0-2; anything else raises and sends nothing.
    void PlaySound(int number, int level);
    // The whole device memory into the image: the device streams it.
    void ReadMemory();
    // The image up to the last sample byte of the listed sounds (as
    // EncodeSounds lays them out) to the device, block by block, after
    // clearing its memory.
    void WriteMemory();
    // Sample bytes left for sounds: the device memory less the table and the
    // listed sounds' samples.
    int GetFreeSpace() const;
    // The address after the last sample byte of the listed sounds as
    // EncodeSounds lays them out (SampleStart for none).
    int GetSamplesEnd() const;

    // List -> image: the listed sounds' entries and samples; the entries of
    // table positions without a sound are erased (0xFF). Raises, leaving the
    // image as it was, for more than 32 sounds or samples that do not fit
    // into the device memory.
    void EncodeSounds();
    // Image -> list: replaces the list by the sounds of the table; an entry
    // whose samples lie outside the sample area is left out.
    void DecodeSounds();

    // The link's receive handler: bytes from the device as the line cut them.
    void DataReceived(const TMyByteArray &bytes);
    void ContinueTransfer();
    void SendNextBlock();

    std::function<void(TXChime *sender)> OnTransferStarted;
    std::function<void(TXChime *sender)> OnTransferFinished;

private:
    // Bytes of the report that starts with Tag, as far as the reader knows now.
    int ReportLength(std::uint8_t tag) const;
    void HandleReport(std::span<const std::uint8_t> report);
    void DataReportReceived(std::span<const std::uint8_t> data);
    void BlockWritten();
    void FinishTransfer();
    void Send(std::initializer_list<std::uint8_t> report);

    TChimeSounds m_sounds;
    TModuleMemory m_memory;
    TTransfer m_transfer;
    int m_blockLength = 0; // bytes of the block waiting for its acknowledgement
    std::unique_ptr<TChimeLink> m_link;
    TUSBChime *m_device = nullptr;
    std::uint16_t m_info = 0;
    TMyByteArray m_pending;
};
