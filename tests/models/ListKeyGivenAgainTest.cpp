// A list the module holds with one key twice (a sensor, a counter, an
// initiator named by two records), read with everything it names in the
// project. The user takes every entry of that key out and gives the key a
// new one: read back, the list holds the new entry once, in the place of
// none of the old records, and the rest as it was. Whether the decoder
// makes the second record an entry or keeps it as read, nothing of the old
// records comes back with the new entry.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "core/TimerSteps.h"
#include "models/AnalogChannels.h"
#include "models/OledGlassPanel.h"
#include "models/RemoteSensors.h"
#include "models/TemperatureController.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"

#include <QTime>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace list_key_given_again_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t ModuleAddress = 0x40;

// The two sources of a list's entries in one engine: K, whose entry is
// given again, and A, which stays.
struct TSources
{
    TChannel *K = nullptr;
    TChannel *A = nullptr;
};

struct TListKind
{
    const char *Name;
    TModuleType Type;
    int Build;
    // Adds the sources to Engine, at the same addresses in every engine.
    TSources (*AddSources)(TKitEngine &engine);
    // The list as the module holds it: K with the old content, K again, A.
    void (*HoldTwice)(TModule &module, const TSources &sources);
    // Takes every entry of K out of the list.
    void (*TakeOut)(TModule &module, const TSources &sources);
    // Gives K a new entry, with the new content.
    void (*GiveAgain)(TModule &module, const TSources &sources);
    // The list as the model shows it: "K:old K:old A", with "+n kept".
    std::string (*Listed)(TModule &module, const TSources &sources);
    const char *AsRead;
    // Listed once K is given again, and read back.
    const char *Given;
};

void PrintTo(const TListKind &kind, std::ostream *os)
{
    *os << kind.Name;
}

std::string NameOf(const ::testing::TestParamInfo<TListKind> &info)
{
    return info.param.Name;
}

std::string Join(std::string text, const std::string &item)
{
    return text.empty() ? item : text + " " + item;
}

const char *Which(const TSources &sources, const TChannel *channel)
{
    return channel == sources.K ? "K" : channel == sources.A ? "A" : "?";
}

std::string Kept(std::string text, int kept)
{
    return kept > 0 ? Join(std::move(text), "+" + std::to_string(kept) + " kept") : text;
}

// Temperature sensors XTM1: K at 0x23, A at 0x21.
TSources AddTemperatureSensors(TKitEngine &engine)
{
    TSources sources;
    sources.K = dynamic_cast<TXTM1 &>(*engine.AddModel(XTM1, 0x23)).GetSensor();
    sources.A = dynamic_cast<TXTM1 &>(*engine.AddModel(XTM1, 0x21)).GetSensor();
    return sources;
}

// The temperature controller's sensor programs: a program's content is
// the time of its step (07:00 and 08:00 as read, 09:30 given).

TSensorPrograms &ProgramsOf(TModule &module)
{
    return dynamic_cast<TXTM1C &>(module).SensorPrograms();
}

void AddProgram(TModule &module, TChannel *sensor, QTime time)
{
    TSensorProgram *program = ProgramsOf(module).Add();
    program->SetSensor(sensor->GetParent());
    program->Steps().Add()->Time = time;
}

void ProgramsHoldTwice(TModule &module, const TSources &sources)
{
    AddProgram(module, sources.K, QTime(7, 0));
    AddProgram(module, sources.K, QTime(8, 0));
    AddProgram(module, sources.A, QTime(8, 0));
}

void ProgramsTakeOut(TModule &module, const TSources &sources)
{
    while (TSensorProgram *program = ProgramsOf(module).FindBySensor(sources.K->GetParent()))
        ProgramsOf(module).Remove(program);
}

void ProgramsGiveAgain(TModule &module, const TSources &sources)
{
    ProgramsOf(module).FindOrCreate(sources.K->GetParent())->Steps().Add()->Time = QTime(9, 30);
}

std::string ProgramsListed(TModule &module, const TSources &sources)
{
    const TSensorPrograms &programs = ProgramsOf(module);
    std::string text;
    for (int i = 0; i < programs.GetCount(); ++i) {
        const TSensorProgram *program = programs.GetItem(i);
        const TChannel *sensor = nullptr;
        if (auto *xtm1 = dynamic_cast<TXTM1 *>(program->GetSensor()))
            sensor = xtm1->GetSensor();
        std::string item = Which(sources, sensor);
        for (int s = 0; s < program->Steps().GetCount(); ++s)
            item += ":" + program->Steps().GetItem(s)->Time.toString(QStringLiteral("hh:mm")).toStdString();
        text = Join(text, item);
    }
    return Kept(text, programs.Kept().GetCount());
}

// A panel's remote sensors: an entry's content is whether the sensor has
// its page (shown as read, hidden given).

TRemoteSensors &RemoteOf(TModule &module)
{
    return dynamic_cast<IRemoteSensors &>(module).GetRemoteSensors();
}

TRemoteSensors &AnalogOf(TModule &module)
{
    return dynamic_cast<IRemoteAnalogSensors &>(module).GetRemoteAnalogSensors();
}

void SensorsHoldTwice(TRemoteSensors &list, const TSources &sources)
{
    list.Add(sources.K, true);
    list.Add(sources.K, true);
    list.Add(sources.A, true);
}

void SensorsTakeOut(TRemoteSensors &list, const TSources &sources)
{
    while (TRemoteSensor *entry = list.FindSensor(sources.K))
        list.Remove(entry);
}

std::string SensorsListed(const TRemoteSensors &list, const TSources &sources)
{
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TRemoteSensor *entry = list.GetSensor(i);
        text = Join(text, std::string(Which(sources, entry->Sensor)) + (entry->Visible ? ":shown" : ":hidden"));
    }
    return Kept(text, list.Kept().GetCount());
}

// Analog inputs of an XAI4: K is input 1 at 0x31, A input 1 at 0x21.
TSources AddAnalogInputs(TKitEngine &engine)
{
    TSources sources;
    sources.K = dynamic_cast<TXAI4 &>(*engine.AddModel(XAI4, 0x31)).AnalogInputs().GetItem(0);
    sources.A = dynamic_cast<TXAI4 &>(*engine.AddModel(XAI4, 0x21)).AnalogInputs().GetItem(0);
    return sources;
}

// A relay's six-byte action records: K is button 1 of 0x01, A button 3 of
// 0x02; an action's content is its first parameter (05 as read, 09 given).

TChannelActions &RelayActions(TModule &module)
{
    return module.Channels().GetItem(0)->Actions();
}

TSources KitButtons(TKitEngine &engine)
{
    return {engine.Button(0, 0), engine.Button(1, 2)};
}

void AddAction(TModule &module, TChannel *initiator, std::uint8_t first)
{
    RelayActions(module).Add(initiator, 1)->SetParam(0, first);
}

std::string ActionsListed(TModule &module, const TSources &sources)
{
    const TChannelActions &actions = RelayActions(module);
    std::string text;
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        text = Join(text, std::string(Which(sources, action->GetInitiator())) + ":" + HexText({action->GetParam(0)}));
    }
    return text;
}

class ListKeyGivenAgain : public ::testing::TestWithParam<TListKind>
{
protected:
    // Image read into a fresh module of the kind in Engine; its sources in
    // Sources.
    TModule *Read(TKitEngine &engine, const TRawMemory &image, TSources &sources)
    {
        const TListKind &kind = GetParam();
        sources = kind.AddSources(engine);
        TModule *module = engine.AddModel(kind.Type, ModuleAddress, kind.Build);
        module->Memory().RestoreImages(image, image);
        module->LoadFromMemory();
        return module;
    }
};

TEST_P(ListKeyGivenAgain, ReadsBackTheNewEntryAlone)
{
    const TListKind &kind = GetParam();
    TRawMemory image;
    {
        TKitEngine engine;
        const TSources sources = kind.AddSources(engine);
        TModule *module = engine.AddModel(kind.Type, ModuleAddress, kind.Build);
        kind.HoldTwice(*module, sources);
        module->SaveToMemory();
        image = module->Memory().GetMemory();
    }

    TKitEngine engine;
    TSources sources;
    TModule *module = Read(engine, image, sources);
    EXPECT_EQ(kind.Listed(*module, sources), kind.AsRead);
    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetMemory(), image) << "an unchanged save changed the image";

    kind.TakeOut(*module, sources);
    kind.GiveAgain(*module, sources);
    EXPECT_EQ(kind.Listed(*module, sources), kind.Given);
    module->SaveToMemory();

    // Read back with everything in the project: what the user left, and
    // nothing else.
    TKitEngine other;
    TSources again;
    TModule *back = Read(other, module->Memory().GetMemory(), again);
    EXPECT_EQ(kind.Listed(*back, again), kind.Given);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListKeyGivenAgain,
    ::testing::Values(
        // The second record of a sensor is kept as read.
        TListKind{"XTM1C_sensor_programs", XTM1C, 0x1001, &AddTemperatureSensors, &ProgramsHoldTwice,
                  &ProgramsTakeOut, &ProgramsGiveAgain, &ProgramsListed, "K:07:00 A:08:00 +1 kept", "A:08:00 K:09:30"},
        TListKind{"XGL4D_remote_sensors", XGL4D, 5696, &AddTemperatureSensors,
                  [](TModule &m, const TSources &s) { SensorsHoldTwice(RemoteOf(m), s); },
                  [](TModule &m, const TSources &s) { SensorsTakeOut(RemoteOf(m), s); },
                  [](TModule &m, const TSources &s) { RemoteOf(m).Add(s.K, false); },
                  [](TModule &m, const TSources &s) { return SensorsListed(RemoteOf(m), s); },
                  "K:shown K:shown A:shown", "A:shown K:hidden"},
        TListKind{"XEG4D_remote_sensors", XEG4D, 6480, &AddTemperatureSensors,
                  [](TModule &m, const TSources &s) { SensorsHoldTwice(RemoteOf(m), s); },
                  [](TModule &m, const TSources &s) { SensorsTakeOut(RemoteOf(m), s); },
                  [](TModule &m, const TSources &s) { RemoteOf(m).Add(s.K, false); },
                  [](TModule &m, const TSources &s) { return SensorsListed(RemoteOf(m), s); },
                  "K:shown K:shown A:shown", "A:shown K:hidden"},
        // An analog record has no page flag: the entries are all shown.
        TListKind{"XGL4D_remote_analog_sensors", XGL4D, 5696, &AddAnalogInputs,
                  [](TModule &m, const TSources &s) { SensorsHoldTwice(AnalogOf(m), s); },
                  [](TModule &m, const TSources &s) { SensorsTakeOut(AnalogOf(m), s); },
                  [](TModule &m, const TSources &s) { AnalogOf(m).Add(s.K, true); },
                  [](TModule &m, const TSources &s) { return SensorsListed(AnalogOf(m), s); },
                  "K:shown K:shown A:shown", "A:shown K:shown"},
        TListKind{"XRL4B_action_records", XRL4B, 0xFFFF, &KitButtons,
                  [](TModule &m, const TSources &s) {
                      AddAction(m, s.K, 0x05);
                      AddAction(m, s.K, 0x05);
                      AddAction(m, s.A, 0x05);
                  },
                  [](TModule &m, const TSources &s) {
                      for (int i = RelayActions(m).GetCount() - 1; i >= 0; --i)
                          if (RelayActions(m).GetItem(i)->GetInitiator() == s.K)
                              RelayActions(m).Delete(RelayActions(m).GetItem(i));
                  },
                  [](TModule &m, const TSources &s) { AddAction(m, s.K, 0x09); }, &ActionsListed,
                  "K:05 K:05 A:05", "A:05 K:09"}),
    NameOf);

} // namespace

} // namespace
} // namespace list_key_given_again_test
