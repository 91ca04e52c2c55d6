#pragma once
// The wake moment handed to the package's wake service. The kernel's alarm
// timers arm the real-time clock before a suspend but not before a
// hibernation, so the moment the wake-up timers are armed for is also handed
// to the service, which keeps it for the root-run sleep hook; the hook sets
// the clock's alarm from it before every sleep.
//
// Every timer armed to wake the machine has its moment here; the process
// hands the earliest over on a connection of its own, which the service
// knows by the kernel's credentials. The moment lives as long as that
// connection: it goes when the last timer is disarmed or has fired, or the
// process ends in any way. A connection the service drops (restarted,
// upgraded) is made again within seconds and the moment handed anew.

#include <cstdint>
#include <string>

// Where the installed package puts the sleep hook.
constexpr const char* SleepHookPath = "/usr/lib/systemd/system-sleep/zornik-sleep-hook";

// True when the sleep hook is installed: an executable regular file at `path`.
bool SleepHookInstalled(const char* path = SleepHookPath);

// The service's socket; a build for tests (ZORNIK_TEST_OVERRIDES) takes it
// from ZORNIK_WAKE_SOCKET where set.
std::string WakeServiceSocket();

// True when the wake service takes a connection now.
bool WakeServiceReachable();

// `timer` (any key unique while the timer lives) is armed to wake the machine
// at `dueUtcSeconds` and then every `periodMs` milliseconds (0: once).
void PublishWakeMoment(const void* timer, int64_t dueUtcSeconds, uint32_t periodMs);
// `timer` has expired: a one-time moment is withdrawn, a periodic one moves on.
void WakeMomentExpired(const void* timer);
// `timer` no longer wakes the machine (disarmed, re-armed without waking,
// closed).
void WithdrawWakeMoment(const void* timer);
