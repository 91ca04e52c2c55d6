#include "sleep_hook/arm_alarm.h"
#include "sleep_hook/alarm_record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <syslog.h>

namespace {

constexpr int64_t DaySeconds = 86400;

} // namespace

int64_t ClockMoment(const TWakeClock& clock, int64_t utc, int64_t now) {
    // Two whole-second readings taken a moment apart may differ by a tick: a
    // clock within that of the system's keeps UTC, and its alarm must not be
    // set a second late.
    constexpr int64_t TickSeconds = 2;
    const auto reading = clock.SinceEpoch();
    const int64_t offset = reading ? *reading - now : 0;
    return offset >= -TickSeconds && offset <= TickSeconds ? utc : utc + offset;
}

TArmResult ArmAlarm(const TWakeClock& clock, int stateDir, const TWakeSource& source, int64_t now,
                    int64_t marginSeconds) {
    const int64_t earliest = now + marginSeconds;
    const int64_t wake = std::max(source.moment, earliest);
    if (wake > source.moment)
        syslog(LOG_NOTICE,
               "the moment %lld (uid %u) is due %lld s after the sleep begins, sooner than the "
               "%lld s the machine takes to go down: waking it %lld s late",
               static_cast<long long>(source.moment), static_cast<unsigned>(source.uid),
               static_cast<long long>(source.moment - now), static_cast<long long>(marginSeconds),
               static_cast<long long>(wake - source.moment));
    const auto current = clock.WakeAlarm();
    if (!current)
        return {TSleepResult::Failed, 0, "cannot read the wake alarm of " + clock.Name()};
    const int64_t clockNow = ClockMoment(clock, now, now);
    // The clock's reading less the system's, to give the alarm set in UTC.
    const int64_t offset = clockNow - now;
    const int64_t clockEarliest = ClockMoment(clock, earliest, now);
    int64_t alarm = ClockMoment(clock, wake, now);
    // An alarm due before the machine is down is spent by then: only one
    // that falls due after that, and no later than this one, is kept.
    if (*current >= clockEarliest && *current <= alarm) {
        syslog(LOG_INFO, "kept the earlier wake alarm %lld on %s", static_cast<long long>(*current),
               clock.Name().c_str());
        return {TSleepResult::Kept, *current - offset, ""};
    }
    if (*current > clockNow && *current < clockEarliest)
        syslog(LOG_INFO,
               "replacing the wake alarm %lld on %s: it falls due before the machine is down",
               static_cast<long long>(*current), clock.Name().c_str());
    // The kernel takes a new alarm only once the one set is cleared.
    if (*current != 0 && clock.SetWakeAlarm(0) != 0)
        return {TSleepResult::Failed, 0, "cannot clear the wake alarm of " + clock.Name()};
    const int64_t previous = *current >= clockEarliest ? *current : 0;
    int error = clock.SetWakeAlarm(alarm);
    const int64_t latest = clockNow + DaySeconds - marginSeconds;
    if (error == EINVAL && alarm > latest && latest >= clockEarliest) {
        // A clock whose firmware has no day-of-month alarm looks a day ahead.
        error = clock.SetWakeAlarm(latest);
        if (error == 0) {
            syslog(LOG_WARNING,
                   "%s takes no alarm more than a day ahead: the machine will wake %lld s early, "
                   "and the alarm clock rings at the moment itself",
                   clock.Name().c_str(), static_cast<long long>(alarm - latest));
            alarm = latest;
        }
    }
    if (error != 0) {
        if (previous)
            clock.SetWakeAlarm(previous);
        return {TSleepResult::Failed, previous ? previous - offset : 0,
                "the clock " + clock.Name() + " refused the alarm: " + std::strerror(error)};
    }
    // Without a record it could not be taken back after the sleep; the
    // machine then wakes at a moment that is no longer wanted, which is
    // better than not waking at the one that is.
    if (stateDir < 0 || !WriteAlarmRecord(stateDir, {clock.Name(), alarm, previous}))
        syslog(LOG_WARNING, "no record of the wake alarm %lld on %s: it stays after the sleep",
               static_cast<long long>(alarm), clock.Name().c_str());
    syslog(LOG_INFO, "set the wake alarm on %s to %lld (for UTC %lld, published by uid %u)",
           clock.Name().c_str(), static_cast<long long>(alarm),
           static_cast<long long>(source.moment), static_cast<unsigned>(source.uid));
    return {TSleepResult::Armed, alarm - offset, ""};
}
