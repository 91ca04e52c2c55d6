#pragma once
// Setting the wake alarm before a sleep, and what it must yield to: an
// earlier alarm already set, the time the machine takes to go down, and a
// clock that looks only a day ahead.

#include "sleep_hook/wake_clock.h"
#include "sleep_hook/wake_sources.h"

#include <cstdint>
#include <string>

// The clock's seconds for the UTC moment `utc`, `now` being the present UTC
// moment: a clock kept in local time reads hours apart from the system's,
// and its alarm counts in its own reading.
int64_t ClockMoment(const TWakeClock& clock, int64_t utc, int64_t now);

// Sets `clock` to wake the machine for `source` before a sleep that begins
// at `now` and takes `marginSeconds` to go down, unless an earlier alarm is
// set already, and records what it did in `stateDir` for the run after the
// sleep. A moment sooner than the margin is armed at the end of the margin;
// one beyond what the clock accepts (a day ahead, for a clock without a
// day-of-month alarm) at the latest moment it accepts, a day less the
// margin: the machine wakes early, and the program, still armed, rings at
// the moment itself.
void ArmAlarm(const TWakeClock& clock, const std::string& stateDir, const TWakeSource& source,
              int64_t now, int64_t marginSeconds);
