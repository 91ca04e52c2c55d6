// Linux file-time conversions: calendar arithmetic and the C library's time
// zone rules (TZ or /etc/localtime).

#include "platform/kernel/file_time.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/time_zone.h"

#include <cerrno>
#include <ctime>

namespace {

// Days since 1 January 1601 (proleptic Gregorian), for years from 1601.
long long DaysSince1601(int year, int month, int day) {
    const long long y = year - 1601;
    long long days = y * 365 + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    return days + day - 1;
}

} // namespace

bool SystemTimeToFileTime(const TSystemTime& st, TFileTime& ft) {
    if (st.Year < 1601 || st.Year > 30827 || st.Month < 1 || st.Month > 12 || st.Day < 1 ||
        st.Day > DaysInMonth(st.Year, st.Month) || st.Hour > 23 || st.Minute > 59 ||
        st.Second > 59 || st.Milliseconds > 999)
        return false;
    const long long days = DaysSince1601(st.Year, st.Month, st.Day);
    const long long ms =
        ((days * 24 + st.Hour) * 60 + st.Minute) * 60000LL + st.Second * 1000LL + st.Milliseconds;
    ft = static_cast<TFileTime>(ms) * 10000;
    return true;
}

bool TzSpecificLocalTimeToSystemTime(const TSystemTime& local, TSystemTime& utc) {
    std::tm fields{};
    fields.tm_year = local.Year - 1900;
    fields.tm_mon = local.Month - 1;
    fields.tm_mday = local.Day;
    fields.tm_hour = local.Hour;
    fields.tm_min = local.Minute;
    fields.tm_sec = local.Second;
    // Let the zone rules decide whether daylight saving is in force then.
    fields.tm_isdst = -1;
    std::time_t t;
    {
        std::lock_guard lock(TimeZoneMutex());
        errno = 0;
        t = std::mktime(&fields);
    }
    if (t == static_cast<std::time_t>(-1) && errno != 0)
        return false;
    std::tm out{};
    if (!::gmtime_r(&t, &out) || out.tm_year + 1900 < 1601 || out.tm_year + 1900 > 30827)
        return false;
    utc.Year = static_cast<uint16_t>(out.tm_year + 1900);
    utc.Month = static_cast<uint16_t>(out.tm_mon + 1);
    utc.DayOfWeek = static_cast<uint16_t>(out.tm_wday);
    utc.Day = static_cast<uint16_t>(out.tm_mday);
    utc.Hour = static_cast<uint16_t>(out.tm_hour);
    utc.Minute = static_cast<uint16_t>(out.tm_min);
    utc.Second = static_cast<uint16_t>(out.tm_sec);
    utc.Milliseconds = local.Milliseconds;
    return true;
}
