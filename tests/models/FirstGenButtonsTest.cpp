// The first-generation push-button and input modules: button blocks, type
// answers, and the encoder that cannot store a disabled button.

#include "ModelKit.h"

#include "core/Frame.h"
#include "core/ModuleFactory.h"
#include "core/PushButton.h"
#include "models/FirstGenButtons.h"

#include <gtest/gtest.h>

namespace first_gen_buttons_test {
namespace {

using namespace kit;

namespace {

// Shared by both fillers below: the loop bound comes from the module itself, so eight or six
// buttons need no separate code. The reference cast throws std::bad_cast if the module is not a
// TXBT.
void FillButtons(TModule &module, const Initiators &)
{
    auto &buttons = dynamic_cast<TXBT &>(module);
    for (int i = 0; i < buttons.GetButtonCount(); ++i) {
        // One character longer than a block holds: "Entrée n°1 salon" has 16, so "Entrée n°1 salo"
        // is kept. The accented letter and the degree sign also exercise characters outside ASCII.
        buttons.Button(i)->SetCaption(QStringLiteral("Entrée n°%1 salon").arg(i + 1));
        // Stays within levels 0 to 3, repeating from the fifth button on. Level 4 means disabled
        // and would make SaveToMemory throw.
        buttons.Button(i)->SetResponseTime(static_cast<std::uint8_t>(i % 4));
    }
}

} // namespace

// The macro supplies the parameter names module and initiators used in the body.
MODEL_FILLER(XBT8)
{
    FillButtons(module, initiators);
}

MODEL_FILLER(XDI6)
{
    FillButtons(module, initiators);
}

namespace {

// The address set here is the one the tests expect on each button and put into their frames, so
// the values must change together.
template <typename T>
std::unique_ptr<T> Make()
{
    auto module = std::make_unique<T>();
    module->SetMainAddress(0x12);
    return module;
}

TEST(FirstGenButtons, ChannelsAndImageSizes)
{
    struct Case
    {
        std::unique_ptr<TXBT> module;
        int buttons;
        int size;
    };
    // Each button takes a 16-byte block: 8 * 16 = 128 and 6 * 16 = 96.
    Case cases[] = {{Make<TXBT8>(), 8, 128}, {Make<TXDI6>(), 6, 96}};
    for (const Case &c : cases) {
        TXBT &m = *c.module;
        EXPECT_EQ(m.GetButtonCount(), c.buttons);
        EXPECT_EQ(m.Channels().GetCount(), c.buttons);
        EXPECT_EQ(m.Memory().GetSize(), c.size);
        m.SetBuild(0x1234);
        EXPECT_EQ(m.Memory().GetSize(), c.size) << "the size does not follow the build";
        for (int i = 0; i < c.buttons; ++i) {
            const TPushButton *button = m.Button(i);
            // Ids are single bits while channel indexes count from 1: the third button (i = 2) has
            // id 4 and channel 3.
            EXPECT_EQ(button->GetId(), 1u << i);
            EXPECT_EQ(button->GetChannelIdx(), i + 1);
            EXPECT_EQ(button->GetCaptionSize(), 15);
            EXPECT_EQ(button->GetAddress(), 0x12);
            EXPECT_EQ(button->GetActionType(), TActionTypes{atInitiator});
            EXPECT_EQ(button->GetCaption(), QStringLiteral("Bouton %1").arg(i + 1));
            EXPECT_EQ(button->GetResponseTime(), 0);
        }
        EXPECT_FALSE(m.GetDynamicAddress());
    }
}

TEST(FirstGenButtons, ButtonBlocksAsStored)
{
    auto module = Make<TXBT8>();
    module->Button(0)->SetCaption(QStringLiteral("Porte d'entrée 1")); // 16 characters: cut to 15
    module->Button(2)->SetResponseTime(3);
    module->Button(7)->SetCaption(QStringLiteral("Cave"));
    module->Button(7)->SetResponseTime(1);
    EXPECT_EQ(module->Button(0)->GetCaption(), QStringLiteral("Porte d'entrée "));
    module->SaveToMemory();
    // Block n starts at 16 * n: 15 caption bytes padded with FF, then the response-time byte.
    // Button 2 therefore has its time at 2 * 16 + 15 = 47. Here level 0 is stored as 05, level 1
    // as 4C and level 3 as E0.
    EXPECT_TRUE(ImageHas(module->Memory(), {
                                               {0, "50 6F 72 74 65 20 64 27 65 6E 74 72 E9 65 20 05"},
                                               {16, "42 6F 75 74 6F 6E 20 32 FF FF FF FF FF FF FF 05"},
                                               {47, "E0"},
                                               {112, "43 61 76 65 FF FF FF FF FF FF FF FF FF FF FF 4C"},
                                           }));

    // Read back: an erased block and a block starting with 0x00 give the
    // default caption; an unknown response-time byte level 0.
    auto copy = Make<TXBT8>();
    module->Memory().CopyTo(copy->Memory());
    // Offsets 32 and 48 start the blocks of buttons 2 and 3. The 41 42 behind each first byte is
    // readable text, so the default captions show that the first byte alone decides.
    PutRows(copy->Memory(), {{32, "FF 41 42"}, {47, "33"}, {48, "00 41 42"}, {63, "33"}});
    copy->LoadFromMemory();
    EXPECT_EQ(copy->Button(0)->GetCaption(), QStringLiteral("Porte d'entrée "));
    EXPECT_EQ(copy->Button(2)->GetCaption(), QStringLiteral("Bouton 3"));
    EXPECT_EQ(copy->Button(2)->GetResponseTime(), 0);
    EXPECT_EQ(copy->Button(3)->GetCaption(), QStringLiteral("Bouton 4"));
    EXPECT_EQ(copy->Button(7)->GetCaption(), QStringLiteral("Cave"));
    EXPECT_EQ(copy->Button(7)->GetResponseTime(), 1);
}

TEST(FirstGenButtons, DisabledButtonCannotBeStoredAndTheImageStays)
{
    auto module = Make<TXDI6>();
    module->SaveToMemory();
    // Taken after a successful save, so the comparison at the end is against a complete image.
    const TRawMemory before = module->Memory().GetMemory();
    // This change must come before the disabled button in block order: a save that wrote block by
    // block would already have altered block 0 when button 4 fails.
    module->Button(0)->SetCaption(QStringLiteral("Changé"));
    module->Button(4)->SetResponseTime(4);
    try {
        module->SaveToMemory();
        // Reached only if nothing was thrown; FAIL also leaves the test, skipping the image
        // comparison.
        FAIL() << "a disabled button was stored";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("FormatResponseTime_Normal does not support Disabled!"));
    }
    EXPECT_EQ(module->Memory().GetMemory(), before) << "the first blocks were not stored halfway";
}

TEST(FirstGenButtons, BuildFromTheTypeAnswerOnlyWhenBothBytesArePresent)
{
    struct Case
    {
        std::initializer_list<std::uint8_t> data;
        int build;
    };
    const Case cases[] = {
        {{0xFF, 0x01, 0x12, 0x34, 0x00}, 0x0777},        // five bytes: the build is kept
        {{0xFF, 0x01, 0x12, 0x34, 0x00, 0x14}, 0x0777},  // d6 missing: short as well
        {{0xFF, 0x01, 0x12, 0x34, 0x00, 0x14, 0x05}, 0x1405},
        {{0xFF, 0x01, 0x12, 0x34, 0x00, 0x14, 0x06, 0x01}, 0x1406},
    };
    for (const Case &c : cases) {
        auto module = Make<TXBT8>();
        // A starting build that no case's data contains, so a kept build can be told from one read
        // out of the answer.
        module->SetBuild(0x0777);
        // The build is data bytes 5 and 6, high byte first: 0x14 and 0x05 give 0x1405. With only
        // six bytes present, reading on into the filler would give 0x1477 instead of keeping
        // 0x0777.
        TPacket packet = MakeFrame(ppLow, 0x12, c.data);
        // Bytes past the data length that a careless handler would read.
        for (int i = packet.GetDataSize(); i < TPacket::MaxDataSize; ++i)
            packet.Frame()[4 + i] = 0x77;
        module->DispatchPacket(packet);
        EXPECT_EQ(module->GetBuild(), c.build) << c.data.size() << " data bytes";
        // Bytes 2 and 3 hold 0x12 and 0x34 in every case, so a handler that took them as the
        // serial would leave it nonzero.
        EXPECT_EQ(module->GetSerial(), 0) << "the serial number is not read";
    }
}

TEST(FirstGenButtons, FactoryGivesTheModelClasses)
{
    // A null module fails as well, because dynamic_cast of a null pointer gives null.
    EXPECT_NE(dynamic_cast<TXBT8 *>(TModuleFactory::CreateModule(XBT8).get()), nullptr);
    EXPECT_NE(dynamic_cast<TXDI6 *>(TModuleFactory::CreateModule(XDI6).get()), nullptr);
}

} // namespace

} // namespace
} // namespace first_gen_buttons_test
