#pragma once
// What the system tells about whether a timer armed by this program can
// wake the machine: the facts behind `zornik --check-wake`, read without
// arming or changing anything. The facts of each system are plain data, so
// that the report built from them is the same code everywhere.

#include "platform/kernel/wake_support.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Linux.
struct TLinuxClockFacts {
    std::string Name;           // "rtc0"
    bool HasAlarm = false;      // a wakealarm attribute
    std::string Wakeup;         // device/power/wakeup: "enabled", "disabled", "" (none)
    bool SetSystemTime = false; // hctosys
};

enum class THookState { Missing, NotRegular, NotRoots, WritableByOthers, NotExecutable, Installed };
enum class TClockTimeScale { Utc, Local, Unknown };

struct TLinuxWakeFacts {
    std::vector<TLinuxClockFacts> Clocks;
    // The clock the sleep hook sets, by its rule; empty when none qualifies.
    std::string WakeClock;
    // The alarm already set in that clock (UTC seconds, as the clock reads
    // it); 0 when none.
    int64_t PendingAlarm = 0;
    std::string HookPath;
    THookState Hook = THookState::Missing;
    // /sys/power/mem_sleep ("s2idle [deep]"); empty when it cannot be read.
    std::string MemSleep;
    // /sys/module/rtc_cmos/parameters/use_acpi_alarm: "Y", "N", or "" (absent).
    std::string UseAcpiAlarm;
    // logind's CanSuspend and CanHibernate; nothing when logind cannot be asked.
    std::optional<std::string> CanSuspend;
    std::optional<std::string> CanHibernate;
    // /etc/adjtime's third line: whether the clock keeps UTC or local time
    // (no file: UTC, as hwclock assumes).
    TClockTimeScale ClockTime = TClockTimeScale::Utc;
    bool AdjtimeFound = false;
    // The window's own judgement of what stands in the way of a wake-up
    // (QueryWakeSupport): the wake service that takes the moment over, the
    // kernel's alarm for a process with CAP_WAKE_ALARM, the hook.
    TWakeSupport Support;
    // What the sleep hook's last decision did for this user, key=value as
    // the wake service tells it; nothing when there is none or the service
    // cannot be asked.
    std::optional<std::map<std::string, std::string>> LastSleep;
    // Now, in UTC seconds.
    int64_t Now = 0;
};

// The places the Linux facts are read from; tests move them.
struct TLinuxWakePlaces {
    std::string Sysfs = "/sys";
    std::string HookPath = "/usr/lib/systemd/system-sleep/zornik-sleep-hook";
    std::string Adjtime = "/etc/adjtime";
    std::string WakeSocket = "/run/zornik-wake.socket";
};

// The sleep hook's record of its last decision, "key=value" lines; unknown
// keys are kept, lines without "=" are passed over. Nothing when `text` holds
// no line at all.
std::optional<std::map<std::string, std::string>> ParseLastSleep(const std::string& text);

// Windows.
enum class TPowerSource { Mains, Battery, Unknown };

struct TWindowsWakeFacts {
    // SetWaitableTimer reports that resume is not supported.
    bool ResumeUnsupported = false;
    // "Allow wake timers" of the active plan: 0 disable, 1 enable, 2
    // important only; nothing when it cannot be read.
    std::optional<unsigned> WakeTimersOnMains;
    std::optional<unsigned> WakeTimersOnBattery;
    bool HasBattery = true;
    TPowerSource Source = TPowerSource::Unknown;
    // GetPwrCapabilities; false when it cannot be read.
    bool CapabilitiesRead = false;
    // Standby from S1, S2 or S3 counts as standby alike.
    bool SystemS1 = false;
    bool SystemS2 = false;
    bool SystemS3 = false;
    bool SystemS4 = false;
    bool HiberFilePresent = false;
    bool AoAc = false;
    // The hibernation file's kind: 1 reduced (fast start-up only), 2 full;
    // nothing when unknown.
    std::optional<unsigned> HiberFileType;
    // The deepest state the real-time clock wakes from (SYSTEM_POWER_STATE:
    // 1 working, 2 S1, 3 S2, 4 S3, 5 S4); 0 when unknown.
    unsigned RtcWake = 0;
};

// The facts of the system the program runs on, asked now: Linux fills
// LinuxFacts (logind asked too), Windows WindowsFacts.
struct TSystemWakeFacts {
    bool IsLinux = false;
    TLinuxWakeFacts LinuxFacts;
    TWindowsWakeFacts WindowsFacts;
};
TSystemWakeFacts ReadSystemWakeFacts();

// What the sleep hook's last decision did for this user (Linux, asked of the
// wake service); nothing where there is none.
std::optional<std::map<std::string, std::string>> ReadHookLastSleep();

// How the test wake's sleep went.
struct TTestSleep {
    // The request was made and taken; false at once when it could not be
    // made or was refused, with LastPowerError() saying why.
    bool Taken = false;
    // Time spent asleep, in milliseconds, measured by the system's clocks:
    // the growth of the clock that counts sleep (Linux CLOCK_BOOTTIME,
    // Windows' tick count) over the one that does not (CLOCK_MONOTONIC, the
    // unbiased interrupt time) across the request. 0: it did not sleep.
    int64_t AsleepMs = 0;
};

// Asks for standby or hibernation as the test wake does (logind's Suspend
// or Hibernate, not interactive; Windows' SetSuspendState) and returns once
// the machine is back, or at once when the request is not taken or a signal
// interrupts the wait for it.
TTestSleep SleepForWakeTest(bool hibernate);
