// The installer's whole road through the main window, against the simulated
// installation over a real pseudo-terminal: quick connect to the plugged USB
// interface, scan, read all, configure a module (F6), write the changes,
// save. The modules then hold the working images and the saved file gives
// the same project back.

#include "CommandTesting.h"
#include "DialogTesting.h"
#include "PluggedDevices.h"
#include "app/dialogs/BusTasks.h"
#include "app/dialogs/ConfigForms.h"
#include "app/shell/MainForm.h"
#include "app/dialogs/MemoryTransferDialog.h"
#include "app/shell/ModResource.h"
#include "app/shell/ModuleCommands.h"
#include "app/project/Project.h"
#include "app/services/UiServices.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "core/Channel.h"
#include "core/ModuleFactory.h"
#include "models/ModelClasses.h"
#include "core/Modules.h"

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTimer>
#include <tuple>

#include <gtest/gtest.h>

namespace road_test {
namespace {

namespace {

constexpr int RelaySize = 1280; // five relay blocks of 256 bytes
constexpr int DimmerSize = 256;
const char *const RelayEditor = "TConfigFormXRL_V2";

class RoadTest : public ::testing::Test
{
protected:
    RoadTest()
    {
        RegisterModelClasses();
        store.Start();
        SetBusTaskIntervals({GetBusTaskIntervals().DelayTick, 10});
        // The installation: two relay modules and a dimmer, each memory as
        // its model writes it.
        for (const auto &[type, address, size] : {std::tuple{XRL4B, 0x05, RelaySize}, std::tuple{XRL4B, 0x21, RelaySize},
                                                  std::tuple{XDV1, 0x11, DimmerSize}}) {
            sim::Module &m = bus.AddModule(type, static_cast<std::uint8_t>(address), size);
            m.memory = AsEncoded(type, m.build, m.memory);
        }
        // The USB interface plugged on the pseudo-terminal.
        serial = bus.NewBus();
        devices->devices.push_back({serial->Port(), TUSBPnPGroup::DefaultVendorId(), TestBusInterface,
                                    QStringLiteral("SN-road")});
        resources = std::make_unique<TModResource>(std::make_shared<TUsbDeviceMonitor>(devices, std::chrono::milliseconds(0)),
                                                   nullptr);
        previousResources = ModResource;
        ModResource = resources.get();
        ModResource->USBGroup().Refresh();

        // The relay editor: a person renames relay 2 and closes with OK.
        if (const TConfigFormFactory *registered = ConfigFormRegistry().Find(RelayEditor))
            previousEditor = *registered;
        ConfigFormRegistry().Register(RelayEditor, [this](QWidget *owner, TModule *module) {
            auto dialog = std::make_unique<QDialog>(owner);
            QDialog *shown = dialog.get();
            QTimer::singleShot(0, shown, [this, shown, module] {
                ++editorsShown;
                module->Channels().GetItem(1)->SetCaption(QStringLiteral("Cuisine"));
                shown->done(mrOk);
            });
            return dialog;
        });

        form = std::make_unique<TMainForm>();
        form->Project().SetFileName(dir.filePath(QStringLiteral("road.tnp")));
        form->Project().SetTransferInterval(300);
        // The synchronisation window: one transfer over every module that can take one.
        form->ModuleCommands()->ShowSynchronization = [this](QWidget *owner, TProject &project) {
            TMemoryTransferDialog dialog(owner);
            dialog.SetMode(syncMode);
            dialog.SetOnlyWriteChanges(syncMode == tmWrite);
            TModules &modules = project.Modules();
            for (TModule *module : modules)
                if (module->GetMainAddress() != 0xFF && module->GetMemorySize() > 0 &&
                    !modules.IsDuplicateAddress(module->GetMainAddress()))
                    dialog.Modules().Add(module);
            ++transfers;
            ExecWithin(dialog);
        };
    }
    ~RoadTest() override
    {
        form.reset();
        if (previousEditor)
            ConfigFormRegistry().Register(RelayEditor, previousEditor);
        else
            ConfigFormRegistry().Unregister(RelayEditor);
        ModResource = previousResources;
        SetBusTaskIntervals(previousIntervals);
    }

    // Memory decoded by the model of Type and encoded again: what a module
    // configured by the program holds.
    static sim::Bytes AsEncoded(TModuleType type, int build, const sim::Bytes &memory)
    {
        std::unique_ptr<TModule> model = TModuleFactory::CreateModule(type);
        EXPECT_EQ(model->GetMemorySize(), static_cast<int>(memory.size()));
        model->SetBuild(build);
        for (int a = 0; a < static_cast<int>(memory.size()); ++a)
            model->Memory().SetByte(a, memory[static_cast<size_t>(a)]);
        model->LoadFromMemory();
        model->SaveToMemory();
        return Image(*model);
    }

    // Triggers the command Name as its button or key would; false when it was disabled.
    bool Run(const char *name)
    {
        form->UpdateActions();
        form->Commands()->UpdateActions();
        QAction *action = form->Action(QLatin1String(name));
        if (!action->isEnabled())
            return false;
        action->trigger();
        form->UpdateActions();
        return true;
    }

    sim::Bytes &SimMemory(std::uint8_t address) { return bus.installation.ModuleAt(address)->memory; }
    static sim::Bytes Image(const TModule &m)
    {
        return sim::Bytes(m.Memory().GetMemory().begin(), m.Memory().GetMemory().end());
    }

    // The window takes the flags from the settings; the next tests get theirs back.
    TScopedShellFlags shellFlags;
    TBusTaskIntervals previousIntervals = GetBusTaskIntervals();
    QTemporaryDir dir;
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation bus;
    std::unique_ptr<TSerialBus> serial;
    std::shared_ptr<TPluggedDevices> devices = std::make_shared<TPluggedDevices>();
    std::unique_ptr<TModResource> resources;
    TModResource *previousResources = nullptr;
    TConfigFormFactory previousEditor;
    std::unique_ptr<TMainForm> form;
    TTransferMode syncMode = tmRead;
    int transfers = 0;
    int editorsShown = 0;
};

TEST_F(RoadTest, ConnectScanReadEditWriteSave)
{
    TProject &project = form->Project();
    ASSERT_TRUE(project.CreateNew());

    // Quick connect: nothing remembered, so the plugged USB interface.
    ASSERT_TRUE(Run("actQuickConnect"));
    ASSERT_TRUE(sim::SpinUntil([&] { return project.GetOnline(); }, 15000));
    auto *connected = dynamic_cast<TSerialBus *>(project.BusWrapper().Bus());
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->Port(), serial->Port());

    // Scan: the three modules join the project with their real model classes.
    ASSERT_TRUE(Run("actScan"));
    ASSERT_EQ(project.Modules().GetCount(), 3);
    TModule *relays = project.Modules().FindByAddress(0x05);
    ASSERT_NE(relays, nullptr);
    EXPECT_EQ(relays->GetTypeId(), XRL4B);
    EXPECT_EQ(relays->GetMemorySize(), RelaySize);
    EXPECT_EQ(project.Modules().FindByAddress(0x11)->GetTypeId(), XDV1);

    // Read all through the synchronise command.
    syncMode = tmRead;
    ASSERT_TRUE(Run("actSynchronize"));
    EXPECT_EQ(transfers, 1);
    for (TModule *module : project.Modules()) {
        SCOPED_TRACE(module->GetMainAddress());
        EXPECT_EQ(Image(*module), SimMemory(module->GetMainAddress()));
        EXPECT_EQ(module->GetSyncState(), 1);
    }
    const sim::Bytes before = SimMemory(0x05);
    const sim::Bytes untouched = SimMemory(0x21);

    // F6 on the first relay module: the editor renames relay 2.
    form->Selection().Clear();
    form->Selection().Modules = {relays};
    EXPECT_EQ(form->Action(QStringLiteral("actConfigureModule"))->shortcut(), QKeySequence(Qt::Key_F6));
    ASSERT_TRUE(Run("actConfigureModule"));
    EXPECT_EQ(editorsShown, 1);
    EXPECT_EQ(relays->Channels().GetItem(1)->GetCaption(), QStringLiteral("Cuisine"));

    // Write the changes through the synchronise command.
    bus.installation.ClearLogs();
    syncMode = tmWrite;
    ASSERT_TRUE(Run("actSynchronize"));
    EXPECT_EQ(transfers, 2);
    for (TModule *module : project.Modules()) {
        SCOPED_TRACE(module->GetMainAddress());
        EXPECT_EQ(SimMemory(module->GetMainAddress()), Image(*module));
    }
    EXPECT_NE(SimMemory(0x05), before) << "the new caption reached the module";
    EXPECT_EQ(SimMemory(0x21), untouched);
    // Only the changed bytes went out: all of them inside relay 2's block.
    const auto writes = bus.Requests(0x05, {0xFC, 0xCA});
    EXPECT_FALSE(writes.empty());
    for (const auto &[command, at] : writes)
        EXPECT_TRUE(at >= 256 && at < 512) << at;
    EXPECT_EQ(bus.FramesTo(0x21), 0u) << "nothing changed there";

    // Save as, with the file answered as a person would.
    const QString saved = dir.filePath(QStringLiteral("saved.tnp"));
    ui.AnswerFile(saved);
    ASSERT_TRUE(Run("actSaveProjectAs"));
    EXPECT_EQ(project.GetFileName(), saved);
    EXPECT_FALSE(project.IsModified());

    // The file opened again gives the same project.
    TProject reopened;
    reopened.SetFileName(saved);
    ASSERT_TRUE(reopened.LoadFromFile());
    ASSERT_EQ(reopened.Modules().GetCount(), project.Modules().GetCount());
    for (int i = 0; i < project.Modules().GetCount(); ++i) {
        const TModule *a = project.Modules().GetItem(i);
        const TModule *b = reopened.Modules().FindByAddress(a->GetMainAddress());
        SCOPED_TRACE(a->GetMainAddress());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetTypeId(), a->GetTypeId());
        EXPECT_EQ(b->GetBuild(), a->GetBuild());
        EXPECT_EQ(b->GetSerial(), a->GetSerial());
        EXPECT_EQ(b->GetCaption(), a->GetCaption());
        EXPECT_EQ(Image(*b), Image(*a));
        EXPECT_EQ(Image(*b), SimMemory(a->GetMainAddress()));
    }
    const TModule *back = reopened.Modules().FindByAddress(0x05);
    EXPECT_EQ(back->Channels().GetItem(1)->GetCaption(), QStringLiteral("Cuisine"));
    EXPECT_EQ(ui.Questions().size(), 1u) << "only the file dialog was asked";
}

} // namespace

} // namespace
} // namespace road_test
