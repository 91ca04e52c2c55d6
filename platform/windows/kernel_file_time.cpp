// Windows file-time conversions: the Win32 calls themselves.

#include "platform/kernel/file_time.h"

#include <windows.h>

namespace {

SYSTEMTIME ToWin32(const TSystemTime& st) {
    SYSTEMTIME w{};
    w.wYear = st.Year;
    w.wMonth = st.Month;
    w.wDayOfWeek = st.DayOfWeek;
    w.wDay = st.Day;
    w.wHour = st.Hour;
    w.wMinute = st.Minute;
    w.wSecond = st.Second;
    w.wMilliseconds = st.Milliseconds;
    return w;
}

} // namespace

bool SystemTimeToFileTime(const TSystemTime& st, TFileTime& ft) {
    const SYSTEMTIME w = ToWin32(st);
    FILETIME out;
    if (!::SystemTimeToFileTime(&w, &out))
        return false;
    ft = (static_cast<TFileTime>(out.dwHighDateTime) << 32) | out.dwLowDateTime;
    return true;
}

bool TzSpecificLocalTimeToSystemTime(const TSystemTime& local, TSystemTime& utc) {
    const SYSTEMTIME w = ToWin32(local);
    SYSTEMTIME out;
    if (!::TzSpecificLocalTimeToSystemTime(nullptr, &w, &out))
        return false;
    utc = {out.wYear, out.wMonth,  out.wDayOfWeek, out.wDay,
           out.wHour, out.wMinute, out.wSecond,    out.wMilliseconds};
    return true;
}
