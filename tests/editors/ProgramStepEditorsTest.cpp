// The program-step editor of a second-generation module: the step lists of
// its step types in a dialog with the programs holder, driven through their
// widgets and the step dialog, checked against the step records the module
// encodes; the dialog's load/save mapping as one table; the active program
// selected live against brindo-sim behind a real pseudo-terminal.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "catalogue/ProgramStepTypes.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "editors/DisplayTexts.h"
#include "editors/ProgramStepDialog.h"
#include "editors/ProgramStepEditors.h"
#include "editors/ProgramsHeadForm.h"
#include "models/KeypadButtons.h"

#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace program_step_editors_test {

using kit::Bytes;

// XBT4 keeps its program steps from byte 596 on, six bytes each.
constexpr int StepsAddress = 596;

// Matches on the start of the item text, ignoring case, so "Bouton 2" also finds a caption that
// goes on after the number. The first match wins. When nothing matches, the test is marked failed,
// yet -1 is still returned and the test runs on.
int IndexOfText(const QComboBox &box, const QString &text)
{
    const int index = box.findText(text, Qt::MatchStartsWith);
    EXPECT_GE(index, 0) << text.toStdString();
    return index;
}

// Goes through setCurrentIndex, so the box emits its index signal just as it does for a new choice
// and the dialog's dependent widgets follow. A text that isn't found gives -1, which leaves the
// box without a selection.
void Choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(IndexOfText(*box, text));
}

QStringList Items(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Reads the cells from the tree's model and not from the painted view, so it works on a dialog
// that was never shown. The cast is unchecked and item() returns null for an unset cell, so the
// view must sit on a QStandardItemModel with an item in each column. The columns are channel,
// program, recurrence and action.
QStringList Row(const TConfigFrmProgramSteps &list, int row)
{
    QStringList cells;
    auto *model = static_cast<QStandardItemModel *>(list.VTP->model());
    for (int column = 0; column < model->columnCount(); ++column)
        cells << model->item(row, column)->text();
    return cells;
}

// Selects through the selection model, without mouse events, so the view's own handling of clicks
// and modifier keys plays no part. Tests about clicking must send real mouse events instead.
void SelectRow(TConfigFrmProgramSteps &list, int row)
{
    list.VTP->selectionModel()->clearSelection();
    list.VTP->selectionModel()->select(list.VTP->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class ProgramStepEditorsTest : public ::testing::Test
{
protected:
    ProgramStepEditorsTest()
    {
        // The order of setup is the same throughout these tests: the temporary settings are
        // started first, and only then is a module added to an engine.
        store.Start();
        module = dynamic_cast<TXBT4 *>(engine.AddModel(XBT4, 0x30));
    }

    // A test dialog over the module with the programs holder; its step
    // frame's lists by step type (0 buttons, 1 outputs).
    std::unique_ptr<TPartsForm> OpenForm()
    {
        // The build callback stores the new holder in the fixture, so List() refers to the dialog
        // opened last. Once that dialog is destroyed the pointer is stale, which is why tests that
        // open several dialogs give each its own block.
        auto form = std::make_unique<TPartsForm>(nullptr, module, log, [this](TPartsForm &f, TCallLog &) {
            f.Sheet("tsGeneral", QStringLiteral("Général"));
            holder = new TProgramsHeadForm(f.pages, module);
        });
        // These are EXPECT checks because the ASSERT macros return without a value and so don't
        // compile in a function that returns the form.
        EXPECT_TRUE(form->FormCreate());
        EXPECT_NE(holder->ProgramSteps(), nullptr);
        return form;
    }
    // The reference belongs to the open dialog and is valid only while that dialog lives. at()
    // throws for a step type the module doesn't have.
    TConfigFrmProgramSteps &List(int type) const { return *holder->ProgramSteps()->Lists().at(static_cast<size_t>(type)); }
    // This is the module's own collection, shared by the lists of both step types. The lists
    // change it while the dialog is still open, as the count taken right after clearing shows.
    TProgramSteps_V2 &Steps() const { return module->GetPrograms().Steps(); }
    // Copies one six-byte record out of the memory image: index 0 starts at byte 596, index 1 at
    // 602, index 2 at 608. The image is kept in a local so that both iterators point into the same
    // buffer. There is no range check, so the index must lie within the image.
    Bytes Record(int index) const
    {
        const Bytes image = module->Memory().GetMemory();
        const auto first = image.begin() + StepsAddress + 6 * index;
        return Bytes(first, first + 6);
    }

    // Members are destroyed in reverse order, so the engine goes first, while the settings store
    // and the scripted answers still exist. Keep these two declared before it.
    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXBT4 *module = nullptr;
    TCallLog log;
    TProgramsHeadForm *holder = nullptr;
};

// Two step types make two tabs captioned by the catalogue; steps added,
// edited, deleted and cleared through the widgets land in the step records
// the module encodes when the dialog closes.
TEST_F(ProgramStepEditorsTest, StepsEditedThroughTheWidgetsLandInTheStepRecords)
{
    {
        auto form = OpenForm();
        QTabWidget *tabs = holder->ProgramSteps()->tabProgramSteps;
        // Fatal, because the tab texts and the two lists used below depend on there being exactly
        // two tabs.
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Boutons-poussoirs"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Sortie"));
        EXPECT_EQ(holder->ProgramsPages()->tabText(0), QStringLiteral("Etapes de programme"));

        // A: weekend at sunrise +15 min, "Verrouiller" on button 2 in program 2.
        OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) {
            // The seven entries match time bases 0 to 6, with 0 the fixed time. The values checked
            // here are what the dialog shows for a new step, before any input.
            EXPECT_EQ(d.cbTimeBase->count(), 7);
            EXPECT_EQ(d.cbRelativeTime->currentText(), QStringLiteral("+0min"));
            EXPECT_EQ(d.txtTime->time(), QTime(7, 0));
            d.rbWeekend->click();
            Choose(d.cbTimeBase, QStringLiteral("Lever du soleil"));
            // isVisibleTo asks whether the widget would show if the dialog did, so the result
            // tells about the widget's own hidden state. A step tied to sunrise has no clock time
            // to enter.
            EXPECT_FALSE(d.txtTime->isVisibleTo(&d));
            Choose(d.cbRelativeTime, QStringLiteral("+15min"));
            Choose(d.cbAction, QStringLiteral("Verrouiller"));
            Choose(d.cbSubject, QStringLiteral("Bouton 2"));
            Choose(d.cbProgram, QStringLiteral("Programme 2"));
            d.btnOK->click();
        });
        // trigger() doesn't return until the modal dialog has closed, so the handler that fills
        // and closes it has to be registered beforehand.
        List(0).actAddProgramStep->trigger();
        // B: monthly on the 15th of March at 18:30, on output 2 in program 3.
        OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) {
            d.rbMonthly->click();
            // A step switched to monthly by the user can only have a fixed time, so the six other
            // time bases leave the box.
            EXPECT_EQ(Items(*d.cbTimeBase), QStringList{QStringLiteral("Heure fixe")});
            // The month is picked before the day because it decides how many days the second box
            // holds, and a day the new month lacks falls back to the first. Index 14 is the 15th,
            // since the box counts from 0.
            Choose(d.cbMonthlySchedule, QStringLiteral("mars"));
            d.cbMonthlyDay->setCurrentIndex(14);
            d.txtTime->setTime(QTime(18, 30));
            Choose(d.cbAction, QStringLiteral("Annuler extinction forcé"));
            Choose(d.cbSubject, QStringLiteral("Sortie 2"));
            Choose(d.cbProgram, QStringLiteral("Programme 3"));
            d.btnOK->click();
        });
        List(1).actAddProgramStep->trigger();
        // C: the defaults (every day, 07:00, the first action on button 1, program 1).
        OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) { d.btnOK->click(); });
        List(0).actAddProgramStep->trigger();
        // Cancel adds nothing.
        OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) { d.btnCancel->click(); });
        List(0).actAddProgramStep->trigger();

        // Four dialogs were opened: two accepted on the buttons' tab, one accepted on the outputs'
        // tab and one cancelled. The sizes are fatal checks because the rows are indexed next.
        ASSERT_EQ(List(0).Rows().size(), 2u);
        ASSERT_EQ(List(1).Rows().size(), 1u);
        // Button(1) is the second button, the one picked as "Bouton 2": the accessor counts from 0
        // while the caption counts from 1.
        EXPECT_EQ(Row(List(0), 0), (QStringList{module->Button(1)->GetFullCaption(), QStringLiteral("Programme 2"),
                                                 QStringLiteral("Tous les week-ends à lever du soleil (+15min)"),
                                                 QStringLiteral("Verrouiller")}));
        EXPECT_EQ(Row(List(1), 0).at(2), QStringLiteral("Jour 15 de mars à 18:30"));
        // Closing with mrOk comes before reading the records, since the memory image is compared
        // only once the dialog has finished.
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    // Records follow the order in which the steps were added across both tabs, not tab by tab. The
    // output's step B therefore lies at index 1, between the button steps A and C.
    EXPECT_EQ(Record(0), kit::Hex("C1 80 47 80 FA 02"));
    EXPECT_EQ(Record(1), kit::Hex("20 F3 92 1E FB 0A"));
    EXPECT_EQ(Record(2), kit::Hex("20 B0 27 80 00 01"));

    {
        auto form = OpenForm();
        // Edit C: Mondays at 06:15 in program 3, on button 3.
        SelectRow(List(0), 1);
        // Row 1 of the buttons' list is step C, although C is number 2 in the module's collection:
        // each list counts only the steps of its own type.
        OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) {
            // Shows that the dialog was loaded from the selected step, which was saved with the
            // default recurrence, before the handler changes it.
            EXPECT_TRUE(d.rbEveryDay->isChecked());
            d.rbDayOfWeek->click();
            // Weekday index 0 is Monday, as the row text "Le lundi" confirms further down.
            d.cbDayOfWeek->setCurrentIndex(0);
            d.txtTime->setTime(QTime(6, 15));
            Choose(d.cbSubject, QStringLiteral("Bouton 3"));
            Choose(d.cbProgram, QStringLiteral("Programme 3"));
            d.btnOK->click();
        });
        List(0).actEditProgramStep->trigger();
        // Delete A.
        SelectRow(List(0), 0);
        // The answer to the confirmation is queued before the action runs, because the question is
        // asked inside trigger().
        ui.Answer(mrYes, QStringLiteral("Etes-vous sûr de vouloir supprimer cette étape de programme?"));
        List(0).actDeleteProgramStep->trigger();
        // With A gone, the edited step C moves up to row 0 of this list.
        ASSERT_EQ(List(0).Rows().size(), 1u);
        EXPECT_EQ(Row(List(0), 0).at(2), QStringLiteral("Le lundi à 6:15"));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    // Deleting closes the gap: B moves from record 1 to record 0 with its bytes unchanged, and the
    // edited C moves from record 2 to record 1.
    EXPECT_EQ(Record(0), kit::Hex("20 F3 92 1E FB 0A"));
    EXPECT_EQ(Record(1), kit::Hex("20 10 86 8F 00 03"));

    {
        auto form = OpenForm();
        // Clearing the buttons' tab leaves the output's step.
        ui.Answer(mrYes, QStringLiteral("Supprimer toutes les étapes de programme?"));
        List(0).actClearProgramSteps->trigger();
        EXPECT_TRUE(List(0).Rows().empty());
        EXPECT_EQ(List(1).Rows().size(), 1u);
        ASSERT_EQ(Steps().GetCount(), 1);
        // 251 is 0xFB, the fifth byte of the output step's record above, so the step that remains
        // is indeed B.
        EXPECT_EQ(Steps().GetItem(0)->ActionCode, 251);
        // The clear action is enabled per list: this tab is empty, so its action is off although
        // the module still holds a step of the other type.
        EXPECT_FALSE(List(0).actClearProgramSteps->isEnabled());
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

// A click and a Ctrl+click on the list leave one step selected, the one the
// user clicked last, and "&Supprimer" removes that step and no other.
TEST_F(ProgramStepEditorsTest, OneStepIsSelectedAtATimeAndThatOneIsDeleted)
{
    // The steps go straight into the module before the dialog opens, and the list then shows them.
    // Button() counts from 0, so these are the second to the fourth button.
    for (int button = 1; button <= 3; ++button) {
        TProgramStep_V2 *step = Steps().Add();
        step->Channel = module->Button(button);
        step->Program = 1;
    }
    auto form = OpenForm();
    form->resize(760, 420);
    form->show();
    // The page is selected after show(), because showing puts the page control back on its first
    // page. The clicks below need the list to be on screen, with real cell rectangles.
    form->pages->setCurrentWidget(holder->ProgramsSheet());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TConfigFrmProgramSteps &list = List(0);
    ASSERT_EQ(list.Rows().size(), 3u);
    // visualRect is given in viewport coordinates, so the click has to go to the viewport and not
    // to the tree view itself.
    const auto click = [&list](int row, Qt::KeyboardModifiers modifiers) {
        const QRect cell = list.VTP->visualRect(list.VTP->model()->index(row, 0));
        QTest::mouseClick(list.VTP->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    // In a list that allows several rows, the Ctrl+click would add row 2 and the Shift+click would
    // extend the range. One selected row at the end shows that neither modifier adds to the
    // selection.
    click(0, {});
    click(2, Qt::ControlModifier);
    click(1, Qt::ShiftModifier);
    const QModelIndexList selected = list.VTP->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    const int row = selected.front().row();
    // The step is remembered by pointer because row numbers shift once it is deleted. After the
    // deletion the pointer is only compared, not followed.
    TProgramStep_V2 *chosen = list.Rows().at(static_cast<size_t>(row));
    EXPECT_TRUE(list.actDeleteProgramStep->isEnabled());
    ui.Answer(mrYes, QStringLiteral("Etes-vous sûr de vouloir supprimer cette étape de programme?"));
    // Looks up the tool button by its default action, so the deletion runs through the button a
    // user would press and not through a direct trigger().
    QToolButton *remove = nullptr;
    for (QToolButton *button : list.findChildren<QToolButton *>())
        if (button->defaultAction() == list.actDeleteProgramStep)
            remove = button;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(Steps().GetCount(), 2);
    for (int i = 0; i < Steps().GetCount(); ++i)
        EXPECT_NE(Steps().GetItem(i), chosen);
    EXPECT_EQ(list.Rows().size(), 2u);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// A screenshot of the step tab and of the step dialog.
TEST_F(ProgramStepEditorsTest, Screenshot)
{
    // An offset counts quarter hours, so -2 is 30 minutes before the time base. This gives the
    // picture a row with a relative time.
    TProgramStep_V2 *step = Steps().Add();
    step->Channel = module->Button(1);
    step->TimeBase = 5;
    step->RelativeTime = -2;
    step->Program = 1;
    auto form = OpenForm();
    form->resize(760, 420);
    // Showing turns every page control to its first page.
    form->show();
    form->pages->setCurrentWidget(holder->ProgramsSheet());
    // Runs the event loop for 150 ms so that layout and painting are done before the picture is
    // taken. The dialog below waits for the same reason.
    QTest::qWait(150);
    SaveScreenshot(*form, "program-steps-tab");
    OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) {
        QTest::qWait(150);
        SaveScreenshot(d, "program-step-dialog");
        // Cancel closes the modal loop without adding a step.
        d.btnCancel->click();
    });
    List(0).actAddProgramStep->trigger();
    form->CloseWith(mrOk);
}

// One row per case: a step loaded into the dialog and saved into a fresh
// step gives the expected fields.
struct TStepCase
{
    const char *Name;
    std::function<void(TProgramStep_V2 &)> Set;     // the stored step
    std::function<void(TProgramStepDialog_V2 &)> Edit; // what the user changes
    std::function<void(const TProgramStep_V2 &)> Check;
};

// Each case sets up a stored step, loads it, applies the optional edit and saves into a different,
// fresh step. An expected value in the saved step that differs from a fresh step's own must
// therefore have travelled through the dialog. The channel is the exception, as it is copied
// beforehand.
TEST_F(ProgramStepEditorsTest, LoadAndSaveFollowTheStepFieldsAndTheirEdgeCases)
{
    TChannel *button1 = module->Button(0);
    TChannel *button2 = module->Button(1);
    const std::vector<TStepCase> cases = {
        {"weekly day codes 0-6 go through the weekday box",
         [](TProgramStep_V2 &s) { s.DayOfWeek = 4; },
         {},
         [](const TProgramStep_V2 &s) {
             // The case sets no recurrence mode, so 1 is the weekly mode of a fresh step; 2 stands
             // for monthly in the cases below.
             EXPECT_EQ(s.RecurrenceMode, 1);
             EXPECT_EQ(s.DayOfWeek, 4);
         }},
        {"weekend, working days and all but Sunday have their buttons",
         [](TProgramStep_V2 &s) { s.DayOfWeek = 9; },
         {},
         [](const TProgramStep_V2 &s) { EXPECT_EQ(s.DayOfWeek, 9); }},
        {"a relative time keeps its offset; the time is the alarm's",
         [](TProgramStep_V2 &s) {
             // The stored 01:01 must not survive: with time base 3 the dialog takes the time from
             // alarm 2. The offset of -16 quarter hours stays in its own field and is not
             // subtracted, so the saved time is 08:00 and not 04:00.
             s.TimeBase = 3;
             s.RelativeTime = -16;
             s.Time = QTime(1, 1);
         },
         {},
         [](const TProgramStep_V2 &s) {
             EXPECT_EQ(s.TimeBase, 3);
             EXPECT_EQ(s.RelativeTime, -16);
             EXPECT_EQ(s.Time, QTime(8, 0)) << "alarm 2 wakes at 08:00 after the reset";
         }},
        {"an offset of +15 is the first offset text",
         [](TProgramStep_V2 &s) {
             // Offsets count quarter hours: 15 times 15 minutes is 225 minutes, shown as +3h45min.
             s.TimeBase = 6;
             s.RelativeTime = 15;
         },
         [](TProgramStepDialog_V2 &d) { EXPECT_EQ(d.cbRelativeTime->currentText(), QStringLiteral("+3h45min")); },
         [](const TProgramStep_V2 &s) { EXPECT_EQ(s.RelativeTime, 15); }},
        {"a fixed time always saves offset 0",
         [](TProgramStep_V2 &s) { s.Time = QTime(23, 59); },
         [](TProgramStepDialog_V2 &d) { d.cbRelativeTime->setCurrentIndex(0); },
         [](const TProgramStep_V2 &s) {
             // The edit picks the first offset text, +3h45min or 15, in a box that doesn't count
             // for a fixed time. The save must ignore it.
             EXPECT_EQ(s.RelativeTime, 0);
             EXPECT_EQ(s.Time, QTime(23, 59));
         }},
        {"a disabled step is saved enabled",
         [](TProgramStep_V2 &s) { s.Enabled = false; },
         {},
         [](const TProgramStep_V2 &s) { EXPECT_TRUE(s.Enabled); }},
        {"monthly: month and day; February has 29 days",
         [](TProgramStep_V2 &s) {
             // Months and days are stored counting from 0: month 1 is February and day 28 is the
             // 29th, the last of its 29 entries.
             s.RecurrenceMode = 2;
             s.Month = 1;
             s.DayOfMonth = 28;
         },
         [](TProgramStepDialog_V2 &d) {
             EXPECT_EQ(d.cbMonthlyDay->count(), 29);
             EXPECT_EQ(d.cbMonthlyDay->itemText(0), QStringLiteral("1st"));
         },
         [](const TProgramStep_V2 &s) {
             EXPECT_EQ(s.RecurrenceMode, 2);
             EXPECT_EQ(s.Month, 1);
             EXPECT_EQ(s.DayOfMonth, 28);
         }},
        {"day 31 in February falls back to the first",
         [](TProgramStep_V2 &s) {
             // Day 30 is the 31st, but February's box ends at index 28. The day can't be selected,
             // so the first entry is taken and saved as 0.
             s.RecurrenceMode = 2;
             s.Month = 1;
             s.DayOfMonth = 30;
         },
         {},
         [](const TProgramStep_V2 &s) { EXPECT_EQ(s.DayOfMonth, 0); }},
        {"a month change keeps the day while it exists",
         [](TProgramStep_V2 &s) {
             // Starts on the 30th of January. April has indexes 0 to 29, so 29 stays; February
             // ends at 28, so the day falls back to 0, and that is what gets saved.
             s.RecurrenceMode = 2;
             s.Month = 0;
             s.DayOfMonth = 29;
         },
         [](TProgramStepDialog_V2 &d) {
             d.cbMonthlySchedule->setCurrentIndex(3); // April: 30 days
             EXPECT_EQ(d.cbMonthlyDay->currentIndex(), 29);
             d.cbMonthlySchedule->setCurrentIndex(1); // February: 29
             EXPECT_EQ(d.cbMonthlyDay->currentIndex(), 0);
         },
         [](const TProgramStep_V2 &s) { EXPECT_EQ(s.DayOfMonth, 0); }},
        {"a monthly step read with a relative time keeps its base and offset",
         [](TProgramStep_V2 &s) {
             // Loading differs from clicking: a stored monthly step with a relative time base
             // keeps it and the box shows its name, though a click on monthly offers only the
             // fixed time.
             s.RecurrenceMode = 2;
             s.TimeBase = 5;
             s.RelativeTime = -3;
         },
         [](TProgramStepDialog_V2 &d) {
             EXPECT_EQ(d.cbTimeBase->currentText(), DisplayTexts().TimeReferenceNames.at(5));
             EXPECT_TRUE(d.cbRelativeTime->isVisibleTo(&d));
         },
         [](const TProgramStep_V2 &s) {
             EXPECT_EQ(s.RecurrenceMode, 2);
             EXPECT_EQ(s.TimeBase, 5);
             EXPECT_EQ(s.RelativeTime, -3);
         }},
        {"... until the user picks the fixed time",
         [](TProgramStep_V2 &s) {
             s.RecurrenceMode = 2;
             s.TimeBase = 5;
             s.RelativeTime = -3;
         },
         [](TProgramStepDialog_V2 &d) { d.cbTimeBase->setCurrentIndex(0); },
         [](const TProgramStep_V2 &s) {
             // Time base 0 is the fixed time, so choosing it also clears the stored offset of -3.
             EXPECT_EQ(s.TimeBase, 0);
             EXPECT_EQ(s.RelativeTime, 0);
         }},
        {"a time base and an offset no list holds are kept",
         [](TProgramStep_V2 &s) {
             // Time base 9 is outside 0 to 6 and offset 20 is above the highest text, 15. A fresh
             // step holds neither, so the dialog has to carry both from loading to saving without
             // a box entry to hold them.
             s.TimeBase = 9;
             s.RelativeTime = 20;
         },
         {},
         [](const TProgramStep_V2 &s) {
             EXPECT_EQ(s.TimeBase, 9);
             EXPECT_EQ(s.RelativeTime, 20);
         }},
        {"switching to monthly resets the time base to a fixed time",
         [](TProgramStep_V2 &s) { s.TimeBase = 5; },
         [](TProgramStepDialog_V2 &d) { d.rbMonthly->click(); },
         [](const TProgramStep_V2 &s) {
             // Here the user makes the step monthly, so the sunrise or other relative base it had
             // is dropped for the fixed time.
             EXPECT_EQ(s.RecurrenceMode, 2);
             EXPECT_EQ(s.TimeBase, 0);
         }},
        {"program box index is program - 1",
         [](TProgramStep_V2 &s) { s.Program = 3; },
         {},
         [](const TProgramStep_V2 &s) { EXPECT_EQ(s.Program, 3); }},
        {"the channel and the action code are selected",
         [button2](TProgramStep_V2 &s) {
             s.Channel = button2;
             s.ActionCode = 249;
         },
         {},
         [button2](const TProgramStep_V2 &s) {
             EXPECT_EQ(s.Channel, button2);
             EXPECT_EQ(s.ActionCode, 249);
         }},
        {"with no channel selected the step keeps its own",
         [button2](TProgramStep_V2 &s) { s.Channel = button2; },
         [](TProgramStepDialog_V2 &d) { d.cbSubject->setCurrentIndex(-1); },
         [button2](const TProgramStep_V2 &s) { EXPECT_EQ(s.Channel, button2); }},
    };
    for (const TStepCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The common values are set first so that a case can override them in Set.
        TProgramStep_V2 stored;
        stored.Channel = button1;
        stored.Program = 1;
        c.Set(stored);
        TProgramStepDialog_V2 dialog;
        // The dialog gets its lists, alarms and calendar before LoadStep, which looks up the
        // action code and channel in them. Without a matching action in the list, loading raises.
        dialog.SetActionList(ProgramStepsActionsLoader->GetActionList(0));
        dialog.SetChannels({button1, button2});
        dialog.SetAlarm1(module->GetPrograms().GetAlarm(0));
        dialog.SetAlarm2(module->GetPrograms().GetAlarm(1));
        dialog.SetSolarCalendar(module->GetPrograms().Calendar());
        dialog.LoadStep(stored);
        // Cases without user changes leave Edit empty, and calling an empty std::function would
        // throw.
        if (c.Edit)
            c.Edit(dialog);
        TProgramStep_V2 saved;
        // With no channel selected, SaveStep leaves the step's channel alone. The fresh step
        // therefore gets the stored channel first, as an edited step in the module would already
        // have it.
        saved.Channel = stored.Channel;
        dialog.SaveStep(saved);
        c.Check(saved);
    }

    // A code missing from the action list raises before anything shows.
    TProgramStep_V2 unknown;
    unknown.ActionCode = 252;
    TProgramStepDialog_V2 dialog;
    dialog.SetActionList(ProgramStepsActionsLoader->GetActionList(0));
    // Caught by hand because EXPECT_THROW checks only the type, while the message has to name the
    // code that wasn't found.
    try {
        dialog.LoadStep(unknown);
        ADD_FAILURE() << "no raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Action with value 252 not found in List"));
    }
}

// A full step list: the model's message after OK, and the list as it was.
TEST_F(ProgramStepEditorsTest, AStepBeyondTheCapacityIsRefusedAfterTheDialog)
{
    // Fills the module to its own limit, so the test doesn't depend on a fixed capacity. Each step
    // gets a button, which puts all of them in the first list.
    while (Steps().GetCount() < Steps().GetMaxCount())
        Steps().Add()->Channel = module->Button(0);
    const int count = Steps().GetCount();
    auto form = OpenForm();
    OnNextModal<TProgramStepDialog_V2>([](TProgramStepDialog_V2 &d) { d.btnOK->click(); });
    // The notice is queued along with the dialog handler, as both windows appear during the same
    // trigger(). The user can complete the dialog before the refusal comes.
    ui.Acknowledge(QStringLiteral("Maximum number of program steps exceeded"));
    List(0).actAddProgramStep->trigger();
    EXPECT_EQ(Steps().GetCount(), count);
    // The first list can be compared with the whole collection because it holds only button steps.
    EXPECT_EQ(static_cast<int>(List(0).Rows().size()), count);
    form->CloseWith(mrOk);
}

// The "Programme" and "Récurrence" texts of the list, one row per case.
TEST_F(ProgramStepEditorsTest, TheListTextsFollowProgramDayTimeAndOffset)
{
    // Set changes a fresh step on program 1, so a case names only what differs. The first case
    // shows the rest of the defaults: every day at 12:00, which is not the 07:00 a new step gets
    // in the dialog.
    struct TTextCase
    {
        std::function<void(TProgramStep_V2 &)> Set;
        const char *Program;
        const char *Recurrence;
    };
    const std::vector<TTextCase> cases = {
        {[](TProgramStep_V2 &s) { s.Program = 0; }, "Aucun programme", "Tous les jours à 12:00"},
        {[](TProgramStep_V2 &s) {
             // -16 quarter hours is -240 minutes, written as -4h without a minutes part.
             s.TimeBase = 6;
             s.RelativeTime = -16;
         },
         "Programme 1", "Tous les jours à coucher du soleil (-4h)"},
        {[](TProgramStep_V2 &s) {
             // Weekday 0 is Monday, and 15 quarter hours become +3h45min after the name of time
             // base 1.
             s.TimeBase = 1;
             s.RelativeTime = 15;
             s.DayOfWeek = 0;
         },
         "Programme 1", "Le lundi à alarme réveil 1 (+3h45min)"},
        {[](TProgramStep_V2 &s) {
             // Day 30 is shown as 31 because days count from 0. Month 12 lies past December, which
             // is 11, and means each month. Hours are written without a leading zero, minutes with
             // two digits.
             s.RecurrenceMode = 2;
             s.DayOfMonth = 30;
             s.Month = 12;
             s.Time = QTime(9, 5);
         },
         "Programme 1", "Jour 31 de Chaque mois à 9:05"},
    };
    auto form = OpenForm();
    for (const TTextCase &c : cases) {
        // The step is not added to the module: the text function works on whatever step it is
        // handed, so the dialog's list can stay empty.
        TProgramStep_V2 step;
        step.Program = 1;
        step.Channel = module->Button(0);
        c.Set(step);
        // Column 1 is the program and column 2 the recurrence. The expected texts are plain char
        // strings with accents, hence the conversion from UTF-8.
        EXPECT_EQ(List(0).VTPGetText(step, 1), QString::fromUtf8(c.Program));
        EXPECT_EQ(List(0).VTPGetText(step, 2), QString::fromUtf8(c.Recurrence));
    }
    form->CloseWith(mrOk);
}

// Channels without an address are not offered; one channel shows selected
// and disabled; without any channel "&Ajouter" is off.
TEST_F(ProgramStepEditorsTest, OnlyChannelsWithAnAddressAreOffered)
{
    {
        TProgramStepDialog_V2 dialog;
        // With a single channel there is nothing to choose, so the dialog selects it itself.
        dialog.SetChannels({module->Button(2)});
        EXPECT_EQ(dialog.cbSubject->currentText(), module->Button(2)->GetFullCaption());
        EXPECT_FALSE(dialog.cbSubject->isEnabled());
    }
    // Unassign the main address: no channel of either type can be offered.
    module->SetMainAddress(255);
    // The dialog is opened after the address was removed, so its lists are built with no channel
    // to offer.
    auto form = OpenForm();
    EXPECT_FALSE(List(0).actAddProgramStep->isEnabled());
    EXPECT_FALSE(List(1).actAddProgramStep->isEnabled());
    form->CloseWith(mrOk);
}

// A thermostat step type whose thermostat has no address shows the warning
// and a disabled list.
TEST(ProgramStepThermostat, AThermostatWithoutAnAddressShowsTheWarningAndADisabledList)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *panel = engine.AddModel(XGL4, 0x40);
    // A cross-cast from the module to its programs interface; it gives null when the module has no
    // programs.
    auto *programs = dynamic_cast<IPrograms *>(panel);
    ASSERT_NE(programs, nullptr);
    const TProgramStepGroup &group = programs->GetPrograms().Group();
    const TProgramStepType *thermostat = nullptr;
    // The thermostat is found by its action list type, 2, and not by position, so the test doesn't
    // rely on the order of the step types.
    for (int i = 0; i < group.GetCount(); ++i)
        if (group.GetItem(i)->ActionListType() == 2)
            thermostat = group.GetItem(i);
    ASSERT_NE(thermostat, nullptr);
    for (const bool assigned : {true, false}) {
        SCOPED_TRACE(assigned);
        // The address is set before the list is built, and each pass builds a new list, so the
        // state shown is the one found at construction.
        panel->Addresses().SetAddress(thermostat->Channels()->GetItem(0)->GetAddressIdx(), assigned ? 0x41 : 255);
        TConfigFrmProgramSteps list(nullptr, *thermostat, panel);
        // The list is not shown in this test, so visibility is asked relative to the list itself.
        EXPECT_EQ(list.pnlTemp->isVisibleTo(&list), !assigned);
        EXPECT_EQ(list.pnlInner->isEnabled(), assigned);
        EXPECT_EQ(list.Editable(), assigned);
        if (!assigned) {
            EXPECT_EQ(list.pnlTemp->text(),
                      QStringLiteral("Aucune adresse a été assignée au thermostat, vous ne pouvez pas créer des "
                                     "étapes de programme jusqu'à ce qu'une adresse a été assignée."));
        }
    }
}

// Online, choosing "Programme 2" sends 0xB3 0x02 to the main address and the
// box shows what the module then reports; offline the box is disabled.
TEST(ProgramStepSim, TheActiveProgramIsSentAndTheBoxFollowsTheModule)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    {
        // The offline engine lives in its own block and is gone before the connected one is
        // created.
        kit::TKitEngine offline;
        TModule *module = offline.AddModel(XBT4, 0x30);
        auto *programs = dynamic_cast<IPrograms *>(module);
        TConfigFrmProgramSteps list(nullptr, *programs->GetPrograms().Group().GetItem(0), module);
        EXPECT_FALSE(list.cbActiveProgram->isEnabled());
    }

    // Declared before the engine so that the simulated installation is destroyed after the engine
    // that talks to it.
    TPtyInstallation pty;
    sim::Module &simulated = pty.installation.AddModule(sim::MakeModule(XBT4, {0x30}, 0x1234, 0x0102));
    kit::TKitEngine engine;
    // A fatal failure inside Connect returns only from Connect; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TModule *module = engine.AddModel(XBT4, 0x30, 0x0102);
    auto *programs = dynamic_cast<IPrograms *>(module);
    // The active program is already known once the module has been added, so the box can start out
    // on "Programme 1".
    ASSERT_EQ(programs->GetPrograms().ActiveProgram, 1);

    TConfigFrmProgramSteps list(nullptr, *programs->GetPrograms().Group().GetItem(0), module);
    list.show();
    ASSERT_TRUE(list.cbActiveProgram->isEnabled());
    EXPECT_EQ(list.cbActiveProgram->currentText(), QStringLiteral("Programme 1"));
    list.cbActiveProgram->setFocus();
    // A key press moves the choice the way a user does. Setting the index from code would not emit
    // Qt's activated signal. In this box the index equals the program number, unlike the step
    // dialog, where it is the number minus one.
    QTest::keyClick(list.cbActiveProgram, Qt::Key_Down);
    // The wait runs the event loop until the module's own value becomes 2, so the checks below
    // don't run ahead of the exchange over the terminal.
    ASSERT_TRUE(sim::SpinUntil([&] { return programs->GetPrograms().ActiveProgram == 2; }, 5000))
        << "the module never reported program 2";
    std::vector<kit::SentFrame> received;
    for (const sim::LoggedFrame &logged : pty.installation.Received())
        received.push_back(kit::ToSentFrame(logged.frame));
    // Looks for the frame among all those received, since the connection and status requests put
    // other frames there too.
    EXPECT_TRUE(kit::FramesInclude(received, {{0xFB, 0x30, "B3 02"}}));
    EXPECT_EQ(list.cbActiveProgram->currentText(), QStringLiteral("Programme 2"));

    // The module switches on its own: the box follows its next status.
    simulated.kept[sim::InputStatusKey][5] = 0x03;
    // The changed status byte stays in the simulator until it is asked for, so a status request
    // has to bring it over.
    module->RequestStatus();
    // Waits on the box and not on the module's value, so the check covers the last step, from the
    // received status to the widget. Index 3 is program 3.
    ASSERT_TRUE(sim::SpinUntil([&] { return list.cbActiveProgram->currentIndex() == 3; }, 5000));
    EXPECT_EQ(programs->GetPrograms().ActiveProgram, 3);
}

} // namespace program_step_editors_test
