#include "main_window/sound_check.h"

#include "platform/kernel/system_log.h"

TVolumeChange DecideVolume(const std::optional<TVolumeNote>& noted, const TOutputState& now) {
    TVolumeChange change;
    change.Unmute = now.Muted;
    if (noted && now.Volume < noted->Volume)
        change.Volume = noted->Volume;
    return change;
}

std::string VolumeChangeLog(const TOutputState& now, const TVolumeChange& change) {
    std::string text = "output " + now.Name + " (" + now.Id + "): ";
    if (!change.Any())
        return text + "volume " + std::to_string(now.Volume) + " %, " +
               (now.Muted ? "muted" : "unmuted") + ", left as it is";
    if (change.Unmute)
        text += "unmuted";
    if (change.Volume)
        text += std::string(change.Unmute ? "; " : "") + "volume " + std::to_string(now.Volume) +
                " % -> " + std::to_string(*change.Volume) + " %";
    return text;
}

std::optional<TVolumeNote> NoteVolume(TSoundOutput& output) {
    const auto now = output.Query();
    if (!now)
        return std::nullopt;
    WriteSystemLog("wake volume noted: output " + now->Name + " (" + now->Id + "), volume " +
                   std::to_string(now->Volume) + " %" + (now->Muted ? ", muted" : ""));
    return TVolumeNote{now->Id, now->Name, now->Volume};
}

void MakeAudible(TSoundOutput& output, const std::optional<TVolumeNote>& noted) {
    const auto now = output.Query();
    if (!now) {
        WriteSystemLog("no sound server answers: the output's volume is left as it is");
        return;
    }
    const TVolumeChange change = DecideVolume(noted, *now);
    if (!change.Any())
        return;
    const bool done = output.Change(now->Id, change.Volume, change.Unmute);
    WriteSystemLog((done ? "" : "could not change: ") + VolumeChangeLog(*now, change));
}
