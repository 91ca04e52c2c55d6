#pragma once
// The logind power back end with its one setting: how long a standby or
// hibernation request waits for the sleep to begin before it counts as
// failed. The program uses MakeSystemPowerBackend(), with the default bound.

#include "platform/kernel/power.h"

#include <chrono>
#include <memory>

constexpr std::chrono::milliseconds kSleepStartBound{30000};

std::unique_ptr<TPowerBackend> MakeLogindPowerBackend(std::chrono::milliseconds sleepStartBound);
