// When the simulated bootloader lets its module leave: entering it erases
// nothing, the first write after entering begins a new program, and an exit
// reboots into the program only while the write ranges hold a whole one.
// Frames go straight into the installation (no link, the answers go nowhere).
#include "core/Enums.h"
#include "support/BrindoSim.h"
#include "support/SimBootloader.h"
#include "support/SimFrame.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>
#include <functional>

namespace sim_bootloader_test {

using sim::Bytes;

constexpr std::uint8_t Address = 0x31;
constexpr std::uint32_t First = 0x800;
constexpr std::uint32_t Last = 0x83F;

// A relay module with a block processor whose program is First..Last.
struct Rig
{
    Rig()
    {
        sim::Module m = sim::MakeModule(XRL1C, {Address}, 0x2031, 0x1400);
        m.bootloader.emplace();
        sim::BootProcessor p = sim::ProcessorOf(0x6047);
        p.writeRanges = {{First, Last}};
        m.bootloader->processors.push_back(std::move(p));
        module = &installation.AddModule(std::move(m));
    }

    sim::Bootloader &boot() { return *module->bootloader; }
    sim::BootProcessor &processor() { return boot().processors.front(); }

    void Send(Bytes data)
    {
        const Bytes bytes = sim::Encode(sim::Frame(0xF9, Address, false, std::move(data)));
        installation.Receive(bytes.data(), bytes.size());
    }
    // The enter handshake: request, then the acknowledgement of its answer.
    void Enter()
    {
        Send({0x60});
        Send({0x62, module->type, static_cast<std::uint8_t>(boot().value >> 8), static_cast<std::uint8_t>(boot().value),
              0x47, 0x60});
    }
    void Write(std::uint32_t address)
    {
        Send(sim::BootTransform({0x66, static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address), 0x11, 0x22, 0x33, 0x44}));
    }
    void WriteRange(std::uint32_t first, std::uint32_t last)
    {
        for (std::uint32_t a = first; a <= last; a += 4)
            Write(a);
    }
    // The old program's bytes over the write ranges.
    void HoldOldProgram()
    {
        for (std::uint32_t a = First; a <= Last; ++a)
            processor().flash[a] = 0xA5;
    }
    // Enter, then leave: true when the module runs its program afterwards.
    bool Restart()
    {
        Enter();
        EXPECT_TRUE(boot().inBoot);
        Send({0x64});
        return !boot().inBoot;
    }

    sim::Installation installation;
    sim::Module *module = nullptr;
};

TEST(SimBootloader, EnteringErasesNothingAndACutWriteKeepsTheModuleInItsBootloader)
{
    const struct
    {
        const char *Name;
        std::function<void(Rig &)> Before; // what happened to the module before the restarts
        bool Leaves;
    } cases[] = {
        {"its old program", [](Rig &t) { t.HoldOldProgram(); }, true},
        {"a write that covered the ranges",
         [](Rig &t) {
             t.HoldOldProgram();
             t.Enter();
             t.WriteRange(First, Last);
             t.Send({0x64});
         },
         true},
        {"a write that began and was cut",
         [](Rig &t) {
             t.HoldOldProgram();
             t.Enter();
             t.WriteRange(First, First + 0x1F);
             t.Send({0x63});
         },
         false},
        {"ranges never written", [](Rig &) {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Rig t;
        c.Before(t);
        const auto flash = t.processor().flash;
        // A restart is entering and leaving; the second finds what the first left.
        EXPECT_EQ(t.Restart(), c.Leaves);
        EXPECT_EQ(t.Restart(), c.Leaves);
        EXPECT_EQ(t.processor().flash, flash) << "entering and leaving changed the flash";
        EXPECT_EQ(t.boot().refusedExits, c.Leaves ? 0 : 2);
    }
}

// The first write after entering erases the old program over the ranges,
// also when the module was entered again; a write that covers them whole
// lets the module leave.
TEST(SimBootloader, TheFirstWriteAfterEnteringErasesTheRanges)
{
    Rig t;
    t.HoldOldProgram();
    t.processor().flash[Last + 1] = 0x5A; // outside the ranges: kept
    t.Enter();
    t.Write(First);
    EXPECT_EQ(t.processor().FlashAt(First), 0x11);
    EXPECT_EQ(t.processor().FlashAt(First + 4), 0xFF);
    EXPECT_EQ(t.processor().FlashAt(Last), 0xFF);
    EXPECT_EQ(t.processor().FlashAt(Last + 1), 0x5A);
    t.Send({0x64});
    EXPECT_TRUE(t.boot().inBoot);
    // Entered again: the words written before that entry are erased too.
    t.Enter();
    t.WriteRange(First + 4, Last);
    EXPECT_EQ(t.processor().FlashAt(First), 0xFF);
    t.Send({0x64});
    EXPECT_TRUE(t.boot().inBoot);
    t.Enter();
    t.WriteRange(First, Last);
    t.Send({0x64});
    EXPECT_FALSE(t.boot().inBoot);
    EXPECT_TRUE(t.processor().HoldsProgram());
    EXPECT_EQ(t.boot().reboots, 1);
    EXPECT_EQ(t.boot().refusedExits, 2);
}

} // namespace sim_bootloader_test
