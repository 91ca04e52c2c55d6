#pragma once
// What the system tells about whether a timer armed by this program can
// wake the machine: the facts behind `zornik --check-wake`, read without
// arming or changing anything. The facts of each system are plain data, so
// that the report built from them is the same code everywhere.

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
    // The moment this user publishes reaches the hook ($XDG_RUNTIME_DIR is
    // the directory the hook looks in).
    bool PublishedWhereHookLooks = true;
    // The sleep hook's last decision, key=value as it wrote them; nothing
    // when it has left none.
    std::optional<std::map<std::string, std::string>> LastSleep;
    // Now, in UTC seconds.
    int64_t Now = 0;
};

// The places the Linux facts are read from; tests move them.
struct TLinuxWakePlaces {
    std::string Sysfs = "/sys";
    std::string HookPath = "/usr/lib/systemd/system-sleep/zornik-sleep-hook";
    std::string Adjtime = "/etc/adjtime";
    std::string HookStateDir = "/run/zornik-sleep-hook";
    std::string RuntimeRoot = "/run/user";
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

// The sleep hook's last decision (Linux); nothing where there is none.
std::optional<std::map<std::string, std::string>> ReadHookLastSleep();

// For a process that arms a wake-up beside the user's running program (the
// test wake), on Linux: the moment that program has published stays among
// this process's own, so that the published file keeps the earlier of the
// two and gets that program's moment back when this process's timers go.
// Nothing to do on Windows, where every timer is the system's own.
void KeepOthersWakeMoment();

// Asks for standby as the test wake does (logind's Suspend, not interactive;
// Windows' SetSuspendState) and returns once the machine is back: true, or
// false at once when the request was refused, with LastPowerError() saying why.
bool SuspendForWakeTest();
