#pragma once
// Scheduling priorities of threads, in the levels Windows names.

#include <cstdint>

enum class TThreadPriorityLevel : int {
    Idle = -15,
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
    TimeCritical = 15,
};

// The system's identity of a thread (a thread id; never 0 for a live thread).
using TSystemThreadId = uint64_t;

TSystemThreadId CurrentSystemThreadId();
// SetThreadPriority on the thread with that id. On Linux the level becomes
// the thread's nice value (19 for idle to -20 for time-critical; raising it
// above normal needs CAP_SYS_NICE). False when the system refused.
bool SetSystemThreadPriority(TSystemThreadId thread, TThreadPriorityLevel level);
