// The wake-up reaction end to end, on the real clock: the scheduler's worker
// arms a real timer for a moment just ahead, hands its expiry to the main
// thread, and the window pauses the full ten seconds before it asks for the
// playlist. Slow by nature (about 12 s); the other tests shorten the pause.

#include "main_window/main_form.h"
#include "platform/runtime/clock.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>

#include <chrono>

namespace {

using TSteady = std::chrono::steady_clock;

class WakeUpTest : public Form1Test {
protected:
    WakeUpTest() {
        SetClockForTesting({});
        SetWakeUpPauseForTesting({});
    }
};

TEST_F(WakeUpTest, TheTimerOpensThePlaylistTenSecondsAfterTheWakeUp) {
    TForm1& f = Start();
    TSteady::time_point wokeAt{}, openedAt{};
    Desktop().OnEvent = [&](const std::string& e) {
        if (e == "activity")
            wokeAt = TSteady::now();
        if (e == "open:PlayList.m3u")
            openedAt = TSteady::now();
    };

    const TDateTime moment = Now() + 1.5 / 86400;
    f.DateTimePicker2->UserEdit(moment);
    f.DateTimePicker1->UserEdit(moment);
    f.CheckBox1->UserClick();
    ASSERT_TRUE(f.CheckBox1->Checked());

    ASSERT_TRUE(Loop().RunUntil([&] { return !Desktop().ShellOpens().empty(); }, 60000));
    EXPECT_GE(openedAt - wokeAt, std::chrono::milliseconds(10000));
    EXPECT_EQ(Desktop().ShellOpens()[0].Owner, &f);
    EXPECT_EQ(Desktop().UserActivityReports(), 1);
    // The wake moment has come: the switch is cleared and disabled, the
    // scheduler disarmed.
    EXPECT_FALSE(f.CheckBox1->Checked());
    EXPECT_FALSE(f.CheckBox1->Enabled());
    EXPECT_FALSE(f.pwrAPMScheduler1->Enabled());
    EXPECT_THAT(Desktop().ErrorBoxes(), testing::IsEmpty());
}

} // namespace
