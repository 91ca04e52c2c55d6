#pragma once
// The wake service's loop in a child process, as the tests start it: a
// listening socket at `socketPath` (what systemd's socket unit would hand
// it) and its entries in `dir`.

#include "wake_service/wake_service.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

// The child's process id; -1 when the socket cannot be made.
inline pid_t StartWakeServiceChild(const std::string& socketPath, const std::string& dir,
                                   const TWakeServiceLimits& limits = {}) {
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0) {
        ::close(listener);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        ::_exit(RunWakeService(listener, dirFd, limits));
    }
    ::close(listener);
    return pid;
}
