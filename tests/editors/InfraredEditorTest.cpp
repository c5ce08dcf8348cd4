// The infrared receiver editor in a saved project with two other modules:
// the fixed entries, linking through the channel picker (with the question
// for a disabled channel), unlinking, the properties of a channel on another
// module reaching that module's image, the filters, the sensor feedback and
// the receiver's slot bytes after closing.

#include "editors/ConfigFormXIF8.h"

#include "app/DialogTesting.h"
#include "app/ProjectTesting.h"

#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/project/Project.h"
#include "core/PushButton.h"
#include "models/FirstGenButtons.h"
#include "models/PushButtonsV2.h"
#include "models/XIF8.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace infrared_editor_test {

// Indexes start at 0 and the labels at 01, so index 11 is the row labelled 12.
constexpr int Entry12 = 11;
// Each entry takes three bytes in the receiver's image, so entry e starts at 128 + 3e. For index
// 11 that is 161, with the linked module's address at 162 and the channel's id at 163; the next
// entry starts at 164.
constexpr int SlotBase = 128;
// Three consecutive bytes, one for each kind of feedback, with one bit per sensor: sensor 3 is bit
// 0x08 in each. The slow mark is in the middle byte, 251.
constexpr int FeedbackBase = 250;

// Builds a house with the receiver at 0x10 and button modules at 0x2A and 0x31, saves it, and
// loads it into a second project that the tests work on. The tests drive the form through its
// widgets and actions, then check the model, the cells shown and, after closing, the module
// images.
class InfraredEditorTest : public ProjectTest
{
protected:
    InfraredEditorTest()
    {
        store.Start();
        // A separate project that only produces the file, so the one under test starts from loaded
        // data.
        TProject saved;
        saved.SetFileName(Path(QStringLiteral("house.tnp")));
        AddModule(saved, XIF8, "10", 0x0010);
        auto *buttons = AddModule<TXBT_V2>(saved, XBT8B, "2A", 0x002A);
        AddModule<TXBT>(saved, XBT8, "31", 0x0031);
        buttons->Button(2)->SetCaption(QStringLiteral("Cuisine"));
        // On this module type the value 4 stands for a disabled button, which the linking test
        // depends on.
        buttons->Button(2)->SetResponseTime(4);
        buttons->Button(5)->SetCaption(QStringLiteral("Hall"));
        // The captions and times set above have to be encoded into the module images before the
        // file is written.
        for (TModule *module : saved.Modules())
            module->SaveToMemory();
        EXPECT_TRUE(saved.SaveToFile());

        project.SetFileName(Path(QStringLiteral("house.tnp")));
        EXPECT_TRUE(project.LoadFromFile());
        // The baseline for the later IsModified() checks: loading alone must not mark the project
        // as changed.
        EXPECT_FALSE(project.IsModified());
        // The pointers are taken after loading and refer to modules of project. A missing module
        // or one of another type gives null, and a constructor cannot use fatal assertions, so
        // each test asserts the pointers it needs.
        receiver = dynamic_cast<TXIF8 *>(project.Modules().FindByAddress(0x10));
        other = dynamic_cast<TXBT_V2 *>(project.Modules().FindByAddress(0x2A));
        third = dynamic_cast<TXBT *>(project.Modules().FindByAddress(0x31));
    }

    // Tests that set links directly on the receiver do so before this call, so that the form is
    // created with them in place. FormCreate() has to succeed before the form is shown.
    std::unique_ptr<TConfigFormXIF8> Open()
    {
        auto form = std::make_unique<TConfigFormXIF8>(nullptr, receiver);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // Moves both the selection and the current row to the entry, so the two cannot point to
    // different rows.
    static void Select(TConfigFormXIF8 &form, int entry)
    {
        form.VTI->clearSelection();
        form.VTI->topLevelItem(entry)->setSelected(true);
        form.VTI->setCurrentItem(form.VTI->topLevelItem(entry));
        // The tests read the enabled states straight after selecting, so the actions are refreshed
        // here and not left to the event loop.
        form.UpdateActions();
    }
    static QString Cell(TConfigFormXIF8 &form, int entry, int column)
    {
        return form.VTI->topLevelItem(entry)->text(column);
    }

    // Members are destroyed in reverse order, so the temporary settings and the scripted answers
    // outlive the project declared after them.
    TTemporarySettings store;
    TScriptedUiServices ui;
    TProject project;
    TXIF8 *receiver = nullptr;
    TXBT_V2 *other = nullptr;
    TXBT *third = nullptr;
};

// Walks through the three kinds of selection: a fixed entry, a free one without a channel, and
// none at all.
TEST_F(InfraredEditorTest, FixedEntriesAndWhatEachSelectionAllows)
{
    ASSERT_TRUE(receiver && other && third);
    auto form = Open();
    ASSERT_EQ(form->VTI->topLevelItemCount(), 40);
    ASSERT_EQ(form->VTF->topLevelItemCount(), 8);
    EXPECT_EQ(Cell(*form, 0, 0), QStringLiteral("01"));
    EXPECT_EQ(Cell(*form, 39, 0), QStringLiteral("40"));
    // The first eight entries can be neither linked nor unlinked. Their properties are open
    // exactly when the entry has a push button, and their background colour sets them apart.
    for (int entry = 0; entry < 8; ++entry) {
        Select(*form, entry);
        EXPECT_FALSE(form->actEditPreset->isEnabled()) << entry;
        EXPECT_FALSE(form->actClearPresets->isEnabled()) << entry;
        EXPECT_EQ(form->actEditProperties->isEnabled(), receiver->IrButtons().GetButton(entry)->GetPushButton() != nullptr)
            << entry;
        EXPECT_EQ(form->VTI->topLevelItem(entry)->background(0).color(), QColor(215, 227, 235));
    }
    // A free entry without a channel can only be linked. Unlinking and properties need a channel,
    // and the cells show a prompt and a dash in its place.
    Select(*form, Entry12);
    EXPECT_TRUE(form->actEditPreset->isEnabled());
    EXPECT_FALSE(form->actClearPresets->isEnabled());
    EXPECT_FALSE(form->actEditProperties->isEnabled());
    EXPECT_EQ(Cell(*form, Entry12, 1), QStringLiteral("<Cliquer pour sélectionner>"));
    EXPECT_EQ(Cell(*form, Entry12, 2), QStringLiteral("-"));
    form->VTI->clearSelection();
    form->UpdateActions();
    EXPECT_FALSE(form->actEditPreset->isEnabled());
    EXPECT_FALSE(form->actEditProperties->isEnabled());
    SaveScreenshot(*form, "xif8_entries");
    EXPECT_TRUE(form->CloseWith(mrOk));
}

// Entry 12 linked through the picker to a disabled channel of the module at
// 0x2A: the question comes first, "Oui" makes it immediate, and that module
// is encoded on close, so the project reads modified.
TEST_F(InfraredEditorTest, LinkingADisabledChannelAsksToEnableIt)
{
    ASSERT_TRUE(receiver && other);
    TPushButton *kitchen = other->Button(2);
    ASSERT_EQ(kitchen->GetResponseTime(), 4);
    // Button 2 has its response time at byte 130 of the module's image.
    const int responseByte = 128 + 2; // response times at 128 + i
    // Read before the change, so that the comparison at the end shows the image was rewritten
    // without fixing the new value.
    const std::uint8_t disabledByte = other->Memory().GetByte(responseByte);
    auto form = Open();
    Select(*form, Entry12);
    int pickers = 0;
    // The picker blocks inside click(), so it is operated from a zero timer that fires once the
    // dialog runs its own event loop. With the dialog as context object, the timer is dropped if
    // the dialog goes away first.
    TShownWatcher<TChannelSelectionDialog> picker([&](TChannelSelectionDialog &dialog) {
        ++pickers;
        QTimer::singleShot(0, &dialog, [&dialog, kitchen] {
            dialog.SetSelectedChannel(kitchen);
            dialog.done(QDialog::Accepted);
        });
    });
    // Queued before the click, because the question comes up while click() is still running. No
    // pending answers afterwards proves that it was really asked.
    ui.Answer(mrYes, QStringLiteral("Ce canal est désactivé et ne fonctionnera pas. Voulez-vous l'activer?"));
    form->btnEditPreset->click();
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    EXPECT_EQ(receiver->IrButtons().GetButton(Entry12)->GetPushButton(), kitchen);
    // "Oui" takes the time from 4, disabled, to 0, immediate, on the other module's own button.
    EXPECT_EQ(kitchen->GetResponseTime(), 0);
    EXPECT_EQ(Cell(*form, Entry12, 1), QStringLiteral("2A. ") + kitchen->GetFullCaption());
    EXPECT_EQ(Cell(*form, Entry12, 2), QStringLiteral("Immédiat"));

    // Linked now: a double-click opens the properties, not the picker.
    TShownWatcher<TIrButtonPropertyDialog> properties([](TIrButtonPropertyDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.btnCancel->click(); });
    });
    // Emits the signal directly, without simulating the mouse. The picker's watcher is still
    // active and would count a second picker, so a count of 1 means none opened.
    emit form->VTI->itemDoubleClicked(form->VTI->topLevelItem(Entry12), 0);
    EXPECT_EQ(pickers, 1);

    // Closing writes the images, so the byte is compared only after this.
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_NE(other->Memory().GetByte(responseByte), disabledByte) << "the module at 0x2A was encoded";
    EXPECT_TRUE(project.IsModified());
}

// "&Associer" offers only channels an entry can link: the push buttons.
// The relays of a module that also has inputs (relays can start actions
// too) stay out of the picker, so that a choice always links.
TEST_F(InfraredEditorTest, ThePickerOffersOnlyChannelsThatCanBeLinked)
{
    ASSERT_TRUE(receiver && other);
    // Added to the loaded project before the form opens, so its channels are candidates for the
    // picker.
    TModule *relays = AddModule(project, XRL4B, "40", 0x0040);
    ASSERT_NE(relays, nullptr);
    ASSERT_GT(relays->Channels().GetCount(), 0);
    // A precondition of the test: a filter on initiator actions alone would let this relay
    // through, so its absence below shows that the channel's type counts too.
    ASSERT_TRUE(relays->Channels().GetItem(0)->HasActionType(atInitiator)) << "relays start actions too";
    auto form = Open();
    Select(*form, Entry12);
    std::vector<TChannel *> offered;
    TShownWatcher<TChannelSelectionDialog> picker([&](TChannelSelectionDialog &dialog) {
        // The lambda fills a local list by reference, which holds because click() returns only
        // after the picker has closed. Cancelling ends the dialog without making a link.
        QTimer::singleShot(0, &dialog, [&dialog, &offered] {
            for (const TChannelTreeModel::TModuleRow &row : dialog.Model()->Rows())
                offered.insert(offered.end(), row.Channels.begin(), row.Channels.end());
            dialog.btnCancel->click();
        });
    });
    form->btnEditPreset->click();
    ASSERT_FALSE(offered.empty());
    for (TChannel *channel : offered)
        EXPECT_NE(dynamic_cast<TPushButton *>(channel), nullptr)
            << channel->GetFullCaption().toStdString() << " cannot be linked";
    // Guards against a filter that is too strict: a linkable button has to be in the list.
    EXPECT_NE(std::find(offered.begin(), offered.end(), other->Button(5)), offered.end());
    // Of the relay module, its inputs only.
    for (TChannel *channel : relays->Channels())
        EXPECT_EQ(std::find(offered.begin(), offered.end(), channel) != offered.end(),
                  dynamic_cast<TPushButton *>(channel) != nullptr)
            << channel->GetFullCaption().toStdString();
    // Cancelling the picker leaves the entry without a channel.
    EXPECT_EQ(receiver->IrButtons().GetButton(Entry12)->GetPushButton(), nullptr);
    EXPECT_TRUE(form->CloseWith(mrOk));
}

TEST_F(InfraredEditorTest, UnlinkingAsksWithTheChannelAndTheEntry)
{
    ASSERT_TRUE(receiver && other);
    // Linked before Open(), so the form starts with a channel to remove.
    receiver->IrButtons().GetButton(Entry12)->SetPushButton(other->Button(5));
    auto form = Open();
    Select(*form, Entry12);
    ASSERT_TRUE(form->actClearPresets->isEnabled());
    // The question names the entry by its label, 12, not by its index, 11. The caption is read
    // while the channel is still linked, and the same text serves for both answers.
    const QString question = QStringLiteral("Dissocier '%1' pour entrée 12?").arg(other->Button(5)->GetFullCaption());
    // "No" has to keep the link, which also leaves it in place for the second click, answered with
    // "Yes". Each answer is queued before its own click.
    ui.Answer(mrNo, question);
    form->btnClearPresets->click();
    EXPECT_EQ(receiver->IrButtons().GetButton(Entry12)->GetPushButton(), other->Button(5));
    ui.Answer(mrYes, question);
    form->btnClearPresets->click();
    EXPECT_EQ(receiver->IrButtons().GetButton(Entry12)->GetPushButton(), nullptr);
    EXPECT_EQ(Cell(*form, Entry12, 1), QStringLiteral("<Cliquer pour sélectionner>"));
    EXPECT_EQ(other->Button(5)->GetCaption(), QStringLiteral("Hall")) << "the channel itself is left alone";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// The properties of a channel on the module at 0x2A: the name and response
// time change that module, whose image follows on close.
TEST_F(InfraredEditorTest, PropertiesOfAChannelOnAnotherModuleReachItsImage)
{
    ASSERT_TRUE(receiver && other && third);
    receiver->IrButtons().GetButton(Entry12)->SetPushButton(other->Button(5));
    // A second link, to a module of another type, shows that the times on offer depend on the
    // linked channel's module.
    receiver->IrButtons().GetButton(13)->SetPushButton(third->Button(1));
    auto form = Open();
    QStringList offered;
    // One watcher serves both dialogs and tells them apart by the channel's name: "Hall" is edited
    // and confirmed, the other is only read and cancelled.
    TShownWatcher<TIrButtonPropertyDialog> properties([&offered](TIrButtonPropertyDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog, &offered] {
            // Emptied at each opening, so the list holds the choices of the latest dialog alone.
            offered.clear();
            for (int i = 0; i < dialog.cbResponseTime->count(); ++i)
                offered << dialog.cbResponseTime->itemText(i);
            SaveScreenshot(dialog, "xif8_button_properties");
            if (dialog.txtName->text() != QStringLiteral("Hall")) {
                dialog.btnCancel->click();
                return;
            }
            EXPECT_EQ(dialog.txtName->maxLength(), 16) << "as the button's name holds";
            dialog.txtName->setText(QStringLiteral("Entrée"));
            // The row number is also the stored time: row 2 reads "2s" and gives a response time
            // of 2.
            dialog.cbResponseTime->setCurrentIndex(2);
            dialog.btnOK->click();
        });
    });
    Select(*form, 13);
    form->btnEditProperties->click();
    EXPECT_EQ(offered, QStringList({"Immédiat", "1s", "2s", "3s"})) << "XBT8: no \"Désactivé\"";
    Select(*form, Entry12);
    form->btnEditProperties->click();
    // The fifth choice is row 4, which matches the value 4 used for a disabled button.
    EXPECT_EQ(offered, QStringList({"Immédiat", "1s", "2s", "3s", "Désactivé"})) << "type 21";
    EXPECT_EQ(other->Button(5)->GetCaption(), QStringLiteral("Entrée"));
    EXPECT_EQ(other->Button(5)->GetResponseTime(), 2);
    EXPECT_EQ(Cell(*form, Entry12, 2), QStringLiteral("2s"));
    ASSERT_TRUE(form->CloseWith(mrOk));

    // Button 5 has its caption at byte 80. Bytes 80 to 83 hold "Entr", and stopping before the
    // accented letter keeps the check independent of how that letter is encoded.
    const int block = 5 * 16; // captions at 16 i
    QString stored;
    for (int i = 0; i < 4; ++i)
        stored += QChar(other->Memory().GetByte(block + i));
    EXPECT_EQ(stored, QStringLiteral("Entr"));
    EXPECT_TRUE(project.IsModified());
}

// A stored response time the list does not offer stays on "&OK".
TEST_F(InfraredEditorTest, AnUnofferedResponseTimeIsKept)
{
    ASSERT_TRUE(receiver && third);
    // This module's list has four rows, 0 to 3, so 4 has no row and the box shows no selection,
    // index -1.
    third->Button(1)->SetResponseTime(4);
    receiver->IrButtons().GetButton(Entry12)->SetPushButton(third->Button(1));
    // The dialog is built directly on the entry and confirmed without being shown, so the form
    // plays no part.
    TIrButtonPropertyDialog dialog(nullptr, *receiver->IrButtons().GetButton(Entry12));
    EXPECT_EQ(dialog.cbResponseTime->currentIndex(), -1);
    dialog.btnOK->click();
    // The index -1 must not be written back as a time, nor may the value fall back to the first
    // choice.
    EXPECT_EQ(third->Button(1)->GetResponseTime(), 4);
}

// Covers the two check boxes above the list's contents: how a linked channel is named, and whether
// entries without a channel are shown.
TEST_F(InfraredEditorTest, FiltersAndNaming)
{
    ASSERT_TRUE(receiver && other);
    receiver->IrButtons().GetButton(Entry12)->SetPushButton(other->Button(5));
    auto form = Open();
    // Module names start hidden, so the cell has only the address before the channel. Clearing the
    // box puts the module's full caption there, followed by a comma.
    EXPECT_TRUE(form->chkHideModuleNames->isChecked());
    EXPECT_EQ(Cell(*form, Entry12, 1), QStringLiteral("2A. ") + other->Button(5)->GetFullCaption());
    form->chkHideModuleNames->click();
    EXPECT_EQ(Cell(*form, Entry12, 1), other->GetFullCaption() + QStringLiteral(", ") + other->Button(5)->GetFullCaption());

    // The filter hides rows and does not remove them, so a row's index still equals its entry and
    // the loop can ask the receiver about the same number.
    form->chkHideUnassignedChannels->click();
    int visible = 0;
    for (int i = 0; i < 40; ++i)
        if (!form->VTI->topLevelItem(i)->isHidden()) {
            ++visible;
            EXPECT_TRUE(receiver->IrButtons().GetButton(i)->GetPushButton()) << i;
        }
    EXPECT_FALSE(form->VTI->topLevelItem(Entry12)->isHidden());
    // Without this the loop would also pass if the filter hid nothing.
    EXPECT_LT(visible, 40);
    // A second click has to bring back all 40 rows.
    form->chkHideUnassignedChannels->click();
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(form->VTI->topLevelItem(i)->isHidden()) << i;
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Feedback of a sensor: with "Activer feedback" clear the two others are
// disabled but keep their marks and are stored as they stand.
TEST_F(InfraredEditorTest, SensorFeedbackAndTheSlotBytesAfterClosing)
{
    ASSERT_TRUE(receiver && other);
    receiver->IrButtons().GetButton(Entry12)->SetPushButton(other->Button(5));
    auto form = Open();
    form->pcMain->setCurrentIndex(1);
    // The sensor list has its own selection, and the actions are refreshed by hand as in Select().
    form->VTF->topLevelItem(3)->setSelected(true);
    form->UpdateActions();
    TShownWatcher<TIrSensorDialog> sensor([](TIrSensorDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&dialog] {
            EXPECT_TRUE(dialog.chkNormal->isChecked());
            // The order matters: clearing the normal mark disables the other two, and click() does
            // nothing on a disabled box. Fast is therefore cleared first, and slow stays checked
            // but disabled.
            dialog.chkFast->click();
            dialog.chkNormal->click();
            EXPECT_FALSE(dialog.chkSlow->isEnabled());
            EXPECT_TRUE(dialog.chkSlow->isChecked());
            SaveScreenshot(dialog, "xif8_sensor");
            dialog.btnOK->click();
        });
    });
    form->btnEditFeedback->click();
    // The slow mark is stored although its box was disabled on "OK", so the result is slow alone
    // and the row reads no, yes, no.
    EXPECT_EQ(receiver->Sensor(3)->Feedback, TFeedbackTypes({pftSlow}));
    const QTreeWidgetItem *row = form->VTF->topLevelItem(3);
    EXPECT_EQ(row->text(1), QStringLiteral("Non"));
    EXPECT_EQ(row->text(2), QStringLiteral("Oui"));
    EXPECT_EQ(row->text(3), QStringLiteral("Non"));
    SaveScreenshot(*form, "xif8_feedback");
    ASSERT_TRUE(form->CloseWith(mrOk));

    // Read after closing, which is when the receiver's image is written.
    const TModuleMemory &memory = receiver->Memory();
    // Mask 0x08 is bit 3, for sensor 3. It is set in byte 251 and clear in 250 and 252, matching
    // the row above.
    EXPECT_EQ(memory.GetByte(FeedbackBase) & 0x08, 0);
    EXPECT_EQ(memory.GetByte(FeedbackBase + 1) & 0x08, 0x08);
    EXPECT_EQ(memory.GetByte(FeedbackBase + 2) & 0x08, 0);
    // Bytes 162 and 163 of the image: the address of the module that has the channel, then the
    // channel's id there.
    EXPECT_EQ(memory.GetByte(SlotBase + 3 * Entry12 + 1), 0x2A);
    EXPECT_EQ(memory.GetByte(SlotBase + 3 * Entry12 + 2), other->Button(5)->GetId());
    // Byte 128 + 36 = 164 is the first of the next entry, so this also shows that writing entry 12
    // stayed within its three bytes.
    EXPECT_EQ(memory.GetByte(SlotBase + 3 * 12), 0xFF) << "entry 13 unlinked";
}

} // namespace infrared_editor_test
