// The sleep hook, run as the built program against a fake sysfs tree and a
// fake wake service directory. The fake `wakealarm` is a plain
// file: the hook reads "" or "0" as no alarm and clears by writing 0, as the
// kernel's attribute behaves.

#include "sleep_hook/alarm_record.h"
#include "sleep_hook/arm_alarm.h"
#include "sleep_hook/last_sleep.h"
#include "sleep_hook/sleep_margin.h"
#include "sleep_hook/unique_fd.h"
#include "sleep_hook/wake_file.h"
#include "tests/support/temp_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixed once at start-up. Only root may give files away or drop a capability, so without it Own
// changes nothing, Run leaves the capabilities alone and table cases marked needsRoot are passed
// over.
const bool AsRoot = ::geteuid() == 0;

// Entries are named by uid and belong, as the service writes them, to the
// directory's owner.
constexpr uid_t UserA = 1000;
constexpr uid_t UserB = 1001;

// Whole seconds, as the hook's files hold them. A test reads this once and derives each moment it
// publishes and expects from that one reading; the hook reads its own clock later, so checks that
// depend on the hook's present allow for a tick.
int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

// The newline matters, because file contents are compared byte for byte: Line(600) is "600\n". The
// same form serves for the users' entries and for the fake sysfs attributes.
std::string Line(int64_t value) {
    return std::to_string(value) + "\n";
}

// lchown changes a link itself and not what it points to. The assertion returns from this helper
// only, so a failure is reported but the calling test goes on.
void Own(const fs::path& path, uid_t uid) {
    if (AsRoot) {
        ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    }
}

// A machine in a temporary directory: sysfs, /proc, the wake service's directory and the hook's
// private one. A test first adds clocks, memory figures and entries, then calls Run with "pre" and
// usually "post" on the same object, since what the hook leaves between the two phases lives in
// this tree. Nothing is created beyond the directories until a test asks for it, so a missing
// clock or figure is the starting state.
class SleepHookTree {
public:
    // Modes are set explicitly because create_directories follows the umask. The service's
    // directory must be 0700: the hook refuses it when others may enter, and would then arm
    // nothing.
    SleepHookTree() {
        fs::create_directories(wake_);
        fs::permissions(wake_, fs::perms::owner_all);
        fs::create_directories(proc_);
        // As the package's tmpfiles.d entry makes it.
        fs::create_directories(state_);
        // Mode 0711: group and others may pass through but neither list nor write. Write
        // permission for the group alone is enough for the hook to stop using the directory.
        fs::permissions(state_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    const fs::path& Root() const { return dir_.Path(); }
    // The wake service's directory.
    const fs::path& Wake() const { return wake_; }
    // The hook's private directory, and /run.
    const fs::path& State() const { return state_; }
    // Both directories the hook works with sit here and nothing else does, so a listing of it
    // shows anything the hook left outside them. The overload that takes a phase runs the hook.
    fs::path Run() const { return state_.parent_path(); }
    // The hook's last decision, key by key ("" when there is no file).
    std::map<std::string, std::string> LastSleep() const {
        // Each line is split at its first '=', so "clock=rtc0" gives "rtc0" under "clock". "uid="
        // gives a key with an empty value, which is not the same as a missing key. Lines without
        // '=' are dropped, so they do not show in the count of keys.
        std::map<std::string, std::string> keys;
        const fs::path file = wake_ / "last-sleep";
        if (!fs::exists(file))
            return keys;
        std::istringstream lines(ReadFileBytes(file));
        for (std::string line; std::getline(lines, line);)
            if (const auto equals = line.find('='); equals != std::string::npos)
                keys[line.substr(0, equals)] = line.substr(equals + 1);
        return keys;
    }
    // /proc/meminfo's total, in kB.
    void SetMemTotal(int64_t kilobytes) {
        WriteFileBytes(proc_ / "meminfo", "MemTotal:       " + std::to_string(kilobytes) +
                                              " kB\nMemFree:         1234 kB\n");
    }
    // Tests also take the parent of this path to reach the clock's directory, for example to add a
    // since_epoch file beside the alarm.
    fs::path Alarm(const char* rtc = "rtc0") const {
        return sys_ / "class/rtc" / rtc / "wakealarm";
    }

    // A clock with a wake alarm holding `alarm` ("" when unset), whose
    // device's power/wakeup is `wakeup`.
    void AddRtc(const char* name, const std::string& alarm, const char* hctosys = nullptr,
                const char* wakeup = "enabled") {
        // No since_epoch file is made, so the hook has no reading of this clock to compare with
        // the system's and the published moment is written unchanged. Tests of a clock in local
        // time add that file themselves.
        const fs::path dir = sys_ / "class/rtc" / name;
        fs::create_directories(dir / "device/power");
        WriteFileBytes(dir / "wakealarm", alarm);
        WriteFileBytes(dir / "device/power/wakeup", std::string(wakeup) + "\n");
        // Left out altogether when null, so a clock that says nothing can be told from one that
        // says "0". The value "1" marks the clock that set the system time.
        if (hctosys)
            WriteFileBytes(dir / "hctosys", std::string(hctosys) + "\n");
    }

    // The hook's view of the machine's memory: <sysfs>/power/image_size and
    // one meminfo per node, in kB as the kernel writes them.
    void AddMemory(int64_t imageSize, const std::vector<std::pair<int64_t, int64_t>>& nodes) {
        // Each pair is a node's memory in use and its file cache, both in kB of 1024 bytes. The
        // hook adds the nodes up: two of {2'000'000, 500'000} make 4,096,000,000 bytes in use with
        // 1,024,000,000 of cache.
        fs::create_directories(sys_ / "power");
        WriteFileBytes(sys_ / "power/image_size", Line(imageSize));
        for (size_t n = 0; n < nodes.size(); ++n) {
            const fs::path dir = sys_ / "devices/system/node" / ("node" + std::to_string(n));
            fs::create_directories(dir);
            // The kernel starts each line of a node's meminfo with the node's name, unlike
            // /proc/meminfo, so a key is found only after this prefix.
            const std::string node = "Node " + std::to_string(n) + " ";
            WriteFileBytes(dir / "meminfo",
                           node + "MemTotal:       16000000 kB\n" + node + "MemFree:  123 kB\n" +
                               node + "MemUsed:  " + std::to_string(nodes[n].first) + " kB\n" +
                               node + "FilePages:        " + std::to_string(nodes[n].second) +
                               " kB\n" + node + "Shmem:  77 kB\n");
        }
    }

    // The sleep systemd runs the hook for: its second argument and, when
    // not null, SYSTEMD_SLEEP_ACTION.
    void SetSleep(const char* operation, const char* action = nullptr) {
        // Only the pointer is kept, so the string must outlive the tree; literals do. The action
        // is copied, and null clears one set before.
        operation_ = operation;
        action_ = action ? std::string("SYSTEMD_SLEEP_ACTION=") + action : "";
    }

    // The service's entry for `uid`.
    void Publish(uid_t uid, const std::string& contents) {
        // The file is created by the test's own user, who also owns the directory, so it passes
        // the hook's check of ownership whatever uid its name gives. Publishing again for the same
        // uid replaces the moment.
        WriteFileBytes(wake_ / std::to_string(uid), contents);
    }

    // What came of one run: the raw status from waitpid, to be read with WIFEXITED and its kin,
    // and what the hook wrote to stderr.
    struct TRun {
        // If the child can't be waited for, this stays -1, which WIFEXITED does not take for a
        // normal end, so RunOk reports it.
        int status = -1;
        std::string log;
    };

    // Runs the hook with this tree for its roots and nothing else in its
    // environment. `withoutDacOverride`: root's power to write any file is
    // taken from it, so a read-only file stays read-only. `inChild` runs in
    // the hook's process just before it starts (exit code 77: cannot).
    TRun Run(const char* phase, bool withoutDacOverride = false,
             const std::function<void()>& inChild = {}) const {
        // Kept at the root of the tree, outside the directories whose contents tests list, so the
        // log is never mistaken for something the hook left behind.
        const fs::path logFile = Root() / "hook.log";
        // The strings are made before the fork, so the child has only to pass on pointers to its
        // copies.
        const std::string sysfs = "ZORNIK_SYSFS_ROOT=" + sys_.string();
        const std::string runtime = "ZORNIK_WAKE_DIR=" + wake_.string();
        const std::string state = "ZORNIK_STATE_DIR=" + state_.string();
        const std::string proc = "ZORNIK_PROC_ROOT=" + proc_.string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Dropping a capability from the bounding set takes nothing from this process at once;
            // it limits what root regains at execve, so the hook itself starts without it. Without
            // root there is no such power to take, and the file's mode already holds.
            if (withoutDacOverride && AsRoot && ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0)
                ::_exit(77);
            if (inChild)
                inChild();
            // Truncated at each run, so the log of a "post" never contains lines of the "pre"
            // before it. Opened after inChild has run, so whatever that prints goes to the test's
            // own stderr.
            const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 2);
            // systemd gives its sleep hooks the phase and then the operation. execve returns only
            // on failure, and the exit code 127 that follows makes RunOk fail.
            const char* argv[] = {ZORNIK_SLEEP_HOOK, phase, operation_, nullptr};
            // With no action the first null already ends the list, so the hook sees the variable
            // unset and not empty. The two differ for "suspend-then-hibernate", where the action
            // decides the margin.
            const char* envp[] = {sysfs.c_str(),
                                  runtime.c_str(),
                                  state.c_str(),
                                  proc.c_str(),
                                  action_.empty() ? nullptr : action_.c_str(),
                                  nullptr};
            ::execve(ZORNIK_SLEEP_HOOK, const_cast<char**>(argv), const_cast<char**>(envp));
            ::_exit(127);
        }
        TRun run;
        // A hook that blocks would hold up the sleep: generous, but bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // WNOHANG returns 0 while the child still runs, its pid once it has ended and -1 on an
        // error; the last two both end the loop.
        while (::waitpid(pid, &run.status, WNOHANG) == 0) {
            // The second waitpid blocks, which is fine after SIGKILL, and it collects the child so
            // no zombie stays. The status then tells of a signal, so RunOk adds its own failure;
            // the log is returned empty.
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &run.status, 0);
                ADD_FAILURE() << "the hook did not end";
                return run;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // There is no file if the child ended before it opened one, as with exit code 77 on a
        // tree's first run.
        run.log = fs::exists(logFile) ? ReadFileBytes(logFile) : "";
        return run;
    }

private:
    // Must stay the first member: the paths below use it in their initialisers, and members are
    // initialised in the order they are declared.
    TTempDirectory dir_;
    fs::path sys_ = dir_.Path() / "sys";
    fs::path wake_ = dir_.Path() / "run/zornik-wake";
    fs::path state_ = dir_.Path() / "run/zornik-sleep-hook";
    fs::path proc_ = dir_.Path() / "proc";
    // The default has the shortest margin, 5 seconds, so tests that publish moments minutes or
    // hours ahead find them armed to the second.
    const char* operation_ = "suspend";
    std::string action_;
};

// Runs the hook and checks that it ended normally with exit code 0.
std::string RunOk(const SleepHookTree& tree, const char* phase, bool withoutDacOverride = false,
                  const std::function<void()>& inChild = {}) {
    // Returns the log for the caller to search, or "skip" when the child could not be set up. A
    // caller that asks for withoutDacOverride must look for "skip" before it judges the log.
    const auto run = tree.Run(phase, withoutDacOverride, inChild);
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 77)
        return "skip";
    // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing. The log is
    // returned even after a failure, so the caller's own checks still run on it.
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "status " << run.status << "\n"
        << run.log;
    return run.log;
}

std::string Read(const fs::path& file) {
    return ReadFileBytes(file);
}

// Both "" and "0" are the kernel's "no alarm" here.
bool Unset(const std::string& alarm) {
    // The match is exact: "0" counts only with its newline.
    return alarm.empty() || alarm == "0\n";
}

// The present is handed in, so the limits can be tested to the second without a clock. A moment is
// returned for a valid file alone; every other verdict in the table comes with 0.
TEST(WakeFile, Verdicts) {
    const int64_t now = 1'800'000'000;
    // 366 days, 31,622,400 seconds, the furthest moment accepted. The limit itself is still valid
    // and one second more is TooFarAhead; at the near end, now is Past and now + 1 is valid.
    const int64_t year = 366 * 86400;
    struct Case {
        // A std::string and not a C string, since one case holds a NUL byte that would end a C
        // string early.
        std::string contents;
        TWakeFileVerdict verdict;
        int64_t moment;
    };
    // Digits come out as numbers however large: twenty nines overflow even 64 unsigned bits and
    // are still TooFarAhead, never wrapped to a small value. Twenty-one nines are refused for
    // length. Leading zeros are allowed, but a sign, a space, a carriage return or a hex prefix is
    // not. The literal with the NUL is split in two because the zeros after "\0" would otherwise
    // be read as part of the octal escape.
    const Case cases[] = {
        {Line(now + 1), TWakeFileVerdict::Valid, now + 1},
        {std::to_string(now + 60), TWakeFileVerdict::Valid, now + 60},
        {"000" + Line(now + 60), TWakeFileVerdict::Valid, now + 60},
        {Line(now + year), TWakeFileVerdict::Valid, now + year},
        {Line(now + year + 1), TWakeFileVerdict::TooFarAhead, 0},
        {"999999999999999999999", TWakeFileVerdict::TooLong, 0},
        {"99999999999999999999", TWakeFileVerdict::TooFarAhead, 0},
        {"9999999999999999999\n", TWakeFileVerdict::TooFarAhead, 0},
        {Line(now), TWakeFileVerdict::Past, 0},
        {"0\n", TWakeFileVerdict::Past, 0},
        {"", TWakeFileVerdict::NotDecimal, 0},
        {"\n", TWakeFileVerdict::NotDecimal, 0},
        {"+" + Line(now + 60), TWakeFileVerdict::NotDecimal, 0},
        {"-" + Line(now + 60), TWakeFileVerdict::NotDecimal, 0},
        {" " + Line(now + 60), TWakeFileVerdict::NotDecimal, 0},
        {std::to_string(now + 60) + "\r\n", TWakeFileVerdict::NotDecimal, 0},
        {std::string("18\0"
                     "00000000\n",
                     11),
         TWakeFileVerdict::NotDecimal, 0},
        {"0x6B49D200\n", TWakeFileVerdict::NotDecimal, 0},
        {Line(now + 60) + "\n", TWakeFileVerdict::MoreThanOneLine, 0},
        {Line(now + 60) + "1\n", TWakeFileVerdict::MoreThanOneLine, 0},
    };
    for (const auto& c : cases) {
        const TWakeFile parsed = ParseWakeFile(c.contents, now);
        EXPECT_EQ(parsed.verdict, c.verdict) << "contents: " << c.contents;
        EXPECT_EQ(parsed.moment, c.moment) << "contents: " << c.contents;
    }
}

TEST(WakeFile, PresentMomentsAtTheEndsOfTheRangeDoNotOverflow) {
    struct Case {
        int64_t now;
        const char* contents;
        TWakeFileVerdict verdict;
    };
    // A present before 1970 counts as 0: against INT64_MIN itself the moment 0 would look far
    // ahead, yet it is Past. Near INT64_MAX, adding a year to the present would overflow; one
    // second before that end, INT64_MAX is still valid, and the next number up, which no int64_t
    // holds, is TooFarAhead.
    const Case cases[] = {
        // The present is never before 1970.
        {INT64_MIN, "0", TWakeFileVerdict::Past},
        {-1, "1", TWakeFileVerdict::Valid},
        {INT64_MAX, "9223372036854775807", TWakeFileVerdict::Past},
        {INT64_MAX - 1, "9223372036854775807", TWakeFileVerdict::Valid},
        {INT64_MAX - 1, "9223372036854775808", TWakeFileVerdict::TooFarAhead},
        {INT64_MAX - 1, "99999999999999999999", TWakeFileVerdict::TooFarAhead},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWakeFile(c.contents, c.now).verdict, c.verdict)
            << c.now << " " << c.contents;
}

TEST(SleepHook, SetsTheEarliestValidMomentOfAllUsers) {
    SleepHookTree tree;
    tree.AddRtc("rtc0", "");
    const int64_t now = Now();
    // Three entries, of which the smallest number has passed: the choice is the earliest among
    // moments still ahead, so user B's wins and the log must name B.
    tree.Publish(UserA, Line(now + 7200));
    tree.Publish(UserB, Line(now + 3600));
    tree.Publish(0, Line(now - 60)); // a moment gone by while the machine was up
    const std::string log = RunOk(tree, "pre");
    EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
    EXPECT_NE(log.find("published by uid " + std::to_string(UserB)), std::string::npos) << log;

    // After the sleep the alarm it set is taken back.
    RunOk(tree, "post");
    EXPECT_TRUE(Unset(Read(tree.Alarm()))) << Read(tree.Alarm());
    // Nothing recorded is left: a second "post" changes nothing.
    WriteFileBytes(tree.Alarm(), Line(now + 3600));
    // The alarm written here equals the one the hook set before. A record left behind by the first
    // "post" would match it, and the hook would clear an alarm that is no longer its own.
    RunOk(tree, "post");
    EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
}

TEST(SleepHook, AlarmsAlreadySetBeforeTheSleep) {
    const int64_t now = Now();
    {
        SCOPED_TRACE("an earlier alarm is kept, before and after the sleep");
        SleepHookTree tree;
        // A clock holds a single alarm. The one at 600 seconds wakes the machine before the
        // published moment, so the hook writes nothing and records nothing, and "post" has nothing
        // to take back.
        tree.AddRtc("rtc0", Line(now + 600));
        tree.Publish(UserA, Line(now + 3600));
        EXPECT_NE(RunOk(tree, "pre").find("kept the earlier wake alarm"), std::string::npos);
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 600));
        RunOk(tree, "post");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 600));
    }
    {
        SCOPED_TRACE("a later alarm gives way for the sleep and is put back after it");
        SleepHookTree tree;
        // The clock can't hold both alarms, so the later one is overwritten and its moment
        // recorded. Without that record "post" could clear only the hook's alarm, and the other
        // program would lose its own.
        tree.AddRtc("rtc0", Line(now + 9000));
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
        RunOk(tree, "post");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 9000));
    }
    {
        SCOPED_TRACE("an alarm that has passed is replaced and not put back");
        SleepHookTree tree;
        // An alarm in the past can't wake anything, so it is neither kept as an earlier one nor
        // recorded for restoring; after the sleep the clock is left with none.
        tree.AddRtc("rtc0", Line(now - 100));
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
        RunOk(tree, "post");
        EXPECT_TRUE(Unset(Read(tree.Alarm()))) << Read(tree.Alarm());
    }
}

// A moment that would fall due while the machine is still going down is
// armed once it is surely down: the machine wakes late, never not at all.
// How long that takes follows the sleep and, for an image, the memory.
TEST(SleepHook, AMomentTooCloseIsArmedOnceTheMachineIsDown) {
    // image_size 1 GB; 4,096,000,000 bytes in use, of which 1,024,000,000
    // cache: 3,072,000,000 bytes to write, 62 s at 50 MB/s, after 20 s.
    constexpr int64_t ImageMargin = 82;
    constexpr int64_t SuspendMargin = 5;
    struct Case {
        const char* operation;
        const char* action; // SYSTEMD_SLEEP_ACTION; null: unset
        int64_t a, b;       // seconds ahead that users A and B publish
        int64_t armed;      // seconds ahead armed
        bool late;          // armed at the end of the margin, not at a moment
    };
    // With A 30 seconds ahead, a suspend arms 30 but a hibernation 82. In the hybrid case A's 60
    // falls inside the margin and the alarm goes to 82: the hook delays the earliest moment and
    // does not move on to B's 120. For "suspend-then-hibernate" the action tells which step comes
    // now; with no action, or an operation it doesn't know, the hook takes the longer margin,
    // since late is better than never.
    const Case cases[] = {
        {"suspend", nullptr, 30, 3600, 30, false},
        {"suspend", nullptr, 2, 3600, SuspendMargin, true},
        {"hibernate", nullptr, 30, 3600, ImageMargin, true},
        {"hibernate", nullptr, ImageMargin + 10, 3600, ImageMargin + 10, false},
        {"hybrid-sleep", nullptr, 60, 120, ImageMargin, true},
        {"suspend-then-hibernate", "suspend", 30, 3600, 30, false},
        {"suspend-then-hibernate", "suspend-after-failed-hibernate", 30, 3600, 30, false},
        {"suspend-then-hibernate", "hibernate", 30, 3600, ImageMargin, true},
        {"suspend-then-hibernate", nullptr, 30, 3600, ImageMargin, true},
        {"a sleep unknown today", nullptr, 30, 3600, ImageMargin, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + (c.action ? c.action : "-") + ", " +
                     std::to_string(c.a) + " s ahead");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        // The cache can be dropped, which leaves 3,072,000,000 bytes. That is more than
        // image_size, so image_size does not bring it down. At 50 MB/s it takes 61.44 seconds,
        // rounded up to 62.
        tree.AddMemory(1'000'000'000, {{2'000'000, 500'000}, {2'000'000, 500'000}});
        tree.SetSleep(c.operation, c.action);
        const int64_t now = Now();
        tree.Publish(UserA, Line(now + c.a));
        tree.Publish(UserB, Line(now + c.b));
        const std::string log = RunOk(tree, "pre");
        // Armed late, it counts from the hook's present, a tick after the test's.
        const int64_t set = std::stoll(Read(tree.Alarm()));
        EXPECT_GE(set, now + c.armed) << log;
        // A moment armed as published must match exactly. One moved to the end of the margin is
        // the hook's own present plus the margin, so it may lie up to two seconds further on.
        EXPECT_LE(set, now + c.armed + (c.late ? 2 : 0)) << log;
        EXPECT_EQ(log.find("waking it") != std::string::npos, c.late) << log;
        RunOk(tree, "post");
        EXPECT_TRUE(Unset(Read(tree.Alarm()))) << Read(tree.Alarm());
    }
}

TEST(SleepMargin, FollowsTheSleepAndTheImageToWrite) {
    constexpr int64_t G = 1'000'000'000;
    struct Case {
        const char* name;
        TSleepKind kind;
        TMemoryFigures memory;
        int64_t seconds;
    };
    // The figures are image_size, memory in use, file cache and MemTotal, in bytes; empty braces
    // mean the figure is not known, which is not the same as 0. An image costs 20 seconds plus a
    // second for each 50 MB begun. What is written is the memory in use less its cache, or
    // image_size if that is more, but no more than is in use. So 4 GB in use with 1 GB of cache
    // gives 3 GB, 60 seconds, and 80 in all.
    const Case cases[] = {
        {"a suspend writes nothing", TSleepKind::Suspend, {G, 8 * G, 0, {}}, 5},
        {"the cache dropped, the image shrunk to image_size",
         TSleepKind::Image,
         {G, 4 * G, 3 * G, {}},
         40},
        {"more kept than image_size: all of it written", TSleepKind::Image, {G, 4 * G, G, {}}, 80},
        {"less in use than image_size", TSleepKind::Image, {4 * G, G / 2, 0, {}}, 30},
        {"a byte over a second's worth rounds up", TSleepKind::Image, {{}, G + 1, {}, {}}, 41},
        {"no figures of memory in use", TSleepKind::Image, {G, {}, {}, {}}, 40},
        {"nothing known: 2 GB", TSleepKind::Image, {}, 60},
        {"image_size beyond all the memory, no node's figures: MemTotal bounds it",
         TSleepKind::Image,
         {1'000'000 * G, {}, {}, 4 * G},
         100},
        {"nothing known but MemTotal, under 2 GB", TSleepKind::Image, {{}, {}, {}, G}, 40},
        {"a cache larger than the memory in use", TSleepKind::Image, {0, G, 2 * G, {}}, 20},
    };
    // With no memory in use known, image_size is taken, or 2 GB without that, bounded by MemTotal:
    // 1 GB in total brings the 2 GB down to 20 + 20 = 40. A cache larger than the memory in use
    // leaves 0 to write, not a negative amount, so the margin is the bare 20.
    for (const auto& c : cases)
        EXPECT_EQ(SleepMarginSeconds(c.kind, c.memory), c.seconds) << c.name;
}

// A clock as the kernel's rtc-cmos driver keeps it: it refuses an alarm
// beyond what its firmware can hold with EINVAL, and another fault with
// the error given.
class TFakeClock : public TWakeClock {
public:
    // The reading stands still for the clock's whole life, so expected alarms can be worked out to
    // the second. An empty maxAhead accepts any moment.
    TFakeClock(int64_t reading, std::optional<int64_t> maxAhead, int fault = 0)
        : reading_(reading), maxAhead_(maxAhead), fault_(fault) {}

    const std::string& Name() const override { return name_; }
    // An unset alarm reads as 0, not as an empty optional.
    std::optional<int64_t> WakeAlarm() const override { return alarm_; }
    // Moment 0 clears the alarm and is never refused. The fault comes before the range, so a
    // broken clock gives its own error and not EINVAL; the caller may try a nearer moment only for
    // the latter. The interface makes this method const, hence the mutable members.
    int SetWakeAlarm(int64_t moment) const override {
        if (moment != 0 && fault_)
            return fault_;
        // The furthest moment itself is accepted: with maxAhead 86,399, a moment 86,399 seconds
        // after the reading is taken and one at 86,400 is refused.
        if (moment != 0 && maxAhead_ && moment > reading_ + *maxAhead_)
            return EINVAL;
        // Reached only when the moment is accepted, so a refusal leaves the earlier alarm in
        // place. Clearing is not added to written_, which lets a test require each entry to be a
        // real moment.
        alarm_ = moment;
        if (moment != 0)
            written_.push_back(moment);
        return 0;
    }
    std::optional<int64_t> SinceEpoch() const override { return reading_; }

    mutable int64_t alarm_ = 0;
    mutable std::vector<int64_t> written_; // every alarm set, in order

private:
    std::string name_ = "rtc0";
    int64_t reading_;
    std::optional<int64_t> maxAhead_;
    int fault_;
};

// A machine put to sleep on Friday evening for a Monday alarm, with a clock
// that looks only a day ahead, is woken a day later rather than never.
TEST(ArmAlarm, AClockThatLooksADayAheadGetsTheLatestMomentItTakes) {
    constexpr int64_t Day = 86400;
    constexpr int64_t Margin = 5;
    const int64_t now = 1'800'000'000;
    struct Case {
        const char* name;
        int64_t offset;                  // the clock's reading less the system's
        std::optional<int64_t> maxAhead; // what the clock takes; none: any moment
        int fault;                       // another refusal of every alarm
        int64_t ahead;                   // the moment published, seconds ahead
        int64_t armed;                   // the alarm set, in seconds ahead by the clock; 0: none
        bool early;                      // the log says the machine wakes early
    };
    // The clock takes at most 86,399 seconds. When it refuses a moment with EINVAL, the alarm goes
    // a day ahead less the margin, 86,395, which lies within its reach. Monday morning is 216,000
    // seconds ahead, so the machine wakes 129,605 seconds early. A refusal with EIO says nothing
    // about range, so no nearer moment is set. A moment 2 seconds ahead is moved to the margin, 5,
    // which is late and not early.
    const Case cases[] = {
        {"Friday evening to Monday morning", 0, Day - 1, 0, 2 * Day + 12 * 3600, Day - Margin,
         true},
        {"a moment within the day", 0, Day - 1, 0, Day - 3600, Day - 3600, false},
        {"just beyond the day", 0, Day - 1, 0, Day, Day - Margin, true},
        {"a clock with a day-of-month alarm", 0, 31 * Day, 0, 3 * Day, 3 * Day, false},
        {"a clock kept in local time, three hours ahead", 3 * 3600, Day - 1, 0, 3 * Day,
         Day - Margin, true},
        {"a clock that refuses for another reason", 0, {}, EIO, 2 * Day, 0, false},
        {"too close and beyond nothing", 0, Day - 1, 0, 2, Margin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDirectory state;
        const TFakeClock clock(now + c.offset, c.maxAhead, c.fault);
        // LOG_PERROR copies syslog messages to stderr, where the capture below picks them up. The
        // capture is ended straight after the call, before any check or continue, because a second
        // one can't start while it is open.
        openlog("sleep_hook_test", LOG_PERROR, LOG_USER);
        testing::internal::CaptureStderr();
        // ArmAlarm keeps its record in this directory, and ReadAlarmRecord below finds it through
        // the same descriptor, so it must stay open until both are done.
        const TUniqueFd dir(::open(state.Path().c_str(), O_RDONLY | O_DIRECTORY));
        // The moment is in system time; ArmAlarm shifts it by the difference between the clock's
        // reading and the present handed in. The real time plays no part.
        ArmAlarm(clock, dir.Get(), {now + c.ahead, UserA}, now, Margin);
        const std::string log = testing::internal::GetCapturedStderr();
        closelog();
        const auto record = ReadAlarmRecord(dir.Get());
        // When the clock takes nothing there must be no record either, or a later "post" would act
        // on an alarm that was never set.
        if (!c.armed) {
            EXPECT_EQ(clock.alarm_, 0) << log;
            EXPECT_FALSE(record) << log;
            continue;
        }
        // Both the alarm and the record are in the clock's own time. For the clock three hours
        // ahead that is now + 10,800 + 86,395, and "post" can compare the record with what the
        // clock shows without converting.
        EXPECT_EQ(clock.alarm_, now + c.offset + c.armed) << log;
        ASSERT_TRUE(record) << log;
        EXPECT_EQ(record->alarm, clock.alarm_);
        EXPECT_EQ(log.find("will wake") != std::string::npos, c.early) << log;
        if (c.early) {
            // The time lost is told in seconds of the system's time, so the clock's offset does
            // not enter: 259,200 - 86,395 = 172,805 for the clock in local time as well.
            EXPECT_NE(log.find(std::to_string(c.ahead - c.armed) + " s early"), std::string::npos)
                << log;
        }
    }
}

// An alarm that falls due before the machine is down is spent by then: one
// set already is not kept for it, and none is ever set that early.
TEST(ArmAlarm, NoAlarmFallsDueBeforeTheMachineIsDown) {
    constexpr int64_t Day = 86400;
    const int64_t now = 1'800'000'000;
    struct Case {
        const char* name;
        int64_t set;    // the alarm set already, seconds ahead; 0: none
        int64_t margin; // seconds the machine takes to go down
        std::optional<int64_t> maxAhead;
        int64_t ahead; // the moment published
        TSleepResult result;
        int64_t alarm;    // the alarm after, seconds ahead; 0: none
        int64_t previous; // recorded to be put back after the sleep, seconds ahead; 0: none
    };
    // An alarm already set survives if it falls at the margin's end or later and before the
    // published moment: 82 is kept, 81 is spent. A spent one is not recorded for restoring. The
    // last two cases turn on the day-ahead clock's latest moment, a day less the margin: with a
    // margin of 43,100 that is 43,300 and is armed; with 43,300 it is 43,100, before the machine
    // is down, so the result is Failed.
    const Case cases[] = {
        {"set 3 s ahead, 82 s to go down: spent, the moment armed",
         3,
         82,
         {},
         3600,
         TSleepResult::Armed,
         3600,
         0},
        {"set a second inside the margin: spent", 81, 82, {}, 3600, TSleepResult::Armed, 3600, 0},
        {"set at the end of the margin: kept", 82, 82, {}, 3600, TSleepResult::Kept, 82, 0},
        {"set after the margin, before the moment: kept",
         600,
         82,
         {},
         3600,
         TSleepResult::Kept,
         600,
         0},
        {"set in the past: replaced", -100, 82, {}, 3600, TSleepResult::Armed, 3600, 0},
        {"set later: gives way, put back after",
         9000,
         82,
         {},
         3600,
         TSleepResult::Armed,
         3600,
         9000},
        {"a moment inside the margin, an alarm inside it too: the end of the margin",
         30,
         82,
         {},
         40,
         TSleepResult::Armed,
         82,
         0},
        {"a day-ahead clock, its latest moment after the margin", 0, Day / 2 - 100, Day - 1,
         2 * Day, TSleepResult::Armed, Day / 2 + 100, 0},
        {"a day-ahead clock, its latest moment inside the margin: none set", 0, Day / 2 + 100,
         Day - 1, 2 * Day, TSleepResult::Failed, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDirectory state;
        const TUniqueFd dir(::open(state.Path().c_str(), O_RDONLY | O_DIRECTORY));
        const TFakeClock clock(now, c.maxAhead);
        // Set directly and not through SetWakeAlarm, so it is not listed among the alarms ArmAlarm
        // wrote, and it may lie in the past.
        clock.alarm_ = c.set ? now + c.set : 0;
        const TArmResult armed = ArmAlarm(clock, dir.Get(), {now + c.ahead, UserA}, now, c.margin);
        EXPECT_EQ(armed.result, c.result);
        EXPECT_EQ(clock.alarm_, c.alarm ? now + c.alarm : 0);
        // The result carries the moment the machine will wake at, also when that is someone else's
        // alarm that was kept; 0 when nothing is set.
        EXPECT_EQ(armed.moment, c.alarm ? now + c.alarm : 0);
        // Looks at each alarm the clock accepted and not just the last, so one set too early and
        // then replaced would be caught as well.
        for (const int64_t written : clock.written_)
            EXPECT_GE(written, now + c.margin) << "an alarm set before the machine is down";
        const auto record = ReadAlarmRecord(dir.Get());
        // A record means the hook has something to take back. An alarm that was kept belongs to
        // someone else, and a failure set nothing, so neither leaves one.
        EXPECT_EQ(record.has_value(), c.result == TSleepResult::Armed);
        if (record) {
            EXPECT_EQ(record->previous, c.previous ? now + c.previous : 0);
        }
    }
}

// Where the kernel has no per-node figures (no NUMA), the image is bounded
// by /proc/meminfo's total.
TEST(SleepMargin, ReadsTheTotalOfMemoryWhereNoNodeSays) {
    TTempDirectory root;
    fs::create_directories(root.Path() / "sys/power");
    fs::create_directories(root.Path() / "proc");
    WriteFileBytes(root.Path() / "sys/power/image_size", "1000000000000000\n");
    WriteFileBytes(root.Path() / "proc/meminfo", "MemTotal:        3906250 kB\nMemFree: 12 kB\n");
    // The tree has no directory of nodes, so the memory in use stays unknown. 3,906,250 kB of 1024
    // bytes are 4,000,000,000 bytes; that bounds the huge image_size and gives 80 seconds at 50
    // MB/s.
    const TMemoryFigures figures =
        ReadMemoryFigures((root.Path() / "sys").string(), (root.Path() / "proc").string());
    EXPECT_FALSE(figures.used);
    EXPECT_EQ(figures.total, 4'000'000'000);
    EXPECT_EQ(SleepMarginSeconds(TSleepKind::Image, figures), 20 + 80);
}

TEST(SleepHook, AfterTheSleepOnlyItsOwnAlarmIsCleared) {
    const int64_t now = Now();
    {
        SCOPED_TRACE("someone set another alarm during the sleep");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        // "post" compares the clock with the record of what "pre" set. They differ now, so the
        // alarm is someone else's: the hook leaves it alone and says so.
        WriteFileBytes(tree.Alarm(), Line(now + 5000));
        EXPECT_NE(RunOk(tree, "post").find("not the one this hook set"), std::string::npos);
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 5000));
    }
    {
        SCOPED_TRACE("the alarm woke the machine, and the kernel cleared it");
        SleepHookTree tree;
        tree.AddRtc("rtc0", Line(now + 9000));
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        // An empty alarm after the sleep is not taken for a change by someone else: the hook's own
        // has gone off, and the one it replaced still has to be put back.
        WriteFileBytes(tree.Alarm(), "");
        RunOk(tree, "post");
        // The later alarm it had replaced is back.
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 9000));
    }
    {
        SCOPED_TRACE("a post that never came: the next pre takes the old alarm back first");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        tree.Publish(UserA, Line(now + 7200));
        // If the second "pre" did not first undo the alarm of the first, it would find now + 3600
        // on the clock, take it for another program's earlier alarm and keep it instead of now +
        // 7200.
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 7200));
        RunOk(tree, "post");
        EXPECT_TRUE(Unset(Read(tree.Alarm()))) << Read(tree.Alarm());
    }
}

// The fields have a fixed width and run from year to second, so comparing two of these strings as
// text also orders them in time. Utc(0) is "1970-01-01T00:00:00Z".
std::string Utc(int64_t seconds) {
    const time_t moment = static_cast<time_t>(seconds);
    std::tm parts{};
    char text[32];
    ::gmtime_r(&moment, &parts);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What the hook decided before the sleep is left in the wake service's
// directory, closed to all but the service, replaced whole each time, every
// key present.
TEST(SleepHook, LeavesItsLastDecisionForUsersToRead) {
    const int64_t now = Now();
    const std::string uid = std::to_string(UserA);
    struct Case {
        const char* name;
        const char* operation;
        std::function<void(SleepHookTree&)> make;
        const char* clock;
        const char* result;
        int64_t moment; // seconds ahead; 0: empty
        bool withUid;
        const char* reason;
    };
    // The uid is given only when a user's moment was armed; a kept alarm belongs to no user, so
    // its moment is reported without one. With no moment to arm, the clock stays empty even though
    // the machine has one. A failure leaves moment and uid empty and puts the cause in the reason.
    const Case cases[] = {
        {"armed", "hibernate",
         [&](SleepHookTree& tree) {
             tree.AddRtc("rtc0", "");
             tree.Publish(UserA, Line(now + 3600));
         },
         "rtc0", "armed", 3600, true, ""},
        {"an earlier alarm kept", "suspend",
         [&](SleepHookTree& tree) {
             tree.AddRtc("rtc0", Line(now + 600));
             tree.Publish(UserA, Line(now + 3600));
         },
         "rtc0", "kept", 600, false, ""},
        {"no moment", "suspend-then-hibernate",
         [&](SleepHookTree& tree) { tree.AddRtc("rtc0", ""); }, "", "none", 0, false,
         "no wake moment handed over"},
        {"no clock", "hybrid-sleep",
         [&](SleepHookTree& tree) { tree.Publish(UserA, Line(now + 3600)); }, "", "failed", 0,
         false, "no real-time clock with a wake alarm that may wake the machine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SleepHookTree tree;
        c.make(tree);
        tree.SetSleep(c.operation);
        // An older decision is replaced whole.
        WriteFileBytes(tree.Wake() / "last-sleep", "when=long ago\nstale=1\n");
        const std::string log = RunOk(tree, "pre");
        const auto keys = tree.LastSleep();
        // The seven are when, kind, clock, result, moment, uid and reason. The older file's
        // "stale" would be an eighth, so the count also shows that the file was replaced and not
        // added to.
        EXPECT_EQ(keys.size(), 7u) << ReadFileBytes(tree.Wake() / "last-sleep");
        // Read with care for a missing key, so that the check below fails with a message; at()
        // would throw.
        const std::string when = keys.count("when") ? keys.at("when") : "";
        // A busy machine may start the hook some seconds after the test.
        EXPECT_TRUE(when >= Utc(now) && when <= Utc(now + 60)) << when;
        EXPECT_EQ(keys.at("kind"), c.operation);
        EXPECT_EQ(keys.at("clock"), c.clock);
        EXPECT_EQ(keys.at("result"), c.result) << log;
        EXPECT_EQ(keys.at("moment"), c.moment ? Utc(now + c.moment) : "");
        EXPECT_EQ(keys.at("uid"), c.withUid ? uid : "");
        EXPECT_EQ(keys.at("reason"), c.reason);
        struct stat st {};
        ASSERT_EQ(::stat((tree.Wake() / "last-sleep").c_str(), &st), 0);
        // All the permission bits are compared, set-uid and its like included. The file is
        // readable by everyone, but the directory's 0700 still keeps other users from reaching it
        // directly.
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        // Nothing of the hook's anywhere else, and no temporary file left.
        for (const auto& entry : fs::directory_iterator(tree.Run()))
            EXPECT_TRUE(entry.path() == tree.State() || entry.path() == tree.Wake())
                << entry.path();
        // An empty directory passes too: only the armed case has a record to leave here.
        for (const auto& entry : fs::directory_iterator(tree.State()))
            EXPECT_EQ(entry.path().filename(), "alarm");
        for (const auto& entry : fs::directory_iterator(tree.Wake()))
            EXPECT_TRUE(entry.path().filename() == "last-sleep" ||
                        entry.path().filename() == std::to_string(UserA))
                << entry.path();
    }
}

// The private directory is used only as the package makes it; else the
// alarm is still set, with no record to take it back (said in the log).
TEST(SleepHook, ItsDirectoryIsUsedOnlyWhenItIsItsOwn) {
    const int64_t now = Now();
    struct Case {
        const char* name;
        std::function<void(SleepHookTree&)> spoil;
        const char* said;
    };
    const Case cases[] = {
        {"missing", [](SleepHookTree& tree) { fs::remove(tree.State()); }, "cannot open"},
        {"writable by others",
         [](SleepHookTree& tree) { fs::permissions(tree.State(), fs::perms::all); }, "not using"},
        {"writable by its group",
         [](SleepHookTree& tree) {
             fs::permissions(tree.State(), fs::perms::group_write, fs::perm_options::add);
         },
         "not using"},
        {"a link to a directory of the right kind",
         [](SleepHookTree& tree) {
             // The rename keeps the directory's owner and mode, so the link in its place is the
             // one thing left for the hook to object to.
             fs::rename(tree.State(), tree.Root() / "elsewhere");
             fs::create_directory_symlink(tree.Root() / "elsewhere", tree.State());
         },
         "cannot open"},
        {"a file",
         [](SleepHookTree& tree) {
             fs::remove(tree.State());
             WriteFileBytes(tree.State(), "");
         },
         "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        tree.Publish(UserA, Line(now + 3600));
        // Done last, once the clock and the entry are in place, so the private directory is all
        // that differs from a tree where the alarm is set and recorded.
        c.spoil(tree);
        const std::string log = RunOk(tree, "pre");
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_NE(log.find("it stays after the sleep"), std::string::npos) << log;
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
        // Nothing may have been written through the link.
        if (fs::is_directory(tree.Root() / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(tree.Root() / "elsewhere"));
        }
        // is_directory follows links, so the link has to be ruled out here. This leaves the cases
        // with wrong permissions, where the hook could have written but must not.
        if (fs::is_directory(tree.State()) && !fs::is_symlink(tree.State())) {
            EXPECT_TRUE(fs::is_empty(tree.State()));
        }
    }
}

// The hook reads only the service's directory as the service keeps it, and
// in it only files of the service's named by a uid.
TEST(SleepHook, ReadsOnlyTheServicesEntries) {
    const int64_t now = Now();
    // The entries that must be passed over hold this moment and the proper one holds the later.
    // The earliest moment wins, so a hook that trusted a wrong entry would show it by arming 600
    // seconds ahead.
    const std::string early = Line(now + 600);
    const std::string late = Line(now + 3600);
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void(SleepHookTree&)> make;
        const char* alarm; // "early", "late" or "" (none)
        const char* said;
    };
    // Opening a FIFO for reading blocks until a writer comes, so a hook that opened it plainly
    // would hang and run into Run's time limit. A fault in one entry costs that entry alone and
    // user A's moment is still armed; a fault in the directory itself means no entry is used.
    const Case cases[] = {
        {"a link in place of an entry", false,
         [&](SleepHookTree& tree) {
             WriteFileBytes(tree.Root() / "elsewhere", early);
             fs::create_symlink(tree.Root() / "elsewhere", tree.Wake() / "1002");
         },
         "late", "passed over the entry of uid 1002"},
        {"a FIFO with no writer", false,
         [](SleepHookTree& tree) { ASSERT_EQ(::mkfifo((tree.Wake() / "1002").c_str(), 0600), 0); },
         "late", "passed over the entry of uid 1002"},
        {"an entry of another owner", true,
         [&](SleepHookTree& tree) {
             // The directory belongs to root in this case, so an entry of user B's can't have come
             // from the service. Without root the owner could not be changed and there would be
             // nothing to detect.
             WriteFileBytes(tree.Wake() / "1002", early);
             Own(tree.Wake() / "1002", UserB);
         },
         "late", "passed over the entry of uid 1002"},
        {"names that are no uid", false,
         [&](SleepHookTree& tree) {
             // In turn: a hidden name, the hook's own report, a leading zero, a letter, and a
             // number too large for a 32-bit uid. They are ignored, and the proper entry is armed
             // as usual.
             for (const char* name : {".1002.new", "last-sleep", "01002", "x1", "99999999999"})
                 WriteFileBytes(tree.Wake() / name, early);
         },
         "late", "set the wake alarm"},
        {"two lines", false, [&](SleepHookTree& tree) { tree.Publish(1002, early + early); },
         "late", "more than one line"},
        {"a directory open to others", false,
         [](SleepHookTree& tree) { fs::permissions(tree.Wake(), fs::perms::all); }, "",
         "not a directory closed to all but its owner"},
        {"a link in place of the directory", false,
         [](SleepHookTree& tree) {
             fs::rename(tree.Wake(), tree.Root() / "elsewhere");
             fs::create_directory_symlink(tree.Root() / "elsewhere", tree.Wake());
         },
         "", "cannot open"},
        {"no service running", false, [](SleepHookTree& tree) { fs::remove_all(tree.Wake()); }, "",
         "the wake service is not running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !AsRoot)
            continue;
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        tree.Publish(UserA, late);
        // User A's valid entry is already there, so in the cases that expect no alarm it is the
        // refusal of the directory that keeps it unset, not a lack of moments.
        c.make(tree);
        const std::string log = RunOk(tree, "pre");
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        const std::string alarm = Read(tree.Alarm());
        if (std::string(c.alarm) == "late")
            EXPECT_EQ(alarm, late);
        else
            EXPECT_TRUE(Unset(alarm)) << alarm;
    }
}

// RunOk also requires exit code 0 in each block, so a fault shows only in the log and in the state
// of the clock.
TEST(SleepHook, FaultsAreLoggedAndNeverFailTheSleep) {
    const int64_t now = Now();
    {
        SCOPED_TRACE("no real-time clock");
        SleepHookTree tree;
        tree.Publish(UserA, Line(now + 3600));
        EXPECT_NE(RunOk(tree, "pre").find("has a wake alarm and may wake the machine"),
                  std::string::npos);
    }
    {
        SCOPED_TRACE("a clock without a wake alarm");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        // The clock's directory stays, with a device that may wake the machine; the missing alarm
        // file alone rules it out.
        fs::remove(tree.Alarm());
        tree.Publish(UserA, Line(now + 3600));
        EXPECT_NE(RunOk(tree, "pre").find("no real-time clock"), std::string::npos);
    }
    {
        SCOPED_TRACE("a read-only wake alarm");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        fs::permissions(tree.Alarm(), fs::perms::owner_read | fs::perms::group_read);
        tree.Publish(UserA, Line(now + 3600));
        // Root could write the file whatever its mode, so that power is taken from the hook;
        // otherwise the write would succeed and there would be no fault to see.
        const std::string log = RunOk(tree, "pre", true);
        if (log == "skip")
            GTEST_SKIP() << "cannot take CAP_DAC_OVERRIDE from the hook";
        EXPECT_NE(log.find("cannot write"), std::string::npos) << log;
        EXPECT_EQ(Read(tree.Alarm()), "");
        // Nothing set, nothing recorded: "post" leaves the clock alone.
        fs::permissions(tree.Alarm(), fs::perms::owner_write, fs::perm_options::add);
        // The same moment as was published: had the failed "pre" left a record of it, "post" would
        // take this alarm for its own and clear it.
        WriteFileBytes(tree.Alarm(), Line(now + 3600));
        RunOk(tree, "post");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
    }
    {
        SCOPED_TRACE("an unknown phase");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        tree.Publish(UserA, Line(now + 3600));
        EXPECT_NE(RunOk(tree, "resume").find("unknown phase"), std::string::npos);
        EXPECT_EQ(Read(tree.Alarm()), "");
    }
}

TEST(SleepHook, TheClockThatWakesTheMachineInItsOwnTime) {
    const int64_t now = Now();
    {
        SCOPED_TRACE("the clock that set the system time, of several with an alarm");
        SleepHookTree tree;
        // The name rtc0 alone would win a tie, so it is given to the clock that did not set the
        // system time; the choice must come from hctosys.
        tree.AddRtc("rtc0", "", "0");
        tree.AddRtc("rtc1", "", "1");
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm("rtc1")), Line(now + 3600));
        EXPECT_EQ(Read(tree.Alarm("rtc0")), "");
        RunOk(tree, "post");
        EXPECT_TRUE(Unset(Read(tree.Alarm("rtc1"))));
    }
    {
        SCOPED_TRACE("rtc0 before the others; a clock without an alarm is passed over");
        SleepHookTree tree;
        // Added out of order, and with no hctosys on either, so only the name can decide. The
        // directory made for rtc1 has no alarm file in it.
        tree.AddRtc("rtc2", "");
        tree.AddRtc("rtc0", "");
        fs::create_directories(tree.Alarm("rtc1").parent_path());
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm("rtc0")), Line(now + 3600));
        EXPECT_EQ(Read(tree.Alarm("rtc2")), "");
    }
    {
        SCOPED_TRACE("a clock kept in local time, three hours ahead of UTC");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        // The kernel compares an alarm with the clock's own time, so the difference must be added:
        // one hour ahead in system time is four hours ahead on this clock.
        WriteFileBytes(tree.Alarm().parent_path() / "since_epoch", Line(now + 3 * 3600));
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        // A second's tick between the test and the hook is allowed for.
        const int64_t set = std::stoll(Read(tree.Alarm()));
        // The reading in the file is fixed while the hook's present moves on. If the hook starts a
        // second after the test, it finds a difference of 10,799 and arms now + 14,399, so the
        // result can only fall short.
        EXPECT_GE(set, now + 4 * 3600 - 2);
        EXPECT_LE(set, now + 4 * 3600);
    }
    {
        SCOPED_TRACE("of two clocks only the second may wake the machine: it is the one set, "
                     "though the first set the system time");
        SleepHookTree tree;
        // Being allowed to wake the machine comes before having set the system time: an alarm on a
        // disabled clock would be accepted and then wake nothing.
        tree.AddRtc("rtc0", "", "1", "disabled");
        tree.AddRtc("rtc1", "", "0");
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm("rtc1")), Line(now + 3600));
        EXPECT_EQ(Read(tree.Alarm("rtc0")), "");
    }
    {
        SCOPED_TRACE("no clock the kernel will let wake the machine: none is set, and said so");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "", nullptr, "disabled");
        tree.Publish(UserA, Line(now + 3600));
        EXPECT_NE(RunOk(tree, "pre").find("may wake the machine"), std::string::npos);
        EXPECT_EQ(Read(tree.Alarm()), "");
    }
    {
        SCOPED_TRACE("a clock a tick ahead of the system's keeps UTC: the alarm is not late");
        SleepHookTree tree;
        tree.AddRtc("rtc0", "");
        // One second is no time zone, only two clocks read at different instants. Carried over
        // into the alarm it would give now + 3601 and wake the machine late.
        WriteFileBytes(tree.Alarm().parent_path() / "since_epoch", Line(now + 1));
        tree.Publish(UserA, Line(now + 3600));
        RunOk(tree, "pre");
        EXPECT_EQ(Read(tree.Alarm()), Line(now + 3600));
    }
}

} // namespace
