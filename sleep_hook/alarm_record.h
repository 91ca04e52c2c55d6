#pragma once
// What the hook set before a sleep, kept for its run after the sleep: the
// clock, the alarm it set and the later alarm it took the place of. It lives
// in the hook's private directory (private_dir.h), as one short line.

#include <cstdint>
#include <optional>
#include <string>

struct TAlarmRecord {
    std::string rtc;  // "rtc0"
    int64_t alarm;    // the alarm the hook set, in the clock's seconds
    int64_t previous; // the later alarm it replaced; 0: none
};

// The record in the directory `dir` (a descriptor), or nothing (none, or one
// not written by this user, or unreadable: each but the first logged).
std::optional<TAlarmRecord> ReadAlarmRecord(int dir);
// Replaces the record atomically. False when it cannot (logged).
bool WriteAlarmRecord(int dir, const TAlarmRecord& record);
void RemoveAlarmRecord(int dir);
