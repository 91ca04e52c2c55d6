// A stand-in for systemd-logind on the test guest's system bus, which has no
// systemd: it answers what the program asks before a sleep (CanSuspend,
// CanHibernate, ListInhibitors) and carries out Suspend as logind and
// systemd-sleep do: the reply, PrepareForSleep(true), the sleep hooks with
// "pre", "mem" written to /sys/power/state, the hooks with "post",
// PrepareForSleep(false). Only for the guest: it really suspends.

#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kHooks = "/usr/lib/systemd/system-sleep";

bool pendingSuspend = false;

int Answer(sd_bus_message* call, void* answer, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "s", static_cast<const char*>(answer));
}

// QEMU turns a guest's hibernation into a power-off, so the guest says it
// cannot hibernate, as logind says of a machine without the means: the
// program then sleeps, and its test wake tests sleep.
int CannotHibernate(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "s", "na");
}

int NoInhibitors(sd_bus_message* call, void*, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0)
        r = sd_bus_message_open_container(reply, 'a', "(ssssuu)");
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int Suspend(sd_bus_message* call, void*, sd_bus_error*) {
    int interactive = 0;
    sd_bus_message_read(call, "b", &interactive);
    pendingSuspend = true;
    return sd_bus_reply_method_return(call, "");
}

// Every hook, as systemd-sleep runs them: root, a clean environment.
void RunHooks(const char* phase) {
    std::vector<std::string> hooks;
    if (DIR* dir = ::opendir(kHooks)) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                hooks.push_back(std::string(kHooks) + "/" + entry->d_name);
        ::closedir(dir);
    }
    for (const auto& hook : hooks) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char* const argv[] = {const_cast<char*>(hook.c_str()), const_cast<char*>(phase),
                                  const_cast<char*>("suspend"), nullptr};
            char* const envp[] = {const_cast<char*>("SYSTEMD_SLEEP_ACTION=suspend"), nullptr};
            ::execve(hook.c_str(), argv, envp);
            ::_exit(127);
        }
        int status = 0;
        if (pid > 0)
            ::waitpid(pid, &status, 0);
    }
}

void Sleep(sd_bus* bus) {
    sd_bus_emit_signal(bus, kPath, kManager, "PrepareForSleep", "b", 1);
    sd_bus_flush(bus);
    RunHooks("pre");
    // A test of a request that returns with nothing slept leaves this file.
    const bool noSleep = ::access("/run/vm_logind.no-sleep", F_OK) == 0;
    const int fd = noSleep ? -1 : ::open("/sys/power/state", O_WRONLY | O_CLOEXEC);
    if (!noSleep && (fd < 0 || ::write(fd, "mem", 3) != 3))
        std::perror("vm_logind: mem > /sys/power/state");
    if (fd >= 0)
        ::close(fd);
    RunHooks("post");
    sd_bus_emit_signal(bus, kPath, kManager, "PrepareForSleep", "b", 0);
    sd_bus_flush(bus);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("CanSuspend", "", "s", Answer, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CanHibernate", "", "s", CannotHibernate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ListInhibitors", "", "a(ssssuu)", NoInhibitors, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Suspend", "b", "", Suspend, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END};

} // namespace

int main() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        std::fputs("vm_logind: no system bus\n", stderr);
        return 1;
    }
    // Each method's userdata is its answer; only the Can… methods read it.
    static const char* const answers = "yes";
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_object_vtable(bus, &slot, kPath, kManager, kVtable, const_cast<char*>(answers)) <
            0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
        std::fputs("vm_logind: cannot serve org.freedesktop.login1\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0)
            return 1;
        if (pendingSuspend) {
            pendingSuspend = false;
            Sleep(bus);
            continue;
        }
        if (r == 0)
            sd_bus_wait(bus, UINT64_MAX);
    }
}
