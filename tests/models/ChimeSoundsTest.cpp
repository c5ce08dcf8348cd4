// The chime's sound memory without a device: the sound table in the image,
// free space, what the encoder refuses, the decoder, and the report reader,
// which must give the same result however the line cuts the bytes.

#include "ModelKit.h"

#include "bus/Exception.h"
#include "models/XChime.h"

#include <gtest/gtest.h>

#include <numeric>

namespace chime_sounds_test {
namespace {

using namespace kit;

namespace {

// Appends a sound with predictable contents, so that tests can name exact image bytes. Sample i is
// seed + 7 * i, cut to eight bits: with seed 1 the data starts 01 08 0F, and sample 99 is 694,
// stored as B6. Both parameters derive from the number, so a swapped or misplaced field shows up.
TChimeSound *AddSound(TXChime &chime, int size, std::int32_t number, const char *name, std::uint8_t seed = 1)
{
    TChimeSound *sound = chime.Sounds().Add();
    sound->Number = number;
    sound->Name = QString::fromUtf8(name);
    sound->Param1 = static_cast<std::uint16_t>(0x0100 + number);
    sound->Param2 = static_cast<std::uint16_t>(0x0200 + number);
    for (int i = 0; i < size; ++i)
        sound->Data.push_back(static_cast<std::uint8_t>(seed + i * 7));
    return sound;
}

// Copies Count bytes of the image from From on. Nothing checks the range, so From + Count must
// stay within the image.
Bytes ImageBytes(const TXChime &chime, int from, int count)
{
    const auto &memory = chime.Memory().GetMemory();
    return Bytes(memory.begin() + from, memory.begin() + from + count);
}

TEST(ChimeSounds, TableEntriesAndFreeSpace)
{
    TXChime chime;
    // The image is one byte longer than the device memory of 1048576 bytes; the table takes the
    // first 1536, 32 entries of 48 bytes.
    EXPECT_EQ(chime.Memory().GetSize(), 1048577);
    EXPECT_EQ(chime.GetFreeSpace(), 1048576 - 1536);
    AddSound(chime, 100, 7, "Ding");
    AddSound(chime, 50, -2, "Dong");
    // Free space subtracts only the sample bytes, 100 + 50, and not the gap byte the encoder puts
    // between two sounds.
    EXPECT_EQ(chime.GetFreeSpace(), 1048576 - 1536 - 150);
    chime.EncodeSounds();
    // An entry holds the number (low byte first), start and end (high byte first), two 16-bit
    // parameters (low byte first) and 32 bytes of name padded with FF. The end is exclusive: the
    // first sound runs from 0x600 to 0x664, its last sample is at 1635, the gap FF at 1636, and
    // the second starts at 1637 (0x665). Number -2 checks the sign: FE FF FF FF, with parameters
    // 0x00FE and 0x01FE.
    EXPECT_TRUE(ImageHas(chime.Memory().GetMemory(),
                         {
                             {0, "07 00 00 00 00 00 06 00 00 00 06 64 07 01 07 02 44 69 6E 67 FF"},
                             {48, "FE FF FF FF 00 00 06 65 00 00 06 97 FE 00 FE 01 44 6F 6E 67 FF"},
                             {96, "FF FF FF FF FF FF FF FF FF FF FF FF"},
                             {1536, "01 08 0F"},
                             {1635, "B6 FF 01 08"},
                             {1686, "58 FF"},
                         }));
    // The table entry of a position without a sound is erased, also when an
    // earlier encoding had one there.
    chime.Sounds().Remove(chime.Sounds().GetItem(1));
    chime.EncodeSounds();
    EXPECT_TRUE(ImageHas(chime.Memory().GetMemory(), {{48, "FF FF FF FF FF FF FF FF FF FF FF FF"}}));
    chime.DecodeSounds();
    EXPECT_EQ(chime.Sounds().GetCount(), 1);
}

TEST(ChimeSounds, DecodeReplacesTheListAndSkipsWhatIsNotThere)
{
    TXChime chime;
    AddSound(chime, 100, 1, "Un");
    AddSound(chime, 3, 2, "Deux, un nom de plus de trente-deux caractères");
    AddSound(chime, 0, 3, "Vide");
    AddSound(chime, 10, 4, "Quatre");
    chime.EncodeSounds();
    chime.DecodeSounds();
    // The second decoding must replace the list of the first; appending would give six sounds.
    chime.DecodeSounds();
    ASSERT_EQ(chime.Sounds().GetCount(), 3) << "listed once; the empty sound holds nothing";
    const TChimeSound &second = *chime.Sounds().GetItem(1);
    EXPECT_EQ(second.Number, 2);
    EXPECT_EQ(second.Param1, 0x0102);
    EXPECT_EQ(second.Param2, 0x0202);
    // The name is cut to the 32 bytes of its field, which leaves no room for an end mark, so the
    // decoder must stop at the field's end.
    EXPECT_EQ(second.Name, QStringLiteral("Deux, un nom de plus de trente-d"));
    EXPECT_EQ(second.Data, (TMyByteArray{1, 8, 15}));
    EXPECT_EQ(chime.Sounds().GetItem(2)->Number, 4);

    // Entries that point outside the sample area are left out.
    struct Row
    {
        const char *startEnd;
        bool listed;
    };
    // Start and end as they stand in the table, high byte first, end exclusive. In the last row
    // both values have the top bit set: read as signed numbers they are negative yet in order, so
    // a check of start before end alone would list the sound.
    const Row rows[] = {
        {"00 00 06 00 00 00 06 01", true},  // one byte at the first sample address
        {"00 0F FF FF 00 10 00 00", true},  // the last byte of the device memory
        {"00 0F FF FF 00 10 00 01", false}, // one past it
        {"00 00 05 FF 00 00 06 01", false}, // into the table
        {"FF FF FF FF FF FF FF FF", false}, // erased
        {"00 00 07 00 00 00 07 00", false}, // empty
        {"00 00 08 00 00 00 07 00", false}, // end before start
        {"80 00 00 00 FF FF FF FF", false},
    };
    for (const Row &row : rows) {
        TXChime other;
        const Bytes startEnd = Hex(row.startEnd);
        // Offset 4 is the start field of entry 0, just behind the number; the eight bytes cover
        // start and end.
        other.Memory().WriteBytes(4, startEnd);
        other.DecodeSounds();
        EXPECT_EQ(other.Sounds().GetCount(), row.listed ? 1 : 0) << row.startEnd;
    }
}

TEST(ChimeSounds, EncodeRefusesWhatDoesNotFitAndLeavesTheImage)
{
    TXChime chime;
    AddSound(chime, 10, 1, "A");
    chime.EncodeSounds();
    const TRawMemory before = chime.Memory().GetMemory();

    // 33 sounds: the table has 32 entries.
    for (int n = 0; n < 32; ++n)
        AddSound(chime, 1, n + 2, "B");
    EXPECT_THROW(chime.EncodeSounds(), Exception);
    // A refused encoding must leave the image as it was, with no entry or sample half written.
    EXPECT_EQ(chime.Memory().GetMemory(), before);

    // Two sounds filling the free space exactly need one byte more for the gap.
    chime.Sounds().Clear();
    const int free = chime.GetFreeSpace();
    AddSound(chime, free - 5, 1, "Long");
    AddSound(chime, 5, 2, "Court");
    EXPECT_EQ(chime.GetFreeSpace(), 0);
    EXPECT_THROW(chime.EncodeSounds(), Exception);
    EXPECT_EQ(chime.Memory().GetMemory(), before);
    // Now 1536 + (free - 5) + 1 gap + 4 samples is exactly 1048576, so the last sample lands on
    // the last device byte, 1048575.
    chime.Sounds().GetItem(1)->Data.pop_back();
    EXPECT_NO_THROW(chime.EncodeSounds()) << "with the gap it just fits";
    EXPECT_EQ(chime.GetSamplesEnd(), 1048576);
    EXPECT_EQ(chime.Memory().GetByte(1048575), chime.Sounds().GetItem(1)->Data.back());
}

TEST(ChimeSounds, PlaySoundRefusesBadArguments)
{
    TXChime chime;
    struct Row
    {
        int number, level;
        const char *message;
    };
    const Row rows[] = {
        {32, 0, "NumSound should be between 0 and 31, got 32"},
        {-1, 0, "NumSound should be between 0 and 31, got -1"},
        {0, 3, "SoundLevel should be between 0 and 2, got 3"},
    };
    for (const Row &row : rows) {
        try {
            chime.PlaySound(row.number, row.level);
            ADD_FAILURE() << "accepted " << row.number << ", " << row.level;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(row.message));
        }
    }
    // The highest values allowed pass, and no device is needed for the call.
    EXPECT_NO_THROW(chime.PlaySound(31, 2));
}

// The reports of a whole-memory read of Memory as the device streams them:
// 58 bytes a report, the info and a playing sound in the middle, then the
// end of the transfer.
Bytes ReadStream(const Bytes &memory)
{
    Bytes stream;
    // 1048576 is 18078 * 58 + 52, so the last report carries only 52 bytes, without padding.
    for (size_t a = 0; a < memory.size(); a += 58) {
        if (a == 58 * 100) {
            stream.insert(stream.end(), {0x11, 0x34, 0x12, 0x13, 0x05, 0x12});
        }
        stream.push_back(0x14);
        const size_t count = std::min<size_t>(58, memory.size() - a);
        stream.insert(stream.end(), memory.begin() + static_cast<std::ptrdiff_t>(a),
                      memory.begin() + static_cast<std::ptrdiff_t>(a + count));
    }
    stream.push_back(0x16);
    return stream;
}

TEST(ChimeSounds, ReadReportsDoNotDependOnHowTheLineCutsThem)
{
    Bytes memory(1048576);
    // The product alone repeats every 256 bytes; the shifted term makes neighbouring 512-byte
    // blocks differ, so data stored at a wrong address is noticed. The data also contains the
    // report codes themselves, which the reader must not take for new reports.
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 9));
    const Bytes stream = ReadStream(memory);

    // 0 means one single piece. 59 is a whole data report, code and 58 bytes, so those pieces
    // match the reports until the six extra bytes after report 100 shift every later cut.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{57}, size_t{59}, size_t{60}, size_t{1000}}) {
        TXChime chime;
        int started = 0, finished = 0;
        chime.OnTransferStarted = [&](TXChime *) { ++started; };
        chime.OnTransferFinished = [&](TXChime *) { ++finished; };
        chime.ReadMemory();
        EXPECT_TRUE(chime.IsReading());
        if (cut == 0) {
            chime.DataReceived(stream);
        } else {
            for (size_t at = 0; at < stream.size(); at += cut)
                chime.DataReceived(TMyByteArray(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                                stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + cut, stream.size()))));
        }
        EXPECT_EQ(started, 1);
        EXPECT_EQ(finished, 1) << "cut " << cut << ": the end of the data finishes, the late 0x16 changes nothing";
        EXPECT_FALSE(chime.IsReading());
        EXPECT_EQ(chime.GetInfo(), 0x1234);
        EXPECT_TRUE(ImageBytes(chime, 0, 1048576) == memory) << "cut " << cut;
        // The reader must expect 52 bytes in the last report; taking 58 would store the closing
        // 0x16 in this extra byte.
        EXPECT_EQ(chime.Memory().GetByte(1048576), 0xFF) << "nothing lands past the device memory";

        // Late reports: nothing changes.
        chime.DataReceived({0x15, 0x16, 0x14, 0x14});
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(ImageBytes(chime, 0, 1048576) == memory);
    }
}

TEST(ChimeSounds, WriteBlocksAdvanceByWhatTheyCarried)
{
    TXChime chime;
    AddSound(chime, 200, 1, "A");
    AddSound(chime, 3, 2, "B");
    chime.EncodeSounds();
    const int end = chime.GetSamplesEnd();
    EXPECT_EQ(end, 1536 + 200 + 1 + 3);
    int finished = 0;
    chime.OnTransferFinished = [&](TXChime *) { ++finished; };
    chime.WriteMemory();
    ASSERT_TRUE(chime.IsWriting());
    EXPECT_EQ(chime.Transfer().Last, end - 1) << "the write reaches the last sample byte";
    int acks = 0;
    // Each 0x15 acknowledges one block. The limit of 100 ends the loop should the transfer never
    // finish.
    while (chime.IsWriting() && acks < 100) {
        chime.DataReceived({0x15});
        ++acks;
        if (chime.IsWriting()) {
            EXPECT_EQ(chime.Transfer().Current, 58 * acks);
        }
    }
    // Rounded up: 1740 bytes make exactly 30 blocks of 58.
    EXPECT_EQ(acks, (end + 57) / 58);
    EXPECT_EQ(finished, 1);
    chime.DataReceived({0x15, 0x16, 0x12});
    EXPECT_EQ(finished, 1) << "late acknowledgements change nothing";
    EXPECT_EQ(chime.Transfer().Current, end);
}

} // namespace

} // namespace
} // namespace chime_sounds_test
