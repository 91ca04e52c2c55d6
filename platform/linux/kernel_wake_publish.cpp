#include "platform/linux/kernel_wake_publish.h"
#include "wake_service/client.h"
#include "wake_service/protocol.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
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

    static TWakeRegistry& Instance() {
        // Never destroyed: timers may be withdrawn while the process ends.
        static TWakeRegistry* registry = new TWakeRegistry;
        return *registry;
    }

private:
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
        // A moment gone by wakes no one; the service would refuse it.
        wanted_ = earliest && *earliest > now ? *earliest : 0;
        Sync();
        if (wanted_ && !watcher_) {
            watcher_ = true;
            std::thread([this] { Watch(); }).detach();
        }
    }

    // Makes the service hold what is wanted: the connection made or dropped
    // and the moment handed over where it differs from what was sent.
    void Sync() {
        if (fd_ >= 0 && !WakeConnectionAlive(fd_))
            Drop();
        if (!wanted_) {
            // Closing the connection withdraws its moment.
            Drop();
            return;
        }
        if (fd_ < 0) {
            fd_ = ConnectWakeService(WakeServiceSocket());
            sent_ = 0;
        }
        if (fd_ >= 0 && sent_ != wanted_) {
            if (HandWakeMoment(fd_, wanted_))
                sent_ = wanted_;
            else
                Drop();
        }
    }

    void Drop() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        sent_ = 0;
    }

    // A service restarted or started late gets the moment again.
    void Watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait_for(lock, std::chrono::seconds(2));
            if (wanted_)
                Sync();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<const void*, TArmed> timers_;
    int64_t wanted_ = 0; // the earliest moment; 0: none
    int64_t sent_ = 0;   // what the connection holds
    int fd_ = -1;
    bool watcher_ = false;
};

} // namespace

bool SleepHookInstalled(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::string WakeServiceSocket() {
#if ZORNIK_TEST_OVERRIDES
    if (const char* value = std::getenv("ZORNIK_WAKE_SOCKET"); value && *value)
        return value;
#endif
    return WakeServiceSocketPath;
}

bool WakeServiceReachable() {
    return WakeServiceAnswers(WakeServiceSocket());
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
