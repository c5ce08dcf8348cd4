// The touch-controller parts and the restart window against brindo-sim
// behind a real pseudo-terminal: "Appliquer" writes only what changed and
// restarts the panel through its bootloader, the window closes its pause
// after the power-up, a blind module is released with its own command, and
// offline nothing is sent and no window opens.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "core/CapParameters.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleMemory.h"
#include "editors/Cap1188AdvSensFrame.h"
#include "editors/Cap1188CalibFrame.h"
#include "editors/Cap1188SensFrame.h"
#include "editors/ConfigFormXGL.h"
#include "editors/RestartingModuleDialog.h"
#include "firmware/ModuleSoftReset.h"
#include "models/EdgeLit.h"
#include "support/ScriptedUiServices.h"
#include "support/SimBootloader.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

namespace glass_panel_touch_sim_test {

using sim::Bytes;

constexpr std::uint8_t PanelAddress = 0x40;

class GlassPanelTouchSim : public ::testing::Test
{
protected:
    GlassPanelTouchSim()
    {
        store.Start();
        ApplicationSettings->Debug().SetShowCalibrationSettings(true);
    }

    // The project's module of Type and its twin in the installation, with a
    // bootloader and the same memory image (after Prepare); not yet connected.
    TModule *AddPair(TModuleType type, std::uint8_t address, int build,
                     const std::function<void(TModule &)> &prepare = {})
    {
        TModule *module = engine.AddModel(type, address, build);
        if (prepare)
            prepare(*module);
        module->SaveToMemory();
        module->Memory().TakeSnapshot();
        sim::Module m = sim::MakeModule(type, {address}, static_cast<std::uint16_t>(0x2000 + address),
                                        static_cast<std::uint16_t>(build));
        m.memory.assign(module->Memory().GetMemory().begin(), module->Memory().GetMemory().end());
        m.bootloader.emplace();
        m.bootloader->processors = {sim::ProcessorOf(0x6047)};
        simModule = &pty.installation.AddModule(std::move(m));
        return module;
    }

    // Data bytes of the frames the installation heard for Address whose
    // command is one of Commands.
    std::vector<Bytes> HeardAt(std::uint8_t address, std::initializer_list<int> commands) const
    {
        std::vector<Bytes> frames;
        for (const sim::LoggedFrame &f : pty.installation.Received()) {
            if (f.frame.rtr || f.frame.data.empty() || f.frame.address != address)
                continue;
            if (std::find(commands.begin(), commands.end(), f.frame.data[0]) == commands.end())
                continue;
            frames.push_back(f.frame.data);
        }
        return frames;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation pty;
    kit::TKitEngine engine;
    sim::Module *simModule = nullptr;
};

// While it lives: what each restart window did, on one clock: when its
// pause started (and whether its reset had finished then), when the pause
// ran out and when the window closed (and whether its pause still ran then).
// The start of the pause is seen by polling, so it is taken back from the
// time the pause has still to run (to within the slack of a coarse timer,
// which may put it before this clock's zero). The window's own handler of
// the pause's end closes it before this one hears of that end, so which came
// first is told by the pause's state at the close, not by the two times.
class TRestartTiming : public QObject
{
public:
    TRestartTiming()
        : m_watcher([this](TRestartingModuleDialog &dialog) {
              ++Shown;
              connect(dialog.tmrResetDone, &QTimer::timeout, this, [this] { PauseEndedAt = m_clock.elapsed(); });
              connect(&dialog, &QDialog::finished, this, [this, d = &dialog](int result) {
                  ClosedAt = m_clock.elapsed();
                  PauseRunningAtClose = d->tmrResetDone->isActive();
                  Result = result;
              });
              auto *poll = new QTimer(&dialog);
              poll->setInterval(1);
              connect(poll, &QTimer::timeout, this, [this, poll, d = &dialog] {
                  if (!d->tmrResetDone->isActive())
                      return;
                  const qint64 now = m_clock.elapsed();
                  PauseStarted = true;
                  PauseInterval = d->tmrResetDone->interval();
                  PauseStartedAt = now - (PauseInterval - d->tmrResetDone->remainingTime());
                  ResetFinishedAtPause = d->Reset() && d->Reset()->Finished();
                  poll->stop();
              });
              poll->start();
          })
    {
        m_clock.start();
    }

    int Shown = 0;
    int Result = -2;
    int PauseInterval = -1;
    bool ResetFinishedAtPause = false;
    bool PauseStarted = false;
    bool PauseRunningAtClose = true;
    qint64 PauseStartedAt = -1;
    qint64 PauseEndedAt = -1;
    qint64 ClosedAt = -1;

private:
    QElapsedTimer m_clock;
    TShownWatcher<TRestartingModuleDialog> m_watcher;
};

TEST_F(GlassPanelTouchSim, ApplyWritesOnlyTheChangesThenRestartsThePanelAndWaitsAfterItsPowerUp)
{
    TModule *module = AddPair(XGL4_2, PanelAddress, 5129);
    auto *touch = dynamic_cast<ICapParameters *>(module);
    ASSERT_NE(touch, nullptr);
    ASSERT_TRUE(touch->GetCapParameters() == *touch->GetPresetMedium());
    const std::vector<std::uint8_t> before(module->Memory().GetMemory().begin(), module->Memory().GetMemory().end());
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));

    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    TCap1188SensFrame *part = form.Sensitivity;
    ASSERT_NE(part, nullptr);
    part->UpdateActions();
    ASSERT_FALSE(part->btnApply->isHidden()) << "online, the controls are shown";
    EXPECT_EQ(part->trackbarPresets->value(), tsMedium);
    part->trackbarPresets->setValue(tsMaximum);
    pty.installation.ClearLogs();

    TRestartTiming timing;
    part->btnApply->click();

    // The new preset went into the image, and exactly the blocks holding a
    // changed byte went to the module.
    EXPECT_TRUE(touch->GetCapParameters() == *touch->GetPresetMaximum());
    std::set<int> changed;
    for (int a = 0; a < module->Memory().GetSize(); ++a)
        if (module->Memory().GetByteRaw(a) != before[static_cast<size_t>(a)])
            changed.insert(a);
    ASSERT_FALSE(changed.empty());
    // A panel's last byte is its end marker: it goes with any change.
    const int endMarker = module->Memory().GetSize() - 1;
    ASSERT_FALSE(changed.count(endMarker));
    changed.insert(endMarker);
    std::set<int> written;
    std::vector<std::pair<int, int>> needless;
    for (const sim::MemoryTouch &t : pty.installation.MemoryTouches()) {
        if (t.command != 0xCA && t.command != 0xFC)
            continue;
        bool holdsAChange = false;
        for (int a = t.first; a <= t.last; ++a) {
            written.insert(a);
            holdsAChange = holdsAChange || changed.count(a);
        }
        if (!holdsAChange)
            needless.emplace_back(t.first, t.last);
    }
    EXPECT_TRUE(needless.empty()) << needless.size() << " writes without a change, the first at "
                                  << needless.front().first << "-" << needless.front().second;
    for (int a : changed)
        EXPECT_TRUE(written.count(a)) << "changed byte " << a << " not written";
    EXPECT_EQ(simModule->memory, Bytes(module->Memory().GetMemory().begin(), module->Memory().GetMemory().end()));
    EXPECT_EQ(module->GetSyncState(), 1);

    // Then the restart: into the bootloader and out again, the release last.
    const std::uint8_t type = ModuleTypeToBusByte(XGL4_2);
    EXPECT_EQ(HeardAt(PanelAddress, {0x60, 0x62, 0x64, 0x13}),
              (std::vector<Bytes>{{0x60, 0x01}, {0x60}, {0x62, type, 0x01, 0x02, 0x47, 0x60}, {0x64, 0x01}, {0x64},
                                  {0x13, 0xFF}}));
    EXPECT_EQ(simModule->bootloader->reboots, 1);
    ASSERT_EQ(timing.Shown, 1);
    EXPECT_EQ(timing.Result, QDialog::Accepted);
    // The power-up finished the reset (long before its fall-back) and the
    // window closed when its pause after it ran out.
    EXPECT_TRUE(timing.ResetFinishedAtPause);
    EXPECT_EQ(timing.PauseInterval, TRestartingModuleDialog::ResetDonePause);
    ASSERT_TRUE(timing.PauseStarted);
    ASSERT_GE(timing.PauseEndedAt, 0) << "the pause ran out";
    EXPECT_GE(timing.PauseEndedAt - timing.PauseStartedAt, 2000);
    EXPECT_FALSE(timing.PauseRunningAtClose) << "the window closed before its pause ran out";
    EXPECT_GE(timing.ClosedAt - timing.PauseStartedAt, 2000);
    ASSERT_TRUE(form.CloseWith(mrOk));
}

TEST_F(GlassPanelTouchSim, ACalibrationApplyWritesTheStoredControlsAndRestartsOnline)
{
    // Parameter2's lowest bit is no field of the controls.
    TModule *module = AddPair(XGL1_2, PanelAddress, 5129, [](TModule &m) {
        auto &parameters = dynamic_cast<ICapParameters &>(m);
        std::array<std::uint8_t, TCapParameters::Size> bytes = parameters.GetCapParameters().Bytes;
        bytes[8] |= 0x01;
        parameters.SetCapParameters(std::make_unique<TCapParameters>(bytes));
    });
    auto *touch = dynamic_cast<ICapParameters *>(module);
    ASSERT_NE(touch, nullptr);
    ASSERT_EQ(touch->GetCapParameters().Bytes[8] & 0x01, 0x01);
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));

    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    ASSERT_NE(form.Calibration, nullptr);
    const int threshold = form.Calibration->txtThreshold[0]->value();
    const int wanted = threshold == 40 ? 41 : 40;
    form.Calibration->txtThreshold[0]->setValue(wanted);
    pty.installation.ClearLogs();
    TRestartTiming timing;
    form.Calibration->btnApply->click();

    EXPECT_EQ(touch->GetCapParameters().Bytes[0], wanted);
    EXPECT_EQ(touch->GetCapParameters().Bytes[8] & 0x01, 0);
    EXPECT_EQ(simModule->memory, Bytes(module->Memory().GetMemory().begin(), module->Memory().GetMemory().end()))
        << "the module holds the stored controls";
    EXPECT_EQ(HeardAt(PanelAddress, {0x13}), (std::vector<Bytes>{{0x13, 0xFF}}));
    EXPECT_EQ(timing.Shown, 1);
    EXPECT_EQ(timing.Result, QDialog::Accepted);
    ASSERT_TRUE(form.CloseWith(mrOk));
}

TEST_F(GlassPanelTouchSim, TheEdgeLitApplyWritesTheAdvancedPresetAndRestarts)
{
    auto *panel = dynamic_cast<TEdgeLit *>(AddPair(XEG4, PanelAddress, 0x1400));
    ASSERT_NE(panel, nullptr);
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TCap1188AdvSensFrame part;
    part.SetEdgeLit(panel);
    part.UpdateActions();
    ASSERT_FALSE(part.btnApply->isHidden()) << "online, the controls are shown";
    part.trackbarPresets->setValue(tsMinimum);
    pty.installation.ClearLogs();
    TRestartTiming timing;
    part.btnApply->click();
    EXPECT_TRUE(panel->AdvancedCapParameters().IsEqual(*panel->GetMinimumTouchPreset()));
    EXPECT_FALSE(HeardAt(PanelAddress, {0xCA, 0xFC}).empty());
    EXPECT_EQ(simModule->memory, Bytes(panel->Memory().GetMemory().begin(), panel->Memory().GetMemory().end()));
    EXPECT_EQ(HeardAt(PanelAddress, {0x13}), (std::vector<Bytes>{{0x13, 0xFF}}));
    EXPECT_EQ(timing.Shown, 1);
    EXPECT_EQ(timing.Result, QDialog::Accepted);
}

TEST_F(GlassPanelTouchSim, ABlindModuleIsReleasedWithItsOwnCommand)
{
    TModule *module = AddPair(XSH2B, 0x50, 6452);
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TRestartTiming timing;
    TShownWatcher<TRestartingModuleDialog> picture([](TRestartingModuleDialog &dialog) {
        QTimer::singleShot(300, &dialog, [&dialog] { SaveScreenshot(dialog, "restarting_module"); });
    });
    EXPECT_EQ(ShowRestartingModule(nullptr, *module), QDialog::Accepted);
    EXPECT_EQ(HeardAt(0x50, {0x13, 0x1B}), (std::vector<Bytes>{{0x1B, 0xFF}}));
    EXPECT_TRUE(timing.ResetFinishedAtPause);
}

TEST_F(GlassPanelTouchSim, OfflineTheCalibrationApplyOnlyStoresAndOpensNothing)
{
    TModule *module = AddPair(XGL4_2, PanelAddress, 5129);
    // No link: the project is not on the bus.
    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    form.Sensitivity->UpdateActions();
    EXPECT_TRUE(form.Sensitivity->btnApply->isHidden());
    EXPECT_FALSE(form.Sensitivity->lblOffline->isHidden());

    int opened = 0;
    TShownWatcher<QDialog> watcher([&](QDialog &dialog) {
        if (&dialog == &form)
            return;
        ++opened;
        QTimer::singleShot(0, &dialog, [d = &dialog] { d->done(-1); });
    });
    auto *touch = dynamic_cast<ICapParameters *>(module);
    const int threshold = form.Calibration->txtThreshold[2]->value();
    const int wanted = threshold == 40 ? 41 : 40;
    form.Calibration->txtThreshold[2]->setValue(wanted);
    form.Calibration->btnApply->click();
    QTest::qWait(100);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(touch->GetCapParameters().Bytes[2], wanted) << "the controls are stored";
    EXPECT_TRUE(pty.installation.Received().empty());
    ASSERT_TRUE(form.CloseWith(mrOk));
}

// Every tab of the editor of an online second-generation panel, for the
// screenshots (the sensitivity tab shows its controls only online).
TEST_F(GlassPanelTouchSim, EveryTabOfTheOnlineEditor)
{
    ApplicationSettings->WriteBool(QStringLiteral("AdvancedUser"), true);
    TModule *module = AddPair(XGL4_2, PanelAddress, 5129);
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TConfigFormXGL form(nullptr, module);
    ASSERT_TRUE(form.FormCreate());
    form.resize(760, 600);
    form.show();
    form.UpdateActions();
    int pictures = 0;
    for (int m = 0; m < form.pcMain->count(); ++m) {
        if (!form.pcMain->isTabVisible(m))
            continue;
        form.pcMain->setCurrentIndex(m);
        QTabWidget *inner = form.pcMain->widget(m)->findChild<QTabWidget *>();
        const int innerCount = inner ? inner->count() : 1;
        for (int i = 0; i < innerCount; ++i) {
            if (inner && !inner->isTabVisible(i))
                continue;
            if (inner)
                inner->setCurrentIndex(i);
            QTest::qWait(20);
            const std::string name = "xgl4_2_tab_" + std::to_string(m) + "_" + std::to_string(i);
            SaveScreenshot(form, name.c_str());
            ++pictures;
        }
    }
    EXPECT_GE(pictures, form.pcMain->count());
    form.pcMain->setCurrentWidget(form.tsTouch);
    form.pcTouch->setCurrentWidget(form.Sensitivity->parentWidget());
    EXPECT_FALSE(form.Sensitivity->btnApply->isHidden());
    ASSERT_TRUE(form.CloseWith(mrOk));
}

} // namespace glass_panel_touch_sim_test
