#pragma once
// Events: a signalled state that waits observe.

#include "platform/kernel/kernel_object.h"

class TEvent : public TKernelObject {
public:
    TEvent() = default;
    explicit TEvent(std::shared_ptr<TImpl> impl) : TKernelObject(std::move(impl)) {}
};

// CreateEventA without security attributes or name. A manual-reset event stays
// signalled until ResetEvent; an automatic one is reset by the wait it ends.
// An empty object when the system refuses.
TEvent CreateEvent(bool manualReset, bool initialState);
bool SetEvent(const TEvent& event);
bool ResetEvent(const TEvent& event);
