// The package's sleep hook and wake service at their real places, in a mount
// namespace of the test's own (tmpfs over /run and /sys/class, a fake
// clock), with two plain users: one whose program hands a wake moment over,
// and one who tries every way of the past to hold or blind the hook, all at
// once. The hook's "pre" must arm the first user's moment and end at once,
// and the second user must learn nothing of it. Root only: it mounts, and
// starts the service as systemd does, under a system user of its own with
// the listening socket passed to it.

#include "tests/support/temp_directory.h"
#include "wake_service/client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iostream>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if ZORNIK_HAVE_FUSE3
#define FUSE_USE_VERSION 31
#include <fuse.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr uid_t Sleeper = 1000;  // the user whose alarm must ring
constexpr uid_t Attacker = 1001; // the user who tries to stop it
constexpr uid_t Service = 61999; // the service's dynamic user
constexpr const char* Socket = "/run/zornik-wake.socket";

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// A child takes `uid` and ends with the test: one left behind by a failed
// assertion would hold ctest's output open until its time-out. (A change of
// user clears the parent-death signal, so it is set after.)
bool Become(uid_t uid) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
           ::setresuid(uid, uid, uid) == 0 && ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
}

// A child that runs `body` as `uid` and stays until killed (or returns its
// status when `body` returns).
pid_t AsUser(uid_t uid, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!Become(uid))
            ::_exit(99);
        ::_exit(body());
    }
    return pid;
}

// A user's program: hands `moment` over on a connection of its own and
// keeps it until it is killed.
pid_t Program(uid_t uid, int64_t moment) {
    return AsUser(uid, [moment] {
        const int fd = ConnectWakeService(Socket);
        if (fd < 0 || !HandWakeMoment(fd, moment))
            return 1;
        for (;;)
            ::pause();
    });
}

void End(pid_t pid) {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// The service's entry for `uid` once it reads `expected`, or as it is after
// a generous while ("" when there is none).
std::string Entry(uid_t uid, const std::string& expected) {
    const fs::path file = "/run/zornik-wake/" + std::to_string(uid);
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text = ReadFileBytesIfThere(file);
        if (text == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

#if ZORNIK_HAVE_FUSE3
// A file system whose pages never arrive: a user who maps its file and
// passes the mapping as getdents64's buffer holds that directory's lock.
namespace holding {

int Getattr(const char* path, struct stat* st, fuse_file_info*) {
    *st = {};
    if (std::string(path) == "/") {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::string(path) == "/pages") {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = 1 << 20;
        return 0;
    }
    return -ENOENT;
}
int Open(const char* path, fuse_file_info*) {
    return std::string(path) == "/pages" ? 0 : -ENOENT;
}
int ReadNever(const char*, char*, size_t, off_t, fuse_file_info*) {
    for (;;)
        ::pause();
}

// Serves the file system on `scratch` (as root, open to others) and, as the
// attacker, holds every directory of `held` in getdents64 and then queues
// an O_CREAT in each, as the attack of the reviews did; runs until killed.
[[noreturn]] void Hold(const fs::path& scratch, const std::vector<fs::path>& held,
                       const fs::path& serverPid) {
    int ready[2];
    if (::pipe(ready) != 0)
        ::_exit(77);
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(ready[0]);
        fuse_operations operations{};
        operations.getattr = Getattr;
        operations.open = Open;
        operations.read = ReadNever;
        char name[] = "zornik-hold", o[] = "-o", allow[] = "allow_other";
        char* argv[] = {name, o, allow, nullptr};
        fuse_args args = FUSE_ARGS_INIT(3, argv);
        fuse* served = fuse_new(&args, &operations, sizeof operations, nullptr);
        if (!served || fuse_mount(served, scratch.c_str()) != 0 || ::write(ready[1], "", 1) != 1)
            ::_exit(1);
        fuse_loop_mt(served, 0);
        ::_exit(0);
    }
    ::close(ready[1]);
    Write(serverPid, std::to_string(server));
    char byte;
    if (server < 0 || ::read(ready[0], &byte, 1) != 1 || !Become(Attacker))
        ::_exit(77);
    const int pages = ::open((scratch / "pages").c_str(), O_RDONLY);
    if (pages < 0)
        ::_exit(77);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < held.size(); ++i)
        threads.emplace_back([&, i] {
            const int dir = ::open(held[i].c_str(), O_RDONLY | O_DIRECTORY);
            void* buffer = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE, pages,
                                  static_cast<off_t>(i) * 65536);
            if (dir < 0 || buffer == MAP_FAILED)
                ::_exit(77);
            ::syscall(SYS_getdents64, dir, buffer, 4096);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The queued changes: each waits for the lock, then is refused.
    for (const auto& dir : held)
        threads.emplace_back([dir] { ::open((dir / "queued").c_str(), O_CREAT | O_RDWR, 0600); });
    for (auto& thread : threads)
        thread.join();
    ::_exit(0);
}

// How many of `pid`'s threads wait in getdents64, and in openat.
int Waiting(pid_t pid, long call) {
    int count = 0;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream syscall(task.path() / "syscall");
        long number = -1;
        if (syscall >> number && number == call)
            ++count;
    }
    return count;
}

} // namespace holding
#endif

struct THookRun {
    int status = -1;
    double wallMs = 0;
    double cpuMs = 0;
};

// The hook's "pre" as systemd runs it: root, an empty environment.
THookRun RunHook() {
    THookRun run;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        const char* argv[] = {ZORNIK_SLEEP_HOOK, "pre", "suspend", nullptr};
        const char* envp[] = {nullptr};
        ::execve(ZORNIK_SLEEP_HOOK, const_cast<char**>(argv), const_cast<char**>(envp));
        ::_exit(127);
    }
    rusage usage{};
    // Bounded only to report a hook that hangs, not to judge its speed.
    const auto deadline = started + std::chrono::seconds(30);
    while (::wait4(pid, &run.status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &run.status, 0, &usage);
            ADD_FAILURE() << "the hook's pre did not end within 30 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return run;
}

// Files any user could read under `dir`, as the attacker sees them.
std::vector<std::string> ReadableTexts(const fs::path& dir) {
    std::vector<std::string> texts;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(
             dir, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        if (it->is_symlink() || !it->is_regular_file(error))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            continue;
        char text[4096];
        const ssize_t got = ::read(fd, text, sizeof text);
        ::close(fd);
        if (got > 0)
            texts.push_back(it->path().string() + ":" + std::string(text, got));
    }
    return texts;
}

} // namespace

TEST(WakeAttack, TheHookArmsOneUsersMomentWhateverAnotherDoes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: it mounts and changes users";
#if !ZORNIK_HAVE_FUSE3
    GTEST_SKIP() << "built without libfuse3 (libfuse3-dev) to serve a file system";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no /dev/fuse on this machine";
    TTempDirectory scratchRoot;
    // Everything below stays in this process's own mount namespace.
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("run", "/run", "tmpfs", 0, "mode=0755"), 0);
    ASSERT_EQ(::mount("class", "/sys/class", "tmpfs", 0, "mode=0755"), 0);
    fs::create_directories("/sys/class/rtc/rtc0/device/power");
    Write("/sys/class/rtc/rtc0/wakealarm", "");
    Write("/sys/class/rtc/rtc0/device/power/wakeup", "enabled\n");
    // As systemd-tmpfiles and logind make them.
    ::mkdir("/run/zornik-sleep-hook", 0700);
    ::mkdir("/run/user", 0755);
    for (uid_t uid : {Sleeper, Attacker}) {
        const std::string dir = "/run/user/" + std::to_string(uid);
        ::mkdir(dir.c_str(), 0700);
        ASSERT_EQ(::chown(dir.c_str(), uid, uid), 0);
    }

    // The service as systemd starts it: its socket, its directory, its user.
    ::mkdir("/run/zornik-wake", 0700);
    ASSERT_EQ(::chown("/run/zornik-wake", Service, Service), 0);
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Socket);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::chmod(Socket, 0666), 0);
    ASSERT_EQ(::listen(listener, 128), 0);
    // The service from a place its user may enter: the build tree may be in
    // a home folder that only its owner can.
    const fs::path serviceProgram = "/run/zornik-wake-service";
    fs::copy_file(ZORNIK_WAKE_SERVICE, serviceProgram);
    fs::permissions(serviceProgram, fs::perms(0755));
    const pid_t service = ::fork();
    if (service == 0) {
        ::dup2(listener, 3);
        if (!Become(Service))
            ::_exit(99);
        const std::string pid = "LISTEN_PID=" + std::to_string(::getpid());
        const char* argv[] = {serviceProgram.c_str(), nullptr};
        const char* envp[] = {pid.c_str(), "LISTEN_FDS=1", nullptr};
        ::execve(serviceProgram.c_str(), const_cast<char**>(argv), const_cast<char**>(envp));
        ::_exit(127);
    }
    ::close(listener);

    const int64_t now = Now();
    const std::string moment = std::to_string(now + 3600) + "\n";
    const pid_t program = Program(Sleeper, now + 3600);
    ASSERT_EQ(Entry(Sleeper, moment), moment);

    // The attacker, all at once. Their own runtime folder under a FUSE
    // mount that never answers.
    const int fuse = ::open("/dev/fuse", O_RDWR);
    ASSERT_GE(fuse, 0);
    const std::string options =
        "fd=" + std::to_string(fuse) + ",rootmode=40000,user_id=1001,group_id=1001,allow_other";
    ASSERT_EQ(::mount("zornik-never", "/run/user/1001", "fuse.zornik-never", MS_NOSUID | MS_NODEV,
                      options.c_str()),
              0);
    // /run/user and /run held in getdents64, with a change queued behind each.
    const fs::path scratch = scratchRoot.Path() / "scratch";
    const fs::path serverPid = scratchRoot.Path() / "server.pid";
    fs::create_directories(scratch);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        holding::Hold(scratch, {"/run/user", "/run"}, serverPid);
    }
    for (int i = 0; i < 500 && holding::Waiting(holder, SYS_openat) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int held = holding::Waiting(holder, SYS_getdents64);
    const int queued = holding::Waiting(holder, SYS_openat);
    std::cout << "[   INFO   ] directories held in getdents64: " << held
              << ", changes queued behind them: " << queued << "\n";
    EXPECT_EQ(held, 2);
    EXPECT_EQ(queued, 2);
    // A listing of /run/user by anyone now waits: the hold is real.
    const pid_t lister = ::fork();
    if (lister == 0) {
        ::alarm(2);
        const int dir = ::open("/run/user", O_RDONLY | O_DIRECTORY);
        char buffer[4096];
        ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        ::_exit(0);
    }
    int listerStatus = 0;
    ::waitpid(lister, &listerStatus, 0);
    EXPECT_TRUE(WIFSIGNALED(listerStatus)) << "a listing of /run/user was not held";

    // The service flooded, fed nonsense and endless packets, its answers
    // never read.
    const pid_t flooder = AsUser(Attacker, [] {
        std::vector<int> fds;
        const std::string endless(1 << 16, '9');
        for (int round = 0;; ++round) {
            for (int i = 0; i < 64; ++i)
                if (const int fd = ConnectWakeService(Socket); fd >= 0)
                    fds.push_back(fd);
            for (int fd : fds) {
                ::send(fd, "wake 1\n", 7, MSG_DONTWAIT | MSG_NOSIGNAL);
                ::send(fd, endless.data(), endless.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                for (int i = 0; i < 64; ++i)
                    ::send(fd, "last\n", 5, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            if (fds.size() > 900) {
                for (int fd : fds)
                    ::close(fd);
                fds.clear();
            }
        }
        return 0;
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The hook, as before every sleep, while all of it goes on.
    for (int i = 0; i < 5; ++i) {
        Write("/sys/class/rtc/rtc0/wakealarm", "");
        ::unlink("/run/zornik-sleep-hook/alarm");
        const THookRun run = RunHook();
        std::cout << "[   INFO   ] pre under the combined attack: " << run.wallMs << " ms wall, "
                  << run.cpuMs << " ms CPU\n";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        EXPECT_EQ(ReadFileBytesIfThere("/sys/class/rtc/rtc0/wakealarm"), moment);
    }
    const std::string record = ReadFileBytesIfThere("/run/zornik-wake/last-sleep");
    EXPECT_NE(record.find("result=armed\n"), std::string::npos) << record;
    EXPECT_NE(record.find("uid=1000\n"), std::string::npos) << record;

    End(flooder);
    if (fs::exists(serverPid))
        ::kill(std::stoi(ReadFileBytesIfThere(serverPid)), SIGKILL);
    End(holder);
    ::umount2("/run/user/1001", MNT_DETACH);
    ::close(fuse);

    ::umount2(scratch.c_str(), MNT_DETACH);

    // Nothing the attacker can read tells whose alarm is set, or when; the
    // service tells them only that it was not theirs.
    const pid_t snoop = AsUser(Attacker, [&] {
        int faults = 0;
        for (const auto& text : ReadableTexts("/run")) {
            if (text.find(std::to_string(now + 3600)) != std::string::npos ||
                text.find("uid=1000") != std::string::npos) {
                std::cerr << "readable: " << text << "\n";
                ++faults;
            }
        }
        if (::opendir("/run/zornik-wake") || ::access("/run/zornik-wake/last-sleep", R_OK) == 0)
            ++faults;
        const auto answer = AskLastSleep(Socket);
        if (!answer || answer->find("result=other\n") == std::string::npos ||
            answer->find("moment=") != std::string::npos) {
            std::cerr << "told: " << answer.value_or("(nothing)") << "\n";
            ++faults;
        }
        return faults;
    });
    int snoopStatus = 0;
    ::waitpid(snoop, &snoopStatus, 0);
    EXPECT_TRUE(WIFEXITED(snoopStatus) && WEXITSTATUS(snoopStatus) == 0) << snoopStatus;
    // The sleeper is told the moment that was theirs.
    const pid_t asker = AsUser(Sleeper, [&] {
        const auto answer = AskLastSleep(Socket);
        return answer && answer->find("result=armed\nmoment=") != std::string::npos ? 0 : 1;
    });
    int askerStatus = 0;
    ::waitpid(asker, &askerStatus, 0);
    EXPECT_TRUE(WIFEXITED(askerStatus) && WEXITSTATUS(askerStatus) == 0) << askerStatus;

    // Lifetime: a test wake beside the program, killed: the program's moment
    // stays; the program killed: its moment goes.
    const std::string soon = std::to_string(now + 90) + "\n";
    const pid_t test = Program(Sleeper, now + 90);
    EXPECT_EQ(Entry(Sleeper, soon), soon);
    End(test);
    EXPECT_EQ(Entry(Sleeper, moment), moment);
    End(program);
    EXPECT_EQ(Entry(Sleeper, ""), "");
    Write("/sys/class/rtc/rtc0/wakealarm", "");
    ::unlink("/run/zornik-sleep-hook/alarm");
    EXPECT_TRUE(WIFEXITED(RunHook().status));
    EXPECT_EQ(ReadFileBytesIfThere("/sys/class/rtc/rtc0/wakealarm"), "");

    ::kill(service, SIGTERM);
    int serviceStatus = 0;
    ::waitpid(service, &serviceStatus, 0);
    EXPECT_TRUE(WIFEXITED(serviceStatus) && WEXITSTATUS(serviceStatus) == 0) << serviceStatus;
#endif
}
