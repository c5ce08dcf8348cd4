// The LCD wall panel's editor: paging (wrapping both ways, every page stored
// before the next is shown), the percent conversions of the intensities and
// backlight levels, lines stored as 16 characters, the backlight list, the
// bytes after closing, and F6 from the main window.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "core/PushButton.h"
#include "editors/ConfigFormXLC1.h"
#include "models/XLC1.h"

#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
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
#include <QTreeView>

#include <gtest/gtest.h>

namespace config_form_xlc1_test {

// Reads the display text through the view's model, so a test sees what the cell shows rather than
// what the panel holds. An index outside the model gives an invalid QVariant and so an empty
// string, which fails a comparison with a real caption instead of crashing.
QString Cell(QTreeView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// Gives each test a fresh engine with one XLC1 panel. The members are destroyed in reverse order,
// and a form returned by OpenForm is a local of the test body, so it goes before the panel and the
// engine it works on.
class ConfigFormXLC1Test : public ::testing::Test
{
protected:
    ConfigFormXLC1Test()
    {
        // The temporary settings start before the panel exists, so that nothing done with the
        // engine or a form runs ahead of them.
        store.Start();
        // The cast yields null if the kit builds another type for XLC1. The tests use the pointer
        // without checking it, so this type must match.
        panel = dynamic_cast<TXLC1 *>(engine.AddModel(XLC1, 0x60));
    }

    // Builds the editor on the fixture's panel, so values a test wants loaded must be set on the
    // panel before this call. The check is EXPECT_TRUE because a fatal ASSERT returns without a
    // value and cannot be used in a function that returns one.
    std::unique_ptr<TConfigFormXLC1> OpenForm()
    {
        auto form = std::make_unique<TConfigFormXLC1>(nullptr, panel);
        EXPECT_TRUE(form->FormCreate());
        // Enabled states are brought up to date by hand here. Tests that go on to change a page or
        // a selection call it again before they check such states.
        form->UpdateActions();
        return form;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXLC1 *panel = nullptr;
};

TEST_F(ConfigFormXLC1Test, PagesWrapAndEachPageIsStoredBeforeTheNextIsShown)
{
    // A page holds four buttons, so index 4 is the first button of the second page. It is set
    // here, before the form opens, and read back only when paging reaches that page.
    panel->Button(4)->SetCaption(QStringLiteral("Salon"));
    panel->Pages().GetPage(1).Line1 = QStringLiteral("Deuxieme page   ");
    auto form = OpenForm();
    EXPECT_EQ(form->lblPage->text(), QStringLiteral("Page 1/8"));
    EXPECT_EQ(form->lblButton[0]->text(), QStringLiteral("Bouton 1"));
    EXPECT_TRUE(form->chkPageVisible->isChecked()) << "the first page is always shown";
    EXPECT_FALSE(form->chkPageVisible->isEnabled());
    EXPECT_EQ(form->cbResponseTime[0]->count(), 5) << "with \"Désactivé\"";

    form->txtButton[2]->setText(QStringLiteral("Cuisine"));
    form->txtLine1->setText(QStringLiteral("Bonjour"));
    // Going back from page index 0 wraps to index 7. The two texts typed above must reach the
    // panel in the same click, since the fields are then reused for the last page.
    QTest::mouseClick(form->btnPreviousPage, Qt::LeftButton);
    form->UpdateActions();
    EXPECT_EQ(form->CurrentPage(), 7);
    EXPECT_EQ(form->lblPage->text(), QStringLiteral("Page 8/8"));
    // Labels count through the whole panel: page index 7 starts at button 7 x 4 = 28, its fourth
    // button has index 31, and the label counts from one.
    EXPECT_EQ(form->lblButton[3]->text(), QStringLiteral("Bouton 32"));
    EXPECT_TRUE(form->chkPageVisible->isEnabled());
    EXPECT_EQ(panel->Button(2)->GetCaption(), QStringLiteral("Cuisine")) << "stored before leaving the page";
    EXPECT_EQ(panel->Pages().GetPage(0).Line1, QStringLiteral("Bonjour         ")) << "padded to 16";

    // The last page made invisible keeps its texts.
    form->txtLine2->setText(QStringLiteral("Fin"));
    form->chkPageVisible->setChecked(false);
    // Going forward from index 7 wraps to 0, the other end of the same rule. Visibility and text
    // are stored independently, so the hidden page still receives its second line, padded to 16.
    QTest::mouseClick(form->btnNextPage, Qt::LeftButton);
    form->UpdateActions();
    EXPECT_EQ(form->CurrentPage(), 0);
    EXPECT_FALSE(panel->Pages().GetPage(7).Visible);
    EXPECT_EQ(panel->Pages().GetPage(7).Line2, QStringLiteral("Fin             "));
    // One more step shows page index 1, whose caption and first line were set on the panel before
    // the form opened. This shows that the fields are reloaded from the model and do not keep what
    // earlier pages left in them.
    QTest::mouseClick(form->btnNextPage, Qt::LeftButton);
    EXPECT_EQ(form->txtButton[0]->text(), QStringLiteral("Salon"));
    EXPECT_EQ(form->lblButton[0]->text(), QStringLiteral("Bouton 5"));
    EXPECT_EQ(form->txtLine1->text(), QStringLiteral("Deuxieme page   "));

    // Leaving the LCD tab stores the page too.
    form->txtLine2->setText(QStringLiteral("Sortie"));
    // No paging button is clicked here. The tab switch alone has to store the line, and the panel
    // is checked before the form closes, so the save on OK cannot hide a missing one.
    form->pctrlConfiguration->setCurrentIndex(2);
    EXPECT_EQ(panel->Pages().GetPage(1).Line2, QStringLiteral("Sortie          "));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Takes the values both ways, from model to percent on opening and from percent to bytes on OK.
// The backlight levels run up to 255, while the LED intensity runs from 1 to 64: 1 loads as 0 %
// and 100 % is stored as 64.
TEST_F(ConfigFormXLC1Test, PercentsConvertWithTheirOwnRangesAndLandInTheBytes)
{
    // 128 of 255 is 50.2 %, shown as 50. Going back, 50 % of 255 is 127.5, which becomes 128, so
    // this value survives the round trip.
    panel->DayTimer().Init(6, 30, 128);
    panel->NightTimer().Init(22, 15, 0);
    panel->LedIntensity = 1;
    panel->LedBacklightIntensity = 255;
    {
        // The inner block destroys the form before the panel is examined, so the checks below see
        // only what closing with OK left in the model.
        auto form = OpenForm();
        EXPECT_EQ(form->txtDayValue->value(), 50);
        EXPECT_EQ(form->txtDayTime->time(), QTime(6, 30));
        EXPECT_EQ(form->txtLedIntensity->value(), 0);
        EXPECT_EQ(form->txtBacklightIntensity->value(), 100);
        form->txtDayValue->setValue(50);
        form->txtNightValue->setValue(20);
        form->txtNightTime->setTime(QTime(23, 45));
        form->txtLedIntensity->setValue(100);
        form->txtBacklightIntensity->setValue(50);
        form->chkMasterClock->setChecked(true);
        form->chkBatteryWarning->setChecked(true);
        form->cbLanguage->setCurrentIndex(2);
        form->cbLongPressedDelay->setCurrentIndex(1);
        form->txtLine1->setText(QStringLiteral("Maison"));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    EXPECT_EQ(panel->DayTimer().Value, 128) << "127.5 rounds to even";
    // 20 % of 255 is exactly 51, so no rounding is involved here.
    EXPECT_EQ(panel->NightTimer().Value, 51);
    EXPECT_EQ(panel->LedIntensity, 64);
    EXPECT_EQ(panel->LedBacklightIntensity, 128);
    // At 642 lie the backlight intensity 128 (80) and the LED intensity 64 (40). From 706 come 6,
    // 30 and 128 for the day, then 23, 45 and 51 for the night. At 2304 "Maison" is followed by
    // ten blanks to fill its 16 characters.
    EXPECT_TRUE(kit::ImageHas(panel->Memory(), {{642, "80 40"},
                                                 {706, "06 1E 80 17 2D 33"},
                                                 {785, "02"},
                                                 {2304, "4D 61 69 73 6F 6E 20 20 20 20 20 20 20 20 20 20"}}));
    // Only the two low bits are compared, so other bits sharing this byte do not affect the check.
    EXPECT_EQ(panel->Memory().GetByte(705) & 0x03, 0x03) << "master clock and battery warning";
    EXPECT_EQ(panel->ModuleLongPressedDelay, 1);
}

TEST_F(ConfigFormXLC1Test, BacklightsSwitchAtOnce)
{
    // All backlights start off, so that one toggled row stands out from its neighbours.
    panel->PushButtons().SetBacklight(false);
    auto form = OpenForm();
    ASSERT_EQ(form->VTB->model()->rowCount(), TXLC1::ButtonCount);
    EXPECT_EQ(Cell(form->VTB, 0, 0), panel->Button(0)->GetFullCaption());
    EXPECT_EQ(Cell(form->VTB, 0, 1), QStringLiteral("ÉTEINDRE"));
    EXPECT_EQ(form->VTBGetImageIndexEx(0, 1), TConfigFormXLC1::BacklightOffPicture);
    // The Rows flag widens the selection from the one cell to the whole row. ClearAndSelect drops
    // earlier selections, so the toggle acts on row 5 alone.
    form->VTB->selectionModel()->select(form->VTB->model()->index(5, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form->UpdateActions();
    ASSERT_TRUE(form->actToggleBacklight->isEnabled());
    form->actToggleBacklight->trigger();
    // The panel has changed although the form is still open: this tab writes directly to the model
    // and does not wait for OK.
    EXPECT_TRUE(panel->Button(5)->GetBacklight());
    EXPECT_FALSE(panel->Button(4)->GetBacklight()) << "only the selected row";
    EXPECT_EQ(Cell(form->VTB, 5, 1), QStringLiteral("ALLUMER"));
    EXPECT_EQ(Cell(form->VTB, 4, 1), QStringLiteral("ÉTEINDRE"));
    EXPECT_EQ(form->VTBGetImageIndexEx(5, 1), TConfigFormXLC1::BacklightOnPicture);
    // A double click toggles back.
    form->pctrlConfiguration->setCurrentIndex(2);
    // The form is shown with the backlight tab in front before the cell rectangle is taken,
    // because the mouse events below need a laid-out view and real coordinates.
    form->show();
    const QRect cell = form->VTB->visualRect(form->VTB->model()->index(5, 1));
    // A real double click: the view wants the press on the same cell first.
    QTest::mouseClick(form->VTB->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(form->VTB->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(panel->Button(5)->GetBacklight());
    form->actBacklightsOn->trigger();
    // Rows that are not selected must change too, so the loop covers the whole panel and not just
    // row 5.
    for (int i = 0; i < TXLC1::ButtonCount; ++i)
        EXPECT_TRUE(panel->Button(i)->GetBacklight()) << i;
    EXPECT_EQ(Cell(form->VTB, 31, 1), QStringLiteral("ALLUMER"));
    form->actBacklightsOff->trigger();
    EXPECT_FALSE(panel->Button(31)->GetBacklight());
    EXPECT_EQ(Cell(form->VTB, 31, 1), QStringLiteral("ÉTEINDRE"));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Produces pictures and compares nothing. The order of the names must follow the order of the
// tabs, since the same index picks both.
TEST_F(ConfigFormXLC1Test, Screenshot)
{
    panel->Button(0)->SetCaption(QStringLiteral("Entrée"));
    panel->Pages().GetPage(0).Line1 = QStringLiteral("Bienvenue       ");
    panel->Button(3)->SetBacklight(true);
    auto form = OpenForm();
    form->show();
    const char *names[] = {"xlc1-lcd", "xlc1-feedback", "xlc1-backlight", "xlc1-preferences", "xlc1-counters"};
    for (int tab = 0; tab < 5; ++tab) {
        form->pctrlConfiguration->setCurrentIndex(tab);
        // Running the event loop for a moment lets the newly chosen tab be laid out and painted
        // before it is captured.
        QTest::qWait(150);
        SaveScreenshot(*form, names[tab]);
    }
    form->CloseWith(mrOk);
}

class ConfigFormXLC1MainWindowTest : public ProjectTest
{
protected:
    // Being a member, it is in place before the test body runs, hence before the project is
    // written and opened again.
    TScopedUnreleasedModules admitAllTypes{true};
    TTemporarySettings store;
};

TEST_F(ConfigFormXLC1MainWindowTest, F6OpensTheEditorFromTheMainWindow)
{
    // The saved project lives in its own block and is gone before the main window loads the file,
    // so the window works on its own modules. The address "60" is hexadecimal text and is found
    // again as 0x60.
    store.Start();
    {
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        AddModule(saved, XLC1, "60", 5);
        ASSERT_TRUE(saved.SaveToFile());
    }
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    // Qt delivers a window shortcut only when its window is active, so the test waits for
    // activation before it sends F6.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TModule *module = form.Project().Modules().FindByAddress(0x60);
    ASSERT_TRUE(module);
    // The selection is set directly, and UpdateActions then has to enable the action. A disabled
    // action would ignore its shortcut and no editor would appear.
    form.Selection().Modules = {module};
    form.UpdateActions();
    ASSERT_TRUE(form.Action(QStringLiteral("actConfigureModule"))->isEnabled());
    bool opened = false;
    // The watcher must exist before the key is sent, because the editor opens and closes within
    // that key click. The zero timer puts off the click on OK until the editor's own event loop
    // runs, and tying it to the editor drops the click if the editor goes first.
    TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
        opened = dynamic_cast<TConfigFormXLC1 *>(&editor) != nullptr;
        EXPECT_EQ(editor.Module(), module);
        QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
    });
    QTest::keyClick(&form, Qt::Key_F6);
    // The flag stays false both when nothing opens and when an editor of another class does, so
    // this one check covers both cases.
    EXPECT_TRUE(opened);
}

} // namespace config_form_xlc1_test
