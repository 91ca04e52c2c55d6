// The logind power back end against a mock logind on a private bus. Nothing
// here may reach this machine's own logind: every test first checks that
// DBUS_SYSTEM_BUS_ADDRESS names the private bus.

#include "platform/kernel/power.h"
#include "platform/kernel/recording_power.h"
#include "platform/linux/logind_power.h"
#include "platform/runtime/calendar.h"
#include "scheduler/pwrAPMUtils.h"
#include "shutdown/pwrComponents.h"
#include "tests/support/env_scope.h"
#include "tests/support/form_fixture.h"
#include "tests/support/linux_mock_logind.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The mock logs a call as its name followed by its arguments, so the expected text for a session
// lookup has to contain the pid of this test process.
const std::string kOwnPid = std::to_string(getpid());
const std::string kGetSession = "GetSessionByPID " + kOwnPid;

// A failed ASSERT leaves just this function, not the test that called it. Callers therefore wrap
// it in ASSERT_NO_FATAL_FAILURE, which stops them before a request could go out on another bus.
void ExpectPrivateBus(const TMockLogind& mock) {
    ASSERT_TRUE(mock.Ok()) << mock.Error();
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_NE(address, nullptr);
    ASSERT_EQ(std::string(address), mock.Address());
    // rfind with position 0 can match at the very start alone, so a result of 0 means the address
    // begins with this prefix.
    ASSERT_EQ(mock.Address().rfind("unix:path=/tmp/zornik-mock-logind-", 0), 0u) << mock.Address();
}

// The member order matters: XDG_SESSION_ID is cleared first, then the mock bus comes up, and then
// the back end is made. Destruction runs the other way, so the back end goes before its bus and
// the environment is restored last.
class LinuxLogindTest : public testing::Test {
protected:
    explicit LinuxLogindTest(TMockLogindOptions options = {}) : mock(std::move(options)) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ExpectPrivateBus(mock));
        // The session belongs to this user. The log-off tests rely on that and on its name, c7.
        ASSERT_TRUE(mock.AddSession("c7", getuid()));
        // A machine that sleeps and is back at once.
        ASSERT_TRUE(mock.SleepOnRequest(std::chrono::milliseconds(0)));
        // The log is emptied so that a test sees just the calls it caused itself. TakeCalls
        // returns the calls logged since it was last used and clears them, and the tests below use
        // it between steps for the same reason.
        mock.TakeCalls();
    }

    TEnvScope noSessionId{"XDG_SESSION_ID", nullptr};
    TMockLogind mock;
    std::unique_ptr<TPowerBackend> logind = MakeSystemPowerBackend();
};

// The back end recognises logind without calling one of the methods the mock logs, so asking for
// the family leaves the log empty.
TEST_F(LinuxLogindTest, LogindPresentIsTheNtFamily) {
    EXPECT_TRUE(logind->IsNtFamily());
    EXPECT_THAT(mock.TakeCalls(), IsEmpty());
}

// One row of the table below: an action, whether it is forced, and the exact calls expected at the
// mock, in order.
struct ExecuteCase {
    TpwrShutdownActionType type;
    bool force;
    std::vector<std::string> calls;
};

class LinuxLogindExecuteTest : public LinuxLogindTest,
                               public testing::WithParamInterface<ExecuteCase> {};

// The whole chain: the component, the privilege step as logind's Can…
// answer, then the one action call, never interactive.
TEST_P(LinuxLogindExecuteTest, MakesTheMatchingLogindCalls) {
    const ExecuteCase& c = GetParam();
    // While this scope lives, the component and the free functions such as IsNtFamily work through
    // the back end under test, which is how their requests reach the mock.
    TPowerBackendScope system(*logind);
    ASSERT_TRUE(IsNtFamily());
    TComponent owner(nullptr);
    auto* shutdown = new TpwrShutdown(&owner);
    shutdown->ActionType = c.type;
    shutdown->Force = c.force;
    EXPECT_TRUE(shutdown->Execute());
    EXPECT_THAT(mock.TakeCalls(), ElementsAreArray(c.calls));
}

// The session is looked up twice, once when the privilege step checks that there is one to end and
// again by the action itself. Log-off does not look at inhibitors, so the forced and the polite
// case share this list.
const std::vector<std::string> kLogOffCalls{kGetSession, kGetSession, "Terminate"};

// aatPowerOff and aatShutdown both end in logind's PowerOff. The "False" after a method name is
// its interactive argument, which says that no password may be asked for. A forced request differs
// from a polite one by leaving out ListInhibitors.
INSTANTIATE_TEST_SUITE_P(
    AllActions, LinuxLogindExecuteTest,
    testing::Values(
        // Forced: straight to the action.
        ExecuteCase{aatPowerOff, true, {"CanPowerOff", "PowerOff False"}},
        ExecuteCase{aatShutdown, true, {"CanPowerOff", "PowerOff False"}},
        ExecuteCase{aatReboot, true, {"CanReboot", "Reboot False"}},
        ExecuteCase{aatLogOff, true, kLogOffCalls},
        ExecuteCase{aatSuspend, true, {"CanSuspend", "Suspend False"}},
        ExecuteCase{aatHibernate, true, {"CanHibernate", "Hibernate False"}},
        // Polite: the inhibitors are looked at first.
        ExecuteCase{aatPowerOff, false, {"CanPowerOff", "ListInhibitors", "PowerOff False"}},
        ExecuteCase{aatShutdown, false, {"CanPowerOff", "ListInhibitors", "PowerOff False"}},
        ExecuteCase{aatReboot, false, {"CanReboot", "ListInhibitors", "Reboot False"}},
        ExecuteCase{aatLogOff, false, kLogOffCalls},
        ExecuteCase{aatSuspend, false, {"CanSuspend", "ListInhibitors", "Suspend False"}},
        ExecuteCase{aatHibernate, false, {"CanHibernate", "ListInhibitors", "Hibernate False"}}));

TEST_F(LinuxLogindTest, PoliteRequestRefusedWhileABlockInhibitorIsHeld) {
    // The first argument is a list separated by colons, so this one lock covers sleep and idle.
    // The polite standby and the polite hibernation must each stop after ListInhibitors without
    // sending the action.
    ASSERT_TRUE(mock.HoldInhibitor("sleep:idle", "block"));
    EXPECT_FALSE(logind->SetSystemPowerState(true, false));
    EXPECT_FALSE(logind->SetSystemPowerState(false, false));
    // A sleep inhibitor does not hold back a power-off.
    EXPECT_TRUE(logind->ExitWindowsEx(ewxPowerOff, 0));
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("ListInhibitors", "ListInhibitors", "ListInhibitors",
                                              "PowerOff False"));
    // Forced asks regardless.
    EXPECT_TRUE(logind->SetSystemPowerState(true, true));
    // SetSystemPowerState takes the kind of sleep first (true for Suspend, false for Hibernate)
    // and the force flag second. With force set, the lock held above is not even looked up.
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("Suspend False"));

    // The list is read again for each polite request, so once the lock is gone the same
    // hibernation that was refused above goes through.
    mock.ReleaseInhibitors();
    EXPECT_TRUE(logind->SetSystemPowerState(false, false));
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("ListInhibitors", "Hibernate False"));
}

TEST_F(LinuxLogindTest, ShutdownInhibitorHoldsBackPolitePowerOffAndReboot) {
    ASSERT_TRUE(mock.HoldInhibitor("shutdown", "block"));
    EXPECT_FALSE(logind->ExitWindowsEx(ewxPowerOff, 0));
    EXPECT_FALSE(logind->ExitWindowsEx(ewxShutdown, 0));
    EXPECT_FALSE(logind->ExitWindowsEx(ewxReboot, 0));
    // Three refused requests leave three lookups and no action. The same kinds of request with
    // ewxForce then go straight to PowerOff and Reboot while the lock is still held.
    EXPECT_THAT(mock.TakeCalls(),
                ElementsAre("ListInhibitors", "ListInhibitors", "ListInhibitors"));
    EXPECT_TRUE(logind->ExitWindowsEx(ewxForce | ewxShutdown, 0));
    EXPECT_TRUE(logind->ExitWindowsEx(ewxForce | ewxReboot, 0));
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("PowerOff False", "Reboot False"));
}

TEST_F(LinuxLogindTest, WeakBlockInhibitorRefusesPoliteRequestsToo) {
    // The weak form of a block lock must be recognised as well: a check for the word "block" alone
    // would let this polite standby through.
    ASSERT_TRUE(mock.HoldInhibitor("sleep", "block-weak"));
    EXPECT_FALSE(logind->SetSystemPowerState(true, false));
    EXPECT_TRUE(logind->SetSystemPowerState(true, true));
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("ListInhibitors", "Suspend False"));
}

TEST_F(LinuxLogindTest, DelayInhibitorDoesNotRefuse) {
    // A delay lock postpones an action but does not forbid it. It appears in the list for both
    // sleep and shutdown, so the back end has to look at the mode and not just at what is locked.
    ASSERT_TRUE(mock.HoldInhibitor("sleep:shutdown", "delay"));
    EXPECT_TRUE(logind->SetSystemPowerState(true, false));
    EXPECT_TRUE(logind->ExitWindowsEx(ewxReboot, 0));
    EXPECT_THAT(mock.TakeCalls(),
                ElementsAre("ListInhibitors", "Suspend False", "ListInhibitors", "Reboot False"));
}

// The component returns false through its usual path: the veto is logind's.
TEST_F(LinuxLogindTest, ComponentPoliteHibernationRefusedByInhibitor) {
    ASSERT_TRUE(mock.HoldInhibitor("sleep", "block"));
    TPowerBackendScope system(*logind);
    TComponent owner(nullptr);
    auto* shutdown = new TpwrShutdown(&owner);
    shutdown->ActionType = aatHibernate;
    EXPECT_FALSE(shutdown->Execute());
    // CanHibernate still answers yes, so the refusal comes from the second step: the list is read,
    // the lock is found and no Hibernate call follows. Force is left unset, which makes the
    // request a polite one.
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("CanHibernate", "ListInhibitors"));
}

TEST_F(LinuxLogindTest, LogOffWithoutASessionOfOurPid) {
    // From here the mock no longer finds a session by pid, and XDG_SESSION_ID is unset by the
    // fixture. With neither source, both the privilege step and the forced log-off must fail
    // without a Terminate call.
    ASSERT_TRUE(mock.RemoveSessionByPid());
    mock.TakeCalls();
    EXPECT_FALSE(logind->EnableShutdownPrivilege(TPowerAction::LogOff));
    EXPECT_FALSE(logind->ExitWindowsEx(ewxForce | ewxLogOff, 0));
    EXPECT_THAT(mock.TakeCalls(), testing::Not(testing::Contains("Terminate")));

    // XDG_SESSION_ID names our own session: that one ends.
    {
        // The environment is the fallback when the pid has no session. It is accepted here because
        // c7 was added with this user's uid.
        TEnvScope id("XDG_SESSION_ID", "c7");
        EXPECT_TRUE(logind->EnableShutdownPrivilege(TPowerAction::LogOff));
        mock.TakeCalls();
        EXPECT_TRUE(logind->ExitWindowsEx(ewxForce | ewxLogOff, 0));
        EXPECT_THAT(mock.TakeCalls(), testing::Contains("Terminate"));
    }
    // A session of another user is never ended on the word of the environment.
    ASSERT_TRUE(mock.AddSession("c9", getuid() + 1000));
    // The lookup by pid is removed again after the session was added, so the environment is the
    // one thing left that could name c9.
    ASSERT_TRUE(mock.RemoveSessionByPid());
    {
        // The variable now names a session whose uid differs from ours by 1000. Both steps must
        // refuse it, so the owner has to be compared before anything is ended.
        TEnvScope id("XDG_SESSION_ID", "c9");
        mock.TakeCalls();
        EXPECT_FALSE(logind->EnableShutdownPrivilege(TPowerAction::LogOff));
        EXPECT_FALSE(logind->ExitWindowsEx(ewxForce | ewxLogOff, 0));
        EXPECT_THAT(mock.TakeCalls(), testing::Not(testing::Contains("Terminate")));
    }
}

// The scheduler's worker and the main thread may ask at the same time; each
// request has its own connection.
TEST_F(LinuxLogindTest, RequestsFromSeveralThreads) {
    TPowerBackendScope system(*logind);
    constexpr int perThread = 5;
    std::vector<std::thread> threads;
    // Atomic because the three threads add to it at the same time.
    std::atomic<int> succeeded{0};
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                succeeded += SetSystemPowerStatePrivileged(true, true) ? 1 : 0;
        });
    for (auto& thread : threads)
        thread.join();
    // Three threads with five requests each make 15. The calls of different threads may interleave
    // in the log, so their numbers are compared and not their order.
    EXPECT_EQ(succeeded.load(), 3 * perThread);
    const auto calls = mock.TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CanSuspend"), 3 * perThread);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Suspend False"), 3 * perThread);
}

// Standby and hibernation return as SetSystemPowerState does: after the
// resume, at once when refused, and after the bound when the sleep never
// begins. A sleep longer than the start's bound is waited out.
TEST_F(LinuxLogindTest, SleepRequestsReturnWhenTheMachineIsBack) {
    using namespace std::chrono;
    // The text is left open on purpose: a case completes it with the signal's argument, so that
    // adding "[False])" gives a full call announcing a resume.
    const std::string emit =
        "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', ";
    // `bound` is how long the back end waits for the sleep to begin. `atLeast` and `lessThan`
    // enclose the time a request may take and so show which event ended the wait.
    struct Case {
        const char* name;
        std::function<bool()> setUp;
        milliseconds bound;
        bool result;
        milliseconds atLeast;
        milliseconds lessThan;
    };
    // The first sleep lasts 1500 ms against a bound of 300 ms, so the bound must stop counting
    // once the sleep has begun. The refused case has a bound of 600 s but must end within 300 s,
    // which shows that it does not wait. In the last two no start is announced, so the full 500 ms
    // pass and the request fails; a resume alone does not count as a sleep.
    const Case cases[] = {
        {"asleep longer than the bound", [&] { return mock.SleepOnRequest(milliseconds(1500)); },
         milliseconds(300), true, milliseconds(1500), hours(1)},
        {"refused", [&] { return mock.RefuseSleep(); }, seconds(600), false, milliseconds(0),
         seconds(300)},
        {"never begins", [&] { return mock.SetSleepMethods(""); }, milliseconds(500), false,
         milliseconds(500), hours(1)},
        {"a resume without a start", [&] { return mock.SetSleepMethods(emit + "[False])"); },
         milliseconds(500), false, milliseconds(500), hours(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.setUp());
        // The bound is fixed when the back end is made, so the cases cannot share one.
        auto backend = MakeLogindPowerBackend(c.bound);
        for (bool suspend : {true, false}) {
            mock.TakeCalls();
            const auto start = steady_clock::now();
            EXPECT_EQ(backend->SetSystemPowerState(suspend, true), c.result) << suspend;
            const auto took = steady_clock::now() - start;
            EXPECT_GE(took, c.atLeast) << suspend;
            EXPECT_LT(took, c.lessThan) << suspend;
            // One request; a refusal is logged after it.
            const auto calls = mock.TakeCalls();
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls[0], suspend ? "Suspend False" : "Hibernate False");
            // The mock logs a refusal as an extra entry containing " raised: ". Without those
            // entries exactly one call must remain, so a failed or timed-out request is not sent a
            // second time.
            EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& call) {
                                        return call.find(" raised: ") == std::string::npos;
                                    }),
                      1);
        }
    }
}

// logind ends while the machine is down: the request gives up rather than
// hold the thread for ever.
TEST_F(LinuxLogindTest, SleepRequestEndsWhenLogindGoesAway) {
    using namespace std::chrono;
    // The mock announces the sleep and then ends its own process 300 ms later without announcing a
    // resume. The start is seen within the bound of 100 ms, so what ends the wait is the loss of
    // logind; the lower limit of 300 ms checks that.
    ASSERT_TRUE(mock.SetSleepMethods(
        "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', [True])\n"
        "from gi.repository import GLib\nGLib.timeout_add(300, lambda: os._exit(0))"));
    auto backend = MakeLogindPowerBackend(milliseconds(100));
    const auto start = steady_clock::now();
    EXPECT_FALSE(backend->SetSystemPowerState(false, true));
    EXPECT_GE(steady_clock::now() - start, milliseconds(300));
}

// Runs the same fixture with a mock systemd beside logind, so that the back end can learn how the
// job behind a sleep ended.
class LinuxLogindWithSystemdTest : public LinuxLogindTest {
protected:
    LinuxLogindWithSystemdTest() : LinuxLogindTest(Options()) {}

    // Static because its result is passed to the base constructor, at a time when no part of the
    // derived object exists yet.
    static TMockLogindOptions Options() {
        TMockLogindOptions options;
        options.startSystemd = true;
        return options;
    }
};

// The wait after the sleep began is bounded too, in time awake; and a sleep
// whose systemd job failed (logind resumes all the same) is a failure, as
// SetSystemPowerState reports one.
TEST_F(LinuxLogindWithSystemdTest, SleepThatNeverEndsOrWhoseJobFailedIsAFailure) {
    using namespace std::chrono;
    struct Case {
        const char* name;
        std::function<bool()> setUp;
        bool result;
        milliseconds atLeast;
    };
    // In the first case just the start is announced, so the request has to run into the sleep
    // bound of 600 ms. The other two resume after 100 ms, well inside that bound, and differ in
    // the job result alone, which must decide between failure and success.
    const Case cases[] = {
        {"never resumes",
         [&] {
             return mock.SetSleepMethods(
                 "self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', "
                 "[True])");
         },
         false, milliseconds(600)},
        {"job failed", [&] { return mock.SleepOnRequest(milliseconds(100), "failed"); }, false,
         milliseconds(100)},
        {"job done", [&] { return mock.SleepOnRequest(milliseconds(100), "done"); }, true,
         milliseconds(100)},
    };
    // A start bound far beyond the sleep bound: the sleep's own bound ends the wait.
    auto backend = MakeLogindPowerBackend(seconds(600), milliseconds(600));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.setUp());
        for (bool suspend : {true, false}) {
            const auto start = steady_clock::now();
            EXPECT_EQ(backend->SetSystemPowerState(suspend, true), c.result) << suspend;
            const auto took = steady_clock::now() - start;
            EXPECT_GE(took, c.atLeast) << suspend;
            // This limit lies below the start bound of 600 s. A request that waited for the wrong
            // one of the two bounds would exceed it.
            EXPECT_LT(took, seconds(300)) << suspend;
        }
    }
}

// Another user's connection sending the signals straight to this process's
// connections, as the system bus lets anyone (tests/data/spoof_signals.py);
// as root it runs as nobody.
class TSpoofer {
public:
    TSpoofer(const TMockLogind& mock, const char* mode) : record_(Dir(mock) + "/spoofed") {
        // nobody must reach the bus's socket.
        chmod(Dir(mock).c_str(), 0755);
        // The strings are built before the fork, so the child needs no allocation before execl.
        // That matters if other threads exist, since a lock held by one of them at the fork would
        // stay locked in the child.
        const std::string script = ZORNIK_TEST_DATA "/spoof_signals.py";
        const std::string address = mock.Address();
        const std::string target = std::to_string(getpid());
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Asks the kernel to end the child when its parent dies, so a test that crashes leaves
            // no spoofer behind. The setting survives execl.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent died before prctl took effect, no signal will come. The parent pid has
            // then changed, and the child ends itself.
            if (getppid() != parent)
                _exit(127);
            execl("/usr/bin/python3", "python3", script.c_str(), address.c_str(), target.c_str(),
                  record_.c_str(), mode, static_cast<char*>(nullptr));
            // Reached just when execl failed. _exit leaves without running the exit handlers and
            // stream flushes that the child copied from the test process.
            _exit(127);
        }
        // Waits until the script has written something to its record, as a sign that it is
        // running. peek returns eof both for a missing and for an empty file. After 3000 rounds of
        // 10 ms, about 30 s, the constructor goes on regardless, and the test notices through an
        // empty Sent().
        for (int i = 0; i < 3000; ++i) {
            if (std::ifstream(record_).peek() != std::ifstream::traits_type::eof())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~TSpoofer() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // The connections it sent to, with its uid: ":1.7 uid 65534".
    std::vector<std::string> Sent() const {
        // The record is read afresh on each call. A line counts if it starts with a colon, as
        // unique bus names do; other lines are skipped.
        std::vector<std::string> lines;
        std::ifstream file(record_);
        for (std::string line; std::getline(file, line);)
            if (line.rfind(':', 0) == 0)
                lines.push_back(line);
        return lines;
    }

private:
    static std::string Dir(const TMockLogind& mock) {
        // Takes what follows the first equals sign and drops the last path component:
        // "unix:path=/tmp/zornik-mock-logind-x/bus" gives "/tmp/zornik-mock-logind-x".
        const std::string path = mock.Address().substr(mock.Address().find('=') + 1);
        return std::filesystem::path(path).parent_path().string();
    }

    std::string record_;
    pid_t pid_ = -1;
};

// Signals that do not come from the current owners of logind's, systemd's
// and the bus's names change nothing: a sleep that never began is not made
// to look over, nor a sleep that went well to look failed.
TEST_F(LinuxLogindWithSystemdTest, SignalsFromAnotherConnectionAreIgnored) {
    using namespace std::chrono;
    struct Case {
        const char* name;
        const char* spoofed;
        std::function<bool()> setUp;
        bool result;
        milliseconds atLeast;
    };
    // In the first case the real mock stays silent, so accepting the foreign resume would end the
    // wait early or turn the result to true. In the second the real sleep takes 3000 ms and
    // succeeds, so accepting the foreign signals would end it sooner or report a failure. The time
    // limits catch the one and the results the other.
    const Case cases[] = {
        {"a sleep that never begins, a resume sent by another", "resume",
         [&] { return mock.SetSleepMethods(""); }, false, milliseconds(3000)},
        {"a sleep that goes well, logind's end and a failed job sent by another", "fail",
         [&] { return mock.SleepOnRequest(milliseconds(3000), "done"); }, true, milliseconds(3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.setUp());
        auto backend = MakeLogindPowerBackend(milliseconds(3000), seconds(600));
        // The spoofer has to be running before the request starts, because it sends to the
        // connections that this process opens on the bus.
        TSpoofer spoofer(mock, c.spoofed);
        const auto start = steady_clock::now();
        EXPECT_EQ(backend->SetSystemPowerState(true, true), c.result);
        EXPECT_GE(steady_clock::now() - start, c.atLeast);
        const auto sent = spoofer.Sent();
        // Without this check the test would also pass when no foreign signal was sent at all.
        ASSERT_FALSE(sent.empty()) << "the spoofer found no connection of this process";
        // Changing to another user takes root. Without it the script runs under our own uid, so
        // the uid in the record is checked for root alone.
        if (getuid() == 0) {
            EXPECT_THAT(sent[0], HasSubstr(" uid 65534"));
        }
    }
}

class LinuxLogindRefusingTest : public LinuxLogindTest {
protected:
    LinuxLogindRefusingTest() : LinuxLogindTest(Options()) {}

    static TMockLogindOptions Options() {
        TMockLogindOptions options;
        // The answers the mock gives to the four questions, as JSON. Each of them differs, so one
        // fixture covers the four kinds of answer.
        options.parameters = R"({"CanHibernate": "na", "CanReboot": "no",
                                 "CanSuspend": "challenge", "CanPowerOff": "yes"})";
        return options;
    }
};

TEST_F(LinuxLogindRefusingTest, PrivilegeFollowsTheCanAnswers) {
    EXPECT_FALSE(logind->EnableShutdownPrivilege(TPowerAction::Hibernate));
    EXPECT_FALSE(logind->EnableShutdownPrivilege(TPowerAction::Reboot));
    // "challenge" is enough for the privilege step, although the choice of a sleep in the tests
    // further down treats it as unavailable. Log-off has no Can question; it depends on the
    // session that the fixture added.
    EXPECT_TRUE(logind->EnableShutdownPrivilege(TPowerAction::Suspend));
    EXPECT_TRUE(logind->EnableShutdownPrivilege(TPowerAction::PowerOff));
    EXPECT_TRUE(logind->EnableShutdownPrivilege(TPowerAction::LogOff));

    TPowerBackendScope system(*logind);
    mock.TakeCalls();
    EXPECT_FALSE(SetSystemPowerStatePrivileged(false, true));
    TComponent owner(nullptr);
    auto* shutdown = new TpwrShutdown(&owner);
    bool asked = false;
    shutdown->OnQueryShutdown = [&](TObject*, bool&) { asked = true; };
    shutdown->ActionType = aatReboot;
    shutdown->Force = true;
    EXPECT_FALSE(shutdown->Execute());
    EXPECT_FALSE(asked);
    // Both requests end at their Can question: neither Hibernate nor Reboot is sent, and the
    // component's query handler is not called.
    EXPECT_THAT(mock.TakeCalls(), ElementsAre("CanHibernate", "CanReboot"));
}

// ---- the sleep logind lets a request without interaction have ----

struct CanSleepCase {
    const char* hibernate; // CanHibernate's answer
    const char* suspend;   // CanSuspend's answer
    TSleepKind sleep;
    const char* why = nullptr; // in the box, where no sleep can be had
};

// The window against the mock logind: its hibernate button and its scheduled
// hibernation, by what logind answers for each sleep. "challenge" (a
// password would be asked) counts as unavailable: the program asks without
// interaction.
class LinuxSleepChoiceTest : public Form1Test, public testing::WithParamInterface<CanSleepCase> {
protected:
    // The options depend on the test parameter. That works in a constructor because GetParam is
    // static and googletest sets the parameter before it creates the fixture.
    LinuxSleepChoiceTest() : mock(Options()) {}

    static TMockLogindOptions Options() {
        TMockLogindOptions options;
        // Puts the two answers into the mock's JSON: "na" and "yes" give {"CanHibernate": "na",
        // "CanSuspend": "yes"}.
        options.parameters = std::string(R"({"CanHibernate": ")") + GetParam().hibernate +
                             R"(", "CanSuspend": ")" + GetParam().suspend + R"("})";
        return options;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ExpectPrivateBus(mock));
        ASSERT_TRUE(mock.SleepOnRequest(std::chrono::milliseconds(0)));
        mock.TakeCalls();
    }

    TMockLogind mock;
    std::unique_ptr<TPowerBackend> logind = MakeSystemPowerBackend();
};

TEST_P(LinuxSleepChoiceTest, ButtonAndScheduledHibernationTakeTheSleepLogindAllows) {
    const CanSleepCase& c = GetParam();
    const bool hibernates = std::string(c.hibernate) == "yes";
    // CanSuspend is asked only where hibernation is not to be had.
    const std::vector<std::string> asked =
        hibernates ? std::vector<std::string>{"CanHibernate"}
                   : std::vector<std::string>{"CanHibernate", "CanSuspend"};
    TPwrCapabilities capabilities;
    ASSERT_TRUE(logind->GetPwrCapabilities(capabilities));
    EXPECT_EQ(capabilities.Sleep(), c.sleep);
    EXPECT_FALSE(capabilities.AoAc);
    EXPECT_THAT(mock.TakeCalls(), ElementsAreArray(asked));

    TPowerBackendScope system(*logind);
    const TDateTime today = EncodeDate(2030, 3, 15);
    // The form's clock is set by the test. It starts at 22:40, before the time of 23:00 that is
    // scheduled further down.
    clock = today + EncodeTime(22, 40, 0, 0);
    TForm1& f = Start();
    // Opening the window must not wait for logind. The questions come with the first round of the
    // message loop, and the hint and the accessible name are set from their answers.
    EXPECT_THAT(mock.TakeCalls(), IsEmpty()); // asked once the window is up
    Loop().ProcessMessages();
    EXPECT_THAT(mock.TakeCalls(), ElementsAreArray(asked));
    // Indexed by the numeric value of TSleepKind, so both arrays must keep the order Hibernate,
    // Standby, None.
    const char* const hint[] = {"2-Cпящий режим; Пр-Запуск плейлиста",
                                "2-Сон (ждущий режим); Пр-Запуск плейлиста",
                                "2-Сон недоступен: почему; Пр-Запуск плейлиста"};
    const char* const name[] = {"Гибернация (двойной щелчок)", "Сон, ждущий режим (двойной щелчок)",
                                "Сон недоступен (двойной щелчок: почему)"};
    EXPECT_EQ(f.Panel1->Hint(), hint[static_cast<int>(c.sleep)]);
    EXPECT_EQ(f.Panel1->AccessibleName(), name[static_cast<int>(c.sleep)]);
    // What one request for sleep logs. The capabilities are asked for anew, then the privilege
    // step repeats its Can question and the action follows. For "na" and "yes" that is
    // CanHibernate, CanSuspend, CanSuspend, "Suspend False". Where no sleep is allowed, it ends
    // after the first questions. ListInhibitors is missing because the program forces its request.
    std::vector<std::string> sleep = asked;
    if (c.sleep == TSleepKind::Hibernate)
        sleep.insert(sleep.end(), {"CanHibernate", "Hibernate False"});
    else if (c.sleep == TSleepKind::Standby)
        sleep.insert(sleep.end(), {"CanSuspend", "Suspend False"});

    // The desktop keeps the boxes it has shown, so the expected number rises by one with each
    // request: 1 after the double click, 2 after the scheduled one. Where a sleep is possible
    // there must be no box.
    std::size_t boxes = 0;
    const auto expectBox = [&] {
        const auto shown = Desktop().WarningBoxes();
        if (c.sleep != TSleepKind::None) {
            EXPECT_THAT(shown, IsEmpty());
            return;
        }
        ASSERT_EQ(shown.size(), ++boxes);
        EXPECT_THAT(shown.back().Text, HasSubstr("Компьютер нельзя перевести в сон из программы."));
        EXPECT_THAT(shown.back().Text, HasSubstr(c.why));
    };
    f.Panel1->UserDblClick();
    EXPECT_THAT(mock.TakeCalls(), ElementsAreArray(sleep));
    expectBox();

    // The time is entered before the box is ticked at 22:40. The clock then jumps to 23:01 and the
    // timer's handler is run by hand, so the schedule comes due without real waiting.
    f.DateTimePicker3->UserEdit(EncodeTime(23, 0, 0, 0));
    f.CheckBox2->UserClick();
    ASSERT_TRUE(f.CheckBox2->Checked());
    clock = today + EncodeTime(23, 1, 0, 0);
    App().Dispatch(f.Timer1, [&] { f.Timer1->OnTimer()(f.Timer1); });
    EXPECT_THAT(mock.TakeCalls(), ElementsAreArray(sleep));
    expectBox();
    // The schedule switches itself off after it came due, also when no sleep could be had;
    // otherwise later ticks could ask again.
    EXPECT_FALSE(f.CheckBox2->Checked());
}

// A single "challenge" is enough for the reason that mentions the password, whichever of the two
// questions it answers. The generated test names join the answers, as in "na_yes", so a pair may
// occur just once in this list.
INSTANTIATE_TEST_SUITE_P(
    CanSleepAnswers, LinuxSleepChoiceTest,
    testing::Values(CanSleepCase{"yes", "yes", TSleepKind::Hibernate},
                    CanSleepCase{"yes", "na", TSleepKind::Hibernate},
                    CanSleepCase{"challenge", "yes", TSleepKind::Standby},
                    CanSleepCase{"no", "yes", TSleepKind::Standby},
                    CanSleepCase{"na", "yes", TSleepKind::Standby},
                    CanSleepCase{"na", "challenge", TSleepKind::None, "пароль"},
                    CanSleepCase{"challenge", "na", TSleepKind::None, "пароль"},
                    CanSleepCase{"no", "no", TSleepKind::None, "не разрешает"},
                    CanSleepCase{"na", "na", TSleepKind::None,
                                 "нет ни сна (ждущего режима), ни гибернации"}),
    [](const auto& info) { return std::string(info.param.hibernate) + "_" + info.param.suspend; });

TEST(LinuxLogindAbsentTest, EveryRequestFailsWithoutLogind) {
    TMockLogindOptions busOnly;
    // The bus itself works here and just lacks logind. The case of no bus at all has its own test
    // at the end.
    busOnly.startLogind = false;
    TMockLogind bus(busOnly);
    ASSERT_NO_FATAL_FAILURE(ExpectPrivateBus(bus));
    auto logind = MakeSystemPowerBackend();
    EXPECT_FALSE(logind->IsNtFamily());
    for (auto action : {TPowerAction::PowerOff, TPowerAction::Reboot, TPowerAction::LogOff,
                        TPowerAction::Suspend, TPowerAction::Hibernate})
        EXPECT_FALSE(logind->EnableShutdownPrivilege(action));
    EXPECT_FALSE(logind->SetSystemPowerState(true, true));
    EXPECT_FALSE(logind->SetSystemPowerState(false, false));
    // The flags come in pairs that differ in the bit 4, which is EWX_FORCE in the Windows API: 0
    // and 4, 1 and 5, 2 and 6, 8 and 12. Forced and polite requests must fail alike.
    for (unsigned flags : {0u, 4u, 1u, 5u, 2u, 6u, 8u, 12u})
        EXPECT_FALSE(logind->ExitWindowsEx(flags, 0)) << flags;
    TPwrCapabilities capabilities;
    EXPECT_FALSE(logind->GetPwrCapabilities(capabilities));

    // The consumer family: no privilege step, and the action itself fails.
    TPowerBackendScope system(*logind);
    EXPECT_FALSE(IsNtFamily());
    EXPECT_FALSE(SetSystemPowerStatePrivileged(true, true));
}

TEST(LinuxLogindAbsentTest, LogindThatGoesAwayIsNoLongerAsked) {
    TMockLogind mock;
    ASSERT_NO_FATAL_FAILURE(ExpectPrivateBus(mock));
    auto logind = MakeSystemPowerBackend();
    EXPECT_TRUE(logind->IsNtFamily());
    // The same back end said yes a moment ago. Its answer must not be remembered, because logind
    // can disappear while the program runs.
    mock.StopLogind();
    EXPECT_FALSE(logind->IsNtFamily());
    EXPECT_FALSE(logind->SetSystemPowerState(true, true));
}

TEST(LinuxLogindNoBusTest, EveryRequestFailsWithoutABus) {
    // The path does not exist, so connecting fails. The variable is set before the back end is
    // made and applies for the whole test, which keeps its requests away from a real system bus.
    TEnvScope address("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zornik-no-bus");
    auto logind = MakeSystemPowerBackend();
    EXPECT_FALSE(logind->IsNtFamily());
    EXPECT_FALSE(logind->EnableShutdownPrivilege(TPowerAction::Suspend));
    EXPECT_FALSE(logind->SetSystemPowerState(true, true));
    EXPECT_FALSE(logind->ExitWindowsEx(ewxForce | ewxPowerOff, 0));
}

} // namespace
