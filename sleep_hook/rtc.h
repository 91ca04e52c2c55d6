#pragma once
// The real-time clock that wakes the machine, through its sysfs attributes:
// `wakealarm` (the alarm in the clock's own seconds since 1970; empty or 0
// when none is set; writing 0 clears it, and the kernel refuses a new alarm
// while one is set) and `since_epoch` (the clock's present reading).

#include "sleep_hook/wake_clock.h"
#include "sleep_hook/wake_rtc_choice.h"

#include <cstdint>
#include <optional>
#include <string>

class TRtc : public TWakeClock {
public:
    TRtc(const std::string& sysfsRoot, const std::string& name);

    const std::string& Name() const override { return name_; }
    std::optional<int64_t> WakeAlarm() const override;
    // A clock without a day-of-month alarm refuses one more than a day
    // ahead (EINVAL).
    int SetWakeAlarm(int64_t moment) const override;
    std::optional<int64_t> SinceEpoch() const override;

private:
    std::string name_;
    std::string dir_;
};
