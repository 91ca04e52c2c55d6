#pragma once
// The wake scheduler: a component that holds a suspend moment and a wake-up
// moment and keeps one worker thread with waitable timers armed for them.
//
// The scheduler lives on the main thread. Its worker reads the settings only
// under the link's lock (while the scheduler lives), and the main thread
// changes them only under that lock, so an old worker that is still ending
// never sees a half-written value or a destroyed scheduler.

#include "platform/framework/component.h"
#include "platform/framework/thread.h"
#include "platform/kernel/event.h"
#include "platform/kernel/waitable_timer.h"
#include "platform/runtime/datetime.h"
#include "shutdown/pwrComponents.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

enum TpwrAPMTimerMode : uint8_t { tmOneTime, tmEveryDay, tmEveryWeek };

class TpwrAPMScheduler;

// Shared by a scheduler and its workers. Scheduler is cleared under Mutex
// when the scheduler is destroyed; the main thread is the only one that
// destroys it, so on the main thread a non-null Scheduler is safe to call.
struct TpwrAPMSchedulerLink {
    std::mutex Mutex;
    TpwrAPMScheduler* Scheduler = nullptr;
};

class TpwrAPMSchedulerOptions : public TPersistent {
public:
    explicit TpwrAPMSchedulerOptions(TpwrAPMScheduler* AOwner);

    // The whole-day part and the fraction of the one stored moment.
    TDate Date() const;
    void SetDate(TDate value);
    TTime Time() const;
    void SetTime(TTime value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TpwrAPMTimerMode Mode() const { return mode_; }
    void SetMode(TpwrAPMTimerMode value);

    // The moment itself (0: none set).
    TDateTime DateTime() const { return dateTime_; }

protected:
    friend class TpwrAPMScheduler;
    // Runs `change` under the owner's link lock.
    template <class F> void Change(F&& change);

    TDateTime dateTime_ = 0;
    bool enabled_ = true;
    TpwrAPMTimerMode mode_ = tmOneTime;
    TpwrAPMScheduler* owner_;
};

class TpwrAPMSuspendOptions : public TpwrAPMSchedulerOptions {
public:
    explicit TpwrAPMSuspendOptions(TpwrAPMScheduler* AOwner);

    // Read by the worker when a suspend falls due; changing it restarts nothing.
    bool Forced() const { return forced_; }
    void SetForced(bool value);

private:
    friend class TpwrAPMScheduler;
    bool forced_;
};

class TpwrAPMWakeUpOptions : public TpwrAPMSchedulerOptions {
public:
    using TpwrAPMSchedulerOptions::TpwrAPMSchedulerOptions;
};

class TWaitTimerThread;

class TpwrAPMScheduler : public TpwrComponent {
public:
    explicit TpwrAPMScheduler(TComponent* AOwner);
    ~TpwrAPMScheduler() override;
    void Loaded() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TDateTime SuspendDateTime() const { return suspendOptions_->DateTime(); }
    void SetSuspendDateTime(TDateTime value);
    TpwrAPMSuspendOptions* SuspendOptions() const { return suspendOptions_.get(); }
    // Copies the settings of `value` into the owned options.
    void SetSuspendOptions(const TpwrAPMSuspendOptions* value);
    TDateTime WakeUpDateTime() const { return wakeUpOptions_->DateTime(); }
    void SetWakeUpDateTime(TDateTime value);
    TpwrAPMWakeUpOptions* WakeUpOptions() const { return wakeUpOptions_.get(); }
    void SetWakeUpOptions(const TpwrAPMWakeUpOptions* value);

    TNotifyEvent OnSuspend;
    TNotifyEvent OnWakeUp;

    // Raise OnSuspend / OnWakeUp with this scheduler as sender, if Enabled,
    // not being destroyed and a handler is set. Main thread.
    virtual void DoSuspend();
    virtual void DoWakeUp();
    // Stops the current worker and starts a fresh one if the settings call
    // for one.
    virtual void RestartThread();

    // The current worker, if any.
    const std::shared_ptr<TWaitTimerThread>& Thread() const { return thread_; }

protected:
    // Makes the worker of a restart (a test may supply its own kind).
    virtual std::shared_ptr<TWaitTimerThread> CreateWaitTimerThread();

private:
    friend class TpwrAPMSchedulerOptions;
    friend class TWaitTimerThread;
    template <class F> void Change(F&& change) {
        std::lock_guard lock(link_->Mutex);
        change();
    }

    std::shared_ptr<TpwrAPMSchedulerLink> link_;
    bool enabled_ = true;
    std::unique_ptr<TpwrAPMSuspendOptions> suspendOptions_;
    std::shared_ptr<TWaitTimerThread> thread_;
    std::unique_ptr<TpwrAPMWakeUpOptions> wakeUpOptions_;
};

template <class F> void TpwrAPMSchedulerOptions::Change(F&& change) {
    owner_->Change(std::forward<F>(change));
}

// The scheduler's worker: arms the timers on its own thread, so that their
// completions come to it, and hands each completion to the main thread as a
// DoSuspend or DoWakeUp. Create it with TThread::New (RestartThread does).
class TWaitTimerThread : public TThread {
public:
    explicit TWaitTimerThread(TpwrAPMScheduler* AScheduler);
    ~TWaitTimerThread() override;

    // The stop request of RestartThread signals it.
    const TEvent& StopEvent() const { return stopEvent_; }

    // The repeat period of a mode, in milliseconds (0: none).
    static uint32_t TimerPeriod(TpwrAPMTimerMode mode);
    // A local moment as an absolute UTC file time, with the UTC offset in
    // force at that moment. A moment before 1601 gives 0, a moment long past.
    static TFileTime DateTimeToUTCFileTime(TDateTime moment);

    // Workers constructed so far, and those not yet destroyed.
    static unsigned long StartedCount() { return started_.load(); }
    static long AliveCount() { return alive_.load(); }
    // Lets stopped workers end, for at most `timeoutMs`: they still look at
    // the application and may have queued a call for the main thread (which
    // finds its scheduler gone), so the main loop's messages keep flowing
    // meanwhile. For the program's exit, on the main thread; false when some
    // are still running at the deadline.
    static bool WaitForEndingWorkers(unsigned timeoutMs);

protected:
    void Execute() override;
    virtual void ArmTimers();
    void SuspendTimerCompletion();
    void WakeUpTimerCompletion();
    bool StopRequested() const;
    // Reports the current exception on the main thread: EAbort silently,
    // otherwise through Application's OnException or its error box.
    void ReportException();

private:
    // Runs the scheduler's DoSuspend (suspend) or DoWakeUp on the main
    // thread; false when the scheduler was gone by then.
    bool Dispatch(bool suspend);

    std::shared_ptr<TpwrAPMSchedulerLink> scheduler_;
    TTimerCompletion suspendCompletion_;
    TTimerCompletion wakeUpCompletion_;
    bool suspendDue_ = false;
    bool wakeUpDue_ = false;
    TWaitableTimer suspendTimer_;
    TEvent stopEvent_;
    bool busy_ = true;
    TWaitableTimer wakeUpTimer_;
    std::exception_ptr currentException_;

    static std::atomic<unsigned long> started_;
    static std::atomic<long> alive_;
};
