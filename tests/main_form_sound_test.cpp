// Whether the wake-up is heard: the volume noted at the tick of the wake
// switch, what the wake-up changes on the output before it asks for the
// playlist, and how what was heard decides whether the program rings itself.

#include "check_wake/sound_line.h"
#include "main_window/main_form.h"
#include "main_window/playlist_failure.h"
#include "main_window/sound_check.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/language.h"
#include "tests/support/form_fixture.h"
#include "tests/support/recording_sound_output.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::Contains;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

// Builds the state of an output that is always named "Speakers". The default id "S" matches the id
// in most of the notes below, so a case has to spell out a different id only in the note.
TOutputState Output(unsigned volume, bool muted = false, std::string id = "S") {
    return {id, "Speakers", volume, muted};
}

// ---- the decision, as a table ----

struct DecisionCase {
    const char* what;
    // Empty when no volume could be noted at the tick, so there is nothing to raise the output
    // back to.
    std::optional<TVolumeNote> noted;
    TOutputState now;
    bool unmute;
    // The volume to set, or empty when the volume must be left alone. Empty is not the same as 0.
    std::optional<unsigned> volume;
};

// In these rows the unmuting follows the present state alone: an output that is muted now gets
// unmuted, even if it was already muted at the tick. The volume changes only when the noted one is
// higher than the present one, so 80 noted against 5 now gives 80, while 40 noted against 90 now
// gives no change. The id plays no part in it: 70 noted on "H" still raises "S" from 20 to 70.
const DecisionCase kDecisions[] = {
    {"unchanged", TVolumeNote{"S", "Speakers", 60}, Output(60), false, std::nullopt},
    {"muted after the tick", TVolumeNote{"S", "Speakers", 60}, Output(60, true), true,
     std::nullopt},
    {"turned down", TVolumeNote{"S", "Speakers", 80}, Output(5), false, 80u},
    {"turned down and muted", TVolumeNote{"S", "Speakers", 80}, Output(5, true), true, 80u},
    {"turned up", TVolumeNote{"S", "Speakers", 40}, Output(90), false, std::nullopt},
    {"muted when ticked, still muted", TVolumeNote{"S", "Speakers", 30}, Output(30, true), true,
     std::nullopt},
    {"another output now, quieter", TVolumeNote{"H", "Headphones", 70}, Output(20), false, 70u},
    {"nothing noted (no sound server at the tick)", std::nullopt, Output(0, true), true,
     std::nullopt},
    {"nothing noted, unmuted", std::nullopt, Output(10), false, std::nullopt},
};

TEST(DecideVolume, UnmutesAndRaisesBackToTheNotedVolumeButNeverLowers) {
    for (const DecisionCase& c : kDecisions) {
        const TVolumeChange change = DecideVolume(c.noted, c.now);
        EXPECT_EQ(change.Unmute, c.unmute) << c.what;
        EXPECT_EQ(change.Volume, c.volume) << c.what;
        // The optional counts as true when it holds a value, whatever that value is, so Any() must
        // be true as soon as either half of the change is present.
        EXPECT_EQ(change.Any(), c.unmute || c.volume) << c.what;
    }
}

TEST(VolumeChangeLog, SaysWhichOutputAndWhatChanged) {
    EXPECT_EQ(VolumeChangeLog(Output(5, true), {true, 80u}),
              "output Speakers (S): unmuted; volume 5 % -> 80 %");
    // An empty change still gives a full line with the present volume, so the log also shows that
    // the output was looked at and left alone.
    EXPECT_EQ(VolumeChangeLog(Output(60), {}),
              "output Speakers (S): volume 60 %, unmuted, left as it is");
}

// ---- the --check-wake line ----

TEST(SoundCheckLine, SaysTheOutputItsVolumeAndWhatTheWakeUpWillDo) {
    // The language is a shared setting, assigned through the returned reference. Each line has to
    // be built while its language is in force, which is why all four English lines come before the
    // switch to Russian.
    UserLanguage() = TLanguage::English;
    const TCheckLine none = SoundCheckLine(std::nullopt);
    const TCheckLine muted = SoundCheckLine(Output(45, true));
    // Volume 0 without mute is as inaudible as a muted output and gets the same Note mark, but the
    // advice differs: the text asks the user to set a volume rather than promising to unmute.
    const TCheckLine silent = SoundCheckLine(Output(0));
    const TCheckLine fine = SoundCheckLine(Output(60));
    UserLanguage() = TLanguage::Russian;
    const TCheckLine russian = SoundCheckLine(Output(60));
    EXPECT_EQ(none.Mark, TCheckMark::Unknown);
    EXPECT_THAT(none.Text, HasSubstr("no sound system answers"));
    EXPECT_THAT(none.Text, HasSubstr("trusts the program that opened it"));
    EXPECT_EQ(muted.Mark, TCheckMark::Note);
    EXPECT_THAT(muted.Text, HasSubstr("Sound: output “Speakers”, volume 45 %, muted."));
    EXPECT_THAT(muted.Text, HasSubstr("It will be unmuted at the wake-up."));
    EXPECT_EQ(silent.Mark, TCheckMark::Note);
    EXPECT_THAT(silent.Text, HasSubstr("Set the volume you want to wake to"));
    EXPECT_EQ(fine.Mark, TCheckMark::Good);
    EXPECT_THAT(fine.Text, HasSubstr("volume 60 %, not muted."));
    EXPECT_THAT(russian.Text, HasSubstr("Звук: вывод «Speakers», громкость 60 %, звук включён."));
}

// ---- the wake-up ----

TDateTime At(int h, int m, int s = 0, int ms = 0) {
    // A fixed day keeps the cases independent of the real date. The time of day is added to the
    // date, so two calls differ only in their time.
    return EncodeDate(2030, 3, 15) + EncodeTime(h, m, s, ms);
}

struct WakeCase {
    const char* what;
    // Empty stands for no sound server; the output then has no state at the tick, at the wake-up
    // or at the end.
    std::optional<TOutputState> atTick;
    // What happens to the output between the tick and the wake-up.
    std::function<void(TOutputState&)> afterTick;
    // What the recording output reports as the result of listening for the playlist.
    THeard heard;
    // The calls on the output from the wake-up on, in order, but for the
    // listening, which runs on a thread of its own from the request on.
    std::vector<std::string> calls;
    std::optional<TOutputState> atEnd;
    bool rings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WakeCase. A failing case is then printed as its sentence instead of raw bytes.
void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.what;
}

// Puts a recording output and test timings in place of the program's own, which are set through
// global functions and therefore have to be put back after each case.
class WakeSoundTest : public Form1Test, public testing::WithParamInterface<WakeCase> {
protected:
    WakeSoundTest() {
        SetSoundOutput(&output);
        SetAlarmLengthsForTesting(60000, 60000);
        // The pause returns at once, so the wake-up does not really wait.
        SetWakeUpPauseForTesting([](unsigned) {});
    }
    ~WakeSoundTest() override {
        // The form goes first, while the output it may use still exists. Left to the base class,
        // it would be destroyed after the member output, since members of a derived class go
        // before those of its base.
        form.reset();
        SetSoundOutput(nullptr);
        SetAlarmLengthsForTesting(0, 0);
        SetWakeUpPauseForTesting({});
    }
    TRecordingSoundOutput output;
};

TEST_P(WakeSoundTest, MakesTheOutputAudibleAsksForThePlaylistAndRingsOnlyIfNothingWasHeard) {
    const WakeCase& c = GetParam();
    // Set before the form starts, so that 13:00 still lies ahead on the same day when the box is
    // ticked.
    clock = At(12, 0);
    TForm1& f = Start();
    // Has to come before the click on the check box, because the tick is the moment the volume is
    // noted.
    output.SetState(c.atTick);
    f.DateTimePicker2->UserEdit(At(13, 0));
    f.DateTimePicker1->UserEdit(At(13, 0));
    f.CheckBox1->UserClick();
    ASSERT_TRUE(f.CheckBox1->Checked());
    // An empty function means that nothing happens in between; calling it would throw, hence the
    // test. The change is made on a copy because the parameter is const.
    if (c.afterTick && c.atTick) {
        TOutputState later = *c.atTick;
        c.afterTick(later);
        output.SetState(later);
    }
    // One record of the output's calls and the desktop's, from the wake-up on.
    std::vector<std::string> events;
    // The listening reports from its own thread while the form's calls come from the loop, so both
    // can append at the same moment.
    std::mutex mutex;
    auto record = [&](const std::string& e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
    };
    // Attached only after the tick, so the calls made for noting the volume stay out of the
    // record.
    output.OnEvent = record;
    Desktop().OnEvent = [&](const std::string& e) {
        // Of the desktop's events only the playlist request, the alarm sound and the alarm box
        // matter here. rfind with position 0 tests for a prefix, since the box event goes on with
        // its text.
        if (e == "open-watched:PlayList.m3u" || e == "alarm:on" || e.rfind("alarm-box:", 0) == 0)
            record(e);
    };
    // In the silent case the output is also muted by the listening, after the first look at it
    // found nothing to change. The ring therefore has to query and unmute the output once more.
    output.SetHeard(c.heard, c.heard == THeard::Silent ? [](TOutputState& s) { s.Muted = true; }
                                                       : std::function<void(TOutputState&)>{});
    clock = At(13, 0, 0, 400);
    f.pwrAPMScheduler1->DoWakeUp();
    // The extra one is the listening event, which the cases do not list. For the unchanged output
    // that makes 2 + 1 = 3 events to wait for, and for the ringing case 6 + 1 = 7.
    ASSERT_TRUE(Loop().RunUntil(
        [&] {
            std::lock_guard lock(mutex);
            return events.size() >= c.calls.size() + 1;
        },
        10000));
    // The condition is never met, so the loop runs on for the whole time. A surplus event, such as
    // a ring that should not come, gets the chance to show up in the record.
    Loop().RunUntil([] { return false; }, 200);
    // Both handlers refer to local variables of this test and must be detached before those go
    // away. The record is also read below without the mutex.
    output.OnEvent = {};
    Desktop().OnEvent = {};
    std::vector<std::string> calls;
    // The place of the listening among the other events depends on thread timing, so it is taken
    // out and only counted; the rest is compared in exact order.
    int listened = 0;
    for (const auto& e : events)
        if (e == "listen:30000:3000")
            ++listened;
        else
            calls.push_back(e);
    EXPECT_EQ(listened, 1);
    EXPECT_THAT(calls, ElementsAreArray(c.calls));
    const auto end = output.State();
    // Stops the test on a mismatch, because the comparisons below read c.atEnd whenever end has a
    // value.
    ASSERT_EQ(end.has_value(), c.atEnd.has_value());
    if (end) {
        EXPECT_EQ(end->Volume, c.atEnd->Volume);
        EXPECT_EQ(end->Muted, c.atEnd->Muted);
    }
    if (c.rings) {
        ASSERT_EQ(Desktop().AlarmBoxes().size(), 1u);
        EXPECT_EQ(Desktop().AlarmBoxes()[0].Text,
                  PlaylistFailureText({TOpenResult::TKind::Silent, 0, {}}));
    } else {
        EXPECT_THAT(Desktop().AlarmBoxes(), IsEmpty());
        // Looks for the sound as well as the box, since an alarm could start without its box being
        // shown.
        EXPECT_THAT(Desktop().Events(), Not(Contains("alarm:on")));
    }
}

const std::string kBox =
    "alarm-box:" + PlaylistFailureText({TOpenResult::TKind::Silent, 0, {}}) + "|Выключить сигнал";

// A change event reads "change:volume:unmute", with "-" for a volume left alone: "change:80:0"
// sets 80 % without unmuting, "change:-:1" only unmutes. A query comes first in every case, even
// without a sound server, and any change comes before the playlist is requested. Only
// THeard::Silent leads to a ring; CannotListen does not.
INSTANTIATE_TEST_SUITE_P(
    Outputs, WakeSoundTest,
    testing::Values(WakeCase{"unchanged at 60 %: untouched, heard, no ring",
                             Output(60),
                             {},
                             THeard::Heard,
                             {"query", "open-watched:PlayList.m3u"},
                             Output(60),
                             false},
                    WakeCase{"muted after the tick: unmuted before the request",
                             Output(60),
                             [](TOutputState& s) { s.Muted = true; },
                             THeard::Heard,
                             {"query", "change:-:1", "open-watched:PlayList.m3u"},
                             Output(60),
                             false},
                    WakeCase{"turned down from 80 % to 5 %: back at 80 %",
                             Output(80),
                             [](TOutputState& s) { s.Volume = 5; },
                             THeard::Heard,
                             {"query", "change:80:0", "open-watched:PlayList.m3u"},
                             Output(80),
                             false},
                    WakeCase{"turned up: left louder",
                             Output(40),
                             [](TOutputState& s) { s.Volume = 90; },
                             THeard::Heard,
                             {"query", "open-watched:PlayList.m3u"},
                             Output(90),
                             false},
                    // Muted while the playlist should play: nothing heard, and the ring
                    // is made audible as the playlist was.
                    WakeCase{"nothing heard: rings on an output made audible again",
                             Output(60),
                             {},
                             THeard::Silent,
                             {"query", "open-watched:PlayList.m3u", "query", "change:-:1",
                              "alarm:on", kBox},
                             Output(60),
                             true},
                    WakeCase{"no sound server: the opener is trusted",
                             std::nullopt,
                             {},
                             THeard::CannotListen,
                             {"query", "open-watched:PlayList.m3u"},
                             std::nullopt,
                             false}));

} // namespace
