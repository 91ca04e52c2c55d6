#include "platform/runtime/calendar.h"
#include "platform/runtime/clock.h"

#include <windows.h>

TDateTime SystemNow() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    TSystemTime st{};
    st.Year = local.wYear;
    st.Month = local.wMonth;
    st.Day = local.wDay;
    st.Hour = local.wHour;
    st.Minute = local.wMinute;
    st.Second = local.wSecond;
    st.Milliseconds = local.wMilliseconds;
    return SystemTimeToDateTime(st);
}
