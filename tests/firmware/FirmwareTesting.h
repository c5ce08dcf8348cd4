#pragma once

// What the tests of the firmware windows share: the real main window with
// the firmware windows installed, its project online over a real
// pseudo-terminal to the simulated installation, the settings in a store of
// their own, scripted message boxes, and helpers that add modules to the
// project as a scan would have found them.

#include "app/CommandTesting.h"
#include "app/DialogTesting.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/shell/MainForm.h"
#include "core/ModuleFactory.h"
#include "core/Modules.h"
#include "firmware/FirmwareWindows.h"
#include "firmware/ModuleListTree.h"
#include "HearAllSent.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWizard>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

class FirmwareWindowTest : public ::testing::Test
{
protected:
    FirmwareWindowTest()
    {
        store.Start();
        form = std::make_unique<TMainForm>();
        InstallFirmwareWindows(*form);
        project().SetFileName(dir.filePath(QStringLiteral("installation.tnp")));
        EXPECT_TRUE(project().CreateNew());
        project().SetTransferInterval(300);
    }
    ~FirmwareWindowTest() override { form.reset(); }

    TProject &project() const { return form->Project(); }
    TApplicationSettings &settings() const { return *ApplicationSettings; }

    void Connect() { bus.Connect(project()); }

    // Triggers the main window's command Name as its button would; false
    // when it was disabled.
    bool Run(const char *name)
    {
        form->UpdateActions();
        QAction *action = form->Action(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // Runs the main window's command Name; Drive gets the window of type T
    // once it is shown (and the window is closed when it stays open).
    // Returns how often such a window was shown.
    template <typename T>
    int OpenThrough(const char *name, const std::function<void(T &)> &drive)
    {
        int shown = 0;
        TShownWatcher<T> watcher([&](T &window) {
            if (shown++ > 0)
                return;
            QTimer::singleShot(0, &window, [&window, drive] {
                drive(window);
                if (window.isVisible())
                    window.reject();
            });
        });
        EXPECT_TRUE(Run(name)) << name;
        return shown;
    }

    // The installation's copy of a module of Type as it would answer: its
    // memory as big as the model's.
    sim::Module &AddSimModule(TModuleType type, std::uint8_t address, int serial, int build)
    {
        std::unique_ptr<TModule> model = TModuleFactory::CreateModule(type);
        model->SetBuild(build);
        sim::Module &m = bus.AddModule(type, address, model->GetMemorySize());
        m.serial = static_cast<std::uint16_t>(serial);
        m.build = static_cast<std::uint16_t>(build);
        return m;
    }

    // A module of the model class of Type, as a scan finds it: detected,
    // with its addresses, serial number and build.
    template <typename T = TModule>
    T *AddModule(TModuleType type, std::uint8_t address, int serial, int build, bool detected = true)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        EXPECT_NE(module, nullptr);
        module->SetMainAddress(address);
        module->SetSerial(serial);
        module->SetBuild(build);
        module->SetDetected(detected);
        auto *typed = dynamic_cast<T *>(module.get());
        project().Modules().Add(module.release());
        return typed;
    }

    // Selects the row of Module in a module list as a click does.
    static void Select(TModuleListTree *tree, const TModule *module)
    {
        QTreeWidgetItem *row = tree->FindRow(module);
        ASSERT_NE(row, nullptr) << module->GetFullCaption().toStdString();
        tree->clearSelection();
        tree->setCurrentItem(row);
        row->setSelected(true);
    }

    // Module read as holding, in the six-byte table of its first relay
    // (from 0), Count records of the module at 0x77, which the project
    // lacks: [77, Id, 05, k, 00, 00] for k = 0, 1, ...
    static void ReadWithForeignRecords(TModule &module, int count)
    {
        module.SaveToMemory();
        TRawMemory image = module.Memory().GetMemory();
        for (int k = 0; k < count; ++k) {
            const std::uint8_t record[] = {0x77, static_cast<std::uint8_t>(1u << (k % 8)), 0x05,
                                           static_cast<std::uint8_t>(k), 0x00, 0x00};
            std::copy(std::begin(record), std::end(record), image.begin() + 6 * k);
        }
        module.Memory().RestoreImages(image, image);
        module.LoadFromMemory();
    }

    // A test module whose configuration is its image, in sync with it.
    TConfigModule *AddConfigModule(TModuleType type, std::uint8_t address, int size, bool detected = true)
    {
        auto *module = new TConfigModule(type, size, address);
        module->SetSerial(0x1000 + address);
        module->SetBuild(0x1400 + type);
        module->SetDetected(detected);
        project().Modules().Add(module);
        // As read from the module: in step with it.
        module->SaveToMemory();
        module->Memory().TakeSnapshot();
        return module;
    }

    // Waits until the installation has heard every frame the program sent.
    bool HearAllSent() { return ::HearAllSent(project().BusWrapper(), bus.installation); }

    // Runs what the program has posted to the event loop so far (zero
    // timers, queued calls): a call posted now comes after all of them.
    static bool RunPosted()
    {
        QObject guard;
        bool reached = false;
        QTimer::singleShot(0, &guard, [&reached] { reached = true; });
        return sim::SpinUntil([&] { return reached; });
    }

    // Whether the instruction (subtitle) of Wizard's current page is shown
    // whole in the header: the wizard fits the header to it after a show,
    // a page change or a resize.
    static bool SubTitleWhole(QWizard &wizard)
    {
        const QString instruction = wizard.currentPage() ? wizard.currentPage()->subTitle() : QString();
        int labels = 0;
        for (QLabel *label : wizard.findChildren<QLabel *>()) {
            if (label->text() != instruction)
                continue;
            ++labels;
            if (label->height() < label->heightForWidth(label->width())
                || label->parentWidget()->height() < label->geometry().bottom())
                return false;
        }
        return labels == 1;
    }

    static sim::Bytes Image(const TModule &m)
    {
        return sim::Bytes(m.Memory().GetMemory().begin(), m.Memory().GetMemory().end());
    }

    TScopedShellFlags shellFlags;
    QTemporaryDir dir;
    TTemporarySettings store;
    TScriptedUiServices ui;
    TPtyInstallation bus;
    std::unique_ptr<TMainForm> form;
};
