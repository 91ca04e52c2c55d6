#pragma once
// The wake moments that users' alarm clocks publish in their runtime
// directories, <runtime root>/<uid>/zornik/wake. Every file is untrusted:
// nothing is followed through a link, nothing but a regular file owned by
// the directory's user is read, and each file set aside is logged once.

#include <cstdint>
#include <optional>
#include <string>

// The earliest valid moment (UTC seconds) of all users' files at `now`, or
// nothing. A missing or unreadable runtime root is logged.
std::optional<int64_t> EarliestWakeMoment(const std::string& runtimeRoot, int64_t now);
