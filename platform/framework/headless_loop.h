#pragma once
// A main loop without a window system, for tests: the test thread is the main
// thread and drives the loop explicitly. Timers use the real steady clock.

#include "platform/framework/main_loop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class THeadlessLoop : public TMainLoop {
public:
    THeadlessLoop();
    ~THeadlessLoop() override;

    void Post(std::function<void()> call) override;
    void Run() override;
    void Quit() override;
    std::unique_ptr<TTimerHandle> StartTimer(unsigned intervalMs,
                                             std::function<void()> tick) override;

    // Runs the calls queued so far, then each timer that is due, once.
    void ProcessMessages() override;
    // Keeps the loop going for `ms` milliseconds of real time.
    void RunFor(int ms);
    // Keeps the loop going until `done` holds or `timeoutMs` has passed;
    // returns whether `done` held.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);

    // How many timers are alive (tests check that handles stop them).
    std::size_t ActiveTimers();

private:
    using TClock = std::chrono::steady_clock;
    struct TTimerRecord;
    class THandle;

    // Waits until something is queued, a timer falls due, `limit`, or (with
    // `untilQuit`) Quit.
    void WaitForWork(TClock::time_point limit, bool untilQuit);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::shared_ptr<TTimerRecord>> timers_;
    bool quit_ = false;
};
