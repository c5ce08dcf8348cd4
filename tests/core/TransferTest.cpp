/*
 * Plays both ends of a module's memory transfer over a recording bus. A test starts a read or
 * write, compares the queued requests, feeds answer frames back through the bus and calls
 * TransferTimeout where the module stays silent. Requests begin with a command: 0xCB asks for a
 * dump, 0xC9 for a block of four bytes, 0xFD for one byte; 0xCA and 0xFC write a block or a byte.
 * Answers are 0xCC for a block and 0xFE for a byte. The link's callbacks fill events and progress,
 * which show how far the transfer came and how it ended.
 */
#include "EngineModel.h"

#include "bus/BusWrapper.h"
#include "support/BrindoSim.h"

#include <gtest/gtest.h>

namespace transfer_test {
namespace {

namespace {

// One module at 0x20 in an engine whose transport keeps the requests; the
// test plays the module's answers and the time-outs.
class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TRecordingBus>();
        // The pointer is taken before the move, as owned is null afterwards. The engine owns the
        // bus from then on and the test borrows it.
        bus = owned.get();
        engine.BusWrapper().SetBus(std::move(owned));
        module = Make(XRL4, 16);
        link.OnTransferStarted = [this](TModule *, const TTransfer &t) {
            // First and Last are both inclusive, so a full transfer of 16 bytes reads "started
            // 0..15".
            events << QStringLiteral("started %1..%2").arg(t.First).arg(t.Last);
        };
        link.OnTransferProgress = [this](TModule *, TTransferMode, int position) { progress.push_back(position); };
        link.OnTransferFailed = [this](TModule *) { events << QStringLiteral("failed"); };
        link.OnTransferFinished = [this](TModule *) { events << QStringLiteral("finished"); };
        module->AddLink(&link);
    }
    // link is destroyed before engine, which owns the module. Without this call the module would
    // outlive a listener it still knows.
    void TearDown() override { module->RemoveLink(&link); }

    TEngineTestModule *Make(TModuleType type, int size)
    {
        auto m = std::make_unique<TEngineTestModule>(type, size);
        m->SetMainAddress(0x20);
        return engine.Add(std::move(m));
    }

    // The data bytes of the requests queued since the last call.
    std::vector<std::vector<std::uint8_t>> Requests()
    {
        std::vector<std::vector<std::uint8_t>> result;
        for (const auto &q : bus->queued) {
            EXPECT_EQ(q.packet.GetAddress(), 0x20);
            EXPECT_EQ(q.packet.GetPriority(), ppLow);
            EXPECT_FALSE(q.packet.GetRtr());
            std::vector<std::uint8_t> data;
            for (int i = 0; i < q.packet.GetDataSize(); ++i)
                data.push_back(q.packet.GetData(i));
            result.push_back(data);
        }
        bus->queued.clear();
        return result;
    }

    void Answer(std::initializer_list<std::uint8_t> data) { bus->Receive(BusFrame(0x20, data)); }
    // Answers with four rising values: Block(4, 0x44) brings 0x44, 0x45, 0x46 and 0x47 for the
    // addresses 4..7.
    void Block(int address, std::uint8_t base)
    {
        const auto a = static_cast<std::uint8_t>(address);
        Answer({0xCC, 0x00, a, base, static_cast<std::uint8_t>(base + 1), static_cast<std::uint8_t>(base + 2),
                static_cast<std::uint8_t>(base + 3)});
    }
    std::vector<int> Positions(int first, int last)
    {
        std::vector<int> p;
        for (int a = first; a <= last; ++a)
            p.push_back(a);
        return p;
    }

    // Declared first and so destroyed last; bus and module below point to objects it owns.
    TTestEngine engine;
    TRecordingBus *bus = nullptr;
    TEngineTestModule *module = nullptr;
    TModuleLink link;
    QStringList events;
    std::vector<int> progress;
};

using Frames = std::vector<std::vector<std::uint8_t>>;

TEST_F(TransferTest, WholeReadAsksForADumpAndTakesTheStream)
{
    module->ReadMemory();
    EXPECT_EQ(Requests(), (Frames{{0xCB}}));
    EXPECT_TRUE(module->GetTransferTimerActive());
    for (int a = 0; a < 16; a += 4)
        Block(a, static_cast<std::uint8_t>(0x10 + a));
    EXPECT_TRUE(Requests().empty()) << "the stream needs no further requests";
    // Each block started at 0x10 plus its address, so byte a must hold 0x10 + a; byte 12, for
    // example, holds 0x1C.
    for (int a = 0; a < 16; ++a)
        EXPECT_EQ(module->Memory().GetByte(a), 0x10 + a) << a;
    EXPECT_EQ(events, (QStringList{"started 0..15", "finished"}));
    // Progress is reported for each byte and not for each block, so four blocks give 16 positions.
    EXPECT_EQ(progress, Positions(0, 15));
    EXPECT_EQ(module->Decodes, 1);
    EXPECT_FALSE(module->GetTransferTimerActive());
    EXPECT_FALSE(module->Transfer().Active);

    // A late copy of the last block changes nothing and decodes nothing.
    Block(12, 0x99);
    // The transfer is over, so the late 0x99 is dropped and the byte keeps 0x1C from the stream.
    EXPECT_EQ(module->Memory().GetByte(12), 0x1C);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(module->Decodes, 1);
}

TEST_F(TransferTest, StalledDumpGoesOnWithBlocksThenSingleBytesThenFails)
{
    module->ReadMemory();
    Requests();
    Block(0, 0x40);
    Block(4, 0x44);
    module->TransferTimeout();
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x08}})) << "blocks from the first missing byte, no second dump";
    // Going from the dump to blocks moves the start of the transfer up to 8, the first byte not
    // yet read. The listeners still hear of one start, 0..15, as the events below show.
    EXPECT_EQ(module->Transfer().First, 8);
    module->TransferTimeout();
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x08}}));
    module->TransferTimeout();
    EXPECT_EQ(Requests(), (Frames{{0xFD, 0x00, 0x08}})) << "the third time-out falls back to single bytes";
    EXPECT_EQ(module->GetTransferSpeed(), tsSingle);
    Answer({0xFE, 0x00, 0x08, 0x48});
    EXPECT_EQ(module->GetRetryCount(), 0) << "a confirmed byte resets the count";
    EXPECT_EQ(Requests(), (Frames{{0xFD, 0x00, 0x09}}));
    // Byte 8 set the count back to 0, so byte 9 has six time-outs of its own: five pass without an
    // event and the sixth reports the failure.
    for (int i = 0; i < 5; ++i)
        module->TransferTimeout();
    EXPECT_EQ(events, (QStringList{"started 0..15"}));
    module->TransferTimeout();
    EXPECT_EQ(events, (QStringList{"started 0..15", "failed"}));
    EXPECT_FALSE(module->Transfer().Active);
    EXPECT_FALSE(module->GetTransferTimerActive());
    EXPECT_EQ(module->Memory().GetByte(8), 0x48) << "the image keeps what was read";
    EXPECT_EQ(module->Decodes, 0);
    Answer({0xFE, 0x00, 0x09, 0x49});
    // 0xFF is what the image holds at an address that was never read or set.
    EXPECT_EQ(module->Memory().GetByte(9), 0xFF) << "a failed transfer takes no more answers";

    // The next transfer starts with blocks again.
    Requests();
    // The failed transfer had dropped to single bytes. That speed must not carry over, or one bad
    // transfer would slow the later ones.
    module->ReadMemoryRange(4, 11);
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x04}}));
}

TEST_F(TransferTest, NothingAtAllAfterTheDumpRequestStillFallsBackToBlocks)
{
    module->ReadMemory();
    Requests();
    module->TransferTimeout();
    // With nothing received the first missing byte is 0, so the block request starts there and the
    // dump is not asked for again.
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x00}}));
}

TEST_F(TransferTest, SomeTypesKeepBlockTransfers)
{
    for (TModuleType type : {XTM1, XTM1C, XDV1B, XRL4}) {
        TEngineTestModule *m = Make(type, 16);
        m->ReadMemoryRange(0, 7);
        bus->queued.clear();
        for (int i = 0; i < 3; ++i)
            m->TransferTimeout();
        // The queue was emptied before the three time-outs, so back() is the request of the third
        // one. XRL4 falls back to a single byte there, the other three types stay with blocks.
        EXPECT_EQ(Requests().back()[0], type == XRL4 ? 0xFD : 0xC9) << type;
        // Ends the transfer, so that its timer sends nothing while the next type is tried.
        m->StopTransfer();
    }
}

TEST_F(TransferTest, ReadProtectedBytesAreReportedButNeverAskedFor)
{
    module->Memory().ReadProtectRange(0, 1, true);
    // The protected bytes get values of their own, 0x55 and 0x66, so that any overwriting would
    // show.
    module->Memory().SetByte(0, 0x55);
    module->Memory().ReadProtect(6, true);
    module->Memory().SetByte(6, 0x66);
    module->ReadMemory();
    EXPECT_TRUE(Requests().empty()) << "no dump when the first bytes are protected";
    // Protected bytes count as done at once: 0 and 1 are reported before any request goes out, and
    // the time-out then asks from 2.
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    module->TransferTimeout();
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x02}}));
    Block(2, 0xA2);
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x07}})) << "6 is passed over";
    Block(7, 0xA7);
    Block(11, 0xAB);
    // The block from 7 covers 7..10 and leads to a request at 11. The one from 11 covers 11..14,
    // so just 15 remains and is asked for alone.
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x0B}, {0xFD, 0x00, 0x0F}})) << "one byte left: a single byte";
    Answer({0xFE, 0x00, 0x0F, 0xAF});
    EXPECT_EQ(events, (QStringList{"started 0..15", "finished"}));
    EXPECT_EQ(progress, Positions(0, 15));
    EXPECT_EQ(module->Memory().GetByte(0), 0x55);
    EXPECT_EQ(module->Memory().GetByte(6), 0x66);
    EXPECT_EQ(module->Memory().GetByte(7), 0xA7);

    // Inside a dump, a protected byte keeps its value too.
    module->Memory().ReadProtectRange(0, 1, false);
    // With 0 and 1 open again a dump is allowed, even though 6 is still protected. The block from
    // 4 carries 0x16 for byte 6, which must be ignored while its neighbours are stored.
    module->ReadMemory();
    EXPECT_EQ(Requests(), (Frames{{0xCB}}));
    Block(0, 0x10);
    Block(4, 0x14);
    EXPECT_EQ(module->Memory().GetByte(5), 0x15);
    EXPECT_EQ(module->Memory().GetByte(6), 0x66);
}

TEST_F(TransferTest, RangeReadUsesBlocksWhileFourBytesAreLeft)
{
    module->ReadMemoryRange(2, 7);
    EXPECT_EQ(Requests(), (Frames{{0xC9, 0x00, 0x02}}));
    Block(2, 0x02);
    // The range 2..7 has six bytes. The block took 2..5, and the two left are too few for another.
    EXPECT_EQ(Requests(), (Frames{{0xFD, 0x00, 0x06}}));
    Answer({0xFE, 0x00, 0x05, 0x99}); // not the byte asked for
    Answer({0xFE, 0x00, 0x06, 0x06});
    EXPECT_EQ(Requests(), (Frames{{0xFD, 0x00, 0x07}}));
    Answer({0xFE, 0x00, 0x07, 0x07});
    EXPECT_EQ(events, (QStringList{"started 2..7", "finished"}));
    // The stray answer 0x99 for byte 5 was not stored: 6 was awaited, and byte 5 keeps the value
    // from the block.
    EXPECT_EQ(module->Memory().GetByte(5), 0x05);

    module->ReadMemoryByte(3);
    EXPECT_EQ(Requests(), (Frames{{0xFD, 0x00, 0x03}}));
}

TEST_F(TransferTest, BlocksMoveOnlyForwardOverHoles)
{
    module->Holes = {5, 6, 7, 8, 9, 10, 11};
    module->ReadMemory();
    Requests();
    Block(0, 0x00);
    Block(12, 0x0C); // the dump left 4..11 out
    // After the first block the position is 4. The block at 12 is taken nevertheless and ends the
    // read, while byte 4 stays 0xFF because no answer carried it.
    EXPECT_EQ(events, (QStringList{"started 0..15", "finished"}));
    EXPECT_EQ(module->Memory().GetByte(4), 0xFF);
    EXPECT_EQ(module->Memory().GetByte(12), 0x0C);

    module->ReadMemory();
    Requests();
    Block(0, 0x00);
    Block(12, 0x0C);
    // A finished transfer leaves the position one past the last address, here 16.
    ASSERT_EQ(module->Transfer().Current, 16);
    // With the current position in a hole, an answer for an earlier address
    // must not step backwards.
    module->Holes = {0, 1, 2, 3};
    module->ReadMemory();
    Requests();
    Block(4, 0x44); // jumps the hole 0..3
    module->Holes = {4, 5, 6, 7, 8, 9};
    Block(0, 0x99);
    // The block from 4 had moved the position to 8, which now lies in a hole. The old block for 0
    // is dropped: the position stays, and byte 0 keeps 0x00 from the read before.
    EXPECT_EQ(module->Transfer().Current, 8);
    EXPECT_EQ(module->Memory().GetByte(0), 0x00);
}

TEST_F(TransferTest, BlockPastTheEndStoresOnlyInsideAndOutOfBoundsRaises)
{
    module->SetMemorySize(10);
    module->ReadMemoryRange(6, 9);
    Requests();
    Block(6, 0x60);
    Answer({0xCC, 0x00, 0x08, 0x68, 0x69, 0x6A, 0x6B});
    // The block from 6 filled 6..9 and ended the transfer. The second block came too late to put
    // 0x69 here.
    EXPECT_EQ(module->Memory().GetByte(9), 0x63);
    // The image has the addresses 0..9, so a block that starts at 10 has no byte inside and
    // raises. The handler is called directly so that the exception reaches the test.
    EXPECT_THROW(module->MemoryBlockReceived(BusFrame(0x20, {0xCC, 0x00, 0x0A, 1, 2, 3, 4})), Exception);
    module->ReadMemoryRange(8, 9);
    Answer({0xCC, 0x00, 0x08, 0x18, 0x19, 0x1A, 0x1B});
    // The bytes for 8 and 9 are stored, and 0x1A and 0x1B for 10 and 11 are dropped without an
    // error.
    EXPECT_EQ(module->Memory().GetByte(8), 0x18);
    EXPECT_EQ(module->Memory().GetByte(9), 0x19);
    EXPECT_EQ(events.count(QStringLiteral("finished")), 2);
}

TEST_F(TransferTest, DecodeFailureReportsFailedAndKeepsTheBytes)
{
    module->FailDecode = true;
    module->ReadMemory();
    for (int a = 0; a < 16; a += 4)
        Block(a, 0x30);
    // The decoding runs after the last byte has arrived. Its exception does not leave the bus
    // call; it turns "finished" into "failed" and leaves one line in the log.
    EXPECT_EQ(events, (QStringList{"started 0..15", "failed"}));
    EXPECT_EQ(module->Memory().GetByte(15), 0x33);
    EXPECT_FALSE(module->Transfer().Active);
    ASSERT_EQ(engine.Log().size(), 1);
    EXPECT_TRUE(engine.Log()[0].contains(QStringLiteral("Bad image"))) << engine.Log()[0].toStdString();
}

TEST_F(TransferTest, RangesOutsideTheImageRaiseBeforeAnythingStarts)
{
    // 16 is one past the last address of a 16-byte image. The bounds are checked first, so neither
    // a listener nor the bus notices anything.
    EXPECT_THROW(module->ReadMemoryRange(10, 16), ERangeError);
    EXPECT_THROW(module->WriteMemoryRange(-1, 3), ERangeError);
    EXPECT_FALSE(module->Transfer().Active);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TransferTest, WriteProtectedModuleNeitherReadsNorWrites)
{
    module->SetWriteProtected(true);
    module->ReadMemory();
    EXPECT_TRUE(events.isEmpty());
    module->WriteMemory();
    // The read is dropped silently, but the write still reports its end, without a start, so a
    // listener that waits for the end is not left hanging.
    EXPECT_EQ(events, QStringList{"finished"});
    EXPECT_EQ(module->Decodes, 0);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TransferTest, WriteOfUnchangedBytesSendsNothing)
{
    // The snapshot equals the image, so no byte counts as changed. All 16 positions are still
    // reported, though no frame goes out.
    module->Memory().TakeSnapshot();
    module->SetOnlyWriteChanges(true);
    module->WriteMemory();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(events, (QStringList{"started 0..15", "finished"}));
    EXPECT_EQ(progress, Positions(0, 15));
}

TEST_F(TransferTest, WriteUsesBlocksUnlessProtectedBytesAreNear)
{
    for (int a = 0; a < 16; ++a)
        module->Memory().SetByte(a, static_cast<std::uint8_t>(0xB0 + a));
    module->Memory().WriteProtect(8, true);
    module->WriteMemory();
    EXPECT_EQ(Requests(), (Frames{{0xCA, 0x00, 0x00, 0xB0, 0xB1, 0xB2, 0xB3}}));
    Answer({0xCC, 0x00, 0x00, 0xB0, 0xB1, 0xB2, 0xB3});
    // 8 is among the five bytes from 4: single bytes with their read-back.
    EXPECT_EQ(Requests(), (Frames{{0xFC, 0x00, 0x04, 0xB4}, {0xFD, 0x00, 0x04}}));
    for (int a = 4; a < 8; ++a) {
        Answer({0xFE, 0x00, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(0xB0 + a)});
        // A single-byte write also asks for its read-back, so two answers can come for one
        // address. The first moves the transfer on, and the second must be ignored because the
        // position is already past it.
        Answer({0xFE, 0x00, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(0xB0 + a)}); // the second answer
        Requests();
    }
    EXPECT_EQ(module->Transfer().Current, 9) << "the protected byte is passed over";
    Answer({0xCC, 0x00, 0x09, 0xB9, 0xBA, 0xBB, 0xBC});
    // The block answer covers 9..12. Three bytes are left, 13..15, too few for a block, so they go
    // one by one.
    EXPECT_EQ(Requests(), (Frames{{0xFC, 0x00, 0x0D, 0xBD}, {0xFD, 0x00, 0x0D}}));
    Answer({0xFE, 0x00, 0x0D, 0xBD});
    Answer({0xFE, 0x00, 0x0E, 0xBE});
    Answer({0xFE, 0x00, 0x0F, 0xBF});
    EXPECT_EQ(events, (QStringList{"started 0..15", "finished"})) << "started fires once";
    EXPECT_EQ(module->Decodes, 0) << "a write decodes nothing";
}

// Bytes of a skip range are never sent, not even as the tail of a block:
// the module's own bytes there stay its own.
TEST_F(TransferTest, SkipRangesAreNeverWrittenInsideBlocks)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> skipped;
        Frames firstWrites; // the write frames of the transfer's start
    };
    // In the first case a block from 0 would hit 1..3, so byte 0 goes alone and the next block
    // starts at 4. In the third case 0 is skipped, and the blocks from 1 and 5 cover 1..4 and
    // 5..8; the second may end right before the skipped 9.
    const Case cases[] = {
        {"1..3 after a changed byte 0", {{1, 3}},
         {{0xFC, 0x00, 0x00, 0xB0}, {0xCA, 0x00, 0x04, 0xB4, 0xB5, 0xB6, 0xB7}}},
        {"the last byte of a block", {{3, 3}},
         {{0xFC, 0x00, 0x00, 0xB0}, {0xFC, 0x00, 0x01, 0xB1}, {0xFC, 0x00, 0x02, 0xB2},
          {0xCA, 0x00, 0x04, 0xB4, 0xB5, 0xB6, 0xB7}}},
        {"the first byte of a block", {{0, 0}, {9, 10}},
         {{0xCA, 0x00, 0x01, 0xB1, 0xB2, 0xB3, 0xB4}, {0xCA, 0x00, 0x05, 0xB5, 0xB6, 0xB7, 0xB8}}},
        {"none", {}, {{0xCA, 0x00, 0x00, 0xB0, 0xB1, 0xB2, 0xB3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The module is shared by the cases. An old "finished" left in events would end the loop
        // below before its first round.
        events.clear();
        module->SkipRanges().Clear();
        for (const auto &[first, last] : c.skipped)
            module->SkipRanges().Add(first, last);
        for (int a = 0; a < 16; ++a)
            module->Memory().SetByte(a, static_cast<std::uint8_t>(0xB0 + a));
        module->WriteMemory();
        // Plays the module: every write is read back as written.
        Frames writes;
        std::vector<bool> written(16, false);
        // Each round answers what was queued in the one before. The limit of 64 ends a transfer
        // that never finishes, and the check after the loop then fails.
        for (int round = 0; round < 64 && !events.contains(QStringLiteral("finished")); ++round) {
            const Frames requests = Requests();
            ASSERT_FALSE(requests.empty()) << "the transfer stalled";
            for (const auto &r : requests) {
                // Read-back requests need no answer here, because the answer to the write already
                // confirms the bytes.
                if (r[0] != 0xCA && r[0] != 0xFC)
                    continue;
                writes.push_back(r);
                const int size = r[0] == 0xCA ? 4 : 1;
                for (int i = 0; i < size; ++i)
                    written[r[2] + i] = true;
                // The answer is the write frame with its command changed: CA 00 04 B4 B5 B6 B7
                // comes back as CC 00 04 B4 B5 B6 B7.
                std::vector<std::uint8_t> answer(r.begin(), r.end());
                answer[0] = r[0] == 0xCA ? 0xCC : 0xFE;
                bus->Receive(BusFrameOf(0x20, answer));
            }
        }
        EXPECT_TRUE(events.contains(QStringLiteral("finished")));
        // Must hold before the next check, which takes that many frames from the start of writes.
        ASSERT_GE(writes.size(), c.firstWrites.size());
        EXPECT_EQ(Frames(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(c.firstWrites.size())),
                  c.firstWrites);
        // Works in both directions: no skipped address was written, and no other address was left
        // out.
        for (int a = 0; a < 16; ++a)
            EXPECT_EQ(written[a], !module->SkipRanges().Contains(a)) << "address " << a;
    }
}

TEST_F(TransferTest, ReadBackThatDiffersIsNeverTakenForSuccess)
{
    module->SetTransferSpeed(tsSingle);
    module->Memory().SetByte(0, 0x11);
    module->Memory().SetByte(1, 0x22);
    module->WriteMemoryRange(0, 1);
    Requests();
    module->SetTransferSpeed(tsSingle);
    Answer({0xFE, 0x00, 0x00, 0xEE});
    // 0xEE came back where 0x11 was written. The byte is neither reported nor resent at once; the
    // retry is left to the time-out.
    EXPECT_TRUE(Requests().empty()) << "no next byte after a wrong read-back";
    EXPECT_TRUE(progress.empty());
    module->TransferTimeout();
    EXPECT_EQ(Requests(), (Frames{{0xFC, 0x00, 0x00, 0x11}, {0xFD, 0x00, 0x00}})) << "the same byte again";
    Answer({0xFE, 0x00, 0x00, 0x11});
    EXPECT_EQ(Requests(), (Frames{{0xFC, 0x00, 0x01, 0x22}, {0xFD, 0x00, 0x01}}));
    // A wrong read-back does not reset the retry count, so six rounds end the transfer just as six
    // time-outs without an answer do.
    for (int i = 0; i < 6; ++i) {
        Answer({0xFE, 0x00, 0x01, 0x20});
        module->TransferTimeout();
    }
    EXPECT_EQ(events, (QStringList{"started 0..1", "failed"}));
}

TEST_F(TransferTest, BlockReadBackResumesAtTheFirstByteThatDiffers)
{
    for (int a = 0; a < 16; ++a)
        module->Memory().SetByte(a, static_cast<std::uint8_t>(a));
    module->WriteMemoryRange(0, 7);
    Requests();
    Answer({0xCC, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x03});
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    // Bytes 0 and 1 matched and are done. The block starts again at 2, where 0xFF came back, and
    // sends byte 3 once more although it was right.
    EXPECT_EQ(Requests(), (Frames{{0xCA, 0x00, 0x02, 0x02, 0x03, 0x04, 0x05}}));
    // Nothing confirmed: the time-out sends the block again.
    Answer({0xCC, 0x00, 0x02, 0x00, 0x03, 0x04, 0x05});
    // The first byte of this block already differs, so the three matching ones after it count for
    // nothing.
    EXPECT_TRUE(Requests().empty());
    module->TransferTimeout();
    EXPECT_EQ(Requests(), (Frames{{0xCA, 0x00, 0x02, 0x02, 0x03, 0x04, 0x05}}));
}

TEST_F(TransferTest, ListenerThatStopsTheTransferStopsIt)
{
    link.OnTransferProgress = [this](TModule *m, TTransferMode, int position) {
        progress.push_back(position);
        if (position == 1)
            m->StopTransfer();
    };
    module->ReadMemory();
    Requests();
    Block(0, 0);
    // The block holds four bytes, but the stop at position 1 comes into force between bytes, so 2
    // and 3 are not reported.
    EXPECT_EQ(progress, (std::vector<int>{0, 1}));
    EXPECT_FALSE(module->Transfer().Active);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TransferTest, TheTimerDrivesRetriesAtTheInjectedInterval)
{
    engine.SetTransferInterval(5);
    EXPECT_EQ(module->GetTransferInterval(), 5);
    auto other = std::make_unique<TEngineTestModule>(XRL1, 8);
    // A module outside an engine uses its default of 1000; joining the engine gives it the
    // interval set there, even when that was set earlier.
    EXPECT_EQ(other->GetTransferInterval(), 1000);
    TEngineTestModule *joined = engine.Add(std::move(other));
    EXPECT_EQ(joined->GetTransferInterval(), 5);

    module->ReadMemory();
    ASSERT_TRUE(sim::SpinUntil([&] { return events.contains(QStringLiteral("failed")); }, 2000));
    const auto requests = Requests();
    // The dump, two block retries, three single-byte retries, then failed.
    ASSERT_EQ(requests.size(), 6u);
    // Six requests take five time-outs after the dump; the sixth time-out sends nothing and
    // reports the failure. The index 1 holds the same block request as 2.
    EXPECT_EQ(requests[0], (std::vector<std::uint8_t>{0xCB}));
    EXPECT_EQ(requests[2], (std::vector<std::uint8_t>{0xC9, 0x00, 0x00}));
    EXPECT_EQ(requests[3], (std::vector<std::uint8_t>{0xFD, 0x00, 0x00}));
    EXPECT_FALSE(module->GetTransferTimerActive());
}

} // namespace

} // namespace
} // namespace transfer_test
