#pragma once
// The output the system plays sound to (Linux: the sound server's default
// output; Windows: the default render endpoint): its volume, and whether
// sound comes out of it. Each call connects, asks and disconnects: nothing is
// held between calls. A back end installs its own with SetSoundOutput; until
// then there is none, as on a system without a sound server.

#include <atomic>
#include <optional>
#include <string>

struct TOutputState {
    // What identifies the output to the system (sink name, endpoint id).
    std::string Id;
    // What the user knows it by.
    std::string Name;
    // Percent of the output's full volume (its loudest channel); above 100
    // where the system amplifies.
    unsigned Volume = 0;
    bool Muted = false;
};

enum class THeard {
    // Sound came out, unmuted, for the time asked.
    Heard,
    // Not within the time allowed.
    Silent,
    // There is no output to listen to (no sound server, no endpoint).
    CannotListen,
};

class TSoundOutput {
public:
    virtual ~TSoundOutput() = default;
    // The default output now; none where no sound server or endpoint answers.
    virtual std::optional<TOutputState> Query() = 0;
    // Sets the output `id` to `volume` percent (none: left as it is) and
    // unmutes it where asked. Whether it was done.
    virtual bool Change(const std::string& id, std::optional<unsigned> volume, bool unmute) = 0;
    // Blocks for up to `limitMs`, until the default output has carried sound
    // above a small floor, unmuted, for `soundMs` in all; returns early once
    // `cancel` is set (as Silent).
    virtual THeard Listen(unsigned limitMs, unsigned soundMs, const std::atomic<bool>& cancel) = 0;
};

// The installed output, or one with no sound server.
TSoundOutput& SoundOutput();
// Installs `output` (not owned; it must outlive its use), or none again for nullptr.
void SetSoundOutput(TSoundOutput* output);
