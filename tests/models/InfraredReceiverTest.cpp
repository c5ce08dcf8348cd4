// The infrared receiver XIF8: its sensors' status frames, the code slots
// that link remote-control codes to push buttons of the project, and what a
// slot reads back as when its button is not there (or is no push button).

#include "ModelKit.h"

#include "core/Frame.h"
#include "core/Modules.h"
#include "models/XIF8.h"

#include <gtest/gtest.h>

namespace infrared_receiver_test {
namespace {

using namespace kit;

MODEL_FILLER(XIF8)
{
    auto &xif8 = dynamic_cast<TXIF8 &>(module);
    xif8.Sensor(0)->SetCaption(QStringLiteral("Télé"));
    xif8.Sensor(1)->SetResponseTime(3);
    xif8.Sensor(2)->Feedback = TFeedbackTypes{pftSlow};
    xif8.Sensor(7)->Feedback = {};
    // Slots on buttons of two other modules, and one on the module's own sensor.
    xif8.IrButtons().GetButton(8)->SetPushButton(dynamic_cast<TPushButton *>(initiators.Button(0, 1)));
    xif8.IrButtons().GetButton(12)->SetPushButton(dynamic_cast<TPushButton *>(initiators.Button(1, 6)));
    xif8.IrButtons().GetButton(39)->SetPushButton(xif8.Sensor(4));
}

namespace {

TEST(XIF8, ChannelsSlotsAndDefaults)
{
    TXIF8 xif8;
    EXPECT_EQ(xif8.Memory().GetSize(), 256);
    EXPECT_TRUE(xif8.GetDynamicAddress());
    EXPECT_EQ(xif8.Channels().GetCount(), 8) << "no hub";
    ASSERT_EQ(xif8.IrButtons().GetCount(), 40);
    for (int i = 0; i < 8; ++i) {
        TIrSensor *sensor = xif8.Sensor(i);
        EXPECT_EQ(sensor->GetId(), 1u << i);
        EXPECT_EQ(sensor->GetTypeId(), chPushButton);
        EXPECT_EQ(sensor->GetCaption(), QStringLiteral("Canal %1").arg(i + 1));
        EXPECT_EQ(sensor->Feedback, (TFeedbackTypes{pftNormal, pftSlow, pftFast}));
        EXPECT_TRUE(xif8.IrButtons().GetButton(i)->GetFixed());
        EXPECT_EQ(xif8.IrButtons().GetButton(i)->GetPushButton(), sensor);
    }
    EXPECT_FALSE(xif8.IrButtons().GetButton(8)->GetFixed());
    EXPECT_EQ(xif8.IrButtons().GetButton(39)->GetIndex(), 39);

    // AssignFree takes the first free slot that is not fixed.
    EXPECT_EQ(xif8.IrButtons().AssignFree(xif8.Sensor(0)), 8);
    for (int n = 9; n < 40; ++n)
        EXPECT_EQ(xif8.IrButtons().AssignFree(xif8.Sensor(n % 8)), n);
    EXPECT_EQ(xif8.IrButtons().AssignFree(xif8.Sensor(0)), -1);
    xif8.ResetToDefaults();
    EXPECT_EQ(xif8.IrButtons().GetButton(20)->GetPushButton(), nullptr) << "the reset unlinks the free slots";
    EXPECT_EQ(xif8.IrButtons().GetButton(3)->GetPushButton(), xif8.Sensor(3));
}

TEST(XIF8, SensorStatusFrames)
{
    TXIF8 xif8;
    xif8.SetMainAddress(0x62);
    const auto statuses = [&] {
        std::vector<int> all;
        for (int i = 0; i < 8; ++i)
            all.push_back(xif8.Sensor(i)->GetStatus());
        return all;
    };
    constexpr int R = bsReleased, P = bsPressed, L = bsLongPressed;
    struct Row
    {
        std::initializer_list<std::uint8_t> data;
        std::vector<int> statuses;
    };
    const Row rows[] = {
        // Pressed, else released, else long pressed; other sensors unchanged.
        {{0x00, 0x03, 0x06, 0x0C}, {P, P, R, L, R, R, R, R}},
        {{0x00, 0x00, 0x01, 0x03}, {R, L, R, L, R, R, R, R}},
        {{0x00, 0x80}, {R, L, R, L, R, R, R, P}},
        {{0x00}, {R, L, R, L, R, R, R, P}},
        // The infrared status: long pressed by data 1, every other sensor released.
        {{0xEB, 0x05}, {L, R, L, R, R, R, R, R}},
        {{0xEB}, {L, R, L, R, R, R, R, R}},
        {{0xED, 0x40}, {R, R, R, R, R, R, L, R}},
    };
    for (const Row &row : rows) {
        xif8.DispatchPacket(MakeFrame(ppLow, 0x62, row.data));
        EXPECT_EQ(statuses(), row.statuses) << HexText(Bytes(row.data));
    }
    int notified = 0;
    TChannelLink link;
    link.OnChange = [&](TChannel *) { ++notified; };
    xif8.Sensor(0)->AddLink(&link);
    xif8.DispatchPacket(MakeFrame(ppLow, 0x62, {0x00, 0x01}));
    xif8.DispatchPacket(MakeFrame(ppLow, 0x62, {0x00, 0x01}));
    EXPECT_EQ(notified, 1) << "a change notifies, a repeat does not";
    xif8.Sensor(0)->RemoveLink(&link);
}

TEST(XIF8, MemoryMap)
{
    TKitEngine engine;
    auto &xif8 = dynamic_cast<TXIF8 &>(*engine.AddModel(XIF8, 0x62, 0x0102, 0x3456));
    xif8.Sensor(0)->SetCaption(QStringLiteral("TV"));
    xif8.Sensor(1)->SetResponseTime(1);
    xif8.Sensor(0)->Feedback = TFeedbackTypes{pftFast};
    xif8.Sensor(1)->Feedback = TFeedbackTypes{pftNormal, pftFast};
    xif8.IrButtons().GetButton(10)->SetPushButton(dynamic_cast<TPushButton *>(engine.Button(2, 3)));
    xif8.SaveToMemory();
    EXPECT_TRUE(ImageHas(xif8.Memory(), {
                                            {0, "54 56 FF"},
                                            {16, "43 61 6E 61 6C 20 32"},
                                            {128, "05 62 01 4C 62 02 05 62 04"},
                                            {152, "FF FF FF FF FF FF 05 03 08 FF FF FF"},
                                            {245, "FF FF FF 00 80 FE FC FF 62 34 56"},
                                        }));

    // A renamed sensor read back empty gets its default name again.
    PutRows(xif8.Memory(), {{0, "FF"}});
    xif8.LoadFromMemory();
    EXPECT_EQ(xif8.Sensor(0)->GetCaption(), QStringLiteral("Canal 1"));
    EXPECT_EQ(xif8.Sensor(1)->GetResponseTime(), 1);
    EXPECT_EQ(xif8.Sensor(0)->Feedback, (TFeedbackTypes{pftFast}));
    EXPECT_EQ(xif8.IrButtons().GetButton(10)->GetPushButton(), engine.Button(2, 3));
    EXPECT_EQ(xif8.IrButtons().GetButton(0)->GetPushButton(), xif8.Sensor(0)) << "fixed slots keep their sensor";
}

TEST(XIF8, SlotsLinkOnlyPushButtonsOfTheProject)
{
    TKitEngine engine;
    engine.AddModel(XRL1, 0x30);
    auto &xif8 = dynamic_cast<TXIF8 &>(*engine.AddModel(XIF8, 0x62));
    for (int s = 8; s < 40; ++s)
        xif8.IrButtons().GetButton(s)->SetPushButton(xif8.Sensor(0));
    xif8.SaveToMemory();
    PutRows(xif8.Memory(), {
                               {128 + 3 * 8, "05 02 04"},  // a button of the project
                               {128 + 3 * 9, "05 30 01"},  // the relay's channel
                               {128 + 3 * 10, "05 44 01"}, // no module there
                               {128 + 3 * 11, "05 02 03"}, // no channel of that Id
                               {128 + 3 * 12, "00 FF 00"}, // unlinked by its address
                           });
    xif8.LoadFromMemory();
    EXPECT_EQ(xif8.IrButtons().GetButton(8)->GetPushButton(), engine.Button(1, 2));
    for (int s = 9; s <= 12; ++s)
        EXPECT_EQ(xif8.IrButtons().GetButton(s)->GetPushButton(), nullptr) << "slot " << s;
    EXPECT_EQ(xif8.IrButtons().GetButton(13)->GetPushButton(), xif8.Sensor(0));
}

// A slot may name a push button of a module type that has no response-time
// byte of its own (a relay's local button, a thermostat's output, the
// controller's alarm buttons): the slot keeps the byte it held, a new link
// gets the neutral 0x05, and the project stays saveable.
TEST(XIF8, SlotsOnButtonsWithoutAResponseTimeByteKeepTheirByte)
{
    TKitEngine engine;
    engine.AddModel(XRL4, 0x30);
    engine.AddModel(XRL1, 0x31);
    engine.AddModel(XTM1, 0x32);
    engine.AddModel(XTM1C, 0x33);
    TModule *buttons = engine.AddModel(XBT8, 0x21);
    auto &xif8 = dynamic_cast<TXIF8 &>(*engine.AddModel(XIF8, 0x62));
    struct Row
    {
        int slot;
        const char *record; // as the module holds it
        std::uint8_t address;
        std::uint8_t id;
    };
    const Row rows[] = {
        {8, "4C 30 10", 0x30, 0x10},  // XRL4 local button 1
        {9, "99 30 80", 0x30, 0x80},  // XRL4 local button 4
        {10, "E0 31 10", 0x31, 0x10}, // XRL1 local button
        {11, "05 32 04", 0x32, 0x04}, // XTM1 output "Central heating"
        {12, "FF 33 20", 0x33, 0x20}, // XTM1C bed-time alarm
    };
    // An image the module sent: only the slots are set.
    for (const Row &r : rows)
        PutRows(xif8.Memory(), {{128 + 3 * r.slot, r.record}});
    xif8.Memory().TakeSnapshot();
    xif8.LoadFromMemory();
    for (const Row &r : rows) {
        TPushButton *button = xif8.IrButtons().GetButton(r.slot)->GetPushButton();
        ASSERT_NE(button, nullptr) << "slot " << r.slot;
        EXPECT_EQ(button->GetAddress(), r.address) << "slot " << r.slot;
        EXPECT_EQ(button->GetId(), r.id) << "slot " << r.slot;
    }
    ASSERT_NO_THROW(xif8.SaveToMemory());
    for (const Row &r : rows)
        EXPECT_TRUE(ImageHas(xif8.Memory(), {{128 + 3 * r.slot, r.record}})) << "slot " << r.slot;

    // Links made in the editor: the neutral byte without a table, the
    // button's own byte with one.
    auto *relayButton = dynamic_cast<TPushButton *>(engine.Modules().FindChannel(0x30, 0x20, atInitiator));
    auto *thermostatOutput = dynamic_cast<TPushButton *>(engine.Modules().FindChannel(0x32, 0x40, atInitiator));
    auto *wallButton = dynamic_cast<TPushButton *>(buttons->Channels().GetItem(4));
    ASSERT_TRUE(relayButton && thermostatOutput && wallButton);
    wallButton->SetResponseTime(3);
    xif8.IrButtons().GetButton(8)->SetPushButton(thermostatOutput); // relinked: the old byte goes
    xif8.IrButtons().GetButton(20)->SetPushButton(relayButton);
    xif8.IrButtons().GetButton(21)->SetPushButton(wallButton);
    ASSERT_NO_THROW(xif8.SaveToMemory());
    EXPECT_TRUE(ImageHas(xif8.Memory(), {{128 + 3 * 8, "05 32 40"}, {128 + 3 * 20, "05 30 20 E0 21 10"}}));

    // A fresh receiver reading that image (a project opened again) writes it back the same.
    const TRawMemory memory = xif8.Memory().GetMemory();
    const TRawMemory snapshot = xif8.Memory().GetSnapshot();
    delete &xif8;
    TModule *copy = engine.AddModel(XIF8, 0x62);
    copy->Memory().RestoreImages(memory, snapshot);
    copy->LoadFromMemory();
    ASSERT_NO_THROW(copy->SaveToMemory());
    EXPECT_EQ(copy->Memory().GetMemory(), memory);
}

// The code slot of an own sensor holds that sensor's response time, then
// the address and Id that name the sensor: a change of the response time
// saves that byte alone, whatever the module holds after it, and a new main
// address names every sensor anew, address and Id together.
TEST(XIF8, AnOwnSensorsSlotSavesItsResponseTimeApartFromTheSensorsName)
{
    for (int s = 0; s < 8; ++s) {
        TKitEngine engine;
        auto &xif8 = dynamic_cast<TXIF8 &>(*engine.AddModel(XIF8, 0x40));
        xif8.SaveToMemory();
        TRawMemory image = xif8.Memory().GetMemory();
        const auto slot = static_cast<size_t>(128 + 3 * s);
        // Another address and Id than the encoder writes, in this slot and the next.
        for (size_t at : {slot, 128 + 3 * static_cast<size_t>((s + 1) % 8)}) {
            image[at + 1] = 0x22;
            image[at + 2] = 0x08;
        }
        xif8.Memory().RestoreImages(image, image);
        xif8.LoadFromMemory();

        xif8.Sensor(s)->SetResponseTime(2);
        xif8.SaveToMemory();
        TRawMemory expected = image;
        expected[slot] = 0x99;
        EXPECT_EQ(HexText(xif8.Memory().GetMemory()), HexText(expected)) << "sensor " << s + 1;

        xif8.SetMainAddress(0x41);
        xif8.SaveToMemory();
        for (int k = 0; k < 8; ++k) {
            const auto own = static_cast<size_t>(128 + 3 * k);
            expected[own + 1] = 0x41;
            expected[own + 2] = static_cast<std::uint8_t>(1u << k);
        }
        expected[253] = 0x41;
        EXPECT_EQ(HexText(xif8.Memory().GetMemory()), HexText(expected)) << "sensor " << s + 1;
    }
}

TEST(XIF8, FreeingALinkedModuleUnlinksItsSlot)
{
    TKitEngine engine;
    auto &xif8 = dynamic_cast<TXIF8 &>(*engine.AddModel(XIF8, 0x62));
    TModule *other = engine.AddModel(XBT8, 0x21);
    auto *button = dynamic_cast<TPushButton *>(other->Channels().GetItem(2));
    ASSERT_NE(button, nullptr);
    xif8.IrButtons().GetButton(8)->SetPushButton(button);
    xif8.IrButtons().GetButton(9)->SetPushButton(button);
    xif8.IrButtons().GetButton(9)->SetPushButton(nullptr);
    xif8.SaveToMemory();
    ASSERT_TRUE(ImageHas(xif8.Memory(), {{152, "05 21"}}));

    delete other; // leaves the engine, its channels go
    EXPECT_EQ(xif8.IrButtons().GetButton(8)->GetPushButton(), nullptr);
    xif8.SaveToMemory();
    EXPECT_TRUE(ImageHas(xif8.Memory(), {{152, "FF FF FF FF FF FF"}}));

    // A module dropped from the project without being freed unlinks too.
    TModule *third = engine.AddModel(XBT8, 0x22);
    xif8.IrButtons().GetButton(8)->SetPushButton(dynamic_cast<TPushButton *>(third->Channels().GetItem(0)));
    xif8.DropReferencesTo(*third);
    EXPECT_EQ(xif8.IrButtons().GetButton(8)->GetPushButton(), nullptr);
}

TEST(XIF8, FreeingTheReceiverFirstLeavesTheButtonsAlone)
{
    TKitEngine engine;
    TModule *other = engine.AddModel(XBT8, 0x21);
    auto *xif8 = dynamic_cast<TXIF8 *>(engine.AddModel(XIF8, 0x62));
    xif8->IrButtons().GetButton(8)->SetPushButton(dynamic_cast<TPushButton *>(other->Channels().GetItem(0)));
    delete xif8;
    delete other; // must not reach the freed receiver
    SUCCEED();
}

} // namespace

} // namespace
} // namespace infrared_receiver_test
