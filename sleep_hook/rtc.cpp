#include "sleep_hook/rtc.h"
#include "sleep_hook/sysfs_text.h"
#include "sleep_hook/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

TRtc::TRtc(const std::string& sysfsRoot, const std::string& name)
    : name_(name), dir_(sysfsRoot + "/class/rtc/" + name) {}

std::optional<int64_t> TRtc::WakeAlarm() const {
    const std::string path = dir_ + "/wakealarm";
    const auto text = ReadAttribute(path);
    if (!text) {
        syslog(LOG_ERR, "cannot read %s: %s", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    if (text->empty())
        return 0;
    const auto value = ParseCount(*text);
    if (!value)
        syslog(LOG_ERR, "cannot read %s: unexpected contents", path.c_str());
    return value;
}

int TRtc::SetWakeAlarm(int64_t moment) const {
    const std::string path = dir_ + "/wakealarm";
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(moment));
    TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    ssize_t written = -1;
    if (fd) {
        do
            written = ::write(fd.Get(), text, static_cast<size_t>(length));
        while (written < 0 && errno == EINTR);
    }
    if (written != length) {
        const int error = written < 0 ? errno : EIO;
        syslog(LOG_ERR, "cannot write %lld to %s: %s", static_cast<long long>(moment), path.c_str(),
               written < 0 ? std::strerror(error) : "short write");
        return error;
    }
    return 0;
}

std::optional<int64_t> TRtc::SinceEpoch() const {
    const auto text = ReadAttribute(dir_ + "/since_epoch");
    return text ? ParseCount(*text) : std::nullopt;
}
