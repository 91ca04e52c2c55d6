// zornik-wake-service: the package's wake service. systemd starts it on the
// first connection to its socket (zornik-wake.socket) and hands it the
// listening socket; it runs as a dynamic system user with no capabilities
// and keeps users' wake moments in its runtime directory, where the sleep
// hook reads them before each sleep.

#include "sleep_hook/wake_entries.h"
#include "wake_service/wake_service.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr int FirstListenFd = 3; // systemd's SD_LISTEN_FDS_START

// The one socket systemd passes (LISTEN_PID, LISTEN_FDS), or -1.
int PassedSocket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    if (!pid || !count || std::strtol(pid, nullptr, 10) != ::getpid() ||
        std::strcmp(count, "1") != 0)
        return -1;
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(FirstListenFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_SEQPACKET)
        return -1;
    ::fcntl(FirstListenFd, F_SETFD, FD_CLOEXEC);
    return FirstListenFd;
}

std::string DirectoryPath() {
#if ZORNIK_TEST_OVERRIDES
    if (const char* value = std::getenv("ZORNIK_WAKE_DIR"); value && *value)
        return value;
#endif
    return WakeServiceDirectoryPath;
}

} // namespace

int main() {
    openlog("zornik-wake-service", LOG_PID | (::isatty(2) ? LOG_PERROR : 0), LOG_DAEMON);
    const int listener = PassedSocket();
    if (listener < 0) {
        syslog(LOG_ERR, "no listening socket passed: start it through zornik-wake.socket");
        return 1;
    }
    const std::string path = DirectoryPath();
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (dir < 0 || ::fstat(dir, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        syslog(LOG_ERR, "%s is not this service's own directory closed to others (%s)",
               path.c_str(), dir < 0 ? std::strerror(errno) : "owner or mode");
        return 1;
    }
    ::umask(077);
    return RunWakeService(listener, dir);
}
