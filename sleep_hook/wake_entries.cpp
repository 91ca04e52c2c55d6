#include "sleep_hook/wake_entries.h"
#include "sleep_hook/wake_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// More entries than any machine has users is not the service's doing.
constexpr int MaxEntries = 65536;

std::optional<uid_t> UidOfName(const char* name) {
    if (!*name || std::strlen(name) > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (value >= static_cast<uid_t>(-1) || (name[0] == '0' && name[1]))
        return std::nullopt;
    return static_cast<uid_t>(value);
}

} // namespace

TUniqueFd OpenWakeServiceDirectory(const std::string& path, std::string* fault) {
    TUniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        if (errno == ENOENT) {
            syslog(LOG_INFO, "the wake service is not running (no %s): no wake moment handed over",
                   path.c_str());
            return dir;
        }
        syslog(LOG_ERR, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        if (fault)
            *fault = "cannot open the wake service's directory";
        return dir;
    }
    struct stat st {};
    if (::fstat(dir.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0) {
        syslog(LOG_ERR, "not using %s: not a directory closed to all but its owner", path.c_str());
        if (fault)
            *fault = "the wake service's directory is open to others";
        return TUniqueFd();
    }
    return dir;
}

std::optional<TWakeSource> EarliestWakeEntry(int dir, int64_t now) {
    struct stat dirStat {};
    if (dir < 0 || ::fstat(dir, &dirStat) != 0)
        return std::nullopt;
    // A listing of its own: the descriptor given stays at its place.
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return std::nullopt;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return std::nullopt;
    }
    std::optional<TWakeSource> earliest;
    int seen = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const auto uid = UidOfName(entry->d_name);
        // "last-sleep", the service's temporary names, "." and "..".
        if (!uid)
            continue;
        if (++seen > MaxEntries)
            break;
        TUniqueFd fd(::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != dirStat.st_uid) {
            syslog(LOG_WARNING, "passed over the entry of uid %u: not a file of the service's",
                   static_cast<unsigned>(*uid));
            continue;
        }
        char text[WakeFileMaxBytes + 2];
        const ssize_t got = ::read(fd.Get(), text, sizeof text);
        if (got < 0)
            continue;
        const TWakeFile parsed = ParseWakeFile({text, static_cast<size_t>(got)}, now);
        if (parsed.verdict != TWakeFileVerdict::Valid) {
            // A moment gone by is what a program leaves while the machine is up.
            if (parsed.verdict != TWakeFileVerdict::Past)
                syslog(LOG_WARNING, "passed over the entry of uid %u: %s",
                       static_cast<unsigned>(*uid), DescribeWakeFileVerdict(parsed.verdict));
            continue;
        }
        if (!earliest || parsed.moment < earliest->moment)
            earliest = TWakeSource{parsed.moment, *uid};
    }
    ::closedir(listing);
    return earliest;
}
