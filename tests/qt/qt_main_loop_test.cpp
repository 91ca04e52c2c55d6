#include "platform/framework/application.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_main_loop.h"
#include "tests/qt/qt_app.h"
#include "tests/support/recording_desktop.h"

#include <gmock/gmock.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class QtMainLoopTest : public testing::Test {
protected:
    QtMainLoopTest() { QtApp(); }

    // Runs the loop until `done` or the generous timeout; true if done.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        bool result = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) {
                result = true;
                loop_->Quit();
            }
        });
        poll.start(5);
        QTimer::singleShot(timeoutMs, [&] { loop_->Quit(); });
        loop_->Run();
        return result || done();
    }

    std::unique_ptr<TQtMainLoop> loop_ = std::make_unique<TQtMainLoop>();
};

TEST_F(QtMainLoopTest, PostedCallsFromOtherThreadsRunOnTheMainThreadInOrder) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            loop_->Post([&, i] {
                seen.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
    });
    worker.join();
    ASSERT_TRUE(RunUntil([&] { return seen.size() == 200; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST_F(QtMainLoopTest, QuitBeforeRunMakesRunReturnAtOnce) {
    loop_->Quit();
    const auto start = Clock::now();
    loop_->Run();
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(QtMainLoopTest, QuitFromAnotherThreadEndsRun) {
    std::thread worker([&] {
        std::this_thread::sleep_for(50ms);
        loop_->Quit();
    });
    bool timedOut = false;
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        QCoreApplication::exit();
    });
    loop_->Run();
    worker.join();
    EXPECT_FALSE(timedOut);
}

TEST_F(QtMainLoopTest, TimerTicksUntilItsHandleIsDroppedEvenFromItsOwnTick) {
    int ticks = 0;
    std::unique_ptr<TMainLoop::TTimerHandle> timer;
    timer = loop_->StartTimer(10, [&] {
        if (++ticks == 3)
            timer.reset();
    });
    ASSERT_TRUE(RunUntil([&] { return ticks == 3; }));
    // Long enough for several more intervals: none may come.
    RunUntil([] { return false; }, 200);
    EXPECT_EQ(ticks, 3);
}

TEST_F(QtMainLoopTest, BusyThreadGetsOneLateTickNotOnePerMissedInterval) {
    std::vector<Clock::time_point> tickTimes;
    Clock::time_point busyEnd;
    auto timer = loop_->StartTimer(20, [&] {
        tickTimes.push_back(Clock::now());
        if (tickTimes.size() == 1) {
            std::this_thread::sleep_for(300ms); // about 15 intervals
            busyEnd = Clock::now();
        }
    });
    ASSERT_TRUE(RunUntil([&] { return tickTimes.size() >= 4; }));
    // At most one tick falls due right after the busy one; the next is a full
    // interval after it, however slow the machine.
    const auto soon = std::count_if(tickTimes.begin() + 1, tickTimes.end(),
                                    [&](auto t) { return t < busyEnd + 10ms; });
    EXPECT_LE(soon, 1);
    for (size_t i = 2; i < tickTimes.size(); ++i)
        EXPECT_GE(tickTimes[i] - tickTimes[i - 1], 15ms) << "tick " << i;
}

TEST_F(QtMainLoopTest, TimerKeepsTickingInsideAModalLoopOpenedByItsOwnTick) {
    int ticks = 0;
    bool nestedEnded = false;
    auto timer = loop_->StartTimer(10, [&] {
        if (++ticks != 1)
            return;
        // As an error box opened by the tick's handler would do.
        QEventLoop modal;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ticks >= 4)
                modal.quit();
        });
        poll.start(5);
        QTimer::singleShot(10000, &modal, &QEventLoop::quit);
        modal.exec();
        nestedEnded = true;
    });
    ASSERT_TRUE(RunUntil([&] { return nestedEnded; }));
    EXPECT_GE(ticks, 4);
}

TEST_F(QtMainLoopTest, ExceptionEscapingAPostedCallOrTickShowsTheErrorBox) {
    TRecordingDesktop desktop;
    TApplication app(*loop_, desktop);
    TApplication* previous = Application;
    Application = &app;
    app.Title = "Зорник";
    loop_->Post([] { throw EConvertError("'x' is not a valid time"); });
    bool thrown = false;
    auto timer = loop_->StartTimer(10, [&] {
        if (!thrown) {
            thrown = true;
            throw Exception("tick failed");
        }
    });
    const bool done = RunUntil([&] { return desktop.ErrorBoxes().size() == 2; });
    Application = previous;
    ASSERT_TRUE(done);
    EXPECT_EQ(desktop.ErrorBoxes()[0].Caption, "Зорник");
    EXPECT_EQ(desktop.ErrorBoxes()[0].Text, "'x' is not a valid time.");
    EXPECT_EQ(desktop.ErrorBoxes()[1].Text, "tick failed.");
}

// A close that ends the program ends it whatever box is open, as the quit
// message does on Windows: the box returns, Run returns, and the next Run
// runs as usual.
TEST_F(QtMainLoopTest, QuitEndsTheMessageBoxesOpenInsideRun) {
    TQtDesktop desktop;
    std::vector<std::string> events;
    loop_->Post([&] {
        QTimer::singleShot(100, [&] {
            events.push_back("quit");
            loop_->Quit();
            // Opened after the quit, before Run came back: ends at once.
            desktop.ShowErrorBox("Зорник", "second");
            events.push_back("second box returned");
        });
        desktop.ShowWarningBox("Зорник", "first");
        events.push_back("first box returned");
    });
    bool timedOut = false;
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        QCoreApplication::exit();
    });
    loop_->Run();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(events,
              (std::vector<std::string>{"quit", "second box returned", "first box returned"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    int ticks = 0;
    auto timer = loop_->StartTimer(10, [&] { ++ticks; });
    EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
}

} // namespace
