#pragma once

// Firmware images as the bootloader writes them: a sparse map from flash
// address to byte read from Intel HEX text, the ranges to write, the build
// the image carries and the processor it is made for.
//
// An image comes from an image source (the Firmcrate library, or bytes a
// test hands over) enciphered under the image pass phrase. Reading it checks
// every record's checksum; a finished image is then validated against its
// processor's rules, so an image that reaches a flash list can be written to
// its end (every byte of every write range is there and every build packet
// can be formed).

#include "bus/Exception.h"
#include "core/Enums.h"
#include "core/MemoryRanges.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QIODevice;

// A field of an image that is not hexadecimal (or decimal) text.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// The image source does not hold the image asked for.
class EImageNotFound : public Exception
{
public:
    using Exception::Exception;
};

// One image byte.
struct TFirmwareData
{
    int Address;
    std::uint8_t Value;
};

// The bytes of an image in the order they were read. Beside the list sits an
// index sorted by address (equal addresses in read order), so a look-up
// costs a binary search and finds the first stored byte of an address. The
// index never grows with the address space, only with the bytes stored.
class TProgramData
{
public:
    static constexpr int BlockSize = 64;

    void Add(int address, std::uint8_t value);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    const TFirmwareData &GetItem(int index) const;
    int GetBlockSize() const { return BlockSize; }

    // The first stored byte of Address; raises "Could not find data for
    // Addr " + the address in decimal when there is none.
    std::uint8_t GetByte(int address) const;
    std::optional<std::uint8_t> FindByte(int address) const;
    // True when every address of First..Last (inclusive) has a byte.
    bool Covers(std::int64_t first, std::int64_t last) const;

    // Subtracts Offset from every stored address, in place.
    void Relocate(int offset);
    // Appends to Ranges the maximal runs of consecutive stored addresses, in
    // address order (an address stored twice counts once).
    void AppendRuns(TMemoryRanges &ranges);

    std::unique_ptr<TProgramData> Clone() const;

private:
    void Sort();

    std::vector<TFirmwareData> m_items;
    // Positions into m_items, ordered by (address, position). Kept in order
    // while bytes come in ascending; Add marks it unsorted otherwise and the
    // parser sorts it once when it hands the data over (Seal).
    std::vector<std::uint32_t> m_index;
    bool m_sorted = true;

    friend class TFirmwareParser;
    friend class TFirmware;
};

// The image source holds the image, but its bytes do not decipher into
// text under the pass phrase: it was enciphered under another one.
class EImageNotDeciphered : public Exception
{
public:
    using Exception::Exception;
};

// Where enciphered images come from: the Firmcrate library, or a test.
class IFirmwareImageSource
{
public:
    virtual ~IFirmwareImageSource() = default;
    // The enciphered bytes of the image Name; nothing when the source does
    // not hold it.
    virtual std::optional<QByteArray> ReadImage(const QString &name) const = 0;
    // Where the images come from, as a message names it (a file); empty
    // when there is nothing to name.
    virtual QString Location() const { return {}; }
};

// The Intel HEX reader: records of type 00 whose bytes fall into the
// accepted ranges are stored, 04 sets the upper address word, every other
// type is read (its checksum checked) and otherwise ignored.
class TFirmwareParser
{
public:
    TFirmwareParser();

    TMemoryRanges &AcceptedRanges() { return m_accepted; }
    TProgramData &ProgramData() { return *m_data; }
    // Hands the bytes read so far over (sorted for look-ups); the parser
    // starts a new, empty list.
    std::unique_ptr<TProgramData> TakeProgramData();

    int GetUpperAddress() const { return m_upperAddress; }
    int GetRecordAddress() const { return m_recordAddress; }

    // Reads the image Name from Source, deciphers it under PassPhrase and
    // parses it. Raises when the source lacks the image, when what comes out
    // of the cipher is not text (EImageNotDeciphered), or a record is bad.
    void LoadResource(const IFirmwareImageSource &source, const QString &name, const QByteArray &passPhrase);
    // Reads Stream from its position to its end as 8-bit text.
    void ParseStream(QIODevice &stream);
    // Lines end at CR, LF or CR LF; the text ends at its end or at a NUL. A
    // break at the very end adds no empty line.
    void ParseText(std::string_view text);
    void ParseLine(std::string_view line);

private:
    std::unique_ptr<TProgramData> m_data;
    TMemoryRanges m_accepted;
    int m_upperAddress = 0;
    int m_recordAddress = 0;
};

// One image.
class TFirmware
{
public:
    TFirmware(QString name, int moduleType, int build, std::uint16_t processorId,
              std::unique_ptr<TProgramData> data, std::unique_ptr<TMemoryRanges> writeRanges, int variant = -1);

    const QString &GetName() const { return m_name; }
    int GetModuleType() const { return m_moduleType; }
    int GetBuild() const { return m_build; }
    std::uint16_t GetProcessorId() const { return m_processorId; }
    const TProgramData &ProgramData() const { return *m_data; }
    const TMemoryRanges &WriteRanges() const { return *m_writeRanges; }
    int GetVariant() const { return m_variant; }
    bool HasVariant() const { return m_variant != -1; }

    // Written 4 bytes at a time without waiting at 64-byte block boundaries.
    bool HasWordWrites() const;
    int GetBuildPacketCount() const;
    // The data bytes (command first) of build packet Index. Raises "Can not
    // get build packet, none to write!" for a processor without any, and the
    // conversion error for a build whose hexadecimal text holds a letter.
    std::array<std::uint8_t, 8> GetBuildPacket(int index) const;

private:
    QString m_name;
    int m_moduleType;
    int m_build;
    std::uint16_t m_processorId;
    std::unique_ptr<TProgramData> m_data;
    std::unique_ptr<TMemoryRanges> m_writeRanges;
    int m_variant;
};

// The images of one module type, in the order they were read.
class TFirmwares
{
public:
    TFirmware *Add(std::unique_ptr<TFirmware> image);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    TFirmware *GetItem(int index) const;
    // The image with the highest build above 0, the first on a tie; null
    // when none qualifies.
    TFirmware *GetLatest() const;
    // The last image whose name equals Name (case-sensitive); null for none.
    TFirmware *FindByName(const QString &name) const;
    // Removes the last image named Name from the list and hands it over;
    // null when there is none.
    std::unique_ptr<TFirmware> Take(const QString &name);
    bool HasFirmwares() const { return !m_items.empty(); }

private:
    std::vector<std::unique_ptr<TFirmware>> m_items;
};

struct TModuleFirmwares
{
    int TypeId = 0;
    TFirmwares Firmwares;
};

// The images of every module type, one entry per type ordinal.
class TModuleFirmwareList
{
public:
    // The entry of TypeId, appended empty when there is none.
    TFirmwares &GetTypeFirmwares(int typeId);
    // The entry of TypeId without changing the list: an empty list when
    // there is none.
    const TFirmwares &FindTypeFirmwares(int typeId) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<std::unique_ptr<TModuleFirmwares>> m_items;
};

// The images to write into one module, in writing order. Does not own them.
class TFirmwaresFlashList
{
public:
    // Ignores null.
    void Add(TFirmware *image);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    TFirmware *GetItem(int index) const;
    // Removes one reference to Image (the first).
    void Remove(TFirmware *image);

private:
    std::vector<TFirmware *> m_items;
};

// ---------------------------------------------------------------------------
// The processor table.

enum class TBuildRule : std::uint8_t {
    DecimalDigits, // four bytes, one decimal digit each, most significant first
    HighLow,       // two bytes: high byte, low byte
};

enum class TBuildPackets : std::uint8_t {
    None,
    DigitsAt0x200004, // one packet: the four digits as bytes
    DigitsAt0x10000,  // two packets: two digits each, every other byte
    PairsAt0xF003FC,  // one packet: the two digit pairs as decimal numbers
};

struct TAddressRange
{
    std::int64_t First;
    std::int64_t Last;
};

struct TProcessorRule
{
    std::uint16_t Id;
    // Types this row is for; empty for every type (rows are tried in order).
    std::vector<int> Types;
    std::vector<TAddressRange> Accepted;
    // Empty when the write ranges are derived from the data.
    std::vector<TAddressRange> Write;
    // Subtracted from every address after reading (0: none).
    int Relocation;
    TBuildRule Build;
    std::vector<int> BuildAddresses;
    bool WordWrites;
    TBuildPackets Packets;
};

// The rule of Processor for module type Type; null for a processor outside
// the table.
const TProcessorRule *FindProcessorRule(std::uint16_t processorId, int moduleType);

// The accepted and write ranges of the processor. Raises "Could not
// determine build number of FW" for a processor outside the table.
void SetProcessorRanges(std::uint16_t processorId, int moduleType, TMemoryRanges &accepted,
                        TMemoryRanges &write);
// For processors whose image is relocated: subtracts the offset and derives
// the write ranges (maximal runs of consecutive stored addresses, in address
// order).
// Nothing for the others.
void RelocateImage(std::uint16_t processorId, int moduleType, TProgramData &data, TMemoryRanges &write);
// The build number the image carries. Raises "Could not determine build
// number of FW" for a processor outside the table, and the "Could not find
// data for Addr " error for a missing build byte.
int ReadBuildNumber(std::uint16_t processorId, int moduleType, const TProgramData &data);

// One image to read: resource name, module type, variant, processor.
struct TFirmwareImageEntry
{
    const char *Name;
    TModuleType Type;
    int Variant;
    std::uint16_t ProcessorId;
};

// Reads, deciphers, parses and validates one image. Raises, with a message
// naming the image, when it cannot be read or fails validation.
std::unique_ptr<TFirmware> ReadFirmwareImage(const IFirmwareImageSource &source, const TFirmwareImageEntry &entry,
                                             const QByteArray &passPhrase);
// The same from Intel HEX text that is not enciphered.
std::unique_ptr<TFirmware> ParseFirmwareImage(std::string_view text, const TFirmwareImageEntry &entry);

// Raises when Image could not be written to its end: no write range, a write
// reaching past the 24-bit address of a write frame (the message names the
// address), a byte of a write range missing (with the tail that the range's
// last 4-byte write reads), or a build packet that cannot be formed.
void ValidateFirmware(const TFirmware &image);
