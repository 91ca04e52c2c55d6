#pragma once
// Waiting for kernel objects, and plain sleeping.

#include "platform/kernel/kernel_object.h"

#include <cstdint>

enum class TWaitResult {
    Object0,      // the object was signalled
    Timeout,      // the time limit passed
    IoCompletion, // (alertable waits) completion routines of this thread ran
    Failed,
};

// The time limit "none".
constexpr uint32_t Infinite = 0xFFFFFFFFu;

// WaitForSingleObjectEx: waits up to `timeoutMs` until `object` is signalled.
// An alertable wait first runs the completion routines queued to this thread
// and, if any ran, ends with IoCompletion; so does one in which a routine gets
// queued while it waits.
TWaitResult WaitForSingleObjectEx(const TKernelObject& object, uint32_t timeoutMs, bool alertable);

// Sleeps `ms` milliseconds without running completion routines.
void Sleep(uint32_t ms);
