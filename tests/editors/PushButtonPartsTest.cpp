// The push-button parts on their own, each over a model from the kit:
// names and response times, button modes and the mode dialog, LED feedback
// and its dialog, inverted inputs, backlight.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/project/ChannelTexts.h"
#include "app/services/ImageLookups.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/PushButton.h"
#include "editors/BacklightFrame.h"
#include "editors/ButtonModeFrame.h"
#include "editors/InvertedFrame.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/MultiFunctionDialog.h"
#include "editors/PushButtonConfigForm.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace push_button_parts_test {

// The channel of Module numbered Number (ChannelIdx) that is a push button.
TPushButton *ButtonOf(TModule *module, int number)
{
    for (int i = 0; i < module->Channels().GetCount(); ++i)
        if (auto *button = dynamic_cast<TPushButton *>(module->Channels().GetItem(i)))
            if (button->GetChannelIdx() == number)
                return button;
    // Null when the number does not exist or belongs to a channel that is no push button.
    return nullptr;
}

// Gives null for a first-generation button too, so use it on models whose buttons have modes and
// LED settings.
TPushButton_V2 *ButtonV2Of(TModule *module, int number)
{
    return dynamic_cast<TPushButton_V2 *>(ButtonOf(module, number));
}

// A part given Module and loaded, as a form does it.
template <typename TPart>
std::unique_ptr<TPart> LoadedPart(TModule *module)
{
    // The part has no parent widget, so the returned pointer is its owner. It is a local of the
    // test and goes before the fixture's engine, and so before the module it points to.
    auto part = std::make_unique<TPart>();
    // The module has to be set first, as loading reads from it.
    part->SetModule(module);
    part->LoadFromModule();
    return part;
}

// Returns the entries in display order, so a comparison checks their order and number as well as
// their texts.
QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Cells are read as shown to the user. An empty result can mean an empty cell or a position
// outside the grid.
QString Cell(const QTreeView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Replaces the selection by the given rows, full width. It goes through the selection model,
// because setting the current cell row by row would keep just the last one. An empty list leaves
// nothing selected, which one test uses to see the actions switched off.
void SelectRows(QTreeView *grid, std::initializer_list<int> rows)
{
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class PushButtonParts : public ::testing::Test
{
protected:
    // Hands out addresses from 0x20 upwards by the number of models. The default build 0x1410 is
    // 5136 in decimal, above the 4612 from which the LED intensity is shown.
    TModule *Add(TModuleType type, int build = 0x1410)
    {
        return engine.AddModel(type, static_cast<std::uint8_t>(0x20 + engine.Modules().GetCount()), build);
    }

    // Built before engine and destroyed after it, so it is there for as long as a model exists.
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

// --- names and response times ---

struct ResponseItemsCase
{
    TModuleType Type;
    // Channel number counted from 1, not the row in the form.
    int Button;
    QStringList Items;
};

// The list depends on two things: the module type decides whether "Désactivé" is offered, and a
// virtual channel has no times between immediate and off.
TEST_F(PushButtonParts, ResponseTimeItemsFollowTheTypeAndTheChannelKind)
{
    const QStringList all{"Immédiat", "1s", "2s", "3s", "Désactivé"};
    const QStringList noOff{"Immédiat", "1s", "2s", "3s"};
    const ResponseItemsCase cases[] = {
        {XBT8, 1, noOff},                          // first generation: never off
        {XDI6, 1, noOff},                          //
        {XBT8B, 1, all},                           //
        {XDI8, 1, all},                            //
        {XDI8, 3, {"Immédiat", "Désactivé"}},      // a virtual input
        {XBT6, 7, {"Immédiat", "Désactivé"}},      // a virtual button
    };
    for (const ResponseItemsCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(ModuleTypeToBusByte(c.Type)));
        TModule *module = Add(c.Type);
        TPushButton *button = ButtonOf(module, c.Button);
        ASSERT_TRUE(button);
        auto part = LoadedPart<TPushButtonConfigForm>(module);
        // The row is looked up and not worked out from the number. A button that is not listed
        // gives the list's size, which the next check refuses before a combo is read.
        const int row = static_cast<int>(std::find(part->Buttons().begin(), part->Buttons().end(), button) -
                                         part->Buttons().begin());
        ASSERT_LT(row, static_cast<int>(part->Buttons().size()));
        EXPECT_EQ(ComboItems(part->GetResponseTimeCombo(row)), c.Items);
    }
}

// A virtual button has two entries, so the position in the list is not the value to store: index 1
// is "Désactivé" and must become 4, while 1 would mean one second.
TEST_F(PushButtonParts, AVirtualButtonSwitchedOffStoresFourAndFiresOnChange)
{
    TModule *module = Add(XBT6);
    TPushButton *virtualButton = ButtonOf(module, 7);
    // Makes sure that channel 7 really is a virtual one; on an ordinary button index 1 would be a
    // time and the test would prove nothing.
    ASSERT_TRUE(virtualButton && virtualButton->GetOptions().Contains(coVirtual));
    virtualButton->SetResponseTime(0);
    auto part = LoadedPart<TPushButtonConfigForm>(module);
    int changes = 0;
    part->OnChange = [&changes] { ++changes; };
    // Row 6 is button 7.
    QComboBox *combo = part->GetResponseTimeCombo(6);
    ASSERT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(virtualButton->GetResponseTime(), 4);
    // One choice must give one notification, although the index was set and the signal sent
    // separately.
    EXPECT_EQ(changes, 1);
}

TEST_F(PushButtonParts, RowsBeyondTheButtonsAreHiddenAndTheNameInfoTellsTheLength)
{
    TModule *module = Add(XDI6);
    auto part = LoadedPart<TPushButtonConfigForm>(module);
    const int buttons = static_cast<int>(part->Buttons().size());
    // Without this the loop would find no surplus row, and the hiding would go untested.
    ASSERT_LT(buttons, TPushButtonConfigForm::MaxRows);
    for (int row = 0; row < TPushButtonConfigForm::MaxRows; ++row) {
        // The part is not shown, so its own hidden flag is tested and not its visibility on
        // screen.
        EXPECT_EQ(part->GetNameEdit(row)->isHidden(), row >= buttons) << row;
        EXPECT_EQ(part->GetResponseTimeCombo(row)->isHidden(), row >= buttons) << row;
    }
    EXPECT_EQ(part->GetNameEdit(0)->maxLength(), part->Buttons().front()->GetCaptionSize());
    EXPECT_TRUE(part->lblNameInfo->text().contains(
        QStringLiteral("limité à %1 caractères.").arg(part->Buttons().front()->GetCaptionSize())));
    // The number must have replaced the placeholder in the text.
    EXPECT_FALSE(part->lblNameInfo->text().contains(QStringLiteral("{numChar}")));
    // The long-press delay is the module's.
    EXPECT_TRUE(part->cbLongPressedDelay->isHidden());
    EXPECT_TRUE(part->lblWarningLongPressedDelay->isHidden());
    TModule *second = Add(XBT8B);
    // Set before loading, so that index 1 in the combo can only come from the module.
    dynamic_cast<IModuleLongPressedDelay &>(*second).SetModuleLongPressedDelay(1);
    auto withDelay = LoadedPart<TPushButtonConfigForm>(second);
    EXPECT_FALSE(withDelay->cbLongPressedDelay->isHidden());
    EXPECT_FALSE(withDelay->lblWarningLongPressedDelay->isHidden());
    EXPECT_EQ(withDelay->cbLongPressedDelay->currentIndex(), 1);
}

// Loading must not turn a value without an entry into some other value. The combo shows no choice,
// -1, and saving has to leave the 4 alone while still storing the new name of the same row.
TEST_F(PushButtonParts, AStoredValueTheListCannotShowIsSavedBackUnchanged)
{
    TModule *module = Add(XBT8B);
    // Button 2 is the long press of button 1, so its list has no "Désactivé",
    // yet the model holds 4.
    TPushButton_V2 *one = ButtonV2Of(module, 1);
    // Mode 1 with channels 1 and 2: button 2 now serves as the long press of button 1.
    one->SetButtonMode(1);
    one->SetFirstChannelId(1);
    one->SetSecondChannelId(2);
    ButtonOf(module, 2)->SetResponseTime(4);
    auto part = LoadedPart<TPushButtonConfigForm>(module);
    EXPECT_EQ(part->GetResponseTimeCombo(1)->currentIndex(), -1);
    part->GetNameEdit(1)->setText(QStringLiteral("Entrée"));
    part->SaveToModule();
    EXPECT_EQ(ButtonOf(module, 2)->GetResponseTime(), 4);
    EXPECT_EQ(ButtonOf(module, 2)->GetCaption(), QStringLiteral("Entrée"));
}

// Button 3 carries a multiple mode over channels 3 to 5, so its response time has to stay
// immediate. The handler puts any other choice back to index 0.
TEST_F(PushButtonParts, AChoiceOtherThanImmediateSnapsBackForAButtonInMultiMode)
{
    TModule *module = Add(XBT8B);
    TPushButton_V2 *three = ButtonV2Of(module, 3);
    three->SetButtonMode(2);
    three->SetFirstChannelId(3);
    three->SetSecondChannelId(5);
    auto part = LoadedPart<TPushButtonConfigForm>(module);
    // 44 is the picture for a multiple mode, as 43 is for a double one.
    EXPECT_EQ(part->ResponseTimeImageIndex(2), 44);
    EXPECT_FALSE(part->GetResponseTimeCombo(2)->isEnabled());
    EXPECT_EQ(part->ResponseTimeImageIndex(3), 47) << "button 4 lies inside the range";
    // Typed but not saved. The last check finds it in the model, which shows that the choice in
    // another row saves the whole part.
    part->GetNameEdit(0)->setText(QStringLiteral("Porte"));
    QComboBox *combo = part->GetResponseTimeCombo(2);
    // The combo is disabled, but code can still change it and send the signal, which reaches the
    // handler that snaps it back.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(three->GetResponseTime(), 0);
    EXPECT_EQ(ButtonOf(module, 1)->GetCaption(), QStringLiteral("Porte")) << "the whole part was saved";
}

// List and index together pick the picture of the panel. XBT8B has none and gives -1 for both;
// XGL4M and XGL4M_2 share one.
TEST_F(PushButtonParts, ThePanelPictureFollowsTheType)
{
    struct Case
    {
        TModuleType Type;
        int List;
        int Index;
    };
    const Case cases[] = {
        {XGL1_2, ilXGL, 0}, {XGL2, ilXGL, 1}, {XGL4M, ilXGL, 5}, {XGL4M_2, ilXGL, 5},
        {XEG4, ilXEG, 2},   {XEG2M, ilXEG, 4}, {XBT8B, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(ModuleTypeToBusByte(c.Type)));
        auto part = LoadedPart<TPushButtonConfigForm>(Add(c.Type));
        EXPECT_EQ(part->ButtonImageList, c.List);
        EXPECT_EQ(part->ButtonImageIndex, c.Index);
    }
}

// --- button modes ---

TEST_F(PushButtonParts, TheModeGridHasOneColumnPerChannelPosition)
{
    const std::pair<TModuleType, int> cases[] = {{XGL4M, 4}, {XBT8B, 8}, {XEG4D, 32}};
    for (const auto &[type, columns] : cases) {
        SCOPED_TRACE(static_cast<int>(ModuleTypeToBusByte(type)));
        auto part = LoadedPart<TButtonModeFrame>(Add(type));
        EXPECT_EQ(part->ChannelColumnCount(), columns);
        EXPECT_EQ(part->VT->model()->columnCount(), columns + 2);
        EXPECT_EQ(part->VT->model()->headerData(columns + 1, Qt::Horizontal).toString(), QStringLiteral("CH%1").arg(columns));
    }
}

// Channel n is in column n + 1, so the range 2 to 4 of button 2 has its end labels in columns 3
// and 5 and leaves columns 2 and 6 empty. A simple button shows its number under its own channel.
TEST_F(PushButtonParts, TheModeGridWritesEachModeAsItsColumns)
{
    TModule *module = Add(XBT8B);
    TPushButton_V2 *two = ButtonV2Of(module, 2);
    two->SetButtonMode(2);
    two->SetFirstChannelId(2);
    two->SetSecondChannelId(4);
    // Adds "(RST)" to the text of the mode column.
    two->SetAutoReset(true);
    auto part = LoadedPart<TButtonModeFrame>(module);
    EXPECT_EQ(Cell(part->VT, 0, 1), QStringLiteral("Simple"));
    EXPECT_EQ(Cell(part->VT, 0, 2), QStringLiteral("1"));
    EXPECT_EQ(Cell(part->VT, 1, 1), QStringLiteral("MULTI (RST)"));
    EXPECT_EQ(Cell(part->VT, 1, 2), QString());
    EXPECT_EQ(Cell(part->VT, 1, 3), QStringLiteral("2>"));
    EXPECT_EQ(Cell(part->VT, 1, 5), QStringLiteral("4>"));
    EXPECT_EQ(Cell(part->VT, 1, 6), QString());
    // Column 4 is channel 3, between the two ends. It is coloured as part of the range, unlike
    // channel 5 in column 6, and the mode cell has a colour of its own.
    const QModelIndex marked = part->VT->model()->index(1, 4);
    EXPECT_EQ(marked.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x92, 0xA3, 0xB0));
    EXPECT_EQ(part->VT->model()->index(1, 6).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE6, 0xEE, 0xF5));
    EXPECT_EQ(part->VT->model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x52, 0x81, 0xA7));
}

// A range needs a later button to end on, so the last button cannot have one, though it can still
// take another button for its long press.
TEST_F(PushButtonParts, TheLastButtonOffersNoMultipleAndALoneButtonNoDouble)
{
    TModule *module = Add(XBT8B);
    TMultiFunctionDialog last(nullptr, ButtonOf(module, 8));
    EXPECT_TRUE(last.chkModeMulti->isHidden());
    EXPECT_FALSE(last.chkModeDual->isHidden());
    EXPECT_TRUE(last.StartCandidates().empty());

    // Without another button that has modes there is nothing for a long press.
    for (int n = 2; n <= 8; ++n)
        ButtonV2Of(module, n)->SetButtonModeCapability(0);
    // With the modes taken from the others, button 1 has no partner left and single mode is the
    // only box shown.
    TMultiFunctionDialog lone(nullptr, ButtonOf(module, 1));
    EXPECT_TRUE(lone.chkModeDual->isHidden());
    EXPECT_TRUE(lone.chkModeMulti->isHidden());
    EXPECT_FALSE(lone.chkModeSingle->isHidden());
}

// Start runs from 2 to 7, since 8 has no later button. Index 3 is therefore button 5, the ends
// become 6, 7 and 8, and the end combo goes back to its first entry.
TEST_F(PushButtonParts, TheEndListFollowsTheStart)
{
    TModule *module = Add(XBT8B);
    TMultiFunctionDialog dialog(nullptr, ButtonOf(module, 2));
    ASSERT_EQ(dialog.StartCandidates().size(), 6u) << "buttons 2..7";
    EXPECT_EQ(dialog.EndCandidates().front()->GetChannelIdx(), 3);
    dialog.cbStartButton->setCurrentIndex(3); // button 5
    // Sent by hand, because setCurrentIndex does not count as a choice by the user and would leave
    // the end list as it was.
    emit dialog.cbStartButton->activated(3);
    std::vector<int> ends;
    for (TChannel *end : dialog.EndCandidates())
        ends.push_back(end->GetChannelIdx());
    EXPECT_EQ(ends, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(dialog.cbEndButton->count(), 3);
    EXPECT_EQ(dialog.cbEndButton->currentIndex(), 0);
}

// Index 1 in the start list is button 3, whose ends run from 4, so index 2 is button 6. The range
// 3 to 6 belongs to button 2 without including it. Button 4 was off and is switched on; button 7
// lies beyond the range and stays off.
TEST_F(PushButtonParts, ConfirmingAMultipleModeStoresItsRangeAndSwitchesItsButtonsOn)
{
    TModule *module = Add(XBT8B);
    ButtonOf(module, 4)->SetResponseTime(4);
    ButtonOf(module, 7)->SetResponseTime(4);
    TMultiFunctionDialog dialog(nullptr, ButtonOf(module, 2));
    dialog.chkModeMulti->setChecked(true);
    dialog.cbStartButton->setCurrentIndex(1); // button 3
    emit dialog.cbStartButton->activated(1);
    dialog.cbEndButton->setCurrentIndex(2); // button 6
    dialog.chkAutoReset->setChecked(true);
    // The dialog is not run modally here; the click alone must store the mode and set the result.
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), mrOk);
    TPushButton_V2 *two = ButtonV2Of(module, 2);
    EXPECT_EQ(two->GetButtonMode(), 2);
    EXPECT_EQ(two->GetFirstChannelId(), 3);
    EXPECT_EQ(two->GetSecondChannelId(), 6);
    EXPECT_TRUE(two->GetAutoReset());
    EXPECT_EQ(ButtonOf(module, 4)->GetResponseTime(), 0) << "inside the range";
    EXPECT_EQ(ButtonOf(module, 7)->GetResponseTime(), 4) << "outside the range";
}

// Opens the dialog over button 1, changes the mode and cancels. Neither the mode, the switched-off
// partner nor the change counter may move.
TEST_F(PushButtonParts, CancelChangesNothingAndFiresNothing)
{
    TModule *module = Add(XBT8B);
    ButtonOf(module, 2)->SetResponseTime(4);
    auto part = LoadedPart<TButtonModeFrame>(module);
    int changes = 0;
    part->OnChange = [&changes] { ++changes; };
    SelectRows(part->VT, {0});
    // Brings the actions in line with the selection, without waiting for the program to do so.
    part->UpdateActions();
    ASSERT_TRUE(part->actEdit->isEnabled());
    int shown = 0;
    TShownWatcher<TMultiFunctionDialog> watcher([&shown](TMultiFunctionDialog &dialog) {
        ++shown;
        dialog.chkModeDual->setChecked(true);
        // Delayed until the dialog's event loop runs, so the click lands on a dialog that is fully
        // open.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnCancel->click(); });
    });
    part->actEdit->trigger();
    // Guards the checks below: if no dialog had opened, nothing would have changed either and they
    // would pass for the wrong reason.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ButtonV2Of(module, 1)->GetButtonMode(), 0);
    EXPECT_EQ(ButtonOf(module, 2)->GetResponseTime(), 4);
}

// The two resets treat a No differently. Resetting one button notifies whatever the answer, so the
// counter reaches 1 with the mode unchanged; resetting them all notifies nobody after a No.
TEST_F(PushButtonParts, ResetAsksFirstAndFiresOnChangeEvenWhenDeclined)
{
    TModule *module = Add(XBT8B);
    TPushButton_V2 *one = ButtonV2Of(module, 1);
    one->SetButtonMode(1);
    one->SetSecondChannelId(3);
    auto part = LoadedPart<TButtonModeFrame>(module);
    int changes = 0;
    part->OnChange = [&changes] { ++changes; };
    SelectRows(part->VT, {0});
    // The reply is queued before the action, since the question is asked while trigger() runs.
    ui.Answer(mrNo, QStringLiteral("Réinitialiser ce mode de bouton aux paramètres d'usine?"));
    part->actReset->trigger();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(one->GetButtonMode(), 1);
    ui.Answer(mrYes, QStringLiteral("Réinitialiser ce mode de bouton"));
    part->actReset->trigger();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(one->GetButtonMode(), 0);
    EXPECT_EQ(Cell(part->VT, 0, 1), QStringLiteral("Simple"));
    // Reset-all stops on No.
    one->SetButtonMode(2);
    ui.Answer(mrNo, QStringLiteral("Réinitialiser tous les modes de boutons aux paramètres d'usine?"));
    part->actResetAll->trigger();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(one->GetButtonMode(), 2);
}

// The constructor throws for a first-generation button. Catching it by hand allows the text to be
// compared, and the line after the constructor reports a missing exception.
TEST_F(PushButtonParts, TheModeDialogRefusesAChannelWithoutModes)
{
    TModule *module = Add(XBT8);
    try {
        TMultiFunctionDialog dialog(nullptr, ButtonOf(module, 1));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Channel does not support ButtonMode");
    }
}

// --- LED feedback ---

TEST_F(PushButtonParts, LedRowsShowTheMaskOrADashWhenMonitoring)
{
    TModule *module = Add(XBT8B);
    ButtonV2Of(module, 1)->SetFeedbackEvents(0b101);
    ButtonV2Of(module, 2)->SetFeedbackDisabled(true);
    // The mask is full on purpose: in monitoring mode the dashes must appear whatever bits are
    // set.
    ButtonV2Of(module, 2)->SetFeedbackEvents(7);
    ButtonV2Of(module, 3)->SetHasFeedback(false);
    auto part = LoadedPart<TLedFeedbackFrame>(module);
    EXPECT_EQ(std::count(part->Keys().begin(), part->Keys().end(), ButtonOf(module, 3)), 0) << "no real LED";
    EXPECT_EQ(Cell(part->VT, 0, 1), QStringLiteral("Témoin"));
    EXPECT_EQ(Cell(part->VT, 0, 2), QStringLiteral("Normal"));
    EXPECT_EQ(Cell(part->VT, 0, 3), QStringLiteral("Continu"));
    EXPECT_EQ(Cell(part->VT, 0, 4), QStringLiteral("Normal"));
    EXPECT_EQ(Cell(part->VT, 1, 1), QStringLiteral("Surveillance"));
    for (int column = 2; column <= 4; ++column)
        EXPECT_EQ(Cell(part->VT, 1, column), QStringLiteral("-"));
}

// Takes one key through reset, cancel, edit, apply to all and reset all in turn. Each step starts
// from the state the one before it left, so their order matters.
TEST_F(PushButtonParts, LedResetApplyToAllAndEdit)
{
    TModule *module = Add(XBT8B);
    TPushButton_V2 *one = ButtonV2Of(module, 1);
    one->SetFeedbackEvents(2);
    one->SetFeedbackDisabled(true);
    auto part = LoadedPart<TLedFeedbackFrame>(module);
    SelectRows(part->VT, {0});
    part->UpdateActions();
    ui.Answer(mrYes, QStringLiteral("Réinitialiser le retour de LED de ce bouton aux réglages d'usine?"));
    part->actReset->trigger();
    EXPECT_EQ(one->GetFeedbackEvents(), 7);
    EXPECT_FALSE(one->GetFeedbackDisabled());
    EXPECT_EQ(Cell(part->VT, 0, 1), QStringLiteral("Témoin"));

    // The dialog: cancel leaves the key alone, OK writes flag and mask.
    {
        // The block ends this watcher before the next one is made; otherwise both would act on the
        // second dialog.
        TShownWatcher<TLedFeedbackDialog> cancel([](TLedFeedbackDialog &dialog) {
            dialog.SetBlinkMask(0);
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnCancel->click(); });
        });
        part->actEdit->trigger();
    }
    EXPECT_EQ(one->GetFeedbackEvents(), 7);
    // Stays empty if the dialog does not open, and then differs from the expected 7.
    std::optional<std::uint8_t> loadedMask;
    {
        TShownWatcher<TLedFeedbackDialog> edit([&loadedMask](TLedFeedbackDialog &dialog) {
            loadedMask = dialog.GetBlinkMask();
            // Clears bit 1: from 7, which is 0b111, the mask becomes 0b101.
            dialog.chkFastBlinking->setChecked(false);
            QTimer::singleShot(0, &dialog, [&dialog] {
                SaveScreenshot(dialog, "led-dialog");
                dialog.btnOK->click();
            });
        });
        part->actEdit->trigger();
    }
    EXPECT_EQ(loadedMask, std::optional<std::uint8_t>(7));
    EXPECT_EQ(one->GetFeedbackEvents(), 0b101);

    ui.Answer(mrYes, QStringLiteral("Appliquer re retour de LED de ce bouton à tous les boutons?"));
    part->actApplyToAll->trigger();
    for (TChannel *key : part->Keys())
        EXPECT_EQ(dynamic_cast<ILedFeedback &>(*key).GetFeedbackEvents(), 0b101) << key->GetChannelIdx();

    // Gives one key a flag to clear, so the reset has to restore the flag as well as the mask.
    ButtonV2Of(module, 4)->SetFeedbackDisabled(true);
    ui.Answer(mrYes, QStringLiteral("Réinitialiser tous les retours de LED des boutons aux réglages d'usine?"));
    part->actResetAll->trigger();
    for (TChannel *key : part->Keys()) {
        EXPECT_EQ(dynamic_cast<ILedFeedback &>(*key).GetFeedbackEvents(), 7);
        EXPECT_FALSE(dynamic_cast<ILedFeedback &>(*key).GetFeedbackDisabled());
    }
}

// Uses the dialog alone, without a module. Monitoring greys the blink boxes and feedback frees
// them again.
TEST_F(PushButtonParts, TheLedDialogTiesTheBlinkBoxesToFeedbackAndNamesTheMonitoringAction)
{
    TLedFeedbackDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Témoin LED"));
    dialog.SetMonitoring(true);
    EXPECT_TRUE(dialog.GetMonitoring());
    EXPECT_FALSE(dialog.chkSlowBlinking->isEnabled());
    dialog.optFeedback->setChecked(true);
    EXPECT_FALSE(dialog.GetMonitoring());
    EXPECT_TRUE(dialog.chkVeryFastBlinking->isEnabled());
    // Bit 0 is the slow box, bit 1 the fast one and bit 2 the very fast one, so 0b110 leaves slow
    // unticked.
    dialog.SetBlinkMask(0b110);
    EXPECT_FALSE(dialog.chkSlowBlinking->isChecked());
    EXPECT_TRUE(dialog.chkFastBlinking->isChecked());
    EXPECT_EQ(dialog.GetBlinkMask(), 0b110);
    EXPECT_TRUE(dialog.lblMonitoring->text().startsWith(
        QStringLiteral("N'oubliez pas de lier une entrée ou une sortie au LED, avec l'action \"0135. ")));
    // The expected beginning is 76 characters long, so more than 80 means that text follows the
    // number.
    EXPECT_GT(dialog.lblMonitoring->text().size(), 80) << "the action's name follows the number";
}

// Tests both sides of the limit: with 4611 the panel is hidden, with 4612 it is shown.
TEST_F(PushButtonParts, TheIntensityShowsFromBuild4612AndIsSaved)
{
    EXPECT_TRUE(LoadedPart<TLedFeedbackFrame>(Add(XBT8B, 4611))->pnlIntensity->isHidden());
    TModule *module = Add(XBT8B, 4612);
    auto part = LoadedPart<TLedFeedbackFrame>(module);
    EXPECT_FALSE(part->pnlIntensity->isHidden());
    EXPECT_EQ(part->trackbarIntensity->value(), dynamic_cast<IFeedbackIntensity &>(*module).GetFeedbackIntensity());
    part->trackbarIntensity->setValue(23);
    part->SaveToModule();
    EXPECT_EQ(dynamic_cast<IFeedbackIntensity &>(*module).GetFeedbackIntensity(), 23);
}

// Within the twelve steps the slow picture is off at 0, the fast one at 0 and 8, and the very fast
// one at each even step. At step 8, for example, the three are 1, 0, 0.
TEST_F(PushButtonParts, TheHeaderPicturesFollowTheBlinkCounter)
{
    auto part = LoadedPart<TLedFeedbackFrame>(Add(XBT8B));
    // Stopped so that the test alone moves the counter; a tick between two checks would shift the
    // table.
    part->tmrBlinkPreview->stop();
    // Counter -> pictures of "Lent", "Rapide", "Très rapide".
    const int expected[12][3] = {{0, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1},
                                 {1, 1, 0}, {1, 1, 1}, {1, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1}};
    // Two full rounds, so the step from 11 back to 0 is covered.
    for (int tick = 0; tick < 24; ++tick) {
        const int counter = tick % 12;
        ASSERT_EQ(part->BlinkCounter(), counter);
        EXPECT_EQ(part->HeaderPictureShown(TLedFeedbackFrame::SlowColumn), expected[counter][0]) << counter;
        EXPECT_EQ(part->HeaderPictureShown(TLedFeedbackFrame::FastColumn), expected[counter][1]) << counter;
        EXPECT_EQ(part->HeaderPictureShown(TLedFeedbackFrame::VeryFastColumn), expected[counter][2]) << counter;
        part->BlinkTick();
    }
    // The timer drives it.
    part->SetBlinkInterval(1);
    part->tmrBlinkPreview->start();
    // Read after the start, but no events are handled in between, so the first tick still counts
    // as a change.
    const int before = part->BlinkCounter();
    EXPECT_TRUE(sim::SpinUntil([&] { return part->BlinkCounter() != before; }, 2000));
}

// --- inverted inputs ---

TEST_F(PushButtonParts, InvertFlipsEachSelectedInputOnItsOwn)
{
    TModule *module = Add(XBT8B);
    ButtonOf(module, 1)->SetInverted(true);
    ButtonOf(module, 2)->SetInverted(false);
    auto part = LoadedPart<TInvertedFrame>(module);
    EXPECT_EQ(Cell(part->VT, 0, 1), QStringLiteral("Normalement fermé (NF)"));
    EXPECT_EQ(Cell(part->VT, 1, 1), QStringLiteral("Normalement ouvert (NO)"));
    SelectRows(part->VT, {0, 1});
    part->UpdateActions();
    ASSERT_TRUE(part->actInvert->isEnabled());
    part->actInvert->trigger();
    EXPECT_FALSE(ButtonOf(module, 1)->GetInverted());
    EXPECT_TRUE(ButtonOf(module, 2)->GetInverted());
    part->actNormallyClosed->trigger();
    EXPECT_TRUE(ButtonOf(module, 1)->GetInverted());
    EXPECT_TRUE(ButtonOf(module, 2)->GetInverted());
    part->actNormallyOpen->trigger();
    EXPECT_FALSE(ButtonOf(module, 1)->GetInverted());
    EXPECT_FALSE(ButtonOf(module, 2)->GetInverted());
    SelectRows(part->VT, {});
    part->UpdateActions();
    EXPECT_FALSE(part->actInvert->isEnabled());
}

// Button 2 is switched off, so its row is greyed and left out even when it is selected together
// with row 0.
TEST_F(PushButtonParts, ASwitchedOffInputIsGreyedWithTheWarning)
{
    TModule *module = Add(XBT8B);
    ButtonOf(module, 2)->SetResponseTime(4);
    auto part = LoadedPart<TInvertedFrame>(module);
    EXPECT_FALSE(part->pnlWarning->isHidden());
    EXPECT_FALSE(part->IsRowEnabled(1));
    EXPECT_TRUE(part->IsRowEnabled(0));
    SelectRows(part->VT, {0, 1});
    part->actNormallyClosed->trigger();
    EXPECT_TRUE(ButtonOf(module, 1)->GetInverted());
    EXPECT_FALSE(ButtonOf(module, 2)->GetInverted()) << "a greyed row is not edited";
    ButtonOf(module, 2)->SetResponseTime(0);
    // The model was changed directly, without a signal, so the list has to be rebuilt before the
    // row and the warning follow.
    part->RebuildList();
    EXPECT_TRUE(part->IsRowEnabled(1));
    EXPECT_TRUE(part->pnlWarning->isHidden());
}

// --- backlight ---

TEST_F(PushButtonParts, BacklightListsRealKeysAndTogglesEachOnItsOwn)
{
    TModule *module = Add(XBT6);
    auto part = LoadedPart<TBacklightFrame>(module);
    for (TChannel *key : part->Keys())
        EXPECT_FALSE(key->GetOptions().Contains(coVirtual)) << key->GetChannelIdx();
    EXPECT_EQ(std::count(part->Keys().begin(), part->Keys().end(), ButtonOf(module, 7)), 0);
    ButtonOf(module, 1)->SetBacklight(true);
    ButtonOf(module, 2)->SetBacklight(false);
    // The keys were changed after loading; this makes the grid read them again.
    part->Repaint();
    EXPECT_EQ(Cell(part->VT, 0, 1), QStringLiteral("ALLUMER"));
    EXPECT_EQ(Cell(part->VT, 1, 1), QStringLiteral("ÉTEINDRE"));
    SelectRows(part->VT, {0, 1});
    part->actBacklightToggle->trigger();
    EXPECT_FALSE(ButtonOf(module, 1)->GetBacklight());
    EXPECT_TRUE(ButtonOf(module, 2)->GetBacklight());
    // Rows 0 and 1 are still the selection, yet the check goes over the whole key list: on and off
    // apply to every key, toggle to the selected ones.
    part->actBacklightsOn->trigger();
    for (TChannel *key : part->Keys())
        EXPECT_TRUE(dynamic_cast<TPushButton &>(*key).GetBacklight());
    part->actBacklightsOff->trigger();
    for (TChannel *key : part->Keys())
        EXPECT_FALSE(dynamic_cast<TPushButton &>(*key).GetBacklight());

    // The largest value of one byte, so the slider cannot go beyond what the model takes.
    EXPECT_EQ(part->trackbarIntensity->maximum(), 255);
    part->trackbarIntensity->setValue(77);
    // Writes the slider's position back to the module, where the interface then reads 77.
    part->SaveToModule();
    EXPECT_EQ(dynamic_cast<IBacklightIntensity &>(*module).GetBacklightIntensity(), 77);
}

} // namespace push_button_parts_test
