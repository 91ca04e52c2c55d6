#pragma once
// A stand-in for the system bus and logind, for tests: a private dbus-daemon
// on a socket in a temporary directory and python3-dbusmock's logind template
// on it. While it lives, DBUS_SYSTEM_BUS_ADDRESS points at the private bus, so
// the logind power back end talks to the mock and never to this machine.

#ifndef _WIN32

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct TMockLogindOptions {
    // Start the logind mock (false: the bus alone, logind absent).
    bool startLogind = true;
    // Also a bare systemd manager on the bus, whose JobRemoved signals
    // SleepOnRequest can send.
    bool startSystemd = false;
    // JSON parameters of the template, e.g. {"CanHibernate": "na"}.
    std::string parameters;
    // The bus configuration (tests/data/mock_system_bus.conf).
#ifdef ZORNIK_TEST_DATA
    std::string busConfig = ZORNIK_TEST_DATA "/mock_system_bus.conf";
#else
    std::string busConfig;
#endif
};

class TMockLogind {
public:
    explicit TMockLogind(TMockLogindOptions options = {});
    ~TMockLogind();
    TMockLogind(const TMockLogind&) = delete;
    TMockLogind& operator=(const TMockLogind&) = delete;

    // False when the bus or the mock did not come up; Error() says why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Address() const { return address_; }

    // Adds session `id` of user `uid` and makes GetSessionByPID answer it
    // for any process.
    bool AddSession(const std::string& id, uid_t uid);
    // Makes GetSessionByPID fail, as for a process outside any session.
    bool RemoveSessionByPid();
    // Takes an inhibitor through the mock's Inhibit (what: "sleep",
    // "shutdown", ...; mode: "block" or "delay") and holds it.
    bool HoldInhibitor(const std::string& what, const std::string& mode);
    // Lets go of the held inhibitors and waits until the mock has dropped them.
    void ReleaseInhibitors();
    // The inhibitors logind lists now (-1: cannot tell).
    int InhibitorCount();

    // Makes Suspend and Hibernate act as logind does for a machine that
    // sleeps: PrepareForSleep(true) at once, PrepareForSleep(false) after
    // `asleep`. Without this they answer and nothing follows, as when a
    // sleep never begins. With a `jobResult` (needs startSystemd), systemd's
    // JobRemoved for the sleep's target with that result comes just before
    // the resume, as the end of the job that carried the sleep out.
    bool SleepOnRequest(std::chrono::milliseconds asleep, const std::string& jobResult = "");
    // Makes Suspend and Hibernate answer with an error, as logind refusing.
    bool RefuseSleep();
    // Replaces Suspend and Hibernate with `code` (python, dbusmock's AddMethod).
    bool SetSleepMethods(const std::string& code);

    // The logind method calls logged since the last TakeCalls, as the mock
    // writes them without the time stamp: `Suspend False`, `GetSessionByPID
    // 42`, `ListInhibitors`, `Terminate`. Property reads and emitted signals
    // are left out, and so are the calls this fixture's own helpers make.
    std::vector<std::string> TakeCalls();

    // Ends the logind mock; the bus stays up.
    void StopLogind();

private:
    bool StartBus(const std::string& config);
    bool StartLogind(const std::string& parameters);
    bool StartMock(const std::vector<std::string>& args, const char* name, const std::string& log,
                   pid_t& pid);
    bool CallMock(const char* method, const char* types, ...);

    std::string error_;
    std::string dir_;
    std::string address_;
    std::string logFile_;
    pid_t busPid_ = -1;
    pid_t logindPid_ = -1;
    pid_t systemdPid_ = -1;
    std::size_t callsTaken_ = 0;
    std::vector<int> inhibitors_;
    bool hadAddress_ = false;
    std::string previousAddress_;
};

#endif
