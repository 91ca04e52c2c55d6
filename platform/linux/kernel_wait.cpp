// Linux events, waits and the per-thread completion queues.

#include "platform/kernel/event.h"
#include "platform/kernel/wait.h"
#include "platform/linux/kernel_object_impl.h"
#include "platform/linux/kernel_wake_publish.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

void Drain(int fd) {
    uint64_t value;
    while (::read(fd, &value, sizeof value) == sizeof value) {
    }
}

// Runs the completions queued to this thread; true when at least one ran.
bool RunQueuedCompletions(TCompletionQueue& queue) {
    bool ran = false;
    for (;;) {
        TCompletionQueue::TEntry entry;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.pending.empty())
                return ran;
            entry = queue.pending.front();
            queue.pending.pop_front();
        }
        auto timer = entry.timer.lock();
        if (!timer)
            continue;
        TTimerCompletion completion;
        {
            std::lock_guard lock(timer->mutex);
            if (timer->closed || timer->generation != entry.generation)
                continue;
            timer->queued = false;
            completion = timer->completion;
        }
        ran = true;
        // Not under any lock: the routine may arm, cancel or close timers.
        completion();
    }
}

// Ends a wait on `object` if it is signalled, resetting what resets on wait.
bool TryConsume(const std::shared_ptr<TKernelObject::TImpl>& object) {
    if (object->kind == TKernelObject::TImpl::TKind::Timer) {
        CollectExpiries(object);
        std::lock_guard lock(object->mutex);
        if (!object->signaled)
            return false;
        object->signaled = false;
        return true;
    }
    if (object->manualReset)
        return Readable(object->fd);
    uint64_t value;
    return ::read(object->fd, &value, sizeof value) == sizeof value;
}

void AddTimerFds(const std::shared_ptr<TKernelObject::TImpl>& timer, std::vector<pollfd>& fds) {
    fds.push_back({timer->fd, POLLIN, 0});
    std::lock_guard lock(timer->mutex);
    if (timer->alarmFd >= 0)
        fds.push_back({timer->alarmFd, POLLIN, 0});
}

} // namespace

TCompletionQueue::TCompletionQueue() : wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TCompletionQueue::~TCompletionQueue() {
    if (wakeFd >= 0)
        ::close(wakeFd);
}

const std::shared_ptr<TCompletionQueue>& CurrentCompletionQueue() {
    thread_local const std::shared_ptr<TCompletionQueue> queue =
        std::make_shared<TCompletionQueue>();
    return queue;
}

TKernelObject::TImpl::~TImpl() {
    if (kind == TKind::Timer)
        WithdrawWakeMoment(this);
    if (fd >= 0)
        ::close(fd);
    if (alarmFd >= 0)
        ::close(alarmFd);
}

void CloseHandle(TKernelObject& object) {
    if (!object.impl_)
        return;
    if (object.impl_->kind == TKernelObject::TImpl::TKind::Timer) {
        std::lock_guard lock(object.impl_->mutex);
        object.impl_->closed = true;
        DisarmTimer(*object.impl_);
        WithdrawWakeMoment(object.impl_.get());
    }
    // A wait that holds the object keeps its descriptors open until it ends.
    object.impl_.reset();
}

TEvent CreateEvent(bool manualReset, bool initialState) {
    int fd = ::eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return TEvent();
    auto impl = std::make_shared<TKernelObject::TImpl>(TKernelObject::TImpl::TKind::Event, fd);
    impl->manualReset = manualReset;
    return TEvent(std::move(impl));
}

bool SetEvent(const TEvent& event) {
    const auto& impl = event.Impl();
    if (!impl)
        return false;
    std::lock_guard lock(impl->mutex);
    // The counter stays at 1 however often the event is set.
    if (Readable(impl->fd))
        return true;
    uint64_t one = 1;
    return ::write(impl->fd, &one, sizeof one) == sizeof one;
}

bool ResetEvent(const TEvent& event) {
    const auto& impl = event.Impl();
    if (!impl)
        return false;
    std::lock_guard lock(impl->mutex);
    Drain(impl->fd);
    return true;
}

TWaitResult WaitForSingleObjectEx(const TKernelObject& object, uint32_t timeoutMs, bool alertable) {
    // A reference of our own keeps the descriptors open while we poll them.
    std::shared_ptr<TKernelObject::TImpl> impl = object.Impl();
    if (!impl)
        return TWaitResult::Failed;
    const auto& queue = CurrentCompletionQueue();
    const bool limited = timeoutMs != Infinite;
    const auto deadline = TClock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<TKernelObject::TImpl>> timers;
    for (;;) {
        if (alertable) {
            Drain(queue->wakeFd);
            if (RunQueuedCompletions(*queue))
                return TWaitResult::IoCompletion;
        }
        if (TryConsume(impl))
            return TWaitResult::Object0;

        fds.clear();
        timers.clear();
        if (impl->kind == TKernelObject::TImpl::TKind::Timer) {
            timers.push_back(impl);
            AddTimerFds(impl, fds);
        } else {
            fds.push_back({impl->fd, POLLIN, 0});
        }
        if (alertable) {
            fds.push_back({queue->wakeFd, POLLIN, 0});
            std::lock_guard lock(queue->mutex);
            std::erase_if(queue->armed, [](const auto& weak) { return weak.expired(); });
            for (const auto& weak : queue->armed)
                if (auto timer = weak.lock(); timer && timer != impl)
                    timers.push_back(std::move(timer));
        }
        for (std::size_t i = impl->kind == TKernelObject::TImpl::TKind::Timer ? 1 : 0;
             i < timers.size(); ++i)
            AddTimerFds(timers[i], fds);

        int waitMs = -1;
        if (limited) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
            waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int n = ::poll(fds.data(), fds.size(), waitMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return TWaitResult::Failed;
        }
        if (n == 0) {
            if (limited && TClock::now() >= deadline)
                return TWaitResult::Timeout;
            continue;
        }
        // Expiries queue completions (to this thread, for its own timers);
        // the next pass runs them or ends the wait on the object.
        for (const auto& timer : timers)
            CollectExpiries(timer);
    }
}

void Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
