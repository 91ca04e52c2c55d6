// Events, waitable timers, completion routines and alertable waits, with real
// short timers.

#include "platform/kernel/event.h"
#include "platform/kernel/file_time.h"
#include "platform/kernel/wait.h"
#include "platform/kernel/waitable_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The current UTC time as a file time, `offsetMs` from now.
TFileTime UtcNowPlus(int offsetMs) {
    using namespace std::chrono;
    // A file time counts units of 100 ns from 1601, so the nanoseconds are divided by 100 and the
    // units between 1601 and 1970 are added. One millisecond is 10000 units: an offset of 200 adds
    // 2000000. A negative offset wraps in the unsigned 64-bit sum and so still subtracts.
    const auto sinceUnix = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    return 116444736000000000ull + static_cast<TFileTime>(sinceUnix.count() / 100) +
           static_cast<TFileTime>(static_cast<long long>(offsetMs) * 10000);
}

// Waits alertably on an event nobody sets until `done` holds (5 s at most);
// returns the results of the waits that ended.
std::vector<TWaitResult> WaitAlertably(const std::function<bool()>& done) {
    TEvent never = CreateEvent(true, false);
    std::vector<TWaitResult> results;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Slices of 100 ms let `done` be tested again between waits, so the loop can overrun its limit
    // by about one slice. Completions run on this thread inside the wait, which is why callers can
    // count runs in a plain int.
    while (!done() && std::chrono::steady_clock::now() < limit)
        results.push_back(WaitForSingleObjectEx(never, 100, true));
    return results;
}

TEST(KernelEvent, ManualResetStaysSignalledUntilReset) {
    TEvent event = CreateEvent(true, false);
    ASSERT_TRUE(event);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Timeout);
    // Setting an event that is already set changes nothing, and the two waits that follow both
    // succeed because neither consumes the signal. With Infinite, the second would hang if the
    // first had reset the event.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Object0);
    EXPECT_EQ(WaitForSingleObjectEx(event, Infinite, true), TWaitResult::Object0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObjectEx(event, 20, false), TWaitResult::Timeout);
}

TEST(KernelEvent, AutoResetEndsOneWait) {
    TEvent event = CreateEvent(false, true);
    ASSERT_TRUE(event);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Object0);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Timeout);
    // Signals are not counted: two sets with no wait between them leave one signal, so the first
    // wait gets it and the second times out.
    SetEvent(event);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Object0);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Timeout);
}

TEST(KernelEvent, SetFromAnotherThreadEndsAWait) {
    TEvent event = CreateEvent(true, false);
    std::thread setter([&] {
        // The delay makes it likely that the main thread is already waiting. The result is the
        // same if it is not, because a manual-reset event stays set.
        Sleep(50);
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObjectEx(event, 5000, true), TWaitResult::Object0);
    setter.join();
}

TEST(KernelEvent, ClosedObjectFailsTheWait) {
    TEvent event = CreateEvent(true, true);
    // Closing also clears the caller's handle, so the wait and the set below fail although the
    // event was signalled when it was closed.
    CloseHandle(event);
    EXPECT_FALSE(event);
    EXPECT_EQ(WaitForSingleObjectEx(event, 0, false), TWaitResult::Failed);
    EXPECT_FALSE(SetEvent(event));
}

TEST(KernelTimer, OneShotRunsItsCompletionOnceInAnAlertableWait) {
    TWaitableTimer timer = CreateWaitableTimer();
    ASSERT_TRUE(timer);
    int runs = 0;
    std::thread::id ranOn;
    ASSERT_TRUE(SetWaitableTimer(
        timer, UtcNowPlus(200), 0,
        [&] {
            ++runs;
            ranOn = std::this_thread::get_id();
        },
        false));
    // The timer is due in 200 ms and the waits last 100 ms, so one or more may time out first;
    // that is why just the last result is checked. The list cannot be empty, since `runs` starts
    // at 0.
    auto results = WaitAlertably([&] { return runs > 0; });
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(results.back(), TWaitResult::IoCompletion);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // The expiry also signalled the timer; the wait that sees it resets it.
    EXPECT_EQ(WaitForSingleObjectEx(timer, 0, false), TWaitResult::Object0);
    EXPECT_EQ(WaitForSingleObjectEx(timer, 0, false), TWaitResult::Timeout);
    // No repetition.
    EXPECT_EQ(WaitForSingleObjectEx(timer, 300, true), TWaitResult::Timeout);
    EXPECT_EQ(runs, 1);
}

TEST(KernelTimer, CompletionWaitsForAnAlertableWait) {
    TWaitableTimer timer = CreateWaitableTimer();
    int runs = 0;
    ASSERT_TRUE(SetWaitableTimer(
        timer, UtcNowPlus(50), 0, [&] { ++runs; }, false));
    // This wait is not alertable: it sees the expiry and returns Object0 but leaves the completion
    // queued. The later alertable wait, on an unrelated event, runs it and ends with IoCompletion.
    EXPECT_EQ(WaitForSingleObjectEx(timer, 5000, false), TWaitResult::Object0);
    Sleep(50);
    EXPECT_EQ(runs, 0);
    TEvent never = CreateEvent(true, false);
    EXPECT_EQ(WaitForSingleObjectEx(never, 5000, true), TWaitResult::IoCompletion);
    EXPECT_EQ(runs, 1);
}

TEST(KernelTimer, PastDueTimesExpireAtOnce) {
    // Two due times lie at the very start of the file time range and one is a day back (86400000
    // ms). They must expire at once, not be refused.
    for (TFileTime due : {TFileTime(0), TFileTime(1), UtcNowPlus(-86400000)}) {
        SCOPED_TRACE(due);
        TWaitableTimer timer = CreateWaitableTimer();
        int runs = 0;
        ASSERT_TRUE(SetWaitableTimer(
            timer, due, 0, [&] { ++runs; }, false));
        TEvent never = CreateEvent(true, false);
        EXPECT_EQ(WaitForSingleObjectEx(never, 5000, true), TWaitResult::IoCompletion);
        EXPECT_EQ(runs, 1);
    }
}

TEST(KernelTimer, PeriodicTimerRepeats) {
    TWaitableTimer timer = CreateWaitableTimer();
    int runs = 0;
    // First due after 30 ms, then every 40 ms, so the fourth run comes at about 30 + 3 * 40 = 150
    // ms, well inside the 5 s limit.
    ASSERT_TRUE(SetWaitableTimer(
        timer, UtcNowPlus(30), 40, [&] { ++runs; }, false));
    WaitAlertably([&] { return runs >= 4; });
    EXPECT_GE(runs, 4);
    CancelWaitableTimer(timer);
    const int afterCancel = runs;
    // The wait spans five periods of 40 ms, so a timer still running, or a completion still
    // queued, would end it with IoCompletion.
    EXPECT_EQ(WaitForSingleObjectEx(CreateEvent(true, false), 200, true), TWaitResult::Timeout);
    EXPECT_EQ(runs, afterCancel);
}

TEST(KernelTimer, WakeCapableTimerFiresToo) {
    // Without the right to wake the machine the timer still runs, awake.
    TWaitableTimer timer = CreateWaitableTimer();
    int runs = 0;
    ASSERT_TRUE(SetWaitableTimer(
        timer, UtcNowPlus(100), 0, [&] { ++runs; }, true));
    WaitAlertably([&] { return runs > 0; });
    EXPECT_EQ(runs, 1);
}

TEST(KernelTimer, CompletionGoesToTheArmingThreadOnly) {
    TWaitableTimer timer = CreateWaitableTimer();
    // Atomic because the main thread reads it while the worker is still alive. The two thread ids
    // need no such care: they are compared after the join.
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    std::thread::id armer;
    std::atomic<bool> armed{false};
    std::thread worker([&] {
        armer = std::this_thread::get_id();
        SetWaitableTimer(
            timer, UtcNowPlus(100), 0,
            [&] {
                ranOn = std::this_thread::get_id();
                ++runs;
            },
            false);
        armed = true;
        Sleep(400); // not alertable: the completion waits
        TEvent never = CreateEvent(true, false);
        WaitForSingleObjectEx(never, 5000, true);
    });
    // Once `armed` is seen, the 300 ms wait below covers the expiry at 100 ms and normally ends
    // before the worker's sleep of 400 ms. The completion is then due but must not have run.
    while (!armed)
        Sleep(1);
    // This thread's alertable waits do not run another thread's completion.
    EXPECT_EQ(WaitForSingleObjectEx(CreateEvent(true, false), 300, true), TWaitResult::Timeout);
    EXPECT_EQ(runs.load(), 0);
    worker.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(ranOn, armer);
}

TEST(KernelTimer, CancelAndCloseDropAQueuedCompletion) {
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "cancel");
        TWaitableTimer timer = CreateWaitableTimer();
        int runs = 0;
        ASSERT_TRUE(SetWaitableTimer(
            timer, UtcNowPlus(-1000), 0, [&] { ++runs; }, false));
        // The expiry is seen (and its completion queued) without running it.
        EXPECT_EQ(WaitForSingleObjectEx(timer, 5000, false), TWaitResult::Object0);
        // The completion is queued here but has not run. Both ways must take it out of the queue,
        // or the alertable wait below would still run it.
        if (close)
            CloseHandle(timer);
        else
            CancelWaitableTimer(timer);
        EXPECT_EQ(WaitForSingleObjectEx(CreateEvent(true, false), 100, true), TWaitResult::Timeout);
        EXPECT_EQ(runs, 0);
    }
}

TEST(KernelTimer, RearmingReplacesTheCompletion) {
    TWaitableTimer timer = CreateWaitableTimer();
    int first = 0, second = 0;
    // This first due time equals the 5 s limit of WaitAlertably, so the loop normally ends through
    // the second completion, long before the first could have run.
    ASSERT_TRUE(SetWaitableTimer(
        timer, UtcNowPlus(5000), 0, [&] { ++first; }, false));
    ASSERT_TRUE(SetWaitableTimer(
        timer, UtcNowPlus(50), 0, [&] { ++second; }, false));
    WaitAlertably([&] { return second > 0; });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(KernelFileTime, SystemTimeToFileTimeCountsFrom1601) {
    struct Case {
        TSystemTime st;
        bool ok;
        TFileTime ft;
    };
    // The third field is the day of the week. For 29 February 2000, 12:30:15.250, there are 145790
    // days since 1 January 1601, or 125962560000000000 units; the 45015.25 seconds of that day add
    // 450152500000, which gives 125963010152500000. A year before 1601 and a month 13 are refused.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, true, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, true, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 30, 15, 250}, true, 125963010152500000ull},
        {{1600, 12, 0, 31, 23, 59, 59, 999}, false, 0},
        {{2001, 13, 0, 1, 0, 0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.st.Year);
        TFileTime ft = 0;
        EXPECT_EQ(SystemTimeToFileTime(c.st, ft), c.ok);
        if (c.ok) {
            EXPECT_EQ(ft, c.ft);
        }
    }
}

} // namespace
