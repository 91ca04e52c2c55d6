// TForm1's alarm handlers: joining the picker pairs, the two switches with
// their hints, the sleep countdown, the wake-up reaction and the power
// buttons.

#include "main_window/main_form.h"
#include "main_window/translation.h"

#include "main_window/playlist_failure.h"
#include "main_window/sleep_button.h"
#include "main_window/sound_check.h"
#include "main_window/wake_warning.h"
#include "platform/framework/application.h"
#include "platform/kernel/power.h"
#include "platform/kernel/system_log.h"
#include "platform/kernel/wait.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/datetime_text.h"
#include "platform/runtime/formats.h"
#include "scheduler/pwrAPMUtils.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

const char* const kPlayList = "PlayList.m3u";
constexpr unsigned kWakeUpPauseMs = 10000;
constexpr unsigned kMbIconWarning = 0x30;
// Long enough for a player to start and take over keeping the machine up.
constexpr unsigned kPlayingKeepAwakeMs = 2 * 60 * 1000;
constexpr unsigned kRingingMs = 30 * 60 * 1000;
// Sound must come out within this time of the playlist request, for this long in all.
constexpr unsigned kListenMs = 30 * 1000;
constexpr unsigned kHeardMs = 3 * 1000;

std::function<void(unsigned)>& WakeUpPauseOverride() {
    static std::function<void(unsigned)> pause;
    return pause;
}

unsigned playingKeepAwakeOverride = 0;
unsigned ringingOverride = 0;

unsigned PlayingKeepAwakeMs() {
    return playingKeepAwakeOverride ? playingKeepAwakeOverride : kPlayingKeepAwakeMs;
}

unsigned RingingMs() {
    return ringingOverride ? ringingOverride : kRingingMs;
}

// One box for a playlist tried by hand: a right-click while it is open
// (the box is modal, but the panel still hears it) adds none.
bool playListTryBoxOpen = false;

void ShowPlayListTryFailed(const TOpenResult& result) {
    if (playListTryBoxOpen)
        return;
    playListTryBoxOpen = true;
    Application->Desktop().ShowWarningBox(Application->Title, PlaylistFailureText(result));
    playListTryBoxOpen = false;
}

// A double-click whose request the system refused, or could not be asked:
// the user waits for something to happen, so it is said, with the system's
// own words where it gave any.
void SayPowerRequestFailed(TpwrShutdownActionType action) {
    std::string text;
    switch (action) {
    case aatHibernate:
        text = Tr("Компьютер не перешёл в гибернацию.");
        break;
    case aatSuspend:
        text = Tr("Компьютер не перешёл в сон (ждущий режим).");
        break;
    case aatLogOff:
        text = Tr("Сеанс не завершён.");
        break;
    default:
        text = Tr("Компьютер не выключен.");
        break;
    }
    const std::string why = LastPowerError();
    text += "\n";
    text += why.empty() ? std::string(Tr("Система отклонила запрос или не ответила на него."))
                        : Tr("Ответ системы: ") + why;
    Application->Desktop().ShowWarningBox(Application->Title, text);
}

// The first five characters of the time text (UTF-8 aware, though the time
// texts are ASCII under the usual formats): hours and minutes on a 24-hour
// clock. On a 12-hour clock five characters would drop the half of the day
// ("11:00" for 23:00): there the hours, minutes and the marker.
std::string ShortTimeText(TDateTime value) {
    const TFormatSettings& fs = FormatSettings();
    if (fs.TwelveHour)
        return HourMinuteToStr(value, fs);
    const std::string text = TimeToStr(value, fs);
    std::size_t end = 0;
    for (int chars = 0; chars < 5 && end < text.size(); ++chars) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

// Whole minutes between the two moments, rounded down.
std::int64_t MinutesBetween(TDateTime now, TDateTime moment) {
    const double minutes = std::trunc(std::fabs(now - moment) * MinsPerDay);
    // Out of the signed 64-bit range only for moments no picker can hold.
    if (!(minutes < 9.2e18))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(minutes);
}

} // namespace

void SetWakeUpPauseForTesting(std::function<void(unsigned ms)> pause) {
    WakeUpPauseOverride() = std::move(pause);
}

void SetAlarmLengthsForTesting(unsigned playingMs, unsigned ringingMs) {
    playingKeepAwakeOverride = playingMs;
    ringingOverride = ringingMs;
}

std::string TForm1::WakePart() const {
    const TDateTime wake = DateTimePicker1->DateTime();
    return Tr(" Подъем-") + ShortTimeText(wake) + " " + DateToStr(wake);
}

std::string TForm1::SleepPart() const {
    const TDateTime sleep = DateTimePicker3->DateTime();
    return Tr("Сон-") + ShortTimeText(sleep) + " " + DateToStr(sleep);
}

// ---- the picker pairs ----

void TForm1::DateTimePicker1Change(TObject*) {
    DateTimePicker1->SetDate(DateTimePicker2->Date());
    DateTimePicker2->SetTime(DateTimePicker1->Time());
    pwrAPMScheduler1->WakeUpOptions()->SetTime(DateTimePicker2->Time());
    pwrAPMScheduler1->WakeUpOptions()->SetDate(DateTimePicker2->Date());
    if (Now() >= DateTimePicker1->DateTime()) {
        CheckBox1->SetEnabled(false);
        CheckBox1->SetChecked(false);
    } else {
        CheckBox1->SetEnabled(true);
    }
}

void TForm1::DateTimePicker3Change(TObject*) {
    DateTimePicker4->SetTime(DateTimePicker3->Time());
    DateTimePicker3->SetDate(DateTimePicker4->Date());
    if (Now() >= DateTimePicker3->DateTime()) {
        CheckBox2->SetEnabled(false);
        CheckBox2->SetChecked(false);
    } else {
        CheckBox2->SetEnabled(true);
    }
}

// ---- the switches ----

void TForm1::CheckBox1Click(TObject* Sender) {
    DateTimePicker1Change(Sender);
    if (CheckBox1->Checked()) {
        // The volume the user means to wake to. Kept when the switch clears:
        // the wake-up itself clears it, before it uses the note.
        wakeVolume_ = NoteVolume(SoundOutput());
        pwrAPMScheduler1->SetEnabled(true);
        CheckBox1->SetHint(Tr("Компьютер проснется в ") +
                           TimeToStr(pwrAPMScheduler1->WakeUpOptions()->Time()) + Tr(". Дата - ") +
                           DateToStr(pwrAPMScheduler1->WakeUpOptions()->Date()));
        Panel4->SetHint(WakePart());
        Panel4->SetColor(clAqua);
        if (CheckBox2->Checked()) {
            Panel4->SetHint(SleepPart() + Panel4->Hint());
            Panel4->SetColor(clFuchsia);
        }
        WarnIfWakeImpossible();
    } else {
        wakeWarningDelay_.reset();
        pwrAPMScheduler1->SetEnabled(false);
        CheckBox1->SetHint(Tr("Задайте время и дату пробуждения и поставьте галочку"));
        if (CheckBox2->Checked()) {
            Panel4->SetHint(SleepPart());
            Panel4->SetColor(clFuchsia);
        } else {
            Panel4->SetHint(Tr("Зорник-2008"));
            Panel4->SetColor(clBtnFace);
        }
    }
}

void TForm1::CheckBox2Click(TObject* Sender) {
    DateTimePicker3Change(Sender);
    if (CheckBox2->Checked()) {
        const TDateTime sleep = DateTimePicker3->DateTime();
        CheckBox2->SetHint(Tr("Компьютер заснет в ") + TimeToStr(sleep) + Tr(". Дата - ") +
                           DateToStr(sleep));
        Panel4->SetHint(SleepPart());
        Panel4->SetColor(clFuchsia);
        if (CheckBox1->Checked())
            Panel4->SetHint(Panel4->Hint() + WakePart());
    } else {
        CheckBox2->SetHint(Tr("Задайте время и дату засыпания и поставьте галочку"));
        if (CheckBox1->Checked()) {
            Panel4->SetHint(WakePart());
            Panel4->SetColor(clAqua);
        } else {
            Panel4->SetHint(Tr("Зорник-2008"));
            Panel4->SetColor(clBtnFace);
        }
    }
}

// The hint above promises a wake-up; where the program can tell that the
// machine will not be woken, the user is told, and the alarm stays armed for
// while the machine is awake. Not at once: a box opened at the first press
// of a double click would take the second, which on Windows ticks the switch
// clear again. It comes once the switch has stayed ticked past the
// double-click time with no mouse button down: a second press held longer
// than that would otherwise lose its release, and with it the click that
// clears the switch, to the box.
void TForm1::WarnIfWakeImpossible() {
    if (wakeWarningShown_)
        return;
    wakeWarningDelay_ =
        Application->Loop().StartTimer(Application->Desktop().DoubleClickTime(), [this] {
            // Dropping the handle ends this closure too: only locals after it.
            TForm1* const form = this;
            form->wakeWarningDelay_.reset();
            if (Application->Desktop().MouseButtonDown())
                form->WarnIfWakeImpossible();
            else
                form->ShowWakeWarning();
        });
}

void TForm1::ShowWakeWarning() {
    if (wakeWarningShown_ || !CheckBox1->Checked() || Application->Terminated())
        return;
    const std::string text = WakeWarningText(QueryWakeSupport());
    if (text.empty())
        return;
    // Set first: the box is modal, and a click while it is open comes back here.
    wakeWarningShown_ = true;
    Application->Desktop().ShowWarningBox(Application->Title, text);
}

// ---- the sleep countdown ----

void TForm1::Timer1Timer(TObject* Sender) {
    if (FormatDateTime("ss", Now()) != "00")
        return;
    if (Now() < DateTimePicker3->DateTime() && CheckBox2->Checked() &&
        MinutesBetween(Now(), DateTimePicker3->DateTime()) < 10) {
        SetTop(ScreenHeight() - 48);
        Application->Desktop().MessageBeep(kMbIconWarning);
        Panel4->SetColor(clRed);
        Panel4->SetCaption(std::to_string(MinutesBetween(Now(), DateTimePicker3->DateTime())));
    }
    if (Now() > DateTimePicker3->DateTime() && CheckBox2->Checked()) {
        Panel1DblClick(Sender);
        SetTop(ScreenHeight() - 48);
    }
}

// ---- the wake-up reaction and the buttons ----

struct TForm1::TAlarmWatch {
    std::atomic<bool> Cancel{false};
    // Main thread only from here on.
    bool Gone = false;
    bool Judged = false;
    std::optional<TOpenResult> Opened;
    std::optional<THeard> Heard;
};

void TForm1::pwrAPMScheduler1WakeUp(TObject* Sender) {
    DateTimePicker1Change(Sender);
    // The machine woke by its timer: without a sign of use the system would
    // let it fall asleep again before the playlist starts.
    Application->Desktop().ReportUserActivity();
    // Nor may it fall asleep while the alarm plays: Windows puts a machine
    // woken by a timer back to sleep after two minutes without input.
    KeepAwakeFor(PlayingKeepAwakeMs());
    if (auto& pause = WakeUpPauseOverride())
        pause(kWakeUpPauseMs);
    else
        Sleep(kWakeUpPauseMs);
    // Muted or turned down since the switch was ticked, the playlist would play unheard.
    MakeAudible(SoundOutput(), wakeVolume_);
    // A playlist that cannot play must not leave the user asleep, nor one
    // that plays nothing: the output is listened to from the request on.
    // Its box waits for the loop: the scheduler's worker is not held up by it.
    StartListening();
    std::weak_ptr<TAlarmWatch> watch = watch_;
    Application->Desktop().ShellOpenWatched(this, kPlayList,
                                            [this, watch](const TOpenResult& result) {
                                                const auto current = watch.lock();
                                                if (!current || current->Gone)
                                                    return;
                                                current->Opened = result;
                                                if (result.Kind != TOpenResult::TKind::Opened)
                                                    current->Cancel = true;
                                                Judge(current);
                                            });
}

void TForm1::StartListening() {
    StopListening();
    watch_ = std::make_shared<TAlarmWatch>();
    std::shared_ptr<TAlarmWatch> watch = watch_;
    listener_ = std::thread([this, watch] {
        const THeard heard = SoundOutput().Listen(kListenMs, kHeardMs, watch->Cancel);
        Application->Loop().Post([this, watch, heard] {
            if (watch->Gone)
                return;
            watch->Heard = heard;
            Judge(watch);
        });
    });
}

void TForm1::StopListening() {
    if (watch_) {
        watch_->Cancel = true;
        watch_->Gone = true;
    }
    if (listener_.joinable())
        listener_.join();
    watch_.reset();
}

// A failed request rings at once; a handed-over one once it is known whether
// sound came out. Where nothing can be listened to, the opener is trusted.
void TForm1::Judge(const std::shared_ptr<TAlarmWatch>& watch) {
    if (watch->Judged || !watch->Opened)
        return;
    TOpenResult result = *watch->Opened;
    if (result.Kind == TOpenResult::TKind::Opened) {
        if (!watch->Heard)
            return;
        if (*watch->Heard == THeard::CannotListen)
            WriteSystemLog("cannot listen to the output: the playlist is taken as playing");
        else if (*watch->Heard == THeard::Silent)
            WriteSystemLog("the playlist was opened, but no sound came out within 30 s: ringing");
        if (*watch->Heard != THeard::Silent) {
            watch->Judged = true;
            return;
        }
        result.Kind = TOpenResult::TKind::Silent;
    }
    watch->Judged = true;
    Application->Loop().Post([this, watch, result] {
        if (!watch->Gone)
            Application->Dispatch(this, [&] { PlayListFailed(result); });
    });
}

void TForm1::KeepAwakeFor(unsigned ms) {
    Application->Desktop().KeepAwake(true, Tr("Будильник звонит"));
    if (ringing_)
        return;
    keepAwakeEnd_ = Application->Loop().StartTimer(ms, [this] {
        // Dropping the handle ends this closure too: only locals after it.
        TForm1* const form = this;
        form->keepAwakeEnd_.reset();
        if (!form->ringing_)
            Application->Desktop().KeepAwake(false, {});
    });
}

// The sound and the wakefulness last until the box is closed, or 30 minutes.
void TForm1::PlayListFailed(const TOpenResult& result) {
    // One box at a time: while it is open the alarm already rings.
    if (ringing_)
        return;
    ringing_ = true;
    keepAwakeEnd_.reset();
    TDesktop& desktop = Application->Desktop();
    desktop.KeepAwake(true, Tr("Будильник звонит"));
    // The ring is heard the same way as the playlist.
    MakeAudible(SoundOutput(), wakeVolume_);
    desktop.StartAlarmSound();
    ringEnd_ = Application->Loop().StartTimer(RingingMs(), [this] {
        TForm1* const form = this;
        form->StopRinging();
    });
    desktop.ShowAlarmBox(Application->Title, PlaylistFailureText(result), Tr("Выключить сигнал"));
    StopRinging();
    ringing_ = false;
}

void TForm1::StopRinging() {
    ringEnd_.reset();
    Application->Desktop().StopAlarmSound();
    Application->Desktop().KeepAwake(false, {});
}

// Tried by hand, a playlist that cannot play says why in the wake-up's
// words; nothing rings, the user being awake.
void TForm1::OpenPlayList() {
    Application->Desktop().ShellOpenWatched(this, kPlayList, [this](const TOpenResult& result) {
        if (result.Kind != TOpenResult::TKind::Opened)
            Application->Loop().Post([this, result] {
                Application->Dispatch(this, [&] { ShowPlayListTryFailed(result); });
            });
    });
}

void TForm1::Panel1ContextPopup(TObject*, TPoint, bool&) {
    OpenPlayList();
}

void TForm1::ShowPanel1Sleep(TSleepKind sleep) {
    const TSleepButtonTexts texts = SleepButtonTexts(sleep, {hibernateHint_, hibernateName_});
    Panel1->SetHint(texts.Hint);
    Panel1->SetAccessibleName(texts.Name);
}

// Asked anew each time: hibernation can be turned on or off while the
// program runs. A machine that cannot hibernate sleeps in standby, with the
// same force, rather than staying on all night; one that has no sleep a
// program can ask for is not asked, and the user is told why.
void TForm1::Panel1DblClick(TObject*) {
    CheckBox2->SetChecked(false);
    const TSleepChoice sleep = AvailableSleep();
    ShowPanel1Sleep(sleep.Kind);
    if (sleep.Kind == TSleepKind::None) {
        Application->Desktop().ShowWarningBox(Application->Title, NoSleepText(sleep.Reason));
        return;
    }
    pwrShutdown1->ActionType = sleep.Kind == TSleepKind::Hibernate ? aatHibernate : aatSuspend;
    if (!pwrShutdown1->Execute())
        SayPowerRequestFailed(pwrShutdown1->ActionType);
}

void TForm1::Panel2DblClick(TObject*) {
    pwrShutdown1->ActionType = aatLogOff;
    if (!pwrShutdown1->Execute())
        SayPowerRequestFailed(aatLogOff);
}

void TForm1::Panel3DblClick(TObject*) {
    pwrShutdown1->ActionType = aatShutdown;
    if (!pwrShutdown1->Execute())
        SayPowerRequestFailed(aatShutdown);
}
