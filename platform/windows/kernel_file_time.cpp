// Windows file-time conversions: the Win32 calls themselves.

#include "platform/kernel/file_time.h"

#include "platform/windows/system_time.h"

bool SystemTimeToFileTime(const TSystemTime& st, TFileTime& ft) {
    const SYSTEMTIME w = ToWin32SystemTime(st);
    FILETIME out;
    if (!::SystemTimeToFileTime(&w, &out))
        return false;
    ft = (static_cast<TFileTime>(out.dwHighDateTime) << 32) | out.dwLowDateTime;
    return true;
}

bool TzSpecificLocalTimeToSystemTime(const TSystemTime& local, TSystemTime& utc) {
    const SYSTEMTIME w = ToWin32SystemTime(local);
    // The zone's rules for the moment's own year, not this year's: a wake
    // moment in a year whose daylight-saving dates differ (a changed law)
    // is converted by the dates in force then. This is the conversion
    // TzSpecificLocalTimeToSystemTimeEx makes with the dynamic zone; Wine
    // has that function only as a stub that ends the program.
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    TIME_ZONE_INFORMATION rules{};
    const bool yearRules = GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
                           GetTimeZoneInformationForYear(w.wYear, &zone, &rules);
    SYSTEMTIME out;
    if (!::TzSpecificLocalTimeToSystemTime(yearRules ? &rules : nullptr, &w, &out))
        return false;
    utc = FromWin32SystemTime(out);
    return true;
}
