#include "main_window/sound_check.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#include <syslog.h>
#endif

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
    LogSound("wake volume noted: output " + now->Name + " (" + now->Id + "), volume " +
             std::to_string(now->Volume) + " %" + (now->Muted ? ", muted" : ""));
    return TVolumeNote{now->Id, now->Name, now->Volume};
}

void MakeAudible(TSoundOutput& output, const std::optional<TVolumeNote>& noted) {
    const auto now = output.Query();
    if (!now) {
        LogSound("no sound server answers: the output's volume is left as it is");
        return;
    }
    const TVolumeChange change = DecideVolume(noted, *now);
    if (!change.Any())
        return;
    const bool done = output.Change(now->Id, change.Volume, change.Unmute);
    LogSound((done ? "" : "could not change: ") + VolumeChangeLog(*now, change));
}

void LogSound(const std::string& text) {
#ifdef _WIN32
    OutputDebugStringA(("zornik: " + text + "\n").c_str());
#else
    std::fprintf(stderr, "zornik: %s\n", text.c_str());
    openlog("zornik", LOG_PID, LOG_USER);
    syslog(LOG_NOTICE, "%s", text.c_str());
    closelog();
#endif
}
