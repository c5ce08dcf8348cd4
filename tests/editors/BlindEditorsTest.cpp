// The second-generation blind editor over kit models: the blind part (the
// time-out list, the validity check, the slat mode with its question and
// the note for old firmware) and the module dialog (tab sets by blind count
// and build, the acknowledgement box gating the programme tabs, the
// immediate alarm writes, the calendar edit, the bytes after closing).

#include "editors/ClockAlarmEditors.h"
#include "editors/ConfigFormBlindV2.h"
#include "editors/ConfigFormXSHB.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "catalogue/BrindoActions.h"
#include "core/ChannelActions.h"
#include "core/SolarCalendar.h"
#include "models/Blind.h"
#include "models/XSHB.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace blind_editors_test {

// The list is not a plain count of seconds: item 1 is 1 s, but item 23 is already 30 s and item 45
// is 59 s. From item 46 (60 s) the text changes to minutes, so item 255, 334 s, reads "5 min. 34s"
// (5 x 60 + 34). Item 0 has zero seconds and its own word, which the validity check treats as
// having no limit.
TEST(BlindTimeoutList, TextsAndSeconds)
{
    struct Case
    {
        int index;
        int seconds;
        const char *text;
    };
    const Case cases[] = {{0, 0, "Continu"}, {1, 1, "1s"},   {23, 30, "30s"}, {45, 59, "59s"},
                          {46, 60, "1 min."}, {255, 334, "5 min. 34s"}};
    for (const Case &c : cases) {
        EXPECT_EQ(BlindTimeoutSeconds(c.index), c.seconds) << c.index;
        EXPECT_EQ(BlindTimeoutText(c.index), QString::fromUtf8(c.text)) << c.index;
    }
}

// Shared fixture for the dialog tests. The helpers work on whatever module points to, so a test
// calls AddBlinds first, then sets the model through Blind, and only then calls Open, because the
// widgets take their values from the model when the form is built. The scripted UI services must
// hold an answer before the action that raises the message or question.
class BlindEditorTest : public ::testing::Test
{
protected:
    BlindEditorTest() { store.Start(); }

    // Replaces module with the newly added model, so Blind and Open then act on the newest one.
    // Tests that loop over builds or answers rely on this, and they pass a different address on
    // each pass.
    TXSHB &AddBlinds(TModuleType type, int build, std::uint8_t address = 0x50)
    {
        module = dynamic_cast<TXSHB *>(engine.AddModel(type, address, build));
        EXPECT_TRUE(module);
        return *module;
    }
    TBlind_V2 &Blind(int i) { return *module->Blinds().GetItem(i); }

    // Creates the form, fills it and waits until the window is really on screen. The tests read
    // isVisible and focus, and a child widget of a window that is not shown does not report itself
    // as visible.
    std::unique_ptr<TConfigFormXSHB> Open()
    {
        auto form = std::make_unique<TConfigFormXSHB>(nullptr, module);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // The index counts blinds from 0, as in the model, while the tab captions count from 1: part 1
    // belongs to the tab "Volet 2". The cast gives null if the part at that index is of another
    // class.
    static TConfigFormBlindV2 *Part(TConfigFormXSHB &form, int i)
    {
        return qobject_cast<TConfigFormBlindV2 *>(form.Parts().Items(i).Part.data());
    }
    static QStringList Tabs(const QTabWidget &pages)
    {
        QStringList tabs;
        for (int i = 0; i < pages.count(); ++i)
            tabs << pages.tabText(i);
        return tabs;
    }
    // A go-to-position action from a kit button on blind 0.
    TChannelAction *AddGoToPosition()
    {
        EXPECT_TRUE(ActionsLoader);
        // The code is looked up for the module's own type and build rather than written as a
        // constant, so the same helper serves whichever model AddBlinds made last. A negative
        // result counts as not found.
        const int code = ActionsLoader->GetActionCode(module->GetTypeId(), module->GetBuild(), 115);
        EXPECT_GE(code, 0);
        return Blind(0).Actions().Add(engine.Button(0, 1), code);
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXSHB *module = nullptr;
};

// Time-out item 23 is 30 s: valid with delays 20 + 9, refused with 20 + 10
// (the message, the focus on the list, the dialog stays); "Continu" is
// valid with any delays.
TEST_F(BlindEditorTest, TimeoutMustCoverBothDelays)
{
    AddBlinds(XSH2B, 6452);
    auto form = Open();
    TConfigFormBlindV2 &part = *Part(*form, 0);
    // The items run from 0 to 255, so an index fits in one byte.
    EXPECT_EQ(part.txtTimeout->count(), 256);
    EXPECT_EQ(part.txtTimeout->itemText(255), QStringLiteral("5 min. 34s"));
    struct Case
    {
        int timeout, unwind, collapse;
        bool valid;
    };
    // The limit is strict. With item 23 (30 s), 20 + 9 = 29 passes, while 20 + 10 = 30 is refused
    // although it only equals the time-out. Item 0 stands for 0 s, which no sum could stay below,
    // so the third case proves that the comparison is skipped for it.
    for (const Case c : {Case{23, 20, 9, true}, Case{23, 20, 10, false}, Case{0, 200, 200, true}}) {
        part.txtTimeout->setCurrentIndex(c.timeout);
        part.txtUnwindDelay->setValue(c.unwind);
        part.txtCollapseDelay->setValue(c.collapse);
        // Queued only for the refused pair. The count of pending answers below then shows that the
        // message really came up and used the acknowledgement.
        if (!c.valid)
            ui.Acknowledge(QStringLiteral("Le délai d'attente total du volet ne peut pas être inférieur à la somme du "
                                          "délai de déroulement et d'obturation."));
        EXPECT_EQ(part.IsValid(), c.valid) << c.timeout << " " << c.unwind << "+" << c.collapse;
        EXPECT_EQ(ui.PendingAnswers(), 0u);
        if (!c.valid) {
            // Closing runs the check again and shows the message a second time, so it needs its
            // own acknowledgement. The text given here is only a part of the full message.
            ui.Acknowledge(QStringLiteral("Le délai d'attente total du volet"));
            EXPECT_FALSE(form->CloseWith(mrOk));
            EXPECT_EQ(form->focusWidget(), part.txtTimeout);
        }
    }
    // The last loop case left "Continu" and two delays of 200 in the widgets, so a finite valid
    // set is entered again before the close that has to succeed.
    part.txtTimeout->setCurrentIndex(23);
    part.txtUnwindDelay->setValue(20);
    part.txtCollapseDelay->setValue(9);
    part.txtName->setText(QStringLiteral("Chambre"));
    ASSERT_TRUE(form->CloseWith(mrOk));
    // The model holds the list index 23, not the 30 seconds it stands for.
    EXPECT_EQ(Blind(0).GetTimeout(), 23);
    EXPECT_EQ(Blind(0).GetUnwind(), 20);
    EXPECT_EQ(Blind(0).GetCollapse(), 9);
    EXPECT_EQ(Blind(0).GetCaption(), QStringLiteral("Chambre"));
}

// The two builds lie on either side of the limit: 0x1808 (6152) shows the note and hides the check
// box, 0x1809 (6153) does the opposite. In both cases the widgets are still loaded with the stored
// time of 3, and closing must write that 3 back, so a hidden check box must not clear the slat
// mode.
TEST_F(BlindEditorTest, SlatModeNoteForOldFirmware)
{
    for (const int build : {0x1808, 0x1809}) {
        // The address moves up by 4 for each module already in the engine, so the model of the
        // second pass does not land on the address of the first.
        AddBlinds(XSH1C, build, std::uint8_t(0x50 + engine.Modules().GetCount() * 4));
        Blind(0).SetSlatsRotateTime(3);
        auto form = Open();
        TConfigFormBlindV2 &part = *Part(*form, 0);
        EXPECT_EQ(part.lblSlatsNote->isVisible(), build == 0x1808) << build;
        EXPECT_EQ(part.chkSlatsRotateEnabled->isVisible(), build != 0x1808) << build;
        EXPECT_TRUE(part.chkSlatsRotateEnabled->isChecked());
        EXPECT_EQ(part.cbSlatsRotateTime->currentText(), QStringLiteral("3"));
        EXPECT_TRUE(part.cbSlatsRotateTime->isEnabled());
        if (build == 0x1808)
            SaveScreenshot(*form, "xshb_blind_old_firmware");
        ASSERT_TRUE(form->CloseWith(mrOk));
        EXPECT_EQ(Blind(0).GetSlatsRotateTime(), 3);
    }
}

// With a go-to-position action on the blind: "Non" keeps the box clear and
// the action; "Oui" keeps the box checked and the save deletes the action.
TEST_F(BlindEditorTest, SlatModeQuestionAndTheGoToPositionActions)
{
    for (const int answer : {mrNo, mrYes}) {
        AddBlinds(XSH2B, 6452, std::uint8_t(0x50 + engine.Modules().GetCount() * 4));
        // A slat time of 0 means that the mode is off, so the box opens clear and the time list
        // disabled. The click below is therefore an attempt to switch the mode on, which is what
        // raises the question.
        Blind(0).SetSlatsRotateTime(0);
        TChannelAction *action = AddGoToPosition();
        ASSERT_TRUE(action);
        auto form = Open();
        TConfigFormBlindV2 &part = *Part(*form, 0);
        EXPECT_FALSE(part.cbSlatsRotateTime->isEnabled());
        // The question appears inside click(), so the answer has to be queued before it.
        ui.Answer(answer, QStringLiteral("Des actions \"aller vers position\" sont actuellement liées à ce volet."));
        part.chkSlatsRotateEnabled->click();
        EXPECT_EQ(ui.PendingAnswers(), 0u);
        EXPECT_EQ(part.chkSlatsRotateEnabled->isChecked(), answer == mrYes);
        EXPECT_EQ(part.cbSlatsRotateTime->isEnabled(), answer == mrYes);
        EXPECT_EQ(Blind(0).Actions().GetCount(), 1) << "nothing deleted before the save";
        // Item 4 is 5, as the list starts at 1. It is set on both passes: a disabled list still
        // accepts a value from code, and after "Non" the save must ignore it and store 0 because
        // the box is clear.
        part.cbSlatsRotateTime->setCurrentIndex(4);
        ASSERT_TRUE(form->CloseWith(mrOk));
        // The action goes only when the dialog is saved. Until then the count stays at 1 even
        // after "Oui", as checked above.
        EXPECT_EQ(Blind(0).Actions().GetCount(), answer == mrYes ? 0 : 1);
        EXPECT_EQ(Blind(0).GetSlatsRotateTime(), answer == mrYes ? 5 : 0);
    }
}

// Delays read from the module open and close unchanged, even a pair the
// check would refuse; once the user changes one, the check names the blind
// and its tab and shows that tab.
TEST_F(BlindEditorTest, DelaysReadAreKeptAndTheCheckNamesTheBlindItIsAbout)
{
    AddBlinds(XSH2B, 6452);
    Blind(1).SetCaption(QStringLiteral("Bureau"));
    // Item 23 is 30 s and 20 + 10 = 30, so this pair breaks the strict limit. It sits on the
    // second blind, whose tab is not the one shown on opening, so that the later switch of tab can
    // be seen.
    Blind(1).SetTimeout(23);
    Blind(1).SetUnwind(20);
    Blind(1).SetCollapse(10);
    Blind(1).SetSlatsRotateTime(250);
    // The setters change the model; encoding it here puts the values into the image. The copy
    // taken next is then a fair baseline for a close without edits.
    module->SaveToMemory();
    const std::vector<std::uint8_t> before = module->Memory().GetMemory();
    {
        auto form = Open();
        ASSERT_EQ(form->pctrlConfiguration->currentIndex(), 0);
        ASSERT_TRUE(form->CloseWith(mrOk)) << "values read are not refused";
        EXPECT_EQ(module->Memory().GetMemory(), before);
    }
    auto form = Open();
    TConfigFormBlindV2 &second = *Part(*form, 1);
    // Any change by the user brings the check back: 20 + 11 = 31 is over 30. The later value 9
    // gives 29 and passes.
    second.txtCollapseDelay->setValue(11);
    // Confirms that the first tab is still in front, so the move to "Volet 2" after the refused
    // close comes from the check itself.
    ASSERT_EQ(form->pctrlConfiguration->currentIndex(), 0);
    ui.Acknowledge(QStringLiteral("Volet 2 (Bureau): Le délai d'attente total du volet"));
    EXPECT_FALSE(form->CloseWith(mrOk));
    EXPECT_EQ(form->pctrlConfiguration->tabText(form->pctrlConfiguration->currentIndex()), QStringLiteral("Volet 2"));
    second.txtCollapseDelay->setValue(9);
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(Blind(1).GetCollapse(), 9);
    EXPECT_EQ(Blind(1).GetSlatsRotateTime(), 250) << "a slat time beyond the list stays while it is left alone";
}

// Build 6452 is the first of those listed to have the "Général" tab, for one blind as for two. The
// programme tabs are the same in each case.
TEST_F(BlindEditorTest, TabSetsByBlindCountAndBuild)
{
    struct Case
    {
        TModuleType type;
        int build;
        QStringList tabs;
    };
    const Case cases[] = {
        {XSH1C, 6451, {"Volet", "Programmes"}},
        {XSH1C, 6452, {"Volet", "Général", "Programmes"}},
        {XSH2B, 6452, {"Volet 1", "Volet 2", "Général", "Programmes"}},
        {XSH2B, 6451, {"Volet 1", "Volet 2", "Programmes"}},
    };
    for (const Case &c : cases) {
        AddBlinds(c.type, c.build, std::uint8_t(0x50 + engine.Modules().GetCount() * 4));
        // Starts from false so that a saved option can be told from one left alone. On build 6451
        // the check box can still be set from code although its tab is missing, but closing must
        // not write it to the module.
        module->SetLedFeedback(false);
        auto form = Open();
        EXPECT_EQ(Tabs(*form->pctrlConfiguration), c.tabs) << c.build;
        EXPECT_EQ(form->Parts().Count(), c.type == XSH2B ? 2 : 1);
        EXPECT_EQ(Tabs(*form->pctrlPrograms),
                  QStringList({"Info", "Alertes d'horloge", "Lever / coucher du soleil"}));
        if (c.type == XSH2B && c.build == 6452)
            SaveScreenshot(*form, "xshb_two_blinds");
        form->chkLedFeedback->setChecked(true);
        ASSERT_TRUE(form->CloseWith(mrOk));
        EXPECT_EQ(module->GetLedFeedback(), c.build >= 6452) << "the option is saved only from build 6452";
    }
}

TEST_F(BlindEditorTest, TheSettingGatesBothProgrammeTabsDownToEveryControl)
{
    ApplicationSettings->SetUseBlindSunriseSunsetOptions(false);
    AddBlinds(XSH2B, 6452);
    auto form = Open();
    // Collects the child widgets at any depth. The check for an empty list matters because the
    // loops below would otherwise pass without testing a single control.
    auto everyControl = [](QWidget *tab) {
        QList<QWidget *> controls = tab->findChildren<QWidget *>();
        EXPECT_FALSE(controls.isEmpty());
        return controls;
    };
    for (QWidget *tab : {form->tabClockAlarms, form->tabSunriseSunset})
        for (QWidget *control : everyControl(tab))
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // This box has to stay usable while the setting is off, since it is what unlocks the two tabs
    // from within the dialog.
    EXPECT_TRUE(form->chkUsePrograms->isEnabled());
    form->pctrlConfiguration->setCurrentWidget(form->tabPrograms);
    SaveScreenshot(*form, "xshb_programs_info");

    form->chkUsePrograms->click();
    EXPECT_TRUE(ApplicationSettings->GetUseBlindSunriseSunsetOptions()) << "stored at once";
    for (QWidget *tab : {form->tabClockAlarms, form->tabSunriseSunset})
        for (QWidget *control : everyControl(tab))
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    form->chkUsePrograms->click();
    EXPECT_FALSE(ApplicationSettings->GetUseBlindSunriseSunsetOptions());
    EXPECT_FALSE(form->Alarms[1].txtBedTime->isEnabled());
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Clicking alarm 1's bed-time picker and leaving it stores that picker's own
// time as alarm 1's bed time, nothing else; a picker still focused when the
// dialog closes is stored too.
TEST_F(BlindEditorTest, AlarmControlsWriteTheirOwnFieldOnLeaving)
{
    ApplicationSettings->SetUseBlindSunriseSunsetOptions(true);
    AddBlinds(XSH2B, 6452);
    module->GetAlarm1().Reset();
    module->GetAlarm2().Reset();
    // Copies, not references: they keep the values from before the edits, for the checks that the
    // neighbouring fields did not move.
    const TAlarm alarm1 = module->GetAlarm1();
    const TAlarm alarm2 = module->GetAlarm2();
    auto form = Open();
    form->pctrlConfiguration->setCurrentWidget(form->tabPrograms);
    form->pctrlPrograms->setCurrentWidget(form->tabClockAlarms);
    // Focus events reach only the active window. Without this the moves of focus below might not
    // count as leaving a picker, and nothing would be written.
    QApplication::setActiveWindow(form.get());
    QTimeEdit *bed1 = form->Alarms[0].txtBedTime;
    bed1->setTime(QTime(23, 15));
    // This picker never gets the focus, so its 06:40 must stay in the widget. The click on the
    // bed-time picker must write 23:15 alone and not sweep up the other pending value.
    form->Alarms[0].txtWakeUpTime->setTime(QTime(6, 40)); // changed, never left
    QTest::mouseClick(bed1, Qt::LeftButton);
    EXPECT_EQ(module->GetAlarm1().BedTime.Time, QTime(23, 15)) << "alarm 1 writes on a click";
    bed1->setTime(QTime(23, 30));
    bed1->setFocus();
    // Moving the focus away is what writes 23:30. The target belongs to alarm 2, so the checks
    // also show that the time does not end up in the wrong alarm.
    form->Alarms[1].txtBedTimeOffset->setFocus();
    EXPECT_EQ(module->GetAlarm1().BedTime.Time, QTime(23, 30));
    EXPECT_EQ(module->GetAlarm1().WakeUpTime.Time, alarm1.WakeUpTime.Time);
    EXPECT_EQ(module->GetAlarm1().BedTime.Offset, alarm1.BedTime.Offset);
    EXPECT_EQ(module->GetAlarm2().BedTime.Time, alarm2.BedTime.Time);
    EXPECT_EQ(module->GetAlarm2().WakeUpTime.Time, alarm2.WakeUpTime.Time);

    form->Alarms[1].txtBedTimeOffset->setValue(-20);
    // click() from code does not move the focus, so the offset field keeps it with -20 still
    // pending. Closing the dialog is what finally stores that value.
    form->Alarms[1].chkGlobal->click();
    EXPECT_TRUE(module->GetAlarm2().Global);
    // Unlike the alarm controls, this offset is written as soon as it changes, without leaving the
    // field. 200 ends as 127.
    form->txtSunsetOffset->setValue(200);
    EXPECT_EQ(module->GetSunsetOffset(), 127) << "offsets stop at 127";
    form->txtSunsetOffset->setValue(15);
    EXPECT_EQ(module->GetSunsetOffset(), 15) << "on every change";
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(module->GetAlarm2().BedTime.Offset, -20) << "the focused control is left on closing";
    EXPECT_EQ(module->GetAlarm2().BedTime.Time, alarm2.BedTime.Time);
    EXPECT_FALSE(module->GetAlarm1().Global);
}

TEST_F(BlindEditorTest, CalendarEditCancelledChangesNothingAndOkWritesTheCycle)
{
    ApplicationSettings->SetUseBlindSunriseSunsetOptions(true);
    AddBlinds(XSH2B, 6452);
    module->GetSolarCalendar().SetDefaults();
    // A copy of the default cycle. It serves as the expected value after Cancel and again after
    // the reset, since the calendar starts from its defaults.
    const TSolarCalendarCycle before = module->GetSolarCalendar().GetCycle(5);
    auto form = Open();
    ASSERT_EQ(form->VTS->topLevelItemCount(), 24);
    EXPECT_EQ(form->VTS->topLevelItem(5)->text(1), before.Sunrise.toString(QStringLiteral("hh:mm")));
    form->VTS->topLevelItem(5)->setSelected(true);
    // The state of the edit button follows the selection only when the actions are updated, so the
    // test asks for it instead of waiting for an idle moment.
    form->UpdateActions();
    ASSERT_TRUE(form->btnEditCalendar->isEnabled());
    bool ok = false;
    // One watcher serves both openings. It holds ok by reference, so setting ok to true before the
    // second click changes the button it presses. The zero timer delays the work until the dialog
    // runs its own event loop; the outer click() returns only after the dialog has closed.
    TShownWatcher<TSunCalendarDialog> watcher([&ok](TSunCalendarDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, &ok] {
            EXPECT_NE(dialog.txtSunrise->time(), QTime(0, 0));
            dialog.txtSunrise->setTime(QTime(5, 5));
            dialog.findChild<QPushButton *>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"))->click();
        });
    });
    form->btnEditCalendar->click();
    EXPECT_EQ(module->GetSolarCalendar().GetCycle(5).Sunrise, before.Sunrise);
    EXPECT_EQ(form->VTS->topLevelItem(5)->text(1), before.Sunrise.toString(QStringLiteral("hh:mm")));
    ok = true;
    form->btnEditCalendar->click();
    EXPECT_EQ(module->GetSolarCalendar().GetCycle(5).Sunrise, QTime(5, 5));
    EXPECT_EQ(form->VTS->topLevelItem(5)->text(1), QStringLiteral("05:05"));
    form->pctrlConfiguration->setCurrentWidget(form->tabPrograms);
    form->pctrlPrograms->setCurrentWidget(form->tabSunriseSunset);
    SaveScreenshot(*form, "xshb_calendar");

    ui.Answer(mrNo, QStringLiteral("Remettre tous les temps à leurs valeurs par défaut?"));
    form->btnResetCalendar->click();
    EXPECT_EQ(module->GetSolarCalendar().GetCycle(5).Sunrise, QTime(5, 5));
    ui.Answer(mrYes, QStringLiteral("Remettre tous les temps à leurs valeurs par défaut?"));
    form->btnResetCalendar->click();
    EXPECT_EQ(module->GetSolarCalendar().GetCycle(5).Sunrise, before.Sunrise);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// What the dialog leaves in the image equals what the model encodes for the
// values set through the widgets.
TEST_F(BlindEditorTest, BytesAfterClosing)
{
    ApplicationSettings->SetUseBlindSunriseSunsetOptions(true);
    AddBlinds(XSH2B, 6452);
    module->SaveToMemory();
    auto form = Open();
    TConfigFormBlindV2 &second = *Part(*form, 1);
    second.txtName->setText(QStringLiteral("Terrasse"));
    second.txtTimeout->setCurrentIndex(40);
    second.txtUnwindDelay->setValue(3);
    second.txtCollapseDelay->setValue(4);
    // No action is linked to this blind, so switching the slat mode on raises no question and no
    // answer is queued.
    second.chkSlatsRotateEnabled->click();
    second.cbSlatsRotateTime->setCurrentIndex(1);
    form->chkLedFeedback->setChecked(false);
    form->txtSunriseOffset->setValue(-30);
    ASSERT_TRUE(form->CloseWith(mrOk));
    const kit::Bytes after = module->Memory().GetMemory();

    // The same values set on a twin directly, then encoded.
    kit::TKitEngine other;
    // Same type, address and build as the edited module, so the two images can differ only through
    // the values set.
    auto *twin = dynamic_cast<TXSHB *>(other.AddModel(XSH2B, 0x50, 6452));
    ASSERT_TRUE(twin);
    TBlind_V2 &blind = *twin->Blinds().GetItem(1);
    blind.SetCaption(QStringLiteral("Terrasse"));
    blind.SetTimeout(40);
    blind.SetUnwind(3);
    blind.SetCollapse(4);
    // Item 1 of the slat list is 2, so the twin gets 2 and not the index.
    blind.SetSlatsRotateTime(2);
    twin->SetLedFeedback(false);
    twin->SetSunriseOffset(-30);
    twin->SaveToMemory();
    // Compares the whole image, which catches a stray write as well as a missing one.
    EXPECT_EQ(after, twin->Memory().GetMemory());
}

} // namespace blind_editors_test
