// The Linux power back end: systemd-logind (or elogind) on the system D-Bus.
//
// Every request opens its own bus connection, so requests from the main
// thread and from the scheduler's worker never share an sd_bus. The system
// bus address comes from sd_bus_open_system, which honours
// DBUS_SYSTEM_BUS_ADDRESS. Without logind every request fails: nothing here
// touches /sys/power or calls reboot(2).
//
// logind answers Suspend and Hibernate as soon as the request is queued. A
// standby or hibernation request here returns, as SetSystemPowerState does,
// only once the machine is back: it follows logind's PrepareForSleep signal,
// true as the sleep begins and false after the resume, and the result of the
// systemd job that carried the sleep out.

#include "platform/linux/kernel_wake_facts.h"
#include "platform/linux/logind_power.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

class TBus {
public:
    TBus() {
        if (sd_bus_open_system(&bus_) < 0)
            bus_ = nullptr;
    }
    ~TBus() {
        if (bus_)
            sd_bus_flush_close_unref(bus_);
    }
    TBus(const TBus&) = delete;
    TBus& operator=(const TBus&) = delete;

    explicit operator bool() const { return bus_ != nullptr; }
    sd_bus* get() const { return bus_; }

private:
    sd_bus* bus_ = nullptr;
};

class TError {
public:
    ~TError() { sd_bus_error_free(&error_); }
    sd_bus_error* get() { return &error_; }

private:
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

class TMessage {
public:
    ~TMessage() { sd_bus_message_unref(message_); }
    sd_bus_message** out() { return &message_; }
    sd_bus_message* get() const { return message_; }

private:
    sd_bus_message* message_ = nullptr;
};

bool NameKnown(sd_bus* bus, const char* name) {
    TError error;
    TMessage reply;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", error.get(), reply.out(), "s",
                           name) >= 0 &&
        sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned)
        return true;

    // elogind may be started on demand by the bus.
    TError error2;
    TMessage names;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListActivatableNames", error2.get(),
                           names.out(), "") < 0)
        return false;
    if (sd_bus_message_enter_container(names.get(), 'a', "s") < 0)
        return false;
    const char* each = nullptr;
    while (sd_bus_message_read(names.get(), "s", &each) > 0)
        if (std::strcmp(each, name) == 0)
            return true;
    return false;
}

// The answer of Manager.Can<What>: "yes", "no", "challenge", "na", ...
std::optional<std::string> CanAnswer(sd_bus* bus, const char* method) {
    TError error;
    TMessage reply;
    const char* answer = nullptr;
    if (sd_bus_call_method(bus, kLogin, kManagerPath, kManager, method, error.get(), reply.out(),
                           "") < 0 ||
        sd_bus_message_read(reply.get(), "s", &answer) < 0 || !answer)
        return std::nullopt;
    return std::string(answer);
}

bool ListContains(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        const auto colon = list.find(':');
        if (list.substr(0, colon) == item)
            return true;
        if (colon == std::string_view::npos)
            break;
        list.remove_prefix(colon + 1);
    }
    return false;
}

// True when some program holds a "block" (or "block-weak") inhibitor for
// `what` ("sleep", "shutdown"). Also true when logind cannot say, so a polite request that
// cannot be checked is not made.
bool BlockInhibited(sd_bus* bus, const char* what) {
    TError error;
    TMessage reply;
    if (sd_bus_call_method(bus, kLogin, kManagerPath, kManager, "ListInhibitors", error.get(),
                           reply.out(), "") < 0)
        return true;
    if (sd_bus_message_enter_container(reply.get(), 'a', "(ssssuu)") < 0)
        return true;
    const char *whatList = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    uint32_t uid = 0, pid = 0;
    int r;
    while ((r = sd_bus_message_read(reply.get(), "(ssssuu)", &whatList, &who, &why, &mode, &uid,
                                    &pid)) > 0)
        if ((std::strcmp(mode, "block") == 0 || std::strcmp(mode, "block-weak") == 0) &&
            ListContains(whatList, what))
            return true;
    return r < 0;
}

// The object path in the reply of a Manager call, if the call succeeded.
std::optional<std::string> PathReply(sd_bus_message* reply, int callResult) {
    const char* object = nullptr;
    if (callResult < 0 || sd_bus_message_read(reply, "o", &object) < 0 || !object)
        return std::nullopt;
    return std::string(object);
}

std::optional<std::string> SessionByPid(sd_bus* bus, uint32_t pid) {
    TError error;
    TMessage reply;
    const int r = sd_bus_call_method(bus, kLogin, kManagerPath, kManager, "GetSessionByPID",
                                     error.get(), reply.out(), "u", pid);
    return PathReply(reply.get(), r);
}

std::optional<std::string> SessionById(sd_bus* bus, const char* id) {
    TError error;
    TMessage reply;
    const int r = sd_bus_call_method(bus, kLogin, kManagerPath, kManager, "GetSession", error.get(),
                                     reply.out(), "s", id);
    return PathReply(reply.get(), r);
}

std::optional<uint32_t> SessionUid(sd_bus* bus, const std::string& path) {
    TError error;
    TMessage reply;
    uint32_t uid = 0;
    const char* userPath = nullptr;
    if (sd_bus_get_property(bus, kLogin, path.c_str(), kSession, "User", error.get(), reply.out(),
                            "(uo)") < 0 ||
        sd_bus_message_read(reply.get(), "(uo)", &uid, &userPath) < 0)
        return std::nullopt;
    return uid;
}

// The logind session this process runs in, as an object that exists. The
// session of our own pid first; failing that, the one XDG_SESSION_ID names,
// accepted only when it belongs to our own user, so a stray environment
// variable cannot end somebody else's session.
std::optional<std::string> OwnSession(sd_bus* bus) {
    if (auto path = SessionByPid(bus, static_cast<uint32_t>(getpid()));
        path && SessionUid(bus, *path))
        return path;
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id)
        return std::nullopt;
    auto path = SessionById(bus, id);
    if (!path)
        return std::nullopt;
    const auto uid = SessionUid(bus, *path);
    if (!uid || *uid != static_cast<uint32_t>(getuid()))
        return std::nullopt;
    return path;
}

bool CallManager(sd_bus* bus, const char* method) {
    TError error;
    // interactive = false: never wait for an authentication dialogue.
    const int r = sd_bus_call_method(bus, kLogin, kManagerPath, kManager, method, error.get(),
                                     nullptr, "b", 0);
    if (r < 0)
        LastPowerError() = error.get()->message ? error.get()->message : std::strerror(-r);
    return r >= 0;
}

class TSlot {
public:
    ~TSlot() { sd_bus_slot_unref(slot_); }
    sd_bus_slot** out() { return &slot_; }

private:
    sd_bus_slot* slot_ = nullptr;
};

struct TSleepBounds {
    std::chrono::milliseconds start;
    std::chrono::milliseconds sleep;
};

constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kBusDriver = "org.freedesktop.DBus";

struct TSleepProgress {
    bool began = false;
    bool resumed = false;
    bool logindGone = false;
    bool jobFailed = false;
    // The unique names that own logind's and systemd's names now: on the
    // system bus anyone may send a signal straight to this connection, so a
    // signal counts only from the owner of the name it stands for.
    std::string logindOwner;
    std::string systemdOwner;
};

bool SentBy(sd_bus_message* message, const std::string& owner) {
    const char* sender = sd_bus_message_get_sender(message);
    return !owner.empty() && sender && owner == sender;
}

// The unique name that owns `name` now, or "" when none does.
std::string NameOwner(sd_bus* bus, const char* name) {
    TError error;
    TMessage reply;
    const char* owner = nullptr;
    if (sd_bus_call_method(bus, kBusDriver, "/org/freedesktop/DBus", kBusDriver, "GetNameOwner",
                           error.get(), reply.out(), "s", name) < 0 ||
        sd_bus_message_read(reply.get(), "s", &owner) < 0 || !owner)
        return {};
    return owner;
}

int OnPrepareForSleep(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& progress = *static_cast<TSleepProgress*>(data);
    int starting = 0;
    if (!SentBy(message, progress.logindOwner) || sd_bus_message_read(message, "b", &starting) < 0)
        return 0;
    if (starting)
        progress.began = true;
    else if (progress.began)
        progress.resumed = true;
    return 0;
}

// The targets logind starts for a sleep.
bool IsSleepTarget(const char* unit) {
    for (const char* target : {"suspend.target", "hibernate.target", "hybrid-sleep.target",
                               "suspend-then-hibernate.target"})
        if (std::strcmp(unit, target) == 0)
            return true;
    return false;
}

// systemd's end of the sleep's job: logind sends PrepareForSleep(false) after
// it whatever the result, so a sleep that failed (the kernel refused, a
// device would not suspend) is told apart only here.
int OnJobRemoved(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& progress = *static_cast<TSleepProgress*>(data);
    uint32_t id = 0;
    const char *job = nullptr, *unit = nullptr, *result = nullptr;
    if (progress.began && SentBy(message, progress.systemdOwner) &&
        sd_bus_message_read(message, "uoss", &id, &job, &unit, &result) >= 0 &&
        IsSleepTarget(unit) && std::strcmp(result, "done") != 0)
        progress.jobFailed = true;
    return 0;
}

// Only the bus itself tells who owns a name: its messages carry its own name
// as the sender, which no connection can take.
int OnNameOwnerChanged(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& progress = *static_cast<TSleepProgress*>(data);
    const char* sender = sd_bus_message_get_sender(message);
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    if (!sender || std::strcmp(sender, kBusDriver) != 0 ||
        sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0)
        return 0;
    if (std::strcmp(name, kLogin) == 0) {
        progress.logindOwner = newOwner;
        if (*newOwner == '\0')
            progress.logindGone = true;
    } else if (std::strcmp(name, kSystemd) == 0) {
        progress.systemdOwner = newOwner;
    }
    return 0;
}

// Asks logind for `method` (Suspend or Hibernate) and waits on this thread:
// true after the resume; false when logind refuses, when the sleep has not
// begun within `bounds.start` or has not ended within `bounds.sleep` of its
// beginning, when its job failed, or when logind or the bus goes away.
bool SleepAndWait(sd_bus* bus, const char* method, const TSleepBounds& bounds) {
    TSleepProgress progress;
    TSlot match, ownerMatch, jobMatch;
    // Subscribed before the request, so no signal can be missed.
    // The owners are asked after the subscription to their changes: a
    // change after the answer arrives as a signal, in order.
    if (sd_bus_match_signal(bus, match.out(), kLogin, kManagerPath, kManager, "PrepareForSleep",
                            OnPrepareForSleep, &progress) < 0 ||
        sd_bus_match_signal(bus, ownerMatch.out(), kBusDriver, "/org/freedesktop/DBus", kBusDriver,
                            "NameOwnerChanged", OnNameOwnerChanged, &progress) < 0 ||
        sd_bus_match_signal(bus, jobMatch.out(), kSystemd, "/org/freedesktop/systemd1",
                            "org.freedesktop.systemd1.Manager", "JobRemoved", OnJobRemoved,
                            &progress) < 0)
        return false;
    progress.logindOwner = NameOwner(bus, kLogin);
    progress.systemdOwner = NameOwner(bus, kSystemd);
    LastPowerError().clear();
    if (!CallManager(bus, method))
        return false;
    // The steady clock stands still while the machine sleeps: the bound on
    // the sleep counts only the time awake, going down and coming back.
    auto deadline = std::chrono::steady_clock::now() + bounds.start;
    bool sleepBounded = false;
    while (!progress.resumed) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0 || progress.logindGone || progress.jobFailed) {
            LastPowerError() =
                progress.jobFailed ? "the sleep's job failed" : "logind left the system bus";
            return false;
        }
        if (progress.began && !sleepBounded) {
            deadline = std::chrono::steady_clock::now() + bounds.sleep;
            sleepBounded = true;
        }
        if (processed > 0)
            continue;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            LastPowerError() = progress.began ? "the sleep did not end in time"
                                              : "the sleep did not begin in time";
            return false;
        }
        if (sd_bus_wait(bus, static_cast<uint64_t>(
                                 std::chrono::ceil<std::chrono::microseconds>(left).count())) < 0)
            return false;
    }
    if (progress.jobFailed)
        LastPowerError() = "the sleep's job failed";
    return !progress.jobFailed;
}

bool TerminateSession(sd_bus* bus, const std::string& path) {
    TError error;
    const int r = sd_bus_call_method(bus, kLogin, path.c_str(), kSession, "Terminate", error.get(),
                                     nullptr, "");
    if (r < 0)
        LastPowerError() = error.get()->message ? error.get()->message : std::strerror(-r);
    return r >= 0;
}

// Said when a block inhibitor holds the request off.
constexpr const char* kHeldOff =
    "another program holds it off for now (systemd-inhibit --list shows which)";

// Carries out `action` over a fresh connection.
bool Act(TPowerAction action, bool force, const TSleepBounds& sleepBounds) {
    TBus bus;
    if (!bus) {
        LastPowerError() = "no system bus";
        return false;
    }
    switch (action) {
    case TPowerAction::Suspend:
    case TPowerAction::Hibernate:
        if (!force && BlockInhibited(bus.get(), "sleep")) {
            LastPowerError() = kHeldOff;
            return false;
        }
        return SleepAndWait(bus.get(), action == TPowerAction::Suspend ? "Suspend" : "Hibernate",
                            sleepBounds);
    case TPowerAction::PowerOff:
    case TPowerAction::Shutdown:
    case TPowerAction::Reboot:
        if (!force && BlockInhibited(bus.get(), "shutdown")) {
            LastPowerError() = kHeldOff;
            return false;
        }
        return CallManager(bus.get(), action == TPowerAction::Reboot ? "Reboot" : "PowerOff");
    case TPowerAction::LogOff: {
        const auto session = OwnSession(bus.get());
        if (!session) {
            LastPowerError() = "logind knows no session of this user for this program";
            return false;
        }
        return TerminateSession(bus.get(), *session);
    }
    }
    return false;
}

bool CanAllows(const std::optional<std::string>& answer) {
    return answer && *answer != "no" && *answer != "na";
}

// Whether a Can… answer lets a request made without interaction through,
// noting in `capabilities` why not.
bool Usable(const std::string& answer, TPwrCapabilities& capabilities) {
    if (answer == "challenge")
        capabilities.PasswordAsked = true;
    else if (answer == "no")
        capabilities.NotPermitted = true;
    return answer == "yes";
}

// Whether logind's answer to `method` lets the request through; if not,
// its answer is the reason.
bool Allowed(sd_bus* bus, const char* method) {
    const auto answer = CanAnswer(bus, method);
    if (CanAllows(answer))
        return true;
    const std::string said = !answer           ? "logind does not answer"
                             : *answer == "no" ? "logind does not allow it to this user"
                             : *answer == "na" ? "logind says this computer cannot do it"
                                               : "logind answers “" + *answer + "”";
    LastPowerError() = said + " (" + method + ")";
    return false;
}

class TLogindPower final : public TPowerBackend {
public:
    explicit TLogindPower(const TSleepBounds& sleepBounds) : sleepBounds_(sleepBounds) {}

    bool IsNtFamily() override {
        TBus bus;
        return bus && NameKnown(bus.get(), kLogin);
    }

    bool EnableShutdownPrivilege(TPowerAction action) override {
        TBus bus;
        if (!bus) {
            LastPowerError() = "no system bus";
            return false;
        }
        switch (action) {
        case TPowerAction::PowerOff:
        case TPowerAction::Shutdown:
            return Allowed(bus.get(), "CanPowerOff");
        case TPowerAction::Reboot:
            return Allowed(bus.get(), "CanReboot");
        case TPowerAction::Suspend:
            return Allowed(bus.get(), "CanSuspend");
        case TPowerAction::Hibernate:
            return Allowed(bus.get(), "CanHibernate");
        case TPowerAction::LogOff:
            if (OwnSession(bus.get()))
                return true;
            LastPowerError() = "logind knows no session of this user for this program";
            return false;
        }
        return false;
    }

    bool SetSystemPowerState(bool suspend, bool force) override {
        return Act(suspend ? TPowerAction::Suspend : TPowerAction::Hibernate, force, sleepBounds_);
    }

    bool ExitWindowsEx(unsigned flags, unsigned) override {
        return Act(ExitWindowsAction(flags), (flags & (ewxForce | ewxForceIfHung)) != 0,
                   sleepBounds_);
    }

    // logind answers "na" where the machine cannot hibernate (no swap large
    // enough, a locked-down kernel, hibernation turned off) or suspend, "no"
    // where this user may not, and "challenge" where it would ask for a
    // password: our requests are made without interaction, so that one is
    // refused too. Only "yes" makes a sleep usable. CanSuspend is asked only
    // where hibernation is not to be had: that is the only time it decides.
    bool GetPwrCapabilities(TPwrCapabilities& capabilities) override {
        TBus bus;
        if (!bus)
            return false;
        const auto hibernate = CanAnswer(bus.get(), "CanHibernate");
        if (!hibernate)
            return false;
        capabilities = {};
        capabilities.SystemS4 = capabilities.HiberFilePresent = Usable(*hibernate, capabilities);
        if (!capabilities.SystemS4)
            if (const auto suspend = CanAnswer(bus.get(), "CanSuspend"))
                capabilities.SystemS3 = Usable(*suspend, capabilities);
        return true;
    }

private:
    const TSleepBounds sleepBounds_;
};

} // namespace

std::unique_ptr<TPowerBackend> MakeLogindPowerBackend(std::chrono::milliseconds sleepStartBound,
                                                      std::chrono::milliseconds sleepBound) {
    return std::make_unique<TLogindPower>(TSleepBounds{sleepStartBound, sleepBound});
}

std::unique_ptr<TPowerBackend> MakeSystemPowerBackend() {
    return MakeLogindPowerBackend(kSleepStartBound);
}

void AskLogindSleep(TLinuxWakeFacts& facts) {
    TBus bus;
    if (!bus)
        return;
    facts.CanSuspend = CanAnswer(bus.get(), "CanSuspend");
    facts.CanHibernate = CanAnswer(bus.get(), "CanHibernate");
}
