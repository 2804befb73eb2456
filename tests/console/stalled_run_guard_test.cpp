/*
 * Checks that StalledRunGuard forwards every notice to the inner window and calls its callback
 * once, when attempts have only failed for longer than its limit. A transfer, mere silence or a
 * zero limit is no stall.
 */
#include "console/stalled_run_guard.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "recording_report_window.h"

namespace zarn {
namespace {

constexpr uint64_t kLimitMs = 100;

const Notice kTryConnect{WM_STATUS_TEXT, "Connecting...", 0, 0};
const Notice kConnectFail{WM_STATUS_TEXT, "The connection failed.", 0, 0};
const Notice kRequest{WM_LOG_TEXT, "GET / HTTP/1.1\r\n\r\n", 0, 0};

TEST(StalledRunGuardTest, OnlyFailingAttemptsForTheWholeLimitStallTheRun) {
    test::RecordingReportWindow inner;
    int calls = 0;
    StalledRunGuard guard(inner, kLimitMs, [&calls] { ++calls; });
    guard.Send({WM_GAME_VERSION, "1.0", 0, 0});
    guard.Post(kRequest);
    guard.Post(kTryConnect);
    EXPECT_FALSE(guard.Stalled());
    // The failure arrives after the limit has passed since the first attempt, with no progress in
    // between.
    platform::SleepMs(kLimitMs + 50);
    guard.Post(kConnectFail);
    EXPECT_TRUE(guard.Stalled());
    guard.Post(kTryConnect);
    guard.Post(kConnectFail);
    // Further failures call nothing more, and all six notices reached the inner window.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(inner.Entries().size(), 6u);
}

TEST(StalledRunGuardTest, ProgressOrSilenceIsNoStall) {
    test::RecordingReportWindow inner;
    StalledRunGuard guard(inner, kLimitMs);
    guard.Post(kTryConnect);
    platform::SleepMs(kLimitMs + 50);
    // A transfer began just now; the texts that follow are new attempts of a live run.
    guard.Post({WM_PROGRESS_RANGE, "", 1000, 0});
    guard.Post(kTryConnect);
    EXPECT_FALSE(guard.Stalled());
    // A question waiting for its answer sends nothing at all.
    guard.Post({WM_PROGRESS_RANGE, "", 100, 0});
    // The range was the last notice, so the sleep adds only silence.
    platform::SleepMs(kLimitMs + 50);
    guard.Send({WM_GAME_VERSION, "1.1", 0, 0});
    EXPECT_FALSE(guard.Stalled());

    // A zero limit never stalls, however long the attempts fail.
    StalledRunGuard patient(inner, 0);
    patient.Post(kTryConnect);
    platform::SleepMs(kLimitMs + 50);
    patient.Post(kConnectFail);
    EXPECT_FALSE(patient.Stalled());
}

}  // namespace
}  // namespace zarn
