#include "platform/runtime/calendar.h"
#include "platform/runtime/exceptions.h"

#include <gtest/gtest.h>

namespace {

void ExpectFields(const TSystemTime& st, int y, int mo, int d, int h, int mi, int s, int ms) {
    EXPECT_EQ(st.Year, y);
    EXPECT_EQ(st.Month, mo);
    EXPECT_EQ(st.Day, d);
    EXPECT_EQ(st.Hour, h);
    EXPECT_EQ(st.Minute, mi);
    EXPECT_EQ(st.Second, s);
    EXPECT_EQ(st.Milliseconds, ms);
}

TEST(Calendar, EncodeDateCountsDaysFromTheEpoch) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2026, 12, 15), 46371.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2.0);
    EXPECT_EQ(EncodeDate(1900, 3, 1) - EncodeDate(1900, 2, 28), 1.0);
}

TEST(Calendar, EncodeRejectsFieldsOutOfRange) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2026, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2026, 4, 31), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(Calendar, DecodesToTheNearestMillisecond) {
    const TDateTime moment = EncodeDate(2026, 12, 15) + EncodeTime(7, 45, 0, 0);
    ExpectFields(DateTimeToSystemTime(moment), 2026, 12, 15, 7, 45, 0, 0);
    EXPECT_EQ(DateTimeToSystemTime(moment).DayOfWeek, 2); // a Tuesday
    // Just below a whole minute, as arithmetic on doubles produces it.
    ExpectFields(DateTimeToSystemTime(moment - 0.4 / MSecsPerDay), 2026, 12, 15, 7, 45, 0, 0);
    ExpectFields(DateTimeToSystemTime(moment - 0.6 / MSecsPerDay), 2026, 12, 15, 7, 44, 59, 999);
    // Rounding up at the end of a day moves to the next date.
    const TDateTime lastInstant = EncodeDate(2026, 12, 31) + 1.0 - 0.3 / MSecsPerDay;
    ExpectFields(DateTimeToSystemTime(lastInstant), 2027, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(DateTimeToSystemTime(lastInstant).DayOfWeek, 5); // a Friday
}

TEST(Calendar, EveryMinuteOfADayRoundTrips) {
    const TDateTime day = EncodeDate(2024, 2, 29);
    for (int minute = 0; minute < 1440; ++minute) {
        const TDateTime moment = day + EncodeTime(minute / 60, minute % 60, 7, 0);
        const TSystemTime st = DateTimeToSystemTime(moment);
        ASSERT_EQ(st.Hour * 60 + st.Minute, minute);
        ASSERT_EQ(SystemTimeToDateTime(st), moment);
    }
}

TEST(Calendar, DatesBeforeTheEpochCountTheirTimeForward) {
    // -1.25 is 29 December 1899, 06:00.
    ExpectFields(DateTimeToSystemTime(-1.25), 1899, 12, 29, 6, 0, 0, 0);
    const TSystemTime st{1899, 12, 0, 29, 6, 0, 0, 0};
    EXPECT_EQ(SystemTimeToDateTime(st), -1.25);
}

TEST(Calendar, DateOfAndTimeOfSplitAtTheWholePart) {
    EXPECT_EQ(DateOf(46371.75), 46371.0);
    EXPECT_EQ(TimeOf(46371.75), 0.75);
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), -0.25);
}

} // namespace
