/*
 * Drives the alarm window the way its user would, at a clock the tests set, and checks the
 * moments, switches, hints and power requests that follow. A fixture starts the window at noon on
 * 15 March 2030; gestures go in through the controls' own User calls and timer ticks through the
 * application's dispatch. Results are read back from the controls and from the recorded desktop
 * and power calls. The clock must be set before the gesture or tick that reads it, and the records
 * add up until a test clears them.
 */
#include "main_window/main_form.h"
#include "main_window/playlist_failure.h"
#include "platform/runtime/calendar.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::Not;

namespace {

// Compared whole with the recorded calls, so HibernateCalls finds nothing if either flag is
// recorded in another way. kSuspend differs from it in the suspend flag alone.
const std::string kHibernate = "SetSystemPowerState(suspend=0,force=1)";
const char* const kWakePrompt = "Задайте время и дату пробуждения и поставьте галочку";
// Worded unlike the hint the sleep switch starts with, which has "время/дату".
// EachHandlerRewritesOnlyItsOwnSwitchHint tells by that difference that the sleep handler has not
// run.
const char* const kSleepPrompt = "Задайте время и дату засыпания и поставьте галочку";

// 15 March 2030, the day the tests run on; the program starts at noon.
TDateTime Today() {
    // Midnight of the day. A TDateTime counts in days, so Today() + 1 is 16 March at 0:00, and a
    // time of day is a fraction added to it.
    return EncodeDate(2030, 3, 15);
}
TDateTime At(int h, int m, int s = 0, int ms = 0) {
    return Today() + EncodeTime(h, m, s, ms);
}

// The window is started while the fixture is being built, so a test that needs other conditions at
// the start, such as other power capabilities, has to derive from Form1Test and call Start itself,
// as SleepOfTheMachine does.
class AlarmTest : public Form1Test {
protected:
    // The clock comes first because the stored 7:45 and 23:30 are joined with the clock's day. At
    // noon that leaves the wake moment in the past and the sleep moment ahead, which several tests
    // build on.
    TForm1& StartAtNoon() {
        clock = At(12, 0);
        return Start();
    }

    // Names the window started here. A test that calls Start again has to take the new one from
    // form, as TheSecondsReadFromTheFileCount does.
    TForm1& f = StartAtNoon();
    // The window goes before the views and logs of this fixture.
    ~AlarmTest() override { form.reset(); }

    // Edits a pair the way the user does: date picker, then time picker.
    void SetWake(TDateTime moment) {
        // Each picker takes its own part of the moment: the date picker ignores the time of day,
        // and the time picker the date. Between the two edits the pair holds the new date with the
        // old time. Going from 16 March 7:45 to 15 March 13:00 passes through 15 March 7:45, which
        // at noon is past and would clear a ticked switch, so the tests set the pair before
        // ticking it.
        f.DateTimePicker2->UserEdit(moment);
        f.DateTimePicker1->UserEdit(moment);
    }
    // As SetWake, with picker 4 for the date and picker 3 for the time.
    void SetSleep(TDateTime moment) {
        f.DateTimePicker4->UserEdit(moment);
        f.DateTimePicker3->UserEdit(moment);
    }

    // Counts from the start of the record or its last clearing. The privilege request that
    // precedes a hibernation is not counted.
    int HibernateCalls() {
        int n = 0;
        for (const auto& call : power.power.Calls())
            n += call == kHibernate;
        return n;
    }

    // One timer tick at the given moment, delivered as the timer does.
    void TickAt(TDateTime moment) {
        // The handler reads the clock itself, so the moment has to be in place before the
        // dispatch. It stays there afterwards, for later gestures too.
        clock = moment;
        App().Dispatch(f.Timer1, [&] { f.Timer1->OnTimer()(f.Timer1); });
    }

    // A log of the handler runs that come through events, and of the
    // switches' state changes, in the order they happen.
    std::vector<std::string> log;
    // Puts a logging wrapper round the handlers now on the events, so a run started inside another
    // shows as nested braces. Both pickers of a pair log the same name. A handler called directly,
    // not through its event, leaves no line. Call it once and after the setup: earlier gestures
    // are then absent from the log, and a second call would wrap the wrappers and log each run
    // twice.
    void TraceHandlers() {
        auto wrap = [this](TNotifyEvent& event, std::string name) {
            // The capture copies the old handler before the assignment replaces it. Calling the
            // event itself from inside the wrapper would recurse without end.
            event = [this, inner = event, name](TObject* sender) {
                log.push_back(name + "{");
                inner(sender);
                log.push_back("}");
            };
        };
        wrap(f.CheckBox1->OnClick, "CheckBox1Click");
        wrap(f.CheckBox2->OnClick, "CheckBox2Click");
        wrap(f.DateTimePicker1->OnChange, "Change1");
        wrap(f.DateTimePicker2->OnChange, "Change1");
        wrap(f.DateTimePicker3->OnChange, "Change3");
        wrap(f.DateTimePicker4->OnChange, "Change3");
        f.CheckBox1->AddView(&switchLog);
        f.CheckBox2->AddView(&switchLog);
    }

    // Logs the new value of a switch as it changes, without saying which switch, so a test that
    // uses both tells them apart by the handler names around the line. The cast holds because
    // TraceHandlers adds this view to check boxes and to nothing else.
    struct SwitchLog : TControlView {
        explicit SwitchLog(std::vector<std::string>* l) : log(l) {}
        std::vector<std::string>* log;
        void Changed(TControl& c, TControlProperty what) override {
            auto& box = static_cast<TCheckBox&>(c);
            if (what == TControlProperty::Enabled)
                log->push_back("Enabled=" + std::to_string(box.Enabled()));
            if (what == TControlProperty::Checked)
                log->push_back("Checked=" + std::to_string(box.Checked()));
        }
    } switchLog{&log};
};

// ---- the picker pairs ----

TEST_F(AlarmTest, EditingEitherWakePickerJoinsThePairAndMovesTheScheduler) {
    // A bare time with no date in it: the day has to come from the date picker. The scheduler must
    // then hold the very value of the pickers, hence the exact comparison there.
    f.DateTimePicker1->UserEdit(EncodeTime(13, 20, 0, 0));
    EXPECT_EQ(f.DateTimePicker1->DateTime(), f.DateTimePicker2->DateTime());
    // The sum is a floating-point number of days, so it is compared within 1e-9 of a day, about
    // 0.09 ms.
    EXPECT_NEAR(f.DateTimePicker1->DateTime(), At(13, 20), 1e-9);
    EXPECT_EQ(f.pwrAPMScheduler1->WakeUpDateTime(), f.DateTimePicker1->DateTime());
    EXPECT_TRUE(f.CheckBox1->Enabled());

    // The pair becomes 16 March 13:20, not 3:00: the time of day comes from picker 1.
    f.DateTimePicker2->UserEdit(Today() + 1 + EncodeTime(3, 0, 0, 0)); // time of day ignored
    EXPECT_EQ(f.DateTimePicker1->DateTime(), f.DateTimePicker2->DateTime());
    EXPECT_NEAR(f.DateTimePicker1->DateTime(), At(13, 20) + 1, 1e-9);
    EXPECT_EQ(f.pwrAPMScheduler1->WakeUpDateTime(), f.DateTimePicker1->DateTime());
}

TEST_F(AlarmTest, EditingEitherSleepPickerJoinsThePairAndLeavesTheSchedulerAlone) {
    const TDateTime wakeBefore = f.pwrAPMScheduler1->WakeUpDateTime();
    // The stored 23:30 moves to 17 March. The 6:15 set afterwards keeps that date, so the later
    // edit does not fall back to today.
    f.DateTimePicker4->UserEdit(Today() + 2);
    EXPECT_EQ(f.DateTimePicker3->DateTime(), f.DateTimePicker4->DateTime());
    EXPECT_NEAR(f.DateTimePicker3->DateTime(), At(23, 30) + 2, 1e-9);
    f.DateTimePicker3->UserEdit(EncodeTime(6, 15, 0, 0));
    EXPECT_NEAR(f.DateTimePicker4->DateTime(), At(6, 15) + 2, 1e-9);
    EXPECT_EQ(f.pwrAPMScheduler1->WakeUpDateTime(), wakeBefore);
}

// The change handlers write back to the controls they listen to. Run again with nothing changed,
// they must not raise a change event, touch a switch or start another scheduler worker. They are
// called directly here, so whatever appears in the log was raised from inside them.
TEST_F(AlarmTest, ASecondRunChangesNothingRestartsNothingAndRaisesNothing) {
    SetWake(At(13, 0));
    SetSleep(At(22, 0));
    TraceHandlers();
    // A count for the whole process, with workers of earlier windows in it, so just the difference
    // means anything.
    const auto workers = TWaitTimerThread::StartedCount();
    const TDateTime wake = f.DateTimePicker1->DateTime(), sleep = f.DateTimePicker3->DateTime();
    f.DateTimePicker1Change(nullptr);
    f.DateTimePicker3Change(nullptr);
    EXPECT_EQ(TWaitTimerThread::StartedCount(), workers);
    EXPECT_EQ(f.DateTimePicker1->DateTime(), wake);
    EXPECT_EQ(f.DateTimePicker3->DateTime(), sleep);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(AlarmTest, TheSecondsReadFromTheFileCount) {
    // The two lines are the wake time and the sleep time. This wake time has seconds that are not
    // zero, unlike the one the fixture starts with.
    Start("7:45:30\r\n23:30:00\r\n");
    TForm1& g = *form;
    g.DateTimePicker2->UserEdit(Today());
    // Between 7:45:00 and 7:45:30: if the seconds of the file were dropped, the moment would
    // already be past and the switch disabled.
    clock = At(7, 45, 15);
    g.DateTimePicker1Change(nullptr);
    EXPECT_TRUE(g.CheckBox1->Enabled()); // 07:45:30 is still ahead
    clock = At(7, 45, 30);               // equal counts as past
    g.DateTimePicker1Change(nullptr);
    EXPECT_FALSE(g.CheckBox1->Enabled());
}

TEST_F(AlarmTest, AMomentEqualToTheClockIsPastAndClearsATickedSwitch) {
    SetWake(At(13, 0));
    SetSleep(At(14, 0));
    f.CheckBox1->UserClick();
    f.CheckBox2->UserClick();
    ASSERT_TRUE(f.CheckBox1->Checked() && f.CheckBox2->Checked());

    // Taken from the picker and not written as At(13, 0), so that the two numbers are equal to the
    // last bit and the test really meets the equal case.
    clock = f.DateTimePicker1->DateTime();
    f.DateTimePicker1Change(nullptr);
    EXPECT_FALSE(f.CheckBox1->Enabled());
    EXPECT_FALSE(f.CheckBox1->Checked());
    // The scheduler is switched off by the click handler, which runs because clearing the tick
    // raises the click event.
    EXPECT_FALSE(f.pwrAPMScheduler1->Enabled());

    clock = f.DateTimePicker3->DateTime();
    f.DateTimePicker3Change(nullptr);
    EXPECT_FALSE(f.CheckBox2->Enabled());
    EXPECT_FALSE(f.CheckBox2->Checked());
    EXPECT_EQ(f.Panel4->Color(), clBtnFace);
}

TEST_F(AlarmTest, TickingTheWakeSwitchForAPastMomentRunsTheClearBranchTwice) {
    TraceHandlers();
    f.CheckBox1->UserClick(); // 07:45 joined with today is before noon
    // The click sets the tick and enters the handler, which finds 7:45 past, disables the switch
    // and clears it. Clearing raises the click event again, so a second run opens and closes
    // inside the first, which then finishes. The switch is disabled before it is cleared, and the
    // handler must bear being entered again at that point.
    EXPECT_THAT(log, ElementsAre("Checked=1", "CheckBox1Click{", "Enabled=0", "Checked=0",
                                 "CheckBox1Click{", "}", "}"));
    EXPECT_FALSE(f.CheckBox1->Checked());
    EXPECT_FALSE(f.pwrAPMScheduler1->Enabled());
    EXPECT_EQ(f.CheckBox1->Hint(), kWakePrompt);
    EXPECT_EQ(f.Panel4->Hint(), "Зорник-2008");

    // Moving the date on enables it again, still clear.
    log.clear();
    // 16 March 7:45 is ahead, so the change handler enables the switch. It does not put the tick
    // back, and with no change of the tick no click handler runs.
    f.DateTimePicker2->UserEdit(Today() + 1);
    EXPECT_THAT(log, ElementsAre("Change1{", "Enabled=1", "}"));
    EXPECT_FALSE(f.CheckBox1->Checked());
}

TEST_F(AlarmTest, EditingATickedPairIntoThePastClearsItThroughTheClickHandler) {
    SetWake(At(13, 0));
    f.CheckBox1->UserClick();
    SetSleep(At(22, 0));
    f.CheckBox2->UserClick();
    TraceHandlers();
    // 11:00 today is before the noon clock, and the next edit makes the sleep moment 14 March
    // 22:00. Each change handler disables its switch and then clears it, and the click handler
    // nested in it switches off the scheduler or resets the panel colour.
    f.DateTimePicker1->UserEdit(EncodeTime(11, 0, 0, 0));
    f.DateTimePicker4->UserEdit(Today() - 1);
    EXPECT_THAT(log,
                ElementsAre("Change1{", "Enabled=0", "Checked=0", "CheckBox1Click{", "}", "}",
                            "Change3{", "Enabled=0", "Checked=0", "CheckBox2Click{", "}", "}"));
    EXPECT_FALSE(f.pwrAPMScheduler1->Enabled());
    EXPECT_EQ(f.Panel4->Color(), clBtnFace);
}

TEST_F(AlarmTest, AnEditStillAheadKeepsTheSwitchAndTheOldHints) {
    SetWake(At(13, 0));
    f.CheckBox1->UserClick();
    // The hints are written by the click handlers, and an edit that stays ahead runs none. The
    // panel therefore goes on naming 13:00 while the scheduler already holds 14:00.
    const std::string hint = f.Panel4->Hint();
    f.DateTimePicker1->UserEdit(EncodeTime(14, 0, 0, 0));
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_EQ(f.Panel4->Hint(), hint);
    EXPECT_NEAR(f.pwrAPMScheduler1->WakeUpDateTime(), At(14, 0), 1e-9);
}

// ---- the switches and their hints ----

struct HintCase {
    // Becomes part of the test's name, so it must be unique within the suite and made of letters,
    // digits and underscores.
    const char* name;
    // Must not be empty, since the test takes the last entry as the switch whose hint it checks. A
    // repeated number clears the switch again: {2, 1, 1} ends with just the sleep switch ticked.
    std::vector<int> clicks; // switch numbers clicked in order; the last runs the handler
    bool schedulerEnabled;
    const char* ownHint;
    const char* statusHint;
    TColor color;
};

const char* const kWakeArmed = "Компьютер проснется в 7:45:00. Дата - 16.03.2030";
const char* const kSleepArmed = "Компьютер заснет в 22:30:00. Дата - 15.03.2030";
// kSleepPart followed by kWakePart, whose leading space parts the two. The colon after 7:45
// belongs there: the first five characters of 7:45:00 are "7:45:", while 22:30:00 gives "22:30".
const char* const kBoth = "Сон-22:30 15.03.2030 Подъем-7:45: 16.03.2030";
const char* const kWakePart = " Подъем-7:45: 16.03.2030";
const char* const kSleepPart = "Сон-22:30 15.03.2030";

class HintTable : public AlarmTest, public testing::WithParamInterface<HintCase> {};

// Both moments are set ahead of noon before the first click, since a click on a past moment would
// clear the switch again and spoil the states the cases count on.
TEST_P(HintTable, HintsAndColourFollowTheTwoSwitches) {
    const HintCase& c = GetParam();
    f.DateTimePicker2->UserEdit(Today() + 1);              // wake 16.03.2030 7:45 (the file's time)
    f.DateTimePicker3->UserEdit(EncodeTime(22, 30, 0, 0)); // sleep 15.03.2030 22:30
    for (int n : c.clicks)
        (n == 1 ? f.CheckBox1 : f.CheckBox2)->UserClick();
    // Just this switch's hint is checked, because a handler leaves the other switch's hint as it
    // was.
    TCheckBox* clicked = c.clicks.back() == 1 ? f.CheckBox1 : f.CheckBox2;
    EXPECT_EQ(clicked->Hint(), c.ownHint);
    EXPECT_EQ(f.Panel4->Hint(), c.statusHint);
    EXPECT_EQ(f.Panel4->Color(), c.color);
    EXPECT_EQ(f.pwrAPMScheduler1->Enabled(), c.schedulerEnabled);
}

// Four end states for each of the two handlers, reached by clicks in a chosen order. The panel is
// fuchsia whenever sleep is ticked, aqua for wake alone and the plain face colour for neither. The
// scheduler follows the wake switch once that has been clicked: {2, 1, 1} turns it off, while {2,
// 2} leaves it on as it started.
INSTANTIATE_TEST_SUITE_P(
    Switches, HintTable,
    testing::Values(
        HintCase{"Wake_BothTicked", {2, 1}, true, kWakeArmed, kBoth, clFuchsia},
        HintCase{"Wake_WakeTicked", {1}, true, kWakeArmed, kWakePart, clAqua},
        HintCase{"Wake_SleepTicked", {2, 1, 1}, false, kWakePrompt, kSleepPart, clFuchsia},
        HintCase{"Wake_NoneTicked", {1, 1}, false, kWakePrompt, "Зорник-2008", clBtnFace},
        HintCase{"Sleep_BothTicked", {1, 2}, true, kSleepArmed, kBoth, clFuchsia},
        // The sleep switch never writes the scheduler: still its start value.
        HintCase{"Sleep_SleepTicked", {2}, true, kSleepArmed, kSleepPart, clFuchsia},
        HintCase{"Sleep_WakeTicked", {1, 2, 2}, true, kSleepPrompt, kWakePart, clAqua},
        HintCase{"Sleep_NoneTicked", {2, 2}, true, kSleepPrompt, "Зорник-2008", clBtnFace}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmTest, ALeadingZeroLocaleGivesAFullShortTimeText) {
    TFormatSettingsScope leadingZero(RussianLeadingZero());
    f.DateTimePicker2->UserEdit(Today() + 1);
    f.CheckBox1->UserClick();
    // With the leading zero the first five characters of 07:45:00 are "07:45", so the colon seen
    // in kWakePart is gone.
    EXPECT_EQ(f.Panel4->Hint(), " Подъем-07:45 16.03.2030");
    EXPECT_EQ(f.CheckBox1->Hint(), "Компьютер проснется в 07:45:00. Дата - 16.03.2030");
}

TEST_F(AlarmTest, EachHandlerRewritesOnlyItsOwnSwitchHint) {
    f.DateTimePicker2->UserEdit(Today() + 1);
    f.CheckBox1->UserClick();
    // Still the text the switch started with, not kSleepPrompt.
    EXPECT_EQ(f.CheckBox2->Hint(), "Задайте время/дату засыпания и поставьте галочку");
}

// ---- the sleep countdown ----

class CountdownTest : public AlarmTest {
protected:
    // Arms the sleep alarm for 15.03.2030 at `moment` (a time of day), at 22:40.
    void ArmSleep(TDateTime timeOfDay) {
        // Set before the edit and the click, so that the moment is ahead and the tick stays. For
        // 23:00 it is also twenty minutes early, outside the ten minutes of warnings. A failed
        // assertion below ends this helper but not the test that called it.
        clock = At(22, 40);
        f.DateTimePicker3->UserEdit(timeOfDay);
        f.CheckBox2->UserClick();
        ASSERT_TRUE(f.CheckBox2->Checked());
    }
};

struct CountdownCase {
    // Seconds past 23:00, the time the alarm is set for.
    int sleepSecond;
    std::vector<std::string> counts; // captions shown, one per warning
    int hibernateMinute;             // minutes after 22:00
};

class CountdownExamples : public CountdownTest,
                          public testing::WithParamInterface<CountdownCase> {};

// Ticks through 22:45 to 23:05, once just after each whole minute and once in its middle. Running
// on after the moment shows that the hibernation is not repeated and that no warning follows it.
TEST_P(CountdownExamples, WarnsTheLastTenWholeMinutesThenHibernatesOnce) {
    const CountdownCase& c = GetParam();
    ArmSleep(EncodeTime(23, 0, c.sleepSecond, 0));
    f.Panel4->UserClick(); // expanded: the warning moves it down, not smaller
    std::vector<std::string> shown;
    int hibernatedAt = -1;
    for (int minute = 45; minute <= 65; ++minute) {
        const TDateTime whole = At(22, 0) + minute / MinsPerDay;
        // The caption keeps its last count between warnings, so a caption is taken as shown only
        // when this tick added a beep.
        const std::size_t beeps = Desktop().Beeps().size();
        TickAt(whole + EncodeTime(0, 0, 0, 300));
        if (Desktop().Beeps().size() > beeps)
            shown.push_back(f.Panel4->Caption());
        if (HibernateCalls() == 1 && hibernatedAt < 0)
            hibernatedAt = minute;
        TickAt(whole + EncodeTime(0, 0, 30, 300)); // not second 00: nothing
    }
    EXPECT_THAT(shown, ElementsAreArray(c.counts));
    EXPECT_EQ(hibernatedAt, c.hibernateMinute);
    EXPECT_EQ(HibernateCalls(), 1);
    EXPECT_THAT(Desktop().Beeps(), testing::Each(0x30u));
    EXPECT_EQ(f.Top(), 720);
    EXPECT_EQ(f.Width(), 214);
    // Disarmed by the hibernation, the status reset, the last count kept.
    EXPECT_FALSE(f.CheckBox2->Checked());
    // Disabled as well as cleared, because by now its moment is past.
    EXPECT_FALSE(f.CheckBox2->Enabled());
    EXPECT_EQ(f.Panel4->Color(), clBtnFace);
    EXPECT_EQ(f.Panel4->Hint(), "Зорник-2008");
    EXPECT_EQ(f.Panel4->Caption(), "0");
}

// The count is the whole minutes left. For 23:00:00 the tick at 22:50:00.3 has 9 min 59.7 s left
// and shows 9, 22:59:00.3 shows 0, and 23:00:00.3 is past, so minute 60 hibernates. For 23:00:30
// the tick at 22:50:00.3 still has 10 whole minutes and says nothing; 22:51:00.3 shows 9,
// 23:00:00.3 shows 0, and minute 61 hibernates.
INSTANTIATE_TEST_SUITE_P(
    Moments, CountdownExamples,
    testing::Values(CountdownCase{0, {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, 60},
                    CountdownCase{30, {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, 61}));

TEST_F(CountdownTest, AWarningTurnsThePanelRedAndLiftsAHiddenButton) {
    ArmSleep(EncodeTime(23, 0, 0, 0));
    // The right click lowers the button from 720 to 736. The warning must lift it back without
    // widening it: 18 is the collapsed width, 214 the expanded one. The caption 6 comes from the 6
    // min 59.7 s left.
    f.Panel4->UserContextPopup({});
    ASSERT_EQ(f.Top(), 736);
    TickAt(At(22, 53, 0, 300));
    EXPECT_EQ(f.Top(), 720);
    EXPECT_EQ(f.Width(), 18);
    EXPECT_EQ(f.Panel4->Color(), clRed);
    EXPECT_EQ(f.Panel4->Caption(), "6");
    // The next click expands, as for any caption but the expanded glyph.
    f.Panel4->UserClick();
    EXPECT_EQ(f.Width(), 214);
}

TEST_F(CountdownTest, AnEqualMomentDoesNothingAndTheNextMinuteHibernates) {
    ArmSleep(EncodeTime(23, 0, 0, 0));
    // The picker's own value, so the two are exactly equal, and second 00, so the tick is not
    // skipped. Both comparisons are strict: a moment neither ahead nor past gives no warning and
    // no hibernation.
    TickAt(f.DateTimePicker3->DateTime());
    EXPECT_THAT(Desktop().Beeps(), IsEmpty());
    EXPECT_EQ(HibernateCalls(), 0);
    TickAt(At(23, 1, 0, 300));
    EXPECT_EQ(HibernateCalls(), 1);
}

TEST_F(CountdownTest, ADueHibernationWaitsForTheNextWholeMinuteTick) {
    ArmSleep(EncodeTime(23, 0, 0, 0));
    // The moment is already past here, but a tick is acted on only in second 00. A minute whose
    // tick misses that second passes without effect, and there is no limit on how late the
    // hibernation may then come.
    TickAt(At(23, 0, 1, 0)); // the minute's tick came late
    EXPECT_EQ(HibernateCalls(), 0);
    TickAt(At(23, 7, 0, 500)); // however late
    EXPECT_EQ(HibernateCalls(), 1);
}

TEST_F(CountdownTest, TwoTicksInOneSecondWarnTwiceButHibernateOnce) {
    ArmSleep(EncodeTime(23, 0, 0, 0));
    // 4 min 59.9 s and then 4 min 59.3 s are left, so both ticks count 4 and both beep: nothing
    // remembers that this minute was already announced. The hibernation is made once because it
    // clears the switch, and the second tick finds it clear.
    TickAt(At(22, 55, 0, 100));
    TickAt(At(22, 55, 0, 700));
    EXPECT_EQ(Desktop().Beeps().size(), 2u);
    EXPECT_EQ(f.Panel4->Caption(), "4");
    TickAt(At(23, 0, 0, 100));
    TickAt(At(23, 0, 0, 700));
    EXPECT_EQ(HibernateCalls(), 1);
}

TEST_F(CountdownTest, ClearingTheSwitchStopsTheCountdown) {
    ArmSleep(EncodeTime(23, 0, 0, 0));
    TickAt(At(22, 55, 0, 300));
    // Clearing resets the colour but leaves the caption at its last count. The ticks that follow
    // run past 23:00, so a countdown still alive would both beep and hibernate.
    f.CheckBox2->UserClick();
    EXPECT_EQ(f.Panel4->Color(), clBtnFace);
    EXPECT_EQ(f.Panel4->Caption(), "4");
    for (int minute = 56; minute <= 65; ++minute)
        TickAt(At(22, 0) + minute / MinsPerDay);
    EXPECT_EQ(Desktop().Beeps().size(), 1u);
    EXPECT_EQ(HibernateCalls(), 0);
}

TEST_F(CountdownTest, WithTheSwitchClearNothingHappensWhateverTheMoment) {
    // Four minutes ahead and then five minutes past: the ticks would warn and hibernate if the
    // switch were ticked.
    f.DateTimePicker3->UserEdit(EncodeTime(12, 5, 0, 0)); // ahead, switch clear
    TickAt(At(12, 1, 0, 0));
    TickAt(At(12, 10, 0, 0)); // past, switch clear
    EXPECT_THAT(Desktop().Beeps(), IsEmpty());
    EXPECT_THAT(power.power.Calls(), IsEmpty());
}

TEST_F(CountdownTest, EveryTestAndCountReadsTheClockAfresh) {
    ArmSleep(EncodeTime(23, 0, 0, 500));
    // Each reading is 100 ms after the one before: the moment passes
    // between the warning's count and the hibernation's comparison.
    TDateTime next = At(23, 0, 0, 200);
    // The readings run 23:00:00.2, .3, .4 and so on towards the moment at .5. One tick can thus
    // count 0 minutes left, warn, and then find the moment past and hibernate. With a single
    // reading kept for the whole tick, just one of the two would happen.
    clockFunction = [&] {
        TDateTime now = next;
        next += 0.1 / 86400;
        return now;
    };
    App().Dispatch(f.Timer1, [&] { f.Timer1->OnTimer()(f.Timer1); });
    EXPECT_EQ(Desktop().Beeps().size(), 1u);
    EXPECT_EQ(f.Panel4->Caption(), "0");
    EXPECT_EQ(HibernateCalls(), 1);
}

TEST_F(CountdownTest, TheRunningTimerDeliversTheTicks) {
    ArmSleep(EncodeTime(23, 0, 0, 0));
    clock = At(22, 57, 0, 300);
    // The clock stands still in second 00, so whichever real tick comes first is acted on. Further
    // ticks may beep too, which is why the number of beeps is not checked. 2 min 59.7 s are left,
    // hence the caption 2.
    EXPECT_TRUE(Loop().RunUntil([&] { return !Desktop().Beeps().empty(); }, 10000));
    EXPECT_EQ(f.Panel4->Caption(), "2");
}

// ---- the wake-up reaction and the buttons ----

TEST_F(AlarmTest, WakeUpResynchronisesReportsActivityPausesThenOpensThePlaylist) {
    // The order matters: the switch is brought up to date first, so the pause already finds it
    // disarmed, and the machine is reported active and kept awake before the pause, so that it
    // does not sleep through it. The playlist comes last.
    SetWake(At(13, 0));
    f.CheckBox1->UserClick();
    ASSERT_TRUE(f.pwrAPMScheduler1->Enabled());
    std::vector<std::string> events;
    Desktop().OnEvent = [&](const std::string& e) { events.push_back(e); };
    // Replaces the ten-second wait, and notes the state of the switch at that point.
    SetWakeUpPauseForTesting([&](unsigned ms) {
        events.push_back("pause:" + std::to_string(ms) +
                         (f.CheckBox1->Checked() ? " armed" : " disarmed"));
    });
    clock = At(13, 0, 0, 400);
    f.pwrAPMScheduler1->DoWakeUp(); // raises OnWakeUp as the worker's hand-over does
    EXPECT_THAT(events, ElementsAre("activity", "awake:Будильник звонит", "pause:10000 disarmed",
                                    "open-watched:PlayList.m3u"));
    EXPECT_FALSE(f.CheckBox1->Enabled());
    EXPECT_FALSE(f.pwrAPMScheduler1->Enabled());
    ASSERT_EQ(Desktop().ShellOpens().size(), 1u);
    EXPECT_EQ(Desktop().ShellOpens()[0].Owner, &f);
}

// A playlist that cannot play: the program rings itself and says why, and the
// machine is kept awake while it rings; until the box closes or the ringing
// time ends, whichever comes first.
class PlaylistFailureTest : public AlarmTest, public testing::WithParamInterface<TOpenResult> {
protected:
    // The first length is how long the machine is kept awake once the playlist is handed over, the
    // second how long the alarm rings. A minute each is too long to run out during a test, so in
    // these tests the closing of the box is what ends the ringing. The destructor sets both back,
    // since they do not belong to the window.
    PlaylistFailureTest() { SetAlarmLengthsForTesting(60000, 60000); }
    ~PlaylistFailureTest() override { SetAlarmLengthsForTesting(0, 0); }

    // Raises the wake-up directly, without arming the switch. The open result and the box callback
    // have to be set before this call, because the box opens and closes within it.
    void WakeUp() {
        SetWakeUpPauseForTesting([](unsigned) {});
        clock = At(13, 0, 0, 400);
        f.pwrAPMScheduler1->DoWakeUp();
        Loop().ProcessMessages();
    }
};

TEST_P(PlaylistFailureTest, RingsAndSaysWhyUntilTheBoxCloses) {
    Desktop().SetOpenResult(GetParam());
    bool soundingWhileOpen = false, awakeWhileOpen = false;
    // Runs while the box is open, the one time the sound and the wakefulness can be seen on; both
    // have ended when WakeUp returns.
    Desktop().WhileAlarmBoxOpen = [&] {
        soundingWhileOpen = Desktop().AlarmSounding();
        awakeWhileOpen = Desktop().KeptAwake();
    };
    WakeUp();
    EXPECT_TRUE(soundingWhileOpen);
    EXPECT_TRUE(awakeWhileOpen);
    const std::vector<std::string> events = Desktop().Events();
    // Built with the program's own text function, so this checks that the reason reaches the box
    // and not how it is worded.
    const std::string box = "alarm-box:" + PlaylistFailureText(GetParam()) + "|Выключить сигнал";
    EXPECT_THAT(events, testing::IsSupersetOf(
                            std::vector<std::string>{"alarm:on", box, "alarm:off", "awake:off"}));
    // The matcher above ignores order; this adds that letting the machine sleep again is the last
    // thing to happen.
    EXPECT_EQ(events.back(), "awake:off");
    EXPECT_FALSE(Desktop().AlarmSounding());
    EXPECT_FALSE(Desktop().KeptAwake());
    ASSERT_EQ(Desktop().AlarmBoxes().size(), 1u);
    EXPECT_EQ(Desktop().AlarmBoxes()[0].Caption, "Зорник");
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
}

TEST_P(PlaylistFailureTest, TheSoundAndWakefulnessEndAfterTheRingingTimeWithTheBoxOpen) {
    // Shortens the ringing alone. The loop is run from inside the open box, so ended can be true
    // only if the sound and the wakefulness stopped before the box closed.
    SetAlarmLengthsForTesting(60000, 50);
    Desktop().SetOpenResult(GetParam());
    bool ended = false;
    Desktop().WhileAlarmBoxOpen = [&] {
        ended = Loop().RunUntil(
            [&] { return !Desktop().AlarmSounding() && !Desktop().KeptAwake(); }, 10000);
    };
    WakeUp();
    EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(Failures, PlaylistFailureTest,
                         testing::Values(TOpenResult{TOpenResult::TKind::NoFile, 0, "/tmp/x"},
                                         TOpenResult{TOpenResult::TKind::NoOpener, 3, {}},
                                         TOpenResult{TOpenResult::TKind::NoAssociation, 31, {}},
                                         TOpenResult{TOpenResult::TKind::Failed, 1, {}}));

TEST_F(AlarmTest, APlaylistHandedOverKeepsTheMachineAwakeForAWhileWithoutSoundOrBox) {
    // Here the first length is the short one, and the long second shows that the ringing time
    // plays no part. This test is not in PlaylistFailureTest, so it sets the lengths back itself.
    SetAlarmLengthsForTesting(100, 60000);
    SetWakeUpPauseForTesting([](unsigned) {});
    clock = At(13, 0, 0, 400);
    f.pwrAPMScheduler1->DoWakeUp();
    EXPECT_TRUE(Desktop().KeptAwake());
    EXPECT_TRUE(Loop().RunUntil([&] { return !Desktop().KeptAwake(); }, 10000));
    SetAlarmLengthsForTesting(0, 0);
    EXPECT_THAT(Desktop().Events(), Not(Contains("alarm:on")));
    EXPECT_THAT(Desktop().AlarmBoxes(), IsEmpty());
}

TEST_F(AlarmTest, HibernateButtonClearsTheSleepSwitchBeforeThePowerCall) {
    SetSleep(At(22, 0));
    f.CheckBox2->UserClick();
    std::vector<std::size_t> powerCallsAtClick;
    // Notes how many power calls had been made when the click handler ran. The 0 expected below
    // means that the switch was cleared before even the privilege was asked for; otherwise the
    // countdown would still be armed when the machine wakes.
    f.CheckBox2->OnClick = [&, inner = f.CheckBox2->OnClick](TObject* s) {
        powerCallsAtClick.push_back(power.power.Calls().size());
        inner(s);
    };
    power.power.SetPowerStateResult(false); // refused: said in a box, still disarmed
    f.Panel1->UserDblClick();
    EXPECT_THAT(powerCallsAtClick, ElementsAre(0u));
    EXPECT_THAT(power.power.Calls(), Contains(kHibernate));
    EXPECT_FALSE(f.CheckBox2->Checked());
    EXPECT_TRUE(f.CheckBox2->Enabled()); // its moment is still ahead
    EXPECT_EQ(f.Panel4->Color(), clBtnFace);
    EXPECT_EQ(f.pwrShutdown1->ActionType, aatHibernate);
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
    ASSERT_EQ(Desktop().WarningBoxes().size(), 1u);
    EXPECT_EQ(Desktop().WarningBoxes()[0].Text,
              "Компьютер не перешёл в гибернацию.\nСистема отклонила запрос или не ответила на "
              "него.");

    powerCallsAtClick.clear();
    f.Panel1->UserDblClick(); // already clear: no click event
    EXPECT_THAT(powerCallsAtClick, IsEmpty());
    // The earlier refusal does not block the button: the request is made again.
    EXPECT_EQ(HibernateCalls(), 2);
}

// ---- the sleep the machine can get ----

const char* const kHibernateHint = "2-Cпящий режим; Пр-Запуск плейлиста";
const char* const kStandbyHint = "2-Сон (ждущий режим); Пр-Запуск плейлиста";
const char* const kNoSleepHint = "2-Сон недоступен: почему; Пр-Запуск плейлиста";
const std::string kSuspend = "SetSystemPowerState(suspend=1,force=1)";
const char* const kNoSleep = "Компьютер нельзя перевести в сон из программы.";

struct SleepCase {
    const char* name;
    TPwrCapabilities capabilities;
    bool known; // false: the system cannot tell
    TSleepKind sleep;
    // Must be set when sleep is None: ExpectSleep builds a string matcher from it, and that cannot
    // take a null pointer.
    const char* why = nullptr; // in the box, where no sleep can be had
};

class SleepOfTheMachine : public Form1Test, public testing::WithParamInterface<SleepCase> {
protected:
    // The power requests of one gesture, the sleep its privilege was asked
    // for, and the box where none was made.
    void ExpectSleep(const SleepCase& c) {
        // Checks one gesture and then clears the power record, so the next gesture is again
        // expected to make one capability query and one request. Desktop boxes are not cleared,
        // which is why boxes_ counts them from gesture to gesture.
        if (c.sleep == TSleepKind::None) {
            EXPECT_THAT(power.power.Calls(), IsEmpty());
            const auto boxes = Desktop().WarningBoxes();
            ASSERT_EQ(boxes.size(), ++boxes_);
            EXPECT_EQ(boxes.back().Caption, "Зорник");
            // Equal to 0 only when the text begins with the sentence and a line break; the reason
            // follows on the next line.
            EXPECT_EQ(boxes.back().Text.rfind(std::string(kNoSleep) + "\n", 0), 0u)
                << boxes.back().Text;
            EXPECT_THAT(boxes.back().Text, testing::HasSubstr(c.why));
        } else {
            const bool hibernates = c.sleep == TSleepKind::Hibernate;
            EXPECT_THAT(power.power.Calls(),
                        ElementsAre("EnableShutdownPrivilege", hibernates ? kHibernate : kSuspend));
            EXPECT_THAT(power.power.PrivilegeActions(),
                        ElementsAre(hibernates ? TPowerAction::Hibernate : TPowerAction::Suspend));
            EXPECT_THAT(Desktop().WarningBoxes(), IsEmpty());
        }
        // Asked again right before the request.
        EXPECT_EQ(power.power.CapabilityQueries(), 1);
        power.power.ClearCalls();
    }
    std::size_t boxes_ = 0;
};

// The hibernate button and the scheduled hibernation take the sleep the
// machine has for a request made without interaction: hibernation, else
// standby with the same force, else none, and then a box that says why. The
// button's hint and name say which from the start.
TEST_P(SleepOfTheMachine, ButtonAndScheduledHibernationTakeTheSleepTheMachineHas) {
    const SleepCase& c = GetParam();
    // Has to precede Start, because the window asks for the capabilities soon after it opens.
    power.power.SetPwrCapabilities(c.capabilities, c.known);
    clock = At(22, 40);
    TForm1& f = Start();
    EXPECT_EQ(f.Panel1->Hint(), kHibernateHint); // as stored, until the window is up
    Loop().ProcessMessages();
    EXPECT_EQ(power.power.CapabilityQueries(), 1);
    // Checked after the start and again after the double-click, whose own query must leave the
    // same texts.
    const auto expectTexts = [&] {
        switch (c.sleep) {
        case TSleepKind::Hibernate:
            EXPECT_EQ(f.Panel1->Hint(), kHibernateHint);
            EXPECT_EQ(f.Panel1->AccessibleName(), "Гибернация (двойной щелчок)");
            break;
        case TSleepKind::Standby:
            EXPECT_EQ(f.Panel1->Hint(), kStandbyHint);
            EXPECT_EQ(f.Panel1->AccessibleName(), "Сон, ждущий режим (двойной щелчок)");
            break;
        case TSleepKind::None:
            EXPECT_EQ(f.Panel1->Hint(), kNoSleepHint);
            EXPECT_EQ(f.Panel1->AccessibleName(), "Сон недоступен (двойной щелчок: почему)");
            break;
        }
    };
    expectTexts();
    power.power.ClearCalls();

    f.Panel1->UserDblClick();
    ExpectSleep(c);
    expectTexts();

    f.DateTimePicker3->UserEdit(EncodeTime(23, 0, 0, 0));
    f.CheckBox2->UserClick();
    ASSERT_TRUE(f.CheckBox2->Checked());
    // Second 00 of the minute after the moment, so the single tick finds it past and takes the
    // sleep. The switch must be cleared even when the machine has none to give.
    clock = At(23, 1);
    App().Dispatch(f.Timer1, [&] { f.Timer1->OnTimer()(f.Timer1); });
    ExpectSleep(c);
    EXPECT_FALSE(f.CheckBox2->Checked());
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
}

constexpr const char* kModernStandby = "современном режиме ожидания";
constexpr const char* kPassword = "пароль";
constexpr const char* kNotPermitted = "не разрешает этому пользователю";
constexpr const char* kNoState = "нет ни сна (ждущего режима), ни гибернации";

// Empty capabilities mean that hibernation and S3 are both there. Hibernation is taken unless S4
// is absent, its file is absent or its type is 1; then standby by S3, S2 or S1 unless AoAc is set;
// then none. NoS3ReducedHiberFile loses hibernation to the file type and standby to the absent S3,
// so it ends in a box. CannotTell has the same values as NoS3NoS4 yet hibernates, because known is
// false.
INSTANTIATE_TEST_SUITE_P(
    Capabilities, SleepOfTheMachine,
    testing::Values(
        SleepCase{"Hibernates", {}, true, TSleepKind::Hibernate},
        SleepCase{"FullHiberFile", {.HiberFileType = 2}, true, TSleepKind::Hibernate},
        // A reduced hibernation file serves fast start-up only.
        SleepCase{"ReducedHiberFile", {.HiberFileType = 1}, true, TSleepKind::Standby},
        SleepCase{"NoS4", {.SystemS4 = false}, true, TSleepKind::Standby},
        SleepCase{"HibernationTurnedOff", {.HiberFilePresent = false}, true, TSleepKind::Standby},
        SleepCase{
            "NoS3NoS4", {.SystemS4 = false, .SystemS3 = false}, true, TSleepKind::None, kNoState},
        SleepCase{"NoS3ReducedHiberFile",
                  {.SystemS3 = false, .HiberFileType = 1},
                  true,
                  TSleepKind::None,
                  kNoState},
        SleepCase{"NoS3Hibernates", {.SystemS3 = false}, true, TSleepKind::Hibernate},
        // Only the lighter standby states: they are the machine's standby.
        SleepCase{"OnlyS1",
                  {.SystemS4 = false, .SystemS3 = false, .SystemS1 = true},
                  true,
                  TSleepKind::Standby},
        SleepCase{"OnlyS2ReducedHiberFile",
                  {.SystemS3 = false, .SystemS2 = true, .HiberFileType = 1},
                  true,
                  TSleepKind::Standby},
        SleepCase{"OnlyS1AndS2Hibernates",
                  {.SystemS3 = false, .SystemS1 = true, .SystemS2 = true},
                  true,
                  TSleepKind::Hibernate},
        // Modern Standby: no standby a request can reach, S3 said or not.
        SleepCase{"ModernStandbyHibernates",
                  {.AoAc = true, .SystemS3 = false},
                  true,
                  TSleepKind::Hibernate},
        SleepCase{"ModernStandbyHibernationOff",
                  {.HiberFilePresent = false, .AoAc = true, .SystemS3 = false},
                  true,
                  TSleepKind::None,
                  kModernStandby},
        SleepCase{"ModernStandbyReducedHiberFile",
                  {.AoAc = true, .SystemS3 = false, .HiberFileType = 1},
                  true,
                  TSleepKind::None,
                  kModernStandby},
        SleepCase{"ModernStandbyNoS4ThoughS1Said",
                  {.SystemS4 = false, .AoAc = true, .SystemS3 = false, .SystemS1 = true},
                  true,
                  TSleepKind::None,
                  kModernStandby},
        SleepCase{"ModernStandbyNoS4ThoughS3Said",
                  {.SystemS4 = false, .AoAc = true},
                  true,
                  TSleepKind::None,
                  kModernStandby},
        // logind's answers: a password asked, or not this user's to ask.
        SleepCase{"HibernationAsksAPassword",
                  {.SystemS4 = false, .HiberFilePresent = false, .PasswordAsked = true},
                  true,
                  TSleepKind::Standby},
        SleepCase{"BothAskAPassword",
                  {.SystemS4 = false,
                   .HiberFilePresent = false,
                   .SystemS3 = false,
                   .PasswordAsked = true},
                  true,
                  TSleepKind::None,
                  kPassword},
        SleepCase{
            "NotPermitted",
            {.SystemS4 = false, .HiberFilePresent = false, .SystemS3 = false, .NotPermitted = true},
            true,
            TSleepKind::None,
            kNotPermitted},
        // Unknown: the request is made, and the system answers it.
        SleepCase{
            "CannotTell", {.SystemS4 = false, .SystemS3 = false}, false, TSleepKind::Hibernate}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmTest, HibernationTurnedOffWhileRunningIsFoundAtTheNextRequest) {
    EXPECT_EQ(f.Panel1->Hint(), kHibernateHint);
    // The window is already running, so nothing but the query made by the next request can find
    // the change. That request must also bring the hint and the accessible name into line, and
    // back again when hibernation returns.
    power.power.SetPwrCapabilities({.HiberFilePresent = false});
    f.Panel1->UserDblClick();
    EXPECT_THAT(power.power.Calls(), Contains(kSuspend));
    EXPECT_EQ(f.pwrShutdown1->ActionType, aatSuspend);
    EXPECT_EQ(f.Panel1->Hint(), kStandbyHint);
    EXPECT_EQ(f.Panel1->AccessibleName(), "Сон, ждущий режим (двойной щелчок)");

    power.power.ClearCalls();
    power.power.SetPwrCapabilities({});
    f.Panel1->UserDblClick();
    EXPECT_THAT(power.power.Calls(), Contains(kHibernate));
    EXPECT_EQ(f.Panel1->Hint(), kHibernateHint);
    EXPECT_EQ(f.Panel1->AccessibleName(), "Гибернация (двойной щелчок)");
}

struct ButtonCase {
    const char* name;
    void (TPanel::*gesture)();
    // 2 picks Panel2, and another number Panel3.
    int panel;
    std::string call;
    TpwrShutdownActionType actionType;
};

class PowerButtons : public AlarmTest, public testing::WithParamInterface<ButtonCase> {};

// Unlike the hibernate button, which clears the sleep switch before its request, these two leave
// both alarms ticked.
TEST_P(PowerButtons, LogOffAndShutDownLeaveTheSwitchesAlone) {
    const ButtonCase& c = GetParam();
    SetWake(At(13, 0));
    SetSleep(At(22, 0));
    f.CheckBox1->UserClick();
    f.CheckBox2->UserClick();
    TPanel* panel = c.panel == 2 ? f.Panel2 : f.Panel3;
    (panel->*c.gesture)();
    EXPECT_THAT(power.power.Calls(), Contains(c.call));
    EXPECT_EQ(f.pwrShutdown1->ActionType, c.actionType);
    EXPECT_TRUE(f.CheckBox1->Checked());
    EXPECT_TRUE(f.CheckBox2->Checked());
}

INSTANTIATE_TEST_SUITE_P(Buttons, PowerButtons,
                         testing::Values(ButtonCase{"LogOff", &TPanel::UserDblClick, 2,
                                                    "ExitWindowsEx(4,0)", aatLogOff},
                                         ButtonCase{"ShutDown", &TPanel::UserDblClick, 3,
                                                    "ExitWindowsEx(5,0)", aatShutdown}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmTest, SingleClicksOnThePowerButtonsDoNothing) {
    f.Panel1->UserClick();
    f.Panel2->UserClick();
    f.Panel3->UserClick();
    EXPECT_THAT(power.power.Calls(), IsEmpty());
}

TEST_F(AlarmTest, RightClickOnTheHibernateButtonOnlyOpensThePlaylist) {
    EXPECT_FALSE(f.Panel1->UserContextPopup({3, 4}));
    ASSERT_EQ(Desktop().ShellOpens().size(), 1u);
    EXPECT_EQ(Desktop().ShellOpens()[0].File, "PlayList.m3u");
    EXPECT_EQ(Desktop().ShellOpens()[0].Owner, &f);
    EXPECT_THAT(power.power.Calls(), IsEmpty());
    // The same playlist as the wake-up opens, but without its signs: no activity is reported and
    // the machine is not kept awake.
    EXPECT_THAT(Desktop().Events(), Not(Contains("activity")));
    EXPECT_THAT(Desktop().Events(), Not(Contains(testing::StartsWith("awake"))));
}

// A double-click whose request fails says so, with the system's words where
// it gave any; one that goes through shows nothing.
TEST_F(AlarmTest, ARefusedDoubleClickSaysWhy) {
    power.power.SetExitWindowsResult(false);
    f.Panel3->UserDblClick();
    ASSERT_EQ(Desktop().WarningBoxes().size(), 1u);
    EXPECT_EQ(Desktop().WarningBoxes()[0].Caption, "Зорник");
    EXPECT_EQ(Desktop().WarningBoxes()[0].Text,
              "Компьютер не выключен.\nСистема отклонила запрос или не ответила на него.");
    power.power.SetExitWindowsResult(true);
    // Now the request fails one step earlier, at the privilege. Just the heading is checked here,
    // since the reason after it depends on the step that failed.
    power.power.SetPrivilegeResult(false);
    f.Panel2->UserDblClick();
    ASSERT_EQ(Desktop().WarningBoxes().size(), 2u);
    EXPECT_THAT(Desktop().WarningBoxes()[1].Text, testing::StartsWith("Сеанс не завершён.\n"));
    power.power.SetPrivilegeResult(true);
    f.Panel3->UserDblClick();
    // Still the two boxes from before: the request that went through added none.
    EXPECT_EQ(Desktop().WarningBoxes().size(), 2u);
}

// The right-click's playlist that cannot play: the wake-up's box says why,
// and nothing rings.
TEST_F(AlarmTest, ARightClickOnAPlaylistThatCannotPlaySaysWhyWithoutRinging) {
    const TOpenResult noPlayer{TOpenResult::TKind::NoOpener, 3, {}};
    Desktop().SetOpenResult(noPlayer);
    f.Panel1->UserContextPopup({3, 4});
    Loop().ProcessMessages();
    ASSERT_EQ(Desktop().WarningBoxes().size(), 1u);
    // The same text function as for the alarm box, but shown in an ordinary warning box.
    EXPECT_EQ(Desktop().WarningBoxes()[0].Text, PlaylistFailureText(noPlayer));
    EXPECT_THAT(Desktop().AlarmBoxes(), IsEmpty());
    EXPECT_THAT(Desktop().Events(), Not(Contains("alarm:on")));
    EXPECT_FALSE(Desktop().KeptAwake());
}

} // namespace
