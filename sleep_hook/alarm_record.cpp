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

constexpr const char* RecordName = "alarm";
constexpr const char* TemporaryName = ".alarm.new";

} // namespace

std::optional<TAlarmRecord> ReadAlarmRecord(int dir) {
    TUniqueFd fd(::openat(dir, RecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT)
            syslog(LOG_ERR, "cannot open the record %s: %s", RecordName, std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    char text[96] = {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::read(fd.Get(), text, sizeof text - 1) <= 0) {
        syslog(LOG_ERR, "ignoring the record %s: not one of this hook's", RecordName);
        return std::nullopt;
    }
    char rtc[16] = {};
    TAlarmRecord record{};
    if (std::sscanf(text, "%15s %" SCNd64 " %" SCNd64, rtc, &record.alarm, &record.previous) != 3 ||
        !IsRtcName(rtc)) {
        syslog(LOG_ERR, "ignoring the record %s: unexpected contents", RecordName);
        return std::nullopt;
    }
    record.rtc = rtc;
    return record;
}

bool WriteAlarmRecord(int dir, const TAlarmRecord& record) {
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%s %" PRId64 " %" PRId64 "\n",
                                     record.rtc.c_str(), record.alarm, record.previous);
    ::unlinkat(dir, TemporaryName, 0);
    TUniqueFd fd(
        ::openat(dir, TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const bool written = fd && ::write(fd.Get(), text, static_cast<size_t>(length)) == length &&
                         ::renameat(dir, TemporaryName, dir, RecordName) == 0;
    if (!written) {
        syslog(LOG_ERR, "cannot write the record %s: %s", RecordName, std::strerror(errno));
        ::unlinkat(dir, TemporaryName, 0);
    }
    return written;
}

void RemoveAlarmRecord(int dir) {
    if (::unlinkat(dir, RecordName, 0) != 0 && errno != ENOENT)
        syslog(LOG_ERR, "cannot remove the record %s: %s", RecordName, std::strerror(errno));
}
