// The bootloader component against the simulated installation over a real
// pseudo-terminal, with real timers whose intervals are shortened: whole
// runs for block and word processors and for a module with two processors,
// refusals before anything is written, runs cut and taken up again, and the
// module's odd answers.
#include "firmware/Bootloader.h"

#include "BootTesting.h"
#include "core/Module.h"
#include "support/ExceptionText.h"

#include <QPointer>

namespace bootloader_test {

using sim::Bytes;

constexpr std::uint8_t Address = 0x31;

// A small image: Ranges filled with a pattern of Seed, the build where the
// processor keeps it inside its program.
std::unique_ptr<TFirmware> MakeImage(TModuleType type, std::uint16_t processor,
                                     std::vector<std::pair<int, int>> ranges, int build, int variant = -1,
                                     int seed = 1)
{
    auto data = std::make_unique<TProgramData>();
    auto write = std::make_unique<TMemoryRanges>();
    std::map<int, std::uint8_t> bytes;
    for (const auto &[first, last] : ranges) {
        write->Add(first, last);
        for (int a = first; a <= last; ++a)
            bytes[a] = static_cast<std::uint8_t>((a * 7 + seed * 31 + (a >> 8)) & 0xFF);
    }
    if (processor == 0xE059) {
        bytes[0x1F80B] = static_cast<std::uint8_t>(build >> 8);
        bytes[0x1F80A] = static_cast<std::uint8_t>(build);
    } else if (processor == 0x4204 || processor == 0x4004 || processor == 0x4504) {
        bytes[0x101E] = static_cast<std::uint8_t>(build >> 8);
        bytes[0x101F] = static_cast<std::uint8_t>(build);
    }
    for (const auto &[a, v] : bytes)
        data->Add(a, v);
    data->Relocate(0);
    return std::make_unique<TFirmware>(QStringLiteral("TEST"), type, build, processor, std::move(data),
                                       std::move(write), variant);
}

// What a run reported.
struct Record
{
    std::vector<int> progress;
    std::vector<int> maxima;
    std::vector<int> numbers;
    std::vector<TAbortReason> aborts;
    int enters = 0;
    int exits = 0;
    bool ended() const { return exits + static_cast<int>(aborts.size()) > 0; }
};

class Bootloader : public ::testing::Test
{
protected:
    static TBootloaderTimings Short()
    {
        TBootloaderTimings t;
        t.Response = 600;
        t.Retry = 150;
        t.Reboot = 120;
        t.Rate = 100;
        t.Pause = 60;
        t.StartedLimit = 30000;
        return t;
    }

    // The project's module and its twin with Processors, online.
    TModule *Prepare(TModuleType type, std::vector<sim::BootProcessor> processors)
    {
        simModule = &rig.AddSimModule(type, Address, std::move(processors));
        module = rig.AddModule(type, Address);
        rig.Connect();
        return module;
    }

    std::unique_ptr<TBootloader> MakeLoader(Record &record, std::initializer_list<TFirmware *> images)
    {
        auto loader = std::make_unique<TBootloader>();
        loader->SetTimings(Short());
        loader->SetModule(module);
        for (TFirmware *image : images)
            loader->Firmwares().Add(image);
        loader->OnTotalProgress = [&record](TBootloader *, int, int number, int current, int max) {
            record.progress.push_back(current);
            record.maxima.push_back(max);
            record.numbers.push_back(number);
        };
        loader->OnEnter = [&record](TBootloader *) { ++record.enters; };
        loader->OnExit = [&record](TBootloader *) { ++record.exits; };
        loader->OnAbort = [&record](TBootloader *, TAbortReason reason) { record.aborts.push_back(reason); };
        return loader;
    }

    sim::Bootloader &boot() { return *simModule->bootloader; }

    // The installation's flash of processor Index equals Image over its
    // write ranges.
    void ExpectFlashHolds(const TFirmware &image, size_t index = 0)
    {
        const sim::BootProcessor &p = boot().processors.at(index);
        int differences = 0;
        for (int r = 0; r < image.WriteRanges().GetCount(); ++r) {
            const TMemoryRange &range = image.WriteRanges().GetItem(r);
            for (int a = range.First; a <= range.Last; ++a)
                differences += p.FlashAt(static_cast<std::uint32_t>(a)) != image.ProgramData().GetByte(a);
        }
        EXPECT_EQ(differences, 0);
        for (int k = 0; k < image.GetBuildPacketCount(); ++k) {
            const auto packet = image.GetBuildPacket(k);
            const std::uint32_t at = (std::uint32_t{packet[1]} << 16) | (std::uint32_t{packet[2]} << 8) | packet[3];
            for (std::uint32_t i = 0; i < 4; ++i)
                EXPECT_EQ(p.FlashAt(at + i), packet[4 + i]) << "build packet " << k << " byte " << i;
        }
    }

    static void ExpectRising(const Record &record, int max)
    {
        ASSERT_FALSE(record.progress.empty());
        EXPECT_TRUE(std::is_sorted(record.progress.begin(), record.progress.end()));
        EXPECT_EQ(record.progress.back(), max);
        for (int m : record.maxima)
            EXPECT_EQ(m, max);
    }

    // Bootloader data frames (0x66) the installation heard, as addresses.
    std::vector<int> WriteAddresses() const
    {
        std::vector<int> addresses;
        for (const Bytes &d : rig.HeardAt(Address, {0x66}))
            if (d.size() >= 4) {
                const Bytes plain = sim::BootTransform(d);
                addresses.push_back((plain[1] << 16) | (plain[2] << 8) | plain[3]);
            }
        return addresses;
    }

    BootRig rig;
    sim::Module *simModule = nullptr;
    TModule *module = nullptr;
};

sim::BootProcessor WithRanges(sim::BootProcessor p, std::vector<std::pair<int, int>> ranges)
{
    for (const auto &[first, last] : ranges)
        p.writeRanges.emplace_back(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
    return p;
}

TEST_F(Bootloader, BlockProcessorRunWritesTheImageAndItsBuild)
{
    const std::vector<std::pair<int, int>> ranges{{0x800, 0x8FF}};
    auto image = MakeImage(XRL1C, 0x6047, ranges, 0x1422);
    // The module reports spare high bits in its processor id.
    sim::BootProcessor p = WithRanges(sim::ProcessorOf(0x6047), ranges);
    p.id = 0xE047;
    Prepare(XRL1C, {p});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    EXPECT_TRUE(loader->GetInProgress());
    EXPECT_EQ(loader->GetMaxProgress(), 0xFF);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.exits, 1);
    EXPECT_TRUE(record.aborts.empty());
    EXPECT_EQ(record.enters, 1);
    EXPECT_FALSE(loader->GetInProgress());
    ExpectFlashHolds(*image);
    ExpectRising(record, 0xFF);
    EXPECT_EQ(simModule->build, 0x1422);
    EXPECT_FALSE(boot().inBoot);
    EXPECT_EQ(boot().reboots, 1);
    // Enter, acknowledge with the image's processor, writes, build packet, exit.
    const std::vector<Bytes> control = rig.HeardAt(Address, {0x60, 0x62, 0x63, 0x64});
    const std::uint8_t type = ModuleTypeToBusByte(XRL1C);
    EXPECT_EQ(control, (std::vector<Bytes>{{0x60}, {0x62, type, 0x01, 0x02, 0x47, 0x60}, {0x64}}));
    std::vector<int> expected;
    for (int a = 0x800; a <= 0x8FF; a += 4)
        expected.push_back(a);
    expected.push_back(0x200004);
    EXPECT_EQ(WriteAddresses(), expected);
}

TEST_F(Bootloader, WordProcessorRunWritesEveryRange)
{
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x10FF}, {0x3000, 0x307F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.exits, 1);
    ExpectFlashHolds(*image);
    ExpectRising(record, 0xFF + 0x7F);
    EXPECT_EQ(simModule->build, 0x1948);
    EXPECT_TRUE(rig.installation().Sent().end()
                == std::find_if(rig.installation().Sent().begin(), rig.installation().Sent().end(),
                                [](const sim::LoggedFrame &f) { return !f.frame.data.empty() && f.frame.data[0] == 0x67; }));
}

TEST_F(Bootloader, TwoProcessorsAreWrittenInTurnWithOneExit)
{
    const std::vector<std::pair<int, int>> mainRanges{{0x800, 0x87F}, {0x1F800, 0x1F80B}};
    const std::vector<std::pair<int, int>> secondRanges{{0x800, 0x8BF}};
    auto first = MakeImage(XAI4, 0xE059, mainRanges, 0x1950, 0, 1);
    auto second = MakeImage(XAI4, 0x6061, secondRanges, 0x1818, 1, 2);
    Prepare(XAI4, {WithRanges(sim::ProcessorOf(0xE059, 0), mainRanges), WithRanges(sim::ProcessorOf(0x6061, 1), secondRanges)});
    Record record;
    auto loader = MakeLoader(record, {first.get(), second.get()});
    std::vector<qint64> exitsSent;
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 30000));
    EXPECT_EQ(record.exits, 1);
    EXPECT_EQ(record.enters, 2);
    ExpectFlashHolds(*first, 0);
    ExpectFlashHolds(*second, 1);
    const int max = 0x7F + 0xB + 0xBF;
    ExpectRising(record, max);
    EXPECT_EQ(record.numbers.front(), 1);
    EXPECT_EQ(record.numbers.back(), 2);
    // Each image enters and leaves with its variant; the second enters only
    // after the reboot pause behind the first's exit.
    const std::vector<Bytes> control = rig.HeardAt(Address, {0x60, 0x64});
    EXPECT_EQ(control, (std::vector<Bytes>{{0x60, 0x00}, {0x64, 0x00}, {0x60, 0x01}, {0x64, 0x01}}));
    qint64 exitAt = -1, enterAt = -1;
    for (const sim::LoggedFrame &f : rig.HeardFrames(Address)) {
        if (f.frame.data == Bytes{0x64, 0x00})
            exitAt = f.atMs;
        if (f.frame.data == Bytes{0x60, 0x01})
            enterAt = f.atMs;
    }
    EXPECT_GE(enterAt - exitAt, Short().Reboot - 20);
    EXPECT_EQ(boot().reboots, 2);
    EXPECT_EQ(simModule->build, 0x1950);
}

TEST_F(Bootloader, AnImageOfAnotherTypeIsRefusedAtBegin)
{
    auto image = MakeImage(XRL4, 0x6047, {{0x800, 0x83F}}, 0x1422);
    Prepare(XRL1C, {sim::ProcessorOf(0x6047)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    EXPECT_EQ(ExceptionText([&] { loader->Begin(); }), QStringLiteral("Incompatible firmware"));
    EXPECT_FALSE(loader->GetInProgress());
    sim::SpinUntil([] { return false; }, 400);
    EXPECT_TRUE(rig.HeardAt(Address).empty());
}

struct MismatchCase
{
    const char *name;
    TModuleType type;
    std::uint16_t processor;
    std::optional<std::uint8_t> infoType;
    std::optional<std::uint16_t> infoProcessor;
};

void PrintTo(const MismatchCase &c, std::ostream *os) { *os << c.name; }

class BootloaderMismatch : public Bootloader, public ::testing::WithParamInterface<MismatchCase>
{
};

TEST_P(BootloaderMismatch, AbortsBeforeWritingAnything)
{
    const MismatchCase &c = GetParam();
    auto image = MakeImage(c.type, c.processor, {{0x800, 0x83F}}, 0x1422);
    Prepare(c.type, {sim::ProcessorOf(c.processor)});
    boot().faults.infoType = GetParam().infoType;
    boot().faults.infoProcessor = GetParam().infoProcessor;
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 5000));
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTypeMismatch});
    ASSERT_TRUE(sim::SpinUntil([&] { return rig.HeardAt(Address, {0x63}).size() == 1; }, 3000));
    sim::SpinUntil([] { return false; }, 300);
    EXPECT_EQ(rig.HeardAt(Address, {0x60, 0x62, 0x63, 0x66}), (std::vector<Bytes>{{0x60}, {0x63}}));
    EXPECT_FALSE(boot().inBoot);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootloaderMismatch,
    ::testing::Values(MismatchCase{"AnotherType", XRL1C, 0x6047, ModuleTypeToBusByte(XRL4), std::nullopt},
                      MismatchCase{"AnotherProcessor", XRL1C, 0x6047, std::nullopt, std::uint16_t{0x6061}},
                      // 0x2B30 is compared unmasked: spare bits make it another.
                      MismatchCase{"SpareBitsOfAnUnmaskedProcessor", XMS1, 0x2B30, std::nullopt, std::uint16_t{0x6B30}}),
    [](const ::testing::TestParamInfo<MismatchCase> &info) { return std::string(info.param.name); });

} // namespace bootloader_test
