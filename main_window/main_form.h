#pragma once
// TForm1: the program's one window. Its controls and components, with their
// stored settings, come from the form resource (form_resource.h); the
// handlers below are bound there.

#include "main_window/sound_check.h"
#include "platform/framework/controls.h"
#include "platform/framework/desktop.h"
#include "platform/framework/main_loop.h"
#include "platform/kernel/power.h"
#include "scheduler/pwrAPM.h"
#include "shutdown/pwrComponents.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    // Filled in by the form resource's loader; owned by the form.
    TpwrAPMScheduler* pwrAPMScheduler1 = nullptr;
    TpwrShutdown* pwrShutdown1 = nullptr;
    TTimer* Timer1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TDateTimePicker* DateTimePicker1 = nullptr;
    TDateTimePicker* DateTimePicker2 = nullptr;
    TDateTimePicker* DateTimePicker3 = nullptr;
    TDateTimePicker* DateTimePicker4 = nullptr;
    TPanel* Panel1 = nullptr;
    TPanel* Panel2 = nullptr;
    TPanel* Panel3 = nullptr;
    TPanel* Panel4 = nullptr;

    void FormCreate(TObject* Sender);
    void pwrAPMScheduler1WakeUp(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void DateTimePicker1Change(TObject* Sender);
    void DateTimePicker3Change(TObject* Sender);
    void Panel1DblClick(TObject* Sender);
    void Panel2DblClick(TObject* Sender);
    void Panel3DblClick(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void Panel4Click(TObject* Sender);
    void Panel4MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Panel4ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled);
    void Panel1ContextPopup(TObject* Sender, TPoint MousePos, bool& Handled);

private:
    // The primary screen's height, read anew at each use.
    static int ScreenHeight();
    // The status texts of the two alarms.
    std::string WakePart() const;
    std::string SleepPart() const;
    // The playlist request of the right click.
    void OpenPlayList();
    // The wake-up's playlist request is watched: when it fails, the program
    // rings the alarm itself and says why. The machine is kept awake from
    // the wake-up until a player has had time to take over, or while it rings.
    void KeepAwakeFor(unsigned ms);
    void PlayListFailed(const TOpenResult& result);
    void StopRinging();
    // After the wake-up's request the program listens to the output: the
    // request's result and what was heard are joined on the main thread.
    struct TAlarmWatch;
    void StartListening();
    void StopListening();
    void Judge(const std::shared_ptr<TAlarmWatch>& watch);
    std::shared_ptr<TAlarmWatch> watch_;
    std::thread listener_;
    // The output and its volume when the wake switch was last ticked.
    std::optional<TVolumeNote> wakeVolume_;
    bool ringing_ = false;
    std::unique_ptr<TMainLoop::TTimerHandle> keepAwakeEnd_;
    std::unique_ptr<TMainLoop::TTimerHandle> ringEnd_;
    // Once per run of the program: a warning box when the armed wake alarm
    // cannot wake this machine from standby or hibernation, shown once the
    // wake switch has stayed ticked past the double-click time.
    void WarnIfWakeImpossible();
    void ShowWakeWarning();
    bool wakeWarningShown_ = false;
    std::unique_ptr<TMainLoop::TTimerHandle> wakeWarningDelay_;
    // Where the machine cannot hibernate, the hibernate button and the
    // scheduled hibernation put it into standby, and where it has no sleep a
    // program can ask for, they say why; the button's hint and name say
    // which sleep it gives (the stored ones name hibernation).
    void ShowPanel1Sleep(TSleepKind sleep);
    std::string hibernateHint_;
    std::string hibernateName_;
    std::unique_ptr<TMainLoop::TTimerHandle> sleepQuery_;
};

// The one window while it exists.
extern TForm1* Form1;

// Creates the window as the program starts it: loads the stored settings,
// lets each component finish loading, runs FormCreate (an exception in it
// is shown and ends it early), then shows the window.
std::unique_ptr<TForm1> CreateForm1();

// For tests only: replaces the 10,000 ms pause of the wake-up reaction (the
// argument is the pause asked for). An empty function restores the real
// pause. The program never calls this.
void SetWakeUpPauseForTesting(std::function<void(unsigned ms)> pause);

// For tests only: replaces how long the machine is kept awake after a
// wake-up whose playlist was handed over (2 minutes), and how long the alarm
// rings when it was not (30 minutes). Zero restores the real length.
void SetAlarmLengthsForTesting(unsigned playingMs, unsigned ringingMs);
