#pragma once
// The hook's own directory under /run, where it keeps what it set for the
// run after the sleep. The package makes it at boot
// (tmpfiles.d), root's and closed to listing: no one else can hold its lock
// through getdents, so nothing the hook creates, renames or removes there
// can be made to wait on a user.

#include "sleep_hook/unique_fd.h"

#include <string>

// The directory's name under /run and what tmpfiles.d makes it with.
constexpr const char* PrivateDirectoryPath = "/run/zornik-sleep-hook";

// `path` opened as a directory, accepted only where it is one (not a link)
// owned by this process's user and writable by no group or other: else
// nothing (logged).
TUniqueFd OpenPrivateDirectory(const std::string& path);
