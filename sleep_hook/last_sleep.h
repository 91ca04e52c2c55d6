#pragma once
// The hook's last decision before a sleep, left in the wake service's
// directory (last-sleep; the directory is closed to all but the service)
// beside the line in the system log: one key=value a line, every key
// present, a value empty where it does not apply. The file is replaced whole
// at each sleep. The service tells each user only their part of it.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

enum class TSleepResult {
    Armed,  // the hook set the clock's alarm
    Kept,   // an earlier alarm, still to come, was set already and kept
    None,   // no user's moment to arm
    Failed, // a moment to arm, and the clock could not be set
};

struct TLastSleep {
    int64_t when = 0;  // UTC seconds the hook ran at
    std::string kind;  // suspend, hibernate, hybrid-sleep, suspend-then-hibernate; "" unknown
    std::string clock; // "rtc0", or ""
    TSleepResult result = TSleepResult::None;
    int64_t moment = 0;       // UTC seconds of the alarm now set; 0: none
    std::optional<uid_t> uid; // whose moment was armed
    std::string reason;       // for None and Failed: short English text
};

// The file's text.
std::string FormatLastSleep(const TLastSleep& last);

// Replaces last-sleep in the directory `dir` (a descriptor): written under
// a temporary name and renamed over it. False when it cannot (logged).
bool WriteLastSleep(int dir, const TLastSleep& last);
