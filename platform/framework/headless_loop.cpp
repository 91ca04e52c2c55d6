#include "platform/framework/headless_loop.h"

#include <algorithm>
#include <atomic>

struct THeadlessLoop::TTimerRecord {
    std::chrono::milliseconds interval;
    std::function<void()> tick;
    TClock::time_point due;
    // Cleared by the handle; read by the loop thread only after the handle's
    // owner (the same thread) let go, but kept atomic for safety.
    std::atomic<bool> active{true};
};

class THeadlessLoop::THandle : public TMainLoop::TTimerHandle {
public:
    explicit THandle(std::shared_ptr<TTimerRecord> record) : record_(std::move(record)) {}
    ~THandle() override { record_->active = false; }

private:
    std::shared_ptr<TTimerRecord> record_;
};

THeadlessLoop::THeadlessLoop() = default;
THeadlessLoop::~THeadlessLoop() = default;

void THeadlessLoop::Post(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(call));
    }
    wake_.notify_all();
}

std::unique_ptr<TMainLoop::TTimerHandle> THeadlessLoop::StartTimer(unsigned intervalMs,
                                                                   std::function<void()> tick) {
    auto record = std::make_shared<TTimerRecord>();
    record->interval = std::chrono::milliseconds(intervalMs);
    record->tick = std::move(tick);
    record->due = TClock::now() + record->interval;
    {
        std::lock_guard lock(mutex_);
        timers_.push_back(record);
    }
    wake_.notify_all();
    return std::make_unique<THandle>(record);
}

std::size_t THeadlessLoop::ActiveTimers() {
    std::lock_guard lock(mutex_);
    return std::count_if(timers_.begin(), timers_.end(),
                         [](const auto& t) { return t->active.load(); });
}

void THeadlessLoop::ProcessMessages() {
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(mutex_);
        calls.swap(queue_);
    }
    for (auto& call : calls)
        call();

    std::vector<std::shared_ptr<TTimerRecord>> due;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(timers_, [](const auto& t) { return !t->active.load(); });
        auto now = TClock::now();
        for (auto& t : timers_)
            if (t->due <= now)
                due.push_back(t);
    }
    for (auto& t : due) {
        // A handler before this one may have stopped the timer.
        if (!t->active.load())
            continue;
        t->tick();
        // Ticks missed while the thread was busy collapse into the one just run.
        auto now = TClock::now();
        t->due += t->interval;
        if (t->due <= now)
            t->due = now + t->interval;
    }
}

void THeadlessLoop::WaitForWork(TClock::time_point limit, bool untilQuit) {
    std::unique_lock lock(mutex_);
    auto until = limit;
    for (auto& t : timers_)
        if (t->active.load())
            until = std::min(until, t->due);
    wake_.wait_until(lock, until, [&] { return !queue_.empty() || (untilQuit && quit_); });
}

void THeadlessLoop::Run() {
    for (;;) {
        ProcessMessages();
        {
            std::lock_guard lock(mutex_);
            if (quit_) {
                // A Quit ends one Run, also one made before the Run started.
                quit_ = false;
                return;
            }
        }
        WaitForWork(TClock::now() + std::chrono::hours(1), true);
    }
}

void THeadlessLoop::Quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

void THeadlessLoop::RunFor(int ms) {
    auto end = TClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        ProcessMessages();
        if (TClock::now() >= end)
            return;
        WaitForWork(end, false);
    }
}

bool THeadlessLoop::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done())
            return true;
        ProcessMessages();
        if (done())
            return true;
        if (TClock::now() >= end)
            return false;
        // Wake up now and then: `done` may watch state that no post announces.
        WaitForWork(std::min(end, TClock::now() + std::chrono::milliseconds(10)), false);
    }
}
