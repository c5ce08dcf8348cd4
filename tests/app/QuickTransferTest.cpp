// The main window's quick read and quick writes of the selected module,
// driven through its commands against the simulated installation over a
// real pseudo-terminal: what reaches the modules, what the image becomes,
// and the refusals that send nothing.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/shell/MainForm.h"
#include "app/shell/MemoryCommands.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/shell/Navigator.h"
#include "app/project/ProjectQueries.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "core/Brindo.h"

#include <QAction>
#include <set>

namespace quick_transfer_test {
namespace {

namespace {

constexpr int Size = 64;

class QuickTransferTest : public ProjectTest
{
protected:
    QuickTransferTest()
    {
        store.Start();
        form = std::make_unique<TMainForm>();
        // Connected while the project is still empty: no status requests.
        bus.AddModule(XRL4, 0x05, Size);
        bus.AddModule(XDV1, 0x11, Size);
        bus.Connect(form->Project());
        form->Project().SetTransferInterval(300);
        module = Add(XRL4, 0x05);
        form->ClearActionViews = [this] { events << QStringLiteral("clear"); };
        form->Navigator()->RebuildActionViews = [this] { events << QStringLiteral("refresh"); };
    }
    ~QuickTransferTest() override
    {
        form.reset();
        SetNewestBuildLookup(previousLookup);
    }

    // A project module with an old image that a read must replace.
    TConfigModule *Add(TModuleType type, std::uint8_t address)
    {
        auto owned = std::make_unique<TConfigModule>(type, Size, address);
        owned->SetBuild(0x1400 + type);
        TConfigModule *m = owned.get();
        form->Project().Modules().Add(owned.release());
        for (int a = 0; a < Size; ++a)
            m->Memory().SetByte(a, 0xEE);
        m->Memory().TakeSnapshot();
        return m;
    }

    // Selects Module alone and runs the command Name as a click would;
    // false when the command was disabled.
    bool Run(const char *name, TModule *selected)
    {
        form->Selection().Clear();
        form->Selection().Modules = {selected};
        form->UpdateActions();
        QAction *action = form->Action(QLatin1String(name));
        if (!action->isEnabled())
            return false;
        bus.installation.ClearLogs();
        // Closes a transfer window still open after 20 s (and fails).
        TShownWatcher<TMemoryTransferDialog> watchdog([this](TMemoryTransferDialog &dialog) {
            events << QStringLiteral("transfer");
            QTimer::singleShot(20000, &dialog, [&dialog] {
                ADD_FAILURE() << "the transfer window did not close";
                static_cast<QDialog &>(dialog).done(-1);
            });
        });
        action->trigger();
        return true;
    }

    static sim::Bytes Image(const TModule &m)
    {
        return sim::Bytes(m.Memory().GetMemory().begin(), m.Memory().GetMemory().end());
    }
    sim::Bytes &SimMemory(std::uint8_t address) { return bus.installation.ModuleAt(address)->memory; }

    // The memory addresses the writes to Address started at.
    std::set<int> WriteStarts(std::uint8_t address) const
    {
        std::set<int> starts;
        for (const auto &[command, at] : bus.Requests(address, {0xFC, 0xCA}))
            starts.insert(at);
        return starts;
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation bus;
    std::unique_ptr<TMainForm> form;
    TConfigModule *module = nullptr;
    QStringList events;
    TNewestBuildLookup previousLookup = SetNewestBuildLookup({});
};

} // namespace

TEST_F(QuickTransferTest, QuickReadBringsInTheModulesMemory)
{
    ASSERT_TRUE(Run("actQuickRead", module));

    EXPECT_EQ(Image(*module), SimMemory(0x05));
    EXPECT_EQ(module->Config, SimMemory(0x05)) << "decoded";
    EXPECT_EQ(module->GetSyncState(), 1);
    EXPECT_EQ(bus.MemoryRequestOrder(), std::vector<int>{0x05}) << "only the selected module is read";
    EXPECT_TRUE(WriteStarts(0x05).empty());
    EXPECT_EQ(events, (QStringList{"clear", "transfer", "refresh"}));
}

// Both writes leave the module equal to the image; only the write of
// changes leaves out the bytes that did not change.
struct TWriteCase
{
    const char *command;
    bool onlyChanges;
    friend void PrintTo(const TWriteCase &c, std::ostream *os) { *os << c.command; }
};

class QuickWrite : public QuickTransferTest, public ::testing::WithParamInterface<TWriteCase>
{
};

TEST_P(QuickWrite, LeavesTheModuleEqualToTheImage)
{
    // In step with the module, then three bytes edited.
    module->Config = SimMemory(0x05);
    module->SaveToMemory();
    module->Memory().TakeSnapshot();
    module->Config[5] ^= 0x55;
    module->Config[40] ^= 0x40;
    module->Config[63] ^= 0x63;
    const sim::Bytes other = SimMemory(0x11);

    ASSERT_TRUE(Run(GetParam().command, module));

    EXPECT_EQ(SimMemory(0x05), module->Config);
    EXPECT_EQ(Image(*module), module->Config);
    EXPECT_EQ(module->GetSyncState(), 1);
    EXPECT_EQ(SimMemory(0x11), other);
    EXPECT_EQ(bus.FramesTo(0x11), 0u);
    EXPECT_EQ(events, (QStringList{"clear", "transfer", "refresh"}));
    const std::set<int> starts = WriteStarts(0x05);
    if (GetParam().onlyChanges) {
        EXPECT_EQ(starts, (std::set<int>{5, 40, 63}));
    } else {
        // Every byte went out, in single bytes or 4-byte blocks.
        std::set<int> covered;
        for (const auto &[command, at] : bus.Requests(0x05, {0xFC, 0xCA}))
            for (int a = at; a < at + (command == 0xCA ? 4 : 1); ++a)
                covered.insert(a);
        EXPECT_EQ(covered.size(), static_cast<size_t>(Size));
        EXPECT_EQ(*covered.begin(), 0);
        EXPECT_EQ(*covered.rbegin(), Size - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, QuickWrite,
                         ::testing::Values(TWriteCase{"actQuickWrite", false},
                                           TWriteCase{"actQuickWriteChanges", true}));

// Each refusal shows its notice or error, sends nothing and leaves the image
// and the views alone.
struct TRefusalCase
{
    const char *name;
    std::function<void(QuickTransferTest &test, TConfigModule &module)> setUp;
    bool notice;    // the obsolete-version notice, else the address error
    friend void PrintTo(const TRefusalCase &c, std::ostream *os) { *os << c.name; }
};

class QuickTransferRefusal : public QuickTransferTest, public ::testing::WithParamInterface<TRefusalCase>
{
public:
    using QuickTransferTest::Add;
};

TEST_P(QuickTransferRefusal, SendsNothing)
{
    GetParam().setUp(*this, *module);
    const sim::Bytes image = Image(*module);
    const sim::Bytes simulated = SimMemory(0x05);
    for (const char *command : {"actQuickRead", "actQuickWrite", "actQuickWriteChanges"}) {
        SCOPED_TRACE(command);
        int notices = 0;
        TShownWatcher<TSoftwareUpdateForm> closer([&](TSoftwareUpdateForm &notice) {
            ++notices;
            QTimer::singleShot(0, &notice, &QDialog::accept);
        });
        if (!GetParam().notice)
            ui.Acknowledge(QStringLiteral("Un module ne peut être synchronisé si son adresse est FF(hex) ou 255(dec) "
                                          "ou si l'adresse n'est pas unique."));
        ASSERT_TRUE(Run(command, module));
        EXPECT_EQ(notices, GetParam().notice ? 1 : 0);
        EXPECT_TRUE(bus.installation.Received().empty());
        EXPECT_EQ(Image(*module), image);
        EXPECT_EQ(SimMemory(0x05), simulated);
        EXPECT_TRUE(events.isEmpty()) << events.join(',').toStdString();
    }
    if (!GetParam().notice) {
        ASSERT_EQ(ui.Questions().size(), 3u);
        EXPECT_EQ(ui.Questions().back().Message.Icon, TMessageIcon::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickTransferRefusal,
    ::testing::Values(
        TRefusalCase{"DuplicateAddress",
                     [](QuickTransferTest &test, TConfigModule &) {
                         static_cast<QuickTransferRefusal &>(test).Add(XDV1, 0x05);
                     },
                     false},
        TRefusalCase{"LoneFF", [](QuickTransferTest &, TConfigModule &m) { m.SetMainAddress(0xFF); }, false},
        TRefusalCase{"UnsupportedBuild",
                     [](QuickTransferTest &, TConfigModule &m) {
                         const int build = m.GetBuild();
                         SetNewestBuildLookup([build](TModuleType type) -> std::optional<int> {
                             return type == XRL4 ? std::optional<int>(build - 1) : std::nullopt;
                         });
                     },
                     true}),
    [](const ::testing::TestParamInfo<TRefusalCase> &info) { return std::string(info.param.name); });

// What the commands' state rule already keeps out is refused by the
// transfer itself too: offline, no or two modules, write protection, no
// memory. No question is asked and nothing is sent.
TEST_F(QuickTransferTest, GuardsWithoutTheCommandStates)
{
    TConfigModule *second = Add(XDV1, 0x11);
    TConfigModule empty(XRL4, 0, 0x20);
    form->Project().SetTransferInterval(300);
    bus.installation.ClearLogs();
    int cleared = 0;
    const TQuickTransferViews views{[&cleared] { ++cleared; }, {}};
    const TBrindo &engine = form->Project();
    EXPECT_FALSE(QuickTransfer(engine, {}, TQuickTransferKind::Read, form.get(), views));
    EXPECT_FALSE(QuickTransfer(engine, {module, second}, TQuickTransferKind::Read, form.get(), views));
    EXPECT_FALSE(QuickTransfer(engine, {&empty}, TQuickTransferKind::Write, form.get(), views));
    module->SetWriteProtected(true);
    EXPECT_FALSE(QuickTransfer(engine, {module}, TQuickTransferKind::Write, form.get(), views));
    module->SetWriteProtected(false);
    form->Selection().Modules = {module};
    form->UpdateActions();
    EXPECT_TRUE(form->Action(QStringLiteral("actQuickRead"))->isEnabled());
    form->Project().BusWrapper().CloseBus();
    EXPECT_FALSE(QuickTransfer(engine, {module}, TQuickTransferKind::Read, form.get(), views));
    EXPECT_TRUE(bus.installation.Received().empty());
    EXPECT_EQ(cleared, 0);
}

} // namespace
} // namespace quick_transfer_test
