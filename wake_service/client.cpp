/*
 * Opens connections to the wake service's Unix socket and exchanges single packets with it. A
 * caller keeps the descriptor from ConnectWakeService open for as long as its moment should hold,
 * sends moments over it and polls it for life. The other two questions each open a connection of
 * their own and close it before they return, so they leave a held moment alone.
 */
#include "wake_service/client.h"
#include "wake_service/protocol.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int ConnectWakeService(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path's closing NUL must fit too: with a 108-byte sun_path the longest path taken is 107
    // bytes.
    if (socketPath.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A Unix socket connects at once or not at all (EAGAIN: its queue is full).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool HandWakeMoment(int fd, int64_t moment) {
    const std::string request = moment > 0 ? FormatWakeRequest(moment) : "clear\n";
    return ::send(fd, request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(request.size());
}

bool WakeConnectionAlive(int fd) {
    pollfd p{fd, POLLIN, 0};
    // The service sends nothing unasked: anything to read is its end closing.
    return ::poll(&p, 1, 0) == 0;
}

// Connecting is the whole test; no request is sent.
bool WakeServiceAnswers(const std::string& socketPath) {
    const int fd = ConnectWakeService(socketPath);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::string> AskLastSleep(const std::string& socketPath, int timeoutMs) {
    const int fd = ConnectWakeService(socketPath);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> answer;
    constexpr std::string_view ask = "last\n";
    pollfd p{fd, POLLIN, 0};
    char text[4096 + 64];
    if (::send(fd, ask.data(), ask.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
            static_cast<ssize_t>(ask.size()) &&
        ::poll(&p, 1, timeoutMs) == 1) {
        const ssize_t got = ::recv(fd, text, sizeof text, MSG_DONTWAIT);
        // A failed or empty receive becomes an empty view, which fails the head check and leaves
        // the answer unset.
        const std::string_view received(text, got > 0 ? static_cast<size_t>(got) : 0);
        if (received.starts_with(LastSleepAnswerHead))
            answer = std::string(received.substr(LastSleepAnswerHead.size()));
    }
    ::close(fd);
    return answer;
}
