#pragma once
// An output for headless tests: a settable state that Change alters, a
// settable answer to Listen, and a record of every call in order.

#include "platform/framework/sound_output.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TRecordingSoundOutput : public TSoundOutput {
public:
    std::optional<TOutputState> Query() override;
    bool Change(const std::string& id, std::optional<unsigned> volume, bool unmute) override;
    THeard Listen(unsigned limitMs, unsigned soundMs, const std::atomic<bool>& cancel) override;

    // What Query answers (none: no sound server).
    void SetState(std::optional<TOutputState> state);
    std::optional<TOutputState> State();
    // What Listen answers, and what it does to the output first (e.g. mutes it).
    void SetHeard(THeard heard, std::function<void(TOutputState&)> meanwhile = {});
    // "query", "change:<volume or ->:<unmute 0/1>", "listen:<limit>:<sound>".
    std::vector<std::string> Events();
    // Called with each event as it happens (any thread).
    std::function<void(const std::string&)> OnEvent;

private:
    void Record(const std::string& event);
    std::mutex mutex_;
    std::optional<TOutputState> state_;
    THeard heard_ = THeard::Heard;
    std::function<void(TOutputState&)> meanwhile_;
    std::vector<std::string> events_;
};
