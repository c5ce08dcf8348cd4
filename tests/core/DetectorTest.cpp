/*
 * These tests feed bus frames to a detector and check which channel it reports, then move it
 * between bus wrappers. A frame is matched to a module by address and to a channel by the bits in
 * its data, and each hit reaches the callback that fills the list of seen channels. The detector
 * and a wrapper know each other, so whichever is freed first has to detach from the other.
 */
#include "TestModel.h"

#include "bus/BusWrapper.h"
#include "core/Detector.h"

#include <gtest/gtest.h>

namespace detector_test {
namespace {

namespace {

struct DetectorFixture : ::testing::Test
{
    DetectorFixture()
    {
        module = new TTestModule(XBT8B, 0, 0);
        module->Addresses().SetText(QStringLiteral("70"));
        // The hub takes position 0 with id 0, so the buttons with masks 1, 2, 4 and 8 sit at
        // positions 1 to 4.
        module->Channels().Add(std::make_unique<THub>(&module->Channels(), 0));
        for (int i = 0; i < 4; ++i)
            module->Channels().Add(
                std::make_unique<TTestChannel>(&module->Channels(), std::uint8_t(1u << i), chPushButton, nullptr));
        engine.Modules().Add(module);
        detector.OnChannelDetected = [this](TModule *, TChannel *channel) { seen.push_back(channel); };
        detector.SetActive(true);
    }

    TTestBrindo engine;
    TTestModule *module = nullptr;
    // Members are built in the order declared, so the engine has to stand above the detector that
    // uses its module list.
    TDetector detector{&engine.Modules()};
    std::vector<TChannel *> seen;
};

} // namespace

TEST_F(DetectorFixture, TheModuleHubIsNeverNamedByAPress)
{
    // The second byte holds the pressed channels and the third the released ones. Mask 0x02 is the
    // second button, at position 2.
    detector.PacketReceived(MakePacket(0x70, {0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(seen, std::vector<TChannel *>{module->Channels().GetItem(2)});
    seen.clear();
    detector.PacketReceived(MakePacket(0x70, {0x00, 0x00, 0x02, 0x00}));
    EXPECT_TRUE(seen.empty()) << "a release frame names no channel";
}

TEST_F(DetectorFixture, FramesItCannotReadNameNothing)
{
    detector.PacketReceived(MakePacket(0x70, {0x00}, ppLow, 0xFF));
    detector.PacketReceived(MakePacket(0x70, {}, ppLow, 0xFF));
    detector.PacketReceived(MakePacket(0xFF, {0x00, 0xFF}));
    EXPECT_TRUE(seen.empty());
    // A readable frame after the ignored ones shows that the detector still works.
    detector.PacketReceived(MakePacket(0x70, {0xEA}, ppLow, 0xFF));
    EXPECT_EQ(seen, std::vector<TChannel *>{module->Channels().GetItem(1)});
}

TEST_F(DetectorFixture, MovesBetweenWrappers)
{
    TBusWrapper first;
    TBusWrapper second;
    detector.SetBusWrapper(&first);
    detector.SetBusWrapper(&first);
    EXPECT_EQ(detector.GetBusWrapper(), &first);
    detector.SetBusWrapper(&second);
    EXPECT_EQ(detector.GetBusWrapper(), &second);
    // Freed while registered: it leaves the wrapper (checked under the sanitizers).
    {
        TDetector temporary(&engine.Modules());
        temporary.SetBusWrapper(&first);
    }
    // The detector belongs to the fixture and outlives both local wrappers, so it lets go of them
    // here.
    detector.SetBusWrapper(nullptr);
}

TEST_F(DetectorFixture, AWrapperFreedFirstIsForgotten)
{
    // The engine that owns the wrapper may go before the detector does.
    auto wrapper = std::make_unique<TBusWrapper>();
    auto other = std::make_unique<TBusWrapper>();
    {
        TDetector temporary(&engine.Modules());
        temporary.SetBusWrapper(wrapper.get());
        wrapper.reset();
        EXPECT_EQ(temporary.GetBusWrapper(), nullptr);
        // The old wrapper is already gone, so switching must not try to unregister from it.
        temporary.SetBusWrapper(other.get());
        EXPECT_EQ(temporary.GetBusWrapper(), other.get());
        other.reset();
    }
    detector.SetBusWrapper(nullptr);
}

} // namespace
} // namespace detector_test
