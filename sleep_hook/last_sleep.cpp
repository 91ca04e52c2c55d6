#include "sleep_hook/last_sleep.h"
#include "sleep_hook/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr const char* FileName = "last-sleep";
constexpr const char* TemporaryName = ".last-sleep.new";

std::string Utc(int64_t seconds) {
    const time_t moment = static_cast<time_t>(seconds);
    std::tm parts{};
    char text[32];
    if (!::gmtime_r(&moment, &parts) ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0)
        return "";
    return text;
}

const char* ResultName(TSleepResult result) {
    switch (result) {
    case TSleepResult::Armed:
        return "armed";
    case TSleepResult::Kept:
        return "kept";
    case TSleepResult::None:
        return "none";
    case TSleepResult::Failed:
        break;
    }
    return "failed";
}

// A value stays on its line whatever it holds.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

std::string FormatLastSleep(const TLastSleep& last) {
    return "when=" + Utc(last.when) + "\nkind=" + OneLine(last.kind) +
           "\nclock=" + OneLine(last.clock) + "\nresult=" + ResultName(last.result) +
           "\nmoment=" + (last.moment ? Utc(last.moment) : "") +
           "\nuid=" + (last.uid ? std::to_string(*last.uid) : "") +
           "\nreason=" + OneLine(last.reason) + "\n";
}

bool WriteLastSleep(int dir, const TLastSleep& last) {
    const std::string text = FormatLastSleep(last);
    ::unlinkat(dir, TemporaryName, 0);
    TUniqueFd fd(
        ::openat(dir, TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    // Readable by the service, whatever the umask the hook was started with;
    // the directory keeps everyone else out.
    const bool written =
        fd && ::fchmod(fd.Get(), 0644) == 0 &&
        ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::renameat(dir, TemporaryName, dir, FileName) == 0;
    if (!written) {
        syslog(LOG_ERR, "cannot write %s: %s", FileName, std::strerror(errno));
        ::unlinkat(dir, TemporaryName, 0);
    }
    return written;
}
