/*
 * Runs one poll loop over a signal descriptor, the listening socket and the clients, and mirrors
 * the clients' moments into one file per uid. A turn serves the clients that are ready, then
 * accepts new ones, then drops the silent ones. A wake or clear request, and the closing of a
 * connection that had a moment, lead to Update, which works out the uid's earliest moment afresh
 * and replaces or removes its file. The connection list decides what the files should say; the map
 * of entries remembers what was last written.
 */
#include "wake_service/wake_service.h"
#include "wake_service/last_sleep_view.h"
#include "wake_service/protocol.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TConnection {
    int fd;
    uid_t uid;
    int64_t moment = 0; // 0: none
    // Set on accepting and on each packet read, by the steady clock, so setting the system time
    // neither closes a connection early nor keeps it longer.
    TClock::time_point lastHeard;
};

// Digits only, and at least one: "1000" passes, "last-sleep" and ".1000.new" do not.
bool IsUidName(const char* name) {
    if (!*name)
        return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

class TService {
public:
    TService(int listener, int dir, const TWakeServiceLimits& limits)
        : listener_(listener), dir_(dir), limits_(limits) {}

    int Run(int signals) {
        RemoveFormerEntries();
        for (;;) {
            std::vector<pollfd> fds;
            // Slot 0 is the signals, slot 1 the listener, and clients start at 2; the checks below
            // rely on this order. The zeroed revents make an interrupted poll pass as a turn with
            // nothing ready.
            fds.push_back({signals, POLLIN, 0});
            fds.push_back({listener_, POLLIN, 0});
            for (const auto& c : connections_)
                fds.push_back({c.fd, POLLIN, 0});
            const int ready = ::poll(fds.data(), fds.size(), NextDeadlineMs());
            if (ready < 0 && errno != EINTR) {
                syslog(LOG_ERR, "poll: %s", std::strerror(errno));
                break;
            }
            if (fds[0].revents)
                break;
            // Each connection is served once a turn, before new ones are taken.
            std::vector<int> heard;
            // Descriptors are copied out first because Serve may erase from connections_.
            for (size_t i = 2; i < fds.size(); ++i)
                if (fds[i].revents)
                    heard.push_back(fds[i].fd);
            for (int fd : heard)
                Serve(fd);
            if (fds[1].revents & POLLIN)
                Accept();
            CloseSilent();
        }
        // Closing one by one lets Update remove each uid's file along with its last moment.
        while (!connections_.empty())
            Close(connections_.front().fd);
        return 0;
    }

private:
    void RemoveFormerEntries() {
        // closedir closes the descriptor it was given, so the listing gets one of its own and dir_
        // stays open.
        const int listed = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!listing) {
            if (listed >= 0)
                ::close(listed);
            return;
        }
        // Names are gathered first and removed after the listing ends, so that the directory does
        // not change while it is read. Dot names cover temporary files left by a run that was cut
        // short; "last-sleep" matches neither test and stays.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing))
            if (IsUidName(entry->d_name) || entry->d_name[0] == '.')
                if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
                    names.push_back(entry->d_name);
        ::closedir(listing);
        for (const auto& name : names)
            ::unlinkat(dir_, name.c_str(), 0);
    }

    size_t CountOf(uid_t uid) const {
        size_t count = 0;
        for (const auto& c : connections_)
            count += c.uid == uid;
        return count;
    }

    void Accept() {
        // A bounded batch a turn, so that a flood cannot starve the others.
        for (int i = 0; i < 64; ++i) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            // The uid is taken from the kernel once, here, and is the one used for limits, files
            // and answers from then on.
            ucred cred{};
            socklen_t length = sizeof cred;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
                length != sizeof cred) {
                ::close(fd);
                continue;
            }
            // The new connection is not in the list yet, hence >=: with a limit of 16 per uid, the
            // sixteenth is taken and the seventeenth closed.
            if (connections_.size() >= limits_.Connections ||
                CountOf(cred.uid) >= limits_.ConnectionsPerUid) {
                // One warning per uid for the life of the process keeps repeated attempts from
                // filling the log.
                if (!warned_[cred.uid]) {
                    syslog(LOG_WARNING, "uid %u: too many connections; refusing more",
                           static_cast<unsigned>(cred.uid));
                    warned_[cred.uid] = true;
                }
                ::close(fd);
                continue;
            }
            connections_.push_back({fd, cred.uid, 0, TClock::now()});
        }
    }

    TConnection* Find(int fd) {
        for (auto& c : connections_)
            if (c.fd == fd)
                return &c;
        return nullptr;
    }

    void Serve(int fd) {
        TConnection* c = Find(fd);
        if (!c)
            return;
        // The spare byte lets a 65-byte packet arrive whole for the parser to refuse; a longer one
        // is cut and shows as MSG_TRUNC. Both end the connection.
        char packet[WakeRequestMaxBytes + 1];
        iovec io{packet, sizeof packet};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // Zero bytes is how the client's closing shows.
        if (got <= 0 || (message.msg_flags & MSG_TRUNC)) {
            Close(fd);
            return;
        }
        const TWakeRequest request = ParseWakeRequest({packet, static_cast<size_t>(got)},
                                                      static_cast<int64_t>(std::time(nullptr)));
        c->lastHeard = TClock::now();
        switch (request.Kind) {
        case TWakeRequest::Invalid:
            // Logged before Close, which erases the connection that c points to.
            syslog(LOG_NOTICE, "uid %u: a request not understood; connection closed",
                   static_cast<unsigned>(c->uid));
            Close(fd);
            return;
        case TWakeRequest::Wake:
        case TWakeRequest::Clear:
            // Clear carries moment 0, so it takes the same path as Wake and makes the connection
            // subject to the silence limit again.
            c->moment = request.Moment;
            Update(c->uid);
            return;
        case TWakeRequest::Last:
            Answer(*c);
            return;
        }
    }

    void Answer(const TConnection& c) {
        std::string record;
        // With no record to open, the text stays empty and the answer is the head line alone.
        // O_NONBLOCK keeps the open from waiting should the name be a FIFO.
        const int fd = ::openat(dir_, "last-sleep", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            char text[4096];
            const ssize_t got = ::read(fd, text, sizeof text);
            if (got > 0)
                record.assign(text, static_cast<size_t>(got));
            ::close(fd);
        }
        const std::string answer = std::string(LastSleepAnswerHead) + LastSleepFor(record, c.uid);
        // A client that does not read its answers loses its connection.
        if (::send(c.fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL) !=
            static_cast<ssize_t>(answer.size()))
            Close(c.fd);
    }

    void Close(int fd) {
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            if (it->fd != fd)
                continue;
            // Copied out because erase ends the element. Update must come after the erase, or the
            // closing connection's moment would still count.
            const uid_t uid = it->uid;
            const bool hadMoment = it->moment != 0;
            ::close(fd);
            connections_.erase(it);
            if (hadMoment)
                Update(uid);
            return;
        }
    }

    void CloseSilent() {
        const auto limit = TClock::now() - std::chrono::seconds(limits_.SilentSeconds);
        std::vector<int> silent;
        for (const auto& c : connections_)
            if (c.moment == 0 && c.lastHeard < limit)
                silent.push_back(c.fd);
        for (int fd : silent)
            Close(fd);
    }

    // The poll timeout: time until the longest-silent connection without a moment is due, or -1,
    // to wait without limit, when there is none.
    int NextDeadlineMs() const {
        std::optional<TClock::time_point> next;
        for (const auto& c : connections_)
            if (c.moment == 0 && (!next || c.lastHeard < *next))
                next = c.lastHeard;
        if (!next)
            return -1;
        const auto due = *next + std::chrono::seconds(limits_.SilentSeconds);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - TClock::now()).count();
        // The cast drops the fraction, so 9999.6 ms left becomes 9999 and one is added; otherwise
        // poll could wake just before the limit and spin until it passed.
        return left < 0 ? 0 : static_cast<int>(left) + 1;
    }

    // The uid's entry: the earliest moment of its connections, or none.
    void Update(uid_t uid) {
        // Zero means no moment: connections holding 500, 300 and 0 give 300, and when the one with
        // 300 closes, 500 is written.
        int64_t earliest = 0;
        for (const auto& c : connections_)
            if (c.uid == uid && c.moment && (!earliest || c.moment < earliest))
                earliest = c.moment;
        // An unchanged earliest moment costs no file work.
        const auto written = entries_.find(uid);
        if (written != entries_.end() && written->second == earliest)
            return;
        if (earliest == 0 && written == entries_.end())
            return;
        const std::string name = std::to_string(uid);
        if (earliest == 0) {
            ::unlinkat(dir_, name.c_str(), 0);
            entries_.erase(uid);
            return;
        }
        // The leading dot sets an unfinished file apart from the uid entries and lets the next
        // start clear it away.
        const std::string temporary = "." + name + ".new";
        ::unlinkat(dir_, temporary.c_str(), 0);
        // O_EXCL fails on an existing name, which is why any leftover is unlinked first.
        const int fd = ::openat(dir_, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const std::string text = std::to_string(earliest) + "\n";
        // The steps run in order and stop at the first failure, so only a fully written file is
        // renamed. The rename replaces the old entry in one step: a reader finds the old text or
        // the new, never a part.
        const bool done =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::close(fd) == 0 && ::renameat(dir_, temporary.c_str(), dir_, name.c_str()) == 0;
        if (!done) {
            syslog(LOG_ERR, "cannot write the entry of uid %u: %s", static_cast<unsigned>(uid),
                   std::strerror(errno));
            ::unlinkat(dir_, temporary.c_str(), 0);
            // What stays there must not outlive the moment.
            ::unlinkat(dir_, name.c_str(), 0);
            // Forgetting the entry makes the next Update for this uid try the write again instead
            // of taking it as unchanged.
            entries_.erase(uid);
            return;
        }
        entries_[uid] = earliest;
    }

    int listener_;
    int dir_;
    TWakeServiceLimits limits_;
    std::vector<TConnection> connections_;
    // What each uid's file holds now; a uid without a file has no element.
    std::map<uid_t, int64_t> entries_;
    std::map<uid_t, bool> warned_;
};

} // namespace

int RunWakeService(int listener, int dir, const TWakeServiceLimits& limits) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    // Must come before the loop: signalfd delivers only signals that are blocked, and an unblocked
    // SIGTERM would end the process with its entries still in place.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    // A client gone while it is answered is no reason to end.
    std::signal(SIGPIPE, SIG_IGN);
    const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0)
        return 1;
    // Accept calls accept4 until it fails, so on a blocking listener it would hang once the queue
    // was empty.
    const int flags = ::fcntl(listener, F_GETFL);
    ::fcntl(listener, F_SETFL, flags | O_NONBLOCK);
    TService service(listener, dir, limits);
    const int status = service.Run(signals);
    ::close(signals);
    return status;
}
