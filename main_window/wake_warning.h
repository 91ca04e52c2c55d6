#pragma once
// The warning given when the wake alarm is armed on a machine that its timer
// cannot wake: which sleep it will not come back from, and what helps.

#include "platform/kernel/wake_support.h"

#include <string>

// Empty when nothing stands in the way.
std::string WakeWarningText(const TWakeSupport& support);
