#pragma once
// Kernel objects that a thread can wait for: events and waitable timers.
// Each is a move-only owner of one operating-system handle (an eventfd or
// timerfd on Linux, a HANDLE on Windows); the handle is closed when the owner
// is destroyed or passed to CloseHandle.

#include <memory>

class TKernelObject {
public:
    // The back end's state of the handle, defined per operating system.
    struct TImpl;

    TKernelObject() = default;
    TKernelObject(TKernelObject&&) noexcept = default;
    // Closes the handle held before, as CloseHandle does.
    TKernelObject& operator=(TKernelObject&& other) noexcept;
    ~TKernelObject();

    // False for an object whose creation failed or that was closed.
    explicit operator bool() const { return impl_ != nullptr; }
    const std::shared_ptr<TImpl>& Impl() const { return impl_; }

protected:
    explicit TKernelObject(std::shared_ptr<TImpl> impl) : impl_(std::move(impl)) {}

private:
    friend void CloseHandle(TKernelObject& object);
    std::shared_ptr<TImpl> impl_;
};

// Closes the handle now; the object is empty afterwards. Closing a timer
// cancels it and drops its completion if one is queued but has not run.
void CloseHandle(TKernelObject& object);
