// zornik-sleep-hook: run by systemd as root before and after every sleep
// (arguments pre|post and the kind of sleep). Before a sleep it sets the
// real-time clock's wake alarm to the earliest wake moment, a minute or more
// ahead, that users' alarm clocks have published, unless an earlier alarm is
// set already; after the sleep it takes back the alarm it set, and only that
// one. The kernel's own alarm timers arm the clock for a suspend but not for
// a hibernation; this covers both. It never fails a sleep: every outcome is
// exit code 0.

#include "sleep_hook/alarm_record.h"
#include "sleep_hook/rtc.h"
#include "sleep_hook/wake_sources.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <syslog.h>

namespace {

struct TRoots {
    std::string sysfs = "/sys";
    std::string runtime = "/run/user";
    std::string state = "/run";
};

// The real places. A build for tests (ZORNIK_TEST_OVERRIDES) may move them
// with variables; the installed hook has no such code, so that no one can
// steer a root process to write its record elsewhere or follow a link of
// theirs, whatever the environment it is started with.
TRoots ReadRoots(bool& replaced) {
    TRoots roots;
    replaced = false;
#if ZORNIK_TEST_OVERRIDES
    auto take = [&](const char* name, std::string& root) {
        if (const char* value = std::getenv(name); value && *value) {
            root = value;
            replaced = true;
        }
    };
    take("ZORNIK_SYSFS_ROOT", roots.sysfs);
    take("ZORNIK_RUNTIME_ROOT", roots.runtime);
    take("ZORNIK_STATE_DIR", roots.state);
#endif
    return roots;
}

// How long before a moment the sleep must begin for the moment to be armed.
// The kernel refuses an alarm already past, and its alarm timers refuse to
// suspend with one due within 2 s; after this hook, freezing the tasks may
// take up to 20 s (its time-out) and a hibernation then writes its image: up
// to 2/5 of the memory, compressed, which at the 100 MB/s of an ordinary disk
// takes under half a minute for a machine of 16 GB. An alarm falling due
// before the machine is down either cuts the sleep short or is spent, and
// the machine then sleeps with no alarm at all. A minute covers both.
constexpr int64_t SleepMarginSeconds = 60;

// The clock's seconds for a UTC moment: a clock kept in local time reads
// hours apart from the system's, and its alarm counts in its own reading.
// Two whole-second readings taken a moment apart may differ by a tick: a
// clock within that of the system's keeps UTC, and its alarm must not be
// set a second late.
int64_t ClockMoment(const TRtc& rtc, int64_t utc, int64_t now) {
    constexpr int64_t TickSeconds = 2;
    const auto reading = rtc.SinceEpoch();
    const int64_t offset = reading ? *reading - now : 0;
    return offset >= -TickSeconds && offset <= TickSeconds ? utc : utc + offset;
}

// Takes back the alarm a previous run set: cleared if it is still the one
// set, and the later alarm it replaced put back if that is still ahead.
void UndoAlarm(const TRoots& roots, int64_t now) {
    const auto record = ReadAlarmRecord(roots.state);
    if (!record)
        return;
    RemoveAlarmRecord(roots.state);
    const TRtc rtc(roots.sysfs, record->rtc);
    const auto current = rtc.WakeAlarm();
    if (!current)
        return;
    if (*current == record->alarm) {
        if (!rtc.SetWakeAlarm(0))
            return;
        syslog(LOG_INFO, "cleared the wake alarm %lld on %s", static_cast<long long>(record->alarm),
               rtc.Name().c_str());
    } else if (*current != 0) {
        // Someone else has set an alarm since: it stays, and so does theirs.
        syslog(LOG_INFO, "left the wake alarm %lld on %s: not the one this hook set",
               static_cast<long long>(*current), rtc.Name().c_str());
        return;
    }
    const int64_t clockNow = ClockMoment(rtc, now, now);
    if (record->previous > clockNow && rtc.SetWakeAlarm(record->previous))
        syslog(LOG_INFO, "restored the wake alarm %lld on %s",
               static_cast<long long>(record->previous), rtc.Name().c_str());
}

void ArmAlarm(const TRoots& roots, int64_t now) {
    const auto source = EarliestWakeMoment(roots.runtime, now, SleepMarginSeconds);
    if (!source) {
        syslog(LOG_INFO, "no wake moment published for %lld s or more ahead: no wake alarm set",
               static_cast<long long>(SleepMarginSeconds));
        return;
    }
    const auto name = FindWakeRtc(roots.sysfs);
    if (!name) {
        syslog(LOG_WARNING,
               "no real-time clock with a wake alarm under %s/class/rtc: "
               "the machine will not wake by itself",
               roots.sysfs.c_str());
        return;
    }
    const TRtc rtc(roots.sysfs, *name);
    const auto current = rtc.WakeAlarm();
    if (!current)
        return;
    const int64_t clockNow = ClockMoment(rtc, now, now);
    const int64_t alarm = ClockMoment(rtc, source->moment, now);
    if (*current > clockNow && *current <= alarm) {
        syslog(LOG_INFO, "kept the earlier wake alarm %lld on %s", static_cast<long long>(*current),
               rtc.Name().c_str());
        return;
    }
    // The kernel takes a new alarm only once the one set is cleared.
    if (*current != 0 && !rtc.SetWakeAlarm(0))
        return;
    const int64_t previous = *current > clockNow ? *current : 0;
    if (!rtc.SetWakeAlarm(alarm)) {
        if (previous)
            rtc.SetWakeAlarm(previous);
        return;
    }
    if (!WriteAlarmRecord(roots.state, {rtc.Name(), alarm, previous})) {
        // Unrecorded, it could never be taken back: better none than a stray.
        rtc.SetWakeAlarm(0);
        if (previous)
            rtc.SetWakeAlarm(previous);
        return;
    }
    syslog(LOG_INFO, "set the wake alarm on %s to %lld (UTC %lld, published by uid %u)",
           rtc.Name().c_str(), static_cast<long long>(alarm),
           static_cast<long long>(source->moment), static_cast<unsigned>(source->uid));
}

} // namespace

int main(int argc, char** argv) {
    bool replacedRoots = false;
    const TRoots roots = ReadRoots(replacedRoots);
    // Under test roots the log lines go to standard error as well.
    openlog("zornik-sleep-hook", LOG_PID | (replacedRoots ? LOG_PERROR : 0), LOG_DAEMON);
    const std::string_view phase = argc > 1 ? argv[1] : "";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (phase == "pre") {
        // A record left by a run whose "post" never came is taken back first.
        UndoAlarm(roots, now);
        ArmAlarm(roots, now);
    } else if (phase == "post") {
        UndoAlarm(roots, now);
    } else {
        syslog(LOG_WARNING, "unknown phase \"%.16s\": expected pre or post",
               std::string(phase).c_str());
    }
    closelog();
    return 0;
}
