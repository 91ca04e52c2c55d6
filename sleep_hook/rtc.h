#pragma once
// The real-time clock that wakes the machine, through its sysfs attributes:
// `wakealarm` (the alarm in the clock's own seconds since 1970; empty or 0
// when none is set; writing 0 clears it, and the kernel refuses a new alarm
// while one is set) and `since_epoch` (the clock's present reading).

#include <cstdint>
#include <optional>
#include <string>

// The name ("rtc0") of the clock the kernel wakes the machine with: of the
// clocks under <sysfs root>/class/rtc that have a wake alarm, the one that
// set the system time at boot, else rtc0, else the lowest numbered.
std::optional<std::string> FindWakeRtc(const std::string& sysfsRoot);

// True for the names that FindWakeRtc can give ("rtc" and digits).
bool IsRtcName(const std::string& name);

class TRtc {
public:
    TRtc(const std::string& sysfsRoot, const std::string& name);

    const std::string& Name() const { return name_; }
    // The alarm set (0: none), or nothing when it cannot be read (logged).
    std::optional<int64_t> WakeAlarm() const;
    // Sets the alarm; 0 clears it. False when refused (logged).
    bool SetWakeAlarm(int64_t moment) const;
    // The clock's own reading, or nothing when it has none to give.
    std::optional<int64_t> SinceEpoch() const;

private:
    std::string name_;
    std::string dir_;
};
