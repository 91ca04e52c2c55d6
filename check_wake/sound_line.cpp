/*
 * Turns the state of the sound output into a single marked line of the wake check. An absent state
 * gives Unknown, a muted output or volume 0 a Note, and the rest Good; the three answers for a
 * known output all end with the same promise text.
 */
#include "check_wake/sound_line.h"

#include "main_window/translation.h"

#include <string>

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
    // Muted is tested before volume 0, so an output that is both gets only the promise of
    // unmuting, not the advice to set a volume.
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
