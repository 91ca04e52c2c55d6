#ifndef _WIN32

#include "tests/support/linux_mock_logind.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
// The python that has dbusmock; the first python3 on PATH may be another.
constexpr const char* kPython = "/usr/bin/python3";

// A client connection to the private bus.
class TClient {
public:
    explicit TClient(const std::string& address) {
        if (sd_bus_new(&bus_) < 0) {
            bus_ = nullptr;
            return;
        }
        if (sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
            sd_bus_start(bus_) < 0) {
            sd_bus_flush_close_unref(bus_);
            bus_ = nullptr;
        }
    }
    ~TClient() {
        if (bus_)
            sd_bus_flush_close_unref(bus_);
    }
    sd_bus* get() const { return bus_; }

private:
    sd_bus* bus_ = nullptr;
};

bool NameHasOwner(const std::string& address, const char* name) {
    TClient client(address);
    if (!client.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const int r =
        sd_bus_call_method(client.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name);
    if (r >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return r >= 0 && owned;
}

// Starts `argv` with stdout on `stdoutFd` (or the log file) and stderr on the
// log file, in an environment with `extraEnv` added. The child is ended when
// the test process dies, so a crashed test leaves no daemon behind.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, const std::string& logPath,
            const std::vector<std::string>& extraEnv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool overridden = false;
        for (const auto& extra : extraEnv)
            overridden |= entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!overridden)
            envStore.push_back(entry);
    }
    std::vector<char*> env;
    for (auto& e : envStore)
        env.push_back(e.data());
    env.push_back(nullptr);

    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(devNull, 0);
        dup2(stdoutFd >= 0 ? stdoutFd : log, 1);
        dup2(log, 2);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    close(log);
    close(devNull);
    return pid;
}

void Stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

TMockLogind::TMockLogind(TMockLogindOptions options) {
    char dirTemplate[] = "/tmp/zornik-mock-logind-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        error_ = "cannot create a temporary directory";
        return;
    }
    dir_ = dirTemplate;
    logFile_ = dir_ + "/calls.log";
    if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        hadAddress_ = true;
        previousAddress_ = previous;
    }
    if (!StartBus(options.busConfig))
        return;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    if (options.startLogind && StartLogind(options.parameters) && options.startSystemd)
        StartMock({"org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                   "org.freedesktop.systemd1.Manager"},
                  "org.freedesktop.systemd1", dir_ + "/systemd.log", systemdPid_);
}

TMockLogind::~TMockLogind() {
    ReleaseInhibitors();
    Stop(systemdPid_);
    Stop(logindPid_);
    Stop(busPid_);
    if (hadAddress_)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool TMockLogind::StartBus(const std::string& config) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    const std::string socket = dir_ + "/system_bus_socket";
    busPid_ = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                     "--print-address", "--address=unix:path=" + socket},
                    pipeFds[1], dir_ + "/bus.log", {});
    close(pipeFds[1]);
    if (busPid_ <= 0) {
        close(pipeFds[0]);
        error_ = "cannot start dbus-daemon";
        return false;
    }
    // The daemon prints its address once it listens.
    std::string line;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(pipeFds[0]);
    if (line.empty()) {
        error_ = "dbus-daemon printed no address (see " + dir_ + "/bus.log)";
        return false;
    }
    address_ = line;
    return true;
}

bool TMockLogind::StartLogind(const std::string& parameters) {
    std::vector<std::string> args{"--template", "logind", "--logfile", logFile_};
    if (!parameters.empty()) {
        args.push_back("--parameters");
        args.push_back(parameters);
    }
    return StartMock(args, kLogin, dir_ + "/logind.log", logindPid_);
}

// Starts dbusmock with `args` on the private system bus and waits until it
// owns `name`.
bool TMockLogind::StartMock(const std::vector<std::string>& args, const char* name,
                            const std::string& log, pid_t& pid) {
    std::vector<std::string> argv{kPython, "-m", "dbusmock", "--system"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid = Spawn(argv, -1, log, {"DBUS_SYSTEM_BUS_ADDRESS=" + address_});
    if (pid <= 0) {
        error_ = std::string("cannot start the mock of ") + name;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!NameHasOwner(address_, name)) {
        if (Exited(pid)) {
            pid = -1;
            error_ = std::string("the mock of ") + name + " ended (see " + log + ")";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = std::string("the mock of ") + name + " did not claim its name";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void TMockLogind::StopLogind() {
    Stop(logindPid_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (NameHasOwner(address_, kLogin) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool TMockLogind::CallMock(const char* method, const char* types, ...) {
    TClient client(address_);
    if (!client.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    va_list ap;
    va_start(ap, types);
    const int r = sd_bus_call_methodv(client.get(), kLogin, kManagerPath, kMock, method, &error,
                                      nullptr, types, ap);
    va_end(ap);
    sd_bus_error_free(&error);
    return r >= 0;
}

bool TMockLogind::AddSession(const std::string& id, uid_t uid) {
    const std::string path = "/org/freedesktop/login1/session/" + id;
    const bool ok = CallMock("AddSession", "ssusb", id.c_str(), "seat0", static_cast<uint32_t>(uid),
                             "tester", 1) &&
                    CallMock("AddMethod", "sssss", kManager, "GetSessionByPID", "u", "o",
                             ("ret = '" + path + "'").c_str());
    TakeCalls();
    return ok;
}

bool TMockLogind::RemoveSessionByPid() {
    const bool ok = CallMock("AddMethod", "sssss", kManager, "GetSessionByPID", "u", "o",
                             "raise dbus.exceptions.DBusException('no session', "
                             "name='org.freedesktop.login1.NoSessionForPID')");
    TakeCalls();
    return ok;
}

bool TMockLogind::HoldInhibitor(const std::string& what, const std::string& mode) {
    TClient client(address_);
    if (!client.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int fd = -1;
    int r = sd_bus_call_method(client.get(), kLogin, kManagerPath, kManager, "Inhibit", &error,
                               &reply, "ssss", what.c_str(), "zornik-test", "test", mode.c_str());
    if (r >= 0)
        r = sd_bus_message_read(reply, "h", &fd);
    if (r >= 0)
        fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    TakeCalls();
    if (r < 0 || fd < 0)
        return false;
    inhibitors_.push_back(fd);
    return true;
}

void TMockLogind::ReleaseInhibitors() {
    if (inhibitors_.empty())
        return;
    for (int fd : inhibitors_)
        close(fd);
    inhibitors_.clear();
    // The mock drops an inhibitor when it notices the closed pipe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (InhibitorCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TakeCalls();
}

bool TMockLogind::SetSleepMethods(const std::string& code) {
    const bool ok = CallMock("AddMethod", "sssss", kManager, "Suspend", "b", "", code.c_str()) &&
                    CallMock("AddMethod", "sssss", kManager, "Hibernate", "b", "", code.c_str());
    TakeCalls();
    return ok;
}

bool TMockLogind::SleepOnRequest(std::chrono::milliseconds asleep, const std::string& jobResult) {
    const std::string emit =
        "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', ";
    auto code = [&](const std::string& target) {
        std::string jobEnd;
        if (!jobResult.empty())
            jobEnd = "    import dbus\n"
                     "    dbus.SystemBus().get_object('org.freedesktop.systemd1', "
                     "'/org/freedesktop/systemd1').EmitSignal("
                     "'org.freedesktop.systemd1.Manager', 'JobRemoved', 'uoss', "
                     "[dbus.UInt32(7), dbus.ObjectPath('/org/freedesktop/systemd1/job/7'), '" +
                     target + "', '" + jobResult +
                     "'], dbus_interface='org.freedesktop.DBus.Mock')\n";
        // The function takes the mock as a default: it cannot see the method's locals.
        return emit + "[True])\nfrom gi.repository import GLib\ndef resume(self=self):\n" + jobEnd +
               "    " + emit + "[False])\nGLib.timeout_add(" + std::to_string(asleep.count()) +
               ", resume)";
    };
    const bool ok = CallMock("AddMethod", "sssss", kManager, "Suspend", "b", "",
                             code("suspend.target").c_str()) &&
                    CallMock("AddMethod", "sssss", kManager, "Hibernate", "b", "",
                             code("hibernate.target").c_str());
    TakeCalls();
    return ok;
}

bool TMockLogind::RefuseSleep() {
    return SetSleepMethods("raise dbus.exceptions.DBusException('refused', "
                           "name='org.freedesktop.DBus.Error.AccessDenied')");
}

int TMockLogind::InhibitorCount() {
    TClient client(address_);
    if (!client.get())
        return -1;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int count = -1;
    if (sd_bus_call_method(client.get(), kLogin, kManagerPath, kManager, "ListInhibitors", &error,
                           &reply, "") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
        count = 0;
        while (sd_bus_message_skip(reply, "(ssssuu)") > 0)
            ++count;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return count;
}

std::vector<std::string> TMockLogind::TakeCalls() {
    std::vector<std::string> calls;
    std::ifstream log(logFile_);
    std::string line;
    std::size_t index = 0;
    while (std::getline(log, line)) {
        if (index++ < callsTaken_)
            continue;
        const auto space = line.find(' ');
        std::string call = space == std::string::npos ? line : line.substr(space + 1);
        // Property reads are not requests, nor are the mock's own signals.
        if (call.rfind("Get ", 0) == 0 || call.rfind("GetAll ", 0) == 0 ||
            call.rfind("emit ", 0) == 0)
            continue;
        calls.push_back(std::move(call));
    }
    callsTaken_ = index;
    return calls;
}

#endif
