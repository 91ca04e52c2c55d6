#pragma once
// One wake moment as text: the moment a user's alarm clock has armed its
// wake-up timer for, as absolute UTC seconds on one decimal line. The wake
// service judges what a program hands it with this, and the sleep hook each
// entry the service wrote.

#include <cstdint>
#include <string_view>

enum class TWakeFileVerdict {
    Valid,
    TooLong,         // more bytes than one short line can hold
    MoreThanOneLine, // a line feed before the last byte
    NotDecimal,      // empty, or anything but the digits 0-9
    Past,            // not after the present moment
    TooFarAhead,     // more than 366 days after the present moment
};

struct TWakeFile {
    TWakeFileVerdict verdict;
    int64_t moment; // UTC seconds since 1970; set when the verdict is Valid
};

// The longest contents a valid file can have: 19 digits and a line feed.
constexpr size_t WakeFileMaxBytes = 20;

// Judges `contents` at the UTC moment `now` (seconds since 1970). One
// trailing line feed is allowed.
TWakeFile ParseWakeFile(std::string_view contents, int64_t now);

// A short English reason for a verdict, for the system log.
const char* DescribeWakeFileVerdict(TWakeFileVerdict verdict);
