// Linux: two things can arm the real-time clock's wake alarm. The kernel does
// it for a timer on CLOCK_REALTIME_ALARM before a suspend (not a
// hibernation), and only for a process with CAP_WAKE_ALARM (root, or granted
// by hand). The installed sleep hook does it before every sleep that goes
// through systemd, suspend and hibernation alike, from the moment the program
// hands to the package's wake service. Neither helps a machine whose clock has
// no wake alarm, or one the kernel will not let wake it: a device not enabled
// for wake-up has its alarm masked before every sleep. The clock looked at is
// the one the hook sets, by the rule the two share.

#include "platform/kernel/wake_support.h"
#include "platform/linux/kernel_wake_publish.h"
#include "sleep_hook/wake_rtc_choice.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A system path; a build for tests may move it with a variable. What users
// install looks only at the real places.
std::string SystemPath([[maybe_unused]] const char* variable, const char* real) {
#if ZORNIK_TEST_OVERRIDES
    if (const char* value = std::getenv(variable); value && *value)
        return value;
#endif
    return real;
}

bool HasWakeClock() {
    return FindWakeRtc(SystemPath("ZORNIK_SYSFS_ROOT", "/sys")).has_value();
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
    // The kernel's own alarm covers a suspend, however it is asked for.
    const bool kernelAlarm = MayUseAlarmClock();
    if (!SleepHookInstalled(SystemPath("ZORNIK_SLEEP_HOOK_PATH", SleepHookPath).c_str()))
        return {kernelAlarm, false, TWakeObstacle::NoSleepHook};
    if (!WakeServiceReachable())
        return {kernelAlarm, false, TWakeObstacle::NoWakeService};
    return {};
}
