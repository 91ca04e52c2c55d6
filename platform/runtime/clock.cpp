#include "platform/runtime/clock.h"

#include <memory>
#include <mutex>

namespace {
std::mutex clockMutex;
std::shared_ptr<const std::function<TDateTime()>> testClock;
} // namespace

TDateTime Now() {
    std::shared_ptr<const std::function<TDateTime()>> clock;
    {
        std::lock_guard lock(clockMutex);
        clock = testClock;
    }
    return clock ? (*clock)() : SystemNow();
}

void SetClockForTesting(std::function<TDateTime()> clock) {
    auto next =
        clock ? std::make_shared<const std::function<TDateTime()>>(std::move(clock)) : nullptr;
    std::lock_guard lock(clockMutex);
    testClock = std::move(next);
}
