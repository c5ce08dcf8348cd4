// The edge-lit panel with display against brindo-sim over a real
// pseudo-terminal: a whole read of a panel whose memory dump leaves out the
// unused tails of its picture slots, and changed pages written with only the
// changed bytes, checked against the simulator's own picture reader.

#include "ModelKit.h"

#include "core/ModuleInfo.h"
#include "models/RLEncoder.h"
#include "models/XEG4D.h"
#include "support/ScopedFlags.h"
#include "support/SimEdgeLitDisplay.h"
#include "support/SimModels.h"

#include <gtest/gtest.h>

#include <random>

namespace xeg4d_sim_test {
namespace {

using namespace kit;

namespace {

constexpr std::uint8_t Address = 0x62;

TXEG4D *DetectPanel(TModelRig &rig)
{
    const TScopedUnreleasedModules admitted(true);
    return dynamic_cast<TXEG4D *>(rig.Detect(Address));
}

std::vector<std::uint8_t> PixelsOf(const QImage &bitmap)
{
    return PictureDataFromBitmap(bitmap);
}

// A picture that codes to N literal groups (two alternating group bytes),
// then black.
QImage Literal(int groups, std::uint8_t a, std::uint8_t b)
{
    QImage bitmap = NewOledBitmap();
    for (int g = 0; g < groups; ++g) {
        const std::uint8_t byte = g % 2 ? a : b;
        for (int k = 0; k < 8; ++k)
            bitmap.setPixel((8 * g + k) % 128, (8 * g + k) / 128, (byte >> (7 - k)) & 1u);
    }
    return bitmap;
}

// Noise that does not code shorter than the plain form, with a white group
// every few groups (white groups meet the 0xFF a module's image holds where
// it was never read).
QImage Noise(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    QImage bitmap = NewOledBitmap();
    for (int g = 0; g < OledPackedSize; ++g) {
        const std::uint8_t byte = g % 5 == 0 ? 0xFF : static_cast<std::uint8_t>(rng() % 254 + 1);
        for (int k = 0; k < 8; ++k)
            bitmap.setPixel((8 * g + k) % 128, (8 * g + k) / 128, (byte >> (7 - k)) & 1u);
    }
    return bitmap;
}

Bytes ImageOf(const TModule &module)
{
    return Bytes(module.Memory().GetMemory().begin(), module.Memory().GetMemory().end());
}

int PageLength(const TModule &module, int page)
{
    return module.Memory().GetByte(TXEG4D::PictureAreaAddress + 2 * page)
           | module.Memory().GetByte(TXEG4D::PictureAreaAddress + 2 * page + 1) << 8;
}

// The memory addresses the write frames among Frames carried.
std::vector<int> WrittenAddresses(const std::vector<SentFrame> &frames)
{
    std::vector<int> addresses;
    for (const SentFrame &frame : frames) {
        if (frame.Data.size() < 3 || (frame.Data[0] != 0xFC && frame.Data[0] != 0xCA))
            continue;
        const int first = frame.Data[1] * 256 + frame.Data[2];
        for (int i = 0; i < (frame.Data[0] == 0xCA ? 4 : 1); ++i)
            addresses.push_back(first + i);
    }
    return addresses;
}

} // namespace

TEST(XEG4DOnTheBus, ReadsCodedPlainAndAbsentPagesAndWritesChangedPages)
{
    TModelRig rig(sim::LinkKind::Pty);
    ASSERT_TRUE(rig.Connect()) << rig.Error();

    // The installed panel: page 1 as drawn by default (coded), page 2 plain
    // noise, pages 3 and 4 without picture (0xFFFF, 0), pages 5-8 coded.
    sim::Module module = sim::MakeModule(XEG4D, {Address, 0x63, 0x64, 0x65, 0x66}, 0x0D0E, 6480);
    {
        TXEG4D source;
        PlaceModule(source, Address);
        source.SetBuild(6480);
        source.Pages().GetItem(1).Picture().SetBitmap(Noise(5));
        source.Pages().GetItem(4).Picture().SetBitmap(Literal(40, 0x3C, 0x81));
        source.Pages().GetItem(5).Picture().SetBitmap(Literal(6, 0x11, 0x22));
        source.SaveToMemory();
        module.memory = ImageOf(source);
    }
    for (auto [page, length] : {std::pair{2, 0xFFFF}, std::pair{3, 0x0000}}) {
        module.memory[static_cast<size_t>(sim::EdgeLitPictureArea + 2 * page)] = static_cast<std::uint8_t>(length & 0xFF);
        module.memory[static_cast<size_t>(sim::EdgeLitPictureArea + 2 * page + 1)] = static_cast<std::uint8_t>(length >> 8);
    }
    sim::StaleEdgeLitTails(module, 17);
    sim::Module &peer = rig.Sim.AddModule(module);

    TXEG4D *panel = DetectPanel(rig);
    ASSERT_NE(panel, nullptr) << rig.Error();
    const QImage absent2 = panel->Pages().GetItem(2).Picture().GetBitmap();
    const QImage absent3 = panel->Pages().GetItem(3).Picture().GetBitmap();
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Read(*panel)) << rig.Error();
    EXPECT_TRUE(FramesInclude(rig.SentToSim(), {{0xFB, Address, "CB"}}));
    EXPECT_EQ(WithCommand(rig.SentToSim(), 0xC9).size(), 0u) << "the dump alone, holes and all, read the panel";
    // The dump left out the blocks that lie wholly in a tail.
    size_t answers = 0;
    for (const sim::LoggedFrame &frame : rig.Sim.Sent())
        answers += !frame.frame.data.empty() && frame.frame.data[0] == 0xCC;
    size_t blocks = 0;
    for (int a = 0; a < 20480; a += 4)
        blocks += !peer.InDumpHole(a, a + 3);
    EXPECT_EQ(answers, blocks);
    EXPECT_LT(blocks, 20480u / 4 - 5 * 400);

    for (int page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        const auto pixels = sim::EdgeLitPagePixels(peer, page);
        if (page == 2 || page == 3) {
            EXPECT_FALSE(pixels.has_value());
            EXPECT_EQ(panel->Pages().GetItem(page).Picture().GetBitmap(), page == 2 ? absent2 : absent3)
                << "a page without picture keeps its own";
            continue;
        }
        ASSERT_TRUE(pixels.has_value());
        EXPECT_EQ(PixelsOf(panel->Pages().GetItem(page).Picture().GetBitmap()), *pixels);
    }
    EXPECT_EQ(PageLength(*panel, 1), 2048);
    EXPECT_LT(PageLength(*panel, 0), 2048);

    // Page 1 grows (coded), page 5 becomes plain after a short coded
    // stream, page 6 shrinks; pages 3 and 4, which the user left alone,
    // stay without picture; the other pages stay.
    panel->Memory().TakeSnapshot();
    const Bytes before = peer.memory;
    const int oldLength4 = PageLength(*panel, 4);
    panel->Pages().GetItem(0).Picture().SetBitmap(Literal(900, 0x5A, 0xA5));
    panel->Pages().GetItem(4).Picture().SetBitmap(Noise(9));
    panel->Pages().GetItem(5).Picture().SetBitmap(Literal(2, 0x11, 0x22));
    panel->SaveToMemory();
    ASSERT_LT(PageLength(*panel, 0), 2048);
    ASSERT_EQ(PageLength(*panel, 4), 2048);
    panel->SetOnlyWriteChanges(true);
    rig.Sim.ClearLogs();
    ASSERT_TRUE(rig.Write(*panel)) << rig.Error();

    for (int page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        const auto pixels = sim::EdgeLitPagePixels(peer, page);
        if (page == 2 || page == 3) {
            EXPECT_FALSE(pixels.has_value()) << "a page the user did not change is not written";
            continue;
        }
        ASSERT_TRUE(pixels.has_value());
        EXPECT_EQ(*pixels, PixelsOf(panel->Pages().GetItem(page).Picture().GetBitmap()));
    }
    // No write went into a coded slot's unused tail: the stale bytes stay.
    const std::vector<int> written = WrittenAddresses(rig.SentToSim());
            ASSERT_FALSE(written.empty());
    for (const auto &[first, last] : sim::EdgeLitUnusedTails(peer))
        for (int a : written)
            ASSERT_FALSE(a >= first && a <= last) << "wrote " << a << " in the tail " << first << "-" << last;
    const int tail5 = sim::EdgeLitSlotAddress(5) + PageLength(*panel, 5);
    for (int a = tail5; a < sim::EdgeLitSlotAddress(6); ++a)
        ASSERT_EQ(peer.memory[static_cast<size_t>(a)], before[static_cast<size_t>(a)]) << a;
    // Only the changed pages and their length words went out, besides the
    // module caption (the project's) and the image's end marker.
    for (int a : written)
        EXPECT_TRUE((a >= sim::EdgeLitPictureArea && a < sim::EdgeLitSlotAddress(1))
                    || (a >= sim::EdgeLitSlotAddress(2) && a < sim::EdgeLitSlotAddress(6))
                    || (a >= 3908 && a < 3972) || a == 20479)
            << a;
    EXPECT_EQ(oldLength4, 44);
}

} // namespace
} // namespace xeg4d_sim_test
