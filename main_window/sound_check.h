#pragma once
// Making the wake-up heard: the volume noted when the wake switch is ticked,
// and what the wake-up changes on the output to bring it back.

#include "platform/framework/sound_output.h"

#include <optional>
#include <string>

// The output and its volume when the wake switch was ticked.
struct TVolumeNote {
    std::string Id;
    std::string Name;
    unsigned Volume = 0;
};

// What the wake-up does to the output.
struct TVolumeChange {
    bool Unmute = false;
    // The volume to set; none: left as it is.
    std::optional<unsigned> Volume;
    bool Any() const { return Unmute || Volume.has_value(); }
};

// A muted output is unmuted; one quieter than the noted volume is brought
// back to it (whichever output the sound goes to now: that is the one the
// alarm plays on); a louder or unchanged one is left alone.
TVolumeChange DecideVolume(const std::optional<TVolumeNote>& noted, const TOutputState& now);

// The change for the log, e.g. "unmuted Speakers (sink); volume 5 % -> 80 %".
std::string VolumeChangeLog(const TOutputState& now, const TVolumeChange& change);

// Asks the output how it is, changes it as decided and logs what it changed.
// Blocks for as long as the sound server takes to answer; any thread.
void MakeAudible(TSoundOutput& output, const std::optional<TVolumeNote>& noted);

// The output now, for the note at the tick; none without a sound server.
std::optional<TVolumeNote> NoteVolume(TSoundOutput& output);
