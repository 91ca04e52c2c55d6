#include "platform/kernel/kernel_object.h"

// Both back ends close through CloseHandle, which knows their handles.

TKernelObject::~TKernelObject() {
    CloseHandle(*this);
}

TKernelObject& TKernelObject::operator=(TKernelObject&& other) noexcept {
    if (this != &other) {
        CloseHandle(*this);
        impl_ = std::move(other.impl_);
    }
    return *this;
}
