// The memory transfer dialog against the simulated installation over a
// pseudo-terminal: order, images, snapshots and outcomes of the modules, the
// prompt after a failure, Cancel, a pulled link and the byte rate.

#include "DialogTesting.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "support/ScriptedUiServices.h"
#include "bus/BusCommands.h"
#include "bus/Utils.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace memory_transfer_dialog_test {
namespace {

namespace {

// Three modules on the bus at 0x05, 0x11 and 0x20, known to the engine.
class MemoryTransferDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus.AddModule(XRL4, 0x05, 64);
        bus.AddModule(XDV1, 0x11, 128);
        bus.AddModule(XBT8, 0x20, 64);
        bus.Connect(engine);
        engine.SetTransferInterval(300);
        low = Add(XRL4, 0x05, 64);
        middle = Add(XDV1, 0x11, 128);
        high = Add(XBT8, 0x20, 64);
        bus.installation.ClearLogs();
    }

    TConfigModule *Add(TModuleType type, std::uint8_t address, int size)
    {
        auto module = std::make_unique<TConfigModule>(type, size, address);
        module->SetSerial(0x1000 + address);
        module->SetCaption(QStringLiteral("Salon %1").arg(address));
        TConfigModule *m = module.get();
        engine.Add(std::move(module));
        // An old image and snapshot that the read must replace.
        for (int a = 0; a < size; ++a)
            m->Memory().SetByte(a, 0xEE);
        m->Memory().TakeSnapshot();
        return m;
    }

    static sim::Bytes Image(const TModule &module)
    {
        return sim::Bytes(module.Memory().GetMemory().begin(), module.Memory().GetMemory().end());
    }
    static sim::Bytes Snapshot(const TModule &module)
    {
        return sim::Bytes(module.Memory().GetSnapshot().begin(), module.Memory().GetSnapshot().end());
    }
    sim::Bytes &SimMemory(std::uint8_t address) { return bus.installation.ModuleAt(address)->memory; }

    // Every answer of the module at Address is lost until Heal(); its
    // transfer gives up after six short time-outs.
    void Silence(std::uint8_t address)
    {
        engine.SetTransferInterval(30);
        bus.installation.GetFaults().dropIf = [address](const sim::Frame &answer) { return answer.address == address; };
    }
    void Heal() { bus.installation.GetFaults().dropIf = nullptr; }

    std::vector<int> SyncStates() const
    {
        return {low->GetSyncState(), middle->GetSyncState(), high->GetSyncState()};
    }

    TPtyInstallation bus;
    TTestEngine engine;
    // Every prompt must be scripted.
    TScriptedUiServices ui;
    TConfigModule *low = nullptr;
    TConfigModule *middle = nullptr;
    TConfigModule *high = nullptr;
};

TEST_F(MemoryTransferDialogTest, ReadsInAddressOrderOnceEachAndKeepsTheImages)
{
    TMemoryTransferDialog dialog;
    dialog.Modules().Add(high);
    dialog.Modules().Add(low);
    dialog.Modules().Add(middle);
    dialog.Modules().Add(low);
    ASSERT_EQ(dialog.Modules().GetCount(), 3);

    // What the dialog shows when each module starts.
    std::map<int, QStringList> shown;
    std::vector<std::unique_ptr<TModuleLink>> links;
    for (TConfigModule *m : {low, middle, high}) {
        auto link = std::make_unique<TModuleLink>();
        link->OnTransferProgress = [&, m](TModule *, TTransferMode, int position) {
            if (position == 8 && !shown.count(m->GetMainAddress())) {
                QStringList texts;
                for (const char *name : {"lblMessage", "lblName", "lblType", "lblAddress", "lblBuild", "lblTotal"})
                    texts << Child<QLabel>(dialog, name)->text();
                texts << QString::number(Child<QProgressBar>(dialog, "pbCurrent")->maximum())
                      << QString::number(Child<QProgressBar>(dialog, "pbTotal")->maximum());
                shown[m->GetMainAddress()] = texts;
                if (m == middle)
                    SaveScreenshot(dialog, "memory-transfer-read");
            }
        };
        m->AddLink(link.get());
        links.push_back(std::move(link));
    }
    std::map<TModule *, int> linksBefore;
    for (TConfigModule *m : {low, middle, high})
        linksBefore[m] = m->Links().GetCount();
    EXPECT_EQ(Child<QLabel>(dialog, "lblName")->text(), "n/a");
    EXPECT_EQ(Child<QLabel>(dialog, "lblTransferSpeed")->text(), "-");

    EXPECT_EQ(ExecWithin(dialog), mrOk);
    for (size_t i = 0; i < links.size(); ++i)
        std::vector<TConfigModule *>{low, middle, high}[i]->RemoveLink(links[i].get());

    EXPECT_EQ(bus.MemoryRequestOrder(), (std::vector<int>{0x05, 0x11, 0x20}));
    EXPECT_EQ(bus.installation.DumpRequests(), 3) << "each module is read once";
    EXPECT_EQ(dialog.windowTitle(), "Lecture des paramètres du module...");
    EXPECT_FALSE(Child<QLabel>(dialog, "imgRead")->isHidden());
    EXPECT_TRUE(Child<QLabel>(dialog, "imgWrite")->isHidden());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0x05], (QStringList{"Exécution de la tâche 1/3", low->GetFullCaption(), "XRL4", AddressToStr(0x05),
                                        BuildToStr(low->GetBuild()), "64 bytes", "63", "256"}));
    EXPECT_EQ(shown[0x11][0], "Exécution de la tâche 2/3");
    EXPECT_EQ(shown[0x11][5], "128 bytes");
    EXPECT_EQ(shown[0x20][0], "Exécution de la tâche 3/3");
    for (TConfigModule *m : {low, middle, high}) {
        SCOPED_TRACE(m->GetMainAddress());
        EXPECT_EQ(Image(*m), SimMemory(m->GetMainAddress()));
        EXPECT_EQ(Snapshot(*m), Image(*m)) << "the snapshot is the state just read";
        EXPECT_EQ(m->Config, Image(*m)) << "decoded";
        EXPECT_EQ(m->GetSyncState(), 1);
        EXPECT_EQ(m->AfterLoads, 0) << "a read does not run the after-load step";
        EXPECT_EQ(m->Links().GetCount(), linksBefore[m] - 1) << "no listener is left behind";
    }
    EXPECT_EQ(Child<QProgressBar>(dialog, "pbTotal")->value(), 256);
}

TEST_F(MemoryTransferDialogTest, WriteOfChangesSendsOnlyTheChangedBytes)
{
    for (TConfigModule *m : {low, high}) {
        m->Config = SimMemory(m->GetMainAddress());
        m->SaveToMemory();
        m->Memory().TakeSnapshot();
    }
    low->Config[5] = 0x55;
    low->Config[40] = 0x40;
    high->Config[63] = 0x63;

    TMemoryTransferDialog dialog;
    dialog.Modules().Add(high);
    dialog.Modules().Add(low);
    dialog.SetMode(tmWrite);
    dialog.SetOnlyWriteChanges(true);
    EXPECT_EQ(ExecWithin(dialog), mrOk);

    EXPECT_EQ(dialog.windowTitle(), "Ecriture des paramètres vers le module...");
    EXPECT_TRUE(Child<QLabel>(dialog, "imgRead")->isHidden());
    EXPECT_FALSE(Child<QLabel>(dialog, "imgWrite")->isHidden());
    // Where the writes started (a slow machine may send one again).
    auto writeStarts = [&](std::uint8_t address) {
        std::set<int> starts;
        for (const auto &[command, at] : bus.Requests(address, {0xFC, 0xCA}))
            starts.insert(at);
        return starts;
    };
    EXPECT_EQ(writeStarts(0x05), (std::set<int>{5, 40}));
    EXPECT_EQ(writeStarts(0x20), (std::set<int>{63}));
    EXPECT_EQ(bus.FramesTo(0x11), 0u);
    for (TConfigModule *m : {low, high}) {
        EXPECT_EQ(SimMemory(m->GetMainAddress()), Image(*m));
        EXPECT_EQ(Snapshot(*m), Image(*m));
        EXPECT_EQ(m->GetSyncState(), 1);
        EXPECT_EQ(m->AfterLoads, 1);
        EXPECT_TRUE(m->GetOnlyWriteChanges());
    }
}

// One module stops answering; what the prompt answers decides the rest.
struct TFailureCase
{
    const char *name;
    int answer;
    int result;
    std::vector<int> syncStates;   // 0x05, 0x11, 0x20
    bool laterModulesTouched;
    friend void PrintTo(const TFailureCase &c, std::ostream *os) { *os << c.name; }
};

class FailurePrompt : public MemoryTransferDialogTest, public ::testing::WithParamInterface<TFailureCase>
{
};

TEST_P(FailurePrompt, DecidesTheRun)
{
    const TFailureCase &c = GetParam();
    Silence(0x05);
    TMemoryTransferDialog dialog;
    for (TConfigModule *m : {low, middle, high})
        dialog.Modules().Add(m);
    ui.Answer(c.answer);
    std::vector<int> statesWhenAsked;
    TActionWhilePrompting prompt(ui, [&] {
        statesWhenAsked = SyncStates();
        Heal(); // answered once the module is back
    });
    EXPECT_EQ(ExecWithin(dialog), c.result);

    ASSERT_EQ(ui.Questions().size(), 1u);
    const TMessageBox &box = ui.Questions()[0].Message;
    EXPECT_EQ(box.Caption, "Synchronisation échouée");
    EXPECT_EQ(box.Icon, TMessageIcon::Error);
    EXPECT_EQ(box.Text, "Synchronisation échouée pour module Salon 5.\r\n\r\nAdresse: 5\r\nType: XRL4\r\n\r\n"
                        "Le module n'a pas répondu à temps.");
    std::vector<std::pair<int, QString>> buttons;
    for (const TMessageButton &b : box.Buttons)
        buttons.emplace_back(b.Result, b.Label);
    EXPECT_EQ(buttons, (std::vector<std::pair<int, QString>>{{mrYes, "&Retry"}, {mrNo, "Sauter"}, {mrCancel, "Cancel"}}));
    EXPECT_EQ(statesWhenAsked, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(SyncStates(), c.syncStates);
    EXPECT_EQ(bus.FramesTo(0x11) > 0, c.laterModulesTouched);
    EXPECT_EQ(bus.FramesTo(0x20) > 0, c.laterModulesTouched);
    if (c.answer == mrYes) {
        EXPECT_EQ(Image(*low), SimMemory(0x05)) << "the retry read it all";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FailurePrompt,
                         ::testing::Values(TFailureCase{"Retry", mrYes, mrOk, {1, 1, 1}, true},
                                           TFailureCase{"Skip", mrNo, mrOk, {2, 1, 1}, true},
                                           TFailureCase{"Cancel", mrCancel, mrCancel, {2, 0, 0}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MemoryTransferDialogTest, CancelLetsTheCurrentModuleFinishAndStartsNoOther)
{
    TMemoryTransferDialog dialog;
    for (TConfigModule *m : {low, middle, high})
        dialog.Modules().Add(m);
    TModuleLink link;
    link.OnTransferProgress = [&](TModule *, TTransferMode, int position) {
        if (position == 4)
            Child<QPushButton>(dialog, "btnCancel")->click();
    };
    low->AddLink(&link);
    EXPECT_EQ(ExecWithin(dialog), mrOk);
    low->RemoveLink(&link);
    EXPECT_TRUE(dialog.GetAbort());
    EXPECT_EQ(Child<QLabel>(dialog, "lblMessage")->text(), "En train de terminer...");
    EXPECT_EQ(Image(*low), SimMemory(0x05)) << "the first module is read to its end";
    EXPECT_EQ(SyncStates(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(bus.FramesTo(0x11), 0u);
    EXPECT_EQ(bus.FramesTo(0x20), 0u);
}

TEST_F(MemoryTransferDialogTest, CancelThenFailureStillAsksAndSkipEndsTheRun)
{
    Silence(0x05);
    TMemoryTransferDialog dialog;
    for (TConfigModule *m : {low, middle, high})
        dialog.Modules().Add(m);
    // Escape, as the button: the run ends after the module in progress.
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &escape);
        },
        Qt::QueuedConnection);
    ui.Answer(mrNo);
    EXPECT_EQ(ExecWithin(dialog), mrOk);
    EXPECT_TRUE(dialog.GetAbort());
    EXPECT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(SyncStates(), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(bus.FramesTo(0x11), 0u);
}

TEST_F(MemoryTransferDialogTest, PulledLinkClosesWithCancelAndKeepsWhatWasDone)
{
    // 0x05 is a dump of 16 answers; the link dies inside the read of 0x11.
    bus.installation.GetFaults().killAfterAnswers = 16 + 10;
    engine.SetTransferInterval(30);
    TMemoryTransferDialog dialog;
    for (TConfigModule *m : {low, middle, high})
        dialog.Modules().Add(m);
    ui.Acknowledge();
    EXPECT_EQ(ExecWithin(dialog), mrCancel);
    EXPECT_FALSE(engine.GetOnline());
    // The lost link is told once the dialog has closed, with the port.
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].Message.Icon, TMessageIcon::Error);
    EXPECT_TRUE(ui.Questions()[0].Message.Text.contains(bus.wire->PortName()))
        << ui.Questions()[0].Message.Text.toStdString();
    EXPECT_EQ(SyncStates(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Snapshot(*low), SimMemory(0x05));
    EXPECT_EQ(bus.FramesTo(0x20), 0u);
    // The read under way runs out in the module, and nobody asks about it.
    sim::SpinUntil([&] { return !middle->Transfer().Active; }, 3000);
    EXPECT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(middle->GetSyncState(), 0);
}

class BusErrorWhilePrompting : public MemoryTransferDialogTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(BusErrorWhilePrompting, ClosesWithCancelWhateverTheAnswer)
{
    Silence(0x05);
    TMemoryTransferDialog dialog;
    for (TConfigModule *m : {low, middle, high})
        dialog.Modules().Add(m);
    ui.Answer(GetParam());
    ui.Acknowledge();
    TActionWhilePrompting prompt(ui, [&] {
        bus.wire->Kill();
        EXPECT_TRUE(sim::SpinUntil([&] { return !engine.GetOnline(); }, 3000));
    });
    EXPECT_EQ(ExecWithin(dialog), mrCancel);
    // One question at a time: the lost link is told after the prompt.
    ASSERT_EQ(ui.Questions().size(), 2u);
    EXPECT_TRUE(ui.Questions()[0].Message.Text.contains(QStringLiteral("Le module n'a pas répondu à temps.")));
    EXPECT_EQ(ui.Questions()[1].Message.Icon, TMessageIcon::Error);
    EXPECT_EQ(SyncStates(), (std::vector<int>{2, 0, 0}));
    EXPECT_FALSE(low->Transfer().Active) << "no retry";
    EXPECT_FALSE(middle->Transfer().Active) << "no next module";
}

INSTANTIATE_TEST_SUITE_P(Answers, BusErrorWhilePrompting, ::testing::Values(mrYes, mrNo, mrCancel));

TEST_F(MemoryTransferDialogTest, EmptyListEndsAtOnce)
{
    TMemoryTransferDialog dialog;
    EXPECT_EQ(ExecWithin(dialog, 3000), mrOk);
    EXPECT_EQ(bus.installation.Received().size(), 0u);
}

TEST_F(MemoryTransferDialogTest, LockedModuleIsPassedOverInARead)
{
    middle->SetWriteProtected(true);
    const int linksBefore = middle->Links().GetCount();
    TMemoryTransferDialog dialog;
    for (TConfigModule *m : {low, middle, high})
        dialog.Modules().Add(m);
    EXPECT_EQ(ExecWithin(dialog, 5000), mrOk);
    EXPECT_EQ(SyncStates(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(bus.FramesTo(0x11), 0u);
    EXPECT_EQ(middle->Links().GetCount(), linksBefore);
    EXPECT_EQ(Image(*high), SimMemory(0x20));
}

// The memory answers of a module as the bus brings them: one byte (0xFE a v)
// or a block of four (0xCC a v0 v1 v2 v3).
void AnswerByte(TModule &module, int address)
{
    TPacket packet;
    packet.SetAddress(module.GetMainAddress());
    packet.SetDataSize(4);
    packet.SetData(0, CmdMemoryData);
    packet.SetData(1, static_cast<std::uint8_t>(address >> 8));
    packet.SetData(2, static_cast<std::uint8_t>(address & 0xFF));
    packet.SetData(3, 0x5A);
    module.DispatchPacket(packet);
}

void AnswerBlock(TModule &module, int address)
{
    TPacket packet;
    packet.SetAddress(module.GetMainAddress());
    packet.SetDataSize(7);
    packet.SetData(0, CmdMemoryBlock);
    packet.SetData(1, static_cast<std::uint8_t>(address >> 8));
    packet.SetData(2, static_cast<std::uint8_t>(address & 0xFF));
    for (int i = 0; i < 4; ++i)
        packet.SetData(3 + i, static_cast<std::uint8_t>(i));
    module.DispatchPacket(packet);
}

// The rate window, with a clock the test moves: Bytes bytes read one by one,
// the last one when the window has lasted ElapsedMs, the others half a
// second in.
struct TRateCase
{
    int bytes;
    qint64 elapsedMs;
    const char *shown;
    friend void PrintTo(const TRateCase &c, std::ostream *os) { *os << c.bytes << " in " << c.elapsedMs << " ms"; }
};

class TransferRate : public ::testing::TestWithParam<TRateCase>
{
};

TEST_P(TransferRate, IsShownOnceTheWindowLastsASecond)
{
    const TRateCase &c = GetParam();
    // A module of no engine: its read starts and waits, sending nothing.
    TConfigModule module(XRL4, 4096, 0x30);
    qint64 now = 5000;
    TMemoryTransferDialog dialog;
    dialog.SetClock([&] { return now; });
    dialog.Modules().Add(&module);
    dialog.StartTask();
    ASSERT_TRUE(module.Transfer().Active);
    for (int i = 1; i <= c.bytes; ++i) {
        now = 5000 + (i == c.bytes ? c.elapsedMs : 500);
        AnswerByte(module, i - 1);
    }
    EXPECT_EQ(module.Transfer().Current, c.bytes);
    EXPECT_EQ(Child<QLabel>(dialog, "lblTransferSpeed")->text(), c.shown);
    module.StopTransfer();
}

INSTANTIATE_TEST_SUITE_P(Table, TransferRate,
                         ::testing::Values(TRateCase{1234, 1000, "1234 bytes/sec."},
                                           TRateCase{2048, 1024, "2000 bytes/sec."},
                                           TRateCase{3, 1001, "2 bytes/sec."},
                                           TRateCase{1500, 999, "-"}));

// A dump passes over the holes of a model's memory: each address passed over
// advances the transfer but moves nothing. The clock runs a millisecond per
// look, so the first window closes about a thousand steps in, over a hole.
TEST(TransferRateOverHoles, CountsTheBytesMovedNotTheAddressesPassed)
{
    TConfigModule module(XRL4, 4096, 0x30);
    for (int a = 4; a < 2044; ++a)
        module.Holes.insert(a);
    qint64 now = 5000;
    TMemoryTransferDialog dialog;
    dialog.SetClock([&] { return now++; });
    dialog.Modules().Add(&module);
    dialog.StartTask();
    ASSERT_TRUE(module.Transfer().Active);
    AnswerBlock(module, 0);
    AnswerBlock(module, 2044); // over the hole 4..2043 to the next block
    ASSERT_EQ(module.Transfer().Current, 2048);
    EXPECT_EQ(module.Transfer().Moved, 8);
    // Two windows closed: the first held the block before the hole, the
    // second only the hole.
    EXPECT_EQ(Child<QLabel>(dialog, "lblTransferSpeed")->text(), "0 bytes/sec.");
    module.StopTransfer();
}

} // namespace

} // namespace
} // namespace memory_transfer_dialog_test
