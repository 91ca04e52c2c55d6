#include "platform/runtime/calendar.h"
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <thread>

namespace {

class ClockTest : public testing::Test {
protected:
    ~ClockTest() override { SetClockForTesting({}); }
};

TEST_F(ClockTest, SystemClockIsLocalTime) {
    const std::time_t t = std::time(nullptr);
    const std::tm local = *std::localtime(&t);
    const TDateTime expected =
        EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
        EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0);
    // Generous: the two readings may be seconds apart on a loaded machine.
    EXPECT_LT(std::fabs(Now() - expected), 30.0 / 86400.0);
}

TEST_F(ClockTest, ReadsTheMilliseconds) {
    // Within a few seconds of readings some reading has milliseconds; a
    // clock without them would show none at all.
    bool sawMilliseconds = false;
    for (int i = 0; i < 2000 && !sawMilliseconds; ++i) {
        sawMilliseconds = DateTimeToSystemTime(Now()).Milliseconds != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sawMilliseconds);
}

TEST_F(ClockTest, TestClockReplacesAndEmptyFunctionRestores) {
    const TDateTime fixed = EncodeDate(2026, 12, 15) + EncodeTime(7, 45, 0, 0);
    SetClockForTesting([fixed] { return fixed; });
    EXPECT_EQ(Now(), fixed);
    TDateTime seenByWorker = 0;
    std::thread worker([&] { seenByWorker = Now(); });
    worker.join();
    EXPECT_EQ(seenByWorker, fixed);
    SetClockForTesting({});
    EXPECT_NE(Now(), fixed);
    EXPECT_LT(std::fabs(Now() - SystemNow()), 30.0 / 86400.0);
}

} // namespace
