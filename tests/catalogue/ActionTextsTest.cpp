#include "CatalogueTestModel.h"

#include "bus/Exception.h"
#include "catalogue/BrindoActions.h"
#include "catalogue/ParameterTexts.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "support/ScopedValue.h"

#include <gtest/gtest.h>

namespace action_texts_test {
namespace {

namespace {

QString PaletteNameForTest(const TModule &module, int colour)
{
    return QStringLiteral("%1 teinte %2").arg(module.GetCaption()).arg(colour);
}

QString PageNameForTest(int pageCode)
{
    return QStringLiteral("Page nommée %1").arg(pageCode);
}

// Installs the panel models' name sources for the time of a test.
class NameSources : public ::testing::Test
{
protected:
    void SetUp() override { panel.SetCaption(QStringLiteral("Salon")); }

    TCatalogueTestModule panel{XEG4, 0, {chPushButton}};

private:
    // GoogleTest builds a new fixture object for each TEST_F, so these two replacements last for
    // exactly one test and do not leak into the tests of other files that use the same globals.
    TScopedValue<TPaletteColourNameFunc> m_palette{PaletteColourNameFunc, &PaletteNameForTest};
    TScopedValue<TEdgeLitPageNameFunc> m_page{EdgeLitPageNameFunc, &PageNameForTest};
};

// The expected texts fit a colour number held in the low five bits: 0xE4 & 0x1F is 4, the same
// colour as 0x04, and 0x5F & 0x1F is 31, which stands for no feedback. The palette function
// receives the number counted from 0, whereas the fallback text counts from 1, hence "teinte 4"
// beside "Couleur 5".
TEST_F(NameSources, ColourNumbersUseThePaletteOfTheChannelsModule)
{
    TBrindoActionParameter colour(1, vtBPCColorNumber, QStringLiteral("Couleur"), QString(), 0);
    const TChannel *channel = panel.Channel(0);
    const struct
    {
        int Value;
        const char *WithChannel;
        const char *WithoutChannel;
    } cases[] = {
        {0x00, "Éteindre", "Éteindre"},
        {0x5F, "Pas de rétroaction", "Pas de rétroaction"},
        {0x04, "Salon teinte 4", "Couleur 5"},
        {0xE4, "Salon teinte 4", "Couleur 5"},
    };
    for (const auto &c : cases) {
        colour.Value = c.Value;
        EXPECT_EQ(GetParameterValueText(channel, colour), QString::fromUtf8(c.WithChannel)) << c.Value;
        EXPECT_EQ(GetParameterValueText(nullptr, colour), QString::fromUtf8(c.WithoutChannel)) << c.Value;
    }
    // This function takes the bare colour number, so 31 is passed directly and gives the text that
    // 0x5F gave above.
    EXPECT_EQ(FormatPaletteColour(&panel, 31), QString::fromUtf8("Pas de rétroaction"));
}

TEST_F(NameSources, UnlockPagesArePlainNumbersOnAModuleAndNamesWithoutOne)
{
    TBrindoActionParameter page(1, vtUnlockKeyPressPage_Page, QStringLiteral("Page"), QString(), 0);
    page.Value = 0x83; // unlock on key press, page 3
    EXPECT_EQ(GetParameterValueText(panel.Channel(0), page), QString("Page 3"));
    EXPECT_EQ(GetParameterValueText(nullptr, page), QString::fromUtf8("Page nommée 3"));
    // Page 31 is an ordinary page here, unlike colour 31, which has a text of its own. The number
    // is shown as stored, without adding 1.
    page.Value = 0x1F;
    EXPECT_EQ(GetParameterValueText(panel.Channel(0), page), QString("Page 31"));
}

TEST(ActionTexts, OtherKindsIgnoreTheChannel)
{
    TCatalogueTestModule relays{XRL4, 0, {chRelay}};
    // The last argument is the default and also the starting value, so 90 seconds is formatted
    // without setting Value first.
    TBrindoActionParameter delay(1, vtDelayTime, QStringLiteral("Temps"), QString(), 90);
    EXPECT_EQ(GetParameterValueText(relays.Channel(0), delay), QString("1min30s"));
    EXPECT_EQ(GetParameterValueText(nullptr, delay), QString("1min30s"));
}

TEST(ActionTexts, ChannelActionTextIsTheFullNumberAndNameOfItsMap)
{
    TCatalogueTestModule buttons{XBT8B, 0x1000, {chPushButton}};
    TCatalogueTestModule relays{XRL4, 0, {chRelay, chRelay}};
    // The code is looked up, not written out, because it depends on module type and build. A
    // result of -1 would mean that the module does not offer the map, and the action added below
    // would then be meaningless.
    const int code = GetActionCode(relays, 101);
    ASSERT_GE(code, 0);
    TChannelAction *action = relays.Channel(1)->Actions().Add(buttons.Channel(0), code);
    ASSERT_NE(action, nullptr);
    // Gives the action a parameter value to show that the text leaves it out and consists of the
    // map's number and name alone.
    action->SetParam(0, 7);
    const QString text = GetChannelActionText(*action);
    EXPECT_EQ(text, QStringLiteral("101. ") + ActionsLoader->GetActionMap(101)->Name);
    EXPECT_EQ(text, QString("101. Allumer"));
}

TEST(ActionTexts, UnknownCodeRaisesTheCatalogueMessage)
{
    TCatalogueTestModule buttons{XBT8B, 0x1000, {chPushButton}};
    TCatalogueTestModule relays{XRL4, 0, {chRelay, chRelay}};
    // Add accepts a code the catalogue does not know; the lookup happens only when the text is
    // requested. The message counts channels from 1, so Channel(1) is reported as channel 2.
    TChannelAction *action = relays.Channel(1)->Actions().Add(buttons.Channel(0), 200);
    ASSERT_NE(action, nullptr);
    try {
        GetChannelActionText(*action);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QString("Could not get action 200 for channel 2 in module XRL4."));
    }
}

} // namespace

} // namespace
} // namespace action_texts_test
