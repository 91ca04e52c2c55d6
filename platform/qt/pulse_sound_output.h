#pragma once
// The sound server's default output through libpulse (PulseAudio, or
// PipeWire's pulse server). Each call makes its own connection and closes it.

#include "platform/framework/sound_output.h"

class TPulseSoundOutput : public TSoundOutput {
public:
    std::optional<TOutputState> Query() override;
    bool Change(const std::string& id, std::optional<unsigned> volume, bool unmute) override;
    THeard Listen(unsigned limitMs, unsigned soundMs, const std::atomic<bool>& cancel) override;
};
