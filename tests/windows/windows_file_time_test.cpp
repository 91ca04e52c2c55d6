// The wake moment's conversion to UTC on Windows, in a zone whose rules
// changed: the test runs with TZ=America/New_York (tests/CMakeLists.txt),
// which Wine maps to the Eastern zone with its rules year by year.

#include "platform/kernel/file_time.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/datetime.h"
#include "scheduler/pwrAPM.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

TFileTime Utc(uint16_t year, uint16_t month, uint16_t day, uint16_t hour) {
    TFileTime ft = 0;
    EXPECT_TRUE(SystemTimeToFileTime(TSystemTime{year, month, 0, day, hour, 0, 0, 0}, ft));
    return ft;
}

TEST(WindowsFileTime, AWakeMomentIsConvertedByTheZoneRulesOfItsOwnYear) {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    GetDynamicTimeZoneInformation(&zone);
    if (std::wstring(zone.TimeZoneKeyName) != L"Eastern Standard Time")
        GTEST_SKIP() << "the system did not take the Eastern zone from TZ";
    // Until 2006 daylight saving began on the first Sunday of April, since
    // 2007 on the second Sunday of March: noon on 20 March is 17:00 UTC in
    // 2006 and 16:00 UTC in the other years.
    const struct {
        uint16_t year, month, utcHour;
    } cases[] = {{2006, 3, 17}, {2006, 4, 16}, {2006, 1, 17},
                 {2026, 3, 16}, {2040, 3, 16}, {2040, 12, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
        const TDateTime noon = EncodeDate(c.year, c.month, 20) + EncodeTime(12, 0, 0, 0);
        EXPECT_EQ(TWaitTimerThread::DateTimeToUTCFileTime(noon),
                  Utc(c.year, c.month, 20, c.utcHour));
    }
}

} // namespace
