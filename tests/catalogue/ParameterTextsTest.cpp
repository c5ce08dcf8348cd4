/*
 * Checks the French texts that parameter values are shown as, and the conversion from delay codes
 * to seconds behind some of them. Most cases sit in one table, where each row becomes a separate
 * parameterized test that formats a kind and a value with no module and compares the result with
 * the expected text. The plain tests after it call the smaller formatters and conversions
 * directly, with missing palettes, negative codes and numbers past the end of a range. No state is
 * shared between tests, so rows and tests can be added in any order.
 */
#include "catalogue/ParameterTexts.h"

#include <gtest/gtest.h>

namespace parameter_texts_test {
namespace {

namespace {

// One row of the table: the kind selects how Value is read, so the same number can give different
// texts. For example, 120 is "2min" as a delay, while 0x85 is "5min" as a dim time.
struct TValueTextCase
{
    TBrindoActionParameterType Kind;
    int Value;
    // Held as UTF-8 because of the accented letters, so it has to be decoded with fromUtf8 before
    // it is compared.
    const char *Text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TValueTextCase. Without it a failing row would be reported as raw bytes.
void PrintTo(const TValueTextCase &c, std::ostream *os)
{
    *os << "kind " << int(c.Kind) << " value " << c.Value;
}

class ParameterValueTextTest : public ::testing::TestWithParam<TValueTextCase>
{
};

// The delay rows sit where the step size changes. Codes up to 120 are seconds, then steps of 15 s
// lead to 132 (120 + 12 * 15 = 300 s, 5min), and steps of 30 s lead to 182 (300 + 50 * 30 = 1800
// s, 30min). Blind delays follow the same scale but stay at 14min from code 150 on.
TEST_P(ParameterValueTextTest, FormatsWithoutModule)
{
    const TValueTextCase &c = GetParam();
    EXPECT_EQ(FormatParameterValue(c.Kind, c.Value, nullptr), QString::fromUtf8(c.Text));
}

// Every boundary of the delay scales and the examples of each kind.
const TValueTextCase ValueTextCases[] = {
    {vtDelayTime, 0, "0s (aucun)"},
    {vtDelayTime, 1, "1s"},
    {vtDelayTime, 60, "1min"},
    {vtDelayTime, 90, "1min30s"},
    {vtDelayTime, 119, "1min59s"},
    {vtDelayTime, 120, "2min"},
    {vtDelayTime, 121, "2min15s"},
    {vtDelayTime, 131, "4min45s"},
    {vtDelayTime, 132, "5min"},
    {vtDelayTime, 133, "5min30s"},
    {vtDelayTime, 181, "29min30s"},
    {vtDelayTime, 182, "30min"},
    {vtDelayTime, 211, "59min"},
    {vtDelayTime, 212, "1h"},
    {vtDelayTime, 213, "1h15min"},
    {vtDelayTime, 227, "4h45min"},
    {vtDelayTime, 228, "5h"},
    {vtDelayTime, 229, "5h30min"},
    {vtDelayTime, 238, "10h"},
    {vtDelayTime, 239, "11h"},
    {vtDelayTime, 251, "23h"},
    {vtDelayTime, 252, "1d"},
    {vtDelayTime, 253, "2d"},
    {vtDelayTime, 254, "3d"},
    {vtDelayTime, 255, "Continu"},
    {vtDelayTime, 300, "Continu"},
    {vtDelayTimeBlind, 0, "0s (aucun)"},
    {vtDelayTimeBlind, 45, "45s"},
    {vtDelayTimeBlind, 119, "1min59s"},
    {vtDelayTimeBlind, 120, "2min"},
    {vtDelayTimeBlind, 131, "4min45s"},
    {vtDelayTimeBlind, 132, "5min"},
    {vtDelayTimeBlind, 149, "13min30s"},
    {vtDelayTimeBlind, 150, "14min"},
    {vtDelayTimeBlind, 200, "14min"},
    {vtDelayTimeBlind, 255, "14min"},
    {vtDelayTimeMS, 0, "0 ms"},
    {vtDelayTimeMS, 25, "250 ms"},
    {vtDelayTimeMS, 255, "2550 ms"},
    {vtPercentage, 0, "0%"},
    {vtPercentage, 55, "55%"},
    {vtPercentage, 100, "100%"},
    {vtShutterPercentage, 0, "0% (compl. monté)"},
    {vtShutterPercentage, 1, "1%"},
    {vtShutterPercentage, 99, "99%"},
    {vtShutterPercentage, 100, "100% (compl. descendu)"},
    {vtAtmosphericDimTime, 0, "Temps de variation le plus vite"},
    {vtAtmosphericDimTime, 127, "Temps de variation le plus vite"},
    {vtAtmosphericDimTime, 128, "Temps de variation le plus vite"},
    {vtAtmosphericDimTime, 255, "Temps de variation le plus vite"},
    {vtAtmosphericDimTime, 1, "1s"},
    {vtAtmosphericDimTime, 5, "5s"},
    {vtAtmosphericDimTime, 126, "126s"},
    {vtAtmosphericDimTime, 0x81, "1min"},
    {vtAtmosphericDimTime, 0x85, "5min"},
    {vtAtmosphericDimTime, 0xFE, "126min"},
    {vtAlarmSunriseSunset, 0, "Alerte 1"},
    {vtAlarmSunriseSunset, 1, "Alerte 2"},
    {vtAlarmSunriseSunset, 2, "Lever du soleil"},
    {vtAlarmSunriseSunset, 3, "Coucher du soleil"},
    {vtAlarmSunriseSunset, 4, ""},
    {vtAlarmSunriseSunset, 255, ""},
    {vtSleepTime, 0, "Pas d'action"},
    {vtSleepTime, 1, "Jusqu'à l'étape de programme suivante"},
    {vtSleepTime, 2, "Temps de sommeil par défaut"},
    {vtSleepTime, 3, ""},
    {vtEdge, 0, "Désactivé"},
    {vtEdge, 1, "Gauche"},
    {vtEdge, 5, "Gauche/Droite"},
    {vtEdge, 8, "En bas"},
    {vtEdge, 15, "Gauche/Haut/Droite/En bas"},
    {vtEdge, 0xF0, "Désactivé"},
    {vtEdge, 0xF6, "Haut/Droite"},
    {vtPage, 0x80, "Tout"},
    {vtPage, 0xFF, "Tout"},
    {vtPage, 0x0F, "Page 1"},
    {vtPage, 0x2F, "Page 3"},
    {vtPage, 0x70, "Page 8"},
    {vtBPCColorNumber, 0, "Éteindre"},
    {vtBPCColorNumber, 0xE0, "Éteindre"},
    {vtBPCColorNumber, 0x5F, "Pas de rétroaction"},
    {vtBPCColorNumber, 4, "Couleur 5"},
    {vtBPCColorNumber, 0x84, "Couleur 5"},
    {vtBPCColorNumberFeedback, 30, "Couleur 31"},
    {vtBPCColorNumberFeedback, 31, "Pas de rétroaction"},
    {vtBPCPriority, 0x00, ""},
    {vtBPCPriority, 0x20, "Priorité basse"},
    {vtBPCPriority, 0x40, "Priorité moyenne"},
    {vtBPCPriority, 0x7F, "Priorité haute"},
    {vtBPCBlink, 0x7F, "Désactivé"},
    {vtBPCBlink, 0x80, "Activé"},
    {vtUnlockKeyPressPage_KeyPress, 0x7F, "Non"},
    {vtUnlockKeyPressPage_KeyPress, 0x80, "Oui"},
    // Composite kinds are taken apart by their callers; alone they have no text.
    {vtNone, 5, ""},
    {vtColorNumberPriorityBlink, 0x45, ""},
    {vtColorNumberPriorityBlinkFeedback, 0x45, ""},
    {vtPageEdge, 0x2F, ""},
    {vtUnlockKeyPressPage, 0x82, ""},
    {vtTopEdge, 1, ""},
    {vtColorTimer, 1, ""},
};

// Several kinds pack their value into bits. An edge uses the low four bits, so 0xF6 leaves 6 = 2 +
// 4, "Haut/Droite". A page is the high four bits plus one, so 0x2F is "Page 3", and the rows with
// the top bit set read "Tout".
INSTANTIATE_TEST_SUITE_P(Kinds, ParameterValueTextTest, ::testing::ValuesIn(ValueTextCases));

TEST(ParameterTexts, PriorityAndEnabledOfPlainNumbers)
{
    EXPECT_EQ(FormatPriority(0), QString());
    // Takes the bare level, not the packed byte of vtBPCPriority: 0x40 in the table is level 2
    // shifted left by five bits, and both give this text.
    EXPECT_EQ(FormatPriority(2), QString::fromUtf8("Priorité moyenne"));
    EXPECT_EQ(FormatPriority(4), QString());
    EXPECT_EQ(FormatEnabled(true), QString::fromUtf8("Activé"));
}

TEST(ParameterTexts, ColourNumbersWithoutPalette)
{
    EXPECT_EQ(FormatColourNumber(0), QString("Couleur 1"));
    EXPECT_EQ(FormatColourNumber(31), QString::fromUtf8("Pas de rétroaction"));
    // Number 31 is answered without a palette, so a null one is accepted here.
    EXPECT_EQ(FormatPaletteColour(nullptr, 31), QString::fromUtf8("Pas de rétroaction"));
}

TEST(ParameterTexts, DelayScaleIsIncreasingUpToThreeDays)
{
    int previous = 0;
    // Stops at 254 because 255 stands for "Continu" and has no place on the rising scale. As
    // previous starts at 0, code 1 must already give a positive time.
    for (int code = 1; code <= 254; ++code) {
        const int seconds = DelayCodeToSeconds(code);
        EXPECT_GT(seconds, previous) << "code " << code;
        previous = seconds;
    }
    EXPECT_EQ(DelayCodeToSeconds(254), 3 * 86400);
    EXPECT_EQ(DelayCodeToSeconds(0), 0);
    EXPECT_EQ(DelayCodeToSeconds(-5), 0);
    // 149 is the last code before the blind scale levels off, so both conversions still agree: 300
    // + 17 * 30 = 810 s.
    EXPECT_EQ(BlindDelayCodeToSeconds(149), DelayCodeToSeconds(149));
}

// Negative codes must take the same branch as code 0, in the normal and the blind formatter alike.
TEST(ParameterTexts, NegativeDelaysReadAsNone)
{
    EXPECT_EQ(FormatDelayCode(-1), QString("0s (aucun)"));
    EXPECT_EQ(FormatBlindDelay(-1), QString("0s (aucun)"));
}

} // namespace

} // namespace
} // namespace parameter_texts_test
