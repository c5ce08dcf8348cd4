/*
 * Compares the frames that the channel and module commands send with expected hex text. Each test
 * picks channels from a small set of modules joined to one test engine, calls a Send function, and
 * reads back what the engine recorded in SentPackets. That record grows with every call, so tests
 * clear it between steps. The cases settle how a selection is split by module and address, when
 * channels share a mask or get a frame each, and which commands are refused. Sensor mode is the
 * exception: it is checked on the channels themselves and not through frames.
 */
#include "TestModel.h"

#include "bus/Exception.h"
#include "core/ChannelCommands.h"
#include "core/ColorPalette.h"

#include <gtest/gtest.h>

namespace channel_commands_test {
namespace {

namespace {

// Adds ITestMode to the plain test module, so that SendTestMode accepts it; a plain TTestModule is
// refused. The type passed in still matters, because it decides how the value is encoded.
class TTestModeModule : public TTestModule, public ITestMode
{
public:
    explicit TTestModeModule(TModuleType type) : TTestModule(type, 0, 1) {}
    bool GetTestMode() const override { return false; }
};

// A channel whose mode command is recorded.
class TModeChannel : public TTestChannel, public ISensorMode
{
public:
    TModeChannel(TChannels *owner, std::uint8_t id) : TTestChannel(owner, id, chAnalogIn, nullptr) {}
    TSensorMode GetSensorMode() const override { return m_mode; }
    void SetSensorMode(TSensorMode mode) override
    {
        // Keeps the mode and counts the calls, so a test can tell whether the command reached this
        // channel.
        m_mode = mode;
        ++Sent;
    }
    int Sent = 0;

private:
    // Starts at a mode that no test sends, so a changed value proves that a command arrived.
    TSensorMode m_mode = smDay;
};

// "F8 10: 02 05" - priority byte, address, data bytes.
QString Describe(const TPacket &packet)
{
    // Each byte is padded to two digits, so frames compare as plain text. The letters come out in
    // lower case and are raised at the end.
    QString text = QStringLiteral("%1 %2:").arg(packet.Frame()[1], 2, 16, QLatin1Char('0')).arg(packet.GetAddress(), 2, 16, QLatin1Char('0'));
    for (int i = 0; i < packet.GetDataSize(); ++i)
        text += QStringLiteral(" %1").arg(packet.GetData(i), 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

// A small installation: two relay modules, a dimmer, a first- and a
// second-generation blind module, a 4-key glass panel (channels by number)
// and the analog module.
struct LiveControl : ::testing::Test
{
    // The address text is a comma-separated list in hex, so "50,51" gives a module two addresses.
    // The engine takes over the module, and the returned pointer is only for access.
    TTestModule *Add(TModuleType type, const char *addresses, int channels, TChannelType channelType)
    {
        auto *module = new TTestModule(type, 0, channels, channelType);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        engine.Modules().Add(module);
        return module;
    }

    QStringList Sent() const
    {
        QStringList frames;
        for (const TPacket &packet : engine.SentPackets)
            frames << Describe(packet);
        return frames;
    }

    // The engine must stay declared ahead of the modules: members are initialised in order of
    // declaration, and each Add below already uses it.
    TTestBrindo engine;
    TTestModule *relayA = Add(XRL4, "10", 4, chRelay);
    TTestModule *relayB = Add(XRL4, "20", 4, chRelay);
    TTestModule *dimmer = Add(XDV4, "30", 4, chDimmer);
    TTestModule *blind = Add(XSH2, "40", 2, chBlind);
    TTestModule *blindV2 = Add(XSH2B, "48", 2, chBlindV2);
    TTestModule *panel = Add(XGL4, "50,51", 4, chPushButton);
    TTestModule *analog = Add(XAI4, "60", 4, chAnalogIn);
};

} // namespace

TEST_F(LiveControl, GroupsFollowTheFirstSelectedChannelOfEachModuleAndAddress)
{
    panel->Channel(2)->SetAddressIdx(1); // lives on 0x51
    const TChannelArray selection =
        Select({relayB->Channel(1), relayA->Channel(0), relayB->Channel(0), panel->Channel(2), panel->Channel(0),
                relayA->Channel(2)});
    // Groups come in the order in which their module and address first appear, and a module with
    // channels on two addresses gets two groups. Relay B's channels 1 and 0 give the mask 0x02 +
    // 0x01 = 0x03, and relay A's channels 0 and 2 give 0x01 + 0x04 = 0x05.
    const auto groups = BuildAddressGroups(selection);
    ASSERT_EQ(groups->GetCount(), 4);
    EXPECT_EQ(groups->GetItem(0)->Module, relayB);
    EXPECT_EQ(groups->GetItem(0)->GetMask(), 0x03);
    EXPECT_EQ(groups->GetItem(1)->Module, relayA);
    EXPECT_EQ(groups->GetItem(1)->GetMask(), 0x05);
    EXPECT_EQ(groups->GetItem(1)->Channels.GetItem(1), relayA->Channel(2));
    EXPECT_EQ(groups->GetItem(2)->Address, 0x51);
    EXPECT_EQ(groups->GetItem(3)->Address, 0x50);
    EXPECT_EQ(groups->FindGroup(panel, 0x51), groups->GetItem(2));
    // A failed search answers null, whereas an index past the last group throws.
    EXPECT_EQ(groups->FindGroup(panel, 0x52), nullptr);
    EXPECT_THROW(groups->GetItem(4), Exception);
}

TEST_F(LiveControl, RelayChannelsOfOneModuleShareAFrame)
{
    SendSwitchRelay(Select({relayA->Channel(0), relayA->Channel(2)}), true);
    EXPECT_EQ(Sent(), QStringList({"F8 10: 02 05"}));
    engine.SentPackets.clear();
    // Relay B comes first because its channel 3 opens the selection. Its channels 3 and 0 share
    // one frame with the mask 0x08 + 0x01 = 0x09, although relay A stands between them.
    SendSwitchRelay(Select({relayB->Channel(3), relayA->Channel(1), relayB->Channel(0)}), false);
    EXPECT_EQ(Sent(), QStringList({"F8 20: 01 09", "F8 10: 01 02"}));
}

TEST_F(LiveControl, EveryChannelBuilderSendsItsFrames)
{
    // One row of the table: a label for failure messages, the call to make, and the frames it must
    // produce for the mixed selection.
    struct Case
    {
        const char *name;
        std::function<void(const TChannelArray &)> send;
        QStringList frames;
    };
    // Mixed selection: relay A 1+3, dimmer 2, blind 1, the second-generation blind 2.
    const TChannelArray selection = Select({relayA->Channel(0), dimmer->Channel(1), relayA->Channel(2),
                                            blind->Channel(0), blindV2->Channel(1)});
    // Expands one data pattern into the four frames of the selection, in group order, putting each
    // module's channel mask in place of %1. The pattern "02 %1" becomes "10: 02 05", "30: 02 02",
    // "40: 02 01" and "48: 02 02".
    auto each = [](const char *data) {
        const QString d = QString::fromLatin1(data);
        return QStringList({"10: " + d.arg("05"), "30: " + d.arg("02"), "40: " + d.arg("01"), "48: " + d.arg("02")});
    };
    // Puts the priority byte in front of each frame. Most rows expect F8; the program commands
    // expect FB.
    auto prefixed = [](const QString &priority, QStringList frames) {
        for (QString &f : frames)
            f = priority + " " + f;
        return frames;
    };
    // Only lock and unlock are written out frame by frame, because their command byte depends on
    // the module: 12 and 13 for the relay module and the dimmer, 1A and 1B for both blind modules.
    // Forced off sends 12 to all four alike. For button states the mask moves one byte further
    // right from pressed to released to long. Values are sent in hex with the high byte first:
    // position 75 is 4B, and 0x1234 becomes 12 34.
    const std::vector<Case> cases = {
        {"lock", [](const TChannelArray &c) { SendLockChannels(c, true); },
         {"F8 10: 12 05 FF FF FF", "F8 30: 12 02 FF FF FF", "F8 40: 1A 01 FF FF FF", "F8 48: 1A 02 FF FF FF"}},
        {"unlock", [](const TChannelArray &c) { SendLockChannels(c, false); },
         {"F8 10: 13 05", "F8 30: 13 02", "F8 40: 1B 01", "F8 48: 1B 02"}},
        {"relay on", [](const TChannelArray &c) { SendSwitchRelay(c, true); }, prefixed("F8", each("02 %1"))},
        {"pressed", [](const TChannelArray &c) { SendButtonStatus(c, bsPressed); }, prefixed("F8", each("00 %1 00 00"))},
        {"released", [](const TChannelArray &c) { SendButtonStatus(c, bsReleased); }, prefixed("F8", each("00 00 %1 00"))},
        {"long", [](const TChannelArray &c) { SendButtonStatus(c, bsLongPressed); }, prefixed("F8", each("00 00 00 %1"))},
        {"dim", [](const TChannelArray &c) { SendDimValue(c, 0x40, 0x1234); }, prefixed("F8", each("07 %1 40 12 34"))},
        {"halt", [](const TChannelArray &c) { SendSwitchBlind(c, blHalt); }, prefixed("F8", each("04 %1"))},
        {"up", [](const TChannelArray &c) { SendSwitchBlind(c, blUp); }, prefixed("F8", each("05 %1 00 00 00"))},
        {"down", [](const TChannelArray &c) { SendSwitchBlind(c, blDown); }, prefixed("F8", each("06 %1 00 00 00"))},
        {"position", [](const TChannelArray &c) { SendBlindPosition(c, 75); }, prefixed("F8", each("1C %1 4B"))},
        {"program", [](const TChannelArray &c) { SendChannelSelectProgram(c, 2); }, prefixed("FB", each("B3 %1 02"))},
        {"inhibit", [](const TChannelArray &c) { SendInhibit(c, true); }, prefixed("F8", each("16 %1 FF FF FF"))},
        {"cancel inhibit", [](const TChannelArray &c) { SendInhibit(c, false); }, prefixed("F8", each("17 %1"))},
        {"forced off", [](const TChannelArray &c) { SendForcedOff(c, true); }, prefixed("F8", each("12 %1 FF FF FF"))},
        {"end forced off", [](const TChannelArray &c) { SendForcedOff(c, false); }, prefixed("F8", each("13 %1"))},
        {"forced on", [](const TChannelArray &c) { SendForcedOn(c, true); }, prefixed("F8", each("14 %1 FF FF FF"))},
        {"end forced on", [](const TChannelArray &c) { SendForcedOn(c, false); }, prefixed("F8", each("15 %1"))},
        {"forced up", [](const TChannelArray &c) { SendForcedUp(c, true); }, prefixed("F8", each("12 %1 FF FF FF"))},
        {"end forced up", [](const TChannelArray &c) { SendForcedUp(c, false); }, prefixed("F8", each("13 %1"))},
        {"forced down", [](const TChannelArray &c) { SendForcedDown(c, true); }, prefixed("F8", each("14 %1 FF FF FF"))},
        {"end forced down", [](const TChannelArray &c) { SendForcedDown(c, false); }, prefixed("F8", each("15 %1"))},
        {"preset up", [](const TChannelArray &c) { SendInhibitPresetUp(c); }, prefixed("F8", each("18 %1 FF FF FF"))},
        {"preset down", [](const TChannelArray &c) { SendInhibitPresetDown(c); }, prefixed("F8", each("19 %1 FF FF FF"))},
        {"enable program", [](const TChannelArray &c) { SendEnableChannelProgram(c, true); }, prefixed("FB", each("B2 %1"))},
        {"disable program", [](const TChannelArray &c) { SendEnableChannelProgram(c, false); },
         prefixed("FB", each("B1 %1 FF FF FF"))},
    };
    for (const Case &c : cases) {
        // Frames of the previous row would otherwise be counted with this one.
        engine.SentPackets.clear();
        c.send(selection);
        EXPECT_EQ(Sent(), c.frames) << c.name;
        engine.SentPackets.clear();
        c.send(TChannelArray());
        EXPECT_TRUE(engine.SentPackets.empty()) << c.name << ": an empty selection sends nothing";
    }
}

TEST_F(LiveControl, ChannelNumberTypesGetAFramePerChannelOnlyWhereTheyAddressByNumber)
{
    // The internal ids run from 1 to 4, one above the index, so channels 1 and 3 are numbers 2 and
    // 4.
    for (int i = 0; i < 4; ++i)
        panel->Channel(i)->SetInternalId(std::uint8_t(i + 1));
    const TChannelArray keys = Select({panel->Channel(1), panel->Channel(3)});
    SendLockChannels(keys, true);
    EXPECT_EQ(Sent(), QStringList({"F8 50: 12 02 FF FF FF", "F8 50: 12 04 FF FF FF"}));
    engine.SentPackets.clear();
    SendInhibit(keys, true);
    // Inhibit still uses a mask on this panel: 0x02 + 0x08 = 0x0A, in a single frame. Lock, relay
    // and channel program commands carry the plain number, so they need one frame per channel.
    EXPECT_EQ(Sent(), QStringList({"F8 50: 16 0A FF FF FF"}));
    engine.SentPackets.clear();
    SendSwitchRelay(keys, true);
    EXPECT_EQ(Sent(), QStringList({"F8 50: 02 02", "F8 50: 02 04"}));
    engine.SentPackets.clear();
    SendEnableChannelProgram(keys, true);
    EXPECT_EQ(Sent(), QStringList({"FB 50: B2 02", "FB 50: B2 04"}));

    // The analog module numbers its channels for locks and channel programs only.
    for (int i = 0; i < 4; ++i)
        analog->Channel(i)->SetInternalId(std::uint8_t(i + 1));
    // Channels 0 and 2 have the numbers 1 and 3. The relay command at the end puts them in one
    // mask instead, 0x01 + 0x04 = 0x05.
    const TChannelArray inputs = Select({analog->Channel(0), analog->Channel(2)});
    engine.SentPackets.clear();
    SendLockChannels(inputs, false);
    SendEnableChannelProgram(inputs, false);
    SendSwitchRelay(inputs, true);
    EXPECT_EQ(Sent(), QStringList({"F8 60: 13 01", "F8 60: 13 03", "FB 60: B1 01 FF FF FF", "FB 60: B1 03 FF FF FF",
                                   "F8 60: 02 05"}));
}

TEST_F(LiveControl, LocksAndChannelProgramsGoToTheMainAddress)
{
    // The channel sits on the module's second address, 0x51. Its lock must still go to 0x50 and
    // name the channel as number 03, while the button state goes to 0x51 with the mask 04.
    panel->Channel(2)->SetAddressIdx(1);
    panel->Channel(2)->SetInternalId(3);
    SendLockChannels(Select({panel->Channel(2)}), true);
    SendButtonStatus(Select({panel->Channel(2)}), bsPressed);
    EXPECT_EQ(Sent(), QStringList({"F8 50: 12 03 FF FF FF", "F8 51: 00 04 00 00"}));
}

TEST_F(LiveControl, ModuleBuilders)
{
    // A whole module is addressed with FF where a channel command has its mask. The command byte
    // follows the same split as for channels: 12 for the relay module, 1A and 1B for the blinds.
    SendLockModule(*relayA, true);
    SendLockModule(*blindV2, false);
    SendLockModule(*blind, true);
    SendEnableProgram(*panel, true);
    SendEnableProgram(*panel, false);
    TColorPalette white;
    white.Red = white.Green = white.Blue = 255;
    // White at full components is flagged in the top bit of the brightness byte: 100 is 0x64, and
    // with 0x80 added it is sent as E4.
    white.Brightness = 100;
    SendColorPaletteEntry(*panel, white, 1);
    TColorPalette green;
    green.Green = 255;
    green.Blue = 10;
    // A colour that is not white keeps the top bit clear, so 32 is sent as 20. Red was never set
    // and goes out as 00.
    green.Brightness = 32;
    SendColorPaletteEntry(*panel, green, 6);
    // With both flags set, the second byte is 8F and the index 6 fills both halves of the last
    // byte. With both cleared, the bytes are 0F and 00, and the index plays no part.
    SendColorPreview(*panel, true, true, 6);
    SendColorPreview(*panel, false, false, 6);
    EXPECT_EQ(Sent(), QStringList({"F8 10: 12 FF FF FF FF", "F8 48: 1B FF", "F8 40: 1A FF FF FF FF", "FB 50: B2 FF",
                                   "FB 50: B1 FF FF FF FF", "FB 50: D4 01 E4 FF FF FF", "FB 50: D4 06 20 00 FF 0A",
                                   "FB 50: D4 8F FF 66", "FB 50: D4 0F FF 00"}));
}

TEST_F(LiveControl, ABrightnessBeyondSevenBitsDoesNotPassForWhite)
{
    TColorPalette red;
    red.Red = 255;
    // The top bit of this byte marks white, so only the low seven bits of the brightness may be
    // sent: 0x90 becomes 0x10. Passed on unmasked, this red would be flagged as white.
    red.Brightness = 0x90;
    SendColorPaletteEntry(*panel, red, 2);
    EXPECT_EQ(Sent(), QStringList({"FB 50: D4 02 10 FF 00 00"}));
}

TEST_F(LiveControl, NothingIsSentWithoutAnEngine)
{
    // This module never joins an engine, so the test owns it itself. Both commands must then do
    // nothing, without throwing.
    auto loose = std::make_unique<TTestModule>(XRL4, 0, 2, chRelay);
    loose->Addresses().SetText(QStringLiteral("70"));
    SendSwitchRelay(Select({loose->Channel(0)}), true);
    SendLockModule(*loose, true);
    EXPECT_TRUE(engine.SentPackets.empty());
}

TEST_F(LiveControl, TestModeNeedsTheCapability)
{
    auto *panelWithMotion = new TTestModeModule(XEG2M);
    panelWithMotion->Addresses().SetText(QStringLiteral("70"));
    engine.Modules().Add(panelWithMotion);
    auto *station = new TTestModeModule(XWS1);
    station->Addresses().SetText(QStringLiteral("71"));
    engine.Modules().Add(station);
    // The same value 3 is encoded by type: XEG2M gets it doubled, as 06, while XWS1 gets it
    // unchanged, as 03.
    SendTestMode(*panelWithMotion, 3);
    SendTestMode(*station, 3);
    EXPECT_EQ(Sent(), QStringList({"FB 70: B5 06", "FB 71: B5 03"}));
    try {
        SendTestMode(*relayA, 1);
        FAIL() << "a relay module has no test mode";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Module does not support Test Mode"));
    }
    // The refused call threw before sending, so only the two earlier frames are there.
    EXPECT_EQ(Sent().size(), 2);
}

TEST_F(LiveControl, SensorModeGoesChannelByChannelUntilOneCannot)
{
    // The module starts with no channels so that the recording ones can be added by hand. It has
    // no engine, and needs none, because the mode is handed to the channel objects directly.
    TTestModule module(XAI4, 0, 0);
    auto *a = module.Channels().Add(std::make_unique<TModeChannel>(&module.Channels(), 1));
    auto *b = module.Channels().Add(std::make_unique<TModeChannel>(&module.Channels(), 2));
    SendChannelSensorMode(Select({a, b}), smComfort);
    EXPECT_EQ(a->GetSensorMode(), smComfort);
    EXPECT_EQ(b->Sent, 1);
    try {
        // The selection is not checked up front, so a failure leaves it half done: the first
        // channel already has the new mode, the relay throws, and the last channel keeps its
        // earlier one.
        SendChannelSensorMode(Select({a, relayA->Channel(0), b}), smNight);
        FAIL() << "a relay has no sensor mode";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Module does not support sensor mode"));
    }
    EXPECT_EQ(a->GetSensorMode(), smNight);
    EXPECT_EQ(b->GetSensorMode(), smComfort) << "the loop stopped at the relay";
}

} // namespace
} // namespace channel_commands_test
