// The wake-up reaction end to end, on the real clock: the scheduler's worker
// arms a real timer for a moment just ahead, hands its expiry to the main
// thread, and the window pauses the full ten seconds before it asks for the
// playlist. Slow by nature (about 12 s); the other tests shorten the pause.

#include "main_window/main_form.h"
#include "platform/runtime/clock.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cmath>

namespace {

using TSteady = std::chrono::steady_clock;

TDateTime UtcNow() {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return 25569.0 + static_cast<double>(us) / (MSecsPerDay * 1000); // 1970 is day 25569
}

class WakeUpTest : public Form1Test {
protected:
    WakeUpTest() {
        // The real local clock, as UTC plus the offset taken once before any
        // worker runs: while the worker converts its moment with the C
        // library's time-zone state, the main thread leaves that state alone
        // (glibc guards it with a lock that ThreadSanitizer cannot see).
        // Zone offsets are whole minutes.
        const TDateTime offset = std::round((SystemNow() - UtcNow()) * MinsPerDay) / MinsPerDay;
        clockFunction = [offset] { return UtcNow() + offset; };
        SetWakeUpPauseForTesting({});
    }
};

TEST_F(WakeUpTest, TheTimerOpensThePlaylistTenSecondsAfterTheWakeUp) {
    TForm1& f = Start();
    TSteady::time_point wokeAt{}, openedAt{};
    Desktop().OnEvent = [&](const std::string& e) {
        if (e == "activity")
            wokeAt = TSteady::now();
        if (e == "open-watched:PlayList.m3u")
            openedAt = TSteady::now();
    };

    // A whole second, as the pickers and the times file give.
    const TDateTime moment = std::ceil((Now() + 1.5 / 86400) * 86400) / 86400;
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
