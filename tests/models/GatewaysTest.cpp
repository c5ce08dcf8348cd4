// The gateway modules: image and read size by build, the two layouts of the
// master-clock settings, caption size, type answers.

#include "ModelKit.h"

#include "core/Frame.h"
#include "core/ModuleInfo.h"
#include "models/Gateways.h"

#include <gtest/gtest.h>

namespace gateways_test {
namespace {

using namespace kit;

namespace {

// Each value set here differs from what a new gateway holds (clock enabled, 3:00, zone +1:00, DST
// on, offset +1:00), so a filled field can be told from one left at its default. The cast throws
// std::bad_cast for a module that is not a TXGW2Base.
void FillGateway(TModule &module, const Initiators &)
{
    auto &gateway = dynamic_cast<TXGW2Base &>(module);
    // The text has 67 characters, three more than the 64 a caption can hold, and includes accented
    // letters, so it covers both the cut and the character encoding.
    gateway.SetCaption(QStringLiteral("Passerelle du garage, côté jardin, près de la porte de service nord"));
    gateway.MasterClockEnabled = false;
    gateway.MasterClockHour = 4;
    gateway.MasterClockMinute = 45;
    gateway.TimeZoneHours = -5;
    gateway.TimeZoneMinutes = 30;
    gateway.UseDST = false;
    gateway.DSTOffsetHours = 2;
    gateway.DSTOffsetMinutes = 15;
}

} // namespace

MODEL_FILLER(XGW1)
{
    FillGateway(module, initiators);
}

MODEL_FILLER(XGW2)
{
    FillGateway(module, initiators);
}

MODEL_FILLER(XGW3)
{
    FillGateway(module, initiators);
}

namespace {

// The address 0x30 is the one the type answers further down are framed for. The build decides the
// image size, the read size and the layout of the settings, so each test picks its layout through
// this argument.
std::unique_ptr<TXGW2Base> Gateway(int build)
{
    auto gateway = std::make_unique<TXGW1>();
    gateway->SetMainAddress(0x30);
    gateway->SetBuild(build);
    return gateway;
}

TEST(Gateways, SizesByBuild)
{
    struct Case
    {
        int build;
        int memory;
        int read;
        int captionSize;
    };
    // The builds stand in pairs on either side of a boundary: 0x1907/0x1908 is where the gateway
    // gains an image, 0x1947/0x1948 where the settings grow from 4 to 8 bytes after the 64-byte
    // caption, hence read sizes 68 and 72.
    const Case cases[] = {{0x1907, 0, 0, 0}, {0x1908, 1024, 68, 64}, {0x1947, 1024, 68, 64}, {0x1948, 1024, 72, 64}};
    for (const Case &c : cases) {
        auto gateway = Gateway(c.build);
        EXPECT_EQ(gateway->Memory().GetSize(), c.memory) << c.build;
        EXPECT_EQ(gateway->GetReadSize(), c.read) << c.build;
        EXPECT_EQ(gateway->GetCaptionSize(), c.captionSize) << c.build;
        // The last byte read is in use and the one after it is not: with a read size of 68,
        // address 67 is used and 71 is unused; with 72, address 71 is used as well. Address 72 is
        // unused for each build here.
        EXPECT_EQ(gateway->IsUnusedAddress(67), c.read == 0) << c.build;
        EXPECT_EQ(gateway->IsUnusedAddress(71), c.read < 72) << c.build;
        EXPECT_TRUE(gateway->IsUnusedAddress(72)) << c.build;
        EXPECT_FALSE(gateway->SupportsTerminator());
        EXPECT_TRUE(gateway->GetDynamicAddress());
        EXPECT_TRUE(gateway->GetTime().HasDate);
    }
}

TEST(Gateways, DefaultsAndTheUncutDisplayName)
{
    for (const TModuleType type : {XGW1, XGW2, XGW3}) {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        auto *gateway = dynamic_cast<TXGW2Base *>(module.get());
        ASSERT_NE(gateway, nullptr) << int(type);
        EXPECT_EQ(gateway->GetTypeId(), type);
        // The caption is compared with the whole display name: the limit of 64 that SetCaption
        // applies below does not shorten the default.
        EXPECT_EQ(gateway->GetCaption(), ModuleInfos[type].GetDisplayName());
        EXPECT_TRUE(gateway->MasterClockEnabled);
        EXPECT_EQ(gateway->MasterClockHour, 3);
        EXPECT_EQ(gateway->TimeZoneHours, 1);
        EXPECT_TRUE(gateway->UseDST);
        EXPECT_EQ(gateway->DSTOffsetHours, 1);
        EXPECT_FALSE(gateway->FirmwareUpgradePermitted);
    }
    auto gateway = Gateway(0x1948);
    const QString longName(70, QLatin1Char('N'));
    gateway->SetCaption(longName);
    EXPECT_EQ(gateway->GetCaption().size(), 64) << "a caption set by hand is cut";
}

TEST(Gateways, LayoutsOfTheMasterClockSettings)
{
    auto newer = Gateway(0x1948);
    newer->SetCaption(QStringLiteral("Garage"));
    newer->SaveToMemory();
    // From 64 on the newer layout holds hour 3, minute 0, zone 1:00, DST offset 1:00, the DST flag
    // and the clock flag. The FF at 63 is the unused end of the caption field, and the FF at 72
    // shows that nothing is written past the settings.
    EXPECT_TRUE(ImageHas(newer->Memory(), {
        {0, "47 61 72 61 67 65 FF"},
        {63, "FF 03 00 01 00 01 00 01 01 FF"},
        {1023, "FF"},
    }));
    // Hours are stored as a signed byte: -5 becomes 256 - 5 = 251, or FB.
    newer->TimeZoneHours = -5;
    newer->MasterClockEnabled = false;
    newer->SaveToMemory();
    EXPECT_TRUE(ImageHas(newer->Memory(), {{66, "FB"}, {71, "00"}}));

    auto older = Gateway(0x1908);
    older->SaveToMemory();
    // The older layout has only the hour at 64, the minute at 65 and the clock flag at 67. Bytes
    // 66 and 68 to 71 must stay FF, since this layout has no place for the time zone or DST.
    EXPECT_TRUE(ImageHas(older->Memory(), {{64, "03 00 FF 01 FF FF FF FF"}}));
    older->MasterClockEnabled = false;
    older->SaveToMemory();
    EXPECT_TRUE(ImageHas(older->Memory(), {{67, "00"}}));

    // Reading: a time zone 0xFB is -5 h; the old flag is true only for 1.
    PutRows(newer->Memory(), {{0, "FF"}, {66, "FB 1E FE 2D 03 FF"}});
    // In the newer layout both flags count as true for values other than 1: DST is read from 03
    // and the clock from FF. The DST offset is signed too, FE being -2.
    newer->LoadFromMemory();
    EXPECT_EQ(newer->GetCaption(), QStringLiteral("XGW1")) << "an empty caption is the model name";
    EXPECT_EQ(newer->TimeZoneHours, -5);
    EXPECT_EQ(newer->TimeZoneMinutes, 30);
    EXPECT_EQ(newer->DSTOffsetHours, -2);
    EXPECT_EQ(newer->DSTOffsetMinutes, 45);
    EXPECT_TRUE(newer->UseDST);
    EXPECT_TRUE(newer->MasterClockEnabled);
    for (const auto &[byte, enabled] : {std::pair{"01", true}, std::pair{"02", false}, std::pair{"FF", false}}) {
        PutRows(older->Memory(), {{67, byte}});
        older->LoadFromMemory();
        EXPECT_EQ(older->MasterClockEnabled, enabled) << byte;
    }

    // Below 6408 there is nothing to decode or encode.
    auto none = Gateway(0x1907);
    // 9 is not the default hour, so finding it again shows that the load neither decoded anything
    // nor reset the field.
    none->MasterClockHour = 9;
    none->SaveToMemory();
    none->LoadFromMemory();
    EXPECT_EQ(none->MasterClockHour, 9);
}

TEST(Gateways, TypeAnswerReadsOnlyTheBytesItHolds)
{
    struct Case
    {
        std::initializer_list<std::uint8_t> data;
        int serial;
        int build;
        bool upgrade;
    };
    // Bytes 2 and 3 carry the serial, 5 and 6 the build, and 7 the upgrade permission, which 0x11
    // grants and 0x01 does not. A field is taken only when all its bytes are present: with six
    // bytes the high half of the build is there, yet the build stays 0x0500.
    const Case cases[] = {
        {{0xFF, 0x39, 0x12, 0x34, 0x00, 0x19, 0x48, 0x11}, 0x1234, 0x1948, true},
        {{0xFF, 0x39, 0x12, 0x34, 0x00, 0x19, 0x48, 0x01}, 0x1234, 0x1948, false},
        {{0xFF, 0x39, 0x12, 0x34, 0x00, 0x19, 0x07, 0x11}, 0x1234, 0x1907, false}, // too old: unchanged
        {{0xFF, 0x39, 0x12, 0x34, 0x00, 0x19, 0x48}, 0x1234, 0x1948, false},       // no d7
        {{0xFF, 0x39, 0x12, 0x34, 0x00, 0x19}, 0x1234, 0x0500, false},             // no build
        {{0xFF, 0x39, 0x12}, 0x0000, 0x0500, false},                               // no serial
    };
    for (const Case &c : cases) {
        auto gateway = Gateway(0x0500);
        // Filling the rest of the frame with 0x11 exposes a read past the data: the answer without
        // d7 would then permit the upgrade, and the three-byte one would give serial 0x1211
        // instead of 0.
        TPacket packet = MakeFrame(ppLow, 0x30, c.data);
        for (int i = packet.GetDataSize(); i < TPacket::MaxDataSize; ++i)
            packet.Frame()[4 + i] = 0x11; // what lies past the data
        gateway->DispatchPacket(packet);
        EXPECT_EQ(gateway->GetSerial(), c.serial) << c.data.size();
        EXPECT_EQ(gateway->GetBuild(), c.build) << c.data.size();
        EXPECT_EQ(gateway->FirmwareUpgradePermitted, c.upgrade) << c.data.size();
        EXPECT_FALSE(gateway->GetTerminator());
    }
}

} // namespace

} // namespace
} // namespace gateways_test
