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

// Both twins sit at this address. BootRig derives their serial from it, 0x2000 + 0x31 = 0x2031 on
// either side, so the project's module and the simulated one agree without being told.
constexpr std::uint8_t Address = 0x31;

// A small image: Ranges filled with a pattern of Seed, the build where the
// processor keeps it inside its program.
std::unique_ptr<TFirmware> MakeImage(TModuleType type, std::uint16_t processor,
                                     std::vector<std::pair<int, int>> ranges, int build, int variant = -1,
                                     int seed = 1)
{
    auto data = std::make_unique<TProgramData>();
    auto write = std::make_unique<TMemoryRanges>();
    // The map lets the build bytes below replace pattern bytes at the same address, and hands each
    // address to the program data once, in rising order.
    std::map<int, std::uint8_t> bytes;
    for (const auto &[first, last] : ranges) {
        write->Add(first, last);
        // Seed and address both go into the value, so bytes in the wrong place or from the wrong
        // image show up. With seed 1, 0x800 gives 14336 + 31 + 8, low byte 0x27. Without the a >>
        // 8 term 0x900 would give the same byte as 0x800; with it the result is 0x28. Seed 2 gives
        // 0x46 at 0x800.
        for (int a = first; a <= last; ++a)
            bytes[a] = static_cast<std::uint8_t>((a * 7 + seed * 31 + (a >> 8)) & 0xFF);
    }
    // This processor keeps the build low byte first: 0x1950 puts 0x50 at 0x1F80A and 0x19 at
    // 0x1F80B. The bytes are added even if no range covers them. They reach the module only when a
    // write range does, which is why some tests add the range 0x1F800 to 0x1F80B.
    if (processor == 0xE059) {
        bytes[0x1F80B] = static_cast<std::uint8_t>(build >> 8);
        bytes[0x1F80A] = static_cast<std::uint8_t>(build);
    } else if (processor == 0x4204 || processor == 0x4004 || processor == 0x4504) {
        // Here the high byte comes first: 0x1948 puts 0x19 at 0x101E and 0x48 at 0x101F. A
        // processor named in neither branch gets no build bytes in its program; for 0x6047 and
        // 0x6061 the build travels in a build packet instead.
        bytes[0x101E] = static_cast<std::uint8_t>(build >> 8);
        bytes[0x101F] = static_cast<std::uint8_t>(build);
    }
    for (const auto &[a, v] : bytes)
        data->Add(a, v);
    data->Relocate(0);
    // The image takes over both containers. A variant of -1 means none: such an image enters and
    // leaves with the bare commands 0x60 and 0x64, while variant 1 sends 0x60 0x01 and 0x64 0x01.
    return std::make_unique<TFirmware>(QStringLiteral("TEST"), type, build, processor, std::move(data),
                                       std::move(write), variant);
}

// What a run reported.
struct Record
{
    // progress, maxima and numbers grow together, one entry for each progress event, so equal
    // indexes belong to the same event.
    std::vector<int> progress;
    std::vector<int> maxima;
    std::vector<int> numbers;
    std::vector<TAbortReason> aborts;
    // Counted once for each image the module accepted, so a run of two images ends with two enters
    // but a single exit.
    int enters = 0;
    int exits = 0;
    // True after either end event, which makes it the condition the tests spin on. A cancelled run
    // fires neither event and stays not ended.
    bool ended() const { return exits + static_cast<int>(aborts.size()) > 0; }
};

// Joins a loader to a pair of modules on a live line. A test calls Prepare first, then MakeLoader,
// then Begin, and spins until the record has ended; afterwards it compares the simulated flash and
// the frames heard. Images and the record are declared before the loader, because the loader
// borrows the images and its events write into the record.
class Bootloader : public ::testing::Test
{
protected:
    static TBootloaderTimings Short()
    {
        // Milliseconds, short enough for whole runs in a test yet far enough apart to tell the
        // waits from each other. StartedLimit can stand at 30000 because the test that crosses it
        // drives its own tick clock. A silent module costs Response plus two Retry, 600 + 300 =
        // 900 ms, before the run gives up.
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
        // The simulated twin and the project's module both exist before the line comes up. The
        // fixture holds one pair, so a test prepares once.
        simModule = &rig.AddSimModule(type, Address, std::move(processors));
        module = rig.AddModule(type, Address);
        rig.Connect();
        return module;
    }

    // Wires a loader to record and queues the images in the order given, without starting it, so
    // that a test can still change timings or events before Begin. The images stay the caller's:
    // the test of cut runs gives the same one to a second loader.
    std::unique_ptr<TBootloader> MakeLoader(Record &record, std::initializer_list<TFirmware *> images)
    {
        auto loader = std::make_unique<TBootloader>();
        loader->SetTimings(Short());
        loader->SetModule(module);
        for (TFirmware *image : images)
            loader->Firmwares().Add(image);
        // The unnamed integer is the transfer rate, which the rate test reads with a handler of
        // its own. The handlers hold record by reference, so it has to outlive the loader.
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

    // Needs Prepare to have run with at least one processor: BootRig gives a module no bootloader
    // when the list is empty, and there would be nothing to dereference.
    sim::Bootloader &boot() { return *simModule->bootloader; }

    // The installation's flash of processor Index equals Image over its
    // write ranges.
    void ExpectFlashHolds(const TFirmware &image, size_t index = 0)
    {
        // index counts the processors as given to Prepare, so tests list images and processors in
        // the same order. An index past the end throws instead of comparing against the wrong
        // flash.
        const sim::BootProcessor &p = boot().processors.at(index);
        // Mismatches are summed and checked once, so a failed run reports one number instead of
        // hundreds of lines.
        int differences = 0;
        for (int r = 0; r < image.WriteRanges().GetCount(); ++r) {
            const TMemoryRange &range = image.WriteRanges().GetItem(r);
            for (int a = range.First; a <= range.Last; ++a)
                differences += p.FlashAt(static_cast<std::uint32_t>(a)) != image.ProgramData().GetByte(a);
        }
        EXPECT_EQ(differences, 0);
        // A build packet holds a command byte, three address bytes with the high one first, then
        // four data bytes: 0x20 0x00 0x04 is address 0x200004. These addresses lie outside the
        // write ranges, so the loop above does not cover them. An image that keeps its build
        // inside the program may have no packet, and the loop then does nothing.
        for (int k = 0; k < image.GetBuildPacketCount(); ++k) {
            const auto packet = image.GetBuildPacket(k);
            const std::uint32_t at = (std::uint32_t{packet[1]} << 16) | (std::uint32_t{packet[2]} << 8) | packet[3];
            for (std::uint32_t i = 0; i < 4; ++i)
                EXPECT_EQ(p.FlashAt(at + i), packet[4 + i]) << "build packet " << k << " byte " << i;
        }
    }

    static void ExpectRising(const Record &record, int max)
    {
        // Must stop here on an empty record, as back() below needs an element. Equal neighbours
        // pass the sort check, so a repeated write that brings no progress is allowed.
        ASSERT_FALSE(record.progress.empty());
        EXPECT_TRUE(std::is_sorted(record.progress.begin(), record.progress.end()));
        EXPECT_EQ(record.progress.back(), max);
        for (int m : record.maxima)
            EXPECT_EQ(m, max);
    }

    // Bootloader data frames (0x66) the installation heard, as addresses.
    std::vector<int> WriteAddresses() const
    {
        // Order and repeats are kept, since the tests of rewrites tell a repeated word by its
        // second appearance. A frame of fewer than four bytes has no full address and is left out.
        std::vector<int> addresses;
        for (const Bytes &d : rig.HeardAt(Address, {0x66}))
            if (d.size() >= 4) {
                // The tests use the one transform both ways, on plain echoes before they are sent
                // and here on frames as heard, so they depend on it undoing itself. The address
                // follows the command byte, high byte first.
                const Bytes plain = sim::BootTransform(d);
                addresses.push_back((plain[1] << 16) | (plain[2] << 8) | plain[3]);
            }
        return addresses;
    }

    // Lives in the fixture and so outlasts the locals of a test body: a loader is gone before the
    // engine and the line it works on.
    BootRig rig;
    // Both pointers are borrowed from what rig holds and are null until Prepare, so boot() and
    // MakeLoader cannot be used before it.
    sim::Module *simModule = nullptr;
    TModule *module = nullptr;
};

sim::BootProcessor WithRanges(sim::BootProcessor p, std::vector<std::pair<int, int>> ranges)
{
    // Appends to whatever ranges the processor came with, on the copy passed by value; the
    // caller's processor is unchanged.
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
    // 0xE047 and 0x6047 differ in bit 15 alone, and the run must go on. The acknowledgement
    // expected below carries the image's 0x6047, low byte first as 0x47 0x60, and not the id the
    // module reported.
    p.id = 0xE047;
    Prepare(XRL1C, {p});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    // The state and the maximum are known as soon as Begin returns, before the module has answered
    // anything.
    EXPECT_TRUE(loader->GetInProgress());
    // The maximum is last minus first, 0x8FF - 0x800 = 0xFF, one less than the number of bytes.
    // With several ranges each contributes its own difference.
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
    // Four bytes go into each frame, so 0x100 bytes make 64 writes, from 0x800 to 0x8FC.
    for (int a = 0x800; a <= 0x8FF; a += 4)
        expected.push_back(a);
    // The build packet comes last, after the whole image, so a module whose run was cut does not
    // yet carry the new build.
    expected.push_back(0x200004);
    EXPECT_EQ(WriteAddresses(), expected);
}

TEST_F(Bootloader, WordProcessorRunWritesEveryRange)
{
    // The first range covers 0x101E and 0x101F, where this processor keeps its build, so the build
    // arrives with the image itself.
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x10FF}, {0x3000, 0x307F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.exits, 1);
    ExpectFlashHolds(*image);
    // Progress runs on across the ranges and skips the gap between them: 0xFF + 0x7F = 0x17E.
    ExpectRising(record, 0xFF + 0x7F);
    EXPECT_EQ(simModule->build, 0x1948);
    // No frame sent by the installation starts with 0x67: a word processor confirms each write by
    // its echo and sends no read-back, unlike a block processor.
    EXPECT_TRUE(rig.installation().Sent().end()
                == std::find_if(rig.installation().Sent().begin(), rig.installation().Sent().end(),
                                [](const sim::LoggedFrame &f) { return !f.frame.data.empty() && f.frame.data[0] == 0x67; }));
}

TEST_F(Bootloader, TwoProcessorsAreWrittenInTurnWithOneExit)
{
    // The short second range is there for the build bytes at 0x1F80A and 0x1F80B, which this
    // processor holds in its program.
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
    // One scale spans both images, 127 + 11 + 191 = 329, so progress does not fall back when the
    // second image begins.
    const int max = 0x7F + 0xB + 0xBF;
    ExpectRising(record, max);
    EXPECT_EQ(record.numbers.front(), 1);
    EXPECT_EQ(record.numbers.back(), 2);
    // Each image enters and leaves with its variant; the second enters only
    // after the reboot pause behind the first's exit.
    const std::vector<Bytes> control = rig.HeardAt(Address, {0x60, 0x64});
    EXPECT_EQ(control, (std::vector<Bytes>{{0x60, 0x00}, {0x64, 0x00}, {0x60, 0x01}, {0x64, 0x01}}));
    // The comparison of control above has shown one frame of each kind, so both times get set from
    // the log and the -1 does not survive into the difference.
    qint64 exitAt = -1, enterAt = -1;
    for (const sim::LoggedFrame &f : rig.HeardFrames(Address)) {
        if (f.frame.data == Bytes{0x64, 0x00})
            exitAt = f.atMs;
        if (f.frame.data == Bytes{0x60, 0x01})
            enterAt = f.atMs;
    }
    // The 20 ms allow for jitter between the loader's timer and the log of the installation: with
    // Reboot at 120 the gap must be at least 100 ms.
    EXPECT_GE(enterAt - exitAt, Short().Reboot - 20);
    EXPECT_EQ(boot().reboots, 2);
    // The build the module reports is that of the first processor, 0x1950, and writing the second
    // image with 0x1818 must not replace it.
    EXPECT_EQ(simModule->build, 0x1950);
}

TEST_F(Bootloader, AnImageOfAnotherTypeIsRefusedAtBegin)
{
    // The processor matches and the type alone differs, so it must be the type check that refuses
    // the image.
    auto image = MakeImage(XRL4, 0x6047, {{0x800, 0x83F}}, 0x1422);
    Prepare(XRL1C, {sim::ProcessorOf(0x6047)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    EXPECT_EQ(ExceptionText([&] { loader->Begin(); }), QStringLiteral("Incompatible firmware"));
    EXPECT_FALSE(loader->GetInProgress());
    // A condition that is never true makes this a plain wait. 400 ms is well past the 120 ms
    // Reboot time, so an enter request sent despite the refusal would have arrived.
    sim::SpinUntil([] { return false; }, 400);
    EXPECT_TRUE(rig.HeardAt(Address).empty());
}

struct MismatchCase
{
    const char *name;
    TModuleType type;
    std::uint16_t processor;
    // An empty value lets the bootloader report its real one, so a case can falsify the type or
    // the processor separately.
    std::optional<std::uint8_t> infoType;
    std::optional<std::uint16_t> infoProcessor;
    bool fromZero = false; // the bootloader answers from address 0
};

// gtest finds this overload through the namespace of the type and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const MismatchCase &c, std::ostream *os) { *os << c.name; }

class BootloaderMismatch : public Bootloader, public ::testing::WithParamInterface<MismatchCase>
{
};

TEST_P(BootloaderMismatch, AbortsBeforeWritingAnything)
{
    const MismatchCase &c = GetParam();
    auto image = MakeImage(c.type, c.processor, {{0x800, 0x83F}}, 0x1422);
    Prepare(c.type, {sim::ProcessorOf(c.processor)});
    // Set after Prepare, because the bootloader does not exist earlier, and before Begin, so that
    // the first information answer is already false.
    boot().faults.infoType = GetParam().infoType;
    boot().faults.infoProcessor = GetParam().infoProcessor;
    boot().faults.fromAddressZero = c.fromZero;
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 5000));
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTypeMismatch});
    // The abort event can reach the test before the abort frame has crossed the line, so the frame
    // is awaited separately.
    ASSERT_TRUE(sim::SpinUntil([&] { return rig.HeardAt(Address, {0x63}).size() == 1; }, 3000));
    sim::SpinUntil([] { return false; }, 300);
    // 0x62 and 0x66 are in the filter to prove their absence: the module was neither acknowledged
    // nor written between the enter request and the abort.
    EXPECT_EQ(rig.HeardAt(Address, {0x60, 0x62, 0x63, 0x66}), (std::vector<Bytes>{{0x60}, {0x63}}));
    EXPECT_FALSE(boot().inBoot);
}

// gtest accepts names made of letters, digits and underscores, each used once in a suite; a new
// case has to keep to that.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootloaderMismatch,
    ::testing::Values(MismatchCase{"AnotherType", XRL1C, 0x6047, ModuleTypeToBusByte(XRL4), std::nullopt},
                      MismatchCase{"AnotherProcessor", XRL1C, 0x6047, std::nullopt, std::uint16_t{0x6061}},
                      // 0x2B30 is compared unmasked: spare bits make it another.
                      MismatchCase{"SpareBitsOfAnUnmaskedProcessor", XMS1, 0x2B30, std::nullopt, std::uint16_t{0x6B30}},
                      // Heard from address 0 as from the module's own.
                      MismatchCase{"AnotherTypeFromAddressZero", XRL1C, 0x6047, ModuleTypeToBusByte(XRL4), std::nullopt, true},
                      MismatchCase{"AnotherProcessorFromAddressZero", XEG1, 0x4204, std::nullopt, std::uint16_t{0x6047}, true}),
    [](const ::testing::TestParamInfo<MismatchCase> &info) { return std::string(info.param.name); });

// A bootloader that answers from address 0 (a module with no address of its
// own yet, or one whose bootloader does not use it) is heard as the module
// itself: the run is the one it would be with answers from its address.
struct ImageSpec
{
    std::uint16_t processor;
    // -1 for a processor without a variant; MakeImage and ProcessorOf receive the same value, so
    // both sides agree.
    int variant;
    std::vector<std::pair<int, int>> ranges;
    int build;
};

struct FromZeroCase
{
    const char *name;
    TModuleType type;
    // In queue order. The first image's build is the one the module is expected to report at the
    // end.
    std::vector<ImageSpec> images;
};

void PrintTo(const FromZeroCase &c, std::ostream *os) { *os << c.name; }

class BootloaderFromAddressZero : public Bootloader, public ::testing::WithParamInterface<FromZeroCase>
{
};

TEST_P(BootloaderFromAddressZero, UpgradesTheModule)
{
    const FromZeroCase &c = GetParam();
    std::vector<std::unique_ptr<TFirmware>> images;
    std::vector<sim::BootProcessor> processors;
    for (const ImageSpec &spec : c.images) {
        // The seed is taken from the size before the image is added, so the images get 1, 2 and so
        // on, and flash written with the wrong image is noticed.
        images.push_back(MakeImage(c.type, spec.processor, spec.ranges, spec.build, spec.variant,
                                   static_cast<int>(images.size()) + 1));
        processors.push_back(WithRanges(sim::ProcessorOf(spec.processor, spec.variant), spec.ranges));
    }
    Prepare(c.type, processors);
    boot().faults.fromAddressZero = true;
    Record record;
    // Starts with an empty queue, because the number of images comes from the case; they are added
    // one by one before Begin.
    auto loader = MakeLoader(record, {});
    for (const auto &image : images)
        loader->Firmwares().Add(image.get());
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 30000));
    EXPECT_TRUE(record.aborts.empty());
    EXPECT_EQ(record.exits, 1);
    EXPECT_EQ(record.enters, static_cast<int>(images.size()));
    for (size_t i = 0; i < images.size(); ++i)
        ExpectFlashHolds(*images[i], i);
    EXPECT_EQ(simModule->build, c.images.front().build);
    EXPECT_EQ(boot().reboots, static_cast<int>(images.size()));
    EXPECT_FALSE(boot().inBoot);
    // Enter, acknowledge, exit for each image, as from the module's address.
    std::vector<Bytes> expected;
    for (const auto &image : images) {
        // Gives the bare command for an image without a variant, and for variant 1 the command
        // followed by 0x01.
        const auto withVariant = [&image](std::uint8_t command) {
            Bytes d{command};
            if (image->HasVariant())
                d.push_back(static_cast<std::uint8_t>(image->GetVariant()));
            return d;
        };
        const std::uint16_t id = image->GetProcessorId();
        expected.push_back(withVariant(0x60));
        // The processor id goes low byte first: 0xE059 is sent as 0x59 0xE0.
        expected.push_back({0x62, ModuleTypeToBusByte(c.type), 0x01, 0x02, static_cast<std::uint8_t>(id),
                            static_cast<std::uint8_t>(id >> 8)});
        expected.push_back(withVariant(0x64));
    }
    EXPECT_EQ(rig.HeardAt(Address, {0x60, 0x62, 0x63, 0x64}), expected);
    // Every answer of the bootloader came from address 0.
    int bootAnswers = 0;
    for (const sim::LoggedFrame &f : rig.installation().Sent())
        if (!f.frame.data.empty() && f.frame.data[0] >= 0x61 && f.frame.data[0] <= 0x68) {
            ++bootAnswers;
            EXPECT_EQ(f.frame.address, 0);
        }
    // Guards the loop above, which would pass without checking anything if no bootloader answer
    // had been logged.
    EXPECT_GT(bootAnswers, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootloaderFromAddressZero,
    ::testing::Values(FromZeroCase{"BlockProcessor", XRL1C, {{0x6047, -1, {{0x800, 0x8FF}}, 0x1422}}},
                      FromZeroCase{"WordProcessor", XEG1, {{0x4204, -1, {{0x1000, 0x10FF}, {0x3000, 0x307F}}, 0x1948}}},
                      FromZeroCase{"TwoProcessors", XAI4,
                                   {{0xE059, 0, {{0x800, 0x87F}, {0x1F800, 0x1F80B}}, 0x1950},
                                    {0x6061, 1, {{0x800, 0x8BF}}, 0x1818}}}),
    [](const ::testing::TestParamInfo<FromZeroCase> &info) { return std::string(info.param.name); });

// Write answers that come before the module has said who it is write
// nothing, whether from the module's address or from 0 (where any module
// may speak): here the information answer never comes and the run times out.
class BootloaderEarlyWriteAnswers : public Bootloader, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BootloaderEarlyWriteAnswers, WriteNothing)
{
    const std::uint8_t from = GetParam() ? 0 : Address;
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x103F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    // Drops each information answer, so the module stays unidentified until the run times out.
    rig.installation().GetFaults().dropIf = [](const sim::Frame &answer) {
        return !answer.data.empty() && answer.data[0] == 0x61;
    };
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    // Waits for the enter request, so the answers below arrive while the loader is waiting for the
    // information answer and not before its run has begun.
    ASSERT_TRUE(sim::SpinUntil([&] { return !rig.HeardAt(Address, {0x60}).empty(); }, 5000));
    // The echo the first write would get, one above it, and a read-back.
    const auto addressed = [&image](std::uint8_t command, int address) {
        // Address high byte first, then the image's own four bytes: for 0x68 and 0x1000 the plain
        // frame begins 0x68 0x00 0x10 0x00. The content is what a real answer would hold, so the
        // early moment is the sole reason to ignore it.
        Bytes d{command, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                static_cast<std::uint8_t>(address)};
        for (int i = 0; i < 4; ++i)
            d.push_back(image->ProgramData().GetByte(address + i));
        return sim::BootTransform(d);
    };
    rig.installation().Answer(*simModule, addressed(0x68, 0x1000), from);
    rig.installation().Answer(*simModule, addressed(0x68, 0x1008), from);
    rig.installation().Answer(*simModule, addressed(0x67, 0x1000), from);
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
    // OnEnter belongs to an accepted information answer, not to the enter request, which was sent
    // here.
    EXPECT_EQ(record.enters, 0);
    EXPECT_TRUE(WriteAddresses().empty());
    EXPECT_TRUE(rig.HeardAt(Address, {0x62}).empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, BootloaderEarlyWriteAnswers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "FromAddressZero" : "FromTheModule");
                         });

// Once the image is written, a late answer (the echo of the build packet
// once more) changes nothing: the build is not written again.
TEST_F(Bootloader, ALateAnswerAfterTheImageIsWrittenWritesNothingMore)
{
    const std::vector<std::pair<int, int>> ranges{{0x800, 0x83F}};
    auto image = MakeImage(XRL1C, 0x6061, ranges, 0x1818);
    // The test repeats the echo of this single packet; an image with no packet, or one without
    // word writes, would leave it nothing to check.
    ASSERT_EQ(image->GetBuildPacketCount(), 1);
    ASSERT_TRUE(image->HasWordWrites());
    Prepare(XRL1C, {WithRanges(sim::ProcessorOf(0x6061), ranges)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    TBootloaderTimings t = Short();
    t.Pause = 400; // room for the late answer before the exit command
    loader->SetTimings(t);
    loader->Begin();
    // In this state the build packet is already confirmed and the loader is sitting out its Pause,
    // the window in which the late echo must land.
    ASSERT_TRUE(sim::SpinUntil([&] { return loader->GetFirmwareState() == TFirmwareState::WaitBootModule; }, 10000));
    const auto packet = image->GetBuildPacket(0);
    Bytes echo{0x68};
    // The echo is the build packet with its command byte replaced by 0x68, so address and data
    // match what was written.
    echo.insert(echo.end(), packet.begin() + 1, packet.end());
    rig.installation().Answer(*simModule, sim::BootTransform(echo));
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.exits, 1);
    const std::vector<int> w = WriteAddresses();
    const int buildAt = (packet[1] << 16) | (packet[2] << 8) | packet[3];
    // The check is by address and not by the total: a second build write would show as 2 here.
    EXPECT_EQ(std::count(w.begin(), w.end(), buildAt), 1);
    EXPECT_EQ(rig.HeardAt(Address, {0x64}).size(), 1u);
    EXPECT_EQ(simModule->build, 0x1818);
}

// A run cut after some writes leaves the module in its bootloader; a new run
// with the same images completes it.
struct CutCase
{
    const char *name;
    bool killLink; // else Cancel
};

void PrintTo(const CutCase &c, std::ostream *os) { *os << c.name; }

class BootloaderCut : public Bootloader, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(BootloaderCut, ANewRunCompletesWhatWasCut)
{
    const std::vector<std::pair<int, int>> ranges{{0x800, 0x8FF}};
    auto image = MakeImage(XRL1C, 0x6047, ranges, 0x1422);
    Prepare(XRL1C, {WithRanges(sim::ProcessorOf(0x6047), ranges)});
    // 20 of the 64 image writes, so the cut falls well inside the image and before the build
    // packet.
    constexpr int CutAfter = 20;
    if (GetParam().killLink)
        boot().faults.killAfterWrites = CutAfter;
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    if (GetParam().killLink) {
        // Frames to a dead link are dropped: the run ends by time-out.
        ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
        EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
        // The engine has to notice the dead link before the rig connects it to a fresh one.
        ASSERT_TRUE(sim::SpinUntil([&] { return !rig.engine->GetOnline(); }, 5000));
        rig.Connect();
    } else {
        // At least, not exactly: the run goes on while the test looks, so more writes may be
        // counted before Cancel takes hold.
        ASSERT_TRUE(sim::SpinUntil([&] { return boot().writes >= CutAfter; }, 10000));
        loader->Cancel();
        EXPECT_FALSE(loader->GetInProgress());
        ASSERT_TRUE(sim::SpinUntil([&] { return boot().aborts == 1; }, 3000));
        // Taken after the abort frame has arrived, so whatever comes on top of this count was sent
        // after the cancel.
        const size_t heard = rig.HeardAt(Address).size();
        // 800 ms is longer than Response, so a timer left running by Cancel would have fired and
        // sent something.
        sim::SpinUntil([] { return false; }, 800);
        // Nothing follows the abort command, and no event fires.
        EXPECT_EQ(rig.HeardAt(Address).size(), heard);
        EXPECT_EQ(rig.HeardAt(Address).back(), (Bytes{0x63}));
        EXPECT_FALSE(record.ended());
    }
    EXPECT_TRUE(boot().inBoot);
    EXPECT_LT(boot().writes, 64);
    // The first loader goes before the second starts; otherwise both would be listening to the
    // same module's answers.
    loader.reset();

    Record again;
    auto resumed = MakeLoader(again, {image.get()});
    resumed->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return again.ended(); }, 20000));
    EXPECT_EQ(again.exits, 1);
    EXPECT_TRUE(again.aborts.empty());
    ExpectFlashHolds(*image);
    EXPECT_FALSE(boot().inBoot);
    EXPECT_EQ(simModule->build, 0x1422);
}

INSTANTIATE_TEST_SUITE_P(Ways, BootloaderCut, ::testing::Values(CutCase{"Cancel", false}, CutCase{"LinkKilled", true}),
                         [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// The module's odd answers during a run on a word processor (or a block
// processor where named), and what the run makes of them.
struct PeerCase
{
    const char *name;
    bool block;
    // Called after Prepare and before Begin, to set the faults on a bootloader that exists but has
    // not been entered.
    std::function<void(sim::Bootloader &)> arrange;
    std::vector<TAbortReason> aborts; // empty: the run ends with OnExit
    bool abortSent;                   // 0x63 on the wire
    // May be empty, for cases where the end of the run and the flash say enough.
    std::function<void(const std::vector<int> &writes)> checkWrites;
};

void PrintTo(const PeerCase &c, std::ostream *os) { *os << c.name; }

class BootloaderPeer : public Bootloader, public ::testing::WithParamInterface<PeerCase>
{
};

TEST_P(BootloaderPeer, RunEndsAsTheModuleAnswers)
{
    const PeerCase &c = GetParam();
    // Each range is 0x80 bytes, or 32 writes, 64 together. Neither covers the build bytes of
    // 0x4204 at 0x101E, so a word run writes the ranges and nothing else, while a block run adds
    // the build packet at 0x200004.
    const std::vector<std::pair<int, int>> ranges{{0x800, 0x87F}, {0xC00, 0xC7F}};
    const TModuleType type = c.block ? XRL1C : XEG1;
    const std::uint16_t processor = c.block ? 0x6047 : 0x4204;
    auto image = MakeImage(type, processor, ranges, 0x1422);
    Prepare(type, {WithRanges(sim::ProcessorOf(processor), ranges)});
    c.arrange(boot());
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.aborts, c.aborts);
    if (c.aborts.empty()) {
        EXPECT_EQ(record.exits, 1);
        ExpectFlashHolds(*image);
    }
    // Gives an abort frame time to arrive, so that the count of zero below means none was sent.
    sim::SpinUntil([] { return false; }, 200);
    EXPECT_EQ(rig.HeardAt(Address, {0x63}).size(), c.abortSent ? 1u : 0u);
    if (c.checkWrites)
        c.checkWrites(WriteAddresses());
}

std::vector<int> Plain(std::vector<std::pair<int, int>> ranges)
{
    // The addresses of an undisturbed run, one for every four bytes, range after range; the cases
    // describe their deviations from this list.
    std::vector<int> writes;
    for (const auto &[first, last] : ranges)
        for (int a = first; a <= last; a += 4)
            writes.push_back(a);
    return writes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootloaderPeer,
    ::testing::Values(
        PeerCase{"EchoBelowThePointerChangesNothing", false,
                 [](sim::Bootloader &b) { b.faults.strayEchoes[5] = -8; }, {}, false,
                 [](const std::vector<int> &w) { EXPECT_EQ(w, Plain({{0x800, 0x87F}, {0xC00, 0xC7F}})); }},
        PeerCase{"EchoAboveThePointerWritesTheSameAgain", false,
                 [](sim::Bootloader &b) { b.faults.strayEchoes[5] = 4; }, {}, false,
                 [](const std::vector<int> &w) {
                     // The fifth write is 0x810. The stray echo after it, one word ahead, makes
                     // the loader send 0x810 once more, so the list reads 0x80C, 0x810, 0x810,
                     // 0x814.
                     std::vector<int> expected = Plain({{0x800, 0x87F}, {0xC00, 0xC7F}});
                     expected.insert(expected.begin() + 5, 0x810);
                     EXPECT_EQ(w, expected);
                 }},
        PeerCase{"ThreeMismatchesThenAMatch", false,
                 [](sim::Bootloader &b) { b.faults.corruptEchoes = {5, 6, 7}; }, {}, false,
                 [](const std::vector<int> &w) { EXPECT_EQ(std::count(w.begin(), w.end(), 0x810), 4); }},
        PeerCase{"TheFourthMismatchAborts", false,
                 [](sim::Bootloader &b) { b.faults.corruptEchoes = {5, 6, 7, 8}; }, {arVerificationFailed}, false,
                 [](const std::vector<int> &w) {
                     // Echoes 5 to 8 all belong to 0x810: the first attempt and three repeats. The
                     // fourth mismatch ends the run with nothing written beyond that word. Unlike
                     // a time-out or a type mismatch, this abort sends no 0x63. Mismatches with a
                     // good echo between them start the count afresh, which is why five scattered
                     // ones do no harm.
                     EXPECT_EQ(std::count(w.begin(), w.end(), 0x810), 4);
                     EXPECT_EQ(w.back(), 0x810);
                 }},
        PeerCase{"MismatchesApartDoNotAdd", false,
                 [](sim::Bootloader &b) { b.faults.corruptEchoes = {3, 6, 9, 12, 15}; }, {}, false, nullptr},
        PeerCase{"BlockWaitsForItsReadBacks", true,
                 [](sim::Bootloader &) {}, {}, false,
                 [](const std::vector<int> &w) { EXPECT_EQ(w.size(), 64u + 1u); }},
        // Without read-backs nothing is written past the block: the run
        // ends by time-out and tells the module.
        PeerCase{"NoReadBacksNoNextBlock", true,
                 [](sim::Bootloader &b) { b.processors[0].blockWrites = false; }, {arTimeout}, true,
                 [](const std::vector<int> &w) { EXPECT_EQ(w, Plain({{0x800, 0x83F}})); }},
        // The block whose read-back was wrong is written again, and only it.
        PeerCase{"OneBadReadBackWritesThatBlockAgain", true,
                 [](sim::Bootloader &b) { b.faults.corruptReadBacks = {19}; }, {}, false,
                 [](const std::vector<int> &w) {
                     // A block is 64 bytes, or 16 words, so the first 16 read-backs belong to
                     // 0x800 to 0x83F and the nineteenth to the block from 0x840. That block
                     // appears twice in the list, and the blocks around it once.
                     std::vector<int> expected = Plain({{0x800, 0x87F}, {0x840, 0x87F}, {0xC00, 0xC7F}});
                     expected.push_back(0x200004);
                     EXPECT_EQ(w, expected);
                 }},
        PeerCase{"TypeAnswerMidRunEntersAgainAndRewinds", false,
                 [](sim::Bootloader &b) { b.faults.typeAnswerAfterWrites = 6; }, {}, false,
                 [](const std::vector<int> &w) { EXPECT_GT(w.size(), Plain({{0x800, 0x87F}, {0xC00, 0xC7F}}).size()); }},
        PeerCase{"ASpuriousStartedOnce", true,
                 [](sim::Bootloader &b) { b.faults.startedAfterWrites = 10; }, {}, false,
                 [](const std::vector<int> &w) {
                     // A single "started" frame leaves the order and number of writes as in an
                     // undisturbed run.
                     std::vector<int> expected = Plain({{0x800, 0x87F}, {0xC00, 0xC7F}});
                     expected.push_back(0x200004);
                     EXPECT_EQ(w, expected);
                 }}),
    [](const ::testing::TestParamInfo<PeerCase> &info) { return std::string(info.param.name); });

TEST_F(Bootloader, StartedFramesRewindOnlyAfterTheLimit)
{
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x107F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    // The echo of the fifth write (0x1010) is lost once: the run waits there.
    bool dropped = false;
    // Set before Begin and limited to one loss by the flag. The assignment in the return both
    // drops the frame with address 0x1010 and remembers that it was dropped.
    rig.installation().GetFaults().dropIf = [&dropped](const sim::Frame &answer) {
        if (dropped || answer.data.empty() || answer.data[0] != 0x68)
            return false;
        const Bytes plain = sim::BootTransform(answer.data);
        return dropped = ((plain[1] << 16) | (plain[2] << 8) | plain[3]) == 0x1010;
    };
    std::uint32_t tick = 5000;
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    // The loader now reads its time from tick, so 30 seconds pass by assignment. The real timers
    // are not affected.
    loader->SetTickClock([&tick] { return tick; });
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return dropped; }, 5000));
    // The flag is set on the installation's side; waiting here makes sure that no frame is still
    // on its way when the writes are counted.
    ASSERT_TRUE(rig.HearAllSent());
    const int writes = boot().writes;
    EXPECT_EQ(writes, 5);
    // 35000 - 5000 is exactly 30000, which is still within the limit. tick is set before each
    // frame goes out, as the loader reads the clock when it hears the frame, and AnswerAndSettle
    // returns once the frame has been dealt with.
    for (std::uint32_t t : {5000u, 15000u, 35000u}) {
        tick = t;
        ASSERT_TRUE(rig.AnswerAndSettle(*simModule, {{0x65}}));
    }
    EXPECT_EQ(boot().writes, writes);
    // The fourth comes more than 30000 ms after the first: one word back.
    tick = 35001;
    rig.installation().Answer(*simModule, {0x65});
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.exits, 1);
    const std::vector<int> w = WriteAddresses();
    // Checked with ASSERT, since the index below must exist. Entries 0 to 4 are the writes 0x1000
    // to 0x1010, and entry 5 is the step back to 0x100C.
    ASSERT_GT(w.size(), 6u);
    EXPECT_EQ(w[5], 0x100C);
    ExpectFlashHolds(*image);
}

TEST_F(Bootloader, ShortAnswersChangeNothing)
{
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x107F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    // The echo of the fifth write (0x1010) is held back: the test sends it.
    bool held = false;
    // Holds back the first echo for 0x1010 and lets the later ones through, so the loader is
    // waiting for this one word when the short frames arrive.
    rig.installation().GetFaults().dropIf = [&held](const sim::Frame &answer) {
        if (held || answer.data.empty() || answer.data[0] != 0x68)
            return false;
        const Bytes plain = sim::BootTransform(answer.data);
        return held = ((plain[1] << 16) | (plain[2] << 8) | plain[3]) == 0x1010;
    };
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return held; }, 5000));
    // Four short echoes and read-backs, a short information answer: were
    // they read past their end they would count as failures and abort.
    std::vector<Bytes> shortAnswers;
    // A full echo or read-back has eight bytes. The echo here stops after its address and the
    // read-back lacks its last data byte. Four rounds are sent because the fourth mismatch in a
    // row is the one that aborts.
    for (int i = 0; i < 4; ++i) {
        shortAnswers.push_back({0x68, 0x00, 0x00, 0x00});
        shortAnswers.push_back({0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    }
    // Carries 0x04, the low byte of 0x4204, with no high byte after it.
    shortAnswers.push_back({0x61, ModuleTypeToBusByte(XEG1), 0x01, 0x02, 0x04});
    ASSERT_TRUE(rig.AnswerAndSettle(*simModule, shortAnswers));
    EXPECT_FALSE(record.ended());
    EXPECT_EQ(boot().writes, 5);
    // The echo held back, built by hand for address 0x001010 with the image's own bytes, which
    // lets the run go on from where it stopped.
    Bytes echo{0x68, 0x00, 0x10, 0x10};
    for (int i = 0; i < 4; ++i)
        echo.push_back(image->ProgramData().GetByte(0x1010 + i));
    rig.installation().Answer(*simModule, sim::BootTransform(echo));
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.exits, 1);
    // One acknowledgement for the whole run shows that the short information answer did not count
    // as a second one.
    EXPECT_TRUE(rig.HeardAt(Address, {0x62}).size() == 1);
    ExpectFlashHolds(*image);
}

TEST_F(Bootloader, AStartedFrameWithAVariantPicksItsImage)
{
    const std::vector<std::pair<int, int>> mainRanges{{0x800, 0x83F}};
    const std::vector<std::pair<int, int>> secondRanges{{0x800, 0x87F}};
    auto first = MakeImage(XAI4, 0xE059, mainRanges, 0x1950, 0, 1);
    auto second = MakeImage(XAI4, 0x6061, secondRanges, 0x1818, 1, 2);
    Prepare(XAI4, {WithRanges(sim::ProcessorOf(0xE059, 0), mainRanges), WithRanges(sim::ProcessorOf(0x6061, 1), secondRanges)});
    // The second processor waits in its bootloader already and says so.
    boot().inBoot = true;
    // An index into the processors given to Prepare: 1 is the 0x6061 processor, which carries
    // variant 1.
    boot().active = 1;
    Record record;
    auto loader = MakeLoader(record, {first.get(), second.get()});
    loader->Begin();
    // Sent straight after Begin, while the loader waits out its Reboot time. The second byte names
    // the variant, so the run starts with the second image although the first was queued ahead of
    // it, and returns to the first afterwards.
    rig.installation().Answer(*simModule, {0x65, 0x01});
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.exits, 1);
    // The waiting processor is asked who it is before anything is written.
    EXPECT_EQ(rig.HeardAt(Address, {0x60, 0x62, 0x64}),
              (std::vector<Bytes>{{0x60, 0x01},
                                  {0x62, ModuleTypeToBusByte(XAI4), 0x01, 0x02, 0x61, 0x60},
                                  {0x64, 0x01},
                                  {0x60, 0x00},
                                  {0x62, ModuleTypeToBusByte(XAI4), 0x01, 0x02, 0x59, 0xE0},
                                  {0x64, 0x00}}));
    ExpectFlashHolds(*second, 1);
    ExpectFlashHolds(*first, 0);
}

// A "started" frame naming a variant no queued image has changes nothing:
// the run begins when the reboot time is up, as without it.
TEST_F(Bootloader, AStartedFrameForNoQueuedImageLeavesTheRunToItsTimer)
{
    const std::vector<std::pair<int, int>> mainRanges{{0x800, 0x83F}};
    const std::vector<std::pair<int, int>> secondRanges{{0x800, 0x87F}};
    auto first = MakeImage(XAI4, 0xE059, mainRanges, 0x1950, 0, 1);
    auto second = MakeImage(XAI4, 0x6061, secondRanges, 0x1818, 1, 2);
    Prepare(XAI4, {WithRanges(sim::ProcessorOf(0xE059, 0), mainRanges), WithRanges(sim::ProcessorOf(0x6061, 1), secondRanges)});
    Record record;
    auto loader = MakeLoader(record, {first.get(), second.get()});
    loader->Begin();
    // The queued variants are 0 and 1, so 0x07 matches neither.
    rig.installation().Answer(*simModule, {0x65, 0x07});
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.exits, 1);
    EXPECT_EQ(record.enters, 2);
    ExpectFlashHolds(*first, 0);
    ExpectFlashHolds(*second, 1);
}

// A "started" frame that comes before the module said who it is: the module
// is asked (0x60) and written only once its answer matched.
struct EarlyStartedCase
{
    const char *name;
    // Empty when the module reports its true type.
    std::optional<std::uint8_t> infoType; // the type the module reports
    std::vector<TAbortReason> aborts;
};

void PrintTo(const EarlyStartedCase &c, std::ostream *os) { *os << c.name; }

class BootloaderEarlyStarted : public Bootloader, public ::testing::WithParamInterface<EarlyStartedCase>
{
};

TEST_P(BootloaderEarlyStarted, WritesOnlyAfterTheInformationAnswerMatched)
{
    const EarlyStartedCase &c = GetParam();
    const std::vector<std::pair<int, int>> ranges{{0x800, 0x87F}};
    auto image = MakeImage(XRL1C, 0x6047, ranges, 0x1422);
    Prepare(XRL1C, {WithRanges(sim::ProcessorOf(0x6047), ranges)});
    boot().faults.infoType = c.infoType;
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    TBootloaderTimings t = Short();
    t.Reboot = 1500; // the frame comes long before the first enter request
    loader->SetTimings(t);
    loader->Begin();
    // No variant byte follows, since the queued image has none.
    rig.installation().Answer(*simModule, {0x65});
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    EXPECT_EQ(record.aborts, c.aborts);
    if (!c.aborts.empty()) {
        ASSERT_TRUE(sim::SpinUntil([&] { return !rig.HeardAt(Address, {0x63}).empty(); }, 3000));
    }
    std::vector<Bytes> heard;
    // Folds each unbroken series of write frames into a single 0x66, so that the order can be
    // compared without listing addresses: 0x60, 0x62, 0x66, 0x66, 0x66 becomes 0x60, 0x62, 0x66. A
    // write ahead of the acknowledgement would stand out.
    for (const Bytes &d : rig.HeardAt(Address, {0x60, 0x62, 0x63, 0x66}))
        if (d[0] != 0x66 || heard.empty() || heard.back()[0] != 0x66)
            heard.push_back(d[0] == 0x66 ? Bytes{0x66} : d);
    const std::uint8_t type = ModuleTypeToBusByte(XRL1C);
    if (c.aborts.empty()) {
        EXPECT_EQ(heard, (std::vector<Bytes>{{0x60}, {0x62, type, 0x01, 0x02, 0x47, 0x60}, {0x66}}));
        EXPECT_EQ(record.exits, 1);
        ExpectFlashHolds(*image);
    } else {
        EXPECT_EQ(heard, (std::vector<Bytes>{{0x60}, {0x63}}));
        EXPECT_EQ(boot().writes, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootloaderEarlyStarted,
    ::testing::Values(EarlyStartedCase{"ThisModule", std::nullopt, {}},
                      EarlyStartedCase{"AModuleOfAnotherType", ModuleTypeToBusByte(XRL4), {arTypeMismatch}}),
    [](const ::testing::TestParamInfo<EarlyStartedCase> &info) { return std::string(info.param.name); });

// An image that never went through the reader's checks: the write that
// would need a fourth address byte is not sent with its top cut off.
TEST_F(Bootloader, NoWriteBeyondTheWriteFramesAddress)
{
    // The 32 bytes straddle the largest three-byte address. Four writes fit, up to 0xFFFFFC; the
    // next, 0x1000000, would go out as 0x000000. As it is not sent no echo comes, and the run ends
    // by time-out.
    auto image = MakeImage(XEG1, 0x4204, {{0xFFFFF0, 0x100000F}}, 0x1948);
    Prepare(XEG1, {sim::ProcessorOf(0x4204)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
    EXPECT_EQ(WriteAddresses(), (std::vector<int>{0xFFFFF0, 0xFFFFF4, 0xFFFFF8, 0xFFFFFC}));
}

TEST_F(Bootloader, AnEmptyQueueEndsAfterTheRebootTime)
{
    Prepare(XRL1C, {sim::ProcessorOf(0x6047)});
    Record record;
    auto loader = MakeLoader(record, {});
    // With nothing queued the run still counts as in progress until its timer fires, and then ends
    // with OnExit, not with an abort.
    loader->Begin();
    EXPECT_TRUE(loader->GetInProgress());
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 5000));
    EXPECT_EQ(record.exits, 1);
    EXPECT_FALSE(loader->GetInProgress());
    EXPECT_TRUE(rig.HeardAt(Address).empty());
}

TEST_F(Bootloader, RepeatedTypeAnswersKeepTheRunAlive)
{
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x103F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    // Echoes stop after the third write; the module answers type requests
    // (and enter requests) all the same.
    boot().faults.answersTypeInBoot = true;
    // The gate for the echoes: while it is false those after the third write are dropped, and
    // setting it to true lets the run finish.
    bool echoes = false;
    rig.installation().GetFaults().dropIf = [&](const sim::Frame &answer) {
        return !echoes && !answer.data.empty() && answer.data[0] == 0x68 && boot().writes > 3;
    };
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    loader->Begin();
    // Far longer than three time-outs in a row.
    const TBootloaderTimings t = Short();
    // 4 * (600 + 2 * 150) = 3600 ms. The result is ignored on purpose, since running into the
    // limit is the good outcome; the next line checks it.
    sim::SpinUntil([&] { return record.ended(); }, 4 * (t.Response + 2 * t.Retry));
    EXPECT_FALSE(record.ended());
    // The type answers lead back to the enter request again and again, and that is what keeps the
    // run from timing out.
    EXPECT_GE(rig.HeardAt(Address, {0x60}).size(), 3u);
    echoes = true;
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 10000));
    EXPECT_EQ(record.exits, 1);
    ExpectFlashHolds(*image);
}

TEST_F(Bootloader, AFaultInTheReceiveRoutineIsKeptAtTheLink)
{
    auto image = MakeImage(XRL1C, 0x6047, {{0x800, 0x83F}}, 0x1422);
    Prepare(XRL1C, {sim::ProcessorOf(0x6047)});
    boot().faults.infoType = 0x50; // no module type
    // Nor does it answer type requests: the run ends by time-out.
    rig.installation().SetRtrHandler([](sim::Installation &, sim::Module &, const sim::Frame &) {});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    // A link registered after the bootloader's still gets the frame.
    int infos = 0;
    TBusLink after;
    // Adds 1 for each information answer this second link hears.
    after.OnPacketReceived = [&infos](TCustomBus *, const TPacket &packet) { infos += packet.GetCommand() == 0x61; };
    rig.engine->BusWrapper().AddLink(&after);
    loader->Begin();
    // The result is stored and not asserted at once: a failed ASSERT returns from the test, and
    // the engine would be left with a pointer to the local link. It has to be removed first.
    const bool ended = sim::SpinUntil([&] { return record.ended(); }, 10000);
    rig.engine->BusWrapper().RemoveLink(&after);
    ASSERT_TRUE(ended);
    EXPECT_EQ(record.aborts, std::vector<TAbortReason>{arTimeout});
    EXPECT_EQ(infos, 1);
    EXPECT_TRUE(rig.HeardAt(Address, {0x62, 0x66}).empty());
    // The loader asks for the type twice before it gives up, one request for each Retry interval.
    EXPECT_EQ(rig.RtrRequests(Address), 2u);
}

TEST_F(Bootloader, OwnersMayFreeItOnItsEndEvents)
{
    auto image = MakeImage(XRL1C, 0x6047, {{0x800, 0x83F}}, 0x1422);
    Prepare(XRL1C, {sim::ProcessorOf(0x6047)});
    // The abort pass comes first and writes nothing, so the exit pass can run on the same module
    // afterwards.
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "abort" : "exit");
        boot().faults.infoType = abort ? std::optional<std::uint8_t>(ModuleTypeToBusByte(XRL4)) : std::nullopt;
        auto *loader = new TBootloader;
        loader->SetTimings(Short());
        loader->SetModule(module);
        loader->Firmwares().Add(image.get());
        // Becomes null when the loader is destroyed, which lets the test wait for the deletion
        // without touching the object.
        QPointer<TBootloader> watch(loader);
        // The deletion is queued, so it runs from the event loop after the loader's own code has
        // returned from the event. Deleting it inside the handler would pull the object away from
        // under its caller.
        const auto free = [](TBootloader *sender) { QMetaObject::invokeMethod(sender, [sender] { delete sender; }, Qt::QueuedConnection); };
        loader->OnAbort = [free](TBootloader *sender, TAbortReason) { free(sender); };
        loader->OnExit = free;
        loader->Begin();
        ASSERT_TRUE(sim::SpinUntil([&] { return watch.isNull(); }, 10000));
    }
}

TEST_F(Bootloader, TransferRateIsTheMeanOfTheRing)
{
    const std::vector<std::pair<int, int>> ranges{{0x1000, 0x107F}};
    auto image = MakeImage(XEG1, 0x4204, ranges, 0x1948);
    Prepare(XEG1, {WithRanges(sim::ProcessorOf(0x4204), ranges)});
    Record record;
    auto loader = MakeLoader(record, {image.get()});
    TBootloaderTimings t = Short();
    // An hour, so the loader's own timer takes no sample during the test and each entry in the
    // ring comes from SampleRate below.
    t.Rate = 3600000; // the test takes the samples
    loader->SetTimings(t);
    // Samples after confirmations 1, 3, 6, 7, 9, 10: 4, 8, 12, 4, 8, 4 bytes.
    const std::set<int> sampleAfter{1, 3, 6, 7, 9, 10};
    int confirmations = 0;
    bool sampling = false;
    // The mean drops its fraction: 4 + 8 + 12 + 4 + 8 = 36, and 36 / 5 gives 7. After the sixth
    // sample the sum is again 36 and the rate stays 7; had the first sample been kept as well, 40
    // / 6 would give 6.
    std::vector<int> rates;       // after each sample
    std::vector<int> beforeFirst; // while no sample was taken
    loader->OnTotalProgress = [&](TBootloader *sender, int rate, int, int, int) {
        // Keeps a progress event raised from within SampleRate from being counted as a
        // confirmation, or from taking a sample inside a sample.
        if (sampling)
            return;
        ++confirmations;
        // Runs before the sample of the same confirmation is taken. As the first sample comes at
        // confirmation 1, the list ends with one entry, the rate of 4 bytes.
        if (rates.empty())
            beforeFirst.push_back(rate);
        if (sampleAfter.count(confirmations)) {
            sampling = true;
            sender->SampleRate();
            sampling = false;
            rates.push_back(sender->GetTransferRate());
        }
    };
    loader->Begin();
    ASSERT_TRUE(sim::SpinUntil([&] { return record.ended(); }, 20000));
    // With no sample yet: the bytes acknowledged in this second so far.
    EXPECT_EQ(beforeFirst, std::vector<int>{4});
    // Means of 4 | 4,8 | 4,8,12 | 4,8,12,4 | 4,8,12,4,8 | then the sixth
    // sample takes the first one's place in the ring of five: 4,8,12,4,8.
    EXPECT_EQ(rates, (std::vector<int>{4, 6, 8, 7, 7, 7}));
}

} // namespace bootloader_test
