// The changes-only write against modules that hold bytes no encoder of ours
// wrote, through brindo-sim over a real pseudo-terminal: read the module,
// change one channel caption, write only the changes. Only that caption's
// bytes may go out, and everything else the module holds stays; a second
// write with nothing changed sends no memory write at all. A full write
// stays a full write.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/TimerSteps.h"
#include "models/TemperatureController.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <random>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace changes_only_write_sim_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x40;
constexpr std::uint16_t Serial = 0x2345;

struct ModuleCase
{
    TModuleType type;
    std::uint16_t build;
    bool endMarker = false; // the image ends with a marker byte
};

// The types and builds an installer meets most, each with the build of its
// newest layout.
const ModuleCase Modules[] = {
    {XRL4, 0x1000}, {XDV1D, 6421}, {XBT8, 0x1000}, {XBT8B, 0xFFFF}, {XRL4B, 0xFFFF},
    {XDV4, 6421},   {XSH2B, 0xFFFF}, {XTM1C, 0xFFFF}, {XGL4, 0xFFFF, true},
};

// What the simulated module holds: its family's own image, or bytes an
// installation may hold (erased, zeros, seeded small numbers and noise).
enum class Contents { Simulator, Erased, Zeros, Seeded };

const char *NameOf(Contents contents)
{
    switch (contents) {
    case Contents::Simulator:
        return "simulator";
    case Contents::Erased:
        return "erased";
    case Contents::Zeros:
        return "zeros";
    case Contents::Seeded:
        return "seeded";
    }
    return "?";
}

Bytes Fill(Bytes memory, Contents contents)
{
    std::mt19937 rng(7);
    for (std::uint8_t &b : memory) {
        switch (contents) {
        case Contents::Simulator:
            return memory;
        case Contents::Erased:
            b = 0xFF;
            break;
        case Contents::Zeros:
            b = 0x00;
            break;
        case Contents::Seeded: {
            const unsigned pick = rng() % 4;
            b = pick == 0 ? static_cast<std::uint8_t>(rng() % 4) : pick == 1 ? 0xFF : static_cast<std::uint8_t>(rng());
            break;
        }
        }
    }
    return memory;
}

// The memory bytes the write frames among Frames carried, by address.
std::map<int, std::uint8_t> WrittenBytes(const std::vector<SentFrame> &frames)
{
    std::map<int, std::uint8_t> bytes;
    for (const SentFrame &frame : frames) {
        if (frame.Data.size() < 3 || (frame.Data[0] != 0xFC && frame.Data[0] != 0xCA))
            continue;
        const int first = frame.Data[1] * 256 + frame.Data[2];
        for (size_t i = 3; i < frame.Data.size() && i < (frame.Data[0] == 0xCA ? 7u : 4u); ++i)
            bytes[first + static_cast<int>(i) - 3] = frame.Data[i];
    }
    return bytes;
}

// Of the written bytes, those that carry a value other than the module held
// (a block write also carries the unchanged bytes beside a changed one).
std::set<int> WrittenAddresses(const std::vector<SentFrame> &frames, const Bytes &held)
{
    std::set<int> addresses;
    for (const auto &[address, value] : WrittenBytes(frames))
        if (address >= static_cast<int>(held.size()) || held[static_cast<size_t>(address)] != value)
            addresses.insert(address);
    return addresses;
}

std::string Describe(const std::set<int> &addresses)
{
    std::string text;
    for (int a : addresses)
        text += " " + std::to_string(a);
    return text;
}

// The caption of the first channel whose caption the image holds (a
// caption change alters it), or the module's own; Index tells which (-1:
// the module's).
struct CaptionChoice
{
    int Index = -1;
    int Size = 0;
};

// The controller names its zones, not its channels: zone 1 (the first
// named one) is at 0, 16 bytes.
constexpr int ZoneIndex = -2;
constexpr int ZoneNameSize = 16;

void SetCaptionOf(TModule &module, int index, const QString &caption)
{
    if (index == ZoneIndex)
        dynamic_cast<TXTM1C &>(module).ZonePrograms().GetItem(1)->Name = caption;
    else if (index < 0)
        module.SetCaption(caption);
    else
        module.Channels().GetItem(index)->SetCaption(caption);
}

QString CaptionOf(TModule &module, int index)
{
    if (index == ZoneIndex)
        return dynamic_cast<TXTM1C &>(module).ZonePrograms().GetItem(1)->Name;
    return index < 0 ? module.GetCaption() : module.Channels().GetItem(index)->GetCaption();
}

CaptionChoice StoredCaption(TModule &module)
{
    if (module.GetTypeId() == XTM1C)
        return {ZoneIndex, ZoneNameSize};
    for (int i = 0; i < module.Channels().GetCount(); ++i) {
        TChannel *channel = module.Channels().GetItem(i);
        if (channel->GetCaptionSize() <= 0)
            continue;
        const TRawMemory before = module.Memory().GetMemory();
        const QString caption = channel->GetCaption();
        channel->SetCaption(QStringLiteral("Essai"));
        module.SaveToMemory();
        const bool stored = module.Memory().GetMemory() != before;
        channel->SetCaption(caption);
        module.SaveToMemory();
        if (stored)
            return {i, channel->GetCaptionSize()};
    }
    return {-1, module.GetCaptionSize()};
}

// Detects the simulator's module and reads it, then takes the snapshot as
// the transfer window does after each transfer; null (with a failure) when
// either step fails.
TModule *DetectAndRead(TModelRig &rig)
{
    TModule *module = rig.Detect(Address);
    if (!module || !rig.Read(*module)) {
        ADD_FAILURE() << rig.Error();
        return nullptr;
    }
    module->Memory().TakeSnapshot();
    return module;
}

void CheckOneCaptionChange(const ModuleCase &c, Contents contents)
{
    const std::string name = ModuleInfos[c.type].GetName().toStdString() + ", " + NameOf(contents);
    SCOPED_TRACE(name);
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    std::vector<std::uint8_t> addresses;
    for (int i = 0; i < 8; ++i)
        addresses.push_back(static_cast<std::uint8_t>(Address + i));
    sim::Module made = sim::MakeModule(c.type, addresses, Serial, c.build);
    made.memory = Fill(made.memory, contents);
    sim::Module &peer = rig.Sim.AddModule(std::move(made));
    TModule *module = DetectAndRead(rig);
    ASSERT_NE(module, nullptr);
    const Bytes held = peer.memory;

    // Nothing changed: nothing is written.
    module->SaveToMemory();
    module->SetOnlyWriteChanges(true);
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*module)) << rig.Error();
    EXPECT_EQ(WrittenBytes(rig.SentToSim()).size(), 0u) << "an unchanged write sent bytes";
    EXPECT_EQ(peer.memory, held);
    module->Memory().TakeSnapshot();

    // One caption: only its bytes.
    const CaptionChoice choice = StoredCaption(*module);
    ASSERT_GT(choice.Size, 0);
    const QString caption = QStringLiteral("Cuisine %1").arg(static_cast<int>(contents));
    SetCaptionOf(*module, choice.Index, caption);
    module->SaveToMemory();
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*module)) << rig.Error();
    std::set<int> written = WrittenAddresses(rig.SentToSim(), held);
    // The image's end marker goes out with every write that changes something.
    if (c.endMarker)
        written.erase(static_cast<int>(held.size()) - 1);
    ASSERT_FALSE(written.empty()) << "the caption was not written";
    EXPECT_LE(*written.rbegin() - *written.begin(), choice.Size - 1)
        << "bytes went out:" << Describe(written);
    for (size_t a = 0; a < held.size(); ++a) {
        if (!written.count(static_cast<int>(a)) && !(c.endMarker && a == held.size() - 1)) {
            ASSERT_EQ(peer.memory[a], held[a]) << "byte " << a << " changed in the module";
        }
    }

    // The module, read again into a fresh project, holds the new caption.
    TModelRig again(sim::LinkKind::InProcess);
    ASSERT_TRUE(again.Connect()) << again.Error();
    sim::Module copy = peer;
    again.Sim.AddModule(std::move(copy));
    TModule *reread = again.Detect(Address);
    ASSERT_NE(reread, nullptr) << again.Error();
    ASSERT_TRUE(again.Read(*reread)) << again.Error();
    EXPECT_EQ(CaptionOf(*reread, choice.Index), caption);
}

TEST(ChangesOnlyWrite, OneCaptionChangeSendsThatCaptionOnly)
{
    for (const ModuleCase &c : Modules)
        for (Contents contents : {Contents::Simulator, Contents::Erased, Contents::Zeros, Contents::Seeded})
            CheckOneCaptionChange(c, contents);
}

// A full write sends the whole image, bytes kept as read included.
TEST(ChangesOnlyWrite, AFullWriteStaysFull)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();
    sim::Module made = sim::MakeModule(XRL4, {Address, Address + 1, Address + 2, Address + 3}, Serial, 0x1000);
    made.memory = Fill(made.memory, Contents::Seeded);
    sim::Module &peer = rig.Sim.AddModule(std::move(made));
    TModule *module = DetectAndRead(rig);
    ASSERT_NE(module, nullptr);
    const Bytes held = peer.memory;
    module->SaveToMemory();
    module->SetOnlyWriteChanges(false);
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*module)) << rig.Error();
    const std::map<int, std::uint8_t> written = WrittenBytes(rig.SentToSim());
    int writable = 0;
    for (int a = 0; a < module->Memory().GetSize(); ++a)
        writable += !module->Memory().IsWriteProtected(a);
    EXPECT_EQ(static_cast<int>(written.size()), writable);
    EXPECT_EQ(peer.memory, held) << "the whole image went out as the module held it";
}

} // namespace

} // namespace
} // namespace changes_only_write_sim_test
