#include "main_window/sound_check.h"
#include "main_window/translation.h"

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

TCheckLine SoundCheckLine(const std::optional<TOutputState>& now) {
    if (!now)
        return {TCheckMark::Unknown,
                Tr("Звук: звуковая система не отвечает (PulseAudio или PipeWire; на Windows — нет "
                   "устройства вывода). Громкость не проверить; при пробуждении Зорник не сможет "
                   "послушать, звучит ли плейлист, и поверит программе, которая его открыла.")};
    const std::string state =
        FillIn(now->Muted ? Tr("Звук: вывод «%1», громкость %2 %, звук выключен.")
                          : Tr("Звук: вывод «%1», громкость %2 %, звук включён."),
               {now->Name, std::to_string(now->Volume)});
    const std::string promise =
        Tr("Громкость запоминается, когда ставится галочка будильника: при пробуждении Зорник "
           "включит выключенный звук и вернёт громкость, если её убавили, а затем послушает, "
           "звучит ли плейлист, и зазвонит сам, если нет.");
    if (now->Muted)
        return {TCheckMark::Note,
                state + " " + Tr("При пробуждении звук будет включён.") + " " + promise};
    if (now->Volume == 0)
        return {TCheckMark::Note,
                state + " " +
                    Tr("Поставьте громкость, с которой хотите проснуться, и поставьте галочку "
                       "будильника заново.") +
                    " " + promise};
    return {TCheckMark::Good, state + " " + promise};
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
