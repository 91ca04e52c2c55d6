#include "sleep_hook/wake_sources.h"
#include "sleep_hook/unique_fd.h"
#include "sleep_hook/wake_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>
#include <utility>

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

// Why a directory could not be opened, for the log.
const char* DirectoryFault(int error) {
    if (error == EXDEV)
        return "on another file system";
    if (error == ELOOP || error == ENOTDIR)
        return "a link or not a directory";
    return std::strerror(error);
}

// Logs a directory that could not be opened; a missing one is no fault.
TUniqueFd Logged(TUniqueFd fd, const std::string& shown, uid_t uid) {
    if (!fd && errno != ENOENT)
        syslog(LOG_WARNING, "ignoring %s (uid %u): %s", shown.c_str(), static_cast<unsigned>(uid),
               DirectoryFault(errno));
    return fd;
}

// Opens a directory below `parent` that is neither a link nor anything but a
// directory.
TUniqueFd OpenDirectory(int parent, const char* name, const std::string& shown, uid_t uid) {
    return Logged(TUniqueFd(::openat(parent, name, DirectoryFlags)), shown, uid);
}

// A user's zornik directory, opened without leaving the file system of the
// user's runtime directory: a user may mount a file system there (FUSE) that
// never answers, and every sleep would wait for it. The path walk refuses
// the mount before anything on it is asked.
TUniqueFd OpenWakeDirectory(int userDir, const std::string& shown, uid_t uid) {
    open_how how{};
    how.flags = DirectoryFlags;
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    TUniqueFd fd(static_cast<int>(::syscall(SYS_openat2, userDir, "zornik", &how, sizeof how)));
    if (!fd && errno == ENOSYS) {
        // A kernel older than openat2 (5.6): the device is compared once opened.
        fd = TUniqueFd(::openat(userDir, "zornik", DirectoryFlags));
        struct stat parent {};
        struct stat opened {};
        if (fd && (::fstat(userDir, &parent) != 0 || ::fstat(fd.Get(), &opened) != 0 ||
                   parent.st_dev != opened.st_dev)) {
            fd = TUniqueFd();
            errno = EXDEV;
        }
    }
    return Logged(std::move(fd), shown, uid);
}

// The moment in <user dir>/zornik/wake, or nothing.
std::optional<int64_t> ReadUserWakeFile(int userDir, uid_t owner, const std::string& shown,
                                        int64_t now, int64_t marginSeconds) {
    TUniqueFd dir = OpenWakeDirectory(userDir, shown + "/zornik", owner);
    if (!dir)
        return std::nullopt;
    const std::string path = shown + "/zornik/wake";
    auto ignore = [&](const char* why) {
        syslog(LOG_WARNING, "ignoring %s (uid %u): %s", path.c_str(), static_cast<unsigned>(owner),
               why);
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
    // Armed, it could fall due while the machine is still going to sleep:
    // the sleep cut short, or the alarm spent before the machine sleeps and
    // every other user's later moment lost with it.
    if (parsed.moment - now < marginSeconds)
        return ignore("due too soon after the sleep begins");
    return parsed.moment;
}

} // namespace

std::optional<TWakeSource> EarliestWakeMoment(const std::string& runtimeRoot, int64_t now,
                                              int64_t marginSeconds) {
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
    std::optional<TWakeSource> earliest;
    while (const dirent* entry = ::readdir(listing)) {
        // Only the users' directories, named by their uid, are looked at.
        if (!AllDigits(entry->d_name))
            continue;
        const std::string shown = runtimeRoot + "/" + entry->d_name;
        // Named by its uid; the owner it really has is what counts below.
        const auto named = static_cast<uid_t>(std::strtoul(entry->d_name, nullptr, 10));
        TUniqueFd userDir = OpenDirectory(root.Get(), entry->d_name, shown, named);
        struct stat user {};
        if (!userDir || ::fstat(userDir.Get(), &user) != 0)
            continue;
        const auto moment = ReadUserWakeFile(userDir.Get(), user.st_uid, shown, now, marginSeconds);
        if (moment && (!earliest || *moment < earliest->moment))
            earliest = TWakeSource{*moment, user.st_uid};
    }
    ::closedir(listing);
    return earliest;
}
