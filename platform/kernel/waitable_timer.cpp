#include "platform/kernel/waitable_timer.h"

#include <atomic>
#include <cstdio>

void WarnCannotWake() {
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        std::fprintf(stderr, "%s\n", WakeTimerWarning());
}
