// The four-channel RF receiver editor against brindo-sim over a real
// pseudo-terminal: learning sends the learn command, the receiver's report
// adds a row and closes the detection window, a known remote adds nothing,
// a full list or an offline project keeps learning disabled, renaming and
// removing go to the model, and closing changes only the transmitter and
// response-time bytes of the image.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/dialogs/TransmitterDetectionForm.h"
#include "app/shell/ProgramWindows.h"
#include "editors/ConfigFormXRX4.h"
#include "models/XRX4.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/SimReceivers.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace rf_receiver_editor_test {

constexpr std::uint8_t Address = 0x20;

class RfReceiverEditorTest : public ::testing::Test
{
protected:
    RfReceiverEditorTest() { store.Start(); }

    // Starts the simulated receiver (reporting Kind and Code when it learns)
    // and the engine's model of it.
    void Start(const sim::Bytes &learnt = {0x01, 0x12, 0x34, 0xAB, 0xCD}, bool connect = true)
    {
        sim::Module &module = pty.installation.AddModule(sim::MakeModule(XRX4, {Address}, 0x0020, 0x0102));
        module.kept[sim::LearntTransmitterKey] = learnt;
        if (connect) {
            ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
        }
        receiver = dynamic_cast<TXRX4 *>(engine.AddModel(XRX4, Address, 0x0102));
        ASSERT_TRUE(receiver);
    }

    std::unique_ptr<TConfigFormXRX4> Open()
    {
        auto form = std::make_unique<TConfigFormXRX4>(nullptr, receiver);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->pctrlConfiguration->setCurrentIndex(2);
        form->UpdateActions();
        return form;
    }

    // The learn commands the installation received.
    int LearnCommands() const
    {
        int count = 0;
        for (const sim::LoggedFrame &logged : pty.installation.Received())
            if (logged.frame.address == Address && logged.frame.data == sim::Bytes{0xB5, 0x01})
                ++count;
        return count;
    }

    // Learning through the button; true when the detection window closed by
    // itself (a watchdog closes it after 5 s otherwise).
    bool LearnOnce(TConfigFormXRX4 &form, const char *screenshot = nullptr)
    {
        bool shown = false;
        bool watchdog = false;
        TShownWatcher<TTransmitterDetectionForm> watcher([&](TTransmitterDetectionForm &window) {
            shown = true;
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Détection d'un émetteur"));
            EXPECT_EQ(window.lblInfo->text(),
                      QStringLiteral("Appuyer sur un bouton de la commande à distance pour en permettre la détection."));
            if (screenshot)
                SaveScreenshot(window, screenshot);
            QTimer::singleShot(5000, &window, [&window, &watchdog] {
                watchdog = true;
                window.done(QDialog::Rejected);
            });
        });
        form.btnLearningMode->click();
        return shown && !watchdog;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
    TXRX4 *receiver = nullptr;
};

TEST_F(RfReceiverEditorTest, LearningAddsTheReportedTransmitterOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto form = Open();
    EXPECT_EQ(form->VTT->topLevelItemCount(), 0);
    EXPECT_FALSE(form->btnRemoveTransmitter->isEnabled());
    EXPECT_FALSE(form->btnEditTransmitter->isEnabled());
    ASSERT_TRUE(form->btnLearningMode->isEnabled());
    SaveScreenshot(*form, "xrx4_transmitters_empty");

    EXPECT_TRUE(LearnOnce(*form, "xrx4_detection")) << "the report closes the window";
    EXPECT_EQ(LearnCommands(), 1);
    ASSERT_EQ(form->VTT->topLevelItemCount(), 1);
    EXPECT_EQ(form->VTT->topLevelItem(0)->text(1), QStringLiteral("(1) 12,34,AB,CD"));
    EXPECT_EQ(form->VTT->topLevelItem(0)->text(0), receiver->Transmitters().GetItem(0)->Name);
    EXPECT_EQ(form->VTT->headerItem()->text(0), QStringLiteral("Nom"));
    EXPECT_EQ(form->VTT->headerItem()->text(1), QStringLiteral("Code"));

    EXPECT_TRUE(LearnOnce(*form)) << "a known remote closes the window too";
    EXPECT_EQ(LearnCommands(), 2);
    EXPECT_EQ(form->VTT->topLevelItemCount(), 1) << "and adds nothing";
    SaveScreenshot(*form, "xrx4_transmitters");
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_TRUE(receiver->OnTransmitterDetected);
    form.reset();
    EXPECT_FALSE(receiver->OnTransmitterDetected) << "the dialog unhooks itself when it goes";
}

TEST_F(RfReceiverEditorTest, LearningNeedsTheBusAndRoomInTheList)
{
    ASSERT_NO_FATAL_FAILURE(Start({0x01, 0x12, 0x34, 0xAB, 0xCD}, false));
    {
        auto form = Open();
        EXPECT_FALSE(form->actLearningMode->isEnabled()) << "offline";
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    for (int i = 0; i < TXRX4::TransmitterLimit; ++i) {
        auto transmitter = std::make_unique<TRFTransmitter>();
        transmitter->Kind = 2;
        transmitter->Code.SetByte(0, static_cast<std::uint8_t>(i));
        ASSERT_TRUE(receiver->Transmitters().Add(std::move(transmitter)));
    }
    auto form = Open();
    EXPECT_EQ(form->VTT->topLevelItemCount(), 10);
    EXPECT_FALSE(form->actLearningMode->isEnabled()) << "ten already";
    form->VTT->topLevelItem(3)->setSelected(true);
    form->UpdateActions();
    ASSERT_TRUE(form->btnRemoveTransmitter->isEnabled());
    TRFTransmitter *fourth = receiver->Transmitters().GetItem(3);
    ui.Answer(mrNo, QStringLiteral("Supprimer le transmetteur sélectionné de la liste?"));
    form->btnRemoveTransmitter->click();
    EXPECT_EQ(receiver->Transmitters().GetCount(), 10) << "No keeps it";
    ui.Answer(mrYes, QStringLiteral("Supprimer le transmetteur sélectionné de la liste?"));
    form->btnRemoveTransmitter->click();
    EXPECT_EQ(receiver->Transmitters().GetCount(), 9);
    for (int i = 0; i < receiver->Transmitters().GetCount(); ++i)
        EXPECT_NE(receiver->Transmitters().GetItem(i), fourth);
    EXPECT_EQ(form->VTT->topLevelItemCount(), 9);
    form->UpdateActions();
    EXPECT_TRUE(form->actLearningMode->isEnabled()) << "room again";
    EXPECT_EQ(ui.PendingAnswers(), 0u);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// Renaming in the list: the name editor takes no more characters than the
// receiver keeps of a name, so that what is typed is what is stored.
TEST_F(RfReceiverEditorTest, RenamingInTheList)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto first = std::make_unique<TRFTransmitter>();
    first->Name = QStringLiteral("Portail");
    first->Kind = 0x1C;
    receiver->Transmitters().Add(std::move(first));
    auto form = Open();
    EXPECT_EQ(form->VTT->topLevelItem(0)->text(1), QStringLiteral("(1C) 00,00,00,00"));
    // Click the transmitter, "Renommer", type a long name over it, Enter.
    QTest::mouseClick(form->VTT->viewport(), Qt::LeftButton, {},
                      form->VTT->visualItemRect(form->VTT->topLevelItem(0)).center());
    form->UpdateActions();
    ASSERT_TRUE(form->btnEditTransmitter->isEnabled());
    QTest::mouseClick(form->btnEditTransmitter, Qt::LeftButton);
    const std::optional<QString> held = TypeOverItemEditor(*form->VTT, QStringLiteral("Garage nord du jardin"));
    ASSERT_TRUE(held) << "in-place editing of the name";
    EXPECT_EQ(*held, QStringLiteral("Garage nord")) << "a name keeps 11 characters";
    EXPECT_EQ(receiver->Transmitters().GetItem(0)->Name, *held);
    EXPECT_EQ(form->VTT->topLevelItem(0)->text(0), *held);

    // The code column has no editor.
    form->VTT->editItem(form->VTT->topLevelItem(0), 1);
    QApplication::processEvents();
    EXPECT_FALSE(form->VTT->viewport()->findChild<QLineEdit *>());
    EXPECT_EQ(form->VTT->topLevelItem(0)->text(1), QStringLiteral("(1C) 00,00,00,00"));
    ASSERT_TRUE(form->CloseWith(mrOk));
    // The first record's name, after its kind and code.
    EXPECT_TRUE(kit::ImageHas(receiver->Memory(), {{85, "47 61 72 61 67 65 20 6E 6F 72 64"}}));
    EXPECT_EQ(receiver->Transmitters().GetItem(0)->Name, *held);
}

// In the program the shared detection window is shown, over the dialog, and
// given back to its owner afterwards.
TEST_F(RfReceiverEditorTest, TheProgramsSharedDetectionWindowIsUsed)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget owner;
    TransmitterDetectionForm.Install([&owner] { return new TTransmitterDetectionForm(&owner); });
    auto form = Open();
    QWidget *shownParent = nullptr;
    TShownWatcher<TTransmitterDetectionForm> watcher(
        [&](TTransmitterDetectionForm &window) { shownParent = window.parentWidget(); });
    EXPECT_TRUE(LearnOnce(*form));
    QWidget *shared = TransmitterDetectionForm.Built();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shownParent, form.get());
    EXPECT_EQ(shared->parentWidget(), &owner);
    EXPECT_EQ(form->VTT->topLevelItemCount(), 1);
    ASSERT_TRUE(form->CloseWith(mrOk));
    delete TransmitterDetectionForm.Install({});
}

// The names, response times and a learnt transmitter reach the image; every
// other byte stays as it was.
TEST_F(RfReceiverEditorTest, ClosingChangesOnlyTheMappedBytes)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    receiver->SaveToMemory();
    const std::vector<std::uint8_t> before = receiver->Memory().GetMemory();
    auto form = Open();
    EXPECT_EQ(form->txtButton[0]->maxLength(), 16) << "a receiver's name holds 16 characters";
    EXPECT_EQ(form->cbResponseTime[1]->count(), 5);
    form->cbResponseTime[1]->setCurrentIndex(3);
    form->cbResponseTime[3]->setCurrentIndex(4);
    ASSERT_TRUE(LearnOnce(*form));
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(receiver->Receiver(1)->GetResponseTime(), 3);
    EXPECT_EQ(receiver->Receiver(3)->GetResponseTime(), 4);
    const std::vector<std::uint8_t> after = receiver->Memory().GetMemory();
    ASSERT_EQ(after.size(), before.size());
    std::vector<int> changed;
    for (size_t a = 0; a < after.size(); ++a)
        if (after[a] != before[a])
            changed.push_back(static_cast<int>(a));
    ASSERT_FALSE(changed.empty());
    // Byte 71 (program flags) follows the receiver's status answer to the
    // dialog's status request, not the dialog.
    for (int a : changed)
        EXPECT_TRUE((a >= 64 && a <= 67) || (a >= 80 && a < 96) || a == 71) << "byte " << a << " changed";
    EXPECT_EQ(after[80], 0x01) << "the kind of the first record";
    EXPECT_EQ(after[81], 0x12);
}

} // namespace rf_receiver_editor_test
