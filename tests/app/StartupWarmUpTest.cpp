// The start-up warm-up thread ends whether or not the application object
// came.

#include "app/shell/StartupWarmUp.h"

#include <chrono>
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

} // namespace startup_warm_up_test
