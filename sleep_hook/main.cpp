// zornik-sleep-hook: run by systemd as root before and after every sleep
// (arguments pre|post and the kind of sleep). Before a sleep it sets the
// real-time clock's wake alarm to the earliest wake moment that users' alarm
// clocks have handed over, or, for a moment too close, to the earliest moment
// the machine is surely down by, unless an earlier alarm is set already;
// the moments are those the package's wake service holds in its own
// directory, which no user can list, write or hold;
// after the sleep it takes back the alarm it set, and only that one. The
// kernel's own alarm timers arm the clock for a suspend but not for a
// hibernation; this covers both. What it decided before the sleep is left
// in the service's directory (last-sleep), from where the service tells each
// user only what concerns them, besides the system log. It never fails a
// sleep: every outcome is exit code 0.

#include "sleep_hook/alarm_record.h"
#include "sleep_hook/arm_alarm.h"
#include "sleep_hook/last_sleep.h"
#include "sleep_hook/private_dir.h"
#include "sleep_hook/rtc.h"
#include "sleep_hook/sleep_margin.h"
#include "sleep_hook/wake_entries.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <syslog.h>

namespace {

struct TRoots {
    std::string sysfs = "/sys";
    // The wake service's; the hook reads nothing else a moment could come from.
    std::string wake = WakeServiceDirectoryPath;
    std::string proc = "/proc";
    // Its own; nothing is ever created or removed in a directory that
    // others may list, such as /run itself.
    std::string state = PrivateDirectoryPath;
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
    take("ZORNIK_WAKE_DIR", roots.wake);
    take("ZORNIK_PROC_ROOT", roots.proc);
    take("ZORNIK_STATE_DIR", roots.state);
#endif
    return roots;
}

// Takes back the alarm a previous run set: cleared if it is still the one
// set, and the later alarm it replaced put back if that is still ahead.
void UndoAlarm(const TRoots& roots, int state, int64_t now) {
    if (state < 0)
        return;
    const auto record = ReadAlarmRecord(state);
    if (!record)
        return;
    RemoveAlarmRecord(state);
    const TRtc rtc(roots.sysfs, record->rtc);
    const auto current = rtc.WakeAlarm();
    if (!current)
        return;
    if (*current == record->alarm) {
        if (rtc.SetWakeAlarm(0) != 0)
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
    if (record->previous > clockNow && rtc.SetWakeAlarm(record->previous) == 0)
        syslog(LOG_INFO, "restored the wake alarm %lld on %s",
               static_cast<long long>(record->previous), rtc.Name().c_str());
}

// The sleep's name as systemd gives it, where it is one it knows.
std::string SleepName(std::string_view operation) {
    for (const char* known : {"suspend", "hibernate", "hybrid-sleep", "suspend-then-hibernate"})
        if (operation == known)
            return known;
    return "";
}

// Sets the clock for the earliest moment handed over, before a sleep of
// `kind`, and says what it did in `last`.
void ArmForSleep(const TRoots& roots, int wake, int state, int64_t now, TSleepKind kind,
                 TLastSleep& last, const std::string& fault) {
    const auto source = EarliestWakeEntry(wake, now);
    if (!source) {
        if (!fault.empty()) {
            last.result = TSleepResult::Failed;
            last.reason = fault;
            return;
        }
        syslog(LOG_INFO, "no wake moment handed to the wake service: no wake alarm set");
        last.result = TSleepResult::None;
        last.reason = "no wake moment handed over";
        return;
    }
    const auto name = FindWakeRtc(roots.sysfs);
    if (!name) {
        syslog(LOG_WARNING,
               "no real-time clock under %s/class/rtc has a wake alarm and may wake the machine "
               "(its device's power/wakeup \"enabled\"): the machine will not wake by itself",
               roots.sysfs.c_str());
        last.result = TSleepResult::Failed;
        last.reason = "no real-time clock with a wake alarm that may wake the machine";
        return;
    }
    const TRtc rtc(roots.sysfs, *name);
    last.clock = rtc.Name();
    const int64_t margin = SleepMarginSeconds(kind, ReadMemoryFigures(roots.sysfs, roots.proc));
    syslog(LOG_INFO, "the machine takes up to %lld s to go down into this %s",
           static_cast<long long>(margin), kind == TSleepKind::Suspend ? "suspend" : "sleep");
    const TArmResult armed = ArmAlarm(rtc, state, *source, now, margin);
    last.result = armed.result;
    last.moment = armed.moment;
    last.reason = armed.reason;
    if (armed.result == TSleepResult::Armed)
        last.uid = source->uid;
}

} // namespace

int main(int argc, char** argv) {
    bool replacedRoots = false;
    const TRoots roots = ReadRoots(replacedRoots);
    // Under test roots the log lines go to standard error as well.
    openlog("zornik-sleep-hook", LOG_PID | (replacedRoots ? LOG_PERROR : 0), LOG_DAEMON);
    const std::string_view phase = argc > 1 ? argv[1] : "";
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const TUniqueFd state =
        phase == "pre" || phase == "post" ? OpenPrivateDirectory(roots.state) : TUniqueFd();
    if (phase == "pre") {
        // A record left by a run whose "post" never came is taken back first.
        UndoAlarm(roots, state.Get(), now);
        const char* action = std::getenv("SYSTEMD_SLEEP_ACTION");
        const std::string_view operation = argc > 2 ? argv[2] : "";
        TLastSleep last;
        last.when = now;
        last.kind = SleepName(operation);
        std::string fault;
        const TUniqueFd wake = OpenWakeServiceDirectory(roots.wake, &fault);
        ArmForSleep(roots, wake.Get(), state.Get(), now,
                    SleepKindOf(operation, action ? action : ""), last, fault);
        // Where the service can tell each user their part, and no one else
        // can read it.
        if (wake)
            WriteLastSleep(wake.Get(), last);
    } else if (phase == "post") {
        UndoAlarm(roots, state.Get(), now);
    } else {
        syslog(LOG_WARNING, "unknown phase \"%.16s\": expected pre or post",
               std::string(phase).c_str());
    }
    closelog();
    return 0;
}
