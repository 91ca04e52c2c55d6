#pragma once
// TTimer: a non-visual component that raises OnTimer on the main thread
// every Interval milliseconds while Enabled and bound to a handler.

#include "platform/framework/component.h"
#include "platform/framework/main_loop.h"

#include <memory>

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    // Binding the handler starts the timer (also while loading).
    void SetOnTimer(TNotifyEvent v);

    // Whether the timer is currently asking the main loop for ticks.
    bool Running() const { return handle_ != nullptr; }

private:
    // Stops the running timer and starts a new one when Interval, Enabled
    // and the handler allow it.
    void UpdateTimer();
    void Tick();

    unsigned interval_ = 1000;
    bool enabled_ = true;
    TNotifyEvent onTimer_;
    std::unique_ptr<TMainLoop::TTimerHandle> handle_;
};
