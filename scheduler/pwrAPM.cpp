#include "scheduler/pwrAPM.h"

#include "platform/framework/application.h"
#include "platform/kernel/file_time.h"
#include "platform/kernel/wait.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/exceptions.h"
#include "scheduler/pwrAPMUtils.h"

#include <chrono>
#include <cmath>
#include <thread>

// ---- options ----

TpwrAPMSchedulerOptions::TpwrAPMSchedulerOptions(TpwrAPMScheduler* AOwner) : owner_(AOwner) {}

TDate TpwrAPMSchedulerOptions::Date() const {
    return DateOf(dateTime_);
}

TTime TpwrAPMSchedulerOptions::Time() const {
    return TimeOf(dateTime_);
}

void TpwrAPMSchedulerOptions::SetDate(TDate value) {
    if (DateOf(dateTime_) == DateOf(value))
        return;
    Change([&] { dateTime_ = DateOf(value) + TimeOf(dateTime_); });
    owner_->RestartThread();
}

void TpwrAPMSchedulerOptions::SetTime(TTime value) {
    if (TimeOf(dateTime_) == TimeOf(value))
        return;
    Change([&] { dateTime_ = DateOf(dateTime_) + TimeOf(value); });
    owner_->RestartThread();
}

void TpwrAPMSchedulerOptions::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    Change([&] { enabled_ = value; });
    owner_->RestartThread();
}

void TpwrAPMSchedulerOptions::SetMode(TpwrAPMTimerMode value) {
    if (mode_ == value)
        return;
    Change([&] { mode_ = value; });
    owner_->RestartThread();
}

TpwrAPMSuspendOptions::TpwrAPMSuspendOptions(TpwrAPMScheduler* AOwner)
    : TpwrAPMSchedulerOptions(AOwner), forced_(true) {}

void TpwrAPMSuspendOptions::SetForced(bool value) {
    Change([&] { forced_ = value; });
}

// ---- scheduler ----

TpwrAPMScheduler::TpwrAPMScheduler(TComponent* AOwner)
    : TpwrComponent(AOwner), link_(std::make_shared<TpwrAPMSchedulerLink>()),
      suspendOptions_(std::make_unique<TpwrAPMSuspendOptions>(this)),
      wakeUpOptions_(std::make_unique<TpwrAPMWakeUpOptions>(this)) {
    link_->Scheduler = this;
    enabled_ = true;
}

TpwrAPMScheduler::~TpwrAPMScheduler() {
    // From here on no worker reads this scheduler nor dispatches to it.
    Change([&] {
        Destroying();
        link_->Scheduler = nullptr;
    });
    RestartThread();
    suspendOptions_.reset();
    wakeUpOptions_.reset();
}

void TpwrAPMScheduler::Loaded() {
    Change([&] { TpwrComponent::Loaded(); });
    RestartThread();
}

void TpwrAPMScheduler::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    Change([&] { enabled_ = value; });
    RestartThread();
}

void TpwrAPMScheduler::SetSuspendDateTime(TDateTime value) {
    if (suspendOptions_->dateTime_ == value)
        return;
    Change([&] { suspendOptions_->dateTime_ = value; });
    RestartThread();
}

void TpwrAPMScheduler::SetWakeUpDateTime(TDateTime value) {
    if (wakeUpOptions_->dateTime_ == value)
        return;
    Change([&] { wakeUpOptions_->dateTime_ = value; });
    RestartThread();
}

void TpwrAPMScheduler::SetSuspendOptions(const TpwrAPMSuspendOptions* value) {
    if (!value || value == suspendOptions_.get())
        return;
    Change([&] {
        suspendOptions_->dateTime_ = value->dateTime_;
        suspendOptions_->enabled_ = value->enabled_;
        suspendOptions_->mode_ = value->mode_;
        suspendOptions_->forced_ = value->forced_;
    });
    RestartThread();
}

void TpwrAPMScheduler::SetWakeUpOptions(const TpwrAPMWakeUpOptions* value) {
    if (!value || value == wakeUpOptions_.get())
        return;
    Change([&] {
        wakeUpOptions_->dateTime_ = value->dateTime_;
        wakeUpOptions_->enabled_ = value->enabled_;
        wakeUpOptions_->mode_ = value->mode_;
    });
    RestartThread();
}

void TpwrAPMScheduler::DoSuspend() {
    if (enabled_ && !InState(csDestroying) && OnSuspend)
        OnSuspend(this);
}

void TpwrAPMScheduler::DoWakeUp() {
    if (enabled_ && !InState(csDestroying) && OnWakeUp)
        OnWakeUp(this);
}

void TpwrAPMScheduler::RestartThread() {
    if (InState(csReading | csDesigning))
        return;
    if (thread_) {
        // Our reference keeps the worker alive for the whole stop request,
        // even if it is ending on its own thread right now.
        while (thread_->Suspended())
            thread_->Resume();
        SetEvent(thread_->StopEvent());
        thread_->Terminate();
    }
    thread_.reset();
    if (!enabled_)
        return;
    const bool needed = (suspendOptions_->Enabled() && suspendOptions_->DateTime() != 0) ||
                        (wakeUpOptions_->Enabled() && wakeUpOptions_->DateTime() != 0);
    if (!needed || InState(csDestroying))
        return;
    thread_ = CreateWaitTimerThread();
}

std::shared_ptr<TWaitTimerThread> TpwrAPMScheduler::CreateWaitTimerThread() {
    return TThread::New<TWaitTimerThread>(this);
}

// ---- worker ----

std::atomic<unsigned long> TWaitTimerThread::started_{0};
std::atomic<long> TWaitTimerThread::alive_{0};

TWaitTimerThread::TWaitTimerThread(TpwrAPMScheduler* AScheduler)
    : TThread(true), scheduler_(AScheduler->link_) {
    ++started_;
    ++alive_;
    SetFreeOnTerminate(true);
    SetPriority(tpNormal);
    stopEvent_ = CreateEvent(true, false);
    if (AScheduler->SuspendOptions()->Enabled() && AScheduler->SuspendDateTime() != 0)
        suspendTimer_ = CreateWaitableTimer();
    if (AScheduler->WakeUpOptions()->Enabled() && AScheduler->WakeUpDateTime() != 0)
        wakeUpTimer_ = CreateWaitableTimer();
    suspendCompletion_ = [this] { SuspendTimerCompletion(); };
    wakeUpCompletion_ = [this] { WakeUpTimerCompletion(); };
    // Runs as soon as TThread::New has started the system thread.
    Resume();
}

TWaitTimerThread::~TWaitTimerThread() {
    scheduler_.reset();
    CloseHandle(suspendTimer_);
    CloseHandle(wakeUpTimer_);
    if (stopEvent_) {
        SetEvent(stopEvent_);
        CloseHandle(stopEvent_);
    }
    --alive_;
}

bool TWaitTimerThread::WaitForEndingWorkers(unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (AliveCount() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (Application)
            Application->Loop().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

uint32_t TWaitTimerThread::TimerPeriod(TpwrAPMTimerMode mode) {
    switch (mode) {
    case tmEveryDay:
        return 86400000u;
    case tmEveryWeek:
        return 604800000u;
    default:
        return 0;
    }
}

TFileTime TWaitTimerThread::DateTimeToUTCFileTime(TDateTime moment) {
    // 1 January 1601, the start of file time; NaN fails this test too.
    constexpr TDateTime FirstFileTimeDay = -109205.0;
    // 31 December 9999, the last day a moment can have.
    constexpr TDateTime LastDay = 2958465.0;
    // Before the epoch the fraction counts forward from the day's midnight,
    // so every moment of that first day lies above the day before it.
    if (!(moment > FirstFileTimeDay - 1.0))
        return 0;
    moment = std::min(moment, LastDay + 86399999.0 / MSecsPerDay);
    TSystemTime utc;
    TFileTime due;
    if (!TzSpecificLocalTimeToSystemTime(DateTimeToSystemTime(moment), utc) ||
        !SystemTimeToFileTime(utc, due))
        return 0;
    return due;
}

void TWaitTimerThread::SuspendTimerCompletion() {
    if (!busy_)
        suspendDue_ = true;
}

void TWaitTimerThread::WakeUpTimerCompletion() {
    if (!busy_)
        wakeUpDue_ = true;
}

bool TWaitTimerThread::StopRequested() const {
    if (Terminated() || (Application && Application->Terminated()))
        return true;
    std::lock_guard lock(scheduler_->Mutex);
    return scheduler_->Scheduler == nullptr;
}

void TWaitTimerThread::ArmTimers() {
    TDateTime suspendAt, wakeUpAt;
    TpwrAPMTimerMode suspendMode, wakeUpMode;
    {
        std::lock_guard lock(scheduler_->Mutex);
        const TpwrAPMScheduler* scheduler = scheduler_->Scheduler;
        if (!scheduler || scheduler->InState(csReading | csDestroying | csDesigning))
            return;
        suspendAt = scheduler->SuspendDateTime();
        suspendMode = scheduler->SuspendOptions()->Mode();
        wakeUpAt = scheduler->WakeUpDateTime();
        wakeUpMode = scheduler->WakeUpOptions()->Mode();
    }
    busy_ = true;
    try {
        // A moment already past expires at once; its completion runs in these
        // waits while busy, and so raises nothing.
        if (suspendTimer_ && suspendAt != 0) {
            SetWaitableTimer(suspendTimer_, DateTimeToUTCFileTime(suspendAt),
                             TimerPeriod(suspendMode), suspendCompletion_, false);
            while (WaitForSingleObjectEx(suspendTimer_, 10, true) == TWaitResult::Object0) {
            }
        }
        if (wakeUpTimer_ && wakeUpAt != 0) {
            SetWaitableTimer(wakeUpTimer_, DateTimeToUTCFileTime(wakeUpAt), TimerPeriod(wakeUpMode),
                             wakeUpCompletion_, true);
            while (WaitForSingleObjectEx(wakeUpTimer_, 10, true) == TWaitResult::Object0) {
            }
        }
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
}

bool TWaitTimerThread::Dispatch(bool suspend) {
    bool ran = false;
    std::shared_ptr<TpwrAPMSchedulerLink> link = scheduler_;
    Synchronize([&] {
        // On the main thread, which alone destroys schedulers: a scheduler
        // still linked now stays alive for this call.
        TpwrAPMScheduler* scheduler;
        {
            std::lock_guard lock(link->Mutex);
            scheduler = link->Scheduler;
        }
        // A program told to end no longer reacts to its timers.
        if (!scheduler || (Application && Application->Terminated()))
            return;
        ran = true;
        if (suspend)
            scheduler->DoSuspend();
        else
            scheduler->DoWakeUp();
    });
    return ran;
}

void TWaitTimerThread::Execute() {
    ArmTimers();
    do {
        // A flag still set from the last wait (both came due in it) is handled
        // now: waiting first could hold the wake-up back indefinitely.
        if (!StopRequested() && !suspendDue_ && !wakeUpDue_)
            WaitForSingleObjectEx(stopEvent_, Infinite, true);
        std::exception_ptr error;
        try {
            if (suspendDue_) {
                suspendDue_ = false;
                if (!busy_ && Dispatch(true)) {
                    bool forced;
                    {
                        std::lock_guard lock(scheduler_->Mutex);
                        if (!scheduler_->Scheduler)
                            continue;
                        forced = scheduler_->Scheduler->SuspendOptions()->Forced();
                    }
                    SetSystemPowerStatePrivileged(true, forced);
                }
            } else if (wakeUpDue_) {
                wakeUpDue_ = false;
                if (!busy_)
                    Dispatch(false);
            } else {
                Terminate();
            }
        } catch (const Exception&) {
            error = std::current_exception();
        }
        // Reported outside the catch block, so that the report can take this
        // thread's only reference along to the main thread.
        if (error) {
            currentException_ = std::move(error);
            ReportException();
            currentException_ = nullptr;
        }
    } while (!Terminated());
}

void TWaitTimerThread::ReportException() {
    try {
        std::rethrow_exception(currentException_);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    if (!Application)
        return;
    // The error box belongs on the main thread; the worker does not wait for
    // it. The call keeps this worker, its sender, alive until it has run.
    Application->Loop().Post([self = shared_from_this(), error = std::move(currentException_)] {
        if (!Application)
            return;
        try {
            std::rethrow_exception(error);
        } catch (...) {
            Application->HandleException(self.get());
        }
    });
}
