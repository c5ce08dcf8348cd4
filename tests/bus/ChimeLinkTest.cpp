/*
 * Tests TUSBChime over a real pseudo-terminal, so bytes pass through the system's terminal layer
 * in both directions. Outgoing reports are read back at the controlling side and compared byte for
 * byte; incoming bytes are written there and reach the registered links once the event loop runs.
 * Everything happens on one thread, so a test must pump events while it waits. The fixture
 * collects reported exceptions in a list, which is how failures during reception become visible.
 */
#include "bus/ChimeLink.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace chime_link_test {
namespace {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the event loop until Done holds or five seconds have passed.
template <typename TDone>
bool PumpUntil(TDone done)
{
    // The condition is tested before the deadline, so one that already holds returns true without
    // running any events.
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(500);
    }
    return true;
}

// The far end of a real pseudo-terminal pair: the chime opens the terminal
// side by its name, the test reads and writes the controlling side.
class TPtyPeer
{
public:
    TPtyPeer()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        m_name = QString::fromLocal8Bit(name);
        termios mode{};
        tcgetattr(m_slave, &mode);
        // Raw mode turns off echo, line buffering and character translation, which would otherwise
        // alter binary reports, for example by turning 0x0D into 0x0A. The settings belong to the
        // terminal, not to this descriptor.
        cfmakeraw(&mode);
        tcsetattr(m_slave, TCSANOW, &mode);
        // Reading must not block: Take() relies on read returning at once when nothing is there,
        // and a blocked thread could not run the event loop.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~TPtyPeer()
    {
        close(m_master);
        close(m_slave);
    }

    const QString &PortName() const { return m_name; }

    // Returns void because a fatal ASSERT leaves the function with a plain return. A partial write
    // counts as a failure too.
    void Write(const Bytes &bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Whatever has arrived from the chime so far.
    Bytes Take()
    {
        Bytes bytes;
        std::uint8_t buffer[512];
        for (;;) {
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            // Both the end of the data and an error end the loop; with a non-blocking descriptor
            // an empty terminal shows up as -1.
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    // Exactly Count bytes from the chime (fewer when they do not come).
    Bytes Read(size_t count)
    {
        // The result of the wait is ignored on purpose: after a timeout the shorter byte string is
        // returned and the caller's comparison shows what was missing.
        PumpUntil([&] {
            const Bytes more = Take();
            m_pending.insert(m_pending.end(), more.begin(), more.end());
            return m_pending.size() >= count;
        });
        const size_t n = std::min(count, m_pending.size());
        Bytes bytes(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        // Surplus bytes stay for the next Read, so consecutive reports can be checked one by one.
        // Take() does not look at these.
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
        return bytes;
    }

private:
    int m_master = -1;
    // Kept open for the life of the peer, so the terminal and its raw mode exist whether or not
    // the chime has it open.
    int m_slave = -1;
    QString m_name;
    Bytes m_pending;
};

// A chime on the far end, as far as the link needs one: it answers the
// info request (0x01) with the info report 0x11, low byte, high byte.
class TSimChime
{
public:
    explicit TSimChime(TPtyPeer &peer, std::uint16_t info) : m_peer(peer), m_info(info) {}

    // Answers every info request that has come in.
    void Serve()
    {
        // Bytes other than 0x01 are consumed and dropped, so Serve and Read should not compete for
        // the same output.
        for (const std::uint8_t b : m_peer.Take()) {
            if (b == 0x01)
                m_peer.Write({0x11, static_cast<std::uint8_t>(m_info), static_cast<std::uint8_t>(m_info >> 8)});
        }
    }

private:
    TPtyPeer &m_peer;
    std::uint16_t m_info;
};

class ChimeLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_chime.SetPort(m_peer.PortName());
        // Installed before Open so that nothing reported from then on is missed. The lambda refers
        // to this fixture, so TearDown has to put the previous reporter back.
        m_previousReporter = SetExceptionReporter([this](const QString &message) { m_errors << message; });
        ASSERT_NO_THROW(m_chime.Open());
    }
    void TearDown() override { SetExceptionReporter(m_previousReporter); }

    // Declared before the chime and so destroyed after it: the chime goes away while its terminal
    // still exists.
    TPtyPeer m_peer;
    TUSBChime m_chime;
    QStringList m_errors;
    TExceptionReporter m_previousReporter;
};

TEST_F(ChimeLink, ReportsGoOutAsTheirExactBytes)
{
    // 74565 is 0x00012345, sent after the report byte 0x04 as four bytes with the highest first.
    m_chime.SendValue(74565);
    EXPECT_EQ(m_peer.Read(5), (Bytes{0x04, 0x00, 0x01, 0x23, 0x45}));

    Bytes image(130);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 3);
    // The offset is both sent in the header and used to pick the data: from 100 to the end of 130
    // bytes leaves 30, which with the 5 header bytes makes 35.
    m_chime.SendBlock(100, image);
    Bytes expected{0x05, 0x00, 0x00, 0x00, 0x64};
    expected.insert(expected.end(), image.begin() + 100, image.end());
    ASSERT_EQ(expected.size(), 35u);
    EXPECT_EQ(m_peer.Read(35), expected);

    Bytes big(1000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(0xFF - i);
    // One call sends at most 58 data bytes, 63 with the header, so a caller with a longer image
    // must call again with a higher offset.
    m_chime.SendBlock(0, big);
    expected = {0x05, 0x00, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), big.begin(), big.begin() + 58);
    EXPECT_EQ(m_peer.Read(63), expected);

    // At or past the end of the image there is nothing left to send.
    m_chime.SendBlock(0x01020304, image);
    // The header still goes out, without data. Four different offset bytes also show that their
    // order is highest first.
    EXPECT_EQ(m_peer.Read(5), (Bytes{0x05, 0x01, 0x02, 0x03, 0x04}));

    // Reading exactly these bytes next proves that the earlier blocks left nothing behind, such as
    // padding or the rest of the 1000 bytes.
    m_chime.WriteBytes(Bytes{0x03, 0x05, 0x02});
    EXPECT_EQ(m_peer.Read(3), (Bytes{0x03, 0x05, 0x02})) << "and nothing in between";
}

TEST_F(ChimeLink, EveryLinkGetsEachChunkInRegistrationOrder)
{
    TSimChime sim(m_peer, 0x1234);
    std::vector<std::pair<int, Bytes>> calls;
    TChimeLink first;
    first.OnData = [&](TUSBChime *sender, const TMyByteArray &bytes) {
        EXPECT_EQ(sender, &m_chime);
        calls.emplace_back(1, bytes);
    };
    TChimeLink unassigned;
    TChimeLink second;
    second.OnData = [&](TUSBChime *, const TMyByteArray &bytes) { calls.emplace_back(2, bytes); };
    m_chime.AddLink(&first);
    m_chime.AddLink(&unassigned);
    m_chime.AddLink(&second);

    m_chime.WriteBytes(Bytes{0x01});
    // The simulated chime has no thread of its own, so it is served from inside the wait
    // condition, between rounds of the event loop.
    ASSERT_TRUE(PumpUntil([&] {
        sim.Serve();
        return calls.size() >= 2;
    }));
    // 0x1234 arrives low byte first, as 0x34 then 0x12, and both links get the same complete
    // chunk.
    const Bytes info{0x11, 0x34, 0x12};
    EXPECT_EQ(calls, (std::vector<std::pair<int, Bytes>>{{1, info}, {2, info}}));

    m_chime.RemoveLink(&first);
    calls.clear();
    m_peer.Write({0x13, 0x07});
    ASSERT_TRUE(PumpUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::pair<int, Bytes>>{{2, {0x13, 0x07}}}));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(ChimeLink, LinkMayLeaveWhileBeingCalled)
{
    int calls = 0;
    TChimeLink second;
    TChimeLink first;
    // The handler removes itself and the link after it in the middle of a delivery, so the chime
    // must neither skip over the change nor call a link from a stale copy of its list.
    first.OnData = [&](TUSBChime *chime, const TMyByteArray &) {
        ++calls;
        chime->RemoveLink(&first);
        chime->RemoveLink(&second);
    };
    second.OnData = [&](TUSBChime *, const TMyByteArray &) { ADD_FAILURE() << "removed before its turn"; };
    m_chime.AddLink(&first);
    m_chime.AddLink(&second);
    m_peer.Write({0x12});
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));

    // A later link sees the next chunk; the removed ones do not.
    int probed = 0;
    TChimeLink probe;
    probe.OnData = [&](TUSBChime *, const TMyByteArray &) { ++probed; };
    m_chime.AddLink(&probe);
    m_peer.Write({0x12});
    ASSERT_TRUE(PumpUntil([&] { return probed > 0; }));
    // The probe has received the second chunk by now, so a count still at 1 shows that the first
    // link was really gone.
    EXPECT_EQ(calls, 1);
}

TEST_F(ChimeLink, OverflowIsReportedAndTheLinkGoesOn)
{
    m_chime.SetReceiveBufferSize(8);
    std::vector<Bytes> chunks;
    TChimeLink link;
    link.OnData = [&](TUSBChime *, const TMyByteArray &bytes) { chunks.push_back(bytes); };
    m_chime.AddLink(&link);

    // Twenty bytes against a buffer of 8 overflow it; the whole chunk is discarded, not cut down
    // to the first 8.
    m_peer.Write(Bytes(20, 0x14));
    ASSERT_TRUE(PumpUntil([&] { return !m_errors.isEmpty(); }));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("Dépassement de la mémoire tampon.")});
    EXPECT_TRUE(chunks.empty()) << "nothing is handed on";

    m_peer.Write({0x15});
    ASSERT_TRUE(PumpUntil([&] { return !chunks.empty(); }));
    EXPECT_EQ(chunks, std::vector<Bytes>{{0x15}}) << "the dropped bytes do not come back";
}

TEST_F(ChimeLink, FailingLinkIsReportedAndLaterChunksStillArrive)
{
    int calls = 0;
    TChimeLink link;
    link.OnData = [&](TUSBChime *, const TMyByteArray &) {
        // Only the first call throws, so the second chunk shows that the link stays registered
        // after its failure.
        if (++calls == 1)
            throw Exception(QStringLiteral("report not understood"));
    };
    m_chime.AddLink(&link);
    m_peer.Write({0x16});
    ASSERT_TRUE(PumpUntil([&] { return !m_errors.isEmpty(); }));
    EXPECT_EQ(m_errors.first(), QStringLiteral("report not understood"));
    m_peer.Write({0x16});
    ASSERT_TRUE(PumpUntil([&] { return calls == 2; }));
}

TEST(ChimeLinkPort, MissingPortRaisesAndAClosedLinkWritesNothing)
{
    TUSBChime chime;
    chime.SetPort(QStringLiteral("/dev/tarnwell-no-such-chime"));
    try {
        chime.Open();
        FAIL() << "opened";
    } catch (const EBusError &error) {
        // The message has to name the port, so that the user can tell which device could not be
        // opened.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("tarnwell-no-such-chime"))) << error.what();
    }
    EXPECT_FALSE(chime.IsOpen());
    // After a failed Open, sending is silently ignored, so callers need not check IsOpen first.
    EXPECT_NO_THROW(chime.SendValue(1));
}

} // namespace

} // namespace
} // namespace chime_link_test
