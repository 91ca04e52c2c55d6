#pragma once
// The default render endpoint through Core Audio (IMMDeviceEnumerator,
// IAudioEndpointVolume, IAudioMeterInformation). Each call opens the
// endpoint anew and lets it go.

#include "platform/framework/sound_output.h"

class TWin32SoundOutput : public TSoundOutput {
public:
    std::optional<TOutputState> Query() override;
    bool Change(const std::string& id, std::optional<unsigned> volume, bool unmute) override;
    THeard Listen(unsigned limitMs, unsigned soundMs, const std::atomic<bool>& cancel) override;
};
