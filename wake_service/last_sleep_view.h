#pragma once
// The caller's part of the sleep hook's last record: what that sleep did for
// this user and nothing that tells whose alarm was set or when, unless it
// was the caller's. The record names the uid whose moment it armed; a caller
// of another uid learns only that the clock was set for someone else's
// earlier wake-up (result=other).

#include <string>
#include <sys/types.h>

// `record` is the hook's text (key=value lines); the answer is the same form.
std::string LastSleepFor(const std::string& record, uid_t caller);
