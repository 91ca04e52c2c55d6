#include "platform/kernel/waitable_timer.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> warned{false};
} // namespace

void WarnCannotWake() {
    if (!warned.exchange(true))
        std::fprintf(stderr, "%s\n", WakeTimerWarning());
}

void SilenceCannotWakeNote() {
    warned = true;
}
