// The sensor-mode and energy-counter senders.

#include "ButtonModel.h"

#include "core/Frame.h"
#include "core/ModuleSenders.h"
#include "core/PowerSettings.h"
#include "support/ExceptionText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace module_senders_test {
namespace {

namespace {

using TCounterModule = TButtonModule<TPushButton_V2>;

// Channel with its own sensor-mode command. The setter both records the mode and sends a frame, so
// the test can tell from either trace that SendSensorMode went through SetSensorMode.
class TModeChannel : public TTestChannel, public ISensorMode
{
public:
    explicit TModeChannel(TChannels *owner) : TTestChannel(owner, 0x01, chSensor, nullptr) {}
    TSensorMode GetSensorMode() const override { return Mode; }
    void SetSensorMode(TSensorMode mode) override
    {
        Mode = mode;
        SendPacket(MakeFrame(ppLow, GetAddress(), {0xB4, std::uint8_t(mode)}));
    }
    TSensorMode Mode = smSafe;
};

// Counterpart at module level whose setter records the mode without sending. The one frame
// expected in the sensor-mode test therefore has to come from the channel.
class TModeModule : public TTestModule, public ISensorMode
{
public:
    TModeModule() : TTestModule(XWS1, 16, 0) {}
    TSensorMode GetSensorMode() const override { return Mode; }
    void SetSensorMode(TSensorMode mode) override { Mode = mode; }
    TSensorMode Mode = smSafe;
};

// Reduces the engine's packets to comparable byte lists: the second raw frame byte, the address,
// then the data bytes, for example {0xFB, 0x20, 0xB4, 0x03}. Other raw bytes stay out of the
// comparison.
std::vector<std::vector<std::uint8_t>> Sent(const TTestBrindo &engine)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const TPacket &packet : engine.SentPackets) {
        std::vector<std::uint8_t> data{packet.Frame()[1], packet.GetAddress()};
        for (int i = 0; i < packet.GetDataSize(); ++i)
            data.push_back(packet.GetData(i));
        frames.push_back(data);
    }
    return frames;
}

TEST(ModuleSenders, SensorModeThroughTheObjectsOwnCommand)
{
    TTestBrindo engine;
    auto *module = new TModeModule;
    module->SetMainAddress(0x20);
    auto *channel = module->Channels().Add(std::make_unique<TModeChannel>(&module->Channels()));
    module->SetBrindo(&engine);
    SendSensorMode(*channel, smComfort);
    SendSensorMode(*module, smNight);
    EXPECT_EQ(channel->Mode, smComfort);
    EXPECT_EQ(module->Mode, smNight);
    EXPECT_EQ(Sent(engine), (std::vector<std::vector<std::uint8_t>>{{0xFB, 0x20, 0xB4, 0x03}}));

    // The module overload and the channel overload refuse an object without the interface with the
    // same text; the call is not silently ignored.
    TTestModule relay(XRL4);
    EXPECT_EQ(ExceptionText([&] { SendSensorMode(relay, smDay); }), QStringLiteral("Module does not support sensor mode"));
    EXPECT_EQ(ExceptionText([&] { SendSensorMode(*relay.Channel(0), smDay); }),
              QStringLiteral("Module does not support sensor mode"));
}

TEST(ModuleSenders, EnergyCounterValues)
{
    struct Case
    {
        int build;
        int pulses;
        TEnergyCounterFactor factor;
        double value;
        std::vector<std::uint8_t> sent; // data after [0xAD, index - 1]
    };
    const double two32 = 4294967296.0;
    // The rows fit count = value * pulses * 100 * factor: 2.5 * 1000 * 100 = 250000 = 0x0003D090,
    // written high byte first after a zero byte. With ef0_01 the last two terms give 1, so 2.5
    // rounds to 2 and 3.5 to 4.
    const Case cases[] = {
        {5158, 1000, ef1_00, 2.5, {0x00, 0x00, 0x03, 0xD0, 0x90}}, // 250000
        {5157, 1000, ef1_00, 2.5, {}},                             // older builds only reset
        {5158, 1, ef0_01, 2.5, {0x00, 0x00, 0x00, 0x00, 0x02}},    // halves to even
        {5158, 1, ef0_01, 3.5, {0x00, 0x00, 0x00, 0x00, 0x04}},
        {5158, 1, ef0_01, -2.5, {0x00, 0xFF, 0xFF, 0xFF, 0xFE}},   // low 32 bits of -2
        {5158, 1, ef0_01, two32 + 7, {0x00, 0x00, 0x00, 0x00, 0x07}},
        {5158, 2, ef2_50, 1.0, {0x00, 0x00, 0x00, 0x01, 0xF4}},    // 500
    };
    for (const Case &c : cases) {
        // A new engine per row keeps Sent down to the one frame of that row.
        TTestBrindo engine;
        auto *module = new TCounterModule(XDI7, "30", 4);
        module->SetBuild(c.build);
        module->SetBrindo(&engine);
        // Button takes a zero-based index, so this is the button the frame names as 0x02.
        TPushButton_V2 *third = module->Button(2);
        third->CreatePowerSettings();
        third->GetPowerSettings()->Pulses = c.pulses;
        third->GetPowerSettings()->Factor = c.factor;
        SendEnergyCounterValue(*third, c.value);
        std::vector<std::uint8_t> expected{0xFB, 0x30, 0xAD, 0x02};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        EXPECT_EQ(Sent(engine), (std::vector<std::vector<std::uint8_t>>{expected})) << c.value;
    }
}

TEST(ModuleSenders, EnergyCounterValueThatCannotBeACountSendsNothing)
{
    TTestBrindo engine;
    auto *module = new TCounterModule(XDI7, "30", 4);
    module->SetBuild(5200);
    module->SetBrindo(&engine);
    TPushButton_V2 *first = module->Button(0);
    EXPECT_EQ(ExceptionText([&] { SendEnergyCounterValue(*first, 1.0); }), QStringLiteral("Channel has no power settings"));
    first->CreatePowerSettings();
    first->GetPowerSettings()->Pulses = 1000;
    // With 1000 pulses, 1e17 already gives 1e20, beyond the signed 64-bit range of about 9.2e18.
    // The 2^32 + 7 row above is different: it is accepted and cut to its low 32 bits.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1e17, -1e17})
        EXPECT_THROW(SendEnergyCounterValue(*first, value), Exception) << value;
    EXPECT_TRUE(engine.SentPackets.empty());

    // A channel without the interface gets another text than a button that merely lacks its
    // settings object.
    TTestModule relay(XRL4);
    EXPECT_EQ(ExceptionText([&] { SendEnergyCounterValue(*relay.Channel(0), 1.0); }),
              QStringLiteral("Channel does not support IPowerSettings"));
}

} // namespace

} // namespace
} // namespace module_senders_test
