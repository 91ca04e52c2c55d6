#pragma once
// The C library keeps its time-zone rules in process-wide state that
// localtime_r and mktime load and read. The clock (main thread) and the wake
// scheduler's conversions (worker thread) take this one lock around those
// calls, so they never meet inside that state.

#include <mutex>

std::mutex& TimeZoneMutex();
