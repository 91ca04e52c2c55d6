// Linux waitable timers: timerfds on absolute UTC due times.

#include "platform/kernel/waitable_timer.h"
#include "platform/linux/kernel_object_impl.h"
#include "platform/linux/kernel_wake_publish.h"

#include <algorithm>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace {

// 1 January 1970 as a file time.
constexpr TFileTime UnixEpochFileTime = 116444736000000000ull;

itimerspec DueSpec(TFileTime dueUtc, uint32_t periodMs) {
    itimerspec timing{};
    if (dueUtc > UnixEpochFileTime) {
        const TFileTime ticks = dueUtc - UnixEpochFileTime;
        timing.it_value.tv_sec = static_cast<time_t>(ticks / 10000000);
        timing.it_value.tv_nsec = static_cast<long>(ticks % 10000000 * 100);
    }
    // Any moment before 1970 is long past; {0, 0} would disarm the timer.
    if (timing.it_value.tv_sec == 0 && timing.it_value.tv_nsec == 0)
        timing.it_value.tv_nsec = 1;
    timing.it_interval.tv_sec = periodMs / 1000;
    timing.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000;
    return timing;
}

int64_t UtcSeconds(TFileTime dueUtc) {
    return dueUtc > UnixEpochFileTime
               ? static_cast<int64_t>((dueUtc - UnixEpochFileTime) / 10000000)
               : 0;
}

void Stop(int fd) {
    if (fd < 0)
        return;
    itimerspec none{};
    ::timerfd_settime(fd, 0, &none, nullptr);
    uint64_t expiries;
    while (::read(fd, &expiries, sizeof expiries) == sizeof expiries) {
    }
}

} // namespace

const char* WakeTimerWarning() {
    return "note: this process may not use the kernel's alarm clock (CAP_WAKE_ALARM): the machine "
           "will be woken only by the sleep hook of the zornik package, for a sleep through "
           "systemd";
}

TWaitableTimer CreateWaitableTimer() {
    int fd = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0)
        return TWaitableTimer();
    return TWaitableTimer(
        std::make_shared<TKernelObject::TImpl>(TKernelObject::TImpl::TKind::Timer, fd));
}

bool SetWaitableTimer(const TWaitableTimer& timer, TFileTime dueUtc, uint32_t periodMs,
                      TTimerCompletion completion, bool resume) {
    const auto& impl = timer.Impl();
    if (!impl || impl->kind != TKernelObject::TImpl::TKind::Timer)
        return false;
    const auto& queue = CurrentCompletionQueue();
    bool armed;
    bool cannotWake = false;
    {
        std::lock_guard lock(impl->mutex);
        if (resume && impl->alarmFd < 0) {
            // Only the alarm clock wakes a suspended machine; it needs
            // CAP_WAKE_ALARM, and without it the timer still runs, awake.
            impl->alarmFd = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
        }
        cannotWake = resume && impl->alarmFd < 0;
        DisarmTimer(*impl);
        impl->signaled = false;
        impl->completion = std::move(completion);
        impl->armingThread = queue;
        const int fd = resume && impl->alarmFd >= 0 ? impl->alarmFd : impl->fd;
        const itimerspec timing = DueSpec(dueUtc, periodMs);
        armed = ::timerfd_settime(fd, TFD_TIMER_ABSTIME, &timing, nullptr) == 0;
        // The sleep hook arms the clock for a hibernation too, and for a
        // process that may not use the alarm clock.
        if (armed && resume)
            PublishWakeMoment(impl.get(), UtcSeconds(dueUtc), periodMs);
        else
            WithdrawWakeMoment(impl.get());
    }
    {
        std::lock_guard lock(queue->mutex);
        if (std::none_of(queue->armed.begin(), queue->armed.end(),
                         [&](const auto& weak) { return weak.lock() == impl; }))
            queue->armed.push_back(impl);
    }
    if (cannotWake)
        WarnCannotWake();
    return armed;
}

bool CancelWaitableTimer(const TWaitableTimer& timer) {
    const auto& impl = timer.Impl();
    if (!impl || impl->kind != TKernelObject::TImpl::TKind::Timer)
        return false;
    std::lock_guard lock(impl->mutex);
    DisarmTimer(*impl);
    WithdrawWakeMoment(impl.get());
    return true;
}

void DisarmTimer(TKernelObject::TImpl& timer) {
    ++timer.generation;
    timer.queued = false;
    Stop(timer.fd);
    Stop(timer.alarmFd);
}

void CollectExpiries(const std::shared_ptr<TKernelObject::TImpl>& timer) {
    int alarmFd;
    {
        std::lock_guard lock(timer->mutex);
        alarmFd = timer->alarmFd;
    }
    bool expired = false;
    uint64_t count;
    for (int fd : {timer->fd, alarmFd})
        if (fd >= 0 && ::read(fd, &count, sizeof count) == sizeof count)
            expired = true;
    if (!expired)
        return;
    std::shared_ptr<TCompletionQueue> queue;
    uint64_t generation = 0;
    {
        std::lock_guard lock(timer->mutex);
        if (timer->closed)
            return;
        timer->signaled = true;
        WakeMomentExpired(timer.get());
        if (timer->completion && !timer->queued) {
            queue = timer->armingThread.lock();
            if (queue) {
                timer->queued = true;
                generation = timer->generation;
            }
        }
    }
    if (!queue)
        return;
    {
        std::lock_guard lock(queue->mutex);
        queue->pending.push_back({timer, generation});
    }
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(queue->wakeFd, &one, sizeof one);
}
