// Windows events and waits: the Win32 calls themselves.

#include "platform/kernel/event.h"
#include "platform/kernel/wait.h"
#include "platform/windows/kernel_object_impl.h"

// Ours take typed objects; the Win32 ones are called by their A names.
#undef CreateEvent

void CloseHandle(TKernelObject& object) {
    if (!object.impl_)
        return;
    // The last reference cancels a timer (and its queued APC) and closes it.
    object.impl_.reset();
}

TEvent CreateEvent(bool manualReset, bool initialState) {
    HANDLE handle = ::CreateEventA(nullptr, manualReset, initialState, "");
    if (!handle)
        return TEvent();
    return TEvent(
        std::make_shared<TKernelObject::TImpl>(TKernelObject::TImpl::TKind::Event, handle));
}

bool SetEvent(const TEvent& event) {
    return event.Impl() && ::SetEvent(event.Impl()->handle) != 0;
}

bool ResetEvent(const TEvent& event) {
    return event.Impl() && ::ResetEvent(event.Impl()->handle) != 0;
}

TWaitResult WaitForSingleObjectEx(const TKernelObject& object, uint32_t timeoutMs, bool alertable) {
    if (!object.Impl())
        return TWaitResult::Failed;
    switch (::WaitForSingleObjectEx(object.Impl()->handle, static_cast<DWORD>(timeoutMs),
                                    alertable ? TRUE : FALSE)) {
    case WAIT_OBJECT_0:
        return TWaitResult::Object0;
    case WAIT_TIMEOUT:
        return TWaitResult::Timeout;
    case WAIT_IO_COMPLETION:
        return TWaitResult::IoCompletion;
    default:
        return TWaitResult::Failed;
    }
}

void Sleep(uint32_t ms) {
    ::Sleep(static_cast<DWORD>(ms));
}
