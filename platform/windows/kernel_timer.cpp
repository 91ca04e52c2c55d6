// Windows waitable timers: the Win32 calls themselves.

#include "platform/kernel/waitable_timer.h"
#include "platform/windows/kernel_object_impl.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_set>

#undef CreateWaitableTimer

namespace {

// The timers alive now. An APC whose timer is gone finds it missing here and
// does nothing: closing a timer need not remove its queued APC everywhere
// (Wine keeps it; cancelling removes it).
std::mutex liveMutex;
std::unordered_set<const TKernelObject::TImpl*> live;

VOID CALLBACK TimerApc(LPVOID argument, DWORD, DWORD) {
    auto* impl = static_cast<TKernelObject::TImpl*>(argument);
    {
        std::lock_guard lock(liveMutex);
        if (!live.count(impl))
            return;
    }
    // Runs on the arming thread, the only one that replaces the routine.
    if (impl->completion)
        impl->completion();
}

} // namespace

TKernelObject::TImpl::TImpl(TKind kind, HANDLE handle) : kind(kind), handle(handle) {
    std::lock_guard lock(liveMutex);
    live.insert(this);
}

TKernelObject::TImpl::~TImpl() {
    {
        std::lock_guard lock(liveMutex);
        live.erase(this);
    }
    if (kind == TKind::Timer)
        ::CancelWaitableTimer(handle);
    ::CloseHandle(handle);
}

const char* WakeTimerWarning() {
    return "warning: this system does not let timers resume it, so the machine will not be "
           "woken from standby or hibernation; allow wake timers in the power options";
}

TWaitableTimer CreateWaitableTimer() {
    HANDLE handle = ::CreateWaitableTimerA(nullptr, FALSE, nullptr);
    if (!handle)
        return TWaitableTimer();
    return TWaitableTimer(
        std::make_shared<TKernelObject::TImpl>(TKernelObject::TImpl::TKind::Timer, handle));
}

bool SetWaitableTimer(const TWaitableTimer& timer, TFileTime dueUtc, uint32_t periodMs,
                      TTimerCompletion completion, bool resume) {
    const auto& impl = timer.Impl();
    if (!impl || impl->kind != TKernelObject::TImpl::TKind::Timer)
        return false;
    // Stop first, so no APC of the previous arming can run with the new routine.
    ::CancelWaitableTimer(impl->handle);
    impl->completion = std::move(completion);
    // A positive due time is absolute; 0 would not be, so the past is 1.
    LARGE_INTEGER due;
    due.QuadPart = static_cast<LONGLONG>(
        std::min<TFileTime>(std::max<TFileTime>(dueUtc, 1),
                            static_cast<TFileTime>(std::numeric_limits<LONGLONG>::max())));
    ::SetLastError(ERROR_SUCCESS);
    const BOOL armed = ::SetWaitableTimer(impl->handle, &due, static_cast<LONG>(periodMs),
                                          impl->completion ? TimerApc : nullptr, impl.get(),
                                          resume ? TRUE : FALSE);
    if (armed && resume && ::GetLastError() == ERROR_NOT_SUPPORTED)
        WarnCannotWake();
    return armed != 0;
}

bool CancelWaitableTimer(const TWaitableTimer& timer) {
    return timer.Impl() && ::CancelWaitableTimer(timer.Impl()->handle) != 0;
}
