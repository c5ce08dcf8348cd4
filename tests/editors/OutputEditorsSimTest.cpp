// The dimmer, infrared and blind editors over modules of brindo-sim behind
// a real pseudo-terminal: opening asks each module for its status, and the
// answer reaches the module the dialog shows (and, for the blind module,
// the status texts of its programme tabs).

#include "editors/ConfigFormXDV.h"
#include "editors/ConfigFormXIF8.h"
#include "editors/ConfigFormXSHB.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "models/XDVV.h"
#include "models/XIF8.h"
#include "models/XSHB.h"
#include "support/ScriptedUiServices.h"
#include "support/SimBlinds.h"
#include "support/SimModels.h"
#include "support/SimOutputModules.h"
#include "support/SimReceivers.h"
#include "support/TemporarySettings.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace output_editors_sim_test {

class OutputEditorsSimTest : public ::testing::Test
{
protected:
    OutputEditorsSimTest() { store.Start(); }

    // Frames the installation received for Address.
    size_t FramesTo(std::uint8_t address) const
    {
        // Counts data frames only: with two plain frames and one remote request (rtr) logged for
        // the address, the result is 2.
        size_t count = 0;
        for (const sim::LoggedFrame &logged : pty.installation.Received())
            if (logged.frame.address == address && !logged.frame.rtr)
                ++count;
        return count;
    }

    // Builds the editor, runs FormCreate and shows it without a modal loop, so the test can keep
    // spinning events while the answer travels. The caller owns the form, which is destroyed at
    // the end of its block, before the next editor opens.
    template <typename Form>
    std::unique_ptr<Form> Open(TModule *module)
    {
        auto form = std::make_unique<Form>(nullptr, module);
        EXPECT_TRUE(form->FormCreate());
        form->show();
        return form;
    }

    // Members are destroyed in reverse order, so the engine goes before the installation it is
    // connected to.
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
};

TEST_F(OutputEditorsSimTest, EachEditorAsksForTheStatusAndTheAnswerArrives)
{
    sim::Module &dimmerSim = pty.installation.AddModule(sim::MakeModule(XDV4, {0x30}, 0x0030, 6421));
    // Key 0x04 is 1 << 2, which the test reads back as dimmer index 2 at level 63.
    sim::Keep(dimmerSim, sim::DimmerKey(0x04), {63, 0});
    sim::Module &receiverSim = pty.installation.AddModule(sim::MakeModule(XIF8, {0x10}, 0x0010, 0x0102));
    // Only bit 2 is set, so sensor 2 must end up with a status different from that of sensor 0.
    receiverSim.kept[sim::IrModuleStatusKey] = {0x04};
    sim::Module &blindSim = pty.installation.AddModule(sim::MakeModule(XSH2B, {0x50}, 0x0050, 6452));
    blindSim.kept[sim::BlindSwitchesKey] = {0x04 | 0x40}; // alarm 1 and sunrise on
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));

    auto *dimmer = dynamic_cast<TXDV4 *>(engine.AddModel(XDV4, 0x30, 6421));
    auto *receiver = dynamic_cast<TXIF8 *>(engine.AddModel(XIF8, 0x10, 0x0102));
    auto *blinds = dynamic_cast<TXSHB *>(engine.AddModel(XSH2B, 0x50, 6452));
    ASSERT_TRUE(dimmer && receiver && blinds);
    // Each flag starts opposite to what the simulated module reports: 0x44 turns alarm 1 and
    // sunrise on and leaves alarm 2 and sunset off. A text that matches afterwards can therefore
    // only come from the answer.
    blinds->GetAlarm1().Enabled = false;
    blinds->GetAlarm2().Enabled = true;
    blinds->GetSolarCalendar().SunriseEnabled = false;
    blinds->GetSolarCalendar().SunsetEnabled = true;

    {
        auto form = Open<TConfigFormXDV4>(dimmer);
        ASSERT_TRUE(sim::SpinUntil([&] { return dimmer->Dimmers().GetItem(2)->GetLevel() == 63; }, 5000))
            << "no dimmer status arrived";
        EXPECT_GT(FramesTo(0x30), 0u);
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    {
        auto form = Open<TConfigFormXIF8>(receiver);
        ASSERT_TRUE(sim::SpinUntil([&] { return receiver->Sensor(2)->GetStatus() != receiver->Sensor(0)->GetStatus(); },
                                   5000))
            << "no receiver status arrived";
        EXPECT_GT(FramesTo(0x10), 0u);
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    {
        auto form = Open<TConfigFormXSHB>(blinds);
        // Alarm 1 was set to disabled above, so this turns true only once the status has been
        // decoded into the model.
        ASSERT_TRUE(sim::SpinUntil([&] { return blinds->GetAlarm1().Enabled; }, 5000)) << "no blind status arrived";
        EXPECT_GT(FramesTo(0x50), 0u);
        // The wait above watches the model, not the labels; these 50 ms let pending events run
        // before the texts are read.
        QTest::qWait(50);
        EXPECT_EQ(form->Alarms[0].lblStatus->text(), QStringLiteral("Actif"));
        EXPECT_EQ(form->Alarms[1].lblStatus->text(), QStringLiteral("Inactif"));
        EXPECT_EQ(form->lblSunriseStatus->text(), QStringLiteral("Actif"));
        EXPECT_EQ(form->lblSunsetStatus->text(), QStringLiteral("Inactif"));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

} // namespace output_editors_sim_test
