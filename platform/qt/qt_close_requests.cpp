#include "platform/qt/qt_close_requests.h"

#include "platform/framework/application.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler's end of the pipe to the main thread (self-pipe trick:
// a handler may only write; the main loop reads).
int signalFds[2] = {-1, -1};
struct sigaction previousTerm, previousHup;

extern "C" void OnCloseSignal(int signo) {
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] ssize_t n = write(signalFds[0], &byte, 1);
    errno = saved;
}

} // namespace

TQtCloseRequests::TQtCloseRequests(std::function<void()> close, std::function<bool()> mayEnd)
    : close_(std::move(close)), mayEnd_(std::move(mayEnd)) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalFds) == 0) {
        notifier_ = new QSocketNotifier(signalFds[1], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TQtCloseRequests::SignalArrived);
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &previousTerm);
        sigaction(SIGHUP, &action, &previousHup);
    }
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TQtCloseRequests::CommitData,
            Qt::DirectConnection);
}

TQtCloseRequests::~TQtCloseRequests() {
    if (!notifier_)
        return;
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGHUP, &previousHup, nullptr);
    delete notifier_;
    close(signalFds[0]);
    close(signalFds[1]);
    signalFds[0] = signalFds[1] = -1;
}

void TQtCloseRequests::SignalArrived() {
    char bytes[16];
    // Several signals before the loop came round are one close request.
    bool any = false;
    while (read(signalFds[1], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        RunGuarded(close_);
}

void TQtCloseRequests::CommitData(QSessionManager& manager) {
    bool ok = false;
    RunGuarded([&] { ok = mayEnd_(); });
    // The times could not be saved: ask the session not to end.
    if (!ok)
        manager.cancel();
}
