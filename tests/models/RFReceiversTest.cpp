// The RF receivers: XRX4 with its receiver channels and learnt transmitters
// (status frames, the transmitter report at the limit and twice, the memory
// map on both sides of build 0x1408) and XRX8 with its learn mode.

#include "ModelKit.h"

#include "core/ActionLookup.h"
#include "core/Capabilities.h"
#include "core/Frame.h"
#include "core/ModuleInfo.h"
#include "core/ProgramCollection.h"
#include "models/XRX4.h"
#include "models/XRX8.h"

#include <gtest/gtest.h>

namespace rf_receivers_test {
namespace {

using namespace kit;

namespace {

// Steps up to Count (or the capacity), each on a channel of Channels in turn.
template <typename TChannelAt>
void AddSteps(TProgramCollection &programs, int count, int channels, TChannelAt channelAt)
{
    // The clamp matters because the pointer returned by Add is used without a check, so the loop
    // must not ask for more steps than the module's capacity.
    count = std::min(count, programs.Steps().GetMaxCount());
    for (int n = 0; n < count; ++n) {
        TProgramStep_V2 *step = programs.Steps().Add();
        step->Channel = channelAt(n % channels);
        // Hour and minute both follow from n, which spreads the steps over the day while staying
        // in range: n = 9 gives 09:03, and n = 39 gives 15:33.
        step->Time = QTime(n % 24, (n * 7) % 60);
        step->ActionCode = 1;
    }
}

// Builds a transmitter whose four code bytes count up from first, so 0x31 gives 31 32 33 34. A
// caller gets a different transmitter by changing kind or first. The result is handed over as a
// unique_ptr, ready to be moved into a transmitter list.
std::unique_ptr<TRFTransmitter> Transmitter(std::uint8_t kind, std::uint8_t first, const char *name = nullptr)
{
    auto transmitter = std::make_unique<TRFTransmitter>();
    transmitter->Kind = kind;
    for (int i = 0; i < 4; ++i)
        transmitter->Code.SetByte(i, static_cast<std::uint8_t>(first + i));
    // With a null name the transmitter keeps the name it was constructed with.
    if (name)
        transmitter->Name = QString::fromUtf8(name);
    return transmitter;
}

} // namespace

// Gives an XRX4 settings that differ from its defaults, for instance feedback events 5 instead of
// 7, so a value that gets lost can be told from one that was kept. The settings are spread over
// different receivers, so a mix-up of channels shows as well.
MODEL_FILLER(XRX4)
{
    auto &xrx4 = dynamic_cast<TXRX4 &>(module);
    xrx4.SetCaption(QStringLiteral("Récepteur garage"));
    xrx4.SetLayer(0x0506);
    xrx4.SetTerminator(true);
    xrx4.Receiver(0)->SetCaption(QStringLiteral("Porte"));
    xrx4.Receiver(0)->SetResponseTime(2);
    xrx4.Receiver(0)->SetLocked(true);
    xrx4.Receiver(1)->SetProgramStepsEnabled(false);
    xrx4.Receiver(2)->SetFeedbackDisabled(true);
    xrx4.Receiver(3)->SetFeedbackEvents(5);
    xrx4.GetPrograms().Alarm1().WakeUpTime.SetTime(6, 15);
    xrx4.GetPrograms().Calendar().SunriseEnabled = false;
    // The 40 steps fit the 42 that an XRX4 holds up to build 0x1408, and go round the four
    // receivers ten times. On a build above that the clamp in AddSteps leaves 32, or eight for
    // each receiver.
    AddSteps(xrx4.GetPrograms(), 40, 4, [&](int i) { return xrx4.Receiver(i); });
    xrx4.Transmitters().Add(Transmitter(0x01, 0x10, "Portail"));
    xrx4.Transmitters().Add(Transmitter(0x02, 0x20, "Bip voiture"));
    const TBrindoActionsList actions = GetChannelActions(*xrx4.Receiver(1));
    // The action list depends on the channel and may be empty, so the first item is read only
    // after the count has been checked.
    if (actions.GetCount() > 0)
        xrx4.Receiver(1)->Actions().Add(initiators.Button(0, 4), actions.GetItem(0).Code);
}

MODEL_FILLER(XRX8)
{
    auto &xrx8 = dynamic_cast<TXRX8 &>(module);
    xrx8.SetCaption(QStringLiteral("Télécommandes"));
    xrx8.SetLayer(0x0102);
    xrx8.SetTerminator(true);
    xrx8.SetDualModeLongPressedTime(2);
    xrx8.SetModuleLongPressedDelay(1);
    xrx8.Button(0)->SetCaption(QStringLiteral("Volets"));
    xrx8.Button(1)->SetResponseTime(3);
    xrx8.Button(2)->SetLocked(true);
    xrx8.GetPrograms().Alarm2().BedTime.SetTime(22, 45);
    // Five steps over eight buttons reach buttons 0 to 4; the last three buttons stay without a
    // step.
    AddSteps(xrx8.GetPrograms(), 5, 8, [&](int i) { return xrx8.Button(i); });
    const TBrindoActionsList actions = GetChannelActions(*xrx8.Button(0));
    if (actions.GetCount() > 0)
        xrx8.Button(0)->Actions().Add(initiators.Button(2, 1), actions.GetItem(0).Code);
}

namespace {

// Creates a bare module with an address and a build but no engine, for tests that feed frames or
// memory by hand. Frames meant for it must carry address 0x50. The default build lies below
// 0x1408, so an XRX4 made without an argument has the 42-step capacity; tests of the memory tail
// have to pass 0x1409.
template <typename T>
std::unique_ptr<T> Make(int build = 0x1400)
{
    auto module = std::make_unique<T>();
    module->SetMainAddress(0x50);
    module->SetBuild(build);
    return module;
}

TEST(XRX4, ChannelsAndDefaults)
{
    auto xrx4 = Make<TXRX4>();
    EXPECT_EQ(xrx4->Memory().GetSize(), 768);
    EXPECT_TRUE(xrx4->GetDynamicAddress());
    // Four receivers plus the hub. The hub takes index 0, which is why receiver i has channel
    // index i + 1 below.
    EXPECT_EQ(xrx4->Channels().GetCount(), 5);
    EXPECT_EQ(xrx4->Channels().GetItem(0), &xrx4->Hub());
    EXPECT_EQ(xrx4->GetPrograms().Steps().GetMaxCount(), 42);
    ASSERT_EQ(xrx4->GetPrograms().Group().GetCount(), 1);
    EXPECT_EQ(xrx4->Transmitters().GetLimit(), 10);
    for (int i = 0; i < 4; ++i) {
        TRFReceiver *receiver = xrx4->Receiver(i);
        EXPECT_EQ(receiver->GetTypeId(), chReceiver);
        // The id is a bit mask, not a number: receivers 0 to 3 have ids 1, 2, 4 and 8. The status
        // frames address receivers by these same bits.
        EXPECT_EQ(receiver->GetId(), 1u << i);
        EXPECT_EQ(receiver->GetChannelIdx(), i + 1);
        EXPECT_EQ(receiver->GetCaption(), QStringLiteral("Canal %1").arg(i + 1));
        EXPECT_EQ(receiver->GetDefaultCaption(), QString()) << "a caption, but no default caption";
        EXPECT_TRUE(receiver->GetHasFeedback());
        EXPECT_EQ(receiver->GetFeedbackEvents(), 7);
        EXPECT_TRUE(receiver->GetProgramStepsEnabled());
        EXPECT_EQ(receiver->GetActionType(), (TActionTypes{atSubject, atInitiator}));
    }
    EXPECT_EQ(GetChannelInterfaceNames(*xrx4->Receiver(0)),
              (QStringList{"IResponseTime", "ILedFeedback", "IButtonStatus", "ISimulatableInput", "ILockable",
                           "IChannelProgramSteps"}));
    EXPECT_TRUE(GetModuleInterfaceNames(*xrx4).contains("IPrograms"));
    EXPECT_TRUE(GetModuleInterfaceNames(*xrx4).contains("ITime"));
    EXPECT_TRUE(xrx4->Memory().IsWriteProtected(68));
}

TEST(XRX4, ReceiverFrames)
{
    auto xrx4 = Make<TXRX4>();
    TRFReceiver *second = xrx4->Receiver(1);
    int notified = 0;
    TChannelLink link;
    // The counter stands for what a channel's observers see, so the test can tell a real change
    // from a frame that merely repeats the current state.
    link.OnChange = [&](TChannel *) { ++notified; };
    second->AddLink(&link);

    // Button status: pressed, else released, else long pressed.
    struct Row
    {
        std::initializer_list<std::uint8_t> data;
        TPushButtonStatus from;
        TPushButtonStatus to;
        int notifications;
    };
    // Data bytes 1, 2 and 3 are masks for pressed, released and long pressed, looked at in that
    // order. The second receiver owns bit 0x02, so 01, 04 and 08 in the fifth row do not concern
    // it.
    const Row rows[] = {
        {{0x00, 0x02, 0x02, 0x02}, bsReleased, bsPressed, 1},  // pressed wins
        {{0x00, 0x00, 0x02, 0x02}, bsPressed, bsReleased, 1},  // then released
        {{0x00, 0x00, 0x00, 0x02}, bsReleased, bsLongPressed, 1},
        {{0x00, 0x00, 0x00, 0x02}, bsLongPressed, bsLongPressed, 0}, // no change, no notification
        {{0x00, 0x01, 0x04, 0x08}, bsLongPressed, bsLongPressed, 0}, // other receivers' bits
        {{0x00, 0x00, 0x02}, bsPressed, bsReleased, 1},              // no byte 3
        {{0x00}, bsPressed, bsPressed, 0},                           // too short
    };
    for (const Row &row : rows) {
        second->SetStatus(row.from);
        // Reset after SetStatus, so that only notifications caused by the frame are counted.
        notified = 0;
        xrx4->DispatchPacket(MakeFrame(ppLow, 0x50, row.data));
        EXPECT_EQ(second->GetStatus(), row.to);
        EXPECT_EQ(notified, row.notifications);
    }

    // Receiver status: locked from data 4, program steps from data 5.
    notified = 0;
    // Data 4 = 03 locks receivers 0 and 1. Data 5 = 02 has the opposite sense to the property: a
    // set bit turns program steps off, here for receiver 1.
    xrx4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xB4, 0x00, 0x00, 0x00, 0x03, 0x02, 0x00}));
    EXPECT_TRUE(xrx4->Receiver(0)->GetLocked());
    EXPECT_TRUE(second->GetLocked());
    EXPECT_FALSE(second->GetProgramStepsEnabled());
    EXPECT_TRUE(xrx4->Receiver(0)->GetProgramStepsEnabled());
    // Lock and program steps both change for this receiver, yet the frame leads to a single
    // notification.
    EXPECT_EQ(notified, 1);
    notified = 0;
    // This frame ends after data 4, whose 00 would unlock both receivers if it were applied
    // without data 5.
    xrx4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xB4, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(second->GetLocked()) << "a short status changes nothing";
    EXPECT_EQ(notified, 0);
    // The link is declared after the module and therefore destroyed before it. Detaching it here
    // keeps the receiver from holding a pointer to a dead object.
    second->RemoveLink(&link);
}

TEST(XRX4, ModuleStatusCarriesTheProgramBits)
{
    struct Row
    {
        std::uint8_t byte6;
        std::uint8_t program;
        bool alarm1, alarm2, sunrise, sunset;
    };
    // The two low bits of data 6 are the active program and the higher bits are flags. 0x06 is
    // binary 0000 0110: program 2 plus bit 2 for alarm 1. 0xD3 is 1101 0011: program 3, bit 2
    // clear, and bits 4, 6 and 7 for alarm 2, sunrise and sunset together.
    const Row rows[] = {
        {0x00, 0, false, false, false, false},
        {0x06, 2, true, false, false, false},
        {0xD3, 3, false, true, true, true},
    };
    for (const Row &row : rows) {
        // A new module for each row keeps flags set by the previous row from hiding a bit that was
        // not decoded.
        auto xrx4 = Make<TXRX4>();
        xrx4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xB4, 0, 0, 0, 0, 0, row.byte6}));
        const TProgramCollection &programs = xrx4->GetPrograms();
        EXPECT_EQ(programs.ActiveProgram, row.program) << int(row.byte6);
        EXPECT_EQ(programs.Alarm1().Enabled, row.alarm1);
        EXPECT_EQ(programs.Alarm2().Enabled, row.alarm2);
        EXPECT_EQ(programs.Calendar().SunriseEnabled, row.sunrise);
        EXPECT_EQ(programs.Calendar().SunsetEnabled, row.sunset);
    }
    // Without a main address the module status is ignored.
    auto xrx4 = Make<TXRX4>();
    xrx4->GetPrograms().ActiveProgram = 1;
    xrx4->SetMainAddress(0xFF);
    // Data 6 would select program 3 if the frame were decoded, so the value 1 set beforehand shows
    // that it was dropped.
    xrx4->HandlePacket(MakeFrame(ppLow, 0xFF, {0xB4, 0, 0, 0, 0, 0, 0x03}));
    EXPECT_EQ(xrx4->GetPrograms().ActiveProgram, 1);
}

TEST(XRX4, LearntTransmitterAtTheLimitAndTwice)
{
    auto xrx4 = Make<TXRX4>();
    int detected = 0;
    xrx4->OnTransmitterDetected = [&](TXRX4 *sender) {
        EXPECT_EQ(sender, xrx4.get());
        ++detected;
    };
    // Data 1 of the report is the kind and data 2 to 5 are the code. Just the first code byte
    // varies here, which is enough to make a transmitter distinct.
    const auto report = [&](std::uint8_t kind, std::uint8_t code) {
        xrx4->DispatchPacket(MakeFrame(ppLow, 0x50, {0xB6, kind, code, 0x22, 0x33, 0x44}));
    };
    report(0x01, 0x11);
    report(0x01, 0x11);
    ASSERT_EQ(xrx4->Transmitters().GetCount(), 1) << "the same transmitter is listed once";
    EXPECT_EQ(detected, 2) << "the event fires for both";
    EXPECT_EQ(xrx4->Transmitters().GetItem(0)->Name, QStringLiteral("Noname"));
    EXPECT_EQ(xrx4->Transmitters().GetItem(0)->Code.ToHexText(), QStringLiteral("11,22,33,44"));
    report(0x02, 0x11);
    EXPECT_EQ(xrx4->Transmitters().GetCount(), 2) << "another kind is another transmitter";

    // Two transmitters are listed already, so codes 0x50 to 0x57 fill the list to its limit of 10.
    // The loop ends because every code is new; a repeated one would not raise the count.
    for (std::uint8_t code = 0x50; xrx4->Transmitters().GetCount() < 10; ++code)
        report(0x01, code);
    detected = 0;
    // The code is new, so the limit is what rejects it. Unlike a repeated report below the limit,
    // this one does not fire the event either.
    report(0x01, 0xEE);
    EXPECT_EQ(xrx4->Transmitters().GetCount(), 10);
    EXPECT_EQ(detected, 0) << "at the limit nothing happens";

    // Short frames and the kind that marks a free record in memory.
    auto other = Make<TXRX4>();
    other->OnTransmitterDetected = [&](TXRX4 *) { ++detected; };
    // Five data bytes leave the code one byte short, so the report is dropped instead of being
    // listed with a partial code.
    other->DispatchPacket(MakeFrame(ppLow, 0x50, {0xB6, 0x01, 0x11, 0x22, 0x33}));
    // A listed transmitter of kind 0xFF would look like a free record once saved, so the report is
    // refused although its length is right.
    other->DispatchPacket(MakeFrame(ppLow, 0x50, {0xB6, 0xFF, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(other->Transmitters().GetCount(), 0);
    EXPECT_EQ(detected, 0);
}

TEST(XRX4, TransmitterListAndCode)
{
    // The length is fixed at construction and the bytes start at zero, as the untouched middle
    // bytes show. Valid indexes run from 0 to length - 1, hence the exception for index 4.
    TRFTransmitterCode code(4);
    code.SetByte(0, 0x0A);
    code.SetByte(3, 0xF0);
    EXPECT_EQ(code.ToHexText(), QStringLiteral("0A,00,00,F0"));
    EXPECT_THROW(code.SetByte(4, 1), Exception);
    TRFTransmitterCode shorter(3);
    EXPECT_FALSE(code.Equals(shorter));
    TRFTransmitterCode same(4);
    same.SetByte(0, 0x0A);
    same.SetByte(3, 0xF0);
    EXPECT_TRUE(code.Equals(same));

    TRFTransmitters list(2);
    // Add takes ownership and returns a plain pointer to the stored transmitter, or null when it
    // is refused. Kind and code together decide what counts as a duplicate.
    TRFTransmitter *first = list.Add(Transmitter(1, 1));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(list.Add(Transmitter(1, 1)), nullptr);
    EXPECT_NE(list.Add(Transmitter(1, 2)), nullptr);
    EXPECT_EQ(list.Add(Transmitter(1, 3)), nullptr) << "full";
    list.Remove(first);
    EXPECT_EQ(list.GetCount(), 1);
    // One transmitter is left after the removal, so index 0 is the last valid one.
    EXPECT_THROW(list.GetItem(1), Exception);
}

// Checks the saved bytes first, then loads them into a second module, so an error made alike in
// writing and reading cannot cancel itself out. The last part repeats this for a build without the
// tail, which holds the layer and the module caption.
TEST(XRX4, MemoryMap)
{
    auto xrx4 = Make<TXRX4>(0x1409);
    xrx4->SetSerial(0xA1B2);
    xrx4->SetLayer(0x0304);
    xrx4->SetCaption(QStringLiteral("RX"));
    xrx4->Receiver(0)->SetCaption(QStringLiteral("Un"));
    xrx4->Receiver(0)->SetLocked(true);        // program steps stay enabled
    xrx4->Receiver(1)->SetResponseTime(1);
    xrx4->Receiver(2)->SetFeedbackDisabled(true);
    xrx4->Receiver(3)->SetFeedbackEvents(2);
    xrx4->Transmitters().Add(Transmitter(0x07, 0x31, "Clé"));
    // A name has 11 bytes in memory, so this one is cut to "Un nom bien".
    xrx4->Transmitters().Add(Transmitter(0x08, 0x41, "Un nom bien trop long"));
    xrx4->SaveToMemory();
    // Names end with FF unless they fill their field. A transmitter record is 16 bytes from
    // address 80 on: kind, four code bytes and 11 name bytes, with é as the single byte E9. In the
    // tail the layer at 246 is low byte first, while the serial at 254 is high byte first. The
    // feedback settings from 248 are masks over the receivers: 0B lacks bit 2 for the disabled
    // receiver 2, and 07 0F 07 are event bits 0, 1 and 2, where receiver 3 with events 2 appears
    // in the middle mask alone.
    EXPECT_TRUE(ImageHas(xrx4->Memory(), {
                                             {0, "55 6E FF"},
                                             {64, "05 4C 05 05"},
                                             {69, "00 01"},
                                             {80, "07 31 32 33 34 43 6C E9 FF"},
                                             {96, "08 41 42 43 44 55 6E 20 6E 6F 6D 20 62 69 65 6E"},
                                             {112, "FF FF"},
                                             {243, "00 00 00 04 03 0B 07 0F 07 1E 50 A1 B2"},
                                             {704, "52 58 FF"},
                                         }));

    // Read back: the transmitters the memory holds replace the listed ones.
    auto back = Make<TXRX4>(0x1409);
    // This transmitter is not in the saved image, so it must be gone after loading.
    back->Transmitters().Add(Transmitter(0x05, 0x99));
    back->Memory().RestoreImages(xrx4->Memory().GetMemory(), xrx4->Memory().GetSnapshot());
    back->LoadFromMemory();
    back->LoadFromMemory();
    ASSERT_EQ(back->Transmitters().GetCount(), 2) << "decoding twice lists each once, and only these";
    EXPECT_EQ(back->Transmitters().GetItem(0)->Name, QStringLiteral("Clé"));
    EXPECT_EQ(back->Transmitters().GetItem(1)->Name, QStringLiteral("Un nom bien"));
    EXPECT_EQ(back->Transmitters().GetItem(1)->Kind, 0x08);
    EXPECT_TRUE(back->Receiver(0)->GetLocked());
    EXPECT_TRUE(back->Receiver(0)->GetProgramStepsEnabled());
    EXPECT_EQ(back->Receiver(1)->GetResponseTime(), 1);
    EXPECT_TRUE(back->Receiver(2)->GetFeedbackDisabled());
    EXPECT_EQ(back->Receiver(3)->GetFeedbackEvents(), 2);
    EXPECT_EQ(back->GetLayer(), 0x0304);
    EXPECT_EQ(back->GetCaption(), QStringLiteral("RX"));
    // The default caption was saved like any other text, so it comes back from memory. The FF put
    // at address 16 next is the start of this receiver's name.
    EXPECT_EQ(back->Receiver(1)->GetCaption(), QStringLiteral("Canal 2"));
    PutRows(back->Memory(), {{16, "FF"}});
    back->LoadFromMemory();
    EXPECT_EQ(back->Receiver(1)->GetCaption(), QString()) << "an empty name reads empty";

    // Up to build 0x1408 the tail is neither written nor read.
    auto old = Make<TXRX4>(0x1408);
    old->SetLayer(9);
    old->SaveToMemory();
    EXPECT_TRUE(ImageHas(old->Memory(), {{243, "FF FF FF FF"}, {704, "FF"}}));
    old->SetCaption(QStringLiteral("Gardé"));
    // These bytes would read as layer 1 and caption "A" on a later build. The values set before
    // must survive instead.
    PutRows(old->Memory(), {{246, "01 00"}, {704, "41 FF"}});
    old->LoadFromMemory();
    EXPECT_EQ(old->GetLayer(), 9);
    EXPECT_EQ(old->GetCaption(), QStringLiteral("Gardé"));
}

// Raising the build above 0x1408 shrinks the step capacity from 42 to 32, because the module
// caption at address 704 takes room the steps used before. Of 40 steps the last eight are dropped.
TEST(XRX4, BuildAbove0x1408KeepsTheFirst32Steps)
{
    auto xrx4 = Make<TXRX4>(0x1408);
    AddSteps(xrx4->GetPrograms(), 40, 4, [&](int i) { return xrx4->Receiver(i); });
    ASSERT_EQ(xrx4->GetPrograms().Steps().GetCount(), 40);
    // Remembered before the build changes, so the comparison afterwards shows that the same step
    // object survived in place and was not created anew.
    const TProgramStep_V2 *last = xrx4->GetPrograms().Steps().GetItem(31);
    xrx4->SetBuild(0x1409);
    EXPECT_EQ(xrx4->GetPrograms().Steps().GetMaxCount(), 32);
    ASSERT_EQ(xrx4->GetPrograms().Steps().GetCount(), 32);
    EXPECT_EQ(xrx4->GetPrograms().Steps().GetItem(31), last);
    xrx4->SetCaption(QStringLiteral("Z"));
    xrx4->SaveToMemory();
    // 5A is the letter Z and the rest is unused caption space. Step data running past its end
    // would show up here.
    EXPECT_TRUE(ImageHas(xrx4->Memory(), {{704, "5A FF FF FF FF FF"}})) << "the steps end before the caption";
    auto back = Make<TXRX4>(0x1409);
    back->Memory().RestoreImages(xrx4->Memory().GetMemory(), xrx4->Memory().GetSnapshot());
    back->LoadFromMemory();
    EXPECT_EQ(back->GetPrograms().Steps().GetCount(), 32);
}

TEST(XRX4, LearnModeFrame)
{
    TKitEngine engine;
    auto &xrx4 = dynamic_cast<TXRX4 &>(*engine.AddModel(XRX4, 0x5A, 0x1409));
    SendRfLearnMode(xrx4);
    EXPECT_TRUE(FramesAre(engine.Sent(), {{0xFB, 0x5A, "B5 01"}}));
}

TEST(XRX8, ChannelsAndDefaults)
{
    auto xrx8 = Make<TXRX8>();
    EXPECT_EQ(xrx8->Memory().GetSize(), 1024);
    EXPECT_EQ(xrx8->GetMaxActions(), 51);
    EXPECT_EQ(xrx8->GetPrograms().Steps().GetMaxCount(), 74);
    EXPECT_EQ(xrx8->GetLearnState(), rlIdle);
    EXPECT_EQ(xrx8->GetDualModeLongPressedTime(), 0);
    for (int i = 0; i < 8; ++i) {
        // As with the XRX4 receivers, ids are bits: button 7 has id 0x80 and channel index 8.
        EXPECT_EQ(xrx8->Button(i)->GetId(), 1u << i);
        EXPECT_EQ(xrx8->Button(i)->GetChannelIdx(), i + 1);
        EXPECT_EQ(xrx8->Button(i)->GetCaption(), QStringLiteral("Bouton %1").arg(i + 1));
        EXPECT_FALSE(xrx8->Button(i)->GetHasFeedback());
    }
    for (int a : {138, 146, 249, 255})
        EXPECT_TRUE(xrx8->Memory().IsWriteProtected(a)) << a;
    // These are the direct neighbours of the protected addresses 146 and 249. Address 248 has to
    // stay writable, since the module's long pressed delay is saved there.
    EXPECT_FALSE(xrx8->Memory().IsWriteProtected(147));
    EXPECT_FALSE(xrx8->Memory().IsWriteProtected(248));
}

TEST(XRX8, LearnStatesFromTheStatus)
{
    auto xrx8 = Make<TXRX8>();
    std::vector<std::pair<int, int>> events; // (state, channel) at each event
    xrx8->OnLearnStateChange = [&](TXRX8 *sender, std::uint8_t state) {
        // The channel is read inside the handler, so each pair shows what a listener would see at
        // that moment and not just the final result.
        events.emplace_back(state, sender->GetLearnChannel());
    };
    const auto status = [&](std::uint8_t value) {
        xrx8->DispatchPacket(MakeFrame(ppLow, 0x50, {0xED, 0, 0, 0, 0, 0, 0, value}));
    };
    struct Row
    {
        std::uint8_t value;
        int state;
        int channel;
        std::vector<std::pair<int, int>> events;
    };
    // The rows run on one module, each starting from the state the previous one left. A status of
    // 5 means learning on button index 4: the first event still reports idle with the new channel,
    // the second reports learning. Value 0 returns to idle but keeps the channel, 9 is left and 10
    // is erasing.
    const Row rows[] = {
        {5, rlLearning, 4, {{0, 4}, {1, 4}}}, // the channel first, then the state
        {0, rlIdle, 4, {{0, 4}}},
        {1, rlLearning, 0, {{0, 0}, {1, 0}}},
        {1, rlLearning, 0, {}}, // no change, no event
        {9, rlLeft, 0, {{2, 0}}},
        {10, rlErasing, 0, {{3, 0}}},
        {11, rlErasing, 0, {}}, // unknown values change nothing
        {0, rlIdle, 0, {{0, 0}}},
    };
    for (const Row &row : rows) {
        events.clear();
        status(row.value);
        EXPECT_EQ(xrx8->GetLearnState(), row.state) << int(row.value);
        EXPECT_EQ(xrx8->GetLearnChannel(), row.channel) << int(row.value);
        EXPECT_EQ(events, row.events) << int(row.value);
    }
    events.clear();
    // The learn value is data 7, and this frame stops at data 6.
    xrx8->DispatchPacket(MakeFrame(ppLow, 0x50, {0xED, 0, 0, 0, 0, 0, 0}));
    xrx8->SetMainAddress(0xFF);
    xrx8->ModuleStatusReceived(MakeFrame(ppLow, 0xFF, {0xED, 0, 0, 0, 0, 0, 0, 3}));
    EXPECT_TRUE(events.empty()) << "a short status, or one without a main address, changes nothing";
}

// Start, stop and erase share the one parameter byte of command B5: 1 to 8 name a button, 9 stops
// and 10 erases. The range check in StartLearnMode therefore has to come before sending. The
// button number is 1-based here, whereas GetLearnChannel counts from 0.
TEST(XRX8, LearnCommands)
{
    TKitEngine engine;
    auto &xrx8 = dynamic_cast<TXRX8 &>(*engine.AddModel(XRX8, 0x5B));
    xrx8.StartLearnMode(1);
    xrx8.StartLearnMode(8);
    xrx8.StopLearnMode();
    xrx8.EraseAllTransmitters();
    EXPECT_THROW(xrx8.StartLearnMode(0), Exception);
    EXPECT_THROW(xrx8.StartLearnMode(9), Exception) << "9 would stop learning";
    EXPECT_THROW(xrx8.StartLearnMode(10), Exception) << "10 would erase every transmitter";
    // Exactly four frames: the three rejected calls sent nothing.
    EXPECT_TRUE(FramesAre(engine.Sent(),
                          {{0xFB, 0x5B, "B5 01"}, {0xFB, 0x5B, "B5 08"}, {0xFB, 0x5B, "B5 09"}, {0xFB, 0x5B, "B5 0A"}}));
}

TEST(XRX8, MemoryMap)
{
    auto xrx8 = Make<TXRX8>();
    xrx8->SetLayer(0x0A0B);
    xrx8->SetTerminator(true);
    xrx8->SetCaption(QStringLiteral("R8"));
    xrx8->SetDualModeLongPressedTime(1);
    xrx8->SetModuleLongPressedDelay(1);
    xrx8->SaveToMemory();
    // The layer 0A0B lies at 958 with the low byte first and the caption follows at 960. The pair
    // at 174 carries both the dual mode time and the terminator, so neither can be changed there
    // without regard for the other.
    EXPECT_TRUE(ImageHas(xrx8->Memory(), {{174, "99 80"}, {248, "01"}, {956, "00 00 0B 0A 52 38 FF"}}));
    for (int a = 249; a <= 255; ++a)
        EXPECT_EQ(xrx8->Memory().GetByte(a), xrx8->Memory().GetSnapshotByte(a)) << "protected byte " << a;

    // The new bytes stand for values other than those set above, so the getters can only match if
    // loading really replaces the old state.
    PutRows(xrx8->Memory(), {{174, "E0 40"}, {248, "00"}, {960, "FF"}});
    xrx8->LoadFromMemory();
    EXPECT_EQ(xrx8->GetDualModeLongPressedTime(), 2);
    EXPECT_EQ(xrx8->GetModuleLongPressedDelay(), 0);
    EXPECT_FALSE(xrx8->GetTerminator());
    // Unlike a receiver name on the XRX4, which reads as empty, an empty module caption falls back
    // to a default.
    EXPECT_EQ(xrx8->GetCaption(), QStringLiteral("XRX8")) << "an empty caption gives the model name";
}

} // namespace

} // namespace
} // namespace rf_receivers_test
