#include "sleep_hook/wake_sources.h"
#include "sleep_hook/unique_fd.h"
#include "sleep_hook/wake_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool AllDigits(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Opens a directory below `parent` that is neither a link nor anything but a
// directory; a missing one is no fault, anything else is logged.
TUniqueFd OpenDirectory(int parent, const char* name, const std::string& shown) {
    TUniqueFd fd(::openat(parent, name, DirectoryFlags));
    if (!fd && errno != ENOENT) {
        const bool notDirectory = errno == ELOOP || errno == ENOTDIR;
        syslog(LOG_WARNING, "ignoring %s: %s", shown.c_str(),
               notDirectory ? "a link or not a directory" : std::strerror(errno));
    }
    return fd;
}

// The moment in <user dir>/zornik/wake, or nothing.
std::optional<int64_t> ReadUserWakeFile(int userDir, uid_t owner, const std::string& shown,
                                        int64_t now) {
    TUniqueFd dir = OpenDirectory(userDir, "zornik", shown + "/zornik");
    if (!dir)
        return std::nullopt;
    const std::string path = shown + "/zornik/wake";
    auto ignore = [&](const char* why) {
        syslog(LOG_WARNING, "ignoring %s: %s", path.c_str(), why);
        return std::nullopt;
    };
    // Judged by its name before it is opened, so that no FIFO or device is
    // ever opened; then the opened file must be that same regular file.
    struct stat named {};
    if (::fstatat(dir.Get(), "wake", &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::nullopt : ignore(std::strerror(errno));
    if (S_ISLNK(named.st_mode))
        return ignore("a symbolic link");
    if (!S_ISREG(named.st_mode))
        return ignore("not a regular file");
    if (named.st_uid != owner)
        return ignore("not owned by the user of its directory");
    TUniqueFd file(
        ::openat(dir.Get(), "wake", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return ignore(std::strerror(errno));
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino || opened.st_uid != owner)
        return ignore("replaced while it was read");
    char buffer[WakeFileMaxBytes + 1];
    size_t length = 0;
    while (length < sizeof buffer) {
        const ssize_t got = ::read(file.Get(), buffer + length, sizeof buffer - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ignore(std::strerror(errno));
        if (got == 0)
            break;
        length += static_cast<size_t>(got);
    }
    const TWakeFile parsed = ParseWakeFile(std::string_view(buffer, length), now);
    if (parsed.verdict != TWakeFileVerdict::Valid)
        return ignore(DescribeWakeFileVerdict(parsed.verdict));
    return parsed.moment;
}

} // namespace

std::optional<int64_t> EarliestWakeMoment(const std::string& runtimeRoot, int64_t now) {
    TUniqueFd root(::open(runtimeRoot.c_str(), DirectoryFlags));
    if (!root) {
        syslog(LOG_WARNING, "cannot open the runtime root %s: %s", runtimeRoot.c_str(),
               std::strerror(errno));
        return std::nullopt;
    }
    // The listing gets a descriptor of its own; `root` stays for openat.
    const int copy = ::dup(root.Get());
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!listing) {
        if (copy >= 0)
            ::close(copy);
        syslog(LOG_WARNING, "cannot list the runtime root %s: %s", runtimeRoot.c_str(),
               std::strerror(errno));
        return std::nullopt;
    }
    std::optional<int64_t> earliest;
    while (const dirent* entry = ::readdir(listing)) {
        // Only the users' directories, named by their uid, are looked at.
        if (!AllDigits(entry->d_name))
            continue;
        const std::string shown = runtimeRoot + "/" + entry->d_name;
        TUniqueFd userDir = OpenDirectory(root.Get(), entry->d_name, shown);
        struct stat user {};
        if (!userDir || ::fstat(userDir.Get(), &user) != 0)
            continue;
        const auto moment = ReadUserWakeFile(userDir.Get(), user.st_uid, shown, now);
        if (moment && (!earliest || *moment < *earliest))
            earliest = moment;
    }
    ::closedir(listing);
    return earliest;
}
