#pragma once
// `zornik --check-wake`: whether the program's alarm can wake this machine,
// as a report in the user's language, one line for each check with what it
// found and, where it fails, what to do, then the verdict.

#include "platform/kernel/wake_facts.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

enum class TCheckMark { Good, Bad, Unknown, Note };

struct TCheckLine {
    TCheckMark Mark;
    std::string Text;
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

// A UTC moment as the user reads it: local date and time, "dd.MM.yyyy HH:mm:ss".
std::string LocalMomentText(int64_t utcSeconds);

// `pattern` (a translated text) with %1, %2, ... replaced by `values`.
std::string FillIn(const char* pattern, std::initializer_list<std::string> values);

// The value of `key` in the sleep hook's record; "" where it has none.
std::string RecordValue(const std::map<std::string, std::string>& record, const char* key);
