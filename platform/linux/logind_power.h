#pragma once
// The logind power back end with its settings: how long a standby or
// hibernation request waits for the sleep to begin, and then for it to end,
// before it counts as failed. The program uses MakeSystemPowerBackend(),
// with the default bounds.

#include "platform/kernel/power.h"

#include <chrono>
#include <memory>

constexpr std::chrono::milliseconds kSleepStartBound{30000};
// Counted in time awake only (the machine's sleep itself does not count):
// logind's delay for inhibitors, the sleep hooks before and after the sleep,
// the devices going down and coming back: minutes at the very most.
constexpr std::chrono::milliseconds kSleepBound{300000};

std::unique_ptr<TPowerBackend>
MakeLogindPowerBackend(std::chrono::milliseconds sleepStartBound,
                       std::chrono::milliseconds sleepBound = kSleepBound);
