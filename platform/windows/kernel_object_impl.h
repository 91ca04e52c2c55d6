#pragma once
// Windows state behind the kernel objects: the HANDLE, and for a timer the
// completion routine that the handle's APC calls.

#include "platform/kernel/kernel_object.h"
#include "platform/kernel/waitable_timer.h"

#include <windows.h>

struct TKernelObject::TImpl {
    enum class TKind { Event, Timer };

    TImpl(TKind kind, HANDLE handle);
    ~TImpl();

    const TKind kind;
    const HANDLE handle;
    // The routine the timer's APC runs. The system queues that APC at most
    // once and removes it when the timer is set again or cancelled, so the
    // routine is replaced only by SetWaitableTimer on the arming thread.
    TTimerCompletion completion;
};
