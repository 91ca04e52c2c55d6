// Linux: a timer on CLOCK_REALTIME_ALARM wakes the machine from suspend only,
// by the kernel's own RTC alarm, and only with CAP_WAKE_ALARM; the sleep hook
// run by systemd arms the RTC for every kind of sleep. Neither helps a
// machine whose clock has no wake alarm.

#include "platform/kernel/wake_support.h"
#include "platform/linux/kernel_wake_publish.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool HasWakeClock() {
    namespace fs = std::filesystem;
    const fs::path rtc = fs::path(FromEnvironment("ZORNIK_SYSFS_ROOT", "/sys")) / "class" / "rtc";
    std::error_code error;
    for (fs::directory_iterator it(rtc, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind("rtc", 0) != 0)
            continue;
        std::error_code ignored;
        if (fs::exists(it->path() / "wakealarm", ignored))
            return true;
    }
    return false;
}

bool MayUseAlarmClock() {
    const int fd = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TWakeSupport QueryWakeSupport() {
    if (!HasWakeClock())
        return {false, false, TWakeObstacle::NoWakeClock};
    if (SleepHookInstalled(FromEnvironment("ZORNIK_SLEEP_HOOK_PATH", SleepHookPath).c_str()))
        return {};
    if (MayUseAlarmClock())
        return {true, false, TWakeObstacle::NoSleepHook};
    return {false, false, TWakeObstacle::NoPermission};
}
