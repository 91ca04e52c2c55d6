#include "tests/support/recording_sound_output.h"

void TRecordingSoundOutput::Record(const std::string& event) {
    std::function<void(const std::string&)> on;
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        on = OnEvent;
    }
    if (on)
        on(event);
}

std::optional<TOutputState> TRecordingSoundOutput::Query() {
    Record("query");
    std::lock_guard lock(mutex_);
    return state_;
}

bool TRecordingSoundOutput::Change(const std::string& id, std::optional<unsigned> volume,
                                   bool unmute) {
    Record("change:" + (volume ? std::to_string(*volume) : std::string("-")) + ":" +
           (unmute ? "1" : "0"));
    std::lock_guard lock(mutex_);
    if (!state_ || state_->Id != id)
        return false;
    if (volume)
        state_->Volume = *volume;
    if (unmute)
        state_->Muted = false;
    return true;
}

THeard TRecordingSoundOutput::Listen(unsigned limitMs, unsigned soundMs, const std::atomic<bool>&) {
    Record("listen:" + std::to_string(limitMs) + ":" + std::to_string(soundMs));
    std::lock_guard lock(mutex_);
    if (meanwhile_ && state_)
        meanwhile_(*state_);
    return state_ ? heard_ : THeard::CannotListen;
}

void TRecordingSoundOutput::SetState(std::optional<TOutputState> state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

std::optional<TOutputState> TRecordingSoundOutput::State() {
    std::lock_guard lock(mutex_);
    return state_;
}

void TRecordingSoundOutput::SetHeard(THeard heard, std::function<void(TOutputState&)> meanwhile) {
    std::lock_guard lock(mutex_);
    heard_ = heard;
    meanwhile_ = std::move(meanwhile);
}

std::vector<std::string> TRecordingSoundOutput::Events() {
    std::lock_guard lock(mutex_);
    return events_;
}
