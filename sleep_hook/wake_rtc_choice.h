#pragma once
// Which real-time clock wakes the machine. One rule for the sleep hook,
// which sets that clock's alarm, and for the program, which warns where
// there is none: plain C++ over sysfs, no Qt, compiled into both.

#include <optional>
#include <string>

// True for the names of clocks ("rtc" and digits).
bool IsRtcName(const std::string& name);

// The name ("rtc0") of the clock that wakes the machine: of the clocks under
// <sysfs root>/class/rtc that have a wake alarm (`wakealarm`) and whose
// device may wake the machine (`device/power/wakeup` is "enabled": the
// kernel masks the alarm of any other before a sleep), the one that set the
// system time at boot (`hctosys`), else the lowest numbered. Nothing when no
// clock qualifies.
std::optional<std::string> FindWakeRtc(const std::string& sysfsRoot);
