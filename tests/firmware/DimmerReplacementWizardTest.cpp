// The dimmer replacement wizard through the main window's command: the
// translation of the old dimmer's actions at the positions of its switches,
// the log, the caption, the memory write at Finish and the removal of the
// old dimmer by the main window; a conversion that runs once whatever Back
// does.

#include "FirmwareTesting.h"

#include "catalogue/ParameterTexts.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "firmware/DimmerConversion.h"
#include "firmware/DimmerReplacementWizard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

namespace dimmer_replacement_wizard_test {
namespace {

namespace {

// Drives the dimmer replacement wizard through real button clicks inside the main window's command
// and compares what it leaves behind with literal tables. The fixture builds a project with seven
// actions on the old dimmer, and a simulated bus that holds the new one. Each wizard test sets up
// the answers to the expected questions first, then passes a callback that walks the pages, and
// checks project, log and bus after the command returns. Actions are copied into plain records, so
// a whole list can be compared at once. The conversion table has a separate test without a window.
struct TActionFacts
{
    // Equality compares these pointers, not captions, so two channels with the same caption still
    // count as different.
    TChannel *Subject;
    TChannel *Initiator;
    int Code;
    std::array<int, 3> Params;
    bool operator==(const TActionFacts &) const = default;
};

// The test library prints records through this when a comparison fails. It reads both channels, so
// neither pointer may be null or stale by then.
std::ostream &operator<<(std::ostream &out, const TActionFacts &a)
{
    return out << "{" << a.Subject->GetFullCaption().toStdString() << " <- " << a.Initiator->GetFullCaption().toStdString()
               << ", code " << a.Code << ", " << a.Params[0] << "/" << a.Params[1] << "/" << a.Params[2] << "}";
}

class DimmerWizardTest : public FirmwareWindowTest
{
protected:
    DimmerWizardTest()
    {
        // The same four values as newDimmer gets below, so the bus and the project describe the
        // same module.
        AddSimModule(XDV1D, 0x11, 0x1111, newBuild);
        Connect();
        buttons = AddModule(XBT8, 0x20, 0x2020, 0x0100);
        relays = AddModule(XRL4, 0x21, 0x2121, 0x0100);
        oldDimmer = AddModule(XDV1, 0x10, 0x1010, 0x0900);
        oldDimmer->SetCaption(QStringLiteral("Hall"));
        newDimmer = AddModule(XDV1D, 0x11, 0x1111, newBuild);
        TChannel *dimmer = Channel(oldDimmer);
        // The dimmer is the subject of five actions and the initiator of two, seven in all. One
        // action in each role has code 8, which has no counterpart in the conversion; the other
        // codes do. Empty braces give three zero parameters.
        Add(dimmer, Button(0), 3, {9, 9, 9});
        Add(dimmer, Button(1), 8, {});
        Add(dimmer, Button(2), 7, {0x44, 1, 2});
        Add(dimmer, Button(3), 5, {});
        Add(dimmer, Button(4), 0, {1, 2, 3});
        Add(relays->Channels().GetItem(0), dimmer, 2, {9, 8, 7});
        Add(relays->Channels().GetItem(1), dimmer, 8, {1, 1, 1});
        // The comma keeps both calls inside the loop body. Saving every module here sets the state
        // from which the tests start, so that later changes come from the wizard.
        for (TModule *m : project().Modules())
            m->SaveToMemory(), m->Memory().TakeSnapshot();
    }

    static TChannel *Channel(TModule *module) { return module->Channels().GetItem(0); }
    TChannel *Button(int i) const { return buttons->Channels().GetItem(i); }
    // Returns void because a fatal assertion needs it. A failure leaves only this helper, and the
    // caller goes on.
    static void Add(TChannel *subject, TChannel *initiator, int code, std::array<int, 3> params)
    {
        TChannelAction *action = subject->Actions().Add(initiator, code);
        ASSERT_NE(action, nullptr);
        for (int p = 0; p < 3; ++p)
            action->SetParam(p, static_cast<std::uint8_t>(params[static_cast<size_t>(p)]));
    }
    // Keeps the order of the channel's list, so comparisons depend on it. The list holds actions
    // where the channel is the initiator as well as those where it is the subject.
    static std::vector<TActionFacts> Facts(TChannel *channel)
    {
        std::vector<TActionFacts> facts;
        for (int i = 0; i < channel->Actions().GetCount(); ++i) {
            const TChannelAction *a = channel->Actions().GetItem(i);
            facts.push_back({a->GetSubject(), a->GetInitiator(), a->GetActionCode(), {a->GetParam(0), a->GetParam(1), a->GetParam(2)}});
        }
        return facts;
    }
    // A hidden or disabled button would swallow the click unnoticed, so its state is checked
    // first. A failure ends this helper but not the page walk that called it.
    static void Click(QWizard &wizard, QWizard::WizardButton which)
    {
        QAbstractButton *button = wizard.button(which);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << which;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static constexpr int newBuild = 0x1600;
    TModule *buttons = nullptr;
    TModule *relays = nullptr;
    TModule *oldDimmer = nullptr;
    TModule *newDimmer = nullptr;
};

TEST(DimmerConversionTable, CodesAtEverySwitchPosition)
{
    EXPECT_EQ(DimmerTimeTable[6], 120);
    // These codes convert the same way at any switch position. Codes 8 to 11 are neither here nor
    // handled as code 3, so their expected result stays empty.
    const std::map<int, int> fixed{{0, 1}, {1, 6}, {2, 11}, {4, 32}, {5, 23}, {6, 26}, {7, 31}};
    const std::array<int, 8> byMode{16, 18, 29, 30, 33, 10, 5, 15};
    for (int time = 0; time < 16; ++time)
        for (int mode = 0; mode < 16; ++mode)
            for (int code = 0; code < 12; ++code) {
                SCOPED_TRACE(testing::Message() << "time " << time << " mode " << mode << " code " << code);
                std::optional<int> expected;
                // Only code 3 depends on the switches. Time 0 gives 0 in every mode; otherwise the
                // mode repeats after eight, so modes 7 and 15 both give 15.
                if (code == 3)
                    expected = time == 0 ? 0 : byMode[static_cast<size_t>(mode % 8)];
                else if (fixed.count(code))
                    expected = fixed.at(code);
                EXPECT_EQ(ConvertDimmerCode(code, time, mode), expected);
            }
}

TEST_F(DimmerWizardTest, ConvertsLogsWritesAndTheMainWindowRemovesTheOldDimmer)
{
    // One answer is enough, because going Back and forward must not ask again.
    ui.Answer(mrOk, QStringLiteral("Start conversion?"));
    QStringList log;
    QStringList defectiveChoices, replacementChoices;
    const int shown = OpenThrough<TDimmerReplacementWizard>("actDimmerReplacementWizard", [&](TDimmerReplacementWizard &wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("AssistantRemplacementVariateur"));
        EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Assistant de remplacement du module XDV1C -> XDV1D"));
        for (int i = 0; i < wizard.cbDefectiveModule->count(); ++i)
            defectiveChoices << wizard.cbDefectiveModule->itemText(i);
        for (int i = 0; i < wizard.cbReplacementModule->count(); ++i)
            replacementChoices << wizard.cbReplacementModule->itemText(i);
        wizard.cbTime->setCurrentIndex(6);
        wizard.cbMode->setCurrentIndex(7);
        // The first click reaches the choice of modules; the second asks the question and
        // converts.
        Click(wizard, QWizard::NextButton);
        Click(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard.currentId(), TDimmerReplacementWizard::WizComplete);
        EXPECT_EQ(wizard.currentPage()->subTitle(), QStringLiteral("Consulter les détaisl dans le journal de conversion"));
        // Copied out because the checks below run after the wizard has closed.
        log = wizard.memoLog->toPlainText().split(QLatin1Char('\n'));
        // Back and forward again: no second conversion, no second question.
        Click(wizard, QWizard::BackButton);
        Click(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard.memoLog->toPlainText().split(QLatin1Char('\n')), log);
        Click(wizard, QWizard::NextButton);
        EXPECT_TRUE(wizard.chkSynchronize->isChecked());
        EXPECT_TRUE(wizard.chkRemoveModule->isChecked());
        Click(wizard, QWizard::FinishButton);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(defectiveChoices, QStringList{QStringLiteral("10. Hall")});
    EXPECT_EQ(replacementChoices, QStringList{QStringLiteral("11. XDV1D")});

    TChannel *dimmer = Channel(newDimmer);
    // 120 is DimmerTimeTable[6]. For code 3 the old 9/9/9 is dropped and mode 7 picks 15. For code
    // 7 the first old parameter, 0x44, moves to third place and 1 and 2 are lost. Both actions
    // with code 8 are absent.
    const std::vector<TActionFacts> expected{
        {dimmer, Button(0), 15, {120, 120, 0}}, // code 3 at TIME 6, MODE 7
        {dimmer, Button(2), 31, {120, 0, 0x44}}, // code 7
        {dimmer, Button(3), 23, {120, 0, 0}},    // code 5
        {dimmer, Button(4), 1, {0, 0, 0}},       // code 0: the defaults
        {relays->Channels().GetItem(0), dimmer, 2, {9, 8, 7}}, // initiator: code and parameters kept
    };
    EXPECT_EQ(Facts(dimmer), expected);
    EXPECT_EQ(newDimmer->GetCaption(), QStringLiteral("Hall"));
    // Fatal, since the lines below index into the log.
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.first(), QStringLiteral("Starting conversion for module <10. Hall>"));
    EXPECT_EQ(log[1], QStringLiteral("Found 1 channel(s)"));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("Channel <")) && log[2].endsWith(QStringLiteral("> has 7 action(s)..")))
        << log[2].toStdString();
    // The two skipped actions are those with code 8; with the five converted ones they make up the
    // seven announced above.
    EXPECT_EQ(log.filter(QStringLiteral("Skipped action <")).size(), 2);
    EXPECT_EQ(log.filter(QStringLiteral("Found action <")).size(), 5);
    EXPECT_EQ(log.filter(QStringLiteral("Added action to <")).size(), 5);
    EXPECT_EQ(log.filter(QStringLiteral("> in <11. XDV1D>")).size(), 5);
    EXPECT_EQ(log.last(), QStringLiteral("Process complete."));
    // Finish wrote the new dimmer's memory; the main window removed the old one.
    EXPECT_EQ(bus.installation.ModuleAt(0x11)->memory, Image(*newDimmer));
    // The pointer serves only as a key here; nothing is read through it after the removal.
    EXPECT_FALSE(project().Modules().Contains(oldDimmer));
    EXPECT_TRUE(project().Modules().Contains(newDimmer));
    // The relay channel is the subject of a converted action, so its module changes too, and that
    // change is still pending after Finish.
    EXPECT_TRUE(relays->GetHasChanges());
}

TEST_F(DimmerWizardTest, TimeZeroAndTheChoicesOfTheLastPage)
{
    // The answers are used in this order: the first attempt is cancelled, the second goes ahead.
    ui.Answer(mrCancel, QStringLiteral("Start conversion?"));
    ui.Answer(mrOk, QStringLiteral("Start conversion?"));
    OpenThrough<TDimmerReplacementWizard>("actDimmerReplacementWizard", [&](TDimmerReplacementWizard &wizard) {
        // The time box stays at its initial choice, while mode 7 would give code 15 at any time
        // other than zero.
        wizard.cbMode->setCurrentIndex(7);
        Click(wizard, QWizard::NextButton);
        // Cancel keeps the page; nothing is converted.
        Click(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard.currentId(), TDimmerReplacementWizard::WizReplacementModule);
        EXPECT_EQ(Channel(newDimmer)->Actions().GetCount(), 0);
        // The same wizard can try again after a cancel, and this time it converts.
        Click(wizard, QWizard::NextButton);
        Click(wizard, QWizard::NextButton);
        wizard.chkSynchronize->setChecked(false);
        wizard.chkRemoveModule->setChecked(false);
        Click(wizard, QWizard::FinishButton);
    });
    const std::vector<TActionFacts> facts = Facts(Channel(newDimmer));
    ASSERT_FALSE(facts.empty());
    // Code 3 became 0 instead of 15, so time zero overrides the mode, and the parameters are zero
    // as well.
    EXPECT_EQ(facts[0], (TActionFacts{Channel(newDimmer), Button(0), 0, {0, 0, 0}}));
    // Neither written nor removed.
    EXPECT_TRUE(bus.Requests(0x11, {0xFC, 0xCA}).empty());
    EXPECT_TRUE(project().Modules().Contains(oldDimmer));
    // The old dimmer's actions stay.
    EXPECT_EQ(Channel(oldDimmer)->Actions().GetCount(), 7);
}

TEST_F(DimmerWizardTest, WithoutNewDimmerTheSecondPageStays)
{
    // Done before the wizard opens, so that its list of replacements comes up empty. The pointer
    // is cleared to prevent later use. No answer is set up, as the page must hold without a
    // question.
    project().Modules().Remove(newDimmer);
    newDimmer = nullptr;
    OpenThrough<TDimmerReplacementWizard>("actDimmerReplacementWizard", [&](TDimmerReplacementWizard &wizard) {
        Click(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard.cbReplacementModule->count(), 0);
        Click(wizard, QWizard::NextButton);
        EXPECT_EQ(wizard.currentId(), TDimmerReplacementWizard::WizReplacementModule);
    });
}

TEST_F(DimmerWizardTest, Screenshots)
{
    // An unset variable counts as empty too, so ordinary runs skip this test.
    if (qEnvironmentVariableIsEmpty("TARNWELL_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only under xvfb-run with TARNWELL_SCREENSHOTS set";
    ui.Answer(mrOk, QStringLiteral("Start conversion?"));
    OpenThrough<TDimmerReplacementWizard>("actDimmerReplacementWizard", [&](TDimmerReplacementWizard &wizard) {
        wizard.cbTime->setCurrentIndex(6);
        wizard.cbMode->setCurrentIndex(7);
        for (int page = 1; page <= 4; ++page) {
            // Runs the event loop for a moment so the page can be painted before it is captured.
            QTest::qWait(200);
            SaveScreenshot(wizard, ("dimmer-wizard-" + std::to_string(page)).c_str());
            // Four pages need only three steps; the last page is captured without moving on.
            if (page < 4)
                Click(wizard, QWizard::NextButton);
        }
        wizard.chkSynchronize->setChecked(false);
        wizard.chkRemoveModule->setChecked(false);
    });
}

} // namespace

} // namespace
} // namespace dimmer_replacement_wizard_test
