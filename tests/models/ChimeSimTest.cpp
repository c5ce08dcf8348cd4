// The chime model against the simulated USB chime on its own real
// pseudo-terminal: sounds written and read back, with the chime's reports
// reaching the program whole, split and joined; playing and the info value.

#include "ModelKit.h"

#include "bus/ChimeLink.h"
#include "models/XChime.h"
#include "support/SimChime.h"

#include <gtest/gtest.h>

namespace chime_sim_test {
namespace {

using namespace kit;

namespace {

struct ChimeRig
{
    ChimeRig()
    {
        if (device.IsOpen()) {
            link.SetPort(device.PortName());
            link.Open();
            chime.SetDevice(&link);
            chime.OnTransferFinished = [this](TXChime *) { ++finished; };
        }
    }

    // Runs Start and waits for the end of the transfer it begins.
    bool Transfer(const std::function<void()> &start, int timeoutMs = 30000)
    {
        const int before = finished;
        start();
        return sim::SpinUntil([&] { return finished > before; }, timeoutMs);
    }

    sim::Chime device;
    TUSBChime link;
    TXChime chime;
    int finished = 0;
};

void AddSound(TXChime &chime, int size, std::int32_t number, const QString &name)
{
    TChimeSound *sound = chime.Sounds().Add();
    sound->Number = number;
    sound->Name = name;
    sound->Param1 = static_cast<std::uint16_t>(number * 3);
    for (int i = 0; i < size; ++i)
        sound->Data.push_back(static_cast<std::uint8_t>(i * 31 + number));
}

class ChimeOnItsLine : public ::testing::TestWithParam<int>
{
};

TEST_P(ChimeOnItsLine, SoundsWrittenThenReadBackAreListedOnce)
{
    ChimeRig rig;
    ASSERT_TRUE(rig.device.IsOpen()) << rig.device.Error().toStdString();
    rig.device.ChunkSize = GetParam();
    AddSound(rig.chime, 1000, 1, QStringLiteral("Carillon"));
    AddSound(rig.chime, 58, 2, QStringLiteral("Bip"));
    AddSound(rig.chime, 117, 3, QStringLiteral("Sonnette"));
    rig.chime.EncodeSounds();
    ASSERT_TRUE(rig.Transfer([&] { rig.chime.WriteMemory(); }));
    EXPECT_EQ(rig.device.Clears, 1);
    const auto &image = rig.chime.Memory().GetMemory();
    EXPECT_TRUE(std::equal(rig.device.Memory.begin(), rig.device.Memory.end(), image.begin()))
        << "the simulated chime holds the image";
    EXPECT_EQ(rig.device.Memory[1536 + 1000 + 1 + 58 + 1 + 116], rig.chime.Sounds().GetItem(2)->Data.back())
        << "the last sample byte was written";

    TXChime reader;
    int finished = 0;
    reader.OnTransferFinished = [&](TXChime *) { ++finished; };
    reader.SetDevice(&rig.link);
    rig.chime.SetDevice(nullptr);
    reader.ReadMemory();
    ASSERT_TRUE(sim::SpinUntil([&] { return finished > 0; }, 60000));
    EXPECT_TRUE(std::equal(rig.device.Memory.begin(), rig.device.Memory.end(), reader.Memory().GetMemory().begin()));
    reader.DecodeSounds();
    ASSERT_EQ(reader.Sounds().GetCount(), 3);
    for (int k = 0; k < 3; ++k) {
        const TChimeSound &read = *reader.Sounds().GetItem(k);
        const TChimeSound &written = *rig.chime.Sounds().GetItem(k);
        EXPECT_EQ(read.Number, written.Number);
        EXPECT_EQ(read.Name, written.Name);
        EXPECT_EQ(read.Param1, written.Param1);
        EXPECT_EQ(read.Data, written.Data);
    }
    // The 0x16 behind the data came late and changed nothing.
    sim::SpinUntil([&] { return !rig.device.Sending(); });
    EXPECT_EQ(finished, 1);
}

// 0: reports as the chime produces them (many in one write); 23 and 97: every
// write cuts reports apart and joins their pieces.
INSTANTIATE_TEST_SUITE_P(Cuts, ChimeOnItsLine, ::testing::Values(0, 23, 97));

TEST(ChimeOnTheLine, PlayAndInfo)
{
    ChimeRig rig;
    ASSERT_TRUE(rig.device.IsOpen()) << rig.device.Error().toStdString();
    rig.device.Info = 0xBEEF;
    rig.device.ChunkSize = 1;
    rig.device.WriteIntervalMs = 2;
    EXPECT_THROW(rig.chime.PlaySound(32, 0), Exception);
    EXPECT_THROW(rig.chime.PlaySound(0, 3), Exception);
    rig.chime.PlaySound(4, 2);
    rig.chime.RequestInfo();
    ASSERT_TRUE(sim::SpinUntil([&] { return rig.chime.GetInfo() == 0xBEEF; }));
    EXPECT_EQ(rig.device.Played, std::vector<int>{4});
    EXPECT_EQ(HexText(rig.device.Received()), "03 04 02 01") << "the refused plays sent nothing";
}

} // namespace

} // namespace
} // namespace chime_sim_test
