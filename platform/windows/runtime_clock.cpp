#include "platform/runtime/clock.h"
#include "platform/windows/system_time.h"

TDateTime SystemNow() {
    SYSTEMTIME local;
    GetLocalTime(&local);
    return SystemTimeToDateTime(FromWin32SystemTime(local));
}
