#pragma once

#include "bus/Exception.h"
#include "core/Enums.h"
#include "core/MemoryLayout.h"
#include "core/WideFields.h"

#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <vector>

class QIODevice;
class TModuleMemory;

using TRawMemory = std::vector<std::uint8_t>;

// Raised by every range-checked access to a module memory image.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// Watches one address of an image: called with the new value before it is stored.
using TMemoryCallback = std::function<void(TModuleMemory &memory, int address, std::uint8_t value)>;

class TMemoryListener
{
public:
    TMemoryListener(int address, TMemoryCallback callback) : Address(address), Callback(std::move(callback)) {}

    int Address;
    TMemoryCallback Callback;
};

// Which bytes of an image make one field. An encoder writes a text, a
// number of several bytes, a time or a whole table as one field; an image
// kept as read is merged with a new encoding field by field, never byte by
// byte, since half of a number or of a packed table means something else.
// Bytes never linked are fields of one byte. A byte that the encoder writes
// only bit by bit (SetBits, SetBitField, WriteFlags) holds bit fields
// instead: the merge weighs each bit field on its own and keeps the bits no
// encoder owns as read. The rules of the merge are in core/ImageMerge.h.
class TFieldLinks
{
public:
    explicit TFieldLinks(int size = 0);

    int GetSize() const { return static_cast<int>(m_parent.size()); }
    // Bytes First..Last (inside the image) become one field with whatever
    // fields they already belong to.
    void Link(int first, int last);
    void LinkPair(int a, int b);
    // Adds every link, bit field, whole write, forced and must-send byte of
    // Other (same size).
    void Join(const TFieldLinks &other);
    // The byte that stands for the field of Address.
    int Find(int address) const;
    // Bytes the model holds but did not take from the image (a picture the
    // module was never read for): their fields always take the encoding.
    void Force(int first, int last);
    bool IsForced(int address) const { return m_forced[static_cast<size_t>(address)]; }
    // Bytes a changes-only write must send whenever their field takes the
    // encoding, even where the snapshot holds the same byte (a snapshot
    // byte the module never confirmed, such as a picture slot past the
    // length it was read for).
    void MustSend(int first, int last);
    bool IsMustSend(int address) const { return m_mustSend[static_cast<size_t>(address)]; }

    // The byte at Address was written whole: it is one field of eight bits,
    // whatever bit fields it also holds.
    void Whole(int address);
    void Whole(int first, int last);
    // Mask is one bit field of the byte at Address (bit fields that share a
    // bit become one).
    void Bits(int address, std::uint8_t mask);
    // The bits of the byte at Address that some encoder owns: all of them
    // unless the byte holds bit fields and was never written whole.
    std::uint8_t OwnedBits(int address) const;
    // The byte's bit fields, each a mask; one mask of 0xFF for a byte that
    // holds none or was written whole.
    std::vector<std::uint8_t> BitFieldsOf(int address) const;

    // Bit field Mask of the byte at Address and the field of the byte at
    // Byte are one field: a change to either takes both (the bit field as a
    // bit field of a byte standing alone, the bytes whole). For a bit that
    // tells whether the module reads bytes elsewhere at all (a page shown
    // and its picture): the bytes of one just shown may encode as the bytes
    // left unwritten did before, and must still go out with the bit.
    struct TBitLink
    {
        int Address;
        std::uint8_t Mask;
        int Byte;
    };
    void LinkBits(int address, std::uint8_t mask, int byte);
    const std::vector<TBitLink> &GetBitLinks() const { return m_bitLinks; }

    // A field wider than one declared value, named with why its bytes go
    // together (core/WideFields.h): Spans are linked into one field.
    struct TNamedField
    {
        TWideField Why;
        std::vector<TLayoutSpan> Spans;
    };
    void LinkWide(TWideField why, std::span<const TLayoutSpan> spans);
    const std::vector<TNamedField> &GetNamedFields() const { return m_named; }
    // The named field whose spans hold all of Bytes (addresses), or null.
    const TNamedField *NamedFieldHolding(std::span<const int> bytes) const;

private:
    void SetFlags(std::vector<bool> &flags, int first, int last);

    mutable std::vector<int> m_parent;
    std::vector<bool> m_forced;
    std::vector<bool> m_mustSend;
    std::vector<bool> m_whole;
    // Bit fields by address, for the few bytes that hold any.
    std::map<int, std::vector<std::uint8_t>> m_bitFields;
    std::vector<TNamedField> m_named;
    std::vector<TBitLink> m_bitLinks;
};

// A module image as its model read it: the bytes, the model's own encoding of
// what it decoded from them at that build, and the fields of that encoding.
struct TReadImage
{
    int Build = 0;
    TRawMemory Read;
    TRawMemory Encoded;
    TFieldLinks Fields;
    // Where the decoder found values, records and lists in Read.
    TMemoryLayout Layout;
};

// The field rule of the merge alone (core/ImageMerge.h, MergeImage): the
// new encoding laid over the image as read, field by field. Encoded must be
// as large as the image read (else it comes back as it is). Kept, when
// given, tells for each byte whether it was kept whole as read.
TRawMemory KeepUnchangedFields(const TReadImage &read, const TRawMemory &encoded, const TFieldLinks &fields,
                               std::vector<bool> *kept = nullptr);

// The configuration memory of one module: the working image that the models
// encode into and reads fill, the snapshot of the state last synchronised
// with the module, per-byte read- and write-protect flags and per-address
// listeners. Both images and the flag array always have Size elements.
class TModuleMemory
{
public:
    // Memory addresses travel as 16 bits on the bus.
    static constexpr int MaxImageSize = 0x10000;

    TModuleMemory() = default;
    ~TModuleMemory();
    TModuleMemory(const TModuleMemory &) = delete;
    TModuleMemory &operator=(const TModuleMemory &) = delete;

    int GetSize() const { return static_cast<int>(m_memory.size()); }
    // Keeps existing bytes and flags; new snapshot bytes are 0x00, new flags
    // empty; then the whole working image is filled with 0xFF. Nothing at all
    // when the size does not change.
    void SetSize(int newSize);

    // An image whose size is not known beforehand (a module type without its
    // model class): while empty it takes its size from the first hexadecimal
    // text or raw file it is given.
    void SetSizeFollowsImage(bool value) { m_sizeFollowsImage = value; }
    bool GetSizeFollowsImage() const { return m_sizeFollowsImage; }

    void Clear();
    // Clears an area without making it one field: an area usually holds
    // many values, each the field its encoder writes.
    void Fill(int first, int last, std::uint8_t value);
    // Copies Size bytes of the working image into Other's working image
    // (Other must be at least as large).
    void CopyTo(TModuleMemory &other) const;
    void TakeSnapshot();
    // Puts back both images as they were taken from GetMemory and
    // GetSnapshot, without listeners; images of another size are refused
    // with an ERangeError and nothing changes.
    void RestoreImages(const TRawMemory &memory, const TRawMemory &snapshot);

    std::uint8_t GetByte(int address) const;
    void SetByte(int address, std::uint8_t value);
    std::uint8_t GetSnapshotByte(int address) const;
    void SetSnapshotByte(int address, std::uint8_t value);
    // Without range check and without listeners: only inside the image.
    std::uint8_t GetByteRaw(int address) const { return m_memory[static_cast<size_t>(address)]; }
    void SetByteRaw(int address, std::uint8_t value)
    {
        if (m_fieldRecord)
            m_fieldRecord->Whole(address);
        m_memory[static_cast<size_t>(address)] = value;
    }

    // Values of several bytes. The suffix names the byte order: LE keeps the
    // low byte at the address, BE the high byte. A value that does not lie
    // wholly inside the image raises the ERangeError GetByte raises for its
    // first byte outside; a write then stores nothing. Writes go through
    // SetByte (listeners run), lowest address first, and keep the low 16,
    // 24 or 32 bits of the value.
    std::uint16_t ReadWordLE(int address) const;
    std::uint16_t ReadWordBE(int address) const;
    void WriteWordLE(int address, std::uint16_t value);
    void WriteWordBE(int address, std::uint16_t value);
    std::uint32_t ReadUInt24LE(int address) const;
    void WriteUInt24LE(int address, std::uint32_t value);
    std::uint32_t ReadUInt32LE(int address) const;
    std::uint32_t ReadUInt32BE(int address) const;
    void WriteUInt32LE(int address, std::uint32_t value);
    void WriteUInt32BE(int address, std::uint32_t value);
    // A word of the snapshot, the state last synchronised with the module.
    std::uint16_t ReadSnapshotWordLE(int address) const;

    bool IsChanged(int address) const;
    int GetChangedCount() const;

    void WriteProtect(int address, bool value) { SetFlag(address, mfWriteProtect, value); }
    void WriteProtectRange(int first, int last, bool value);
    void ReadProtect(int address, bool value) { SetFlag(address, mfReadProtect, value); }
    void ReadProtectRange(int first, int last, bool value);
    bool IsWriteProtected(int address) const { return m_flags[static_cast<size_t>(address)].Contains(mfWriteProtect); }
    bool IsReadProtected(int address) const { return m_flags[static_cast<size_t>(address)].Contains(mfReadProtect); }
    // A write-protected byte whose value reaches the module only by command
    // (a blind mode, a thermostat target, an auto-send interval): the working
    // image keeps what the model encodes there, so that it survives a save
    // and a reload, where other write-protected bytes take the snapshot's
    // byte back on a save. Transfers never write it either way.
    void KeepModelValue(int address, bool value) { SetFlag(address, mfModelValue, value); }
    bool KeepsModelValue(int address) const { return m_flags[static_cast<size_t>(address)].Contains(mfModelValue); }

    // The image owns the listener from now on.
    TMemoryListener *AddListener(std::unique_ptr<TMemoryListener> listener);
    // Removes and frees the listener.
    void RemoveListener(TMemoryListener *listener);
    void NotifyListeners(int address, std::uint8_t value);

    // Hexadecimal text: two upper-case digits per byte, address 0 first.
    QString GetMemoryText() const { return ToText(m_memory); }
    QString GetSnapshotText() const { return ToText(m_snapshot); }
    // The inverse: two hexadecimal digits per byte from the start of the
    // text; characters past the first 2 x Size are not used. A shorter text,
    // or one with a character that is no hexadecimal digit in the part used,
    // raises an Exception and leaves the image as it was. The working image
    // is filled through SetByte (listeners run).
    void SetMemoryText(const QString &text);
    void SetSnapshotText(const QString &text);

    // Raw form: exactly Size bytes of the working image. Loading takes the
    // first Size bytes of the source (the rest is not read), refuses a
    // shorter source before the image is touched, and stores without
    // listeners.
    void SaveToStream(QIODevice &stream) const;
    void LoadFromStream(QIODevice &stream);
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);

    // While fields are recorded (an encode in TModule), the helpers below
    // that write several bytes link them into one field; an encoder links a
    // field it writes byte by byte with LinkField. Outside a recording
    // LinkField does nothing.
    void StartFieldRecord();
    TFieldLinks TakeFieldRecord();
    void LinkField(int first, int last);
    void LinkFieldPair(int a, int b);
    // Bytes that go out together although they hold more than one value,
    // for the reason core/WideFields.h gives.
    void LinkWideField(TWideField why, std::initializer_list<TLayoutSpan> spans);
    // Bit field Mask of Address goes with the field of Byte (TFieldLinks::LinkBits).
    void LinkBitField(int address, std::uint8_t mask, int byte);
    void ForceField(int first, int last);
    // Bytes First..Last go out with a changes-only write whenever the save
    // takes them from the encoding (TFieldLinks::MustSend).
    void SendField(int first, int last);

    // While a layout is recorded (the decode of an image read, in TModule),
    // the read helpers below that take several bytes as one value declare
    // them (ReadWordLE, ReadString, ReadTime, ...); a decoder declares a
    // value or record it reads byte by byte, and a packed list, itself (see
    // core/MemoryLayout.h). The layout is what the fields of an encoding are
    // checked against. Outside a recording the declarations do nothing; so
    // does a single byte, which is a field of its own anyway.
    void StartLayoutRecord();
    TMemoryLayout TakeLayoutRecord();
    bool IsRecordingLayout() const { return m_layoutRecord != nullptr; }
    void DeclareValue(int first, int length) const { Declare(TLayoutKind::Value, first, length); }
    // Bytes apart read as one value (a mode from two channel bytes and a flag byte).
    void DeclareValue(std::initializer_list<TLayoutSpan> spans) const
    {
        DeclareSpans(TLayoutKind::Value, std::span(spans.begin(), spans.size()));
    }
    void DeclareRecord(int first, int length) const { Declare(TLayoutKind::Record, first, length); }
    void DeclareList(int first, int length) const { Declare(TLayoutKind::List, first, length); }
    void DeclareList(std::initializer_list<TLayoutSpan> spans) const
    {
        DeclareSpans(TLayoutKind::List, std::span(spans.begin(), spans.size()));
    }
    void DeclareSpans(TLayoutKind kind, std::span<const TLayoutSpan> spans) const;
    // While one lives, reads and declarations declare nothing: for bytes a
    // decoder looks at that another part of the image owns.
    class TLayoutPause
    {
    public:
        explicit TLayoutPause(const TModuleMemory &memory) : m_memory(memory) { ++m_memory.m_layoutPauses; }
        ~TLayoutPause() { --m_memory.m_layoutPauses; }
        TLayoutPause(const TLayoutPause &) = delete;
        TLayoutPause &operator=(const TLayoutPause &) = delete;

    private:
        const TModuleMemory &m_memory;
    };

    // Encoding helpers of the model classes (range-checked).
    void WriteString(const QString &s, int address, int length, int charOffset = 0);
    void WriteStringFill(const QString &s, int address, std::uint8_t fillByte, int charOffset, int length);
    void WriteSubString(const QString &s, int address, int count, int index);
    QString ReadString(int address, int count, int charOffset = 0) const;
    QString ReadStringDef(int address, int count, const QString &defaultValue) const;
    QTime ReadTime(int hourAddress, int minuteAddress) const;
    void WriteTime(int hourAddress, int minuteAddress, const QTime &time);
    // Bytes that hold several values bit by bit. SetBits sets or clears the
    // bits of Mask, SetBitField puts the bits of Value into the bits of
    // Mask; each leaves the byte's other bits as they are and records Mask
    // as one bit field. WriteFlags writes the whole byte Value (its other
    // bits are filler: what a module never read gets) and records each mask
    // of Fields as one bit field. A save takes only the bit fields whose
    // bits changed and keeps every bit no encoder owns as the module holds
    // it, as long as no encoder writes that byte whole.
    void SetBits(int address, bool value, std::uint8_t mask);
    void SetBitField(int address, std::uint8_t mask, std::uint8_t value);
    void WriteFlags(int address, std::uint8_t value, std::initializer_list<std::uint8_t> fields);
    void WriteBytes(int address, std::span<const std::uint8_t> bytes);

    const TRawMemory &GetMemory() const { return m_memory; }
    const TRawMemory &GetSnapshot() const { return m_snapshot; }

private:
    void CheckAddress(int address) const;
    void Declare(TLayoutKind kind, int first, int length) const;
    // Checks that count bytes from address lie inside the image.
    void CheckSpan(int address, int count) const;
    std::uint32_t ReadValue(const TRawMemory &image, int address, int count, bool bigEndian) const;
    void WriteValue(int address, int count, std::uint32_t value, bool bigEndian);
    void SetFlag(int address, TMemoryFlag flag, bool value);
    void SetFlagRange(int first, int last, TMemoryFlag flag, bool value);
    static QString ToText(const TRawMemory &bytes);
    // Checks a text and returns its bytes; sizes an empty image that follows
    // its images. Raises and changes nothing when the text does not fit.
    TRawMemory ParseText(const QString &text);
    void AcceptRaw(const QByteArray &data);
    // Stores a byte written bit by bit: listeners run, no whole write recorded.
    void StoreBits(int address, std::uint8_t value, std::uint8_t mask);

    TRawMemory m_memory;
    TRawMemory m_snapshot;
    std::vector<TMemoryFlags> m_flags;
    std::vector<std::unique_ptr<TMemoryListener>> m_listeners;
    bool m_sizeFollowsImage = false;
    std::unique_ptr<TFieldLinks> m_fieldRecord;
    // Declarations are made by the const read helpers.
    mutable std::unique_ptr<TMemoryLayout> m_layoutRecord;
    mutable int m_layoutPauses = 0;
};
