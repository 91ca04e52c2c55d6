// The wake service's loop in a process of its own, over a real listening
// socket and directory, with the program's own client calls: what each uid
// hands over becomes one entry, lives as long as its connections, and no
// client can make the service wait or tell another user's moment.

#include "sleep_hook/wake_file.h"
#include "tests/linux/wake_service_child.h"
#include "tests/support/temp_directory.h"
#include "wake_service/client.h"
#include "wake_service/last_sleep_view.h"
#include "wake_service/protocol.h"
#include "wake_service/wake_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

class WakeServiceFixture {
public:
    explicit WakeServiceFixture(const TWakeServiceLimits& limits = {}) {
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::owner_all);
        pid_ = StartWakeServiceChild(socket_, dir_.string(), limits);
        EXPECT_GT(pid_, 0);
    }
    ~WakeServiceFixture() {
        // Never kill(-1): that would reach every process of this user.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // It takes its entries with it.
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename(), "last-sleep");
    }

    const std::string& Socket() const { return socket_; }
    const fs::path& Dir() const { return dir_; }

    // The entry of `uid` ("" when none) once it is `expected`, or as it is
    // after a generous while.
    std::string Entry(uid_t uid, const std::string& expected) const {
        const fs::path file = dir_ / std::to_string(uid);
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text = ReadFileBytesIfThere(file);
            if (text == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

private:
    TTempDirectory temp_;
    fs::path dir_ = temp_.Path() / "zornik-wake";
    std::string socket_ = (temp_.Path() / "wake.socket").string();
    pid_t pid_ = -1;
};

std::string Line(int64_t moment) {
    return std::to_string(moment) + "\n";
}

// True once the service has closed its end of `fd`.
bool ClosedByService(int fd, int timeoutMs = 5000) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

bool SendRaw(int fd, const std::string& packet) {
    return ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(packet.size());
}

} // namespace

TEST(WakeService, OneEntryAUidTheEarliestOfItsConnectionsForAsLongAsTheyLast) {
    WakeServiceFixture service;
    const uid_t me = ::geteuid();
    const int64_t now = Now();
    const int program = ConnectWakeService(service.Socket());
    ASSERT_GE(program, 0);
    ASSERT_TRUE(HandWakeMoment(program, now + 3600));
    EXPECT_EQ(service.Entry(me, Line(now + 3600)), Line(now + 3600));
    struct stat st {};
    ASSERT_EQ(::stat((service.Dir() / std::to_string(me)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A second connection of the same user (the test wake) beside it.
    const int test = ConnectWakeService(service.Socket());
    ASSERT_TRUE(HandWakeMoment(test, now + 90));
    EXPECT_EQ(service.Entry(me, Line(now + 90)), Line(now + 90));
    // The test ends: the program's moment is back, nothing rewritten by anyone.
    ::close(test);
    EXPECT_EQ(service.Entry(me, Line(now + 3600)), Line(now + 3600));
    EXPECT_TRUE(WakeConnectionAlive(program));

    // A process killed takes its moment with it.
    const pid_t killed = ::fork();
    if (killed == 0) {
        const int fd = ConnectWakeService(service.Socket());
        HandWakeMoment(fd, now + 60);
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(service.Entry(me, Line(now + 60)), Line(now + 60));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    EXPECT_EQ(service.Entry(me, Line(now + 3600)), Line(now + 3600));

    // Withdrawn, and then the last connection gone: no entry.
    ASSERT_TRUE(HandWakeMoment(program, 0));
    EXPECT_EQ(service.Entry(me, ""), "");
    ASSERT_TRUE(HandWakeMoment(program, now + 3600));
    EXPECT_EQ(service.Entry(me, Line(now + 3600)), Line(now + 3600));
    ::close(program);
    EXPECT_EQ(service.Entry(me, ""), "");
}

TEST(WakeService, ARequestNotUnderstoodEndsItsConnectionAndItsMoment) {
    WakeServiceFixture service;
    const int64_t now = Now();
    const std::string cases[] = {
        "wake " + std::to_string(now - 10) + "\n",          // gone by
        "wake " + std::to_string(now + 400 * 86400) + "\n", // beyond a year
        "wake 12x\n",
        "WAKE " + std::to_string(now + 60) + "\n",
        "wake " + std::to_string(now + 60), // no line end
        "wake " + std::to_string(now + 60) + "\nuid=0\n",
        std::string(WakeRequestMaxBytes + 1, 'w'), // too long
        std::string(1 << 16, '9'),                 // endless
        std::string("last\0", 5),
    };
    for (const auto& packet : cases) {
        SCOPED_TRACE(packet.substr(0, 40));
        const int fd = ConnectWakeService(service.Socket());
        ASSERT_TRUE(HandWakeMoment(fd, now + 3600));
        EXPECT_EQ(service.Entry(::geteuid(), Line(now + 3600)), Line(now + 3600));
        // A packet too big for the socket's buffer never arrives: it is
        // refused here, and that client can say nothing longer.
        if (SendRaw(fd, packet))
            EXPECT_TRUE(ClosedByService(fd));
        else
            EXPECT_EQ(errno, EMSGSIZE);
        ::close(fd);
        EXPECT_EQ(service.Entry(::geteuid(), ""), "");
    }
}

TEST(WakeService, NoClientHoldsItUp) {
    TWakeServiceLimits limits;
    limits.SilentSeconds = 1;
    limits.ConnectionsPerUid = 4;
    WakeServiceFixture service(limits);
    const int64_t now = Now();
    // A flood: beyond the uid's share, connections are closed at once.
    std::vector<int> flood;
    for (int i = 0; i < 32; ++i)
        if (const int fd = ConnectWakeService(service.Socket()); fd >= 0)
            flood.push_back(fd);
    int refused = 0;
    for (int fd : flood)
        refused += ClosedByService(fd, 200);
    EXPECT_GE(refused, 28);
    // The rest say nothing, and are closed soon after.
    for (int fd : flood)
        EXPECT_TRUE(ClosedByService(fd, 10000));
    for (int fd : flood)
        ::close(fd);

    // A client that asks and never reads loses its connection; the service
    // goes on serving everyone else meanwhile.
    const int greedy = ConnectWakeService(service.Socket());
    ASSERT_GE(greedy, 0);
    bool closed = false;
    for (int i = 0; i < 100000 && !closed; ++i) {
        if (!SendRaw(greedy, "last\n"))
            closed = true;
        else if (i % 1000 == 0)
            closed = ClosedByService(greedy, 0);
    }
    EXPECT_TRUE(closed || ClosedByService(greedy));
    ::close(greedy);
    const int fd = ConnectWakeService(service.Socket());
    ASSERT_TRUE(HandWakeMoment(fd, now + 600));
    EXPECT_EQ(service.Entry(::geteuid(), Line(now + 600)), Line(now + 600));
    // One with a moment is never closed for silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(WakeConnectionAlive(fd));
    ::close(fd);
}

TEST(WakeService, EachUserLearnsOnlyTheirPartOfTheLastSleep) {
    WakeServiceFixture service;
    EXPECT_EQ(AskLastSleep(service.Socket()), "");
    const std::string me = std::to_string(::geteuid());
    WriteFileBytes(service.Dir() / "last-sleep",
                   "when=2026-12-18T01:00:00Z\nkind=suspend\nclock=rtc0\nresult=armed\n"
                   "moment=2026-12-18T07:00:00Z\nuid=" +
                       me + "\nreason=\n");
    EXPECT_EQ(AskLastSleep(service.Socket()),
              "when=2026-12-18T01:00:00Z\nkind=suspend\nclock=rtc0\nresult=armed\n"
              "moment=2026-12-18T07:00:00Z\n");
    // No service at all: nothing, at once.
    EXPECT_EQ(AskLastSleep(service.Socket() + ".missing"), std::nullopt);
}

TEST(LastSleepView, TellsWhoseMomentOnlyToItsUser) {
    const std::string head = "when=W\nkind=hibernate\nclock=rtc0\n";
    struct Case {
        const char* record;
        uid_t caller;
        std::string view;
    };
    const Case cases[] = {
        {"when=W\nkind=hibernate\nclock=rtc0\nresult=armed\nmoment=M\nuid=1000\nreason=\n", 1000,
         head + "result=armed\nmoment=M\n"},
        {"when=W\nkind=hibernate\nclock=rtc0\nresult=armed\nmoment=M\nuid=1000\nreason=\n", 1001,
         head + "result=other\n"},
        {"when=W\nkind=hibernate\nclock=rtc0\nresult=armed\nmoment=M\nuid=1000\nreason=\n", 0,
         head + "result=other\n"},
        {"when=W\nkind=hibernate\nclock=rtc0\nresult=kept\nmoment=K\nuid=\nreason=\n", 1001,
         head + "result=kept\nmoment=K\n"},
        {"when=W\nkind=hibernate\nclock=rtc0\nresult=failed\nmoment=M\nuid=\nreason=R\n", 1001,
         head + "result=failed\nreason=R\n"},
        {"when=W\nkind=hibernate\nclock=\nresult=none\nmoment=\nuid=\nreason=R\n", 1001,
         "when=W\nkind=hibernate\nclock=\nresult=none\nreason=R\n"},
        {"", 1000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastSleepFor(c.record, c.caller), c.view) << c.record << c.caller;
}
