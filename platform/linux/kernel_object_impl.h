#pragma once
// Linux state behind the kernel objects: an event is an eventfd; a timer is a
// timerfd on CLOCK_REALTIME, plus one on CLOCK_REALTIME_ALARM made the first
// time it is armed to wake the machine. Completion routines are queued to the
// arming thread's completion queue and run in that thread's alertable waits.

#include "platform/kernel/kernel_object.h"
#include "platform/kernel/waitable_timer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// One per thread, created by the thread's first kernel call that needs it.
struct TCompletionQueue {
    TCompletionQueue();
    ~TCompletionQueue();

    struct TEntry {
        std::weak_ptr<TKernelObject::TImpl> timer;
        uint64_t generation;
    };

    std::mutex mutex;
    std::deque<TEntry> pending;
    // Timers this thread armed: its alertable waits watch them.
    std::vector<std::weak_ptr<TKernelObject::TImpl>> armed;
    // An eventfd that wakes the thread's wait when another thread queues.
    int wakeFd = -1;
};

// The calling thread's queue.
const std::shared_ptr<TCompletionQueue>& CurrentCompletionQueue();

struct TKernelObject::TImpl {
    enum class TKind { Event, Timer };

    TImpl(TKind kind, int fd) : kind(kind), fd(fd) {}
    ~TImpl();

    const TKind kind;
    const int fd; // eventfd, or the CLOCK_REALTIME timerfd

    std::mutex mutex;
    bool manualReset = true; // events
    bool closed = false;
    int alarmFd = -1;        // timers: the CLOCK_REALTIME_ALARM timerfd, once made
    bool signaled = false;   // timers: expired since the last wait it ended
    bool queued = false;     // timers: the completion is in a queue
    uint64_t generation = 0; // timers: bumped by every arming, cancel and close
    TTimerCompletion completion;
    std::weak_ptr<TCompletionQueue> armingThread;
};

// Timers: reads the expiries of `timer`'s descriptors without blocking; an
// expiry signals the timer and queues its completion to the arming thread.
void CollectExpiries(const std::shared_ptr<TKernelObject::TImpl>& timer);
// Drops a timer's queued completion and stops it (cancel and close).
void DisarmTimer(TKernelObject::TImpl& timer);
