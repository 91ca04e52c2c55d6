#include "platform/framework/timer.h"

#include "platform/framework/application.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    handle_.reset();
}

void TTimer::SetInterval(unsigned v) {
    if (v == interval_)
        return;
    interval_ = v;
    UpdateTimer();
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent v) {
    onTimer_ = std::move(v);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    handle_.reset();
    if (interval_ != 0 && enabled_ && onTimer_ && !InState(csDesigning) && Application)
        handle_ = Application->Loop().StartTimer(interval_, [this] { Tick(); });
}

void TTimer::Tick() {
    // Once the program is told to end, no timer acts any more: on Windows no
    // WM_TIMER comes after the quit message.
    if (Application->Terminated())
        return;
    // A copy: the handler may rebind the event or stop the timer.
    TNotifyEvent handler = onTimer_;
    if (handler)
        Application->Dispatch(this, [this, &handler] { handler(this); });
}
