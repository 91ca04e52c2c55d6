#include "sleep_hook/alarm_record.h"
#include "sleep_hook/rtc.h"
#include "sleep_hook/unique_fd.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr const char* RecordName = "zornik-sleep-hook";
constexpr const char* TemporaryName = ".zornik-sleep-hook.new";

TUniqueFd OpenDirectory(const std::string& directory) {
    TUniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        syslog(LOG_ERR, "cannot open %s: %s", directory.c_str(), std::strerror(errno));
    return fd;
}

} // namespace

std::optional<TAlarmRecord> ReadAlarmRecord(const std::string& directory) {
    TUniqueFd dir = OpenDirectory(directory);
    if (!dir)
        return std::nullopt;
    TUniqueFd fd(::openat(dir.Get(), RecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT)
            syslog(LOG_ERR, "cannot open %s/%s: %s", directory.c_str(), RecordName,
                   std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    char text[96] = {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::read(fd.Get(), text, sizeof text - 1) <= 0) {
        syslog(LOG_ERR, "ignoring %s/%s: not a record of this hook", directory.c_str(), RecordName);
        return std::nullopt;
    }
    char rtc[16] = {};
    TAlarmRecord record{};
    if (std::sscanf(text, "%15s %" SCNd64 " %" SCNd64, rtc, &record.alarm, &record.previous) != 3 ||
        !IsRtcName(rtc)) {
        syslog(LOG_ERR, "ignoring %s/%s: unexpected contents", directory.c_str(), RecordName);
        return std::nullopt;
    }
    record.rtc = rtc;
    return record;
}

bool WriteAlarmRecord(const std::string& directory, const TAlarmRecord& record) {
    TUniqueFd dir = OpenDirectory(directory);
    if (!dir)
        return false;
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%s %" PRId64 " %" PRId64 "\n",
                                     record.rtc.c_str(), record.alarm, record.previous);
    ::unlinkat(dir.Get(), TemporaryName, 0);
    TUniqueFd fd(::openat(dir.Get(), TemporaryName,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const bool written = fd && ::write(fd.Get(), text, static_cast<size_t>(length)) == length &&
                         ::renameat(dir.Get(), TemporaryName, dir.Get(), RecordName) == 0;
    if (!written) {
        syslog(LOG_ERR, "cannot write %s/%s: %s", directory.c_str(), RecordName,
               std::strerror(errno));
        ::unlinkat(dir.Get(), TemporaryName, 0);
    }
    return written;
}

void RemoveAlarmRecord(const std::string& directory) {
    TUniqueFd dir = OpenDirectory(directory);
    if (dir && ::unlinkat(dir.Get(), RecordName, 0) != 0 && errno != ENOENT)
        syslog(LOG_ERR, "cannot remove %s/%s: %s", directory.c_str(), RecordName,
               std::strerror(errno));
}
