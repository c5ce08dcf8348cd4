// Channel state texts, action descriptions and action texts, and the
// response-time choices.

#include "app/project/ChannelTexts.h"
#include "catalogue/BrindoActions.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInterfaces.h"
#include "core/PowerSettings.h"
#include "models/Relay.h"

#include <gtest/gtest.h>
#include <memory>

namespace channel_texts_test {
namespace {

namespace {

// Channels that report one capability each, as the models do.
class TLockedChannel : public TChannel, public ILockable
{
public:
    using TChannel::TChannel;
    // Fixed at true, so the two locked channels in the state test differ by their module's address
    // alone.
    bool GetLocked() const override { return true; }
};

class TOutputChannel : public TChannel, public IChannelState
{
public:
    using TChannel::TChannel;
    TChannelState State = csNormal;
    TChannelState GetChannelState() const override { return State; }
};

// State and Status feed the text separately: with State 0 the status and position are shown, while
// State 4 takes over and hides both.
class TBlindChannel : public TChannel, public IBlindState, public IBlindStatus, public IBlindPosition
{
public:
    using TChannel::TChannel;
    std::uint8_t State = 0;
    TBlindStatus Status = blHalt;
    int Position = 30;
    std::uint8_t GetBlindState() const override { return State; }
    TBlindStatus GetBlindStatus() const override { return Status; }
    int GetBlindPosition() const override { return Position; }
};

class TDimmerChannel : public TChannel, public IDimmerLevel
{
public:
    using TChannel::TChannel;
    int GetDimmerLevel() const override { return 55; }
};

class TTemperatureChannel : public TChannel, public ITemperatureReading
{
public:
    using TChannel::TChannel;
    // Shown as 21.5, since the state text rounds to one decimal.
    double GetTemperature() const override { return 21.46; }
    bool HasTemperature() const override { return true; }
};

class TButtonChannel : public TChannel, public IButtonStatus
{
public:
    using TChannel::TChannel;
    TPushButtonStatus GetButtonStatus() const override { return bsLongPressed; }
};

// The settings live inside the channel, so the returned pointer is valid as long as the channel
// is, and CreatePowerSettings has nothing to create. HasPowerSettings is true throughout, which
// leaves the values in Settings to decide between the counter texts.
class TCounterChannel : public TChannel, public IPowerSettings
{
public:
    using TChannel::TChannel;
    TPowerSettings Settings;
    TPowerSettings *GetPowerSettings() override { return &Settings; }
    bool HasPowerSettings() const override { return true; }
    void CreatePowerSettings() override {}
};

std::unique_ptr<TModule> Module(TModuleType type, const char *addresses)
{
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    module->Addresses().SetText(QString::fromLatin1(addresses));
    return module;
}

TEST(ChannelTexts, StateTextTakesTheFirstRuleThatApplies)
{
    // The modules are declared before the channels that point into their channel lists, so they
    // are destroyed after them.
    auto online = Module(XBT8, "10");
    auto unaddressed = Module(XBT8, "FF");
    TChannels *on = &online->Channels();

    // GetLocked is true here too, yet the expected text is empty: the module with address FF makes
    // the channel disabled, and that is decided before the lock.
    TLockedChannel lockedOff(&unaddressed->Channels(), 1, chRelay);
    TLockedChannel locked(on, 1, chRelay);
    TOutputChannel forced(on, 1, chRelay);
    forced.State = csForcedOn;
    TOutputChannel normalOutput(on, 1, chDimmer);
    TBlindChannel stopped(on, 1, chBlindV2);
    TBlindChannel forcedDown(on, 1, chBlindV2);
    forcedDown.State = 4;
    TDimmerChannel dimmer(on, 1, chDimmer);
    TTemperatureChannel sensor(on, 1, chSensor);
    TButtonChannel button(on, 1, chPushButton);
    TCounterChannel counter(on, 1, chXSIGeneric);
    counter.Settings.Pulses = 10;
    counter.Settings.Energy = 12.5;
    // A power of -3 is shown as "<3.00 W": the minus sign becomes the leading < and the magnitude
    // gets two decimals.
    counter.Settings.Power = -3;
    counter.Settings.HasSynchronized = true;
    // Has the same pulses and energy as counter, but HasSynchronized keeps its default, so a dash
    // stands in place of the values.
    TCounterChannel silentCounter(on, 1, chXSIGeneric);
    silentCounter.Settings.Pulses = 10;
    silentCounter.Settings.Energy = 12.5;
    // All settings keep their defaults. The text is empty rather than a dash, so the check for
    // pulses has to come before the one for synchronization.
    TCounterChannel idleCounter(on, 1, chXSIGeneric);
    TRelay relay(on, 1);
    TChannel plain(on, 1, chPushButton);

    struct Case
    {
        const char *Name;
        const TChannel *Channel;
        QString Text;
    };
    const Case cases[] = {
        {"a disabled locked channel", &lockedOff, ""},
        {"locked", &locked, "Verrouillé"},
        {"forced output", &forced, "Allumage forcée"},
        {"normal output without status", &normalOutput, ""},
        {"blind stopped at 30 percent", &stopped, "Arrêt (30%)"},
        {"blind forced down", &forcedDown, "Descente forcée"},
        {"dimmer", &dimmer, "55%"},
        {"temperature", &sensor, "21.5 °C"},
        {"button", &button, "Pression+"},
        {"counting input", &counter, "12.50 kWh | <3.00 W"},
        {"counting input whose module never reported", &silentCounter, "-"},
        {"input without pulses", &idleCounter, ""},
        {"relay", &relay, "Éteindre"},
        {"nothing applies", &plain, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChannelStateText(c.Channel).toStdString(), c.Text.toStdString()) << c.Name;
}

TEST(ChannelTexts, ResponseTimeItems)
{
    auto module = Module(XBT8, "10");
    TChannel normal(&module->Channels(), 1, chPushButton);
    TChannel virtualChannel(&module->Channels(), 1, chPushButton);
    virtualChannel.SetOptions({coVirtual});
    // The leftover entry shows that the list is replaced, not added to; the later calls pass the
    // filled list again and rely on the same.
    QStringList items{"old"};
    FillResponseTimeItems(&normal, items, false);
    EXPECT_EQ(items, (QStringList{"Immédiat", "1s", "2s", "3s"}));
    FillResponseTimeItems(&normal, items, true);
    EXPECT_EQ(items, (QStringList{"Immédiat", "1s", "2s", "3s", "Désactivé"}));
    FillResponseTimeItems(&virtualChannel, items, true);
    EXPECT_EQ(items, (QStringList{"Immédiat", "Désactivé"}));
}

TEST(ChannelTexts, WrappingAndPlaceholders)
{
    // This makes 126 characters against a limit of 100. The one space is at index 95 and the break
    // goes behind it, so the space stays at the end of the first line.
    const QString longTitle = QString(95, QLatin1Char('a')) + QStringLiteral(" ") + QString(30, QLatin1Char('b'));
    EXPECT_EQ(WrapTextAtSpaces(longTitle, 100),
              QString(95, QLatin1Char('a')) + QStringLiteral(" \r\n") + QString(30, QLatin1Char('b')));
    EXPECT_EQ(WrapTextAtSpaces(QStringLiteral("short title"), 100), QStringLiteral("short title"));
    const QString word = QString(120, QLatin1Char('w'));
    EXPECT_EQ(WrapTextAtSpaces(word, 100), word);

    const QStringList arguments{"Lampe", "Bouton", "5", "6", "7"};
    struct Case
    {
        const char *Template;
        const char *Text;
    };
    // Plain %s and %d take the next argument in turn, %1:s picks one by its index from 0, and %%
    // gives a single percent sign. What cannot be filled stays as written: a lone % at the end, an
    // unknown letter as in %x, and the sixth placeholder when there are five arguments.
    const Case cases[] = {
        {"Allumer", "Allumer"},
        {"%s depuis %s: %d", "Lampe depuis Bouton: 5"},
        {"%1:s et %0:s", "Bouton et Lampe"},
        {"Niveau 40%", "Niveau 40%"},
        {"50%% de %s", "50% de Lampe"},
        {"%s %s %d %d %d %s", "Lampe Bouton 5 6 7 %s"},
        {"%x reste", "%x reste"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillPlaceholders(QString::fromUtf8(c.Template), arguments), QString::fromUtf8(c.Text)) << c.Template;
}

// Finds a map by a property instead of a fixed number, so the callers do not depend on particular
// catalogue entries. Null means that no map matches, hence the ASSERT_NE before the result is
// used.
const TBrindoActionMap *FirstMap(const std::function<bool(const TBrindoActionMap &)> &match)
{
    for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps())
        if (match(*map))
            return map;
    return nullptr;
}

bool HasParameterKind(const TBrindoActionMap &map, TBrindoActionParameterType kind)
{
    for (const TBrindoActionParameter *parameter : map.Parameters)
        if (parameter->ParameterType == kind)
            return true;
    return false;
}

TEST(ChannelTexts, DescriptionsListTheParametersAndGiveTheirValuesBack)
{
    // Without parameters the description is the heading alone, and the values 1, 2 and 3 leave no
    // trace.
    const TBrindoActionMap *bare = FirstMap([](const TBrindoActionMap &m) { return m.Parameters.GetCount() == 0; });
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(FormatActionDescription(*bare, 1, 2, 3, nullptr),
              QStringLiteral("%1. %2").arg(bare->GetFullNumber()).arg(bare->Name));

    const TBrindoActionMap *withParameters =
        FirstMap([](const TBrindoActionMap &m) { return m.Parameters.GetCount() >= 2; });
    ASSERT_NE(withParameters, nullptr);
    std::vector<int> before;
    // Value sits in the shared catalogue entry and can be written even through a const map. The
    // marker 77 differs from the 5, 6 and 7 passed below, so a description that left its arguments
    // behind would make before and after differ.
    for (TBrindoActionParameter *parameter : withParameters->Parameters) {
        parameter->Value = 77;
        before.push_back(parameter->Value);
    }
    const QString text = FormatActionDescription(*withParameters, 5, 6, 7, nullptr);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n") + withParameters->Parameters.GetItem(0)->Name + QStringLiteral(": ")))
        << text.toStdString();
    EXPECT_FALSE(text.endsWith(QStringLiteral("\r\n")));
    std::vector<int> after;
    for (const TBrindoActionParameter *parameter : withParameters->Parameters)
        after.push_back(parameter->Value);
    EXPECT_EQ(after, before);

    // Packed parameters are shown as their parts.
    const TBrindoActionMap *colour =
        FirstMap([](const TBrindoActionMap &m) { return HasParameterKind(m, vtColorNumberPriorityBlink); });
    ASSERT_NE(colour, nullptr);
    const QString colourText = FormatActionDescription(*colour, 0, 0, 0, nullptr);
    // indexOf gives -1 for a missing label, so blink >= 0 together with the rising chain proves
    // that all three lines exist and stand in this order. The leading line break ties each label
    // to the start of a line.
    const qsizetype blink = colourText.indexOf(QStringLiteral("\r\nClignoter: "));
    const qsizetype priority = colourText.indexOf(QStringLiteral("\r\nPriorité de la couleur: "));
    const qsizetype number = colourText.indexOf(QStringLiteral("\r\nCouleur: "));
    EXPECT_TRUE(blink >= 0 && blink < priority && priority < number) << colourText.toStdString();

    const TBrindoActionMap *pageEdge = FirstMap([](const TBrindoActionMap &m) { return HasParameterKind(m, vtPageEdge); });
    ASSERT_NE(pageEdge, nullptr);
    auto buttons = Module(XBT8, "10");
    EXPECT_TRUE(FormatActionDescription(*pageEdge, 0, 0, 0, nullptr).contains(QStringLiteral("\r\nPage: ")));
    // The label of the same parameter depends on the channel: Page with none, Côté with a button
    // channel.
    const QString onButtons = FormatActionDescription(*pageEdge, 0, 0, 0, buttons->Channels().GetItem(0));
    EXPECT_TRUE(onButtons.contains(QStringLiteral("\r\nCôté: ")));
    EXPECT_FALSE(onButtons.contains(QStringLiteral("\r\nPage: ")));
}

// The action text of the views: the catalogue name's own placeholders take
// the captions and parameters; a unit added behind the name stays text, even
// one that holds "%".
TEST(ChannelTexts, ActionTextKeepsAnAddedUnitAsText)
{
    auto buttons = Module(XBT8, "10");
    auto analog = Module(XAI4, "20");
    // The sensor-mode action of the analog input.
    std::optional<TBrindoAction> modeAction;
    for (const TBrindoAction &action : ActionsLoader->GetModuleTypeActions(XAI4))
        if (action.Map->GetFullNumber() == 140 && action.ChannelType == chAnalogIn)
            modeAction = action;
    ASSERT_TRUE(modeAction.has_value());
    // Set before the action is added, since a module's build can leave no place for an action, as
    // the ActionsNotAdded test shows.
    analog->SetBuild(modeAction->MinBuild);
    TChannel input(&analog->Channels(), 1, chAnalogIn);
    input.SetActionType({atSubject});
    TChannelAction *action = input.Actions().Add(buttons->Channels().GetItem(0), modeAction->Code);
    ASSERT_NE(action, nullptr);
    action->SetParam(0, 9);

    // Taken before the hook below is installed, this is the baseline: the subject's caption comes
    // first, then the button's, then parameter 0 as 9 and the two unset parameters as 0.
    const QString plain = FormatActionViewText(*action);
    EXPECT_EQ(plain, QStringLiteral("140. ") + FillPlaceholders(modeAction->Map->Name,
                                                                 {input.GetFullCaption(),
                                                                  buttons->Channels().GetItem(0)->GetFullCaption(),
                                                                  "9", "0", "0"}));
    // The hook outlasts this test unless replaced, and the lambda holds input by reference, so the
    // previous hook has to be put back before input goes out of scope. The checks in between are
    // EXPECT ones, which do not return early and skip that step.
    const TAnalogModeThresholdText previous =
        SetAnalogModeThresholdText([&](const TChannel &channel, int mode) {
            return &channel == &input && mode == 1 ? QStringLiteral("50 %s%d%") : QString();
        });
    // The display name keeps the catalogue's placeholders unfilled. The view text fills them first
    // and appends the unit afterwards; the other order would replace the %s and %d inside the
    // unit.
    EXPECT_EQ(GetActionDisplayName(*modeAction->Map, &input), modeAction->Map->Name + QStringLiteral(" (50 %s%d%)"));
    EXPECT_EQ(FormatActionViewText(*action), plain + QStringLiteral(" (50 %s%d%)"));
    EXPECT_TRUE(FormatActionDescription(*modeAction->Map, 0, 0, 0, &input).contains(QStringLiteral("(50 %s%d%)")));
    SetAnalogModeThresholdText(previous);
    input.Actions().Clear();
}

} // namespace

// The one message of a command that added many actions: each one left out,
// with why (a full table, or no table of the module's build for it).
TEST(ActionsNotAdded, EachLineSaysWhy)
{
    const std::unique_ptr<TModule> buttons = TModuleFactory::CreateModule(XBT8);
    buttons->SetMainAddress(0x01);
    const std::unique_ptr<TModule> relay = TModuleFactory::CreateModule(XRL1);
    relay->SetMainAddress(0x30);
    relay->SetBuild(1900); // a layout that keeps no actions
    TChannel *subject = relay->Channels().GetItem(0);
    TChannel *button = buttons->Channels().GetItem(0);
    std::vector<TActionLeftOut> leftOut;
    // A refusal shows in two ways: the call returns null and appends an entry with the reason to
    // the list, while the channel's action count stays at 0.
    EXPECT_EQ(subject->Actions().AddIfRoom(button, 1, {}, &leftOut), nullptr);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].Room, arNoPlace);
    EXPECT_EQ(subject->Actions().GetCount(), 0);
    // Entered by hand, so the wording for a full table can be checked without filling one.
    leftOut.push_back({button, subject, 0, {}, arTableFull});
    const QStringList lines = ActionsNotAddedText(leftOut, QString()).split(QLatin1Char('\n'));
    // One heading line plus a line for each of the two entries. The build is printed in
    // hexadecimal, 1900 = 0x076C, but the address in decimal, 0x30 = 48.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("ne peut pas la garder à sa version 076C"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("la table d'actions de 48. XRL1 est pleine"))) << lines[2].toStdString();
}

} // namespace
} // namespace channel_texts_test
