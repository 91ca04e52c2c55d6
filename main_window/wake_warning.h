#pragma once
// The warning given when the wake alarm is armed on a machine that its timer
// cannot wake: which sleep it will not come back from, and what helps.

#include "platform/kernel/wake_support.h"

#include <string>

// What stands in the way and what the user can do, in words that need no
// manual; empty for none. The wake commands say the same.
std::string WakeObstacleText(const TWakeSupport& support);

// Empty when nothing stands in the way.
std::string WakeWarningText(const TWakeSupport& support);
