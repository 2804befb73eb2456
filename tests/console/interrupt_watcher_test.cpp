/*
 * Checks InterruptWatcher's handling of SIGINT and SIGTERM. While it lives, it blocks them on the
 * calling thread and runs its callback once when one arrives. It restores the mask on destruction
 * and ends the process with 130 on a second SIGINT.
 */
#include "console/interrupt_watcher.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "platform/auto_reset_event.h"
#include "platform/clock.h"

namespace zarn {
namespace {

bool Blocked(int signal) {
    sigset_t mask;
    // A null new set leaves the mask unchanged and only reads it.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(InterruptWatcherTest, TakesTheSignalOnItsOwnThreadAndRestoresTheMask) {
    for (int signal : {SIGINT, SIGTERM}) {
        platform::AutoResetEvent interrupted;
        std::atomic<int> calls = 0;
        {
            InterruptWatcher watcher([&] {
                ++calls;
                interrupted.Set();
            });
            EXPECT_TRUE(Blocked(signal));
            EXPECT_FALSE(watcher.Interrupted());
            ::kill(::getpid(), signal);
            ASSERT_TRUE(interrupted.Wait(10000));
            EXPECT_TRUE(watcher.Interrupted());
        }
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(Blocked(signal));
    }
}

TEST(InterruptWatcherDeathTest, ASecondSignalEndsTheProcessWith130) {
    // The threadsafe style runs the death test in a freshly started process, since the watcher
    // takes the signal on a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::AutoResetEvent interrupted;
            InterruptWatcher watcher([&] { interrupted.Set(); });
            ::kill(::getpid(), SIGINT);
            interrupted.Wait(10000);
            ::kill(::getpid(), SIGINT);
            platform::SleepMs(10000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(130), "");
}

}  // namespace
}  // namespace zarn
