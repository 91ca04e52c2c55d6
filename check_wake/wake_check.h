#pragma once
// `zornik --check-wake`: whether the program's alarm can wake this machine,
// as a report in the user's language, one line for each check with what it
// found and, where it fails, what to do, then the verdict.

#include "platform/kernel/wake_facts.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class TCheckMark { Good, Bad, Unknown, Note };

struct TCheckLine {
    TCheckMark Mark;
    // What was found; then, where it fails, what to do (repeated under the
    // verdict for the first failing line).
    std::string Text;
    std::string Fix;
};

// The exit status is the verdict's number.
enum class TWakeVerdict { CanWake = 0, CannotWake = 1, CannotTell = 2 };

struct TWakeReport {
    std::vector<TCheckLine> Lines;
    TWakeVerdict Verdict = TWakeVerdict::CannotTell;
};

TWakeReport JudgeLinuxWake(const TLinuxWakeFacts& facts);
TWakeReport JudgeWindowsWake(const TWindowsWakeFacts& facts);

// The report as text: its lines, then the verdict line, each ending in "\n".
std::string FormatWakeReport(const TWakeReport& report);

// A UTC moment as the user reads it: local date and time in the user's
// regional formats ("18.12.2026 7:45:00").
std::string LocalMomentText(int64_t utcSeconds);
// The same, the time of day alone.
std::string LocalTimeText(int64_t utcSeconds);

// "2026-12-17T22:10:05Z" as UTC seconds; nothing for anything else.
std::optional<int64_t> ParseUtcStamp(const std::string& text);
// Such a stamp as LocalMomentText; anything else as it stands.
std::string StampText(const std::string& stamp);

// A moment as a real-time clock counts it (its own reading taken as UTC) in
// true UTC seconds: a clock that keeps local time is hours off UTC.
int64_t ClockSecondsToUtc(int64_t clockSeconds, TClockTimeScale scale);

// `pattern` (a translated text) with %1, %2, ... replaced by `values`.
std::string FillIn(const char* pattern, std::initializer_list<std::string> values);

// The value of `key` in the sleep hook's record; "" where it has none.
std::string RecordValue(const std::map<std::string, std::string>& record, const char* key);
