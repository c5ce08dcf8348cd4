// The Intel HEX reader, the processor rules and the load-time validation of
// firmware images.
#include "firmware/Firmware.h"

#include "EncipherTesting.h"
#include "ImageGenerator.h"
#include "support/ExceptionText.h"
#include "support/QStringPrinter.h"

#include "bus/Crypt32.h"

#include <QBuffer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace firmware_image_test {
namespace {

namespace {

using ImageGenerator::TImageBytes;

// One Intel HEX record with a correct checksum.
std::string Record(int type, int address, const std::vector<int> &data)
{
    // The start code and header take nine characters and a terminator, so 16 is enough, provided
    // the address stays within four hex digits (at most 0xFFFF).
    char text[16];
    // An Intel HEX checksum runs over bytes, so the two halves of the address are added
    // separately, along with the byte count and the type.
    unsigned sum = static_cast<unsigned>(data.size()) + static_cast<unsigned>(address >> 8) +
                   static_cast<unsigned>(address & 0xFF) + static_cast<unsigned>(type);
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    std::string line = text;
    for (int byte : data) {
        std::snprintf(text, sizeof text, "%02X", byte);
        line += text;
        sum += static_cast<unsigned>(byte);
    }
    // The checksum is the two's complement of the sum's low byte. For four bytes 1, 2, 3, 4 at
    // 0x0010 the sum is 4 + 0x10 + 10 = 0x1E, which gives E2. The outer mask turns 0x100 into 00
    // when the low byte of the sum is zero.
    std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

// An extended linear address record: its two data bytes, high byte first, become the upper 16 bits
// of the addresses that follow. Upper(0x0800) yields :020000040800F2, after which a record at
// 0x1000 means 0x08001000.
std::string Upper(int word)
{
    return Record(0x04, 0, {word >> 8, word & 0xFF});
}

// The end-of-file record, :00000001FF.
const std::string End = Record(0x01, 0, {});

// What a parser stored, in read order.
std::vector<std::pair<int, int>> Stored(const TProgramData &data)
{
    // An address stored twice appears twice here, which is what lets tests check both the order
    // and the duplicates.
    std::vector<std::pair<int, int>> bytes;
    for (int i = 0; i < data.GetCount(); ++i)
        bytes.emplace_back(data.GetItem(i).Address, data.GetItem(i).Value);
    return bytes;
}

struct THexCase
{
    // Also becomes part of the generated test's name, so it has to be unique in the table and made
    // of letters, digits and underscores.
    const char *Name;
    // Address ranges handed to the parser, both ends included; bytes outside them are dropped
    // without an error.
    std::vector<std::pair<int, int>> Accepted;
    std::string Text;
    std::vector<std::pair<int, int>> Bytes; // expected when Error is empty
    QString Error;                          // the message starts with this
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure reports
// instead of a dump of the struct.
void PrintTo(const THexCase &c, std::ostream *os) { *os << c.Name; }

// Carries only the parameter type. The plain TEST(HexReader, ...) cases below do not use this
// class; that works because the parameterised suite is registered under its prefix, as
// Cases/HexReader.
class HexReader : public ::testing::TestWithParam<THexCase>
{
};

// Parses the text of one case under its accepted ranges, then compares either the stored bytes or
// the start of the error message. What was stored before an error is not checked.
TEST_P(HexReader, ReadsRecordsOrRaises)
{
    const THexCase &c = GetParam();
    TFirmwareParser parser;
    for (const auto &[first, last] : c.Accepted)
        parser.AcceptedRanges().Add(first, last);
    // ExceptionText turns a throw into its message and a normal return into "<no exception>", so
    // both outcomes can be compared as strings.
    const QString error = ExceptionText([&] { parser.ParseText(c.Text); });
    if (c.Error.isEmpty()) {
        EXPECT_EQ(error, QStringLiteral("<no exception>"));
        EXPECT_EQ(Stored(parser.ProgramData()), c.Bytes);
    } else {
        EXPECT_TRUE(error.startsWith(c.Error)) << error.toStdString();
    }
}

// Bytes 1 to 4 at 0x10..0x13 with checksum E2, the well-formed record that many cases below build
// on or cut short.
const std::string Data10 = Record(0x00, 0x0010, {1, 2, 3, 4});

INSTANTIATE_TEST_SUITE_P(
    Cases, HexReader,
    ::testing::Values(
        THexCase{"StraddlingRecordKeepsTheBytesInsideTheRange", {{0x12, 0x15}},
                 Record(0x00, 0x0010, {1, 2, 3, 4, 5, 6, 7, 8}), {{0x12, 3}, {0x13, 4}, {0x14, 5}, {0x15, 6}}, {}},
        THexCase{"RecordsBeforeTheFirst04UseUpperWordZero", {{0x0, 0xFFFFF}},
                 Data10 + "\r\n" + Upper(1) + "\r\n" + Record(0x00, 0x0020, {9}),
                 {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}, {0x10020, 9}}, {}},
        THexCase{"RecordsAfterTheEndRecordAreStillRead", {{0x0, 0xFF}}, End + "\n" + Data10,
                 {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}}, {}},
        THexCase{"OtherRecordTypesAreIgnored", {{0x0, 0xFFFFF}},
                 Record(0x02, 0, {0x10, 0}) + "\n" + Record(0x03, 0, {0, 0, 0, 0}) + "\n" + Record(0x05, 0, {0, 0, 0, 1})
                     + "\n" + Data10,
                 {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}}, {}},
        THexCase{"LowerCaseHexIsRead", {{0x0, 0xFF}}, ":01001000ab44", {{0x10, 0xAB}}, {}},
        THexCase{"LineBreaksCrLfAndCrLfAndNulEndsTheText", {{0x0, 0xFF}},
                 Record(0x00, 1, {1}) + "\r" + Record(0x00, 2, {2}) + "\n" + Record(0x00, 3, {3}) + "\r\n"
                     + Record(0x00, 4, {4}) + std::string(1, '\0') + "garbage",
                 {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {}},
        THexCase{"AFinalBreakAddsNoEmptyLine", {{0x0, 0xFF}}, Data10 + "\r\n",
                 {{0x10, 1}, {0x11, 2}, {0x12, 3}, {0x13, 4}}, {}},
        THexCase{"TopOfTheAddressSpaceIsDroppedWithoutOverflow", {{0x0, 0x7FFFFFFF}},
                 Upper(0xFFFF) + "\n" + Record(0x00, 0xFFF8, std::vector<int>(16, 0x55)), {}, {}},
        THexCase{"EmptyTextStoresNothing", {{0x0, 0xFF}}, "", {}, {}},
        THexCase{"LengthOffByOneShort", {{0x0, 0xFF}}, Data10.substr(0, Data10.size() - 1), {},
                 QStringLiteral("Invalid record size encountered")},
        THexCase{"LengthOffByOneLong", {{0x0, 0xFF}}, Data10 + "0", {}, QStringLiteral("Invalid record size encountered")},
        THexCase{"CountIsNotHex", {{0x0, 0xFF}}, ":G0001000F0", {}, QStringLiteral("'G0' is not a valid integer value")},
        THexCase{"DataIsNotHex", {{0x0, 0xFF}}, ":01001000ZZ00", {}, QStringLiteral("'ZZ' is not a valid integer value")},
        THexCase{"WrongChecksum", {{0x0, 0xFF}}, ":0100100001EF", {},
                 QStringLiteral("Invalid checksum encountered in line :0100100001EF")},
        THexCase{"ExtendedAddressOfOneByte", {{0x0, 0xFFFFF}}, Record(0x04, 0, {1}) + "\n" + Data10, {},
                 QStringLiteral("Invalid extended linear address record")},
        THexCase{"ExtendedAddressOfThreeBytes", {{0x0, 0xFFFFF}}, Record(0x04, 0, {0, 1, 2}), {},
                 QStringLiteral("Invalid extended linear address record")},
        THexCase{"NoStartCode", {{0x0, 0xFF}}, "0100100001EE", {},
                 QStringLiteral("Invalid start code encountered in line 0100100001EE")},
        THexCase{"EmptyLineInside", {{0x0, 0xFF}}, Data10 + "\n\n" + Data10, {},
                 QStringLiteral("Invalid start code encountered in line ")},
        THexCase{"ColonAlone", {{0x0, 0xFF}}, ":", {}, QStringLiteral("'' is not a valid integer value")}),
    [](const ::testing::TestParamInfo<THexCase> &info) { return std::string(info.param.Name); });

TEST(HexReader, ALongBadLineIsCutInTheMessage)
{
    // A wrong pass phrase deciphers to one long line of noise.
    TFirmwareParser parser;
    // The message quotes only the first 80 characters and marks the cut with three dots, so 300000
    // characters never end up in a message box or log.
    EXPECT_EQ(ExceptionText([&] { parser.ParseText(std::string(300000, 'x')); }),
              QStringLiteral("Invalid start code encountered in line ") + QString(80, QLatin1Char('x')) + QStringLiteral("..."));
}

TEST(HexReader, KeepsTheRecordAddressAndUpperWord)
{
    TFirmwareParser parser;
    // The end record comes last on purpose: the record address follows the latest record of
    // whatever type, so it goes from 0x1234 back to 0, while the upper word 0x20 stays until
    // another 04 record.
    parser.ParseText(Upper(0x0020) + "\n" + Record(0x00, 0x1234, {1}) + "\n" + Record(0x01, 0x0000, {}));
    EXPECT_EQ(parser.GetUpperAddress(), 0x20);
    EXPECT_EQ(parser.GetRecordAddress(), 0x0000);
}

TEST(ProgramData, FirstStoredByteWinsAndMissingBytesAreNamed)
{
    TProgramData data;
    // Each address is added twice with different values, and the higher address comes first, so
    // neither overwriting nor sorted input could pass unnoticed.
    data.Add(0x20, 1);
    data.Add(0x10, 2);
    data.Add(0x20, 3);
    data.Add(0x10, 4);
    EXPECT_EQ(data.GetByte(0x20), 1);
    EXPECT_EQ(data.GetByte(0x10), 2);
    // The message gives the address in decimal: 4660 is 0x1234.
    EXPECT_EQ(ExceptionText([&] { data.GetByte(4660); }), QStringLiteral("Could not find data for Addr 4660"));

    // The parser hands its bytes over sorted for look-ups; the same rule holds.
    TFirmwareParser parser;
    parser.AcceptedRanges().Add(0, 0xFF);
    parser.ParseText(Record(0x00, 0x20, {7}) + "\n" + Record(0x00, 0x10, {8}) + "\n" + Record(0x00, 0x20, {9}));
    // Taking the data out of the parser prepares it for look-ups by address, yet item order must
    // remain read order, as the comparison with Stored below shows: the later 0x20 with value 9 is
    // still there, in third place.
    const std::unique_ptr<TProgramData> sealed = parser.TakeProgramData();
    EXPECT_EQ(sealed->GetByte(0x20), 7);
    EXPECT_EQ(sealed->GetByte(0x10), 8);
    EXPECT_EQ(Stored(*sealed), (std::vector<std::pair<int, int>>{{0x20, 7}, {0x10, 8}, {0x20, 9}}));

    // Many repeated addresses out of order: the first stored still wins.
    TFirmwareParser repeated;
    // Sixty-four records cover 0x00..0xFF four times. Each round walks the blocks downwards and
    // writes round * 16 + block, so address 0x35 gets 3, then 19, 35 and 51. Only the first value
    // equals address / 16; a look-up that lost the read order among equal addresses would return
    // one of the others.
    repeated.AcceptedRanges().Add(0, 0xFFFF);
    std::string text;
    for (int round = 0; round < 4; ++round)
        for (int block = 15; block >= 0; --block)
            text += Record(0x00, block * 16, std::vector<int>(16, round * 16 + block)) + "\n";
    repeated.ParseText(text);
    const std::unique_ptr<TProgramData> many = repeated.TakeProgramData();
    for (int address = 0; address < 256; ++address)
        ASSERT_EQ(many->GetByte(address), address / 16) << address;

    // A clone keeps the items in order, duplicates included, along with the block size (64, which
    // nothing here has set) and the first-stored-wins look-up.
    const std::unique_ptr<TProgramData> copy = sealed->Clone();
    EXPECT_EQ(Stored(*copy), Stored(*sealed));
    EXPECT_EQ(copy->GetBlockSize(), 64);
    EXPECT_EQ(copy->GetByte(0x20), 7);
}

// ---------------------------------------------------------------------------
// Images of every processor family, from the generator

TFirmwareImageEntry Entry(const char *name, TModuleType type, std::uint16_t processor, int variant = -1)
{
    // The argument order differs from the field order: variant precedes processor in the entry.
    // The default variant -1 stands for none, and HasVariant is then false.
    return {name, type, variant, processor};
}

// What one processor family must yield once its generated image has been parsed.
struct TFamilyCase
{
    const char *Name;
    TModuleType Type;
    std::uint16_t Processor;
    // Passed to the generator only; the parser has to tell the two 0xE059 layouts apart by the
    // module type.
    bool AnalogMain;
    // Inclusive ranges in the expected order; the comparison is sensitive to that order.
    std::vector<std::pair<int, int>> WriteRanges;
    bool WordWrites;
    // How many build packets the image reports, zero for families that write none.
    int Packets;
};

void PrintTo(const TFamilyCase &c, std::ostream *os) { *os << c.Name; }

class ProcessorFamily : public ::testing::TestWithParam<TFamilyCase>
{
};

// Flattens the ranges into pairs, in their own order, so that GoogleTest can compare and print
// them.
std::vector<std::pair<int, int>> Ranges(const TMemoryRanges &ranges)
{
    std::vector<std::pair<int, int>> list;
    for (int i = 0; i < ranges.GetCount(); ++i)
        list.emplace_back(ranges.GetItem(i).First, ranges.GetItem(i).Last);
    return list;
}

TEST_P(ProcessorFamily, ReadsBuildAndWriteRanges)
{
    const TFamilyCase &c = GetParam();
    // Two builds, one with a leading zero digit, show that the number is read from the image and
    // not tied to the family.
    for (int build : {0x1917, 0x0815}) {
        const std::string hex = ImageGenerator::GenerateIntelHex({c.Processor, c.AnalogMain, build, 7});
        const std::unique_ptr<TFirmware> image = ParseFirmwareImage(hex, Entry(c.Name, c.Type, c.Processor));
        EXPECT_EQ(image->GetBuild(), build);
        EXPECT_EQ(image->GetProcessorId(), c.Processor);
        EXPECT_EQ(image->GetModuleType(), c.Type);
        EXPECT_EQ(Ranges(image->WriteRanges()), c.WriteRanges);
        EXPECT_EQ(image->HasWordWrites(), c.WordWrites);
        EXPECT_EQ(image->GetBuildPacketCount(), c.Packets);
        EXPECT_FALSE(image->HasVariant());
    }
}

// XGL4 and XAI4_BRINDO share processor 0xE059 but differ in write ranges, so the module type takes
// part in the choice. For the three relocated families the hole between 0x1FFF and 0x3000 must
// stay outside the ranges, since no data is stored there.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessorFamily,
    ::testing::Values(TFamilyCase{"XSH1C", XSH1C, 0x6047, false, {{0x800, 0x3FFF}}, false, 1},
                      TFamilyCase{"XMS1", XMS1, 0x2B30, false, {{0x4000, 0x7DFF}}, false, 2},
                      TFamilyCase{"XAI4_AD", XAI4, 0x6061, false, {{0x800, 0x7FFF}}, true, 1},
                      TFamilyCase{"XGL4", XGL4, 0xE059, false, {{0x800, 0x1F80B}}, true, 0},
                      TFamilyCase{"XAI4_BRINDO", XAI4, 0xE059, true, {{0x800, 0x19B3F}, {0x1F400, 0x1F80B}}, true, 0},
                      // Flash at 0x8000000 is relocated to 0; the runs of the
                      // data become the write ranges.
                      TFamilyCase{"XBT4", XBT4, 0x4004, false, {{0x1000, 0x1FFF}, {0x3000, 0x37FF}}, true, 0},
                      TFamilyCase{"XEG1", XEG1, 0x4204, false, {{0x1000, 0x1FFF}, {0x3000, 0x37FF}}, true, 0},
                      TFamilyCase{"XGW1", XGW1, 0x4504, false, {{0x1000, 0x1FFF}, {0x3000, 0x37FF}}, true, 0}),
    [](const ::testing::TestParamInfo<TFamilyCase> &info) { return std::string(info.param.Name); });

TEST(ProcessorFamily, RelocatedImageKeepsItsBytesAndReadsTheBuildThere)
{
    const TImageBytes bytes = ImageGenerator::GenerateBytes({0x4004, false, 0x1937, 3});
    const std::unique_ptr<TFirmware> image =
        ParseFirmwareImage(ImageGenerator::RenderIntelHex(bytes), Entry("XBT4", XBT4, 0x4004));
    // The build is stored high byte first: 0x19 at 0x101E and 0x37 at 0x101F make 0x1937. In the
    // image text these bytes sit 0x8000000 higher.
    EXPECT_EQ(image->ProgramData().GetByte(0x101E), 0x19);
    EXPECT_EQ(image->ProgramData().GetByte(0x101F), 0x37);
    EXPECT_EQ(image->ProgramData().GetByte(0x3004), bytes.at(0x8003004));
    // Relocation moves the bytes instead of copying them, so the original address must no longer
    // be found.
    EXPECT_FALSE(image->ProgramData().FindByte(0x8003004));
}

TEST(ProcessorFamily, UnknownProcessorHasNoRules)
{
    // Choosing the ranges and reading the build each refuse an unknown processor by themselves
    // with the same message, so neither depends on the other having run first.
    TMemoryRanges accepted, write;
    EXPECT_EQ(ExceptionText([&] { SetProcessorRanges(0x1234, XBT8, accepted, write); }),
              QStringLiteral("Could not determine build number of FW"));
    TProgramData data;
    EXPECT_EQ(ExceptionText([&] { ReadBuildNumber(0x1234, XBT8, data); }),
              QStringLiteral("Could not determine build number of FW"));
    // The constructor does not validate: an image of an unknown processor can exist, even without
    // data, and then answers that it has no word writes and no packets.
    const TFirmware unknown("X", XBT8, 0x1917, 0x1234, nullptr, nullptr);
    EXPECT_FALSE(unknown.HasWordWrites());
    EXPECT_EQ(unknown.GetBuildPacketCount(), 0);
}

TEST(Firmwares, LatestIsTheFirstOfTheHighestBuildAboveZero)
{
    TFirmwares images;
    // The list takes ownership; the raw pointer returned is only for comparing and stays valid
    // while the list holds the image.
    TFirmware *old = images.Add(std::make_unique<TFirmware>("A", XGL4, 0x1820, 0xE059, nullptr, nullptr));
    TFirmware *first = images.Add(std::make_unique<TFirmware>("B", XGL4, 0x1917, 0xE059, nullptr, nullptr));
    TFirmware *second = images.Add(std::make_unique<TFirmware>("B", XGL4, 0x1917, 0xE059, nullptr, nullptr));
    // Two images share the highest build 0x1917. GetLatest returns the first one added, whereas
    // FindByName returns the last one added under a name, so the two look-ups can give different
    // images for "B".
    EXPECT_EQ(images.GetLatest(), first);
    EXPECT_EQ(images.FindByName("B"), second);
    EXPECT_EQ(images.FindByName("A"), old);
    // Names are matched with regard to case.
    EXPECT_EQ(images.FindByName("b"), nullptr);

    // Build 0 does not count as a latest image, so a list can hold firmware and still have no
    // latest.
    TFirmwares none;
    none.Add(std::make_unique<TFirmware>("Z", XGL4, 0, 0xE059, nullptr, nullptr));
    EXPECT_EQ(none.GetLatest(), nullptr);
    EXPECT_TRUE(none.HasFirmwares());
    EXPECT_FALSE(TFirmwares().HasFirmwares());
}

TEST(Firmwares, TypeListsAndFlashLists)
{
    TModuleFirmwareList catalogue;
    // GetTypeFirmwares creates the type's list on first use and returns the same object
    // afterwards. FindTypeFirmwares must not create one: it yields an empty list for XBT8 and the
    // count stays 1.
    TFirmwares &glass = catalogue.GetTypeFirmwares(XGL4);
    EXPECT_EQ(&catalogue.GetTypeFirmwares(XGL4), &glass);
    EXPECT_EQ(catalogue.GetCount(), 1);
    EXPECT_FALSE(catalogue.FindTypeFirmwares(XBT8).HasFirmwares());
    EXPECT_EQ(catalogue.GetCount(), 1);

    TFirmware *a = glass.Add(std::make_unique<TFirmware>("A", XGL4, 1, 0xE059, nullptr, nullptr));
    TFirmware *b = glass.Add(std::make_unique<TFirmware>("B", XGL4, 2, 0xE059, nullptr, nullptr));
    TFirmwaresFlashList list;
    // A null image is ignored, so four calls leave three entries; the same image may be queued
    // twice.
    list.Add(nullptr);
    list.Add(a);
    list.Add(b);
    list.Add(a);
    EXPECT_EQ(list.GetCount(), 3);
    // Removes only the first occurrence: a, b, a becomes b, a.
    list.Remove(a);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0), b);
    EXPECT_EQ(list.GetItem(1), a);
}

// ---------------------------------------------------------------------------
// Build packets

struct TPacketCase
{
    const char *Name;
    std::uint16_t Processor;
    // Each hex digit is read as a decimal digit, so 0x1947 stands for the digits 1, 9, 4, 7.
    int Build;
    std::vector<std::array<std::uint8_t, 8>> Packets;
};

void PrintTo(const TPacketCase &c, std::ostream *os) { *os << c.Name; }

class BuildPackets : public ::testing::TestWithParam<TPacketCase>
{
};

TEST_P(BuildPackets, CarryTheBuildAsDecimalDigits)
{
    const TPacketCase &c = GetParam();
    // The module type is the same for every case, so the differences between the expected packets
    // come from the processor alone.
    const TFirmware image("X", XBT8, c.Build, c.Processor, nullptr, nullptr);
    // A fatal assertion, because the loop runs to the image's count and would index past the
    // expected list if the two differed.
    ASSERT_EQ(image.GetBuildPacketCount(), static_cast<int>(c.Packets.size()));
    for (int i = 0; i < image.GetBuildPacketCount(); ++i)
        EXPECT_EQ(image.GetBuildPacket(i), c.Packets[static_cast<size_t>(i)]) << i;
}

// The build 0x1947 in its three encodings: the sensor spreads the digits over two packets, 1 and
// 9, then 4 and 7. The second analog processor takes pairs as decimal numbers, 19 = 0x13 and 47 =
// 0x2F. The first generation puts the four digits into the last four bytes of one packet.
INSTANTIATE_TEST_SUITE_P(
    Table, BuildPackets,
    ::testing::Values(
        TPacketCase{"Sensor", 0x2B30, 0x1947,
                    {{0x66, 0x01, 0x00, 0x00, 0x01, 0x00, 0x09, 0x00}, {0x66, 0x01, 0x00, 0x04, 0x04, 0x00, 0x07, 0x00}}},
        TPacketCase{"AnalogSecond", 0x6061, 0x1947, {{0x66, 0xF0, 0x03, 0xFC, 0x00, 0x00, 0x13, 0x2F}}},
        TPacketCase{"FirstGeneration", 0x6047, 0x1947, {{0x66, 0x20, 0x00, 0x04, 0x01, 0x09, 0x04, 0x07}}},
        TPacketCase{"Glass", 0xE059, 0x1947, {}}),
    [](const ::testing::TestParamInfo<TPacketCase> &info) { return std::string(info.param.Name); });

TEST(BuildPackets, NoneToWriteAndLettersAreRefused)
{
    const TFirmware glass("X", XGL4, 0x1947, 0xE059, nullptr, nullptr);
    // Asking for a packet that does not exist raises instead of returning an empty one, so callers
    // have to check GetBuildPacketCount first.
    EXPECT_EQ(ExceptionText([&] { glass.GetBuildPacket(0); }), QStringLiteral("Can not get build packet, none to write!"));
    const TFirmware lettered("X", XSH1C, 0x19A7, 0x6047, nullptr, nullptr);
    // This processor converts digit by digit, so the message names the single letter. The 0x6061
    // case below converts in pairs and therefore names '1B'.
    EXPECT_EQ(ExceptionText([&] { lettered.GetBuildPacket(0); }), QStringLiteral("'A' is not a valid integer value"));
    const TFirmware pair("X", XAI4, 0x1B47, 0x6061, nullptr, nullptr);
    EXPECT_EQ(ExceptionText([&] { pair.GetBuildPacket(0); }), QStringLiteral("'1B' is not a valid integer value"));
}

// ---------------------------------------------------------------------------
// Images refused at load: whatever reaches a flash list can be written to
// its end.

struct TRejectCase
{
    const char *Name;
    std::uint16_t MadeFor; // the generator's family
    std::uint16_t ReadAs;  // the image table's family
    TModuleType Type;
    int Build;
    // Changes the bytes before they are rendered as text, so the records keep correct checksums
    // and the refusal comes from the content. Null leaves the image as generated.
    std::function<void(TImageBytes &)> Damage;
    QString Error; // contained in the message
};

void PrintTo(const TRejectCase &c, std::ostream *os) { *os << c.Name; }

class RejectedImage : public ::testing::TestWithParam<TRejectCase>
{
};

// Generates an image, damages it if the case says so, and parses it as the family in ReadAs. The
// message must begin with the image's name, so that a user can tell which of many images was
// refused.
TEST_P(RejectedImage, IsRefusedWithItsName)
{
    const TRejectCase &c = GetParam();
    TImageBytes bytes = ImageGenerator::GenerateBytes({c.MadeFor, false, c.Build, 5});
    if (c.Damage)
        c.Damage(bytes);
    const QString error = ExceptionText(
        [&] { ParseFirmwareImage(ImageGenerator::RenderIntelHex(bytes), Entry("XTEST", c.Type, c.ReadAs)); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Firmware image XTEST: "))) << error.toStdString();
    EXPECT_TRUE(error.contains(c.Error)) << error.toStdString();
}

// Look-up messages are in decimal: 2097156 is 0x200004, and 129035 is 0x1F80B, the last byte of
// the glass write range. In MissingTailOfARun the stored run ends at 0x37FE, yet the range named
// ends at 37ff, as the last write covers four bytes. Both letters and digit bytes above nine are
// refused at load, before a build packet is ever requested.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedImage,
    ::testing::Values(
        TRejectCase{"GapInAWriteRange", 0xE059, 0xE059, XGL4, 0x1917, [](TImageBytes &b) { b.erase(0x9000); },
                    QStringLiteral("Bytes missing in write range 800..1f80b")},
        TRejectCase{"GapInTheFirstGenerationRange", 0x6047, 0x6047, XSH1C, 0x1917,
                    [](TImageBytes &b) { b.erase(0x3FFF); }, QStringLiteral("Bytes missing in write range 800..3fff")},
        // The final 4-byte write of a run reads up to three bytes past it.
        TRejectCase{"MissingTailOfARun", 0x4004, 0x4004, XBT4, 0x1917, [](TImageBytes &b) { b.erase(0x80037FF); },
                    QStringLiteral("Bytes missing in write range 3000..37ff")},
        TRejectCase{"LetterInTheBuild", 0x6047, 0x6047, XSH1C, 0x19A7, nullptr,
                    QStringLiteral("'A' is not a valid integer value")},
        TRejectCase{"LetterInTheSensorBuild", 0x2B30, 0x2B30, XMS1, 0x1A17, nullptr,
                    QStringLiteral("'A' is not a valid integer value")},
        TRejectCase{"DigitByteAboveNine", 0x6047, 0x6047, XSH1C, 0x1917,
                    [](TImageBytes &b) { b[0x200005] = 0x0C; }, QStringLiteral("'C' is not a valid integer value")},
        TRejectCase{"GlassImageReadAsFirstGeneration", 0xE059, 0x6047, XSH1C, 0x1917, nullptr,
                    QStringLiteral("Could not find data for Addr 2097156")},
        TRejectCase{"FirstGenerationImageReadAsGlass", 0x6047, 0xE059, XGL4, 0x1917, nullptr,
                    QStringLiteral("Could not find data for Addr 129035")},
        TRejectCase{"FlashImageReadAsSensor", 0x4204, 0x2B30, XMS1, 0x1917, nullptr,
                    QStringLiteral("No data for processor 2b30")},
        TRejectCase{"FirstGenerationImageReadAsFlash", 0x6047, 0x4004, XBT4, 0x1917, nullptr,
                    QStringLiteral("No data for processor 4004")},
        TRejectCase{"UnknownProcessor", 0x6047, 0x1234, XSH1C, 0x1917, nullptr,
                    QStringLiteral("Could not determine build number of FW")},
        TRejectCase{"Empty", 0x6047, 0x6047, XSH1C, 0x1917, [](TImageBytes &b) { b.clear(); },
                    QStringLiteral("No data for processor 6047")},
        // After relocation the run sits at 0x1000800, whose high byte a
        // write frame would cut off: it would land at 0x000800.
        TRejectCase{"DataBeyondTheWriteFrame", 0x4204, 0x4204, XEG1, 0x1917,
                    [](TImageBytes &b) {
                        // Sixteen bytes in a run of their own, with the rest of the image left
                        // valid, so the address limit is the only reason to refuse it. The message
                        // names the relocated address and the one in the text, 0x8000000 apart.
                        for (std::uint32_t a = 0x09000800; a < 0x09000810; ++a)
                            b[a] = 0x5A;
                    },
                    QStringLiteral("Data at 0x1000800 (0x9000800 in the image text) lies beyond the 24-bit address "
                                   "of a write frame")}),
    [](const ::testing::TestParamInfo<TRejectCase> &info) { return std::string(info.param.Name); });

TEST(RejectedImage, BadChecksumAnywhere)
{
    const std::string hex = ImageGenerator::GenerateIntelHex({0x6047, false, 0x1917, 1});
    // Records at the start, in the middle and far into the text, to show that checking does not
    // stop after the first records.
    for (int record : {0, 500, 895}) {
        const QString error = ExceptionText(
            [&] { ParseFirmwareImage(ImageGenerator::CorruptChecksum(hex, record), Entry("XSH1C", XSH1C, 0x6047)); });
        EXPECT_TRUE(error.contains(QStringLiteral("Invalid checksum encountered"))) << record;
    }
}

// ---------------------------------------------------------------------------
// Relocated images whose records are not in address order: the write ranges
// are the runs of the stored addresses, so every stored byte is written.

// The records of Bytes[First..First + Count) as Intel HEX lines after an 04
// record, 16 bytes each.
std::string Records(const TImageBytes &bytes, std::uint32_t first, std::uint32_t count)
{
    // The upper word is written once, taken from the first address, so the span must not cross a
    // 64 KiB boundary.
    std::string text = Upper(static_cast<int>(first >> 16)) + "\r\n";
    for (std::uint32_t a = first; a < first + count; a += 16) {
        std::vector<int> data;
        // The second condition shortens the last record when the count is not a multiple of 16;
        // at() raises if the span covers an address the image lacks.
        for (std::uint32_t i = a; i < a + 16 && i < first + count; ++i)
            data.push_back(bytes.at(i));
        text += Record(0x00, static_cast<int>(a & 0xFFFF), data) + "\r\n";
    }
    return text;
}

// A 2 KiB program at 0x08001000 with its build at 0x0800101E.
TImageBytes SmallFlashProgram()
{
    TImageBytes bytes;
    // The pattern is cut to eight bits; because 11 is odd, any 256 neighbouring bytes all differ,
    // so a shifted read would show.
    for (std::uint32_t a = 0x08001000; a < 0x08001800; ++a)
        bytes[a] = static_cast<std::uint8_t>(a * 11 + 3);
    // Written after the pattern so that it replaces it. The build is 0x1948, digits only, as a
    // letter in it would have the image refused.
    bytes[0x0800101E] = 0x19;
    bytes[0x0800101F] = 0x48;
    return bytes;
}

// An image text with unusual record order and the write ranges it must still produce.
struct TRunCase
{
    const char *Name;
    std::uint16_t Processor;
    TModuleType Type;
    // Called inside the test body, so the text is built only when its case runs.
    std::function<std::string()> Text;
    std::vector<std::pair<int, int>> WriteRanges;
};

void PrintTo(const TRunCase &c, std::ostream *os) { *os << c.Name; }

class RelocatedRuns : public ::testing::TestWithParam<TRunCase>
{
};

TEST_P(RelocatedRuns, CoverEveryStoredByte)
{
    const TRunCase &c = GetParam();
    const std::unique_ptr<TFirmware> image = ParseFirmwareImage(c.Text(), Entry("XTEST", c.Type, c.Processor));
    EXPECT_EQ(Ranges(image->WriteRanges()), c.WriteRanges);
    // Counts stored bytes that no write range covers. Comparing the total once gives a single
    // failure instead of thousands of lines, and it catches bytes that would be left out of a
    // flash write.
    int outside = 0;
    for (int i = 0; i < image->ProgramData().GetCount(); ++i)
        outside += !image->WriteRanges().Contains(image->ProgramData().GetItem(i).Address);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelocatedRuns,
    ::testing::Values(
        // A post-build step wrote the first records (with the build) again
        // at the end of the file: in read order they would have cut the
        // program's one run down to 0x1000..0x101F.
        TRunCase{"BuildRecordsRepeatedAtTheEnd", 0x4204, XEG1,
                 [] {
                     // The last two records repeat 0x1000..0x101F with the same values, so every
                     // address in that stretch is stored twice.
                     const TImageBytes bytes = SmallFlashProgram();
                     return ImageGenerator::RenderIntelHex(bytes) + Records(bytes, 0x08001000, 0x20);
                 },
                 {{0x1000, 0x17FF}}},
        TRunCase{"ARecordOfTheFirstRunRepeatedAfterTheSecond", 0x4004, XBT4,
                 [] {
                     // The block at 0x1400 turns up again after the run at 0x3000; it must merge
                     // into the first run and not become a third range.
                     const TImageBytes bytes = ImageGenerator::GenerateBytes({0x4004, false, 0x1937, 4});
                     return ImageGenerator::RenderIntelHex(bytes) + Records(bytes, 0x08001400, 0x10);
                 },
                 {{0x1000, 0x1FFF}, {0x3000, 0x37FF}}},
        // Two records of one run in reverse order.
        TRunCase{"RecordsOutOfOrderMakeOneRun", 0x4004, XBT4,
                 [] {
                     // Addresses fall from 0x1010 to 0x1000. The build bytes at 0x101E and 0x101F
                     // come from the first record, both 1, which gives the acceptable build
                     // 0x0101.
                     return Upper(0x0800) + "\n" + Record(0x00, 0x1010, std::vector<int>(16, 1)) + "\n"
                            + Record(0x00, 0x1000, std::vector<int>(16, 2)) + "\n" + End;
                 },
                 {{0x1000, 0x101F}}},
        // The last address a write frame carries is still written.
        TRunCase{"DataUpToTheTopOfTheWriteFrame", 0x4504, XGW1,
                 [] {
                     // 0x08FFFFFF relocates to 0xFFFFFF, the largest 24-bit address, so this is
                     // the accepted side of the limit tested in DataBeyondTheWriteFrame.
                     TImageBytes bytes = SmallFlashProgram();
                     for (std::uint32_t a = 0x08FFFFF0; a <= 0x08FFFFFF; ++a)
                         bytes[a] = 0xA5;
                     return ImageGenerator::RenderIntelHex(bytes);
                 },
                 {{0x1000, 0x17FF}, {0xFFFFF0, 0xFFFFFF}}}),
    [](const ::testing::TestParamInfo<TRunCase> &info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Enciphered images from a source

class TBytesSource : public IFirmwareImageSource
{
public:
    std::map<QString, QByteArray> Images;
    // An unknown name gives nullopt, not an empty array, which is how the reader can report a
    // missing image as not found.
    std::optional<QByteArray> ReadImage(const QString &name) const override
    {
        const auto found = Images.find(name);
        return found == Images.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }
};

QByteArray Encipher(const std::string &text, const QByteArray &passPhrase)
{
    return EncipherImageText(text, passPhrase);
}

TEST(ImageSource, DeciphersUnderThePassPhrase)
{
    const QByteArray phrase = "Phrase-0ne";
    TBytesSource source;
    source.Images["XAI4_AD"] = Encipher(ImageGenerator::GenerateIntelHex({0x6061, false, 0x1818, 2}), phrase);
    // The name in the entry selects the enciphered bytes from the source; the variant 1 is carried
    // through to the finished image.
    const std::unique_ptr<TFirmware> image = ReadFirmwareImage(source, Entry("XAI4_AD", XAI4, 0x6061, 1), phrase);
    EXPECT_EQ(image->GetBuild(), 0x1818);
    EXPECT_EQ(image->GetVariant(), 1);
    EXPECT_TRUE(image->HasVariant());
    EXPECT_EQ(image->GetName(), QStringLiteral("XAI4_AD"));

    // Under another pass phrase the cipher gives noise, not text: said as
    // such, without the noise.
    try {
        // A try block instead of ExceptionText, because the exception type matters here as well as
        // the text: another type would escape and fail the test.
        ReadFirmwareImage(source, Entry("XAI4_AD", XAI4, 0x6061, 1), "Phrase-two");
        ADD_FAILURE() << "read under another pass phrase";
    } catch (const EImageNotDeciphered &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Firmware image XAI4_AD: could not be deciphered with this program's pass phrase"));
    }
    // The name is not in the source, so the failure must be reported as a missing resource and not
    // as a wrong pass phrase.
    EXPECT_EQ(ExceptionText([&] { ReadFirmwareImage(source, Entry("XGL4", XGL4, 0xE059), phrase); }),
              QStringLiteral("Firmware image XGL4: Resource XGL4 not found"));
}

} // namespace

} // namespace
} // namespace firmware_image_test
