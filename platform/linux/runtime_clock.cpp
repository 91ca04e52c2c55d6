#include "platform/runtime/calendar.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/time_zone.h"

#include <ctime>
#include <mutex>

TDateTime SystemNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    {
        std::lock_guard lock(TimeZoneMutex());
        localtime_r(&now.tv_sec, &local);
    }
    TSystemTime st{};
    st.Year = static_cast<uint16_t>(local.tm_year + 1900);
    st.Month = static_cast<uint16_t>(local.tm_mon + 1);
    st.Day = static_cast<uint16_t>(local.tm_mday);
    st.Hour = static_cast<uint16_t>(local.tm_hour);
    st.Minute = static_cast<uint16_t>(local.tm_min);
    // A leap second shows as the last second of its minute.
    st.Second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    st.Milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return SystemTimeToDateTime(st);
}
