#include "platform/qt/qt_opener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// xdg-open's statuses when it found no way to open the file: 3, "no method
// available"; 4, the desktop's own opener (gio, kde-open, exo-open...) failed,
// which is how most desktops say that no application takes the type.
constexpr int kNoMethod = 3;
constexpr int kActionFailed = 4;
constexpr int kPollMs = 100;
// Once the answer is given, only a zombie is left to prevent.
constexpr int kReapPollMs = 5000;

// Polls the opener's exit, which comes as no signal the program listens to.
class TOpenerWatch : public QObject {
public:
    TOpenerWatch(pid_t pid, unsigned limitMs, std::function<void(const TOpenResult&)> done)
        : QObject(QCoreApplication::instance()), pid_(pid), limitMs_(limitMs),
          done_(std::move(done)) {
        elapsed_.start();
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start(kPollMs);
    }

private:
    void Poll() {
        siginfo_t info{};
        const int rc = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG);
        if (rc != 0 && errno == EINTR)
            return;
        // An error: reaped by someone else, nothing more can be learnt.
        const bool ended = rc != 0 || info.si_pid == pid_;
        TOpenResult result;
        if (rc == 0 && ended) {
            const int status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            if (status == kNoMethod || status == kActionFailed)
                result = {TOpenResult::TKind::NoOpener, status, {}};
            else if (status != 0)
                result = {TOpenResult::TKind::Failed, status, {}};
        }
        // Still running at the limit: a player in the foreground.
        if (!answered_ && (ended || elapsed_.elapsed() >= limitMs_)) {
            answered_ = true;
            // Stopped while the answer runs: it may open a modal box.
            poll_.stop();
            auto done = std::move(done_);
            done(result);
            poll_.start(kReapPollMs);
        }
        if (ended) {
            poll_.stop();
            deleteLater();
        }
    }

    pid_t pid_;
    qint64 limitMs_;
    std::function<void(const TOpenResult&)> done_;
    QElapsedTimer elapsed_;
    QTimer poll_;
    bool answered_ = false;
};

} // namespace

void WatchOpener(const QString& path, unsigned limitMs,
                 std::function<void(const TOpenResult&)> done) {
    const QByteArray file = path.toLocal8Bit();
    char opener[] = "xdg-open";
    char* argv[] = {opener, const_cast<char*>(file.constData()), nullptr};
    // The opener starts with no signal blocked and the program's handlers
    // (close requests) back at their defaults.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, signo);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, opener, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        TOpenResult result;
        result.Kind = TOpenResult::TKind::NoOpener;
        if (rc != ENOENT)
            result = {TOpenResult::TKind::Failed, 126, {}};
        // Told from the loop, as every other answer is.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [done = std::move(done), result] { done(result); });
        return;
    }
    new TOpenerWatch(pid, limitMs, std::move(done));
}
