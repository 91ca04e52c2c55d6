#pragma once
// The real-time clock that wakes the machine, through its sysfs attributes:
// `wakealarm` (the alarm in the clock's own seconds since 1970; empty or 0
// when none is set; writing 0 clears it, and the kernel refuses a new alarm
// while one is set) and `since_epoch` (the clock's present reading).

#include "sleep_hook/wake_clock.h"

#include <cstdint>
#include <optional>
#include <string>

// The name ("rtc0") of the clock the kernel wakes the machine with: of the
// clocks under <sysfs root>/class/rtc that have a wake alarm, the one that
// set the system time at boot, else rtc0, else the lowest numbered.
std::optional<std::string> FindWakeRtc(const std::string& sysfsRoot);

// True for the names that FindWakeRtc can give ("rtc" and digits).
bool IsRtcName(const std::string& name);

class TRtc : public TWakeClock {
public:
    TRtc(const std::string& sysfsRoot, const std::string& name);

    const std::string& Name() const override { return name_; }
    std::optional<int64_t> WakeAlarm() const override;
    // A clock without a day-of-month alarm refuses one more than a day
    // ahead (EINVAL).
    int SetWakeAlarm(int64_t moment) const override;
    std::optional<int64_t> SinceEpoch() const override;
    // False when the kernel will not let this clock wake the machine (its
    // device's power/wakeup is not "enabled").
    bool MayWake() const;

private:
    std::string name_;
    std::string dir_;
};
