// The editor of the push-button panel with display: every field edited lands
// in the panel's bytes, the timer list follows renames at the next tab
// switch, and a response time the list cannot show is kept. Both editors of
// this folder's program-step work open from the main window with F6.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "core/Capabilities.h"
#include "core/Modules.h"
#include "editors/ConfigFrmXBT4D.h"
#include "editors/ConfigFrmXTM1C.h"
#include "models/DisplayPanel.h"

#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace config_frm_xbt4d_test {

// Makes the given row the only selected one, as if the user had clicked it. The row must exist,
// because topLevelItem returns null beyond the end and the result is used at once.
void Select(QTreeWidget *tree, int row)
{
    tree->clearSelection();
    tree->topLevelItem(row)->setSelected(true);
}

// Sets up one XBT4D panel at address 0x21. The model is reached directly through the panel
// pointer, so a test can prepare values before OpenForm and check them after the form has closed.
class ConfigFrmXBT4DTest : public ::testing::Test
{
protected:
    ConfigFrmXBT4DTest()
    {
        store.Start();
        panel = dynamic_cast<TXBT4D *>(engine.AddModel(XBT4D, 0x21));
    }

    // Returns an editor that is loaded but not shown. A test that changes the model afterwards has
    // to call LoadAll itself to bring the fields up to date.
    std::unique_ptr<TConfigFormXBT4D> OpenForm()
    {
        auto form = std::make_unique<TConfigFormXBT4D>(nullptr, panel);
        EXPECT_TRUE(form->FormCreate());
        form->UpdateActions();
        return form;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TXBT4D *panel = nullptr;
};

// "Bouton1Salon" has 12 characters, so a blank follows "Bouton" and another follows "1Salon", even
// at the very end. "Salon" is too short for one. In "Porte avant" the sixth character is already a
// blank, and the text comes back unchanged.
TEST(ConfigFrmXBT4DHeaders, ABlankFollowsEverySixthCharacter)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Bouton1Salon"), QStringLiteral("Bouton 1Salon ")},
        {QStringLiteral("Salon"), QStringLiteral("Salon")},
        {QStringLiteral("Garage"), QStringLiteral("Garage ")},
        {QStringLiteral("Porte avant"), QStringLiteral("Porte avant")},
        {QString(), QString()},
    };
    for (const auto &[caption, header] : cases)
        EXPECT_EQ(TConfigFormXBT4D::WrapHeader(caption), header) << caption.toStdString();
}

TEST_F(ConfigFrmXBT4DTest, EveryFieldEditedLandsInThePanelsBytes)
{
    {
        auto form = OpenForm();
        EXPECT_EQ(form->cbResponseTime[0]->count(), 4) << "without \"Désactivé\"";
        form->txtLcdLine[0]->setText(QStringLiteral("Bonjour"));
        // The text has 17 characters and a display line holds 16, so the final G is dropped in the
        // field itself, before anything is saved.
        form->txtLcdLine[3]->setText(QStringLiteral("0123456789ABCDEFG"));
        EXPECT_EQ(form->txtLcdLine[3]->text(), QStringLiteral("0123456789ABCDEF"));
        form->txtPushbutton[0]->setText(QStringLiteral("Bouton1Salon"));
        form->cbResponseTime[2]->setCurrentIndex(2);
        form->cbBacklight->setCurrentIndex(2);
        form->cbLcdBacklight->setCurrentIndex(1);
        form->trackContrast->setValue(9);
        EXPECT_EQ(form->lblContrastValue->text(), QStringLiteral("Paramètres contraste: 9/15"));
        // Ticking the box hands control of the display's backlight to the two timers. The enabled
        // states follow only with UpdateActions, hence the call before the checks.
        form->chkLcdBacklightTimersEnabled->setChecked(true);
        form->UpdateActions();
        EXPECT_FALSE(form->cbLcdBacklight->isEnabled()) << "a fixed level only without the timers";
        EXPECT_TRUE(form->txtLcdBacklightTimer1->isEnabled());
        form->cbLcdBacklightTimer1->setCurrentIndex(3);
        form->txtLcdBacklightTimer1->setValue(6);
        form->cbLcdBacklightTimer2->setCurrentIndex(1);
        form->txtLcdBacklightTimer2->setValue(22);
        form->chkMasterClock->setChecked(true);

        // The timer tab after the rename: the header follows.
        form->pcMain->setCurrentIndex(1);
        EXPECT_EQ(form->VTT->headerItem()->text(2), QStringLiteral("Bouton 1Salon "));
        ASSERT_EQ(form->VTT->topLevelItemCount(), 20);
        EXPECT_NE(form->VTT->topLevelItem(0)->foreground(0).color(), form->palette().text().color())
            << "an inactive step is grey";
        // This switch skips the wait for OK, so the panel is checked while the form is still open.
        form->chkTimer[1]->click();
        EXPECT_TRUE(panel->GetButtonTimerEnabled(1)) << "written at once";
        Select(form->VTT, 0);
        form->UpdateActions();
        ASSERT_TRUE(form->actEditTimer->isEnabled());
        // The handler is set before the trigger, because the dialog is modal and the trigger does
        // not return until it closes. The handler fills it in and presses its OK button.
        OnNextModal<TTimerStepDialog>([](TTimerStepDialog &d) {
            EXPECT_EQ(d.lstButtons->count(), 8);
            EXPECT_EQ(d.cbSchedule->count(), 12);
            d.cbSchedule->setCurrentIndex(7);
            d.txtTime->setTime(QTime(18, 45));
            // Ticks the first and third buttons and leaves the second out, so the icons and the
            // stored mask can show a shifted or reversed order.
            d.lstButtons->item(0)->setCheckState(Qt::Checked);
            d.lstButtons->item(2)->setCheckState(Qt::Checked);
            d.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
        form->actEditTimer->trigger();
        EXPECT_EQ(form->VTT->topLevelItem(0)->text(0), QStringLiteral("Week-end"));
        EXPECT_EQ(form->VTT->topLevelItem(0)->text(1), QStringLiteral("18:45"));
        // The step now has a schedule and buttons, so its text changes from grey to the normal
        // colour.
        EXPECT_EQ(form->VTT->topLevelItem(0)->foreground(0).color(), form->palette().text().color());
        // Button columns start at 2, after schedule and time. Button index 0 is in column 2 and
        // has an icon, while index 1 in column 3 was not ticked and has none.
        EXPECT_FALSE(form->VTT->topLevelItem(0)->icon(2).isNull());
        EXPECT_TRUE(form->VTT->topLevelItem(0)->icon(3).isNull());
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    // Display lines start at 128 and take 16 bytes, so index 3 lies at 128 + 3 x 16 = 176. At 192,
    // F2 is schedule 7 shifted left by five bits (E0) plus hour 18 (12), 2D is minute 45, and 05
    // marks buttons 0 and 2. At 252, the low five bits of E6 and 76 are 6 and 22, and the low four
    // of 69 are the contrast 9.
    EXPECT_TRUE(kit::ImageHas(panel->Memory(), {{0, "42 6F 75 74 6F 6E 31 53 61 6C 6F 6E"},
                                                  {128, "42 6F 6E 6A 6F 75 72 20 20 20 20 20 20 20 20 20"},
                                                  {176, "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46"},
                                                  {192, "F2 2D 05"},
                                                  {252, "E6 76 69"}}));
    EXPECT_EQ(panel->Memory().GetByte(196) & 0x40, 0x40) << "button 2's timer switch";
    // Button data is laid out in blocks of 16 bytes whose last byte holds the response time. For
    // button index 2 that is byte 47, in the coding this panel type uses.
    EXPECT_EQ(panel->Memory().GetByte(2 * 16 + 15), FormatResponseTimeForType(XBT4D, 2));
}

// A response time the list cannot show (4) leaves the list without a choice
// and goes back to the model unchanged.
TEST_F(ConfigFrmXBT4DTest, AResponseTimeTheListCannotShowIsKept)
{
    panel->Button(5)->SetResponseTime(4);
    auto form = OpenForm();
    // An index of -1 means no choice. Saving must treat it as "leave the value alone" and not as a
    // level.
    EXPECT_EQ(form->cbResponseTime[5]->currentIndex(), -1);
    form->SaveAll();
    EXPECT_EQ(panel->Button(5)->GetResponseTime(), 4);
    // The panel's encoder takes no 4: give it a level before closing.
    panel->Button(5)->SetResponseTime(1);
    // The list still has no choice after the change above, so the form is loaded again and shows
    // the new level before closing saves it.
    form->LoadAll();
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(ConfigFrmXBT4DTest, ResetsAskFirst)
{
    // Two steps are filled in, so that resetting one can be shown to leave the other untouched.
    for (int i = 0; i < 2; ++i) {
        panel->TimerSteps().GetItem(i)->Recurrence = tsMonday;
        panel->TimerSteps().GetItem(i)->Buttons = 1;
    }
    auto form = OpenForm();
    Select(form->VTT, 1);
    // The answer is lined up before the trigger, because the question is asked and answered within
    // it. The exact text is given as well, which ties the answer to this question.
    ui.Answer(mrNo, QStringLiteral("Etes-vous sûr de vouloir réinitialiser ce minuteur?"));
    form->actResetTimer->trigger();
    // After a No the step keeps its button. Only the same action answered with Yes resets its
    // schedule to tsNever.
    EXPECT_EQ(panel->TimerSteps().GetItem(1)->Buttons, 1);
    ui.Answer(mrYes, QStringLiteral("Etes-vous sûr de vouloir réinitialiser ce minuteur?"));
    form->actResetTimer->trigger();
    EXPECT_EQ(panel->TimerSteps().GetItem(1)->Recurrence, tsNever);
    // Step 0 was not selected and still has its button, so the reset works on the selection and
    // not on the whole list.
    EXPECT_EQ(panel->TimerSteps().GetItem(0)->Buttons, 1);
    ui.Answer(mrYes, QStringLiteral("Remettre tous les minuteurs à leur valeur défaut?"));
    form->actResetTimers->trigger();
    // The second action needs no selection: step 0 is cleared although row 1 was the one selected.
    EXPECT_EQ(panel->TimerSteps().GetItem(0)->Buttons, 0);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Saves one picture per tab, with an active step so that the timer list is not entirely grey.
// Nothing is compared beyond the form opening.
TEST_F(ConfigFrmXBT4DTest, Screenshot)
{
    panel->Button(0)->SetCaption(QStringLiteral("Bouton1Salon"));
    panel->TimerSteps().GetItem(0)->Recurrence = tsWeekend;
    // 5 is binary 101, a mask for buttons 0 and 2, the same pair as in the edited step above.
    panel->TimerSteps().GetItem(0)->Buttons = 5;
    panel->SetButtonTimerEnabled(0, true);
    auto form = OpenForm();
    form->resize(760, 520);
    form->show();
    QTest::qWait(150);
    SaveScreenshot(*form, "xbt4d-display");
    form->pcMain->setCurrentIndex(1);
    QTest::qWait(150);
    SaveScreenshot(*form, "xbt4d-timers");
    form->pcMain->setCurrentIndex(2);
    QTest::qWait(150);
    SaveScreenshot(*form, "xbt4d-backlight");
    form->CloseWith(mrOk);
}

// F6 on an XTM1C and on an XBT4D of an open project opens their editors
// through the program's registry.
class ConfigFrmXBT4DMainWindowTest : public ProjectTest
{
protected:
    TScopedUnreleasedModules admitAllTypes{true};
    TTemporarySettings store;
};

TEST_F(ConfigFrmXBT4DMainWindowTest, F6OpensBothEditorsFromTheMainWindow)
{
    store.Start();
    {
        // Both modules go into one file, so a single open project serves both turns of the loop.
        // The addresses are given as hexadecimal text and looked up as 0x50 and 0x21.
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        AddModule(saved, XTM1C, "50", 5);
        AddModule(saved, XBT4D, "21", 6);
        ASSERT_TRUE(saved.SaveToFile());
    }
    TMainForm form;
    ASSERT_TRUE(form.OpenProjectFile(Path(QStringLiteral("house.tnp"))));
    form.show();
    for (const std::uint8_t address : {0x50, 0x21}) {
        // The keys go to the main window once the last editor has gone.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        TModule *module = form.Project().Modules().FindByAddress(address);
        ASSERT_TRUE(module);
        form.Selection().Modules = {module};
        form.UpdateActions();
        ASSERT_TRUE(form.Action(QStringLiteral("actConfigureModule"))->isEnabled());
        // Declared inside the loop, so the second turn starts empty and cannot pass on the name
        // left by the first.
        QString opened;
        // Watches the common base class, since the two turns open different editors, and works out
        // the class by cast. An editor of a third class would leave the name empty and fail the
        // comparison below.
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &editor) {
            if (dynamic_cast<TConfigFormXTM1C *>(&editor))
                opened = QStringLiteral("XTM1C");
            else if (dynamic_cast<TConfigFormXBT4D *>(&editor))
                opened = QStringLiteral("XBT4D");
            EXPECT_EQ(editor.Module(), module);
            QTimer::singleShot(0, &editor, [&editor] { editor.btnOK->click(); });
        });
        QTest::keyClick(&form, Qt::Key_F6);
        // The name can be compared right after the key click because the editor opens and is
        // closed by its posted OK within it. The pairing of address and name shows that the
        // module's type decides which editor opens.
        EXPECT_EQ(opened, address == 0x50 ? QStringLiteral("XTM1C") : QStringLiteral("XBT4D"));
    }
}

} // namespace config_frm_xbt4d_test
