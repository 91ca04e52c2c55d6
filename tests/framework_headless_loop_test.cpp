#include "platform/framework/headless_loop.h"

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(HeadlessLoop, RunsPostedCallsInOrderAlsoFromOtherThreads) {
    THeadlessLoop loop;
    std::vector<int> order;
    loop.Post([&] { order.push_back(1); });
    loop.Post([&] { order.push_back(2); });
    std::thread other([&] { loop.Post([&] { order.push_back(3); }); });
    other.join();
    loop.ProcessMessages();
    EXPECT_THAT(order, testing::ElementsAre(1, 2, 3));
}

TEST(HeadlessLoop, RunUntilWaitsForAPostFromAnotherThread) {
    THeadlessLoop loop;
    bool ran = false;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Post([&] { ran = true; });
    });
    EXPECT_TRUE(loop.RunUntil([&] { return ran; }, 10000));
    other.join();
}

TEST(HeadlessLoop, RunEndsAtQuitAndEachQuitEndsOneRun) {
    THeadlessLoop loop;
    std::vector<std::string> order;
    // A Quit before Run ends the next Run once the calls queued so far ran.
    loop.Post([&] { order.push_back("queued"); });
    loop.Quit();
    loop.Run();
    EXPECT_THAT(order, testing::ElementsAre("queued"));
    // That Quit is used up: this Run waits for another thread's work and ends
    // at the Quit inside it, after the rest of that call.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loop.Post([&] {
            order.push_back("posted");
            loop.Quit();
            order.push_back("after quit");
        });
    });
    loop.Run();
    other.join();
    EXPECT_THAT(order, testing::ElementsAre("queued", "posted", "after quit"));
}

TEST(HeadlessLoop, TimerTicksRepeatedlyUntilItsHandleIsGone) {
    THeadlessLoop loop;
    int ticks = 0;
    auto handle = loop.StartTimer(5, [&] { ++ticks; });
    EXPECT_TRUE(loop.RunUntil([&] { return ticks >= 3; }, 10000));
    handle.reset();
    int seen = ticks;
    loop.RunFor(30);
    EXPECT_EQ(ticks, seen);
    EXPECT_EQ(loop.ActiveTimers(), 0u);
}

TEST(HeadlessLoop, TicksMissedWhileBusyAreDeliveredOnce) {
    THeadlessLoop loop;
    int ticks = 0;
    auto handle = loop.StartTimer(10, [&] { ++ticks; });
    // The thread is busy for many intervals.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    loop.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    loop.ProcessMessages(); // the next one is a whole interval away
    EXPECT_EQ(ticks, 1);
}

TEST(HeadlessLoop, ATickMayStopItsOwnTimer) {
    THeadlessLoop loop;
    int ticks = 0;
    std::unique_ptr<TMainLoop::TTimerHandle> handle;
    handle = loop.StartTimer(1, [&] {
        ++ticks;
        handle.reset();
    });
    loop.RunFor(40);
    EXPECT_EQ(ticks, 1);
}

} // namespace
