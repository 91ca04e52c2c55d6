#pragma once
// Whether a wake-up timer armed with the resume option can really bring this
// machine back, from standby and from hibernation. The system accepts such a
// timer either way; this asks what stands in the way, so that the user can
// be told.

enum class TWakeObstacle {
    None,
    // Linux: no real-time clock with a wake alarm (many virtual machines).
    NoWakeClock,
    // Linux: the sleep hook is not installed. Standby tells whether the
    // kernel's alarm clock (CAP_WAKE_ALARM) still covers a suspend.
    NoSleepHook,
    // Linux: the hook is installed but the package's wake service, which
    // takes the moment over for it, does not answer (no systemd, the socket
    // unit stopped): the hook will not learn the moment.
    NoWakeService,
    // Windows: SetWaitableTimer reports that resume is not supported.
    ResumeUnsupported,
    // Windows: the active power plan's "Allow wake timers" refuses them
    // ("Disable", or "Important wake timers only") on mains, on battery or
    // both, as the fields below say.
    WakeTimersDisallowed,
};

struct TWakeSupport {
    // Whether a wake-up timer brings the machine back from each sleep now.
    bool Standby = true;
    bool Hibernation = true;
    TWakeObstacle Obstacle = TWakeObstacle::None;
    // Windows: the power sources whose setting refuses wake timers, and the
    // one the machine runs on. A refusal on the other source than the current
    // one leaves Standby and Hibernation true and still counts as an obstacle.
    bool RefusedOnMains = false;
    bool RefusedOnBattery = false;
    bool OnBattery = false;
    // Windows: the machine sleeps in Modern Standby (S0 low power idle), from
    // which its timer may not wake it; from hibernation it will. Standby
    // above still tells only what the other obstacles leave.
    bool ModernStandby = false;
    // Windows, with Modern Standby: hibernation is off, absent or reduced,
    // so the program cannot put the machine to sleep at all.
    bool HibernationOff = false;
};

// Asks the system now. Anything it cannot tell counts as no obstacle.
//
// On Linux a build for tests (ZORNIK_TEST_OVERRIDES) lets variables move the
// places looked at: ZORNIK_SYSFS_ROOT replaces /sys, ZORNIK_SLEEP_HOOK_PATH
// names the hook and ZORNIK_WAKE_SOCKET the wake service's socket.
TWakeSupport QueryWakeSupport();
