// The program-step overview: rows of every module (the temperature
// controller's built from its own steps), sorting by one and several
// columns, the filters, the checks (once per module or channel, in their
// kinds' lists), the clock panel at five minutes, offsets up to four hours,
// unknown action codes, the main window's command, and the online run
// against brindo-sim over a real pseudo-terminal.

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ProgramStepOverviewHook.h"
#include "app/dialogs/StatusDialog.h"
#include "app/shell/MainForm.h"
#include "bus/PacketLog.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "core/PushButton.h"
#include "core/TimerSteps.h"
#include "editors/DisplayTexts.h"
#include "editors/ProgramStepOverviewForm.h"
#include "models/PushButtonsV2.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"

#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/SimClock.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace program_step_overview_test {

// An action code the catalogue knows for steps on Channel, the Nth such.
int KnownCode(TChannel *channel, int nth = 0)
{
    // The catalogue lookup throws for a code it does not know, so codes are tried upward from 0
    // and only those that come back are counted. With nth 1 the first hit lowers nth to 0 and the
    // second hit is returned.
    TProgramStep_V2 probe;
    probe.Channel = channel;
    for (int code = 0; code < 256; ++code) {
        probe.ActionCode = code;
        try {
            ProgramStepsActionsLoader->GetStepActionMap(probe);
            if (nth-- == 0)
                return code;
        } catch (const std::exception &) {
        }
    }
    // Reached when fewer than nth + 1 codes are known. The failure is recorded without stopping
    // the test, which goes on with code 0.
    ADD_FAILURE() << "no known action code";
    return 0;
}

// The mirror of KnownCode: it searches downward from 255, and here the exception is the result
// wanted, not the obstacle.
int UnknownCode(TChannel *channel)
{
    TProgramStep_V2 probe;
    probe.Channel = channel;
    for (int code = 255; code >= 0; --code) {
        probe.ActionCode = code;
        try {
            ProgramStepsActionsLoader->GetStepActionMap(probe);
        } catch (const std::exception &) {
            return code;
        }
    }
    ADD_FAILURE() << "every action code is known";
    return 0;
}

// A cast to a reference throws std::bad_cast for a module without programs, where a pointer cast
// would give null. What comes back is the module's own collection, so changes through it reach the
// module.
TProgramCollection &ProgramsOf(TModule *module)
{
    return dynamic_cast<IPrograms &>(*module).GetPrograms();
}

// What a test wants to say about one step. Tests fill it by position in braces and leave off the
// tail, so {0} is button 0 with every other default; reordering the fields would silently change
// the tests.
struct StepSpec
{
    // Counted from 0, so 3 means channel 4.
    int button = 0;
    // The default equals the active program the fixture sets, so a step left at it raises no error
    // about an inactive program.
    std::uint8_t program = 1;
    QTime time{12, 0};
    // With 5 the step depends on the sunrise, which is what brings the sunrise warning in the
    // checks test.
    std::uint8_t timeBase = 0;
    // The filter test uses 2 for Wednesday and 7 for the weekend.
    std::uint8_t dayOfWeek = 10;
    // Which of the channel's known action codes to take, counted from 0 as in KnownCode.
    int nthCode = 0;
};

TProgramStep_V2 *AddStep(TXBT_V2 *module, const StepSpec &spec)
{
    TProgramStep_V2 *step = ProgramsOf(module).Steps().Add();
    step->Channel = module->Button(spec.button);
    step->Program = spec.program;
    step->Time = spec.time;
    step->TimeBase = spec.timeBase;
    step->DayOfWeek = spec.dayOfWeek;
    // Needs the channel set above, because which codes are known is looked up for a step on that
    // channel.
    step->ActionCode = KnownCode(step->Channel, spec.nthCode);
    return step;
}

// Makes the module look as if it had reported this time. HasTime is what tells a reported clock
// from one never heard, so a test wanting the latter must clear it after this call.
void SetClock(TModule *module, const QDateTime &time)
{
    TTimeCollection &clock = dynamic_cast<ITime &>(*module).GetTime();
    clock.DateTime = time;
    clock.HasTime = true;
}

// Two modules that agree: same active program, same clock, no steps. A test adds only the steps
// and the one deviation it is about, so whatever the checks report comes from that.
class ProgramStepOverviewTest : public ::testing::Test
{
protected:
    ProgramStepOverviewTest()
    {
        store.Start();
        // The module at 0x20 is added before the one at 0x10, so adding order and address order
        // differ, and the sorting test can tell which of them the form follows.
        second = dynamic_cast<TXBT_V2 *>(engine.AddModel(XBT8B, 0x20));
        first = dynamic_cast<TXBT_V2 *>(engine.AddModel(XBT6, 0x10));
        for (TModule *module : {static_cast<TModule *>(first), static_cast<TModule *>(second)}) {
            ProgramsOf(module).ActiveProgram = 1;
            SetClock(module, QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC));
        }
    }

    // Column Column of the table's rows, in table order.
    static QStringList Column(const TProgramStepOverviewForm &form, int column)
    {
        // Takes the texts from the form's own text function over all its rows, including those the
        // filters hide in the view.
        QStringList texts;
        for (const TOverviewRow *row : form.Rows())
            texts << form.VTGetText(*row, column);
        return texts;
    }
    // Joins the three columns of each check row with bars. A check that concerns the whole module
    // has no channel, which leaves two bars together: "module||text".
    static QStringList Kinds(const TProgramStepOverviewForm &form, const std::vector<TCheckRow> &rows)
    {
        QStringList texts;
        for (const TCheckRow &row : rows)
            texts << form.VTWGetText(row, 0) + QLatin1Char('|') + form.VTWGetText(row, 1) + QLatin1Char('|') +
                         form.VTWGetText(row, 2);
        return texts;
    }

    // Members are destroyed in reverse order, so the engine goes before the scripted services and
    // the settings declared ahead of it.
    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXBT_V2 *first = nullptr;
    TXBT_V2 *second = nullptr;
};

TEST_F(ProgramStepOverviewTest, AProjectWithoutStepsShowsNothingToCheck)
{
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    EXPECT_TRUE(form.Rows().empty());
    EXPECT_TRUE(form.StepModules().empty());
    EXPECT_TRUE(form.Errors().empty());
    EXPECT_TRUE(form.Warnings().empty());
    EXPECT_FALSE(form.pnlSyncClock->isVisibleTo(&form)) << "no module to compare";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Liste étapes de programme température"));
}

TEST_F(ProgramStepOverviewTest, RowsSortByOneOrSeveralColumnsThroughTheHeader)
{
    AddStep(second, {0, 1, QTime(6, 0)});
    AddStep(first, {2, 1, QTime(18, 0)});
    AddStep(first, {0, 1, QTime(7, 30)});
    AddStep(second, {1, 1, QTime(5, 15)});
    TProgramStepOverviewForm form(nullptr, engine);
    form.resize(900, 500);
    form.show();
    ASSERT_EQ(form.Rows().size(), 4u);
    EXPECT_EQ(form.StepModules(), (std::vector<TModule *>{first, second})) << "project order, each once";
    // The sort order reads from the weakest key to the strongest: the last entry, here column 0,
    // decides first and column 1 breaks its ties.
    EXPECT_EQ(form.SortOrder(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    // Module first (main address), then channel.
    EXPECT_EQ(Column(form, 4), (QStringList{"7:30", "18:00", "6:00", "5:15"}));

    auto clickHeader = [&](int column, Qt::KeyboardModifiers modifiers) {
        // Aims at the middle of the section, in the coordinates of the header's viewport, so a
        // real mouse event with its modifiers goes through the header. The column has to be laid
        // out and in view for the click to hit it.
        const int x = form.VTHeader->sectionViewportPosition(column) + form.VTHeader->sectionSize(column) / 2;
        QTest::mouseClick(form.VTHeader->viewport(), Qt::LeftButton, modifiers,
                          QPoint(x, form.VTHeader->height() / 2));
    };
    // Shift on "Heure": the time becomes the primary key.
    clickHeader(TProgramStepOverviewForm::colTime, Qt::ShiftModifier);
    // The clicked column leaves its old place and goes to the end: 4 moves from second to last,
    // and the others keep their order among themselves.
    EXPECT_EQ(form.SortOrder(), (std::vector<int>{5, 3, 2, 1, 0, 4}));
    // This is order by time, not by text: as strings "18:00" would come before "5:15".
    EXPECT_EQ(Column(form, 4), (QStringList{"5:15", "6:00", "7:30", "18:00"}));
    for (int column : form.SortOrder())
        EXPECT_TRUE(form.VTHeader->IsSorted(column)) << "every key shows its glyph: " << column;
    // Ctrl on the primary key takes it out: back to the module order.
    clickHeader(TProgramStepOverviewForm::colTime, Qt::ControlModifier);
    // Column 4 is dropped altogether rather than put back where it stood before the Shift click.
    EXPECT_EQ(form.SortOrder(), (std::vector<int>{5, 3, 2, 1, 0}));
    EXPECT_FALSE(form.VTHeader->IsSorted(TProgramStepOverviewForm::colTime));
    EXPECT_EQ(Column(form, 4), (QStringList{"7:30", "18:00", "6:00", "5:15"}));
    // A plain click: that column alone.
    clickHeader(TProgramStepOverviewForm::colChannel, Qt::NoModifier);
    EXPECT_EQ(form.SortOrder(), (std::vector<int>{TProgramStepOverviewForm::colChannel}));
    EXPECT_EQ(Column(form, 1).front(), first->Button(0)->GetFullCaption());
}

TEST_F(ProgramStepOverviewTest, FiltersHideByWeekdayAndType)
{
    AddStep(first, {0, 1, QTime(9, 0), 0, 7}); // every weekend
    AddStep(first, {1, 1, QTime(9, 0), 0, 2}); // Wednesdays
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    ASSERT_EQ(form.Rows().size(), 2u);
    // Reads the hidden state from the view by row number. Both steps are on one module, so the
    // channel decides: row 0 is the weekend step on button 0, row 1 the Wednesday step on button
    // 1.
    auto hidden = [&] {
        std::vector<bool> result;
        for (int row = 0; row < 2; ++row)
            result.push_back(form.VT->isRowHidden(row, QModelIndex()));
        return result;
    };
    EXPECT_EQ(hidden(), (std::vector<bool>{false, false}));
    form.chkDay[5]->click(); // samedi
    form.chkDay[6]->click(); // dimanche
    EXPECT_EQ(hidden(), (std::vector<bool>{true, false}));
    form.chkDay[5]->click();
    // One of its days is enough to keep a step in sight: the weekend step was hidden only while
    // Saturday and Sunday were both off.
    EXPECT_EQ(hidden(), (std::vector<bool>{false, false}));
    form.chkDay[2]->click(); // mercredi
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true}));
    // Push-button steps are inputs.
    form.chkType[TProgramStepOverviewForm::tbThermostat]->click();
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true}));
    form.chkType[TProgramStepOverviewForm::tbInput]->click();
    // The filters add up. Row 0 still passes the weekday filter, but its type is now switched off,
    // so it goes as well.
    EXPECT_EQ(hidden(), (std::vector<bool>{true, true}));
}

TEST_F(ProgramStepOverviewTest, ChecksReportOncePerModuleOrChannelInTheirLists)
{
    // Three steps in program 2 while program 1 runs: one row for the module.
    for (int i = 0; i < 3; ++i)
        AddStep(first, {i, 2, QTime(8, i)});
    // Channel 4 of the second module does not take its steps; two steps there
    // give one row, and the module's sunrise is off.
    second->Button(3)->SetProgramStepsEnabled(false);
    AddStep(second, {3, 1, QTime(9, 0)});
    AddStep(second, {3, 1, QTime(10, 0)});
    // A sunrise step on channel 5, which also gets a response time below. This one step therefore
    // leads to both warnings, one for its channel and one for its module.
    AddStep(second, {4, 1, QTime(0, 0), 5});
    ProgramsOf(second).Calendar().SunriseEnabled = false;
    second->Button(4)->SetResponseTime(2);
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    const QString channel4 = second->Button(3)->GetFullCaption();
    const QString channel5 = second->Button(4)->GetFullCaption();
    // The whole list is compared, so this also proves that the three steps of the first module and
    // the two on channel 4 were each merged into one row, and that nothing else was reported.
    EXPECT_EQ(Kinds(form, form.Errors()),
              (QStringList{QStringLiteral("%1||Etappe de programme dans programme actuellement désactivé")
                               .arg(first->GetFullCaption()),
                           QStringLiteral("%1|%2|Etapes de programme désactivé pour le canal")
                               .arg(second->GetFullCaption(), channel4)}));
    EXPECT_EQ(Kinds(form, form.Warnings()),
              (QStringList{QStringLiteral("%1|%2|Le temps de réaction est différent de 'Immédiat'")
                               .arg(second->GetFullCaption(), channel5),
                           QStringLiteral("%1||Lever du soleil désactivé sur le module").arg(second->GetFullCaption())}));
    EXPECT_EQ(form.VTE->model()->rowCount(), 2);
    EXPECT_EQ(form.VTW->model()->rowCount(), 2);
    // Row 1 of the view carries the text of the second warning, so the table shows the list in the
    // same order.
    EXPECT_EQ(form.VTW->model()->index(1, 2).data().toString(), QStringLiteral("Lever du soleil désactivé sur le module"));
    ProgramsOf(first).ActiveProgram = 0;
    // The active program was changed behind the form's back, so the checks have to be run again
    // before the lists can show it.
    form.CheckSteps();
    EXPECT_TRUE(Kinds(form, form.Errors()).contains(QStringLiteral("%1||Aucun programme actif sur ce module")
                                                        .arg(first->GetFullCaption())));
}

TEST_F(ProgramStepOverviewTest, TheClockPanelShowsAtFiveMinutesOrAnUnreportedClock)
{
    // Both modules need a step, since only modules with steps take part in the clock comparison.
    AddStep(first, {0});
    AddStep(second, {0});
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    const QDateTime base(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC);
    // The limit is inclusive and works both ways: 299 s apart is tolerated, 300 s shows the panel,
    // and so does -300 s. In the last case the times are equal, but the clock counts as not
    // reported, which is enough by itself.
    const struct
    {
        int seconds;
        bool reported;
        bool panel;
    } cases[] = {{0, true, false}, {299, true, false}, {300, true, true}, {-300, true, true}, {0, false, true}};
    for (const auto &c : cases) {
        SetClock(second, base.addSecs(c.seconds));
        // Must follow SetClock, which sets the flag to true.
        dynamic_cast<ITime &>(*second).GetTime().HasTime = c.reported;
        form.CheckSteps();
        EXPECT_EQ(form.pnlSyncClock->isVisibleTo(&form), c.panel) << c.seconds << " s, reported " << c.reported;
    }
}

TEST_F(ProgramStepOverviewTest, TheControllersStepsShowTheirReferenceAndOffsetUpToFourHours)
{
    auto *controller = dynamic_cast<TXTM1C *>(engine.AddModel(XTM1C, 0x50));
    auto *sensor = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x51));
    // The reference for time mode 2. The first case shows 22:30 because of this line, not the 6:15
    // stored in its step.
    controller->BedTime = QTime(22, 30);
    TSensorProgram *program = controller->SensorPrograms().FindOrCreate(sensor);
    // The offset is in minutes: -30 is shown as "(-30min)" and 240 as "(+4h)". Time mode 0 shows
    // the step's own time and leaves out its offset, so the 45 of the third case does not appear.
    const struct
    {
        std::uint8_t timeMode;
        int relative;
        std::uint8_t mode;
        const char *time;
        const char *action;
    } cases[] = {
        {2, -30, 1, "22:30 (-30min)", "Mettre en mode nuit (ou I)"},
        {1, 240, 3, "7:00 (+4h)", "Mettre en mode confort (ou III)"},
        {0, 45, 0, "6:15", "Mettre en mode antigel (ou standby)"},
    };
    for (const auto &c : cases) {
        TProgramStep *step = program->Steps().Add();
        step->TimeMode = c.timeMode;
        step->RelativeTime = c.relative;
        step->Mode = c.mode;
        // The same for all three steps, so that a step with a reference would give itself away by
        // showing 6:15.
        step->Time = QTime(6, 15);
    }
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    ASSERT_EQ(form.Rows().size(), 3u);
    EXPECT_TRUE(form.StepModules().empty()) << "the controller is not asked for its clock";
    QStringList times, actions;
    for (const auto &c : cases) {
        times << QString::fromUtf8(c.time);
        actions << QString::fromUtf8(c.action);
    }
    // Sorted by action (comfort, day, night, frost) at the same module.
    form.VTHeaderClick(TProgramStepOverviewForm::colTime, Qt::NoModifier);
    // Again by time and not by text, where "22:30" would come first. It is the reverse of the case
    // table, which is why the actions below are expected from index 2 down to 0.
    EXPECT_EQ(Column(form, 4), (QStringList{"6:15", "7:00 (+4h)", "22:30 (-30min)"}));
    EXPECT_EQ(Column(form, 1).front(), sensor->GetSensor()->GetFullCaption());
    QStringList shown = Column(form, 5);
    EXPECT_EQ(shown, (QStringList{actions[2], actions[1], actions[0]}));
    // The controller's steps belong to the thermostat type, unlike push-button steps, which that
    // box left alone in the filter test.
    form.chkType[TProgramStepOverviewForm::tbThermostat]->click();
    EXPECT_TRUE(form.VT->isRowHidden(0, QModelIndex()));
}

TEST_F(ProgramStepOverviewTest, AnUnknownActionCodeIsNamedAndNeverStopsTheTable)
{
    TProgramStep_V2 *bad = AddStep(first, {0, 1, QTime(8, 0)});
    // AddStep always gives a known code, so the unknown one is put in afterwards, before the form
    // reads the steps.
    bad->ActionCode = UnknownCode(bad->Channel);
    AddStep(first, {1, 1, QTime(9, 0)});
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    ASSERT_EQ(form.Rows().size(), 2u);
    const QString expected = QStringLiteral("Action inconnue (%1)").arg(bad->ActionCode);
    EXPECT_EQ(form.VTGetText(*form.Rows().front(), TProgramStepOverviewForm::colAction), expected);
    form.VTHeaderClick(TProgramStepOverviewForm::colAction, Qt::NoModifier);
    EXPECT_EQ(form.Rows().front()->Step, bad) << "an unknown code sorts first";
    // Switches every type off. The known step on row 1 disappears, while the unknown one has no
    // type that could hide it.
    for (QCheckBox *box : form.chkType)
        box->click();
    EXPECT_FALSE(form.VT->isRowHidden(0, QModelIndex())) << "a step nobody can place stays in sight";
    EXPECT_TRUE(form.VT->isRowHidden(1, QModelIndex()));
    // Paints at once instead of leaving it to the event loop, so that drawing the row with the
    // unknown code is part of the test.
    form.VT->viewport()->repaint();
}

// Makes pictures and expects nothing. The project is set up so that each page has something to
// show: a disabled channel and a step in an inactive program for the errors, a disabled sunset for
// the warnings.
TEST_F(ProgramStepOverviewTest, Screenshot)
{
    second->Button(3)->SetProgramStepsEnabled(false);
    AddStep(second, {3, 1, QTime(9, 0)});
    AddStep(first, {0, 2, QTime(6, 30), 0, 8});
    AddStep(first, {1, 1, QTime(0, 0), 6, 10, 1});
    ProgramsOf(first).Calendar().SunsetEnabled = false;
    // StepSpec has no field for an offset, so it is set on the step itself.
    ProgramsOf(first).Steps().GetItem(1)->RelativeTime = -2;
    // Twenty minutes ahead of the first module, well beyond the five that bring up the clock
    // panel.
    SetClock(second, QDateTime(QDate(2026, 12, 17), QTime(10, 20), Qt::UTC));
    TProgramStepOverviewForm form(nullptr, engine);
    form.show();
    form.VTHeaderClick(TProgramStepOverviewForm::colTime, Qt::ShiftModifier);
    // Keeps the event loop running, so the window is laid out and painted before the picture is
    // taken.
    QTest::qWait(150);
    SaveScreenshot(form, "program-step-overview");
    form.pcMain->setCurrentIndex(1);
    QTest::qWait(150);
    SaveScreenshot(form, "program-step-overview-errors");
    form.pcMain->setCurrentIndex(2);
    QTest::qWait(150);
    SaveScreenshot(form, "program-step-overview-warnings");
}

// The opener installed as the program installs it, for one test.
struct TOverviewInstalled
{
    // Setting an opener hands back the one it replaces. The initialiser runs before the body, so
    // the earlier opener is saved before the program's own is installed.
    TOverviewInstalled() : Previous(SetProgramStepOverviewOpener({})) { InstallProgramStepOverview(); }
    // Puts the earlier opener back, so tests that run later in the same process find what was
    // there before.
    ~TOverviewInstalled() { SetProgramStepOverviewOpener(std::move(Previous)); }
    TProgramStepOverviewOpener Previous;
};

class ProgramStepOverviewMainWindowTest : public ProjectTest
{
protected:
    TScopedUnreleasedModules admitAllTypes{true};
    TTemporarySettings store;
    // Declared last and so destroyed first: the opener is restored while the settings and the
    // module flag are still in place.
    TOverviewInstalled installed;
};

TEST_F(ProgramStepOverviewMainWindowTest, TheCommandOpensTheOverviewOfTheOpenProject)
{
    store.Start();
    TMainForm form;
    QAction *command = form.Action(QStringLiteral("actProgramStepOverview"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("Liste étapes de programme température"));
    form.UpdateActions();
    EXPECT_FALSE(command->isEnabled()) << "no project";
    {
        // Lives only in this block: the project is written to disk and gone before the main window
        // opens the file, so the window works on what it loaded itself.
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        AddModule(saved, XBT8B, "21", 6);
        ASSERT_TRUE(saved.SaveToFile());
    }
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    // The address given as text "21" above is hexadecimal.
    TModule *module = form.Project().Modules().FindByAddress(0x21);
    ASSERT_TRUE(module);
    AddStep(dynamic_cast<TXBT_V2 *>(module), {0, 1, QTime(7, 0)});
    form.UpdateActions();
    ASSERT_TRUE(command->isEnabled());
    // Stays -1 if the overview never appears, which tells that failure from an overview without
    // rows.
    int rows = -1;
    // Has to exist before the command is triggered. The close click is posted with a zero timer,
    // so it runs from the event loop after the showing is done and not in the middle of it.
    TShownWatcher<TProgramStepOverviewForm> watcher([&](TProgramStepOverviewForm &overview) {
        rows = static_cast<int>(overview.Rows().size());
        QTimer::singleShot(0, &overview, [&overview] { overview.btnClose->click(); });
    });
    command->trigger();
    EXPECT_EQ(rows, 1);
}

// Online: showing asks every module with steps for its clock and status,
// keeps the status dialog up while answers come, and checks once they have
// stopped for a second; the simulator's clocks are ten minutes apart.
TEST(ProgramStepOverviewSim, OnlineTheChecksWaitForAQuietSecond)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    sim::Module a = sim::MakeModule(XBT6, {0x10}, 0x1110, 0x1500);
    sim::SetModuleClock(a, QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    sim::Module b = sim::MakeModule(XBT8B, {0x20}, 0x1120, 0x1500);
    sim::SetModuleClock(b, QDateTime(QDate(2026, 12, 17), QTime(10, 10)));
    pty.installation.AddModule(std::move(a));
    pty.installation.AddModule(std::move(b));
    // Declared after the pseudo-terminal, so the engine is destroyed first, while its line still
    // exists.
    kit::TKitEngine engine;
    // A fatal failure inside the helper would only leave the helper; the macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    auto *first = dynamic_cast<TXBT_V2 *>(engine.AddModel(XBT6, 0x10, 0x1500));
    auto *second = dynamic_cast<TXBT_V2 *>(engine.AddModel(XBT8B, 0x20, 0x1500));
    AddStep(first, {0});
    AddStep(second, {0});

    TProgramStepOverviewForm form(nullptr, engine);
    QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    // The form's idea of the time is now this variable, which moves only when the test moves it.
    // The check timer still runs in real time, so the quiet second can be measured to the
    // millisecond without waiting for it.
    form.Now = [&now] { return now; };
    form.SetCheckInterval(20);
    // The line is quiet once the simulator took every frame the engine sent,
    // has nothing left to send, and the engine heard all it sent.
    const size_t askedBefore = engine.Sent().size(), takenBefore = pty.installation.Received().size();
    const size_t answeredBefore = pty.installation.Sent().size();
    const int heardBefore = engine.PacketLog().ReceivedCount();
    // Compares what was added since the counts above and not the totals, because connecting may
    // already have exchanged frames.
    const auto quiet = [&] {
        return pty.installation.Idle() &&
               pty.installation.Received().size() - takenBefore == engine.Sent().size() - askedBefore &&
               static_cast<size_t>(engine.PacketLog().ReceivedCount() - heardBefore) ==
                   pty.installation.Sent().size() - answeredBefore;
    };
    form.show();
    ASSERT_TRUE(form.StatusDialog());
    EXPECT_TRUE(form.StatusDialog()->isVisible());
    EXPECT_TRUE(form.CheckTimer()->isActive());
    auto clockOf = [](TModule *module) -> TTimeCollection & { return dynamic_cast<ITime &>(*module).GetTime(); };
    // A clock answer is the time, then the date in a frame of its own.
    const QDate noDate = TTimeCollection(true).DateTime.date();
    // HasTime alone could be true after the first of the two frames. The date must also differ
    // from that of a fresh collection, or the date checked below might not have arrived yet.
    const auto clockIn = [&](TModule *module) {
        return clockOf(module).HasTime && clockOf(module).DateTime.date() != noDate;
    };
    ASSERT_TRUE(sim::SpinUntil([&] { return clockIn(first) && clockIn(second); }, 5000)) << "no clock answers";
    EXPECT_EQ(clockOf(second).DateTime.time(), QTime(10, 10));
    EXPECT_EQ(clockOf(second).DateTime.date(), QDate(2026, 12, 17));
    // Converts the log anew on each call, as it keeps growing while the test waits.
    auto received = [&] {
        std::vector<kit::SentFrame> frames;
        for (const sim::LoggedFrame &logged : pty.installation.Received())
            frames.push_back(kit::ToSentFrame(logged.frame));
        return frames;
    };
    ASSERT_TRUE(sim::SpinUntil([&] { return kit::FramesInclude(received(), {{0xFB, 0x20, "D7"}, {0xFB, 0x20, "FA FF"}}); }, 5000))
        << ::testing::PrintToString(kit::FramesInclude(received(), {{0xFB, 0x20, "D7"}, {0xFB, 0x20, "FA FF"}}));
    // Has no wait of its own: it relies on the requests to 0x10 having gone out by the time those
    // to 0x20 were seen.
    EXPECT_TRUE(kit::FramesInclude(received(), {{0xFB, 0x10, "D7"}, {0xFB, 0x10, "FA FF"}}));

    // Must come before the clock is moved. An answer arriving later would set the last
    // notification to the new time and start the quiet second over.
    ASSERT_TRUE(sim::SpinUntil(quiet, 5000)) << "frames still on their way";

    // The answers moved the time of the last notification; 999 ms later the
    // checks still wait, however often they look.
    ASSERT_EQ(form.LastNotification(), now);
    now = now.addMSecs(999);
    // Counts only the timer's looks made after the clock moved. Three of them show that the form
    // did look and chose to wait.
    QSignalSpy looks(form.CheckTimer(), &QTimer::timeout);
    ASSERT_TRUE(sim::SpinUntil([&] { return looks.count() >= 3; }, 2000));
    EXPECT_TRUE(form.StatusDialog()) << "checked before a quiet second";
    EXPECT_FALSE(form.pnlSyncClock->isVisibleTo(&form));
    // 999 + 1 makes exactly 1000 ms since the last notification, and a full second is enough.
    now = now.addMSecs(1);
    ASSERT_TRUE(sim::SpinUntil([&] { return form.StatusDialog() == nullptr; }, 2000));
    EXPECT_FALSE(form.CheckTimer()->isActive());
    // The simulated clocks differ by 600 s, twice the limit, yet the panel was still hidden before
    // the checks ran.
    EXPECT_TRUE(form.pnlSyncClock->isVisibleTo(&form)) << "ten minutes apart";
}

} // namespace program_step_overview_test
