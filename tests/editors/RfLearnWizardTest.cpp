// The eight-channel RF receiver editor and its learn wizard against
// brindo-sim over a real pseudo-terminal: the channel groups and the tree,
// the learn command for the chosen group, success on learning then idle,
// going back and restarting, cancelling, erasing every transmitter (also
// after a wizard run, which hands the learn state back to the editor), and
// the offline panel.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/dialogs/BusTasks.h"
#include "app/dialogs/DelayWaitingForm.h"
#include "editors/ConfigFormXRX8.h"
#include "models/XRX8.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/SimReceivers.h"
#include "support/TemporarySettings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace rf_learn_wizard_test {

// The simulated module, the engine's model and the filter in LearnCommands share this address. If
// they differed, the editor's commands would reach no simulated receiver or would be left out of
// the count.
constexpr std::uint8_t Address = 0x28;

class RfLearnWizardTest : public ::testing::Test
{
protected:
    // The intervals in force are copied in the initializer list, before the body replaces them
    // with short ones, so the destructor can put back what it found. Otherwise the shortened
    // intervals would stay for later tests in the same process.
    RfLearnWizardTest() : m_intervals(GetBusTaskIntervals())
    {
        store.Start();
        SetBusTaskIntervals({2, 2});
    }
    ~RfLearnWizardTest() override { SetBusTaskIntervals(m_intervals); }

    // The assertions in here only return from this helper, so a test has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. The simulated module is added before the engine
    // connects, so it is already on the bus by then.
    void Start(bool connect = true, bool detected = true)
    {
        simModule = &pty.installation.AddModule(sim::MakeModule(XRX8, {Address}, 0x0028, 0x0102));
        if (connect) {
            ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
        }
        // The cast gives null for a model of another class. The assertion then returns before
        // SetDetected would dereference it.
        receiver = dynamic_cast<TXRX8 *>(engine.AddModel(XRX8, Address, 0x0102));
        ASSERT_TRUE(receiver);
        receiver->SetDetected(detected);
    }

    // The receiver reports only the value it is sent and stays there.
    void StickyLearning()
    {
        // Needs simModule, so call it after Start. The size check protects the read of data[1]: a
        // frame {0xB5, 2} is answered with 2 in the eighth byte, while a one-byte frame gets no
        // answer. No idle report follows by itself.
        simModule->handlers[0xB5] = [](sim::Installation &sim, sim::Module &m, const sim::Frame &frame) {
            if (frame.address == m.MainAddress() && frame.data.size() >= 2)
                sim.Answer(m, {0xED, 0, 0, 0, 0, 0, 0, frame.data[1]});
        };
    }
    void ReportState(std::uint8_t state)
    {
        // Sends a report that no command asked for, in the same layout as the sticky handler, so a
        // test can move the receiver's state without adding to LearnCommands.
        pty.installation.Answer(*simModule, {0xED, 0, 0, 0, 0, 0, 0, state});
    }

    // Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result, so a
    // failure is recorded and the form is still handed out. UpdateActions is called directly so
    // that the buttons' enabled state is current when the caller reads it.
    std::unique_ptr<TConfigFormXRX8> Open()
    {
        auto form = std::make_unique<TConfigFormXRX8>(nullptr, receiver);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->pageControl->setCurrentIndex(2);
        form->UpdateActions();
        return form;
    }

    // The data bytes of the learn commands the installation received.
    std::vector<int> LearnCommands() const
    {
        // The list is in order of arrival and covers the whole test, since nothing clears the log.
        // Expected lists therefore grow: starting group 1 and then leaving gives {1}, then {1, 9}.
        // Frames of another length or first byte are skipped.
        std::vector<int> values;
        for (const sim::LoggedFrame &logged : pty.installation.Received())
            if (logged.frame.address == Address && logged.frame.data.size() == 2 && logged.frame.data[0] == 0xB5)
                values.push_back(logged.frame.data[1]);
        return values;
    }
    bool WaitForCommands(const std::vector<int> &expected)
    {
        // Compares the complete list, so a repeated or additional command fails the wait just as a
        // missing one does. Waiting is needed because the frames travel through the
        // pseudo-terminal while events are processed.
        return sim::SpinUntil([&] { return LearnCommands() == expected; }, 5000);
    }

    // Runs the wizard from "Ajouter"; Script runs once it is shown (from the
    // event loop). The wizard is closed after 10 s if it is still open.
    void RunWizard(TConfigFormXRX8 &form, std::function<void(TRFLearnModeDialog &)> script)
    {
        bool timedOut = false;
        // The click below returns only after the wizard has closed, so the script has to be
        // planted beforehand. It is captured by value because the timer runs it after this
        // callback has returned. With the wizard as context object, a pending timer dies with it
        // and cannot write to timedOut later.
        TShownWatcher<TRFLearnModeDialog> watcher([&](TRFLearnModeDialog &wizard) {
            QTimer::singleShot(0, &wizard, [&wizard, script] { script(wizard); });
            QTimer::singleShot(10000, &wizard, [&wizard, &timedOut] {
                timedOut = true;
                // The qualified call skips the overrides of done, so the watchdog closes the
                // dialog without going through the wizard's own handling.
                wizard.QDialog::done(-1);
            });
        });
        form.btnConfigureRF->click();
        EXPECT_FALSE(timedOut) << "the wizard did not close";
    }

    static std::vector<bool> EnabledChannels(const TRFLearnModeDialog &wizard)
    {
        // Without a top-level item the result is empty, so a comparison with eight values fails
        // instead of dereferencing null. A true at index i means the channel node i is enabled.
        std::vector<bool> enabled;
        const QTreeWidgetItem *root = wizard.VTC->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            enabled.push_back(!root->child(i)->isDisabled());
        return enabled;
    }

    // Members are destroyed in reverse order: the engine goes before the pseudo-terminal it is
    // connected to, and the scripted answers and the settings outlive both.
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
    // Both pointers stay null until Start has run, and the fixture never deletes them.
    sim::Module *simModule = nullptr;
    TXRX8 *receiver = nullptr;

private:
    TBusTaskIntervals m_intervals;
};

TEST_F(RfLearnWizardTest, FourButtonRemoteOnTheThirdGroupIsLearnt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto form = Open();
    EXPECT_TRUE(form->pnlConnected->isVisible());
    EXPECT_FALSE(form->pnlOffline->isVisible());
    ASSERT_TRUE(form->btnConfigureRF->isEnabled());
    SaveScreenshot(*form, "xrx8_transmitters");
    // Queued before the wizard starts, because the message appears while RunWizard is still
    // blocked in the click.
    ui.Acknowledge(QStringLiteral("Emetteur ajouté avec succès."));
    std::vector<bool> enabled;
    QString item;
    RunWizard(*form, [&](TRFLearnModeDialog &wizard) {
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("RF mode d'apprentissage"));
        EXPECT_EQ(wizard.buttonText(QWizard::NextButton), QStringLiteral("&Suivant >"));
        EXPECT_EQ(wizard.NumberOfButtons(), 2);
        SaveScreenshot(wizard, "xrx8_wizard_buttons");
        wizard.btnNumberOfButtons4->click();
        EXPECT_EQ(wizard.NumberOfButtons(), 4);
        wizard.button(QWizard::NextButton)->click();
        EXPECT_EQ(wizard.currentId(), TRFLearnModeDialog::pageFirstChannel);
        // Groups of four start at every second channel: 1, 3 and 5. A start at 7 would run past
        // channel 8, so three remain. Index 0 covers channels 1 to 4, and index 2 covers 5 to 8.
        EXPECT_EQ(wizard.cbChannelSelection->count(), 3);
        EXPECT_EQ(EnabledChannels(wizard), (std::vector<bool>{true, true, true, true, false, false, false, false}));
        EXPECT_EQ(wizard.VTC->topLevelItem(0)->child(0)->text(1),
                  QStringLiteral("CH%1").arg(receiver->Button(0)->GetChannelIdx()));
        wizard.cbChannelSelection->setCurrentIndex(2);
        item = wizard.cbChannelSelection->currentText();
        enabled = EnabledChannels(wizard);
        // Child 5 is the sixth channel, which is enabled for the chosen group, so being disabled
        // is not what keeps it from being selected.
        wizard.VTC->topLevelItem(0)->child(5)->setSelected(true);
        EXPECT_TRUE(wizard.VTC->selectedItems().isEmpty()) << "nodes are never selected";
        SaveScreenshot(wizard, "xrx8_wizard_channels");
        wizard.button(QWizard::NextButton)->click();
        EXPECT_EQ(wizard.currentId(), TRFLearnModeDialog::pageLearnMode);
        // The script ends here without pressing a button. The wizard has to close by itself after
        // the learning and idle reports, or the watchdog in RunWizard fails the test.
        SaveScreenshot(wizard, "xrx8_wizard_learn");
    });
    EXPECT_EQ(item, QStringLiteral("Canaux boutons-poussoirs 5, 6, 7 et 8"));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, true, true, true, true}));
    // The command carries the list index plus one, so index 2 sends 3. No 9 follows, because
    // learning ended without being interrupted.
    EXPECT_EQ(LearnCommands(), std::vector<int>{3});
    EXPECT_EQ(ui.PendingAnswers(), 0u) << "success on learning, then idle";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(RfLearnWizardTest, TwoButtonGroupsGoingBackAndRestarting)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // With the default handler the receiver would go idle by itself and finish the wizard before
    // Back could be tried.
    StickyLearning();
    auto form = Open();
    int waits = 0;
    // The count runs over the whole wizard, so the value 1 checked later also shows that the first
    // Next opened no wait window.
    TShownWatcher<TDelayWaitingOperationForm> waiting([&](TDelayWaitingOperationForm &) { ++waits; });
    RunWizard(*form, [&](TRFLearnModeDialog &wizard) {
        wizard.button(QWizard::NextButton)->click();
        QStringList items;
        for (int i = 0; i < wizard.cbChannelSelection->count(); ++i)
            items << wizard.cbChannelSelection->itemText(i);
        EXPECT_EQ(items, QStringList({"Canaux boutons-poussoirs 1 et 2", "Canaux boutons-poussoirs 3 et 4",
                                      "Canaux boutons-poussoirs 5 et 6", "Canaux boutons-poussoirs 7 et 8"}));
        EXPECT_EQ(EnabledChannels(wizard), (std::vector<bool>{true, true, false, false, false, false, false, false}));
        wizard.button(QWizard::NextButton)->click();
        // An ASSERT in this lambda leaves only the script. The wizard then stays open until the
        // watchdog closes it, so a failure here also brings the timeout message. The model's state
        // is awaited separately, since it changes only once the answer has come back.
        ASSERT_TRUE(WaitForCommands({1}));
        ASSERT_TRUE(sim::SpinUntil([&] { return receiver->GetLearnState() == rlLearning; }, 5000));
        EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isVisible()) << "only back and cancel while learning";
        EXPECT_TRUE(wizard.button(QWizard::BackButton)->isVisible());

        // Back: the receiver leaves learning (9).
        wizard.button(QWizard::BackButton)->click();
        EXPECT_EQ(wizard.currentId(), TRFLearnModeDialog::pageFirstChannel);
        ASSERT_TRUE(WaitForCommands({1, 9}));
        ASSERT_TRUE(sim::SpinUntil([&] { return receiver->GetLearnState() == rlLeft; }, 5000));
        // Next again while the receiver is not idle: the wait window first,
        // then the start command again.
        wizard.cbChannelSelection->setCurrentIndex(1);
        wizard.button(QWizard::NextButton)->click();
        // Checked without spinning, because the wait window is opened within the click itself.
        EXPECT_EQ(waits, 1);
        ASSERT_TRUE(WaitForCommands({1, 9, 2}));

        // The receiver reports 9 and then idle while the wizard waits on the
        // learn page: learning restarts for the same group.
        ReportState(9);
        ReportState(0);
        // The last 2 is the restart. It repeats the second group, while a return to the first
        // entry would have sent 1.
        ASSERT_TRUE(WaitForCommands({1, 9, 2, 2}));
        EXPECT_EQ(wizard.currentId(), TRFLearnModeDialog::pageLearnMode);
        // Cancel while learning stops it.
        ASSERT_TRUE(sim::SpinUntil([&] { return receiver->GetLearnState() == rlLearning; }, 5000));
        wizard.button(QWizard::CancelButton)->click();
    });
    EXPECT_TRUE(WaitForCommands({1, 9, 2, 2, 9})) << "cancel stops learning";
    ASSERT_TRUE(form->CloseWith(mrOk));
}

// The erase reports success once the receiver is idle again, also after a
// wizard ran (the wizard hands the learn state back to the editor).
TEST_F(RfLearnWizardTest, EraseAllReportsSuccessAlsoAfterAWizardRun)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto form = Open();
    const QString question = QStringLiteral("Effacer tous les émetteurs? Cela prendra environ 10 secondes.");
    const QString success = QStringLiteral("Tous les émetteurs effacés avec succès.");
    ui.Answer(mrNo, question);
    form->btnForgetTransmitters->click();
    EXPECT_TRUE(LearnCommands().empty());

    // Both answers are queued ahead: the question is asked in the click, but the success message
    // comes later, from the event loop. PendingAnswers reaching 0 shows that both were used.
    ui.Answer(mrYes, question).Acknowledge(success);
    form->btnForgetTransmitters->click();
    ASSERT_TRUE(WaitForCommands({10}));
    ASSERT_TRUE(sim::SpinUntil([&] { return ui.PendingAnswers() == 0; }, 5000));
    EXPECT_EQ(form->EraseState, 0);

    // Cancelled on its first page, the wizard sends no learn command, so the list below goes from
    // {10} straight to {10, 10}.
    RunWizard(*form, [](TRFLearnModeDialog &wizard) { wizard.button(QWizard::CancelButton)->click(); });
    ui.Answer(mrYes, question).Acknowledge(success);
    form->btnForgetTransmitters->click();
    ASSERT_TRUE(WaitForCommands({10, 10}));
    ASSERT_TRUE(sim::SpinUntil([&] { return ui.PendingAnswers() == 0; }, 5000)) << "no success after the wizard ran";
    EXPECT_EQ(form->EraseState, 0);
    EXPECT_EQ(receiver->GetLearnState(), rlIdle);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(RfLearnWizardTest, OfflineOrUndetectedShowsOnlyTheOfflinePanel)
{
    struct Case
    {
        bool connect;
        bool detected;
    };
    // One condition is missing in each case, detected but not connected and then connected but not
    // detected, so either one alone has to bring up the offline panel.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        TPtyInstallation localPty;
        kit::TKitEngine localEngine;
        localPty.installation.AddModule(sim::MakeModule(XRX8, {Address}, 0x0028, 0x0102));
        if (c.connect) {
            ASSERT_NO_FATAL_FAILURE(localPty.Connect(localEngine));
        }
        auto *module = dynamic_cast<TXRX8 *>(localEngine.AddModel(XRX8, Address, 0x0102));
        ASSERT_TRUE(module);
        module->SetDetected(c.detected);
        TConfigFormXRX8 form(nullptr, module);
        ASSERT_TRUE(form.FormCreate());
        form.show();
        // isVisible also depends on the parent widgets, so the form is shown and the page chosen
        // before the panels are asked.
        form.pageControl->setCurrentIndex(2);
        EXPECT_TRUE(form.pnlOffline->isVisible()) << c.connect << c.detected;
        EXPECT_FALSE(form.pnlConnected->isVisible());
        if (!c.connect)
            SaveScreenshot(form, "xrx8_offline");
        ASSERT_TRUE(form.CloseWith(mrOk));
    }
}

} // namespace rf_learn_wizard_test
