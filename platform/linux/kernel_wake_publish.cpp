#include "platform/linux/kernel_wake_publish.h"

#include <cerrno>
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

struct TArmed {
    int64_t due;     // UTC seconds
    int64_t periodS; // 0: once
};

class TWakeRegistry {
public:
    void Set(const void* timer, const TArmed& armed) {
        std::lock_guard lock(mutex_);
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
        timers_.clear();
        Refresh();
    }

private:
    // Writes the earliest moment, or removes the file when there is none. The
    // file's place is looked up when it is first written and kept until it
    // is removed.
    void Refresh() {
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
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
            if (!path_.empty())
                ::unlink(path_.c_str());
            path_.clear();
            published_.reset();
        }
    }

    bool WriteFile(int64_t moment) {
        if (path_.empty()) {
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            if (!runtime || runtime[0] != '/')
                return false;
            directory_ = std::string(runtime) + "/zornik";
            // Only its user may look into it, like the runtime directory.
            if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
            path_ = directory_ + "/wake";
            if (!atExit_)
                atExit_ = std::atexit([] { Instance().Clear(); }) == 0;
        }
        // Written whole under another name, then renamed: the sleep hook
        // never sees half a line.
        std::string temporary = directory_ + "/.wake.XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[32];
        const int length =
            std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(moment));
        const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
        ::close(fd);
        if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
            ::unlink(temporary.c_str());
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
    std::string directory_;
    std::string path_;
    bool atExit_ = false;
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
