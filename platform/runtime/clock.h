#pragma once
// The one clock of the program. Everything that asks "what time is it" calls
// Now, so tests can set the time it reads.

#include "platform/runtime/datetime.h"

#include <functional>

// The current local date and time, with milliseconds; the test clock when one
// is set.
TDateTime Now();

// Replaces the clock read by Now; an empty function restores the system
// clock. Set it before starting threads that read it.
void SetClockForTesting(std::function<TDateTime()> clock);

// The operating system's local clock, with milliseconds (the back end).
TDateTime SystemNow();
