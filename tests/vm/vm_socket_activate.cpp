// The guest has no systemd: this starts the package's wake service as its
// socket unit would, and stands in for a program that hands a moment over.
//   vm_socket_activate listen <socket> <mode> <uid> <program>
//     binds and listens on <socket> (octal <mode>), drops to <uid> and runs
//     <program> with the socket as descriptor 3, LISTEN_FDS=1, LISTEN_PID.
//   vm_socket_activate hand <socket> <UTC seconds>
//     hands the moment over on a connection of its own and keeps it until
//     killed.

#include "wake_service/client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int Listen(const char* path, const char* mode, const char* uid, const char* program) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    ::unlink(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path, static_cast<mode_t>(std::strtol(mode, nullptr, 8))) != 0 ||
        ::listen(fd, 128) != 0 || ::dup2(fd, 3) != 3) {
        std::perror(path);
        return 1;
    }
    const auto id = static_cast<uid_t>(std::strtoul(uid, nullptr, 10));
    if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 ||
        ::setresuid(id, id, id) != 0) {
        std::perror("setresuid");
        return 1;
    }
    const std::string pid = "LISTEN_PID=" + std::to_string(::getpid());
    char* const argv[] = {const_cast<char*>(program), nullptr};
    char* const envp[] = {const_cast<char*>(pid.c_str()), const_cast<char*>("LISTEN_FDS=1"),
                          nullptr};
    ::execve(program, argv, envp);
    std::perror(program);
    return 127;
}

int Hand(const char* path, const char* moment) {
    const int fd = ConnectWakeService(path);
    if (fd < 0 || !HandWakeMoment(fd, std::strtoll(moment, nullptr, 10))) {
        std::perror(path);
        return 1;
    }
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "listen") == 0)
        return Listen(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 4 && std::strcmp(argv[1], "hand") == 0)
        return Hand(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s listen SOCKET MODE UID PROGRAM | hand SOCKET MOMENT\n",
                 argv[0]);
    return 2;
}
