/*
 * Pins down how a module's memory behaves: a working image and a snapshot of equal size, with read
 * and write protection per byte and listeners per address. Data enters as single bytes, multi-byte
 * values, strings, times, hex text or a raw stream, and the changed test compares the two images.
 * The size has to be set first, unless the memory is told to take it from its first source. Bad
 * sources and out-of-range values are refused before a byte is stored. The last test shows how
 * fields recorded during an encode decide which bytes of an image as read are replaced.
 */
#include "core/ModuleMemory.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace module_memory_test {
namespace {

namespace {

TRawMemory Bytes(const TModuleMemory &memory)
{
    return memory.GetMemory();
}

void FillPattern(TModuleMemory &memory)
{
    // The product wraps at 256, giving 05 2A 4F and so on. Neighbouring bytes differ, so a shifted
    // or swapped byte shows.
    for (int a = 0; a < memory.GetSize(); ++a)
        memory.SetByte(a, static_cast<std::uint8_t>(a * 37 + 5));
}

} // namespace

TEST(ModuleMemory, SizingKeepsSnapshotAndRefillsTheWorkingImage)
{
    TModuleMemory memory;
    EXPECT_EQ(memory.GetSize(), 0);
    // New bytes are 0xFF in the working image and 0 in the snapshot, so a freshly sized memory
    // counts as changed throughout until a snapshot is taken.
    memory.SetSize(4);
    EXPECT_EQ(Bytes(memory), (TRawMemory{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(memory.GetSnapshot(), (TRawMemory{0, 0, 0, 0}));
    EXPECT_EQ(memory.GetChangedCount(), 4);

    memory.SetByte(0, 0x11);
    // The snapshot is now 11 FF FF FF, which the next resize has to carry over.
    memory.TakeSnapshot();
    memory.WriteProtect(1, true);
    memory.SetSize(4); // same size: nothing changes
    EXPECT_EQ(memory.GetByte(0), 0x11);

    // A real change of size refills the whole working image, so byte 0 loses its 0x11. The
    // snapshot and the protection of the old bytes stay, and new bytes start unprotected.
    memory.SetSize(6);
    EXPECT_EQ(Bytes(memory), (TRawMemory{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(memory.GetSnapshot(), (TRawMemory{0x11, 0xFF, 0xFF, 0xFF, 0, 0}));
    EXPECT_TRUE(memory.IsWriteProtected(1));
    EXPECT_FALSE(memory.IsWriteProtected(5));
    // Byte 0 differs from its snapshot, 4 and 5 are new.
    EXPECT_EQ(memory.GetChangedCount(), 3);

    // Shrinking cuts the snapshot at the new end and keeps its first bytes.
    memory.SetSize(2);
    EXPECT_EQ(memory.GetSnapshot(), (TRawMemory{0x11, 0xFF}));
    EXPECT_EQ(Bytes(memory).size(), 2u);
}

TEST(ModuleMemory, RangeCheckedAccessRaisesTheFrenchErrorAndStoresNothing)
{
    TModuleMemory memory;
    memory.SetSize(8);
    try {
        memory.SetByte(8, 1);
        // Without this a call that raises nothing would pass, since the message is checked only in
        // the handler.
        FAIL();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Index mémoire hors limite. Une tentative a été faite d'accéder à la "
                                              "mémoire du module à l'octet 8, mais seulement 8 octets sont disponibles."));
    }
    EXPECT_THROW(memory.GetByte(-1), ERangeError);
    EXPECT_THROW(memory.GetSnapshotByte(8), ERangeError);
    EXPECT_THROW(memory.SetSnapshotByte(-1, 0), ERangeError);
    EXPECT_THROW(memory.Fill(-1, 3, 0), ERangeError);
    // Fill takes its first and last address, both included, so this one ends one byte past the
    // image.
    EXPECT_THROW(memory.Fill(2, 8, 0), ERangeError);
    // The field would take bytes 6 to 8. Bytes 6 and 7 exist, yet the check below finds them still
    // 0xFF: the whole field is tested before the first character is stored.
    EXPECT_THROW(memory.WriteString(QStringLiteral("abc"), 6, 3), ERangeError);
    EXPECT_EQ(Bytes(memory), TRawMemory(8, 0xFF));
    memory.Fill(2, 3, 0x00);
    EXPECT_EQ(Bytes(memory), (TRawMemory{0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ModuleMemory, ChangedTestSkipsWriteProtectedBytes)
{
    TModuleMemory memory;
    memory.SetSize(6);
    memory.TakeSnapshot();
    EXPECT_EQ(memory.GetChangedCount(), 0);
    memory.SetByte(1, 0x00);
    memory.SetByte(2, 0x00);
    memory.SetByte(4, 0x00);
    // Three bytes differ from the snapshot by now; protecting byte 2 takes it out of the count and
    // leaves 1 and 4.
    memory.WriteProtect(2, true);
    EXPECT_TRUE(memory.IsChanged(1));
    EXPECT_FALSE(memory.IsChanged(2));
    EXPECT_EQ(memory.GetChangedCount(), 2);

    memory.WriteProtectRange(4, 3, true); // Last < First: nothing
    EXPECT_FALSE(memory.IsWriteProtected(3));
    EXPECT_FALSE(memory.IsWriteProtected(4));
    memory.WriteProtectRange(3, 5, true);
    // The range 3..5 also covers byte 4, so byte 1 is the only change still counted.
    EXPECT_EQ(memory.GetChangedCount(), 1);
    // Read and write protection are separate marks: byte 1 gets the first without the second.
    memory.ReadProtectRange(0, 1, true);
    EXPECT_TRUE(memory.IsReadProtected(1));
    EXPECT_FALSE(memory.IsWriteProtected(1));
    // One byte can be released from a protected range while its neighbours stay protected.
    memory.WriteProtect(3, false);
    EXPECT_FALSE(memory.IsWriteProtected(3));
    EXPECT_TRUE(memory.IsWriteProtected(4));
}

TEST(ModuleMemory, ListenersSeeTheOldValueAndOnlyTheirAddress)
{
    TModuleMemory memory;
    memory.SetSize(4);
    memory.SetByte(2, 0x10);
    std::vector<std::tuple<int, int, int>> calls; // address, new value, value still stored
    // Reading the byte inside the callback shows that listeners run before the store: the new
    // value arrives as an argument while the memory still returns the old one.
    auto record = [&](TModuleMemory &m, int address, std::uint8_t value) {
        calls.emplace_back(address, value, m.GetByte(address));
    };
    // The memory takes ownership of the listener; the returned pointer serves to name it for
    // RemoveListener and must not be used after that.
    TMemoryListener *first = memory.AddListener(std::make_unique<TMemoryListener>(2, record));
    memory.AddListener(std::make_unique<TMemoryListener>(2, record));
    memory.AddListener(std::make_unique<TMemoryListener>(2, TMemoryCallback{})); // unassigned: skipped
    memory.AddListener(std::make_unique<TMemoryListener>(3, record));

    memory.SetByte(2, 0x20);
    memory.Fill(0, 3, 0x00);   // no listeners
    memory.SetByteRaw(2, 0x30); // no listeners
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_tuple(2, 0x20, 0x10));
    EXPECT_EQ(calls[1], std::make_tuple(2, 0x20, 0x10));

    memory.RemoveListener(first);
    calls.clear();
    // Setting the image from text does run listeners. One is left on address 2 and one on 3, and
    // the old values they see, 0x30 and 0x00, are those that SetByteRaw and Fill stored silently.
    memory.SetMemoryText(QStringLiteral("01020304"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_tuple(2, 0x03, 0x30));
    EXPECT_EQ(calls[1], std::make_tuple(3, 0x04, 0x00));
}

TEST(ModuleMemory, HexTextRoundTripsBothImages)
{
    TModuleMemory memory;
    memory.SetSize(300);
    FillPattern(memory);
    // Makes the snapshot unlike a plain run of zeros, so a lost or displaced snapshot byte would
    // be noticed.
    memory.SetSnapshotByte(7, 0xAB);
    const QString text = memory.GetMemoryText();
    const QString snapshot = memory.GetSnapshotText();
    ASSERT_EQ(text.size(), 600);
    EXPECT_EQ(text.left(6), QStringLiteral("052A4F"));

    TModuleMemory copy;
    // The target is sized before the texts are set, as by default a text does not size the image.
    copy.SetSize(300);
    copy.SetMemoryText(text);
    copy.SetSnapshotText(snapshot);
    EXPECT_EQ(copy.GetMemory(), memory.GetMemory());
    EXPECT_EQ(copy.GetSnapshot(), memory.GetSnapshot());
    EXPECT_EQ(TModuleMemory().GetMemoryText(), QString());
}

TEST(ModuleMemory, LowerCaseHexReadsAsItsValue)
{
    TModuleMemory memory;
    memory.SetSize(3);
    memory.SetMemoryText(QStringLiteral("ab0fFf"));
    EXPECT_EQ(Bytes(memory), (TRawMemory{0xAB, 0x0F, 0xFF}));
}

TEST(ModuleMemory, BadHexTextIsRefusedAndTheImageStays)
{
    const QString bad[] = {
        QStringLiteral("0102"),       // too short
        QStringLiteral("01020"),      // odd
        QStringLiteral("01G203"),     // not hexadecimal
        QStringLiteral("01 203"),
        QStringLiteral("0102 30405"), // not hexadecimal, in the part used of a longer text
        QString(),
    };
    // Three bytes need six digits. The checks below run on both images, because each setter has to
    // refuse the text by itself.
    for (const QString &text : bad) {
        TModuleMemory memory;
        memory.SetSize(3);
        memory.SetMemoryText(QStringLiteral("A1B2C3"));
        memory.SetSnapshotText(QStringLiteral("D4E5F6"));
        int listenerCalls = 0;
        // Would be called if bytes were stored while the text is still being parsed: in 01G203 the
        // pair for address 0 is good and the error comes after it.
        memory.AddListener(std::make_unique<TMemoryListener>(0, [&](TModuleMemory &, int, std::uint8_t) { ++listenerCalls; }));
        EXPECT_THROW(memory.SetMemoryText(text), Exception) << text.toStdString();
        EXPECT_THROW(memory.SetSnapshotText(text), Exception) << text.toStdString();
        EXPECT_EQ(Bytes(memory), (TRawMemory{0xA1, 0xB2, 0xC3})) << text.toStdString();
        EXPECT_EQ(memory.GetSnapshot(), (TRawMemory{0xD4, 0xE5, 0xF6})) << text.toStdString();
        EXPECT_EQ(listenerCalls, 0);
    }
}

// Stored projects and memory files may hold more than the image: the first
// Size bytes are used and the rest is not looked at.
TEST(ModuleMemory, LongerTextOrRawSourceGivesItsFirstSizeBytes)
{
    const QString texts[] = {
        QStringLiteral("0A0B0C0D0E"),
        QStringLiteral("0A0B0C0"),
        QStringLiteral("0A0B0Cxyz -- not hexadecimal"),
    };
    // The first six characters are 0A0B0C in each text; an odd total length or stray characters
    // behind them do no harm.
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        TModuleMemory memory;
        memory.SetSize(3);
        memory.SetMemoryText(text);
        memory.SetSnapshotText(text);
        EXPECT_EQ(Bytes(memory), (TRawMemory{0x0A, 0x0B, 0x0C}));
        EXPECT_EQ(memory.GetSnapshot(), (TRawMemory{0x0A, 0x0B, 0x0C}));
    }
    for (int length : {7, 100}) {
        SCOPED_TRACE(length);
        TModuleMemory memory;
        memory.SetSize(6);
        QByteArray data;
        for (int i = 0; i < length; ++i)
            data.append(static_cast<char>(0x40 + i));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        memory.LoadFromStream(buffer);
        EXPECT_EQ(Bytes(memory), (TRawMemory{0x40, 0x41, 0x42, 0x43, 0x44, 0x45}));
        // The stream is left right behind the bytes used, so a caller can go on reading from
        // there.
        EXPECT_EQ(buffer.pos(), 6) << "the rest is not read";
    }
}

TEST(ModuleMemory, RawFileRoundTripInATemporaryFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("module.bin"));
    TModuleMemory memory;
    memory.SetSize(1024);
    FillPattern(memory);
    memory.SaveToFile(fileName);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    ASSERT_EQ(raw.size(), 1024);
    // QByteArray holds plain char, which may be signed; without the cast a byte of 0x80 or more
    // could compare as negative.
    EXPECT_EQ(static_cast<std::uint8_t>(raw[1]), memory.GetByte(1));
    file.close();

    TModuleMemory copy;
    copy.SetSize(1024);
    int listenerCalls = 0;
    // Loading a raw file replaces the image without running listeners, unlike SetMemoryText.
    copy.AddListener(std::make_unique<TMemoryListener>(1, [&](TModuleMemory &, int, std::uint8_t) { ++listenerCalls; }));
    copy.LoadFromFile(fileName);
    EXPECT_EQ(copy.GetMemory(), memory.GetMemory());
    EXPECT_EQ(listenerCalls, 0);

    // Saving again truncates.
    TModuleMemory smaller;
    // Ten bytes go over a file of 1024; if the old tail survived, the size would not be 10.
    smaller.SetSize(10);
    smaller.SaveToFile(fileName);
    EXPECT_EQ(QFile(fileName).size(), 10);
}

TEST(ModuleMemory, ShortRawSourceIsRefusedBeforeTheImageIsTouched)
{
    // An empty source, a single byte, and five bytes, which is just one short of the size.
    for (int length : {0, 1, 5}) {
        TModuleMemory memory;
        memory.SetSize(6);
        memory.SetMemoryText(QStringLiteral("010203040506"));
        QByteArray data(length, '\x55');
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_THROW(memory.LoadFromStream(buffer), Exception) << length;
        EXPECT_EQ(Bytes(memory), (TRawMemory{1, 2, 3, 4, 5, 6})) << length;
    }
    TModuleMemory memory;
    memory.SetSize(2);
    EXPECT_THROW(memory.LoadFromFile(QStringLiteral("/nonexistent/folder/file.bin")), Exception);
}

TEST(ModuleMemory, AnImageThatFollowsItsSourceTakesTheFirstSize)
{
    TModuleMemory memory;
    // Now the size comes from the first source: six digits give three bytes. It does so once, and
    // later texts are measured against that size.
    memory.SetSizeFollowsImage(true);
    memory.SetMemoryText(QStringLiteral("0A0B0C"));
    EXPECT_EQ(Bytes(memory), (TRawMemory{0x0A, 0x0B, 0x0C}));
    memory.SetSnapshotText(QStringLiteral("0A0B0D"));
    EXPECT_EQ(memory.GetChangedCount(), 1);
    // Sized now: a text of another length is refused.
    EXPECT_THROW(memory.SetMemoryText(QStringLiteral("0A0B")), Exception);

    TModuleMemory raw;
    raw.SetSizeFollowsImage(true);
    // The length is passed explicitly, so the array holds exactly these five bytes without the
    // literal's closing zero.
    QByteArray data("\x01\x02\x03\x04\x05", 5);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    raw.LoadFromStream(buffer);
    EXPECT_EQ(Bytes(raw), (TRawMemory{1, 2, 3, 4, 5}));
}

TEST(ModuleMemory, StringsLiveInFixedFieldsFilledWith0xFF)
{
    TModuleMemory memory;
    memory.SetSize(16);
    memory.WriteString(QStringLiteral("Salon"), 0, 8);
    EXPECT_EQ(Bytes(memory), (TRawMemory{'S', 'a', 'l', 'o', 'n', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF}));
    // Reading stops at the 0xFF filling, so the five letters come back without the rest of the
    // field.
    EXPECT_EQ(memory.ReadString(0, 8), QStringLiteral("Salon"));

    memory.WriteString(QStringLiteral("Cuisine-ouest"), 8, 4);
    // The text was cut to its field of four characters. Reading eight still gives only those,
    // because the bytes behind them are 0xFF.
    EXPECT_EQ(memory.ReadString(8, 8), QStringLiteral("Cuis"));
    memory.WriteString(QStringLiteral("é"), 12, 1);
    // A character takes one byte holding its Latin-1 code, not the two bytes of UTF-8.
    EXPECT_EQ(memory.GetByte(12), 0xE9);

    // Character offset: stored as code - offset, read back as byte + offset.
    memory.WriteString(QStringLiteral("AB"), 0, 2, 0x20);
    // 'A' is 0x41, and 0x41 - 0x20 = 0x21.
    EXPECT_EQ(memory.GetByte(0), 0x21);
    EXPECT_EQ(memory.ReadString(0, 2, 0x20), QStringLiteral("AB"));

    // The field is three bytes wide, and here the caller's byte 0x00 fills what the text leaves
    // over instead of 0xFF.
    memory.WriteStringFill(QStringLiteral("x"), 4, 0x00, 0, 3);
    EXPECT_EQ(memory.GetByte(4), 'x');
    EXPECT_EQ(memory.GetByte(5), 0x00);
    EXPECT_EQ(memory.GetByte(6), 0x00);

    // The start position counts from 1: position 2 with three characters picks "bcd".
    memory.WriteSubString(QStringLiteral("abcdef"), 8, 3, 2);
    EXPECT_EQ(memory.ReadString(8, 3), QStringLiteral("bcd"));
}

TEST(ModuleMemory, EmptyAndZeroFieldsRead)
{
    TModuleMemory memory;
    memory.SetSize(8);
    EXPECT_EQ(memory.ReadString(0, 8), QString());
    // A field full of 0xFF is an empty text, and the default is not used for it.
    EXPECT_EQ(memory.ReadStringDef(0, 8, QStringLiteral("XRL4")), QString());
    memory.SetByte(0, 0x00);
    memory.SetByte(1, 'a');
    // A zero in the first byte brings the default, even though a letter follows it.
    EXPECT_EQ(memory.ReadStringDef(0, 8, QStringLiteral("XRL4")), QStringLiteral("XRL4"));
}

TEST(ModuleMemory, TimesAndBits)
{
    TModuleMemory memory;
    memory.SetSize(4);
    memory.SetByte(0, 24);
    memory.SetByte(1, 75);
    // Hour 24 and minute 75 are both out of range, and the result is midnight, not an invalid
    // QTime.
    EXPECT_EQ(memory.ReadTime(0, 1), QTime(0, 0));
    memory.WriteTime(0, 1, QTime(22, 45));
    EXPECT_EQ(memory.GetByte(0), 22);
    EXPECT_EQ(memory.GetByte(1), 45);
    EXPECT_EQ(memory.ReadTime(0, 1), QTime(22, 45));

    memory.SetByte(2, 0b1010'0101);
    // The last argument is a mask and the flag says whether its bits are cleared or set. Bits
    // outside the mask stay: 1010'0101 without 0000'0101 is 1010'0000.
    memory.SetBits(2, false, 0b0000'0101);
    EXPECT_EQ(memory.GetByte(2), 0b1010'0000);
    memory.SetBits(2, true, 0b0001'1000);
    EXPECT_EQ(memory.GetByte(2), 0b1011'1000);

    const std::uint8_t bytes[] = {9, 8};
    memory.WriteBytes(2, bytes);
    EXPECT_EQ(memory.GetByte(3), 8);
    // Two bytes from address 3 would need address 4, which a memory of four bytes does not have.
    EXPECT_THROW(memory.WriteBytes(3, bytes), ERangeError);
}

TEST(ModuleMemory, CopyToNeedsAnImageAsLarge)
{
    TModuleMemory source;
    source.SetSize(3);
    source.SetMemoryText(QStringLiteral("010203"));
    TModuleMemory dest;
    dest.SetSize(4);
    // The larger target keeps its own bytes past the source's end, here the 0xFF at address 3.
    source.CopyTo(dest);
    EXPECT_EQ(dest.GetMemory(), (TRawMemory{1, 2, 3, 0xFF}));
    TModuleMemory small;
    small.SetSize(2);
    EXPECT_THROW(source.CopyTo(small), ERangeError);
}

namespace {

// One multi-byte accessor pair, with a value and the bytes it is stored as.
struct TValueAccessor {
    const char *Name;
    int Width;
    // Plain function pointers are enough, since the lambdas in the table capture nothing; the
    // 32-bit type is wide enough for every accessor.
    std::uint32_t (*Read)(const TModuleMemory &memory, int address);
    void (*Write)(TModuleMemory &memory, int address, std::uint32_t value);
    std::uint32_t Value;
    // The bytes in rising address order, which is what tells the LE and BE accessors apart.
    TRawMemory Stored;
};

// The top byte of each value has its high bit set, such as 0xFE or 0xC2, so a byte wrongly
// extended with its sign would spoil the result.
const TValueAccessor ValueAccessors[] = {
    {"WordLE", 2, [](const TModuleMemory &m, int a) -> std::uint32_t { return m.ReadWordLE(a); },
     [](TModuleMemory &m, int a, std::uint32_t v) { m.WriteWordLE(a, static_cast<std::uint16_t>(v)); }, 0xFE12,
     {0x12, 0xFE}},
    {"WordBE", 2, [](const TModuleMemory &m, int a) -> std::uint32_t { return m.ReadWordBE(a); },
     [](TModuleMemory &m, int a, std::uint32_t v) { m.WriteWordBE(a, static_cast<std::uint16_t>(v)); }, 0xFE12,
     {0xFE, 0x12}},
    {"UInt24LE", 3, [](const TModuleMemory &m, int a) { return m.ReadUInt24LE(a); },
     [](TModuleMemory &m, int a, std::uint32_t v) { m.WriteUInt24LE(a, v); }, 0xC23456, {0x56, 0x34, 0xC2}},
    {"UInt32LE", 4, [](const TModuleMemory &m, int a) { return m.ReadUInt32LE(a); },
     [](TModuleMemory &m, int a, std::uint32_t v) { m.WriteUInt32LE(a, v); }, 0x89ABCDEF, {0xEF, 0xCD, 0xAB, 0x89}},
    {"UInt32BE", 4, [](const TModuleMemory &m, int a) { return m.ReadUInt32BE(a); },
     [](TModuleMemory &m, int a, std::uint32_t v) { m.WriteUInt32BE(a, v); }, 0x89ABCDEF, {0x89, 0xAB, 0xCD, 0xEF}},
};

// Builds the expected error text. Each arg call fills the lowest marker left, so the address has
// to come before the size.
QString RangeMessage(int address, int size)
{
    return QStringLiteral("Index mémoire hors limite. Une tentative a été faite d'accéder à la mémoire du module à "
                          "l'octet %1, mais seulement %2 octets sont disponibles.")
        .arg(address)
        .arg(size);
}

} // namespace

TEST(ModuleMemory, MultiByteValuesInBothOrdersAtTheEdgesOfTheImage)
{
    constexpr int Size = 8;
    for (const TValueAccessor &accessor : ValueAccessors) {
        SCOPED_TRACE(accessor.Name);
        // The start of the image, an odd address in the middle, and the last place the value fits:
        // 6 for two bytes, 5 for three and 4 for four.
        for (int address : {0, 3, Size - accessor.Width}) {
            SCOPED_TRACE(address);
            TModuleMemory memory;
            memory.SetSize(Size);
            accessor.Write(memory, address, accessor.Value);
            // The surrounding bytes are expected to stay 0xFF, so a write that is too wide fails
            // as well.
            TRawMemory expected(Size, 0xFF);
            std::copy(accessor.Stored.begin(), accessor.Stored.end(), expected.begin() + address);
            EXPECT_EQ(memory.GetMemory(), expected);
            EXPECT_EQ(accessor.Read(memory, address), accessor.Value);
        }
        // A value that reaches past either end: the error names the first
        // address outside, and a write stores none of its bytes.
        const std::pair<int, int> outside[] = {
            {-1, -1}, {Size - accessor.Width + 1, Size}, {Size - 1, Size}, {Size, Size}};
        // A four-byte value at 5 covers 5 to 8, and the error names 8, not 5. At -1 the first byte
        // is already outside, so -1 is named.
        for (const auto &[address, reported] : outside) {
            SCOPED_TRACE(address);
            TModuleMemory memory;
            memory.SetSize(Size);
            FillPattern(memory);
            const TRawMemory before = memory.GetMemory();
            try {
                accessor.Read(memory, address);
                // Records the failure without leaving the test, so the write and the other
                // addresses are still tried.
                ADD_FAILURE() << "read did not raise";
            } catch (const ERangeError &e) {
                EXPECT_EQ(e.Message(), RangeMessage(reported, Size));
            }
            try {
                accessor.Write(memory, address, accessor.Value);
                ADD_FAILURE() << "write did not raise";
            } catch (const ERangeError &e) {
                EXPECT_EQ(e.Message(), RangeMessage(reported, Size));
            }
            EXPECT_EQ(memory.GetMemory(), before);
        }
    }
}

TEST(ModuleMemory, MultiByteWritesRunTheListenersAndSnapshotWordsReadTheSnapshot)
{
    TModuleMemory memory;
    memory.SetSize(4);
    std::vector<std::pair<int, int>> seen;
    for (int a = 0; a < 4; ++a)
        memory.AddListener(std::make_unique<TMemoryListener>(
            a, [&seen](TModuleMemory &, int address, std::uint8_t value) { seen.emplace_back(address, value); }));
    // Each byte stored runs the listener of its own address, high byte first here because the
    // order is big-endian.
    memory.WriteWordBE(1, 0xABCD);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0xAB}, {2, 0xCD}}));

    memory.TakeSnapshot();
    memory.WriteWordLE(2, 0x1234);
    // The snapshot holds FF AB CD FF, so the word at 1 is 0xCDAB. The working image now has 34 at
    // address 2, so the same word there reads 0x34AB.
    EXPECT_EQ(memory.ReadSnapshotWordLE(1), 0xCDAB);
    EXPECT_EQ(memory.ReadWordLE(1), 0x34AB);
    // The word would need bytes 3 and 4, and the last address is 3.
    EXPECT_THROW(memory.ReadSnapshotWordLE(3), ERangeError);
    EXPECT_THROW(memory.ReadSnapshotWordLE(-1), ERangeError);
}

// While an encode records its fields, a value of several bytes is one field
// and a cleared area is none: the area holds many values, and a change of
// one of them must not make the others take the new encoding.
TEST(ModuleMemory, ValuesAreFieldsAndAClearedAreaIsNot)
{
    TModuleMemory memory;
    memory.SetSize(8);
    memory.StartFieldRecord();
    // The clearing comes before the values, as it would wipe them otherwise.
    memory.Fill(0, 7, 0x00);
    memory.WriteWordLE(2, 0x1234);
    memory.SetByte(5, 0x01);
    const TFieldLinks fields = memory.TakeFieldRecord();
    // Find gives linked bytes a common answer, while a byte that is linked to nothing finds
    // itself.
    EXPECT_EQ(fields.Find(3), fields.Find(2));
    for (int a : {0, 1, 4, 5, 6, 7})
        EXPECT_EQ(fields.Find(a), a) << a;

    // An image as read (all 0x55) whose model encoded 00 00 34 12 00 01 00 00:
    // the byte at 5 changes, the rest of the area stays as read.
    TReadImage read;
    read.Read = TRawMemory(8, 0x55);
    read.Encoded = memory.GetMemory();
    read.Fields = fields;
    TRawMemory encoded = read.Encoded;
    // The decision compares this encoding with the earlier one, not with the bytes as read. Byte 5
    // went from 01 to 02, so its field is replaced; the others encode as before and keep 0x55,
    // although their encoding differs from it.
    encoded[5] = 0x02;
    EXPECT_EQ(KeepUnchangedFields(read, encoded, fields),
              (TRawMemory{0x55, 0x55, 0x55, 0x55, 0x55, 0x02, 0x55, 0x55}));
}

} // namespace
} // namespace module_memory_test
