#pragma once
// Whether a wake-up timer armed with the resume option can really bring this
// machine back, from standby and from hibernation. The system accepts such a
// timer either way; this asks what stands in the way, so that the user can
// be told.

enum class TWakeObstacle {
    None,
    // Linux: no real-time clock with a wake alarm (many virtual machines).
    NoWakeClock,
    // Linux: neither CAP_WAKE_ALARM nor the installed sleep hook.
    NoPermission,
    // Linux: CAP_WAKE_ALARM arms the clock for standby only; hibernation
    // needs the sleep hook, which is not installed.
    NoSleepHook,
    // Windows: SetWaitableTimer reports that resume is not supported.
    ResumeUnsupported,
    // Windows: the active power plan does not allow wake timers.
    WakeTimersDisallowed,
};

struct TWakeSupport {
    bool Standby = true;
    bool Hibernation = true;
    TWakeObstacle Obstacle = TWakeObstacle::None;
};

// Asks the system now. Anything it cannot tell counts as no obstacle.
//
// On Linux the places looked at can be moved for tests: ZORNIK_SYSFS_ROOT
// replaces /sys (as for the sleep hook) and ZORNIK_SLEEP_HOOK_PATH names the hook
// in place of /usr/lib/systemd/system-sleep/zornik-sleep-hook.
TWakeSupport QueryWakeSupport();
