// The whole road against the simulated installation, over a real
// pseudo-terminal with the serial transport, over TCP on 127.0.0.1 with the
// network transport, and in-process: scan, detection, memory reads and
// writes with the faults a real bus shows.

#include "EngineModel.h"

#include "bus/Utils.h"
#include "core/ModuleInfo.h"
#include "support/ScopedFlags.h"
#include "support/SimLinks.h"

#include <gtest/gtest.h>

namespace bus_road_test {
namespace {

namespace {

using sim::SpinUntil;

using TLinkKind = sim::LinkKind;

// Gives each parameterised test the name of its link kind as suffix, in place of a bare index.
std::string LinkName(const ::testing::TestParamInfo<TLinkKind> &info)
{
    return sim::LinkKindName(info.param);
}

// Fills a memory with bytes that depend on the position and on the seed, so shifted data or data
// from another module shows up in a comparison. For a = 17 and seed = 2 the sum is 629 + 22 + 1 =
// 652, which leaves 140 (0x8C) after the mask.
sim::Bytes Pattern(int size, int seed)
{
    sim::Bytes bytes;
    for (int a = 0; a < size; ++a)
        bytes.push_back(static_cast<std::uint8_t>((a * 37 + seed * 11 + (a >> 4)) & 0xFF));
    return bytes;
}

sim::Module SimModule(TModuleType type, std::vector<std::uint8_t> addresses, std::uint16_t serial, int memorySize)
{
    sim::Module m;
    // The installation carries the type as the enum value plus one; the tests subtract one again
    // wherever they go back to TModuleType.
    m.type = static_cast<std::uint8_t>(type + 1);
    m.serial = serial;
    m.build = static_cast<std::uint16_t>(0x1400 + type);
    m.addresses = std::move(addresses);
    m.memory = Pattern(memorySize, type);
    return m;
}

// Three modules of different types that tell their serial number and build
// in the common places of the type answer: a relay module with 256 bytes, a dimmer
// with 128 bytes whose dump leaves a hole, and a thermostat at a hexadecimal
// address with a sub-address.
class BusRoad : public ::testing::TestWithParam<TLinkKind>
{
protected:
    static constexpr int HoleFirst = 32;
    // Both ends belong to the hole, so it covers 32 bytes. Loops run up to and including HoleLast,
    // and iterator ranges need HoleLast + 1.
    static constexpr int HoleLast = 63;

    void SetUp() override
    {
        installation.AddModule(SimModule(XRL4B, {0x10}, 0x1001, 256));
        sim::Module &dimmer = installation.AddModule(SimModule(XDV4, {0x21}, 0x2002, 128));
        dimmer.dumpHoles = {{HoleFirst, HoleLast}};
        // The value differs from the 0xFF that the read test expects here, so a hole byte that did
        // get across would be noticed.
        for (int a = HoleFirst; a <= HoleLast; ++a)
            dimmer.memory[static_cast<size_t>(a)] = 0x5A; // never transferred
        sim::Module &thermostat = installation.AddModule(SimModule(XTM1, {0x2B, 0x2C}, 0x3003, 64));
        thermostat.answersSubtype = true;
        // A temperature sensor's type answer: zone, serial number, build.
        thermostat.typeAnswer = sim::Bytes{0xFF, thermostat.type, 0x00, 0x30, 0x03, 0x00,
                                           static_cast<std::uint8_t>(thermostat.build >> 8),
                                           static_cast<std::uint8_t>(thermostat.build & 0xFF)};

        engine.MemorySizes = {{XRL4B, 256}, {XDV4, 128}, {XTM1, 64}};
        std::set<int> hole;
        for (int a = HoleFirst; a <= HoleLast; ++a)
            hole.insert(a);
        // The engine side gets the same hole as the simulated dimmer. If the two differed, the
        // engine would wait for bytes that the dump leaves out, or skip bytes that it sends.
        engine.Holes[XDV4] = hole;
    }

    // Puts a transport to the installation into Engine's wrapper and waits
    // until it is up. Requests leave 1 ms apart on the serial line.
    void Connect(TBrindo &e)
    {
        link = std::make_unique<sim::EngineLink>(installation, GetParam());
        ASSERT_TRUE(link->Connect(e)) << link->Error().toStdString();
    }

    // The engine's modules as the installation's, by main address.
    TEngineTestModule *AddKnownModules()
    {
        // Builds one engine module for each simulated one, in the same order, and hands it over to
        // the engine. The relay was added first in SetUp, so the returned module 0 is the relay.
        for (const sim::Module &m : installation.Modules()) {
            auto module = std::make_unique<TEngineTestModule>(static_cast<TModuleType>(m.type - 1),
                                                              engine.MemorySizes[m.type - 1]);
            module->SetMainAddress(m.MainAddress());
            module->SetSerial(m.serial);
            module->Holes = engine.Holes[m.type - 1];
            engine.Add(std::move(module));
        }
        return engine.ModuleAt(0);
    }

    // Runs one transfer to its end; the events it fired.
    QStringList Run(TModule &module, const std::function<void()> &start, int timeoutMs = 10000)
    {
        // The link is attached before start() runs, so the started event cannot be missed. The
        // handlers capture the local list by reference, which is why the link is removed before
        // the function returns. Callers compare the whole list, so a repeated or additional event
        // fails the test as well.
        QStringList events;
        TModuleLink link;
        link.OnTransferStarted = [&](TModule *, const TTransfer &) { events << QStringLiteral("started"); };
        link.OnTransferFailed = [&](TModule *) { events << QStringLiteral("failed"); };
        link.OnTransferFinished = [&](TModule *) { events << QStringLiteral("finished"); };
        module.AddLink(&link);
        start();
        const bool ended = SpinUntil(
            [&] { return events.contains(QStringLiteral("failed")) || events.contains(QStringLiteral("finished")); },
            timeoutMs);
        // Late answers must not end it a second time.
        SpinUntil([] { return false; }, 30);
        module.RemoveLink(&link);
        EXPECT_TRUE(ended) << "transfer did not end";
        return events;
    }

    // Copies the engine's image into the byte type of the simulator, so that the two memories can
    // be compared directly.
    static sim::Bytes Image(const TModule &module)
    {
        return sim::Bytes(module.Memory().GetMemory().begin(), module.Memory().GetMemory().end());
    }

    // The result is dereferenced unchecked, so the address must belong to a module added in SetUp.
    sim::Module &SimAt(std::uint8_t address) { return *installation.ModuleAt(address); }

    // Memory requests the installation received, as (command, address).
    std::vector<std::pair<int, int>> MemoryRequests(std::uint8_t moduleAddress) const
    {
        std::vector<std::pair<int, int>> requests;
        for (const sim::LoggedFrame &f : installation.Received()) {
            if (f.frame.address != moduleAddress || f.frame.data.empty())
                continue;
            const auto &d = f.frame.data;
            // The address follows the command with its high byte first: C9 00 80 gives (0xC9,
            // 128). A frame with fewer than three data bytes has no address and is listed with -1.
            requests.emplace_back(d[0], d.size() >= 3 ? d[1] * 256 + d[2] : -1);
        }
        return requests;
    }

    // The scans below set the notation; it comes back after the test.
    TScopedDecimalAddresses notation;
    // Members are destroyed in reverse order: the engine goes first, then the link, and only then
    // the installation that the link was built on.
    sim::Installation installation;
    std::unique_ptr<sim::EngineLink> link;
    TTestEngine engine;
};

TEST_P(BusRoad, ScanInBothNotationsDetectsEveryModule)
{
    // The plain engine: detection through the module factory.
    TBrindo project;
    Connect(project);
    int finished = 0;
    TProjectLink link;
    link.OnScanFinished = [&](TBrindo *) { ++finished; };
    project.AddProjectLink(&link);
    // Scan requests are the remote frames without data; their addresses are collected in the order
    // in which the installation received them.
    auto scanned = [&] {
        std::vector<int> addresses;
        for (const sim::LoggedFrame &f : installation.Received())
            if (f.frame.rtr && f.frame.data.empty())
                addresses.push_back(f.frame.address);
        return addresses;
    };
    auto allDetected = [&] {
        return project.Modules().GetCount() == 3 && !project.GetHasUndetectedModules();
    };

    // With decimal notation the scan is expected to run straight up from 0 to 63.
    notation.Set(true);
    project.Scan(0, 0x3F);
    // The finished event follows the last write; the installation reads it a little later.
    ASSERT_TRUE(SpinUntil([&] { return finished == 1 && allDetected() && scanned().size() >= 64; }));
    std::vector<int> ascending;
    for (int a = 0; a <= 0x3F; ++a)
        ascending.push_back(a);
    EXPECT_EQ(scanned(), ascending);
    for (const sim::Module &m : installation.Modules()) {
        const TModule *module = project.Modules().FindByAddress(m.MainAddress());
        ASSERT_NE(module, nullptr) << int(m.MainAddress());
        EXPECT_EQ(module->GetTypeId() + 1, m.type);
        EXPECT_EQ(module->GetSerial(), m.serial);
        EXPECT_EQ(module->GetBuild(), m.build);
        EXPECT_EQ(module->GetCaption(), ModuleInfos[module->GetTypeId()].GetName());
    }

    // Without clearing the log, the 64 requests of the first scan would already satisfy the size
    // condition below. The finished counter runs on, so the second scan is awaited with 2.
    installation.ClearLogs();
    project.Modules().ResetDetected();
    notation.Set(false);
    project.Scan(0, 0x3F);
    ASSERT_TRUE(SpinUntil([&] { return finished == 2 && allDetected() && scanned().size() >= 64; }));
    std::vector<int> digitsFirst;
    // With hexadecimal notation the addresses made of digits alone come first: 00 to 09, 10 to 19,
    // up to 39. Those with a letter follow, 0A to 0F up to 3A to 3F. That is 40 + 24 = 64
    // addresses.
    for (int high = 0; high < 4; ++high)
        for (int low = 0; low <= 9; ++low)
            digitsFirst.push_back(high * 16 + low);
    for (int high = 0; high < 4; ++high)
        for (int low = 10; low <= 15; ++low)
            digitsFirst.push_back(high * 16 + low);
    EXPECT_EQ(scanned(), digitsFirst);
    EXPECT_EQ(project.Modules().GetCount(), 3) << "known modules are found again, not added";
    // The link is declared after the project and so is destroyed before it; it has to be detached
    // while both still exist.
    project.RemoveProjectLink(&link);
}

TEST_P(BusRoad, WholeMemoryReadMatchesTheInstallation)
{
    Connect(engine);
    engine.SetTransferInterval(500);
    AddKnownModules();
    ASSERT_EQ(engine.Modules().GetCount(), 3);
    for (TModule *module : engine.Modules()) {
        EXPECT_EQ(Run(*module, [&] { module->ReadMemory(); }), (QStringList{"started", "finished"}));
        sim::Bytes expected = SimAt(module->GetMainAddress()).memory;
        // The installation holds 0x5A in the hole, but the image has 0xFF there, since those bytes
        // do not come with the dump.
        if (module->GetTypeId() == XDV4)
            std::fill(expected.begin() + HoleFirst, expected.begin() + HoleLast + 1, 0xFF);
        EXPECT_EQ(Image(*module), expected) << module->GetCaption().toStdString();
        EXPECT_EQ(static_cast<TEngineTestModule *>(module)->Decodes, 1);
    }
    EXPECT_EQ(installation.DumpRequests(), 3);
    // The -1 shows that the 0xCB request carries no address: it asks for the whole memory at once.
    EXPECT_EQ(MemoryRequests(0x10), (std::vector<std::pair<int, int>>{{0xCB, -1}})) << "one request for 256 bytes";
}

TEST_P(BusRoad, DumpStoppedHalfwayResumesWithBlocks)
{
    Connect(engine);
    engine.SetTransferInterval(300);
    TEngineTestModule *relay = AddKnownModules();
    installation.GetFaults().dumpStopAfter = 32; // 128 of 256 bytes
    EXPECT_EQ(Run(*relay, [&] { relay->ReadMemory(); }), (QStringList{"started", "finished"}));
    EXPECT_EQ(Image(*relay), SimAt(0x10).memory);
    const auto requests = MemoryRequests(0x10);
    // An answer holds 4 bytes, so 32 answers bring 128. The other 128 need 32 block requests after
    // the one dump request. More are accepted, because a block may be asked for again.
    ASSERT_GE(requests.size(), 1u + 32u);
    EXPECT_EQ(installation.DumpRequests(), 1);
    EXPECT_EQ(requests[1], std::make_pair(0xC9, 128)) << "blocks from the first missing byte";
    EXPECT_TRUE(std::all_of(requests.begin() + 1, requests.end(), [](const auto &r) { return r.first == 0xC9; }));
}

TEST_P(BusRoad, SixDroppedAnswersFailTheTransfer)
{
    Connect(engine);
    engine.SetTransferInterval(40);
    TEngineTestModule *relay = AddKnownModules();
    const sim::Bytes before = Image(*relay);
    // Six answers in a row are lost, from the third on. The two before them bring 2 * 4 = 8 bytes,
    // which is where the comparisons below split the image.
    installation.GetFaults().dropAnswers = {3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Run(*relay, [&] { relay->ReadMemoryRange(0, 63); }), (QStringList{"started", "failed"}));
    const sim::Bytes image = Image(*relay);
    const sim::Bytes &memory = SimAt(0x10).memory;
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 8, memory.begin())) << "the bytes read are kept";
    EXPECT_TRUE(std::equal(image.begin() + 8, image.end(), before.begin() + 8)) << "nothing else changed";
    EXPECT_FALSE(relay->Transfer().Active);
    // A failed read must not be decoded, because the image is then a mix of new and old bytes.
    EXPECT_EQ(relay->Decodes, 0);
}

TEST_P(BusRoad, WriteOfChangesLeavesTheInstallationEqualToTheImage)
{
    Connect(engine);
    engine.SetTransferInterval(500);
    TEngineTestModule *relay = AddKnownModules();
    ASSERT_EQ(Run(*relay, [&] { relay->ReadMemory(); }), (QStringList{"started", "finished"}));
    // The snapshot is the state that changes are measured against. It is taken right after a full
    // read, when image and installation agree; otherwise writing only the changes could not make
    // them equal.
    relay->Memory().TakeSnapshot();
    installation.ClearLogs();
    // A lone byte, a run long enough for blocks, and the last byte.
    relay->Memory().SetByte(5, 0x00);
    // The cast keeps the low byte: 0xC0 + 100 is 292 and gives 0x24, and the run goes on up to
    // 0x2D.
    for (int a = 100; a < 110; ++a)
        relay->Memory().SetByte(a, static_cast<std::uint8_t>(0xC0 + a));
    relay->Memory().SetByte(255, 0x42);
    relay->SetOnlyWriteChanges(true);
    EXPECT_EQ(Run(*relay, [&] { relay->WriteMemory(); }), (QStringList{"started", "finished"}));
    EXPECT_EQ(SimAt(0x10).memory, Image(*relay));
    int writes = 0;
    for (const auto &[command, address] : MemoryRequests(0x10))
        if (command == 0xFC || command == 0xCA)
            ++writes;
    // Twelve bytes differ at most. Sent one by one they could take twelve commands, so the limit
    // of six holds only if the run of ten goes out in blocks.
    EXPECT_LE(writes, 6) << "only the changed bytes go out";
}

TEST_P(BusRoad, WrongReadBackFailsTheWrite)
{
    Connect(engine);
    engine.SetTransferInterval(40);
    TEngineTestModule *relay = AddKnownModules();
    relay->Memory().TakeSnapshot();
    relay->Memory().SetByte(7, 0x77);
    relay->Memory().SetByte(20, 0x20);
    // Byte 7 comes before byte 20 in the write, so its failed check has to end the transfer before
    // byte 20 is sent.
    installation.GetFaults().badWrites = {7};
    relay->SetOnlyWriteChanges(true);
    EXPECT_EQ(Run(*relay, [&] { relay->WriteMemory(); }), (QStringList{"started", "failed"}));
    EXPECT_NE(SimAt(0x10).memory[20], 0x20) << "the write stopped at the byte that did not take";
}

TEST_P(BusRoad, PulledLinkFailsTheTransferCleanly)
{
    Connect(engine);
    engine.SetTransferInterval(40);
    TEngineTestModule *relay = AddKnownModules();
    // Fills the image with one marker value, so that the bytes the broken transfer never reached
    // can be told from those it read.
    for (int a = 0; a < 256; ++a)
        relay->Memory().SetByte(a, 0xEE);
    relay->Memory().TakeSnapshot();
    installation.GetFaults().killAfterAnswers = 20; // 80 bytes in
    EXPECT_EQ(Run(*relay, [&] { relay->ReadMemory(); }), (QStringList{"started", "failed"}));
    EXPECT_FALSE(engine.GetOnline());
    const sim::Bytes image = Image(*relay);
    const sim::Bytes &memory = SimAt(0x10).memory;
    // What was still on its way when the link died is lost with it.
    const int current = relay->Transfer().Current;
    EXPECT_GE(current, 0);
    // Twenty answers of 4 bytes bring at most 80. Current marks the border: bytes below it match
    // the installation, bytes from it on still hold the marker.
    EXPECT_LE(current, 80);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + current, memory.begin()));
    EXPECT_TRUE(std::all_of(image.begin() + current, image.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_EQ(relay->Decodes, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, BusRoad, ::testing::Values(TLinkKind::Pty, TLinkKind::Tcp, TLinkKind::InProcess),
                         LinkName);

} // namespace

} // namespace
} // namespace bus_road_test
