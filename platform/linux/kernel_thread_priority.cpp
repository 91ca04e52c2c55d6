// Linux thread priorities: per-thread nice values, relative to the
// process's own as a Windows thread's priority is to its priority class.

#include "platform/kernel/thread_priority.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

TSystemThreadId CurrentSystemThreadId() {
    return static_cast<TSystemThreadId>(::syscall(SYS_gettid));
}

bool SetSystemThreadPriority(TSystemThreadId thread, TThreadPriorityLevel level) {
    int nice = 0;
    switch (level) {
    case TThreadPriorityLevel::Idle:
        nice = 19;
        break;
    case TThreadPriorityLevel::Lowest:
        nice = 10;
        break;
    case TThreadPriorityLevel::BelowNormal:
        nice = 5;
        break;
    case TThreadPriorityLevel::Normal:
        nice = 0;
        break;
    case TThreadPriorityLevel::AboveNormal:
        nice = -5;
        break;
    case TThreadPriorityLevel::Highest:
        nice = -10;
        break;
    case TThreadPriorityLevel::TimeCritical:
        nice = -20;
        break;
    }
    // The main thread's nice value is the process's (a program started
    // under `nice` keeps its threads' order above that base).
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread),
                         std::clamp(base + nice, -20, 19)) == 0;
}
