// Values that reach a module only by command: a blind's mode, a thermostat's
// target, an auto-send interval. Their image bytes are write-protected, so a
// write never sends them; the image keeps the model's value there, so that
// it survives a save and a reload of the project, and AfterLoad sends the
// user's value, never a byte of a snapshot that was not read from the module.

#include "ModelKit.h"

#include "core/Module.h"
#include "core/Modules.h"
#include "models/PushButtonsV2.h"
#include "models/TemperatureSensor.h"
#include "models/XSHB.h"
#include "models/XWS1.h"
#include "support/SimBlinds.h"
#include "support/SimModels.h"
#include "support/SimThermostats.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace command_only_values_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;

struct Case
{
    const char *name;
    TModuleType type;
    int build;
    std::vector<int> commandBytes;           // write-protected, the model's value in the image
    std::function<void(TModule &)> set;      // the user's values
    std::function<void(TModule &)> check;    // ... found again after the reload
    std::vector<const char *> afterLoad;     // AfterLoad sends these (data, to the main address)
    std::vector<const char *> neverSent;     // ... and none of these
};

TXTM1 &Xtm1(TModule &m)
{
    return dynamic_cast<TXTM1 &>(m);
}

TXWS1 &Xws1(TModule &m)
{
    return dynamic_cast<TXWS1 &>(m);
}

TXSHB &Xshb(TModule &m)
{
    return dynamic_cast<TXSHB &>(m);
}

const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases = {
        {"XTM1 target", XTM1, 0x1205, {226},
         [](TModule &m) { Xtm1(m).GetSensorChannel()->Target = 21.5; },
         [](TModule &m) { EXPECT_EQ(Xtm1(m).GetSensorChannel()->Target, 21.5); },
         {"E4 00 2B"}, {"E4 00 00"}},
        {"XWS1 interval, program and output bits", XWS1, 0x1500, {244, 245, 246, 247},
         [](TModule &m) {
             Xws1(m).SetAutoSendInterval(30);
             Xws1(m).GetPrograms().ActiveProgram = 2;
             Xws1(m).Outputs().GetItem(2)->SetLocked(true);
             Xws1(m).Outputs().GetItem(5)->SetProgramsEnabled(false);
         },
         [](TModule &m) {
             EXPECT_EQ(Xws1(m).GetAutoSendInterval(), 30);
             EXPECT_EQ(Xws1(m).GetPrograms().ActiveProgram, 2);
             EXPECT_TRUE(Xws1(m).Outputs().GetItem(2)->GetLocked());
             EXPECT_FALSE(Xws1(m).Outputs().GetItem(5)->GetProgramsEnabled());
         },
         {"E5 1E"}, {"E5 00"}},
        {"XSH2B modes and terminator", XSH2B, 6452, {229, 244, 246},
         [](TModule &m) {
             Xshb(m).Blinds().GetItem(0)->SetMode(2);
             Xshb(m).Blinds().GetItem(1)->SetMode(1);
             m.SetTerminator(true);
         },
         [](TModule &m) {
             EXPECT_EQ(Xshb(m).Blinds().GetItem(0)->GetMode(), 2);
             EXPECT_EQ(Xshb(m).Blinds().GetItem(1)->GetMode(), 1);
             EXPECT_TRUE(m.GetTerminator());
         },
         {"B3 01 02", "B3 02 01"}, {"B3 01 00", "B3 02 00"}},
        {"XSH1C mode", XSH1C, 5129, {244},
         [](TModule &m) { Xshb(m).Blinds().GetItem(0)->SetMode(3); },
         [](TModule &m) { EXPECT_EQ(Xshb(m).Blinds().GetItem(0)->GetMode(), 3); },
         {"B3 01 03"}, {"B3 01 00"}},
        {"XDI7 interval", XDI7, 0x1324, {248},
         [](TModule &m) { dynamic_cast<TXDI7 &>(m).SetAutoSendInterval(45); },
         [](TModule &m) { EXPECT_EQ(dynamic_cast<TXDI7 &>(m).GetAutoSendInterval(), 45); },
         {"BD 0F 2D"}, {"BD 0F 00"}},
    };
    return cases;
}

bool Sent(const std::vector<SentFrame> &frames, const char *data)
{
    for (const SentFrame &frame : frames)
        if (frame.Address == Address && frame.Data == Hex(data))
            return true;
    return false;
}

// The module as the project file holds it is opened again: a new model with
// both images, decoded, then AfterLoad.
TModule *Reopen(TKitEngine &engine, const Case &c, const QString &memory, const QString &snapshot)
{
    TModule *module = engine.AddModel(c.type, Address, c.build);
    module->Memory().SetMemoryText(memory);
    module->Memory().SetSnapshotText(snapshot);
    module->LoadFromMemory();
    engine.ClearSent();
    module->AfterLoad();
    return module;
}

// A module set up offline (its snapshot never read: 0x00), and a module read
// from the bus whose own bytes say otherwise: the user's values win in both.
TEST(CommandOnlyValues, SurviveASaveAndAReload)
{
    for (const bool read : {false, true}) {
        for (const Case &c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + (read ? ", read from the module" : ", set up offline"));
            TKitEngine engine;
            TModule *module = engine.AddModel(c.type, Address, c.build);
            if (read) {
                // What the module sent: its own bytes, not the tool's.
                for (int a : c.commandBytes)
                    module->Memory().SetByte(a, 0x00);
                module->Memory().TakeSnapshot();
                module->LoadFromMemory();
            }
            c.set(*module);
            module->SaveToMemory();
            for (int a : c.commandBytes) {
                EXPECT_TRUE(module->Memory().IsWriteProtected(a)) << "byte " << a << " is never written";
                EXPECT_FALSE(module->Memory().IsChanged(a)) << "byte " << a;
            }
            const QString memory = module->Memory().GetMemoryText();
            const QString snapshot = module->Memory().GetSnapshotText();
            delete module;

            TModule *reopened = Reopen(engine, c, memory, snapshot);
            c.check(*reopened);
            for (const char *data : c.afterLoad)
                EXPECT_TRUE(Sent(engine.Sent(), data)) << "AfterLoad sends " << data;
            for (const char *data : c.neverSent)
                EXPECT_FALSE(Sent(engine.Sent(), data)) << "AfterLoad sends no " << data;
            // Saving the reopened module changes nothing of it.
            reopened->SaveToMemory();
            EXPECT_EQ(reopened->Memory().GetMemoryText(), memory);
        }
    }
}

// A mode byte that the module holds with more than the mode's two bits, or a
// terminator byte other than 0 and 1, stays as the module sent it as long as
// the model's value is what it reads as.
TEST(CommandOnlyValues, TheModulesOwnByteStaysWhileItSaysTheSame)
{
    TKitEngine engine;
    TModule *module = engine.AddModel(XSH2B, Address, 6452);
    PutRows(module->Memory(), {{229, "FF"}, {244, "FE"}, {246, "7D"}});
    module->Memory().TakeSnapshot();
    module->LoadFromMemory();
    EXPECT_EQ(Xshb(*module).Blinds().GetItem(0)->GetMode(), 2);
    EXPECT_EQ(Xshb(*module).Blinds().GetItem(1)->GetMode(), 1);
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{229, "FF"}, {244, "FE"}, {246, "7D"}}));
    Xshb(*module).Blinds().GetItem(1)->SetMode(3);
    module->SetTerminator(true);
    module->SaveToMemory();
    EXPECT_TRUE(ImageHas(module->Memory(), {{229, "01"}, {244, "FE"}, {246, "03"}}));
}

// The same against brindo-sim over a pseudo-terminal: modules detected and
// set up without reading them, the project saved and opened again; what the
// modules take after the load is the user's, and the write sent none of
// those bytes.
TEST(CommandOnlyValuesOnTheBus, AfterLoadSendsTheUsersValuesAfterAReload)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module &thermostat = rig.Sim.AddModule(sim::MakeModule(XTM1, {0x31}, 0x0BCD, 0x1205));
    sim::Module &meteo = rig.Sim.AddModule(sim::MakeModule(XWS1, {0x32}, 0x0BCE, 0x1500));
    sim::Module &blinds = rig.Sim.AddModule(sim::MakeModule(XSH2B, {0x33}, 0x0BCF, 6452));
    const sim::Bytes thermostatImage = thermostat.memory;
    const sim::Bytes meteoImage = meteo.memory;
    const sim::Bytes blindsImage = blinds.memory;

    struct Saved
    {
        TModuleType type;
        std::uint8_t address;
        int build;
        QString memory, snapshot;
    };
    std::vector<Saved> project;
    for (const std::uint8_t address : {0x31, 0x32, 0x33}) {
        TModule *module = rig.Detect(address);
        ASSERT_NE(module, nullptr) << rig.Error();
        if (auto *xtm = dynamic_cast<TXTM1 *>(module))
            xtm->GetSensorChannel()->Target = 21.5;
        if (auto *xws = dynamic_cast<TXWS1 *>(module))
            xws->SetAutoSendInterval(30);
        if (auto *xshb = dynamic_cast<TXSHB *>(module)) {
            xshb->Blinds().GetItem(0)->SetMode(2);
            xshb->Blinds().GetItem(1)->SetMode(1);
        }
        module->SaveToMemory();
        ASSERT_TRUE(rig.Write(*module)) << rig.Error();
        project.push_back({module->GetTypeId(), address, module->GetBuild(), module->Memory().GetMemoryText(),
                           module->Memory().GetSnapshotText()});
    }
    // The write left the module's own bytes alone.
    EXPECT_EQ(thermostat.memory[226], thermostatImage[226]);
    EXPECT_EQ(meteo.memory[244], meteoImage[244]);
    EXPECT_EQ(blinds.memory[244], blindsImage[244]);
    EXPECT_EQ(blinds.memory[246], blindsImage[246]);

    // The project is opened again.
    for (const Saved &saved : project)
        delete rig.Engine.Modules().FindByAddress(saved.address);
    thermostat.kept.clear();
    meteo.kept.clear();
    rig.Sim.ClearLogs();
    for (const Saved &saved : project) {
        TModule *module = rig.Engine.AddModel(saved.type, saved.address, saved.build);
        module->Memory().SetMemoryText(saved.memory);
        module->Memory().SetSnapshotText(saved.snapshot);
        module->LoadFromMemory();
        module->AfterLoad();
    }
    ASSERT_TRUE(sim::SpinUntil([&] {
        return thermostat.kept.count(sim::SettingKey(0)) && meteo.kept.count(sim::MeteoIntervalKey)
               && FramesInclude(rig.SentToSim(), {{0xFB, 0x33, "B3 02 01"}});
    })) << "the frames after the load did not all arrive";
    EXPECT_EQ(thermostat.kept[sim::SettingKey(0)], sim::Bytes{0x2B});
    EXPECT_EQ(meteo.kept[sim::MeteoIntervalKey], sim::Bytes{0x1E});
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, 0x33, "B3 01 02"}, {0xFB, 0x33, "B3 02 01"}}));
}

} // namespace

} // namespace
} // namespace command_only_values_test
