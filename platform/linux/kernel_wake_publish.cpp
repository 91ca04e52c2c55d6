#include "platform/linux/kernel_wake_publish.h"
#include "platform/kernel/wake_facts.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_RUNTIME_DIR/zornik, made if missing, or -1. Another user who could
// write in it could replace the moment: it must be a directory of this
// process's user, not a link, and open to no one else. Its mode is mended
// where it is this user's; anything else publishes nothing.
int OpenWakeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return -1;
    const int parent = ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return -1;
    ::mkdirat(parent, "zornik", 0700);
    const int dir = ::openat(parent, "zornik", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    if (dir < 0)
        return -1;
    struct stat st {};
    if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid() ||
        ((st.st_mode & 07777) != 0700 && ::fchmod(dir, 0700) != 0)) {
        ::close(dir);
        return -1;
    }
    return dir;
}

struct TArmed {
    int64_t due;     // UTC seconds
    int64_t periodS; // 0: once
};

class TWakeRegistry {
public:
    void Set(const void* timer, const TArmed& armed) {
        std::lock_guard lock(mutex_);
        AdoptOthers();
        timers_[timer] = armed;
        Refresh();
    }
    void Expired(const void* timer) {
        std::lock_guard lock(mutex_);
        const auto found = timers_.find(timer);
        if (found == timers_.end())
            return;
        if (found->second.periodS == 0)
            timers_.erase(found);
        Refresh();
    }
    void Erase(const void* timer) {
        std::lock_guard lock(mutex_);
        if (timers_.erase(timer))
            Refresh();
    }
    // At the process's end: a moment no timer of a running process backs
    // would wake the machine for nothing.
    void Clear() {
        std::lock_guard lock(mutex_);
        // Another process's moment is that process's to withdraw.
        const auto others = timers_.find(&others_);
        if (others != timers_.end()) {
            const TArmed kept = others->second;
            timers_.clear();
            timers_[&others_] = kept;
        } else {
            timers_.clear();
        }
        Refresh();
    }

    void KeepOthers() {
        std::lock_guard lock(mutex_);
        keepOthers_ = true;
    }

private:
    // Reads, once, the moment another process of this user has published,
    // and keeps it as if it were one of this process's timers.
    void AdoptOthers() {
        if (!keepOthers_ || adopted_)
            return;
        adopted_ = true;
        const int dir = OpenWakeDirectory();
        if (dir < 0)
            return;
        const int fd = ::openat(dir, "wake", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        if (fd < 0)
            return;
        char text[32] = {};
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        char* end = nullptr;
        const long long moment = got > 0 ? std::strtoll(text, &end, 10) : 0;
        if (moment > static_cast<long long>(std::time(nullptr)) && end && (*end == '\n' || !*end)) {
            timers_[&others_] = {moment, 0};
            // What the other process wrote is in the file already.
            published_ = moment;
        }
    }

    // Writes the earliest moment, or removes the file when there is none. The
    // directory is opened when the file is first written and kept until the
    // file is removed.
    void Refresh() {
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        if (const auto others = timers_.find(&others_);
            others != timers_.end() && others->second.due <= now)
            timers_.erase(others);
        std::optional<int64_t> earliest;
        for (const auto& [timer, armed] : timers_) {
            int64_t next = armed.due;
            // A periodic timer's next expiry after a past first one.
            if (armed.periodS > 0 && next <= now)
                next += ((now - next) / armed.periodS + 1) * armed.periodS;
            if (!earliest || next < *earliest)
                earliest = next;
        }
        if (earliest == published_)
            return;
        if (earliest) {
            if (WriteFile(*earliest))
                published_ = earliest;
        } else {
            if (directory_ >= 0) {
                ::unlinkat(directory_, "wake", 0);
                ::close(directory_);
            }
            directory_ = -1;
            published_.reset();
        }
    }

    bool WriteFile(int64_t moment) {
        if (directory_ < 0) {
            directory_ = OpenWakeDirectory();
            if (directory_ < 0)
                return false;
            if (!atExit_)
                atExit_ = std::atexit([] { Instance().Clear(); }) == 0;
        }
        // Written whole under another name, then renamed: the sleep hook
        // never sees half a line. No one else may write in the directory, so
        // a fixed name cannot be taken by another.
        const std::string temporary = ".wake." + std::to_string(::getpid());
        ::unlinkat(directory_, temporary.c_str(), 0);
        const int fd = ::openat(directory_, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        char text[32];
        const int length =
            std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(moment));
        const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
        ::close(fd);
        if (!written || ::renameat(directory_, temporary.c_str(), directory_, "wake") != 0) {
            ::unlinkat(directory_, temporary.c_str(), 0);
            return false;
        }
        return true;
    }

public:
    static TWakeRegistry& Instance() {
        // Never destroyed: timers may be withdrawn while the process ends.
        static TWakeRegistry* registry = new TWakeRegistry;
        return *registry;
    }

private:
    std::mutex mutex_;
    std::map<const void*, TArmed> timers_;
    std::optional<int64_t> published_;
    int directory_ = -1; // $XDG_RUNTIME_DIR/zornik while the file exists
    bool atExit_ = false;
    bool keepOthers_ = false;
    bool adopted_ = false;
    char others_ = 0; // the key of another process's moment
};

} // namespace

bool SleepHookInstalled(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

void PublishWakeMoment(const void* timer, int64_t dueUtcSeconds, uint32_t periodMs) {
    TWakeRegistry::Instance().Set(timer, {dueUtcSeconds, (int64_t{periodMs} + 999) / 1000});
}

void WakeMomentExpired(const void* timer) {
    TWakeRegistry::Instance().Expired(timer);
}

void WithdrawWakeMoment(const void* timer) {
    TWakeRegistry::Instance().Erase(timer);
}

bool WakeDirectoryUsable() {
    const int dir = OpenWakeDirectory();
    if (dir < 0)
        return false;
    ::close(dir);
    return true;
}

bool PublishedWhereHookLooks(const char* runtimeRoot) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return false;
    const std::string looked = std::string(runtimeRoot) + "/" + std::to_string(::geteuid());
    struct stat published {};
    struct stat seen {};
    return ::stat(runtime, &published) == 0 && ::stat(looked.c_str(), &seen) == 0 &&
           published.st_dev == seen.st_dev && published.st_ino == seen.st_ino;
}

void KeepOthersWakeMoment() {
    TWakeRegistry::Instance().KeepOthers();
}
