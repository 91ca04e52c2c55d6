#pragma once
// TSystemTime holds the fields of the Win32 SYSTEMTIME, in the same order.

#include "platform/runtime/calendar.h"

#include <windows.h>

inline SYSTEMTIME ToWin32SystemTime(const TSystemTime& t) {
    return {t.Year, t.Month, t.DayOfWeek, t.Day, t.Hour, t.Minute, t.Second, t.Milliseconds};
}

inline TSystemTime FromWin32SystemTime(const SYSTEMTIME& w) {
    return {w.wYear, w.wMonth,  w.wDayOfWeek, w.wDay,
            w.wHour, w.wMinute, w.wSecond,    w.wMilliseconds};
}
