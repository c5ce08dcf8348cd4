#pragma once

// What the tests of the upgrade window and the upgrade wizard share: the real
// main window over a real pseudo-terminal (FirmwareTesting.h), the catalogue
// over the tests' image library installed as the program installs it, short
// intervals for the upgrade windows, a keep-awake service that counts, and
// installation modules with a bootloader for the processors of their images.

#include "TestMain.h"
#include "FirmwareTesting.h"
#include "firmware/Firmware.h"
#include "firmware/FirmwareCatalogueInstall.h"
#include "firmware/FirmwareLoader.h"
#include "firmware/FirmwareUpgradeForm.h"
#include "support/SimBootloader.h"
#include "support/SimModels.h"

#include <QTest>

class TCountingKeepAwake final : public IKeepAwake
{
public:
    TCountingKeepAwake() : m_previous(SetKeepAwake(this)) {}
    ~TCountingKeepAwake() override { SetKeepAwake(m_previous); }
    void Poke() override { ++Pokes; }
    void Release() override { ++Releases; }
    int Pokes = 0;
    int Releases = 0;

private:
    IKeepAwake *m_previous;
};

class UpgradeTest : public FirmwareWindowTest
{
protected:
    UpgradeTest()
    {
        TFirmwareLoader::TOptions options;
        options.Source = [] { return std::make_unique<TFirmcrateLibrary>(TestBuildPath(FIRMWARE_TEST_LIBRARY_DIR)); };
        options.PassPhrase = QByteArrayLiteral(FIRMWARE_TEST_PASS_PHRASE);
        loader = std::make_unique<TFirmwareLoader>(std::move(options));
        loader->WaitForFirmwareList();
        seams = std::make_unique<TFirmwareSeams>(*loader);
        previousTimings = SetFirmwareUpgradeTimings(Short());
    }
    ~UpgradeTest() override
    {
        form.reset();
        SetFirmwareUpgradeTimings(previousTimings);
        seams.reset();
        loader.reset();
    }

    static TFirmwareUpgradeTimings Short()
    {
        TFirmwareUpgradeTimings t;
        // The flash starts once the preparation's answers are in.
        t.Preparation = 5000;
        t.KeepAwake = 50;
        t.Clock = 100;
        t.ReturnWait = 1500;
        t.SoftReset = 800;
        t.Bootloader.Response = 1000;
        t.Bootloader.Retry = 200;
        t.Bootloader.Reboot = 150;
        t.Bootloader.Rate = 100;
        t.Bootloader.Pause = 50;
        return t;
    }

    // The installation's module of Type at Address, running Build, with a
    // bootloader for the processors of the type's images.
    sim::Module &AddBootModule(TModuleType type, std::uint8_t address, int build)
    {
        std::unique_ptr<TModule> model = TModuleFactory::CreateModule(type);
        if (!model)
            throw std::runtime_error("no model class for the type");
        model->SetBuild(build);
        sim::Module m = sim::MakeModule(type, {address}, static_cast<std::uint16_t>(0x2000 + address),
                                        static_cast<std::uint16_t>(build));
        sim::SizeMemory(m, static_cast<size_t>(model->GetMemorySize()));
        for (size_t i = 0; i < m.memory.size(); ++i)
            m.memory[i] = static_cast<std::uint8_t>(i * 13 + address);
        m.bootloader.emplace();
        const std::unique_ptr<TFirmwaresFlashList> list = loader->GetFlashList(*model);
        for (int i = 0; i < list->GetCount(); ++i)
            m.bootloader->processors.push_back(
                sim::ProcessorOf(static_cast<std::uint16_t>(list->GetItem(i)->GetProcessorId()), list->GetItem(i)->GetVariant()));
        if (m.bootloader->processors.empty())
            m.bootloader->processors.push_back(sim::ProcessorOf(0x6047));
        return bus.installation.AddModule(std::move(m));
    }

    // Each processor of Twin (made by AddBootModule for a module of Type
    // running Build) takes the write ranges of its image and holds an old
    // program there (every byte other than the image's): the module then
    // leaves its bootloader only while those ranges hold a whole program,
    // so never after a write that began there and was cut.
    void DeclareImageRanges(sim::Module &twin, TModuleType type, int build) const
    {
        std::unique_ptr<TModule> model = TModuleFactory::CreateModule(type);
        model->SetBuild(build);
        const std::unique_ptr<TFirmwaresFlashList> list = loader->GetFlashList(*model);
        ASSERT_GT(list->GetCount(), 0);
        ASSERT_EQ(static_cast<size_t>(list->GetCount()), twin.bootloader->processors.size());
        for (int i = 0; i < list->GetCount(); ++i) {
            sim::BootProcessor &p = twin.bootloader->processors[static_cast<size_t>(i)];
            const TFirmware &image = *list->GetItem(i);
            const TMemoryRanges &ranges = image.WriteRanges();
            p.writeRanges.clear();
            for (int r = 0; r < ranges.GetCount(); ++r) {
                const TMemoryRange &range = ranges.GetItem(r);
                p.writeRanges.emplace_back(static_cast<std::uint32_t>(range.First), static_cast<std::uint32_t>(range.Last));
                for (int a = range.First; a <= range.Last; ++a)
                    p.flash[static_cast<std::uint32_t>(a)] = static_cast<std::uint8_t>(~image.ProgramData().GetByte(a));
            }
        }
    }

    // The project's module, as a scan found it, selected in the navigator.
    TModule *AddSelected(TModuleType type, std::uint8_t address, int build)
    {
        TModule *module = AddModule(type, address, 0x2000 + address, build);
        module->SetCaption(QStringLiteral("Module %1").arg(address));
        form->RebuildNavigator();
        form->Selection().Modules = {module};
        return module;
    }

    // Flash of processor Index of Sim equals Image over its write ranges.
    static int FlashDifferences(const sim::Module &sim, const TFirmware &image, size_t index = 0)
    {
        const sim::BootProcessor &p = sim.bootloader->processors.at(index);
        int differences = 0;
        for (int r = 0; r < image.WriteRanges().GetCount(); ++r) {
            const TMemoryRange &range = image.WriteRanges().GetItem(r);
            for (int a = range.First; a <= range.Last; ++a)
                differences += p.FlashAt(static_cast<std::uint32_t>(a)) != image.ProgramData().GetByte(a);
        }
        return differences;
    }

    const TFirmware *FirstImage(const TModule &module) const
    {
        const std::unique_ptr<TFirmwaresFlashList> list = loader->GetFlashList(module);
        return list->GetCount() ? list->GetItem(0) : nullptr;
    }

    // Data bytes of the frames the installation heard for Address with one
    // of Commands (every command when empty).
    std::vector<sim::Bytes> Heard(std::uint8_t address, std::initializer_list<int> commands = {}) const
    {
        std::vector<sim::Bytes> frames;
        for (const sim::LoggedFrame &f : bus.installation.Received()) {
            if (f.frame.rtr || f.frame.data.empty() || f.frame.address != address)
                continue;
            if (commands.size() && std::find(commands.begin(), commands.end(), f.frame.data[0]) == commands.end())
                continue;
            frames.push_back(f.frame.data);
        }
        return frames;
    }
    size_t Writes(std::uint8_t address) const { return Heard(address, {0x66}).size(); }

    std::unique_ptr<TFirmwareLoader> loader;
    std::unique_ptr<TFirmwareSeams> seams;
    TFirmwareUpgradeTimings previousTimings;
    TCountingKeepAwake keepAwake;
};
