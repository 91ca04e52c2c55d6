#pragma once
// Waitable timers with completion routines.
//
// A timer is armed for an absolute UTC moment and may repeat with a period.
// Each expiry signals the timer (it is reset by the wait it ends) and queues
// its completion routine to the thread that armed it; the routine runs only
// inside that thread's alertable waits, which then report an I/O completion.
// A completion is queued at most once until it has run; re-arming, cancelling
// or closing the timer drops one that is still queued.

#include "platform/kernel/kernel_object.h"

#include <cstdint>
#include <functional>

// 100-nanosecond intervals since 1 January 1601 00:00 UTC.
using TFileTime = uint64_t;

// A completion routine, bound to whatever object it belongs to.
using TTimerCompletion = std::function<void()>;

class TWaitableTimer : public TKernelObject {
public:
    TWaitableTimer() = default;
    explicit TWaitableTimer(std::shared_ptr<TImpl> impl) : TKernelObject(std::move(impl)) {}
};

// CreateWaitableTimerA without security attributes or name, automatic reset.
// An empty object when the system refuses.
TWaitableTimer CreateWaitableTimer();

// Arms `timer` for the absolute UTC moment `dueUtc` (a moment already past,
// 0 included, expires at once) and then every `periodMs` milliseconds (0: no
// repetition). `resume` asks that the expiry wake the machine from standby or
// hibernation; when the system cannot do that, the timer is armed anyway and
// one warning line for the whole process goes to standard error. False when
// the timer could not be armed.
bool SetWaitableTimer(const TWaitableTimer& timer, TFileTime dueUtc, uint32_t periodMs,
                      TTimerCompletion completion, bool resume);
bool CancelWaitableTimer(const TWaitableTimer& timer);

// The text of the warning about wake-up timers that cannot wake the machine.
const char* WakeTimerWarning();
// Writes that warning to standard error, the first time only.
void WarnCannotWake();
// Keeps that warning unsaid, for a process that tells the user in its own
// words (the wake commands).
void SilenceCannotWakeNote();
