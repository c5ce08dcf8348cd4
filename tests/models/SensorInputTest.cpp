// The generic sensor and input module XSI1: its channels, its memory map,
// the captions it reads, its status frames and those of its channels.

#include "ModelKit.h"
#include "MotionTesting.h"

#include "core/ActionLookup.h"
#include "core/Module.h"
#include "models/SensorInput.h"

#include <gtest/gtest.h>

namespace sensor_input_test {
namespace {

using namespace kit;

// Gives the module values that differ from its defaults, so that encoding and reading back has
// something to lose. ActionsComeBackFromTheImage runs this same body through FillerOf(XSI1) and
// relies on one action on the first bell and one on the first motion channel.
MODEL_FILLER(XSI1)
{
    auto &xsi = dynamic_cast<TXSI1 &>(module);
    xsi.SetCaption(QStringLiteral("Entrée principale"));
    xsi.SetLayer(0x0102);
    xsi.SetTerminator(true);
    xsi.VirtualChannels().GetItem(1)->SetCaption(QStringLiteral("Alarme"));
    // 255 is the value that disables a virtual button, see DisabledByReactionTime; the second
    // button gets an ordinary time.
    xsi.VirtualChannels().GetItem(0)->ReactionTime = 255;
    xsi.VirtualChannels().GetItem(1)->ReactionTime = 3;
    TPirParamArray &motion = xsi.PirChannels().GetItem(1)->PirParams().GetFirstParamSet();
    motion.ReactionTime = 4;
    motion.Timeout = 60;
    motion.CyclingProtect = true;
    motion.ExternalOverride = true;
    xsi.GetPrograms().Alarm1().BedTime.SetTime(23, 45);
    xsi.GetPrograms().Alarm2().Enabled = false;
    xsi.GetPrograms().Calendar().SunriseEnabled = false;
    // An action is added only when the lookup finds its number for this module. A number that is
    // not found leaves the channel without actions, which shows later as a count of 0 where 1 is
    // expected.
    if (GetModuleAction(xsi, 3))
        xsi.BellChannels().GetItem(0)->Actions().Add(initiators.Button(2, 6), 3);
    if (GetModuleAction(xsi, 1))
        xsi.PirChannels().GetItem(0)->Actions().Add(initiators.Button(0, 0), 1);
}

namespace {

// The address the module answers from. Frames from 0x29 in the tables below come from another
// module and must change nothing.
constexpr std::uint8_t Address = 0x28;

// The cast is to a reference, so a model of another class throws std::bad_cast here and no null
// pointer reaches the caller. The module lives in the engine and the reference is good only as
// long as that engine.
TXSI1 &AddModule(TKitEngine &engine)
{
    return dynamic_cast<TXSI1 &>(*engine.AddModel(XSI1, Address, 0x0203));
}

TEST(SensorInput, ChannelsInOrder)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    EXPECT_EQ(xsi.Memory().GetSize(), 512);
    EXPECT_EQ(xsi.GetCaptionSize(), 64);
    EXPECT_TRUE(xsi.GetDynamicAddress());
    struct Row
    {
        TChannelType type;
        const char *caption;
        bool editable;
    };
    // The channels behind the hub, in order: two motion outputs, two bells, two doors, two virtual
    // buttons. Only the last two may be renamed.
    const Row rows[] = {
        {chPirSensor, "Sortie mouvement 1", false}, {chPirSensor, "Sortie mouvement 2", false},
        {chXSIGeneric, "Sonnette 1", false},         {chXSIGeneric, "Sonnette 2", false},
        {chXSIGeneric, "Porte 1", false},            {chXSIGeneric, "Porte 2", false},
        {chXSIGeneric, "Bouton virtuel 1", true},    {chXSIGeneric, "Bouton virtuel 2", true},
    };
    // An ASSERT, because the loop below reads items 1 to 8 and must not run on a shorter list.
    ASSERT_EQ(xsi.Channels().GetCount(), 9);
    EXPECT_EQ(xsi.Channels().GetItem(0)->GetTypeId(), chHub);
    EXPECT_EQ(xsi.Channels().GetItem(0)->GetOptions(), TChannelOptions{coVirtual});
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TChannel *channel = xsi.Channels().GetItem(i + 1);
        EXPECT_EQ(channel->GetTypeId(), rows[i].type);
        // Each channel has one bit as its Id: the first bell, i = 2, is 0x04 and the second
        // virtual button, i = 7, is 0x80. The status frames address channels by these bits, so a
        // changed order would move the status to another channel.
        EXPECT_EQ(channel->GetId(), 1 << i);
        // The hub takes index 0, so a channel's index is one more than the number of its Id bit.
        EXPECT_EQ(channel->GetChannelIdx(), i + 1);
        EXPECT_EQ(channel->GetAddressIdx(), 0);
        EXPECT_EQ(channel->GetCaption(), QString::fromUtf8(rows[i].caption));
        EXPECT_EQ(channel->GetDefaultCaption(), QString::fromUtf8(rows[i].caption));
        EXPECT_EQ(channel->GetOptions().Contains(coCanEditName), rows[i].editable);
        EXPECT_EQ(channel->GetOptions().Contains(coVirtual), rows[i].editable);
    }
    EXPECT_EQ(xsi.PirChannels().GetItem(1)->PirParams().GetCount(), 1);
    // The typed lists hold the same objects as Channels(), not copies, hence the comparison of
    // pointers. The hub and two motion channels come first, so the second bell is item 4 and the
    // first door item 5.
    EXPECT_EQ(xsi.BellChannels().GetItem(1), xsi.Channels().GetItem(4));
    EXPECT_EQ(xsi.DoorChannels().GetItem(0), xsi.Channels().GetItem(5));
    EXPECT_EQ(xsi.BellAndDoorChannels().GetCount(), 4);
    const TProgramStepGroup &group = xsi.GetPrograms().Group();
    ASSERT_EQ(group.GetCount(), 3);
    // Each program group points at the module's own channel list, so the addresses of the lists
    // are compared and not their contents.
    EXPECT_EQ(group.GetItem(0)->Channels(), &xsi.PirChannels());
    EXPECT_EQ(group.GetItem(1)->Channels(), &xsi.BellAndDoorChannels());
    EXPECT_EQ(group.GetItem(2)->Channels(), &xsi.VirtualChannels());
    const int types[][2] = {{1, 1}, {4, 1}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.GetItem(i)->TypeNameIndex(), types[i][0]);
        EXPECT_EQ(group.GetItem(i)->ActionListType(), types[i][1]);
    }
    // Agrees with the frames in ModuleStatus: counting ED as byte 0, byte 4 carries the program
    // bits.
    EXPECT_EQ(dynamic_cast<IPrograms &>(xsi).GetProgramStatusIndex(), 4);
}

TEST(SensorInput, DefaultImage)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    xsi.SaveToMemory();
    // The first caption has exactly 16 characters and fills bytes 0 to 15, so no FF ends it. The
    // module caption at 176 is shorter than its space and is closed by FF; without a caption of
    // its own the module writes its type name there.
    EXPECT_TRUE(ImageHas(xsi.Memory(), {
        {0, "42 6F 75 74 6F 6E 20 76 69 72 74 75 65 6C 20 31"},
        {32, "00 00 00 FF 00 00 00 FF 00 00 00 FF"},
        {44, "07 00 16 00 08 00 17 00"},
        {171, "00 FF FF 00 00"},
        {176, "58 53 49 31 FF"},
    }));
}

TEST(SensorInput, GoldenBytes)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    xsi.SetLayer(0x0102);
    TPirParamArray &set = xsi.PirChannels().GetItem(1)->PirParams().GetFirstParamSet();
    set.ReactionTime = 9;
    set.Timeout = 0x78;
    set.ExternalOverride = true;
    xsi.VirtualChannels().GetItem(1)->ReactionTime = 0x21;
    xsi.SaveToMemory();
    // The layer is stored low byte first, 0x0102 as 02 01. The second motion channel's set starts
    // at 38: reaction time 09, a byte left at FF, timeout 78, then 02 for ExternalOverride with
    // CyclingProtect off. The 00 at 42 lies behind the set and shows that nothing ran over.
    EXPECT_TRUE(ImageHas(xsi.Memory(), {{33, "21"}, {38, "09 FF 78 02 00"}, {174, "02 01"}}));

    // Cleared first, so that the value found after the load can only come from the image.
    xsi.SetLayer(0);
    xsi.LoadFromMemory();
    EXPECT_EQ(xsi.GetLayer(), 0x0102);
}

TEST(SensorInput, VirtualButtonCaptions)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    TXSIGenericChannel &first = *xsi.VirtualChannels().GetItem(0);
    TXSIGenericChannel &second = *xsi.VirtualChannels().GetItem(1);
    second.SetCaption(QStringLiteral("Nuit"));
    // Each caption has 16 bytes, the second starting at 16. The first reads as "Portail" up to the
    // FF; the second begins with FF and is empty.
    PutRows(xsi.Memory(), {{0, "50 6F 72 74 61 69 6C FF"}, {16, "FF"}});
    xsi.LoadFromMemory();
    EXPECT_EQ(first.GetCaption(), QStringLiteral("Portail"));
    // A caption that is read also becomes the default caption of the button.
    EXPECT_EQ(first.GetDefaultCaption(), QStringLiteral("Portail"));
    // An empty text puts the default caption back, and the "Nuit" set before is gone.
    EXPECT_EQ(second.GetCaption(), QStringLiteral("Bouton virtuel 2"));
    // A text starting with a 0 byte reads as empty.
    PutRows(xsi.Memory(), {{0, "00 41 42 FF"}});
    xsi.LoadFromMemory();
    // Here too the empty text gives the default caption, which by now is "Portail" from the first
    // read and no longer "Bouton virtuel 1".
    EXPECT_EQ(first.GetCaption(), QStringLiteral("Portail"));
}

TEST(SensorInput, ModuleCaption)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    xsi.SetCaption(QStringLiteral("Projet"));
    PutRows(xsi.Memory(), {{176, "48 61 6C 6C FF"}});
    xsi.LoadFromMemory();
    EXPECT_EQ(xsi.GetCaption(), QStringLiteral("Hall"));
    // An empty module caption changes nothing: the name read before stays, and there is no return
    // to a default as with the virtual buttons.
    PutRows(xsi.Memory(), {{176, "00 61 FF"}});
    xsi.LoadFromMemory();
    EXPECT_EQ(xsi.GetCaption(), QStringLiteral("Hall"));
}

TEST(SensorInput, ProtectedBytesKeepTheValuesLastRead)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    // The snapshot stands for what the module was last read to hold. Each byte gets its own
    // address as value, 245 at 245, so a byte that is overwritten or shifted by the save shows up.
    for (int a = 245; a <= 255; ++a)
        xsi.Memory().SetSnapshotByte(a, static_cast<std::uint8_t>(a));
    xsi.SetCaption(QStringLiteral("Nouveau nom"));
    xsi.SaveToMemory();
    for (int a = 245; a <= 255; ++a) {
        EXPECT_EQ(xsi.Memory().GetByte(a), a) << "byte " << a;
        // The value alone is not enough: a byte marked as changed would still count as something
        // to write to the module.
        EXPECT_FALSE(xsi.Memory().IsChanged(a)) << "byte " << a;
    }
    // The byte just below the block stays writable, which fixes where the protection begins.
    EXPECT_FALSE(xsi.Memory().IsWriteProtected(244));
}

TEST(SensorInput, DisabledByReactionTime)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    TXSIGenericChannel &button = *xsi.VirtualChannels().GetItem(0);
    EXPECT_FALSE(button.GetDisabled());
    button.ReactionTime = 255;
    EXPECT_TRUE(button.IsDisabled());
    // 254 is an ordinary reaction time; the disabled state hangs on 255 alone, not on a range of
    // high values.
    button.ReactionTime = 254;
    EXPECT_FALSE(button.IsDisabled());
    button.ReactionTime = 255;
    button.SetLocked(true);
    // Reset has two things to undo here, the lock and the reaction time of 255. If it left the
    // time, the button would stay disabled.
    button.Reset();
    EXPECT_FALSE(button.IsDisabled());
    EXPECT_FALSE(button.GetLocked());
}

TEST(SensorInput, GenericChannelStatus)
{
    struct Case
    {
        std::uint8_t from;
        const char *data;
        TPushButtonStatus status;
        bool locked;
        bool steps;
        int notified;
    };
    // The first bell, Id 0x04, starting pressed, unlocked, steps enabled.
    const Case cases[] = {
        {Address, "00 04 00 00", bsPressed, false, true, 1},
        {Address, "00 04 04 00", bsReleased, false, true, 1},
        {Address, "00 04 04 04", bsLongPressed, false, true, 1}, // the last that applies wins
        {Address, "00 00 00 04", bsLongPressed, false, true, 1},
        {Address, "00 00 04", bsReleased, false, true, 1},
        {Address, "00 08 00 00", bsPressed, false, true, 1},
        {Address, "00", bsPressed, false, true, 0},
        {0x29, "00 00 04 00", bsPressed, false, true, 0},
        {Address, "ED 00 04 00 00 04", bsReleased, true, false, 1},
        {Address, "ED 04 00 04 00 00", bsPressed, false, true, 1}, // data 3 is the motion channels'
        {Address, "ED 00", bsReleased, false, true, 1},
        {0x29, "ED 00 04 00 00 04", bsPressed, false, true, 0},
        {Address, "EC 00 04 00 00 04", bsPressed, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        TKitEngine engine;
        TXSI1 &xsi = AddModule(engine);
        TXSIGenericChannel &bell = *xsi.BellChannels().GetItem(0);
        // The press comes before the counter is made, so it is not counted. Starting from pressed
        // also lets a frame that releases the bell be told from one that is ignored.
        bell.HandlePacket(FrameFrom(Address, "00 04"));
        ChannelCounter counter(bell);
        // The frame goes straight to the channel and not through the module, so the channel itself
        // has to refuse the address 0x29.
        bell.HandlePacket(FrameFrom(c.from, c.data));
        EXPECT_EQ(bell.GetStatus(), c.status);
        EXPECT_EQ(bell.GetButtonStatus(), c.status);
        // A long press counts as active too; only released does not.
        EXPECT_EQ(bell.IsActive(), c.status != bsReleased);
        EXPECT_EQ(bell.GetLocked(), c.locked);
        EXPECT_EQ(bell.GetProgramStepsEnabled(), c.steps);
        EXPECT_EQ(counter.Count, c.notified);
    }
}

TEST(SensorInput, MotionChannelStatus)
{
    struct Case
    {
        std::uint8_t from;
        const char *data;
        std::uint8_t status;
        bool locked;
        bool steps;
        int notified;
    };
    // The second motion input, Id 0x02.
    const Case cases[] = {
        {Address, "ED 02 02 00 00 00", 1, true, true, 1},
        {Address, "ED 00 00 02 00 00", 0, false, false, 1},
        {Address, "ED 02 00 00 00 02", 1, false, true, 1}, // data 5 is not the motion channels'
        {Address, "ED 02", 1, false, true, 1},
        {0x29, "ED 02 02 02", 0, false, true, 0},
        {Address, "00 02 00", 1, false, true, 1},
        {0x29, "00 02 00", 0, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        TKitEngine engine;
        TXSI1 &xsi = AddModule(engine);
        TPirChannel &motion = *xsi.PirChannels().GetItem(1);
        ChannelCounter counter(motion);
        motion.HandlePacket(FrameFrom(c.from, c.data));
        EXPECT_EQ(motion.GetStatus(), c.status);
        EXPECT_EQ(motion.GetLocked(), c.locked);
        EXPECT_EQ(motion.GetProgramStepsEnabled(), c.steps);
        EXPECT_EQ(counter.Count, c.notified);
    }
}

TEST(SensorInput, ModuleStatus)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    TProgramCollection &programs = xsi.GetPrograms();
    // Both flags start opposite to what the frame says, so the frame has to clear them.
    programs.Alarm1().Global = true;
    programs.Alarm2().Enabled = true;
    // Data 4 is 0x47, binary 0100 0111. Its two low bits give program 3, the others are the alarm
    // and calendar flags. The next frame sends 0xB8, the same byte with every bit turned, so each
    // bit is seen both set and clear.
    xsi.DispatchPacket(FrameFrom(Address, "ED 00 00 00 47 04"));
    EXPECT_EQ(programs.ActiveProgram, 3);
    EXPECT_TRUE(programs.Alarm1().Enabled);
    EXPECT_FALSE(programs.Alarm1().Global);
    EXPECT_FALSE(programs.Alarm2().Enabled);
    EXPECT_TRUE(programs.Calendar().SunriseEnabled);
    EXPECT_FALSE(programs.Calendar().SunsetEnabled);
    EXPECT_FALSE(xsi.GetTestMode());
    // Bit 0x04 of data 5: the first bell's steps are off, not the motion channels'.
    EXPECT_FALSE(xsi.BellChannels().GetItem(0)->GetProgramStepsEnabled());
    // The motion channels take their steps-off bits from data 3, which is 00 here; 03 in the next
    // frame switches both off.
    EXPECT_TRUE(xsi.PirChannels().GetItem(0)->GetProgramStepsEnabled());
    EXPECT_TRUE(xsi.PirChannels().GetItem(1)->GetProgramStepsEnabled());

    // Both Global bits; bit 7 of data 5 is the test mode and the second
    // virtual button's steps-off bit at once.
    xsi.DispatchPacket(FrameFrom(Address, "ED 00 00 03 B8 80"));
    EXPECT_EQ(programs.ActiveProgram, 0);
    EXPECT_TRUE(programs.Alarm1().Global);
    EXPECT_TRUE(programs.Alarm2().Global);
    EXPECT_TRUE(programs.Alarm2().Enabled);
    EXPECT_TRUE(programs.Calendar().SunsetEnabled);
    EXPECT_TRUE(xsi.GetTestMode());
    EXPECT_FALSE(xsi.VirtualChannels().GetItem(1)->GetProgramStepsEnabled());
    EXPECT_TRUE(xsi.BellChannels().GetItem(0)->GetProgramStepsEnabled());
    EXPECT_FALSE(xsi.PirChannels().GetItem(0)->GetProgramStepsEnabled());

    // A short frame leaves what it does not carry.
    xsi.DispatchPacket(FrameFrom(Address, "ED 00 00 00 01"));
    EXPECT_EQ(programs.ActiveProgram, 1);
    EXPECT_TRUE(xsi.GetTestMode());
}

TEST(SensorInput, TypeAnswer)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    // Serial and build come high byte first, 12 34 and 02 10. The module was added with build
    // 0x0203, so the answer must replace a build already set.
    xsi.DispatchPacket(FrameFrom(Address, "FF 33 12 34 00 02 10"));
    EXPECT_EQ(xsi.GetSerial(), 0x1234);
    EXPECT_EQ(xsi.GetBuild(), 0x0210);
}

} // namespace

namespace {

TEST(SensorInput, ActionsComeBackFromTheImage)
{
    TKitEngine engine;
    TXSI1 &xsi = AddModule(engine);
    FillerOf(XSI1)(xsi, engine);
    TChannel &bell = *xsi.BellChannels().GetItem(0);
    TChannel &motion = *xsi.PirChannels().GetItem(0);
    // Checked before the save, so a filler that added nothing fails here and is not taken for a
    // fault of the decoding.
    ASSERT_EQ(bell.Actions().GetCount(), 1);
    ASSERT_EQ(motion.Actions().GetCount(), 1);
    xsi.SaveToMemory();
    // With both lists emptied, the actions counted after the load can only have been decoded from
    // the image.
    bell.Actions().Clear();
    motion.Actions().Clear();
    xsi.LoadFromMemory();
    EXPECT_EQ(bell.Actions().GetCount(), 1);
    EXPECT_EQ(motion.Actions().GetCount(), 1);
}

} // namespace

} // namespace
} // namespace sensor_input_test
