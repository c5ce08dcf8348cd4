// The module soft reset against the simulated installation over a real
// pseudo-terminal: the frames it sends, how it finishes (power-up or the
// fall-back timer), once, and what happens when its module or the reset
// itself goes away underneath it.
#include "firmware/ModuleSoftReset.h"

#include "BootTesting.h"
#include "core/Module.h"
#include "app/dialogs/ModalRun.h"
#include "editors/RestartingModuleDialog.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace module_soft_reset_test {

using sim::Bytes;

constexpr std::uint8_t Address = 0x21;

// Pairs a project module with a simulated one of the same type at the same address, so the frames
// of a reset reach a device that can answer them. Tests build the pair with Prepare, take a reset
// from MakeReset, start it, and then compare what the device heard with the state the reset
// reports.
class ModuleSoftReset : public ::testing::Test
{
protected:
    // A project module of Type with its installation twin, online.
    TModule *Prepare(TModuleType type, std::vector<sim::BootProcessor> processors = {sim::ProcessorOf(0x6047)})
    {
        // The simulated module and the project module both exist before the connection opens.
        // simModule points at the object the rig holds, so it is good for as long as the rig is.
        simModule = &rig.AddSimModule(type, Address, std::move(processors));
        TModule *module = rig.AddModule(type, Address);
        rig.Connect();
        return module;
    }

    // The finish handler captures the fixture and does nothing but count; the returned pointer
    // stays the owner of the reset. A test therefore keeps the reset local to its body, where it
    // ends before the fixture does.
    std::unique_ptr<TModuleSoftReset> MakeReset(TModule *module, int timeoutMs = 600)
    {
        auto reset = std::make_unique<TModuleSoftReset>(module);
        reset->SetTimeoutInterval(timeoutMs);
        reset->OnFinish = [this](TModuleSoftReset *) { ++finished; };
        return reset;
    }

    BootRig rig;
    sim::Module *simModule = nullptr;
    // A count and not a flag: a second finish would show as 2, where a flag would hide it.
    int finished = 0;
};

// One module family and the first byte of the frame it must receive once it is out of the
// bootloader: a relay expects {0x13, 0xFF}, a blind {0x1B, 0xFF}.
struct ReleaseCase
{
    const char *name;
    TModuleType type;
    std::uint8_t release;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in its
// messages; without it the struct would appear as raw bytes.
void PrintTo(const ReleaseCase &c, std::ostream *os) { *os << c.name; }

// ModuleSoftReset already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class SoftResetRelease : public ModuleSoftReset, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(SoftResetRelease, PowerUpFinishesWithTheReleaseOfItsFamilyThenTheStatusRequest)
{
    const ReleaseCase &c = GetParam();
    TModule *module = Prepare(c.type);
    // The fall-back is far away: only the power-up can finish in time.
    auto reset = MakeReset(module, 60000);
    reset->Start();
    ASSERT_TRUE(sim::SpinUntil([&] { return finished == 1; }, 5000));
    const std::uint8_t type = ModuleTypeToBusByte(c.type);
    const auto &boot = *simModule->bootloader;
    // The finish is counted before the last frames have crossed the pseudo-terminal. 0xFA is the
    // last frame of the expected list, so the comparison waits until it has been heard.
    ASSERT_TRUE(sim::SpinUntil([&] { return !rig.HeardAt(Address, {0xFA}).empty(); }, 3000));
    // The whole conversation is compared, in order, so an extra or repeated frame fails too. Enter
    // and leave each go out as a pair, first with 0x01 and then bare. The 0x62 frame carries the
    // type byte, 0x01 0x02, and the processor 0x6047 with its low byte first: 0x47, 0x60.
    EXPECT_EQ(rig.HeardAt(Address),
              (std::vector<Bytes>{{0x60, 0x01},
                                  {0x60},
                                  {0x62, type, 0x01, 0x02, 0x47, 0x60},
                                  {0x64, 0x01},
                                  {0x64},
                                  {c.release, 0xFF},
                                  {0xFA, 0xFF}}));
    // Enter and leave at the firmware priority, the release at the high one.
    for (const sim::LoggedFrame &f : rig.HeardFrames(Address)) {
        // A frame without data counts as command 0, which matches neither branch, so data[0] is
        // not read from an empty frame. The closing 0xFA matches neither branch as well: its
        // priority is left unchecked.
        const std::uint8_t command = f.frame.data.empty() ? 0 : f.frame.data[0];
        if (command >= 0x60 && command <= 0x64) {
            EXPECT_EQ(f.frame.priority, 0xF9);
        } else if (command == c.release) {
            EXPECT_EQ(f.frame.priority, 0xF8);
        }
    }
    // Two 0x64 frames were heard, yet there is one reboot: the pair counts as a single request to
    // leave.
    EXPECT_EQ(boot.reboots, 1);
    EXPECT_FALSE(boot.inBoot);
    // The processor kept by the reset is the one the simulated module was given: 0x6047 splits
    // into 0x47 low and 0x60 high.
    EXPECT_EQ(reset->ProcessorLow(), 0x47);
    EXPECT_EQ(reset->ProcessorHigh(), 0x60);
    EXPECT_TRUE(reset->Finished());
    // The timer was set to 60000 ms and has most of that left; if it still ran after the power-up,
    // it could end the same reset a second time.
    EXPECT_FALSE(reset->TimerActive());
}

// The last argument turns each case's name into the test's suffix, so the names must be unique and
// made of letters and digits. Both blind generations share the release 0x1B, the relay and the
// dimmer 0x13.
INSTANTIATE_TEST_SUITE_P(Families, SoftResetRelease,
                         ::testing::Values(ReleaseCase{"Relay", XRL4, 0x13}, ReleaseCase{"FirstGenerationBlind", XSH1, 0x1B},
                                           ReleaseCase{"SecondGenerationBlind", XSH2B, 0x1B},
                                           ReleaseCase{"Dimmer", XDV1E, 0x13}),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) { return std::string(info.param.name); });

TEST_F(ModuleSoftReset, ALaterPowerUpFinishesNothingAgain)
{
    TModule *module = Prepare(XRL4);
    auto reset = MakeReset(module, 60000);
    reset->Start();
    ASSERT_TRUE(sim::SpinUntil([&] { return finished == 1; }, 5000));
    // The first run has to be over on the bus before the extra power-up is sent; otherwise a late
    // 0xFA of that run could be taken for an answer to the second one.
    ASSERT_TRUE(sim::SpinUntil([&] { return rig.HeardAt(Address, {0xFA}).size() == 1; }, 3000));
    EXPECT_FALSE(reset->TimerActive());
    // The module restarts once more on its own.
    ASSERT_TRUE(rig.AnswerAndSettle(*simModule, {{0xAB, Address}}, std::uint8_t{0}));
    // All three counts must stay at one: the second 0xAB brings neither another finish, nor
    // another release, nor another status request.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(rig.HeardAt(Address, {0x13}).size(), 1u);
    EXPECT_EQ(rig.HeardAt(Address, {0xFA}).size(), 1u);
}

// One way for the power-up to stay away, with the number of frames the reset still gets to send
// before its timer ends it.
struct SilentCase
{
    const char *name;
    // Changes the simulated module after Prepare has given it a bootloader and before the reset
    // starts.
    std::function<void(sim::Module &, sim::Installation &)> arrange;
    size_t acknowledgements; // 0x62 frames the reset sends
    size_t leaves;           // 0x64 frames the reset sends
};

void PrintTo(const SilentCase &c, std::ostream *os) { *os << c.name; }

class SoftResetFallback : public ModuleSoftReset, public ::testing::WithParamInterface<SilentCase>
{
};

TEST_P(SoftResetFallback, FinishesByTheTimerWhenNoPowerUpComes)
{
    const SilentCase &c = GetParam();
    TModule *module = Prepare(XRL4);
    // One case destroys the bootloader object altogether, so from here on the test judges by the
    // frames heard and does not look into simModule->bootloader.
    c.arrange(*simModule, rig.installation());
    auto reset = MakeReset(module, 400);
    reset->Start();
    ASSERT_TRUE(sim::SpinUntil([&] { return finished == 1; }, 5000));
    // The counts show how far the exchange went. With no answer, or one of another type, nothing
    // is acknowledged and no leave follows: 0 and 0. With a good answer but a silent reboot there
    // is one 0x62 and one leave request, which is two 0x64 frames.
    EXPECT_EQ(rig.HeardAt(Address, {0x62}).size(), c.acknowledgements);
    EXPECT_EQ(rig.HeardAt(Address, {0x64}).size(), c.leaves);
    ASSERT_TRUE(sim::SpinUntil([&] { return rig.HeardAt(Address, {0xFA}).size() == 1; }, 3000));
    // Ending by the timer still releases the outputs, once. The check follows the wait for 0xFA
    // because the release goes out ahead of the status request.
    EXPECT_EQ(rig.HeardAt(Address, {0x13}), (std::vector<Bytes>{{0x13, 0xFF}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftResetFallback,
    ::testing::Values(
        SilentCase{"ModuleNeverAnswers", [](sim::Module &m, sim::Installation &) { m.bootloader.reset(); }, 0, 0},
        SilentCase{"NoPowerUpAfterTheReboot",
                   [](sim::Module &m, sim::Installation &) { m.bootloader->faults.silentAfterReboot = true; }, 1, 2},
        // Another type's information answer is not acknowledged.
        SilentCase{"InformationOfAnotherType",
                   [](sim::Module &m, sim::Installation &) { m.bootloader->faults.infoType = ModuleTypeToBusByte(XDV4); },
                   0, 0}),
    [](const ::testing::TestParamInfo<SilentCase> &info) { return std::string(info.param.name); });

TEST_F(ModuleSoftReset, AShortInformationAnswerChangesNothing)
{
    TModule *module = Prepare(XRL4);
    const std::uint8_t type = ModuleTypeToBusByte(XRL4);
    // Answers 0x60 with five bytes. A full answer has the processor's high byte after 0x47, as the
    // acknowledgement {0x62, type, 0x01, 0x02, 0x47, 0x60} shows, so this one ends a byte early.
    rig.installation().SetHandler(0x60, [type](sim::Installation &installation, sim::Module &m, const sim::Frame &) {
        installation.Answer(m, {0x61, type, 0x01, 0x02, 0x47});
    });
    auto reset = MakeReset(module, 400);
    reset->Start();
    ASSERT_TRUE(sim::SpinUntil([&] { return finished == 1; }, 5000));
    // The timer has ended the reset by now, so an acknowledgement would have been heard. Both
    // processor bytes stay 0: even the 0x47 that did arrive is not kept, so no half-read processor
    // is left behind.
    EXPECT_TRUE(rig.HeardAt(Address, {0x62}).empty());
    EXPECT_EQ(reset->ProcessorLow(), 0);
    EXPECT_EQ(reset->ProcessorHigh(), 0);
}

TEST_F(ModuleSoftReset, ItsOwnerMayFreeItFromTheFinishHandler)
{
    // Both ways to finish call the handler from a different place, a received frame or the timer,
    // and each must survive the reset being deleted inside that call. Each round has its own rig,
    // so no frame or link carries over.
    for (const bool byTimer : {false, true}) {
        SCOPED_TRACE(byTimer ? "fall-back" : "power-up");
        BootRig local;
        local.AddSimModule(XRL4, Address, {sim::ProcessorOf(0x6047)});
        if (byTimer)
            local.installation().ModuleAt(Address)->bootloader->faults.silentAfterReboot = true;
        TModule *module = local.AddModule(XRL4, Address);
        local.Connect();
        // A plain pointer, because the finish handler deletes the reset; a smart pointer here
        // would delete it again at the end of the round.
        auto *reset = new TModuleSoftReset(module);
        reset->SetTimeoutInterval(300);
        int calls = 0;
        // The closure is stored in the reset it deletes, so its captures are gone after the
        // delete. The count has to come first.
        reset->OnFinish = [&calls](TModuleSoftReset *sender) {
            ++calls;
            delete sender;
        };
        reset->Start();
        ASSERT_TRUE(sim::SpinUntil([&] { return calls == 1; }, 5000));
        // Later frames reach no freed reset.
        ASSERT_TRUE(local.AnswerAndSettle(*local.installation().ModuleAt(Address), {{0xAB, Address}}, std::uint8_t{0}));
        // The extra 0xAB would reach the freed reset if it were still linked to the module. The
        // link count checks the same from the other side: a link left behind would make it 2.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(module->Links().GetCount(), 1); // the engine's own link alone
    }
}

TEST_F(ModuleSoftReset, AModuleRemovedMidResetIsForgotten)
{
    TModule *module = Prepare(XRL4);
    auto reset = MakeReset(module, 300);
    // Removed as soon as the bootloader answers: the module's power-up and
    // the fall-back come when it is gone.
    rig.installation().SetHandler(0x62, [](sim::Installation &, sim::Module &, const sim::Frame &) {});
    reset->Start();
    // The 0x62 shows the reset is half way: the information was accepted, but neither the power-up
    // nor the timer has ended it.
    ASSERT_TRUE(sim::SpinUntil([&] { return !rig.HeardAt(Address, {0x62}).empty(); }, 5000));
    // From here the test does not touch module again; it asks the reset what it still holds.
    rig.engine->Modules().Remove(module);
    ASSERT_TRUE(rig.AnswerAndSettle(*simModule, {{0xAB, Address}}, std::uint8_t{0}));
    // No fall-back is left to end it later.
    EXPECT_FALSE(reset->TimerActive());
    // Losing the module is not a finish: the pointer is cleared, OnFinish stays uncalled, and
    // neither the release nor the status request goes to an address whose module has left the
    // project.
    EXPECT_EQ(reset->Module(), nullptr);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(rig.HeardAt(Address, {0x13}).empty());
    EXPECT_TRUE(rig.HeardAt(Address, {0xFA}).empty());
    // Destroyed while the rig still runs, so the destructor is exercised with the module already
    // gone.
    reset.reset();
}

TEST_F(ModuleSoftReset, AProjectClosedMidResetLeavesItHarmless)
{
    TModule *module = Prepare(XRL4);
    auto reset = MakeReset(module, 300);
    reset->Start();
    // Takes the whole engine away straight after Start, with no wait for an answer, so the reset
    // loses its module and its connection together.
    rig.engine.reset();
    // No fall-back is left to end it later; what the closing posted has run.
    EXPECT_FALSE(reset->TimerActive());
    // The zero timer fires from the event loop, and guard is its context object: should the test
    // leave early, the callback is dropped and does not write to a dead flag.
    QObject guard;
    bool posted = false;
    QTimer::singleShot(0, &guard, [&posted] { posted = true; });
    ASSERT_TRUE(sim::SpinUntil([&] { return posted; }));
    EXPECT_EQ(reset->Module(), nullptr);
    EXPECT_EQ(finished, 0);
    reset.reset();
}

// A processor whose program range was never written: every leave request
// starts the bootloader again.
std::vector<sim::BootProcessor> StuckProcessor()
{
    // Everything but the ranges stays as in the other tests, so the module still identifies itself
    // as 0x6047 and gets as far as the leave requests.
    sim::BootProcessor p = sim::ProcessorOf(0x6047);
    p.writeRanges = {{0x800, 0x8FF}};
    return {p};
}

TEST_F(ModuleSoftReset, AModuleThatStaysInItsBootloaderEndsByTheFallBack)
{
    // The two starts differ in how the bootloader is reached: one module has to be sent into it
    // first, the other is there from the beginning. Both must end after the same number of leave
    // requests.
    for (const bool inBoot : {false, true}) {
        SCOPED_TRACE(inBoot ? "already in its bootloader" : "running its program");
        BootRig local;
        sim::Module &stuck = local.AddSimModule(XRL4, Address, StuckProcessor());
        stuck.bootloader->inBoot = inBoot;
        TModule *module = local.AddModule(XRL4, Address);
        local.Connect();
        auto reset = std::make_unique<TModuleSoftReset>(module);
        reset->SetTimeoutInterval(500);
        int calls = 0;
        reset->OnFinish = [&calls](TModuleSoftReset *) { ++calls; };
        reset->Start();
        ASSERT_TRUE(sim::SpinUntil([&] { return calls == 1; }, 5000));
        // Without a limit, each return to the bootloader would bring another leave request, for
        // ever. LeaveRequests counts requests, while the bus shows frames: each request is the
        // pair {0x64, 0x01} and {0x64}, hence the factor of two.
        EXPECT_TRUE(reset->StaysInBootloader());
        EXPECT_EQ(reset->LeaveRequests(), TModuleSoftReset::MaxLeaveRequests);
        const size_t leaves = local.HeardAt(Address, {0x64}).size();
        EXPECT_EQ(leaves, 2u * TModuleSoftReset::MaxLeaveRequests);
        EXPECT_FALSE(reset->TimerActive());
        // The module keeps reporting its bootloader; nothing answers it.
        ASSERT_TRUE(local.AnswerAndSettle(stuck, {{0x65}, {0x65}, {0x65}}));
        EXPECT_EQ(local.HeardAt(Address, {0x64}).size(), leaves);
        EXPECT_EQ(calls, 1);
        // The reset ended because it gave up, not because the module got out.
        EXPECT_TRUE(stuck.bootloader->inBoot);
    }
}

TEST_F(ModuleSoftReset, CancelAndTheEndOfTheConnectionStopItWithoutAnotherFrame)
{
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "disconnected" : "cancelled");
        BootRig local;
        sim::Module &stuck = local.AddSimModule(XRL4, Address, StuckProcessor());
        stuck.bootloader->inBoot = true;
        TModule *module = local.AddModule(XRL4, Address);
        local.Connect();
        auto reset = std::make_unique<TModuleSoftReset>(module);
        reset->SetTimeoutInterval(400);
        // Two separate counts, because the endings differ: a cancel calls neither handler, the end
        // of the connection calls OnAbandon once, and neither of them is a finish.
        int finishes = 0;
        int abandons = 0;
        reset->OnFinish = [&finishes](TModuleSoftReset *) { ++finishes; };
        reset->OnAbandon = [&abandons](TModuleSoftReset *) { ++abandons; };
        reset->Start();
        // Stops the reset in the middle of its leave requests, the point at which the next 0x65
        // from the module would otherwise draw another one.
        ASSERT_TRUE(sim::SpinUntil([&] { return !local.HeardAt(Address, {0x64}).empty(); }, 5000));
        if (disconnect) {
            local.engine->BusWrapper().CloseBus();
            ASSERT_TRUE(sim::SpinUntil([&] { return abandons == 1; }, 3000));
            // Connects again so that the module's frames can arrive at all; a reset that was
            // abandoned must not take up its work on the new connection.
            local.Connect();
        } else {
            reset->Cancel();
        }
        EXPECT_TRUE(reset->Stopped());
        EXPECT_FALSE(reset->TimerActive());
        // What was on its way has gone out; the module's frames make nothing.
        ASSERT_TRUE(local.HearAllSent());
        // The base for the comparison, taken once the frames already queued have been heard;
        // earlier, they would look like new ones. The bootloader report and the power-up that
        // follow must add nothing.
        const size_t heard = local.HeardAt(Address).size();
        ASSERT_TRUE(local.AnswerAndSettle(stuck, {{0x65}}));
        ASSERT_TRUE(local.AnswerAndSettle(stuck, {{0xAB, Address}}, std::uint8_t{0}));
        EXPECT_EQ(local.HeardAt(Address).size(), heard);
        EXPECT_EQ(finishes, 0);
        EXPECT_EQ(abandons, disconnect ? 1 : 0);
    }
}

// The restart window over a module that stays in its bootloader: it ends
// within the fall-back and says the module needs a firmware upgrade;
// "Annuler", Escape and the end of the connection close it at once; after
// its end no frame goes to the module.
TEST_F(ModuleSoftReset, TheRestartWindowEndsOverAModuleThatStaysInItsBootloader)
{
    TTemporarySettings store;
    store.Start();
    struct TCase
    {
        const char *Name;
        std::function<void(TRestartingModuleDialog &, BootRig &)> Act; // null: wait for its end
    };
    const TCase cases[] = {
        {"the fall-back", nullptr},
        {"Annuler",
         [](TRestartingModuleDialog &dialog, BootRig &) {
             SaveScreenshot(dialog, "restarting-module");
             QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
         }},
        {"Escape", [](TRestartingModuleDialog &dialog, BootRig &) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"Déconnecter", [](TRestartingModuleDialog &, BootRig &rig) { rig.engine->BusWrapper().CloseBus(); }},
        {"the module removed (its project closes)",
         [](TRestartingModuleDialog &dialog, BootRig &rig) { rig.engine->Modules().Remove(dialog.Module()); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedUiServices ui;
        BootRig local;
        sim::Module &stuck = local.AddSimModule(XRL4, Address, StuckProcessor());
        stuck.bootloader->inBoot = true;
        TModule *module = local.AddModule(XRL4, Address);
        local.Connect();
        // Declared after the rig, so it is destroyed first, while the engine it works with is
        // still there.
        TRestartingModuleDialog dialog;
        dialog.SetModule(module);
        // Both times are shortened before the window opens, so that the round that waits for the
        // fall-back also ends well within the 5000 ms checked below.
        dialog.Reset()->SetTimeoutInterval(600);
        dialog.tmrResetDone->setInterval(30);
        // ExecModal does not return until the window closes, so the action is queued beforehand
        // and runs inside the window's own event loop. It waits for the first leave request, so
        // that the window is closed in mid-reset. The fall-back round scripts the message about
        // the bootloader instead.
        if (!c.Act)
            ui.Acknowledge(QStringLiteral("Le module reste dans son chargeur de démarrage"));
        else
            QTimer::singleShot(0, &dialog, [&] {
                sim::SpinUntil([&] { return !local.HeardAt(Address, {0x64}).empty(); }, 5000);
                c.Act(dialog, local);
            });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
        EXPECT_LT(clock.elapsed(), 5000);
        // No fall-back is left to fire; what was already on its way goes out
        // and nothing is made afterwards (off line nothing can go out).
        EXPECT_FALSE(dialog.Reset() && dialog.Reset()->TimerActive());
        // After the disconnecting round there is no connection to listen on, so the comparison is
        // made for the others alone. As above, the count is taken after everything queued has been
        // heard.
        if (local.engine->GetOnline()) {
            ASSERT_TRUE(local.HearAllSent());
            const size_t heard = local.HeardAt(Address).size();
            ASSERT_TRUE(local.AnswerAndSettle(stuck, {{0x65}, {0x65}, {0x65}}));
            EXPECT_EQ(local.HeardAt(Address).size(), heard);
        }
        // An upper limit and not an exact count: a window closed early has sent fewer leave
        // requests than one that ran to the fall-back.
        EXPECT_LE(local.HeardAt(Address, {0x64}).size(), 2u * TModuleSoftReset::MaxLeaveRequests);
    }
}

} // namespace module_soft_reset_test
