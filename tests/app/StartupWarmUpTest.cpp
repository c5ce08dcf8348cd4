// The start-up warm-up thread ends whether or not the application object
// came, the main thread goes on past the application object only once the
// thread's first step is over, and the heap set aside at the start is
// marked for huge pages.

#include "app/shell/StartupWarmUp.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

namespace startup_warm_up_test {

// Runs Step on a thread of its own; false when it has not returned within
// a few seconds (a thread left waiting for a signal that never comes is
// then left behind, so the test fails rather than hangs).
bool EndsInTime(std::function<void()> step)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([step = std::move(step), ended] {
        step();
        ended->set_value();
    }).detach();
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(StartupWarmUp, EndsWithAndWithoutTheApplicationSteps)
{
    struct TCase
    {
        const char *Name;
        bool ApplicationSteps;
    };
    for (const TCase &test : {TCase{"the program gave up before its application object", false},
                              TCase{"a normal start", true}}) {
        SCOPED_TRACE(test.Name);
        // The application object of the tests stands in for the program's.
        EXPECT_TRUE(EndsInTime([&test] {
            TStartupWarmUp warmUp;
            if (test.ApplicationSteps) {
                const TStartupWarmUp::TApplicationSteps steps(warmUp);
            }
        }));
    }
}

TEST(StartupWarmUp, TheApplicationStepsWaitForTheFirstStep)
{
    // A first step still running when the application object comes (a
    // busy machine): the main thread waits for it rather than doing it a
    // second time at its first text.
    std::atomic<bool> done = false;
    EXPECT_TRUE(EndsInTime([&done] {
        TStartupWarmUp warmUp([&done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            done = true;
        });
        const TStartupWarmUp::TApplicationSteps steps(warmUp);
        EXPECT_TRUE(done);
    }));
}

// The memory mappings of this process that overlap [begin, end), with
// whether the kernel flags each for huge pages; empty where there are no
// such lists (not Linux).
struct TMapping
{
    std::uintptr_t Begin;
    std::uintptr_t End;
    bool HugePages;
};

QList<TMapping> MappingsOver(std::uintptr_t begin, std::uintptr_t end)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression header(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    QList<TMapping> found;
    bool inside = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
        if (match.hasMatch()) {
            const std::uintptr_t from = match.captured(1).toULongLong(nullptr, 16);
            const std::uintptr_t to = match.captured(2).toULongLong(nullptr, 16);
            inside = from < end && to > begin;
            if (inside)
                found.append({from, to, false});
        } else if (inside && line.startsWith("VmFlags:")) {
            found.last().HugePages = line.split(' ').contains("hg");
        }
    }
    return found;
}

TEST(StartupWarmUp, SetsTheHeapsNewPartForHugePages)
{
    const TStartupWarmUp::THeapReserve reserve = TStartupWarmUp::HeapReserve();
    if (reserve.Size == 0)
        GTEST_SKIP() << "this system's heap is not set aside for huge pages";
    // Every mapping over it is flagged for huge pages (malloc may have
    // given back a few pages at its end since).
    const auto begin = reinterpret_cast<std::uintptr_t>(reserve.Begin);
    const QList<TMapping> mappings = MappingsOver(begin, begin + reserve.Size);
    ASSERT_FALSE(mappings.isEmpty());
    EXPECT_LE(mappings.first().Begin, begin);
    for (const TMapping &mapping : mappings)
        EXPECT_TRUE(mapping.HugePages) << std::hex << mapping.Begin << "-" << mapping.End;
    // Asked again (the next warm-up of the same process), it is the same.
    const TStartupWarmUp::THeapReserve again = TStartupWarmUp::HeapReserve();
    EXPECT_EQ(again.Begin, reserve.Begin);
    EXPECT_EQ(again.Size, reserve.Size);
}

} // namespace startup_warm_up_test
