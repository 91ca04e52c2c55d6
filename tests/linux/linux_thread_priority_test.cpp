// A thread's priority reaches the system thread: its nice value on Linux.

#include "platform/framework/thread.h"
#include "platform/kernel/thread_priority.h"
#include "platform/kernel/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/resource.h>

namespace {

// Created suspended, so a priority can be set before Execute runs. The two flags then fix the
// order: the first reading precedes started, the second follows changed.
class TNiceProbe : public TThread {
public:
    TNiceProbe() : TThread(true) {}
    // -100 lies outside the nice range of -20 to 19, so a reading not taken can't match.
    std::atomic<int> niceAtStart{-100};
    std::atomic<int> niceLater{-100};
    std::atomic<bool> started{false};
    std::atomic<bool> changed{false};

protected:
    void Execute() override {
        // On Linux each thread has its own nice value, and PRIO_PROCESS accepts a thread id.
        const auto self = static_cast<id_t>(CurrentSystemThreadId());
        niceAtStart = getpriority(PRIO_PROCESS, self);
        started = true;
        while (!changed)
            Sleep(1);
        niceLater = getpriority(PRIO_PROCESS, self);
    }
};

TEST(LinuxThreadPriority, PriorityIsAppliedAtStartAndWhileRunning) {
    // Relative to the process's own nice value, as when started under `nice`.
    const int base = getpriority(PRIO_PROCESS, 0);
    auto probe = TThread::New<TNiceProbe>();
    probe->SetPriority(tpLower);
    probe->Resume();
    while (!probe->started)
        Sleep(1);
    probe->SetPriority(tpIdle);
    probe->changed = true;
    probe->WaitFor();
    // From a base of 0 this expects 5; from 16 it is capped at 19.
    EXPECT_EQ(probe->niceAtStart.load(), std::min(base + 5, 19));
    EXPECT_EQ(probe->niceLater.load(), 19);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base) << "the calling thread is untouched";
}

} // namespace
