#include "platform/runtime/calendar.h"

#include "platform/runtime/exceptions.h"

#include <cmath>

namespace {

constexpr long long MSecsPerDayInt = 86400000;

// Days since 1 March of year 0, the usual civil-calendar arithmetic.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 30 December 1899 in the days of DaysFromCivil; a constant, so other
// units' static moments can be encoded before main.
constexpr long long EpochDays = DaysFromCivil(1899, 12, 30);

} // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

TDateTime EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, month, day) - EpochDays);
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        throw EConvertError("Invalid argument to time encode");
    return (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
}

TDateTime DateOf(TDateTime value) {
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
    return value - std::trunc(value);
}

TSystemTime DateTimeToSystemTime(TDateTime value) {
    long long days = static_cast<long long>(std::trunc(value));
    long long ms = std::llround(std::fabs(value - std::trunc(value)) * MSecsPerDay);
    if (ms >= MSecsPerDayInt) {
        // Rounded up to midnight: that is the next calendar day.
        ms -= MSecsPerDayInt;
        ++days;
    }
    int year, month, day;
    CivilFromDays(days + EpochDays, year, month, day);
    TSystemTime st{};
    st.Year = static_cast<uint16_t>(year);
    st.Month = static_cast<uint16_t>(month);
    st.Day = static_cast<uint16_t>(day);
    // 30 December 1899 was a Saturday.
    st.DayOfWeek = static_cast<uint16_t>(((days + 6) % 7 + 7) % 7);
    st.Hour = static_cast<uint16_t>(ms / 3600000);
    st.Minute = static_cast<uint16_t>(ms / 60000 % 60);
    st.Second = static_cast<uint16_t>(ms / 1000 % 60);
    st.Milliseconds = static_cast<uint16_t>(ms % 1000);
    return st;
}

TDateTime SystemTimeToDateTime(const TSystemTime& st) {
    const TDateTime date = EncodeDate(st.Year, st.Month, st.Day);
    const TDateTime time = EncodeTime(st.Hour, st.Minute, st.Second, st.Milliseconds);
    // Before the epoch the fraction still counts forward from midnight.
    return date >= 0 ? date + time : date - time;
}
