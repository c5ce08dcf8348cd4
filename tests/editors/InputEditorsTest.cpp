// The editors of the input modules: the seven- and six-input modules, the
// analog module with its sensor and alarm tabs, and the generic input module
// with its virtual buttons and motion outputs. Each is driven through its
// widgets and checked in the image its module encodes on closing.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "core/PushButton.h"
#include "editors/AnalogAlarmConditionForm.h"
#include "editors/ButtonModeFrame.h"
#include "editors/ConfigFormAnalogSensor.h"
#include "editors/InputEditors.h"
#include "editors/InvertedFrame.h"
#include "editors/PowerSettingsFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/PushButtonConfigForm.h"
#include "models/AnalogChannels.h"
#include "models/MotionDetector.h"
#include "models/SensorInput.h"
#include "models/XAI4.h"
#include "panel-editors/PirParts.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace input_editors_test {

// Each test is a round trip through a module's byte image. A source model is given known values
// and saved to its memory, a second model is decoded from those bytes, and an editor opened on
// that second model is driven through its widgets. After the form closes with mrOk, a third model
// decoded from the edited module shows what was really written, so a field that was set but not
// encoded fails the test. SaveToMemory has to come before the decoding, because only image bytes
// are copied. All models of a test live side by side in the fixture's one engine.
QStringList Tabs(const QTabWidget *pages)
{
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    return tabs;
}

// Finds a button by its channel number, not by its place in the channel list; the cast skips
// channels that are not push buttons. Numbers start at 1 while the editor rows start at 0, so
// button 3 is row 2. The result is nullptr when no button has the number, and the tests use it
// directly, so ask only for a number the module has.
TPushButton *ButtonOf(TModule *module, int number)
{
    for (int i = 0; i < module->Channels().GetCount(); ++i)
        if (auto *button = dynamic_cast<TPushButton *>(module->Channels().GetItem(i)))
            if (button->GetChannelIdx() == number)
                return button;
    return nullptr;
}

// Members are destroyed in reverse order of declaration: the engine with its models goes first,
// then ui, and the temporary settings last.
class InputEditors : public ::testing::Test
{
protected:
    // The members are already constructed when this body runs, so the store starts after the
    // engine exists but before the test adds its first module.
    InputEditors() { store.Start(); }

    TModule *Add(TModuleType type, int build)
    {
        // The address follows from the number of modules present: starting empty, the source gets
        // 0x20, its decoded copy 0x28 and the final copy 0x30. The cast to a byte limits this to
        // 28 modules; the next would be 0x20 + 8 * 28 = 256, which wraps to 0.
        return engine.AddModel(type, static_cast<std::uint8_t>(0x20 + 8 * engine.Modules().GetCount()), build);
    }
    // A fresh model of Source's type decoded from Source's working image.
    TModule *Decoded(const TModule &source)
    {
        // Type and build are taken from the source so that both models have the same memory
        // layout; the byte loop runs over the source's size and relies on the copy having the same
        // addresses.
        TModule *copy = Add(source.GetTypeId(), source.GetBuild());
        for (int address = 0; address < source.GetMemorySize(); ++address)
            copy->Memory().SetByte(address, source.Memory().GetByte(address));
        // The loop fills only the image. Without this call the copy's captions, times and flags
        // would not come from the copied bytes.
        copy->LoadFromMemory();
        return copy;
    }
    int StatusRequests() const
    {
        int count = 0;
        // Counts the frames sent since the last ClearSent that begin with 0xFA. The test for empty
        // data has to come first, as it guards the access to the first byte.
        for (const kit::SentFrame &frame : engine.Sent())
            if (!frame.Data.empty() && frame.Data[0] == 0xFA)
                ++count;
        return count;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

TEST_F(InputEditors, TheSixInputEditorLoadsAndSavesNamesAndResponseTimes)
{
    TModule *source = Add(XDI6, 0x0102);
    ButtonOf(source, 3)->SetCaption(QStringLiteral("Portail"));
    // The stored value 2 is expected as the entry "2s" in row 2 below. For row 0 the combo index 3
    // is saved as response time 3.
    ButtonOf(source, 3)->SetResponseTime(2);
    source->SaveToMemory();
    TModule *module = Decoded(*source);
    TConfigFormXDI6 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    EXPECT_EQ(Tabs(form.pageControl), QStringList{QStringLiteral("&Général")});
    EXPECT_EQ(form.property("HelpContext").toInt(), 401);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    SaveScreenshot(form, "xdi6_editor");
    EXPECT_EQ(form.PushButtons->GetNameEdit(2)->text(), QStringLiteral("Portail"));
    EXPECT_EQ(form.PushButtons->GetResponseTimeCombo(2)->currentText(), QStringLiteral("2s"));
    form.PushButtons->GetNameEdit(0)->setText(QStringLiteral("Garage"));
    form.PushButtons->GetResponseTimeCombo(0)->setCurrentIndex(3);
    ASSERT_TRUE(form.CloseWith(mrOk));
    TModule *decoded = Decoded(*module);
    EXPECT_EQ(ButtonOf(decoded, 1)->GetCaption(), QStringLiteral("Garage"));
    EXPECT_EQ(ButtonOf(decoded, 1)->GetResponseTime(), 3);
    // Button 3 was not touched in the form. Closing saves every row, so this checks that an
    // unedited row is written back with its loaded values.
    EXPECT_EQ(ButtonOf(decoded, 3)->GetCaption(), QStringLiteral("Portail"));
    EXPECT_EQ(ButtonOf(decoded, 3)->GetResponseTime(), 2);
}

TEST_F(InputEditors, TheSevenInputEditorWiresItsPartsAndSavesItsBytes)
{
    TModule *source = Add(XDI7, 0x1410);
    ButtonOf(source, 1)->SetCaption(QStringLiteral("Contact porte"));
    ButtonOf(source, 1)->SetInverted(true);
    source->SaveToMemory();
    TModule *module = Decoded(*source);
    // Drops the frames sent while the models were set up, so the count below covers only the
    // construction of the form; FormCreate has not run yet at that point.
    engine.ClearSent();
    TConfigFormXDI_V2 form(nullptr, module);
    // The base form and the editor each ask for the status.
    EXPECT_EQ(StatusRequests(), 2);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    // Only the first five titles are compared, so tabs added after them do not break the test.
    EXPECT_EQ(Tabs(form.pctrlConfiguration).mid(0, 5),
              (QStringList{"&Général", "Fonctionnement des &boutons", "&Compteurs", "&NO/NF", "Programmes"}));
    EXPECT_TRUE(form.HasProgramsHeadForm());
    SaveScreenshot(form, "xdi7_editor");
    EXPECT_EQ(form.PushButtons->GetNameEdit(0)->text(), QStringLiteral("Contact porte"));

    // An input switched off on "Général" is greyed on "NO/NF".
    ASSERT_TRUE(form.Inverted->IsRowEnabled(1));
    QComboBox *second = form.PushButtons->GetResponseTimeCombo(1);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user. The test emits it by hand to play that choice.
    second->setCurrentIndex(second->count() - 1);
    emit second->activated(second->count() - 1);
    EXPECT_EQ(second->currentText(), QStringLiteral("Désactivé"));
    EXPECT_FALSE(form.Inverted->IsRowEnabled(1));

    // The action works on the current row, so row 0 is made current first. Button 1 was loaded as
    // inverted, and one trigger turns that into not inverted, as the decoded copy confirms.
    form.Inverted->VT->setCurrentIndex(form.Inverted->VT->model()->index(0, 0));
    form.Inverted->actInvert->trigger();
    form.PushButtons->GetNameEdit(2)->setText(QStringLiteral("Fenêtre"));
    ASSERT_TRUE(form.CloseWith(mrOk));
    TModule *decoded = Decoded(*module);
    EXPECT_FALSE(ButtonOf(decoded, 1)->GetInverted());
    EXPECT_EQ(ButtonOf(decoded, 1)->GetCaption(), QStringLiteral("Contact porte"));
    // The last combo entry, "Désactivé", is stored as response time 4.
    EXPECT_EQ(ButtonOf(decoded, 2)->GetResponseTime(), 4);
    EXPECT_EQ(ButtonOf(decoded, 3)->GetCaption(), QStringLiteral("Fenêtre"));
}

// A counting input renamed in the counter list shows its new name on
// "&Général" at once, and closing keeps that name (the names of "&Général"
// are what the editor saves).
TEST_F(InputEditors, ACounterRenamedOnTheCountersTabIsRenamedOnGeneral)
{
    TModule *source = Add(XDI7, 0x1410);
    ButtonOf(source, 2)->SetCaption(QStringLiteral("Compteur"));
    source->SaveToMemory();
    TModule *module = Decoded(*source);
    TConfigFormXDI_V2 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    ASSERT_TRUE(form.PowerSettings);
    EXPECT_EQ(form.PowerSettings->parentWidget(), form.tsCounters);
    form.pctrlConfiguration->setCurrentWidget(form.tsCounters);
    SaveScreenshot(form, "xdi7_editor_counters");
    QTreeView *list = form.PowerSettings->VT;
    ASSERT_GE(list->model()->rowCount(), 2);
    // Ties the three numberings together: row 1 of the counter list, name field 1 on the general
    // tab and button 2 of the module must be the same input, or the checks that follow would
    // compare different ones.
    ASSERT_EQ(form.PowerSettings->Inputs()[1], ButtonOf(module, 2));
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("Compteur"));
    EXPECT_EQ(form.PushButtons->GetNameEdit(1)->text(), QStringLiteral("Compteur"));

    // "&Nom" on the second row, a new name typed into the cell.
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called directly to bring the enabled state of the actions in line with the selection just
    // made, before the test looks at it.
    form.PowerSettings->UpdateActions();
    ASSERT_TRUE(form.PowerSettings->actEditName->isEnabled());
    form.PowerSettings->actEditName->trigger();
    // The item view creates its cell editor as a child of the viewport, and only while a cell is
    // being edited. A null result therefore means the action opened no editor.
    auto *editor = list->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor) << "the name cell is not being edited";
    // Selects the old name so that the typed text replaces it and is not added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Eau froide"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the cell after the key
    EXPECT_EQ(ButtonOf(module, 2)->GetCaption(), QStringLiteral("Eau froide"));
    EXPECT_EQ(form.PushButtons->GetNameEdit(1)->text(), QStringLiteral("Eau froide"));

    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(ButtonOf(Decoded(*module), 2)->GetCaption(), QStringLiteral("Eau froide"));
}

TEST_F(InputEditors, TheAnalogEditorHasFourSensorTabsAndEightAlarmTabsBeforeTheExplanation)
{
    auto *source = dynamic_cast<TXAI4 *>(Add(XAI4, 0x1410));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->AlarmOutputs().GetCount(), 8);
    source->SaveToMemory();
    auto *module = dynamic_cast<TXAI4 *>(Decoded(*source));
    TConfigFormXAI4 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    EXPECT_EQ(Tabs(form.pgctrlMain).mid(0, 3), (QStringList{"Capteurs", "Alertes", "Programmes"}));
    EXPECT_EQ(form.property("HelpContext").toInt(), 401);
    ASSERT_EQ(form.pgctrlSensors->count(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(form.Sensors[static_cast<size_t>(i)]);
        // Checks by pointer that page i holds the form stored in Sensors[i], so the index used for
        // the edit further down is also the tab the user sees.
        EXPECT_EQ(form.pgctrlSensors->widget(i)->findChild<TConfigFormAnalogSensor *>(), form.Sensors[static_cast<size_t>(i)]);
    }
    // Eight alarm pages at 0 to 7 plus the explanation at 8. The loop below stops at 8 because
    // that last page has no alarm output.
    ASSERT_EQ(form.pgctrlAlarm->count(), 9);
    EXPECT_EQ(form.pgctrlAlarm->indexOf(form.tsAlarmHelp), 8);
    EXPECT_EQ(form.pgctrlAlarm->tabText(8), QStringLiteral("?"));
    EXPECT_EQ(form.pgctrlAlarm->currentIndex(), 0);
    std::vector<TAnalogAlarmConditionForm *> alarms;
    for (int i = 0; i < 8; ++i) {
        auto *alarm = form.pgctrlAlarm->widget(i)->findChild<TAnalogAlarmConditionForm *>();
        ASSERT_TRUE(alarm) << i;
        // Compares pointers with the outputs of the edited module, not the source, so an alarm
        // page bound to the wrong output or to another model is caught.
        EXPECT_EQ(alarm->AlarmOutput(), module->AlarmOutputs().GetItem(i));
        alarms.push_back(alarm);
    }
    EXPECT_TRUE(form.lblAlarmHelp->text().startsWith(
        QStringLiteral("Chaque alarme se compose de conditions, chaque condition contenant")));
    EXPECT_TRUE(form.lblAlarmHelp->text().endsWith(QStringLiteral("Chaque module peut contenir jusqu'à 38 conditions maximum.")));
    form.pgctrlMain->setCurrentIndex(1);
    form.pgctrlAlarm->setCurrentIndex(8);
    SaveScreenshot(form, "xai4_editor_help");
    form.pgctrlMain->setCurrentIndex(0);
    SaveScreenshot(form, "xai4_editor");

    // One sensor and one alarm are changed, both away from index 0, so an editor that always wrote
    // to the first entry would fail.
    form.Sensors[2]->cbDecimalPoints->setCurrentIndex(2);
    alarms[5]->txtAlarmName->selectAll();
    QTest::keyClicks(alarms[5]->txtAlarmName, QStringLiteral("Gel"));
    ASSERT_TRUE(form.CloseWith(mrOk));
    auto *decoded = dynamic_cast<TXAI4 *>(Decoded(*module));
    EXPECT_EQ(decoded->AnalogInputs().GetItem(2)->AnalogData().GetDecimalPoints(), 2);
    // The neighbouring sensor must keep its own decimal places; it shows that the change to sensor
    // 2 did not spread.
    EXPECT_EQ(decoded->AnalogInputs().GetItem(1)->AnalogData().GetDecimalPoints(),
              module->AnalogInputs().GetItem(1)->AnalogData().GetDecimalPoints());
    EXPECT_EQ(decoded->AlarmOutputs().GetItem(5)->GetCaption(), QStringLiteral("Gel"));
}

TEST_F(InputEditors, TheGenericInputsVirtualButtonsAndMotionOutputs)
{
    auto *source = dynamic_cast<TXSI1 *>(Add(XSI1, 0x1410));
    ASSERT_TRUE(source);
    source->VirtualChannels().GetItem(0)->SetCaption(QStringLiteral("Sonnette"));
    // The stored 1 is neither the 0 shown as "Immédiat" nor the 255 written when "Désactivé" is
    // chosen, so an editor that rewrote an untouched combo would be noticed.
    source->VirtualChannels().GetItem(0)->ReactionTime = 1;
    source->VirtualChannels().GetItem(1)->ReactionTime = 0;
    source->SaveToMemory();
    auto *module = dynamic_cast<TXSI1 *>(Decoded(*source));
    ASSERT_EQ(module->VirtualChannels().GetItem(0)->ReactionTime, 1);
    TConfigFormXSI1 form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    EXPECT_EQ(Tabs(form.SettingsPages).mid(0, 4),
              (QStringList{"Boutons virtuels", "Sortie mouvement 1", "Sortie mouvement 2", "Programmes"}));
    SaveScreenshot(form, "xsi1_editor");
    // Each motion tab edits its own output.
    EXPECT_FALSE(form.Motion1->chkMotionExternalOverride->isChecked());
    EXPECT_FALSE(form.Motion2->chkMotionExternalOverride->isChecked());
    // Only the second motion output is changed. The decoded copy must have the flag set on channel
    // 1 and clear on channel 0, which fails if both tabs share one output.
    form.Motion2->chkMotionExternalOverride->setChecked(true);

    EXPECT_EQ(form.txtButton1->text(), QStringLiteral("Sonnette"));
    EXPECT_EQ(form.txtButton1->maxLength(), 16);
    EXPECT_EQ(form.cbResponseTime1->currentText(), QStringLiteral("Désactivé"));
    EXPECT_EQ(form.cbResponseTime2->currentText(), QStringLiteral("Immédiat"));
    form.txtButton2->setText(QStringLiteral("Porte"));
    form.cbResponseTime2->setCurrentIndex(1);
    ASSERT_TRUE(form.CloseWith(mrOk));
    // "Désactivé" shows any reaction time but 0; left alone, the stored one stays.
    EXPECT_EQ(module->VirtualChannels().GetItem(0)->ReactionTime, 1);
    auto *decoded = dynamic_cast<TXSI1 *>(Decoded(*module));
    EXPECT_EQ(decoded->VirtualChannels().GetItem(0)->ReactionTime, 1);
    EXPECT_EQ(decoded->VirtualChannels().GetItem(0)->GetCaption(), QStringLiteral("Sonnette"));
    // Button 2 started at 0 and its combo was moved to index 1, so the editor wrote 255 and not
    // the index itself.
    EXPECT_EQ(decoded->VirtualChannels().GetItem(1)->ReactionTime, 255);
    EXPECT_EQ(decoded->VirtualChannels().GetItem(1)->GetCaption(), QStringLiteral("Porte"));
    EXPECT_FALSE(decoded->PirChannels().GetItem(0)->PirParams().GetFirstParamSet().ExternalOverride);
    EXPECT_TRUE(decoded->PirChannels().GetItem(1)->PirParams().GetFirstParamSet().ExternalOverride);
}

} // namespace input_editors_test
