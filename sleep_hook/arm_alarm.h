#pragma once
// Setting the wake alarm before a sleep, and what it must yield to: an
// earlier alarm already set, the time the machine takes to go down, and a
// clock that looks only a day ahead.

#include "sleep_hook/last_sleep.h"
#include "sleep_hook/wake_clock.h"
#include "sleep_hook/wake_entries.h"

#include <cstdint>
#include <string>

// The clock's seconds for the UTC moment `utc`, `now` being the present UTC
// moment: a clock kept in local time reads hours apart from the system's,
// and its alarm counts in its own reading.
int64_t ClockMoment(const TWakeClock& clock, int64_t utc, int64_t now);

// What ArmAlarm did: armed, kept or failed, the UTC moment of the alarm
// now set (0: none) and, for a failure, why.
struct TArmResult {
    TSleepResult result = TSleepResult::Failed;
    int64_t moment = 0;
    std::string reason;
};

// Sets `clock` to wake the machine for `source` before a sleep that begins
// at `now` and takes `marginSeconds` to go down, unless an earlier alarm
// that falls due once the machine is down is set already, and records what
// it did in the directory `stateDir` (a descriptor; -1: none to record in,
// the alarm then staying after the sleep) for the run after the sleep. An
// alarm set that falls due sooner than the margin is spent before the
// machine sleeps: it is replaced, and no alarm sooner than the margin is
// ever set. A moment sooner than the margin is armed at the end of the
// margin; one beyond what the clock accepts (a day ahead, for a clock
// without a day-of-month alarm) at the latest moment it accepts, a day less
// the margin: the machine wakes early, and the program, still armed, rings
// at the moment itself.
TArmResult ArmAlarm(const TWakeClock& clock, int stateDir, const TWakeSource& source, int64_t now,
                    int64_t marginSeconds);
