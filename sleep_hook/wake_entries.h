#pragma once
// The wake moments the package's wake service holds for users, one entry a
// uid in the service's own directory (/run/zornik-wake/<uid>, one decimal
// line of UTC seconds). No user can list, write or hold that directory: it
// lies in /run, which only root writes in, and it is closed to all but its
// owner. So the hook reads it in its own process, with no deadline and no
// child: nothing in it can make the hook wait.

#include "sleep_hook/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

struct TWakeSource {
    int64_t moment; // UTC seconds since 1970
    uid_t uid;      // the user whose program handed it to the service
};

// Where the installed service keeps the moments (its RuntimeDirectory=).
constexpr const char* WakeServiceDirectoryPath = "/run/zornik-wake";

// The service's directory, opened only where it is a directory (not a link)
// closed to group and others; else nothing. Missing (no service running,
// hence no moment) is no fault; anything else is logged and said in `fault`.
TUniqueFd OpenWakeServiceDirectory(const std::string& path, std::string* fault = nullptr);

// The earliest valid moment after `now` (UTC seconds) among the entries of
// the directory `dir` (a descriptor from OpenWakeServiceDirectory), or
// nothing. Only regular files named by a uid and owned by the directory's
// owner are read; anything else there is passed over with one log line.
std::optional<TWakeSource> EarliestWakeEntry(int dir, int64_t now);
