// The clock-alarm and sunrise/sunset editors: alarm times reach the model at
// once; an edited calendar point reaches every other module with programs of
// the project (their flags kept), whose images the closing dialog encodes so
// that the project shows as modified; a reset stays with its module.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/project/Project.h"
#include "app/services/Settings.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "core/ProgramCollection.h"
#include "editors/ClockAlarmEditors.h"
#include "editors/ProgramsHeadForm.h"

#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace clock_alarm_editors_test {

// The cast is to a reference, so a module without programs throws std::bad_cast instead of giving
// null. The result refers to the module's own collection, so a change made through it changes the
// model.
TProgramCollection &ProgramsOf(TModule *module)
{
    return dynamic_cast<IPrograms &>(*module).GetPrograms();
}

// The pickers show the model's times and write each change at once (the
// offset stays); the group boxes set Global on click; the status labels
// follow the module.
TEST(ClockAlarmEditors, PickersAndGroupBoxesWriteIntoTheAlarmsAtOnce)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *module = engine.AddModel(XBT4, 0x30);
    TProgramCollection &programs = ProgramsOf(module);
    // An offset other than zero, so that a picker that rewrote the whole entry instead of its time
    // alone would be noticed.
    programs.GetAlarm(0).WakeUpTime.Offset = 3;
    programs.GetAlarm(0).BedTime.SetTime(21, 15);
    programs.GetAlarm(1).Enabled = false;
    programs.GetAlarm(1).Global = true;

    // The form loads the model while it is built, so the alarms have to be prepared before this
    // line.
    TConfigFormClockAlarms alarms(nullptr, module);
    EXPECT_EQ(alarms.txtBedTime1->time(), QTime(21, 15));
    EXPECT_EQ(alarms.txtWakeUpTime2->time(), QTime(8, 0));
    EXPECT_FALSE(alarms.chkGlobal1->isChecked());
    EXPECT_TRUE(alarms.chkGlobal2->isChecked());
    EXPECT_TRUE(programs.GetAlarm(1).Global) << "loading fires no click";
    EXPECT_EQ(alarms.lblStatus1->text(), QStringLiteral("Actif"));
    EXPECT_EQ(alarms.lblStatus2->text(), QStringLiteral("Inactif"));

    alarms.txtWakeUpTime1->setTime(QTime(6, 30));
    EXPECT_EQ(programs.GetAlarm(0).WakeUpTime.Time, QTime(6, 30));
    EXPECT_EQ(programs.GetAlarm(0).WakeUpTime.Offset, 3);
    // Alarm 2 is disabled at this point, and its time is still written.
    alarms.txtBedTime2->setTime(QTime(23, 45));
    EXPECT_EQ(programs.GetAlarm(1).BedTime.Time, QTime(23, 45));
    alarms.chkGlobal1->click();
    alarms.chkGlobal2->click();
    EXPECT_TRUE(programs.GetAlarm(0).Global);
    EXPECT_FALSE(programs.GetAlarm(1).Global);

    programs.GetAlarm(1).Enabled = true;
    // Setting Enabled on the alarm does not notify anyone by itself. DoChange is what makes the
    // status labels read the module again.
    module->DoChange();
    EXPECT_EQ(alarms.lblStatus2->text(), QStringLiteral("Actif"));
}

// Seconds are cut, not rounded: 20:01:59 becomes 20:01, not 20:02.
TEST(ClockAlarmEditors, TheSunCalendarDialogDropsSeconds)
{
    TSunCalendarDialog dialog;
    EXPECT_EQ(dialog.txtSunrise->time(), QTime(10, 0));
    dialog.SetSunrise(QTime(6, 45, 30));
    dialog.SetSunset(QTime(20, 1, 59));
    EXPECT_EQ(dialog.GetSunrise(), QTime(6, 45, 0));
    EXPECT_EQ(dialog.GetSunset(), QTime(20, 1, 0));
}

// A saved project with three modules that have programs and one relay module that has none. It
// starts out unmodified with its images encoded, so any later difference comes from the form. The
// raw pointers refer to modules that the project owns.
class SunriseSunsetTest : public ::testing::Test
{
protected:
    SunriseSunsetTest()
    {
        store.Start();
        project.SetFileName(dir.filePath(QStringLiteral("Maison.tnp")));
        EXPECT_TRUE(project.CreateNew());
        edited = Add(XBT4, 0x30);
        other = Add(XBT8B, 0x31);
        panel = Add(XGL4, 0x40);
        relays = Add(XRL4, 0x50);
        // Each of the two other modules has a different flag off. If the flags were copied along
        // with the times, at least one of them would change.
        ProgramsOf(other).Calendar().SunriseEnabled = false;
        ProgramsOf(panel).Calendar().SunsetEnabled = false;
        // The images are encoded before the file is saved; they are the baseline that the tests
        // compare with after closing.
        for (TModule *module : project.Modules())
            module->SaveToMemory();
        EXPECT_TRUE(project.SaveToFile());
        EXPECT_FALSE(project.IsModified());
    }

    // Makes a module, gives it an address and a serial number, and hands it to the project. The
    // serial follows the address (0x30 gives 0x1030), so different addresses also give different
    // serials. The raw pointer is taken before release(), because the unique_ptr is empty
    // afterwards.
    TModule *Add(TModuleType type, std::uint8_t address)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        if (!module)
            throw std::runtime_error("the factory refuses this type");
        kit::PlaceModule(*module, address);
        module->SetSerial(0x1000 + address);
        TModule *raw = module.get();
        project.Modules().Add(module.release());
        return raw;
    }

    // Hosts the programs part in a bare parts form for the edited module. The callback sets
    // holder, so holder may be used only after this has run.
    std::unique_ptr<TPartsForm> OpenForm()
    {
        auto form = std::make_unique<TPartsForm>(nullptr, edited, log, [this](TPartsForm &f, TCallLog &) {
            holder = new TProgramsHeadForm(f.pages, edited);
        });
        EXPECT_TRUE(form->FormCreate());
        return form;
    }

    // The four-button module is not released yet: the project and its saved
    // copy admit it while the test runs.
    TScopedUnreleasedModules admitAllTypes{true};
    TTemporarySettings store;
    TScriptedUiServices ui;
    QTemporaryDir dir;
    TProject project;
    TModule *edited = nullptr;
    TModule *other = nullptr;
    TModule *panel = nullptr;
    TModule *relays = nullptr;
    TCallLog log;
    TProgramsHeadForm *holder = nullptr;
};

// An edited point reaches every other module with programs, whose flags
// stay; closing encodes them, so the project is modified. Today's times
// come from the form's clock.
TEST_F(SunriseSunsetTest, AnEditedPointReachesEveryModuleWithProgramsAndTheirImages)
{
    // Copies of the three images, since closing the form encodes over them.
    const kit::Bytes otherImage = other->Memory().GetMemory();
    const kit::Bytes panelImage = panel->Memory().GetMemory();
    const kit::Bytes relaysImage = relays->Memory().GetMemory();
    auto form = OpenForm();
    TSunriseSunsetForm &calendar = *holder->SunriseSunset();
    ASSERT_EQ(holder->AdvancedPages()->count(), 2);
    EXPECT_EQ(holder->AdvancedPages()->tabText(0), QStringLiteral("Alertes d'horloge"));
    EXPECT_EQ(holder->AdvancedPages()->tabText(1), QStringLiteral("Lever/coucher du soleil"));
    // Fixes today at 21 February, the date of cycle 3 as asserted below, so the label for today
    // has to show the very row that is edited.
    calendar.SetClock([] { return QDateTime(QDate(2026, 2, 21), QTime(12, 0), Qt::UTC); });
    ASSERT_EQ(calendar.VTS->model()->rowCount(), 24);
    // A reference into the live calendar: the same name gives the old times inside the dialog and
    // the new ones after it. The new times are therefore worked out from it before the dialog
    // opens.
    const TSolarCalendarCycle &cycle = ProgramsOf(edited).Calendar().GetCycle(3);
    ASSERT_EQ(cycle.Date.day(), 21);
    ASSERT_EQ(cycle.Date.month(), 2);
    EXPECT_EQ(calendar.VTS->model()->index(3, 1).data().toString(), cycle.Sunrise.toString(QStringLiteral("HH:mm")));
    // The shift is -570 s, which leaves 30 odd seconds: a sunrise at 07:00 would give 06:50:30,
    // and the model must store 06:50. The sunset moves by whole minutes and is expected unchanged.
    const QTime sunrise = cycle.Sunrise.addSecs(-10 * 60 + 30);
    const QTime sunset = cycle.Sunset.addSecs(7 * 60);

    // Nothing or several rows selected: nothing happens.
    calendar.actEditCalendarExecute();
    calendar.VTS->selectionModel()->select(calendar.VTS->model()->index(3, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The handler must be in place before trigger(), which does not return until the dialog has
    // closed.
    OnNextModal<TSunCalendarDialog>([&](TSunCalendarDialog &d) {
        EXPECT_EQ(d.GetSunrise(), cycle.Sunrise);
        d.txtSunrise->setTime(sunrise);
        d.txtSunset->setTime(sunset);
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    calendar.actEditCalendar->trigger();

    const QTime wholeSunrise(sunrise.hour(), sunrise.minute());
    EXPECT_EQ(cycle.Sunrise, wholeSunrise);
    EXPECT_EQ(cycle.Sunset, sunset);
    EXPECT_EQ(calendar.VTS->model()->index(3, 1).data().toString(), wholeSunrise.toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(calendar.lblSunriseToday->text(), wholeSunrise.toString(QStringLiteral("HH:mm")));
    for (TModule *module : {other, panel}) {
        const TSolarCalendar &copy = ProgramsOf(module).Calendar();
        // Goes through the whole calendar, not just row 3, so a time written to the wrong cycle
        // would also show.
        for (int i = 0; i < copy.GetCount(); ++i) {
            EXPECT_EQ(copy.GetCycle(i).Sunrise, ProgramsOf(edited).Calendar().GetCycle(i).Sunrise) << i;
            EXPECT_EQ(copy.GetCycle(i).Sunset, ProgramsOf(edited).Calendar().GetCycle(i).Sunset) << i;
        }
    }
    EXPECT_FALSE(ProgramsOf(other).Calendar().SunriseEnabled);
    EXPECT_TRUE(ProgramsOf(other).Calendar().SunsetEnabled);
    EXPECT_TRUE(ProgramsOf(panel).Calendar().SunriseEnabled);
    EXPECT_FALSE(ProgramsOf(panel).Calendar().SunsetEnabled);

    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_NE(other->Memory().GetMemory(), otherImage);
    EXPECT_NE(panel->Memory().GetMemory(), panelImage);
    // The relay module has no calendar to receive, so its image must stay as it was, byte for
    // byte.
    EXPECT_EQ(relays->Memory().GetMemory(), relaysImage);
    EXPECT_TRUE(project.IsModified());
}

// A reset restores this module's calendar only (both flags on).
TEST_F(SunriseSunsetTest, AResetStaysWithItsModule)
{
    ProgramsOf(edited).Calendar().SunriseEnabled = false;
    // Both modules get the same times, different from the defaults. If the reset spread like an
    // edit does, the check on the other module's 08:00 would fail.
    ProgramsOf(edited).Calendar().SetTimes(0, QTime(8, 0), QTime(17, 30));
    ProgramsOf(other).Calendar().SetTimes(0, QTime(8, 0), QTime(17, 30));
    auto form = OpenForm();
    TSunriseSunsetForm &calendar = *holder->SunriseSunset();
    ui.Answer(mrYes, QStringLiteral("Remettre tous les temps à leurs valeurs par défaut?"));
    calendar.actResetCalendar->trigger();
    // A newly built calendar holds the default times, so the test needs no times of its own.
    const TSolarCalendar defaults;
    EXPECT_EQ(ProgramsOf(edited).Calendar().GetCycle(0).Sunrise, defaults.GetCycle(0).Sunrise);
    EXPECT_TRUE(ProgramsOf(edited).Calendar().SunriseEnabled);
    EXPECT_EQ(calendar.VTS->model()->index(0, 2).data().toString(),
              defaults.GetCycle(0).Sunset.toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(ProgramsOf(other).Calendar().GetCycle(0).Sunrise, QTime(8, 0));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// The alarm and calendar tabs as a person sees them.
TEST_F(SunriseSunsetTest, Screenshot)
{
    ApplicationSettings->WriteBool(QStringLiteral("AdvancedUser"), true);
    auto form = OpenForm();
    form->resize(640, 560);
    // Showing turns every page control to its first page.
    form->show();
    form->pages->setCurrentWidget(holder->ProgramsSheet());
    holder->ProgramsPages()->setCurrentWidget(holder->AdvancedSheet());
    // Gives the event loop time to lay out and paint the new page before it is captured.
    QTest::qWait(150);
    SaveScreenshot(*form, "clock-alarms-tab");
    holder->AdvancedPages()->setCurrentIndex(1);
    QTest::qWait(150);
    SaveScreenshot(*form, "sunrise-sunset-tab");
    TSunCalendarDialog dialog;
    dialog.show();
    QTest::qWait(100);
    SaveScreenshot(dialog, "sun-calendar-dialog");
    form->CloseWith(mrOk);
}

} // namespace clock_alarm_editors_test
