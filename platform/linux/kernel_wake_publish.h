#pragma once
// The wake moment published for the system's sleep hook. The kernel's alarm
// timers arm the real-time clock before a suspend but not before a
// hibernation, so the moment the wake-up timers are armed for is also written
// to $XDG_RUNTIME_DIR/zornik/wake (UTC seconds, one decimal line), where the
// root-run sleep hook reads it before every sleep and sets the clock's alarm.
//
// Every timer armed to wake the machine has its moment here; the file holds
// the earliest, and goes when the last is disarmed, has fired, or the process
// ends normally. Nothing is published without XDG_RUNTIME_DIR, nor into a
// zornik directory that is a link, another user's, or open to others and not
// this user's to mend.

#include <cstdint>

// Where the installed package puts the sleep hook.
constexpr const char* SleepHookPath = "/usr/lib/systemd/system-sleep/zornik-sleep-hook";

// Where the sleep hook looks for users' runtime directories, <root>/<uid>.
constexpr const char* HookRuntimeRoot = "/run/user";

// True when the sleep hook is installed: an executable regular file at `path`.
bool SleepHookInstalled(const char* path = SleepHookPath);
// True when what is published here reaches the hook: $XDG_RUNTIME_DIR is the
// directory <runtimeRoot>/<this user's uid>. Run with another user's or no
// session, the program publishes where the hook never looks.
bool PublishedWhereHookLooks(const char* runtimeRoot = HookRuntimeRoot);

// True when this process can publish: its zornik directory in
// $XDG_RUNTIME_DIR opens as the publisher opens it (made where missing). A
// directory left there by a run as root (sudo -E), a link or a file keeps
// every moment from the hook.
bool WakeDirectoryUsable();

// `timer` (any key unique while the timer lives) is armed to wake the machine
// at `dueUtcSeconds` and then every `periodMs` milliseconds (0: once).
void PublishWakeMoment(const void* timer, int64_t dueUtcSeconds, uint32_t periodMs);
// `timer` has expired: a one-time moment is withdrawn, a periodic one moves on.
void WakeMomentExpired(const void* timer);
// `timer` no longer wakes the machine (disarmed, re-armed without waking,
// closed).
void WithdrawWakeMoment(const void* timer);
