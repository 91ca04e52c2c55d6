// `zornik --check-wake` on Linux: the facts as read from fake /sys,
// /etc/adjtime trees and what the wake service tells, and the report and verdict made of them, in
// both languages, with its times in local time; `--test-wake`'s verdict for
// each way a machine comes back, with and without the sleep hook's record of
// the sleep; the options.

#include "check_wake/wake_check.h"
#include "check_wake/wake_command.h"
#include "platform/kernel/wake_support.h"
#include "platform/linux/kernel_wake_facts.h"
#include "platform/runtime/language.h"
#include "tests/support/env_scope.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

namespace fs = std::filesystem;

// Checks the wake report, the wake test's verdict and the option parser against fixed inputs,
// without putting the machine to sleep. For the report, a fake tree is filled with a machine in
// good order, one case changes it, ReadLinuxWakeFacts collects the facts, JudgeLinuxWake judges
// them and FormatWakeReport makes the text that is searched. The later tests fill the facts
// structures by hand where the moments must be exact. The tests share the process-wide
// UserLanguage(), so a test that looks at wording sets the language before the text is made.
class TFakeTrees {
public:
    // Only the sysfs root is created here. The hook, adjtime and the socket are just names until
    // something writes them, so a bare TFakeTrees stands for a machine that has none of them.
    TFakeTrees() {
        places_.Sysfs = (dir_.Path() / "sys").string();
        places_.HookPath = (dir_.Path() / "hook").string();
        places_.Adjtime = (dir_.Path() / "adjtime").string();
        places_.WakeSocket = (dir_.Path() / "wake.socket").string();
        fs::create_directories(places_.Sysfs);
    }
    const TLinuxWakePlaces& Places() const { return places_; }
    // Makes the missing parent directories first, so callers can name deep sysfs paths directly.
    // Writing the same path again replaces the contents, which is how a case overrides what
    // GoodMachine wrote.
    void File(const std::string& relative, const std::string& contents) {
        const fs::path file = dir_.Path() / relative;
        fs::create_directories(file.parent_path());
        WriteFileBytes(file, contents);
    }
    // A null wakeup writes no wakeup file, and hctosys=false writes no hctosys file. Neither
    // removes a file left by an earlier call for the same clock: after Clock("rtc0", "enabled",
    // true), a call without the flag still leaves rtc0 marked as hctosys. The wakealarm file is
    // rewritten on every call, so the default empty alarm clears an earlier one.
    void Clock(const std::string& name, const char* wakeup, bool hctosys = false,
               const std::string& alarm = "") {
        File("sys/class/rtc/" + name + "/wakealarm", alarm);
        if (wakeup)
            File("sys/class/rtc/" + name + "/device/power/wakeup", std::string(wakeup) + "\n");
        if (hctosys)
            File("sys/class/rtc/" + name + "/hctosys", "1\n");
    }
    // The mode is set with chmod after the write because a mode given at creation would be cut by
    // the umask: with the usual 022, 0777 would end as 0755 and the case of a hook others may
    // write would test nothing.
    void Hook(mode_t mode) {
        File("hook", "#!/bin/sh\n");
        ::chmod(places_.HookPath.c_str(), mode);
    }

private:
    TTempDirectory dir_;
    TLinuxWakePlaces places_;
};

// A machine where everything is in order: the base each case changes.
void GoodMachine(TFakeTrees& trees) {
    // The clock is enabled for wake-up and is also the one marked hctosys, so cases can separate
    // the two properties by changing one of them.
    trees.Clock("rtc0", "enabled", true);
    trees.Hook(0755);
    // The brackets mark the kind of sleep in use, here deep; s2idle is offered but not chosen.
    trees.File("sys/power/mem_sleep", "s2idle [deep]\n");
    trees.File("adjtime", "0.0 0 0.0\n0\nUTC\n");
}

// One row of the report table. The change is a plain function pointer, so the lambdas in the table
// must not capture anything; all they need comes through the tree and the facts they are given.
struct TCase {
    const char* name;
    // May edit the tree, the facts, or both. Of the facts, Read carries over just Support,
    // LastSleep, CanSuspend and CanHibernate; anything else set there is lost, so other conditions
    // must be made in the tree.
    void (*change)(TFakeTrees&, TLinuxWakeFacts&);
    TWakeVerdict verdict;
    const char* english; // a line of the report
    const char* absent;  // a line it must not hold, or nullptr
};

// Builds the good machine, applies the change and only then reads the tree, since the reader sees
// the files as they stand at that moment. The change writes its facts into a separate probe
// because the later read returns a whole new structure that would otherwise overwrite them.
TLinuxWakeFacts Read(TFakeTrees& trees, void (*change)(TFakeTrees&, TLinuxWakeFacts&)) {
    GoodMachine(trees);
    TLinuxWakeFacts probe;
    change(trees, probe);
    TLinuxWakeFacts facts = ReadLinuxWakeFacts(trees.Places());
    // The window's judgement, the wake service (its own test drives it) and
    // logind: set here.
    facts.Support = probe.Support;
    facts.LastSleep = probe.LastSleep;
    // An answer the case left unset becomes "yes", so a row has to mention logind only when its
    // answer matters. With no change at all both answers are "yes", and the report judges
    // hibernation.
    facts.CanSuspend = probe.CanSuspend ? probe.CanSuspend : std::optional<std::string>("yes");
    facts.CanHibernate =
        probe.CanHibernate ? probe.CanHibernate : std::optional<std::string>("yes");
    return facts;
}

// The program uses standby: logind will not hibernate.
void Standby(TLinuxWakeFacts& f) {
    // Moves the judgement from hibernation to ordinary sleep. Rows about mem_sleep or about the
    // kernel's alarm give another verdict without this call, as the pairs of rows with and without
    // it show.
    f.CanHibernate = "na";
}

TEST(LinuxWakeCheck, EachCheckAndItsVerdict) {
    // The fake hook belongs to whoever runs the test. Without root even the unchanged good machine
    // would have a hook of the wrong owner, and the rows that expect CanWake would fail for that
    // reason alone.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the hook must be root's: run as root";
    UserLanguage() = TLanguage::English;
    const TCase cases[] = {
        {"all in order", [](TFakeTrees&, TLinuxWakeFacts&) {}, TWakeVerdict::CanWake,
         "[+] Wake clock: rtc0", nullptr},
        {"two clocks, only the second may wake: it is the wake clock",
         [](TFakeTrees& t, TLinuxWakeFacts&) {
             // rtc0 keeps its hctosys mark while losing its wake-up, so the row shows that being
             // allowed to wake decides the choice, not being the clock the system time is set
             // from.
             t.Clock("rtc0", "disabled", true);
             t.Clock("rtc1", "enabled");
         },
         TWakeVerdict::CanWake, "[+] Wake clock: rtc1", nullptr},
        {"no clock at all: advice for containers, no line about the clock's time",
         [](TFakeTrees& t, TLinuxWakeFacts&) { fs::remove_all(t.Places().Sysfs + "/class"); },
         TWakeVerdict::CannotWake, "\nFirst: Containers and virtual machines are often like this",
         "The clock keeps"},
        {"a clock that may not wake",
         [](TFakeTrees& t, TLinuxWakeFacts&) { t.Clock("rtc0", "disabled", true); },
         TWakeVerdict::CannotWake,
         "echo enabled | sudo tee /sys/class/rtc/rtc0/device/power/wakeup", nullptr},
        {"another alarm already set",
         [](TFakeTrees& t, TLinuxWakeFacts&) {
             // The alarm must lie in the future to be reported. The base machine's adjtime says
             // UTC, so plain Unix seconds an hour ahead are the right reading for this clock.
             t.Clock("rtc0", "enabled", true, std::to_string(time(nullptr) + 3600) + "\n");
         },
         TWakeVerdict::CanWake, "[i] Clock rtc0 already holds another alarm", nullptr},
        {"no /etc/adjtime: nothing said of the clock's time",
         [](TFakeTrees& t, TLinuxWakeFacts&) { fs::remove(t.Places().Adjtime); },
         TWakeVerdict::CanWake, "[+] Wake clock: rtc0", "The clock keeps"},
        {"no hook", [](TFakeTrees& t, TLinuxWakeFacts&) { fs::remove(t.Places().HookPath); },
         TWakeVerdict::CannotWake, "[-] There is no sleep hook", "[+] The sleep hook"},
        {"no hook, the kernel's alarm, the program uses standby",
         [](TFakeTrees& t, TLinuxWakeFacts& f) {
             fs::remove(t.Places().HookPath);
             // The values are standby, hibernation and obstacle: the machine can be woken from
             // standby but not from hibernation. Since this row also calls Standby, the missing
             // hook is only a note marked [i] and the verdict stays CanWake.
             f.Support = {true, false, TWakeObstacle::NoSleepHook};
             Standby(f);
         },
         TWakeVerdict::CanWake, "[i] There is no sleep hook", nullptr},
        {"no hook, the kernel's alarm, the program hibernates",
         [](TFakeTrees& t, TLinuxWakeFacts& f) {
             // The same support as in the row before, but the program hibernates here. That one
             // difference turns the verdict to CannotWake.
             fs::remove(t.Places().HookPath);
             f.Support = {true, false, TWakeObstacle::NoSleepHook};
         },
         TWakeVerdict::CannotWake, "the kernel's alarm (CAP_WAKE_ALARM) does not wake it", nullptr},
        {"a hook not executable", [](TFakeTrees& t, TLinuxWakeFacts&) { t.Hook(0644); },
         TWakeVerdict::CannotWake, "is not executable. sudo chmod 755", nullptr},
        {"a hook others may write", [](TFakeTrees& t, TLinuxWakeFacts&) { t.Hook(0777); },
         TWakeVerdict::CannotWake, "others can write to it", nullptr},
        {"no wake service, as the window says",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             // Neither kind of sleep can be woken, so the hook being present does not help:
             // without the service it never learns the alarm's time.
             f.Support = {false, false, TWakeObstacle::NoWakeService};
         },
         TWakeVerdict::CannotWake,
         "[-] The alarm's time will not reach the sleep hook: the wake service",
         "[+] The wake service answers"},
        {"no wake service, the kernel's alarm, the program uses standby",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             // Standby remains possible through the kernel's own alarm, so with Standby the silent
             // service is reported as a note and not as a failure.
             f.Support = {true, false, TWakeObstacle::NoWakeService};
             Standby(f);
         },
         TWakeVerdict::CanWake, "[i] The wake service does not answer, but this process", nullptr},
        {"s2idle only with use_acpi_alarm=N",
         [](TFakeTrees& t, TLinuxWakeFacts& f) {
             Standby(f);
             // Deep is not offered at all, so the advice can only be about the clock's parameter;
             // the next row adds deep to the list and the first advice becomes to choose it.
             t.File("sys/power/mem_sleep", "[s2idle]\n");
             t.File("sys/module/rtc_cmos/parameters/use_acpi_alarm", "N\n");
         },
         TWakeVerdict::CannotTell, "rtc_cmos.use_acpi_alarm=1", nullptr},
        {"s2idle chosen, deep there, use_acpi_alarm=N: the same sleep, the same verdict",
         [](TFakeTrees& t, TLinuxWakeFacts& f) {
             Standby(f);
             t.File("sys/power/mem_sleep", "[s2idle] deep\n");
             t.File("sys/module/rtc_cmos/parameters/use_acpi_alarm", "N\n");
         },
         TWakeVerdict::CannotTell, "First: Choose deep: kernel parameter mem_sleep_default=deep",
         nullptr},
        {"s2idle chosen, deep there",
         [](TFakeTrees& t, TLinuxWakeFacts& f) {
             Standby(f);
             // No use_acpi_alarm file is written, unlike in the row before, and that is enough to
             // move the verdict from CannotTell to CanWake. The advice to choose deep is still
             // given.
             t.File("sys/power/mem_sleep", "[s2idle] deep\n");
         },
         TWakeVerdict::CanWake, "mem_sleep_default=deep", nullptr},
        {"s2idle with use_acpi_alarm=N does not matter where the program hibernates",
         [](TFakeTrees& t, TLinuxWakeFacts&) {
             t.File("sys/power/mem_sleep", "[s2idle]\n");
             t.File("sys/module/rtc_cmos/parameters/use_acpi_alarm", "N\n");
         },
         TWakeVerdict::CanWake, "Zornik puts this computer into hibernation", nullptr},
        {"mem_sleep unreadable",
         [](TFakeTrees& t, TLinuxWakeFacts& f) {
             // The kind of sleep matters only when the program uses standby, so without this call
             // the missing file would not be what decides the verdict.
             Standby(f);
             fs::remove(t.Places().Sysfs + "/power/mem_sleep");
         },
         TWakeVerdict::CannotTell, "[?] The kinds of sleep are unknown", nullptr},
        {"logind asks a password",
         [](TFakeTrees&, TLinuxWakeFacts& f) { f.CanSuspend = f.CanHibernate = "challenge"; },
         TWakeVerdict::CanWake,
         "logind: sleep — needs a password, hibernation — needs a password. Zornik asks", nullptr},
        {"a clock in local time",
         [](TFakeTrees& t, TLinuxWakeFacts&) { t.File("adjtime", "0.0 0 0.0\n0\nLOCAL\n"); },
         TWakeVerdict::CanWake, "[i] The clock keeps local time", nullptr},
        {"the hook armed at the last sleep",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             // The record goes through the real parser, so the row covers the path from the hook's
             // text to the report. The forbidden "T06:30:00Z" proves that the raw UTC stamp of the
             // moment is not printed as it stands.
             f.LastSleep = ParseLastSleep(
                 "when=2026-12-17T22:10:05Z\nkind=suspend\nclock=rtc0\nresult=armed\n"
                 "moment=2026-12-18T06:30:00Z\nfuture=kept\n");
         },
         TWakeVerdict::CanWake, "the sleep hook set clock rtc0 for ", "T06:30:00Z"},
        {"an old failure of the hook is a dated note, not a no",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             // A failed run has an empty moment and gives a reason, which the report quotes. The
             // forbidden "[-]" covers the whole report: a past failure must not add a failing line
             // anywhere.
             f.LastSleep = ParseLastSleep(
                 "when=2026-12-17T22:10:05Z\nkind=hibernate\nclock=rtc0\nresult=failed\n"
                 "moment=\nreason=cannot write wakealarm\n");
         },
         TWakeVerdict::CanWake,
         "hibernation): the sleep hook could not set the clock: cannot "
         "write wakealarm",
         "[-]"},
        {"another user's earlier moment armed at the last sleep: nothing of theirs told",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             // The record names neither a clock nor a moment, and the report must manage without
             // them.
             f.LastSleep =
                 ParseLastSleep("when=2026-12-17T22:10:05Z\nkind=suspend\nresult=other\n");
         },
         TWakeVerdict::CanWake, "the sleep hook set the clock for another user's earlier", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for every row, so files removed or rewritten by one case cannot affect the
        // next.
        TFakeTrees trees;
        const TWakeReport report = JudgeLinuxWake(Read(trees, c.change));
        const std::string text = FormatWakeReport(report);
        EXPECT_EQ(report.Verdict, c.verdict) << text;
        EXPECT_THAT(text, HasSubstr(c.english));
        if (c.absent)
            EXPECT_THAT(text, Not(HasSubstr(c.absent)));
    }
}

// A zone far from UTC, for the tests of local times.
class TTokyo {
public:
    // tz_ is built before this body runs, so tzset already finds TZ set to Tokyo.
    TTokyo() { ::tzset(); }
    // The old TZ must be back before tzset is called. Members are destroyed after the destructor's
    // body, so without the explicit reset tzset would load Tokyo again and the later tests would
    // run in that zone.
    ~TTokyo() {
        tz_.reset();
        ::tzset();
    }

private:
    // Held by pointer so that the destructor can end the scope early.
    std::unique_ptr<TEnvScope> tz_ = std::make_unique<TEnvScope>("TZ", "Asia/Tokyo");
};

TEST(LinuxWakeCheck, TimesInLocalTimeAndALocalClockInItsOwnSeconds) {
    UserLanguage() = TLanguage::English;
    const TTokyo tokyo;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Tokyo is nine hours ahead of UTC and has no summer time, so the offset holds whatever day
    // the test runs.
    const int64_t offset = 9 * 3600;
    // The hook's stamps are UTC; the report shows them in Tokyo's time.
    EXPECT_THAT(StampText("2026-12-17T22:10:05Z"), HasSubstr("7:10:05"));
    // 22:10:05 UTC plus nine hours is 07:10:05 on the next day, so the date must move from the
    // 17th to the 18th as well. The hour is searched without its leading zero, which leaves the
    // format free.
    EXPECT_THAT(StampText("2026-12-17T22:10:05Z"), HasSubstr("18"));
    // A stamp that cannot be parsed is shown unchanged, so the reader of the report still sees
    // what the record held.
    EXPECT_EQ(StampText("not a stamp"), "not a stamp");
    struct {
        const char* name;
        TClockTimeScale scale;
        // For a local clock the offset has to be taken off before comparing with now. The row half
        // an hour ago reads now + 32400 - 1800 = now + 30600: taken as UTC it would seem 8.5 hours
        // ahead, but it is really past and must not be reported.
        int64_t reading; // the clock's alarm, in its own seconds
        bool pending;
    } cases[] = {
        {"UTC clock, an hour ahead", TClockTimeScale::Utc, now + 3600, true},
        {"local clock, an hour ahead", TClockTimeScale::Local, now + offset + 3600, true},
        {"local clock, half an hour ago", TClockTimeScale::Local, now + offset - 1800, false},
        {"UTC clock read as if it were local: past", TClockTimeScale::Utc, now - 1800, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The facts are filled in by hand, with everything but the pending alarm in order, so
        // neither a tree nor root is needed.
        TLinuxWakeFacts facts;
        facts.Clocks = {{"rtc0", true, "enabled", true}};
        facts.WakeClock = "rtc0";
        facts.Hook = THookState::Installed;
        facts.MemSleep = "[deep]";
        facts.CanSuspend = facts.CanHibernate = "yes";
        facts.ClockTime = c.scale;
        facts.AdjtimeFound = true;
        facts.PendingAlarm = c.reading;
        // The same now that the readings were built from; taking the time afresh here could shift
        // the comparison by a second.
        facts.Now = now;
        const std::string text = FormatWakeReport(JudgeLinuxWake(facts));
        // Both pending rows expect the same moment, now + 3600, though their readings differ by
        // nine hours: the report must give the real moment, not the clock's own figure.
        if (c.pending)
            EXPECT_THAT(
                text, HasSubstr("already holds another alarm, for " + LocalMomentText(now + 3600)));
        else
            EXPECT_THAT(text, Not(HasSubstr("already holds another alarm")));
    }
}

TEST(LinuxWakeCheck, SpeaksTheUsersLanguageAndEndsWithTheVerdict) {
    TFakeTrees trees;
    trees.Clock("rtc0", "disabled", true);
    // Read once and judged twice below, so the two reports differ by language alone.
    TLinuxWakeFacts facts = ReadLinuxWakeFacts(trees.Places());
    UserLanguage() = TLanguage::Russian;
    const std::string russian = FormatWakeReport(JudgeLinuxWake(facts));
    EXPECT_THAT(russian, HasSubstr("[-] Нет часов, которые могут разбудить компьютер (rtc0: "
                                   "пробуждение «disabled»)."));
    // The leading newline requires the verdict to start a line of its own.
    EXPECT_THAT(russian, HasSubstr("\nИтог: нет,"));
    // The Russian report must avoid this literal word for the hook.
    EXPECT_THAT(russian, Not(HasSubstr("крючок")));
    UserLanguage() = TLanguage::English;
    const std::string english = FormatWakeReport(JudgeLinuxWake(facts));
    EXPECT_THAT(english, HasSubstr("\nVerdict: no, Zornik's alarm will not wake this computer"));
    EXPECT_EQ(english.back(), '\n');
}

// Two readers look at the same clocks: ReadLinuxWakeFacts, given its places, and QueryWakeSupport,
// which the window uses. They must agree on whether a wake clock exists, or the report and the
// window would contradict each other.
TEST(LinuxWakeCheck, TheWindowWarnsOnlyWhereTheHookFindsNoClock) {
    TFakeTrees trees;
    trees.Clock("rtc0", "disabled", true);
    trees.Clock("rtc1", "enabled");
    // QueryWakeSupport takes no paths, so it is pointed at the fake tree through the environment.
    TEnvScope sysfs("ZORNIK_SYSFS_ROOT", trees.Places().Sysfs.c_str());
    EXPECT_EQ(ReadLinuxWakeFacts(trees.Places()).WakeClock, "rtc1");
    // Only the absence of this one obstacle is checked. No hook or service is set up here, so
    // another obstacle may well be found.
    EXPECT_NE(QueryWakeSupport().Obstacle, TWakeObstacle::NoWakeClock);
    // Now both clocks exist but neither may wake the machine, which must count the same as having
    // no clock.
    trees.Clock("rtc1", "disabled");
    EXPECT_EQ(ReadLinuxWakeFacts(trees.Places()).WakeClock, "");
    EXPECT_EQ(QueryWakeSupport().Obstacle, TWakeObstacle::NoWakeClock);
}

// The resume cases: what woke the machine, judged from the measured time
// asleep, against the sentence and the status.
TEST(LinuxWakeTest, BlamesOnlyWhatTheFiguresShow) {
    UserLanguage() = TLanguage::English;
    const int64_t moment = 1'800'000'000; // 2027-01-15T08:00:00Z
    // Ties the number to the stamps used in the records below, so a slip in either is caught
    // before the table runs.
    ASSERT_EQ(ParseUtcStamp("2027-01-15T08:00:00Z"), moment);
    // A space instead of the T and a missing Z make the stamp invalid; it is refused, not guessed
    // at.
    EXPECT_FALSE(ParseUtcStamp("2027-01-15 08:00:00"));
    // The hook ran a second after the request, 39 s before the alarm.
    const auto record = [](const char* result, const char* armed) {
        return std::string("when=2027-01-15T07:59:21Z\nkind=suspend\nclock=rtc0\nresult=") +
               result + "\nmoment=" + armed + "\nuid=1000\nreason=no wake moment published\n";
    };
    const std::string armedNow = record("armed", "2027-01-15T08:00:00Z");
    // Used both as the expected and as the forbidden text. Blaming the firmware is allowed only
    // when the hook's record shows the clock armed for a moment that passed well before the
    // machine came back.
    const char* firmware = "does not wake this computer";
    struct {
        const char* name;
        // The hook ran 39 s before the alarm, so the wake time is this minus 39 s: 42'000 is 3 s
        // after the alarm and 19'000 is 20 s before it. 79'000, 40 s after, is late for sleep,
        // while from hibernation 139'000, 100 s after, still counts as on time and 339'000, 300 s
        // after, does not.
        int64_t asleepMs; // from the hook's run
        bool hibernate;
        std::string record;
        // 0 when the clock woke the machine, 1 when it came back late, 2 when the run proves
        // nothing: something else woke it early, or it did not sleep.
        int status;
        const char* text;
        const char* absent;
    } cases[] = {
        {"at the armed moment, however slow the after-sleep hooks", 42'000, false, armedNow, 0,
         "woke by its alarm at", firmware},
        {"a key 20 s early: another source, no word of the firmware", 19'000, false, armedNow, 2,
         "20 s before the alarm: something else woke it", firmware},
        {"at an earlier alarm the hook kept", 15'000, false, record("kept", "2027-01-15T07:59:35Z"),
         0, "earlier than the test's own", firmware},
        {"at an earlier moment the hook armed (the running program's)", 15'000, false,
         record("armed", "2027-01-15T07:59:35Z"), 0, "the clock wakes this computer", firmware},
        {"well after the armed moment: the clock or the firmware", 79'000, false, armedNow, 1,
         firmware, nullptr},
        {"from hibernation the firmware's start counts as asleep", 139'000, true, armedNow, 0,
         "woke by its alarm", firmware},
        {"from hibernation, far too late", 339'000, true, armedNow, 1, firmware, nullptr},
        {"late, the hook's record is older", 79'000, false,
         "when=2027-01-14T08:00:00Z\nkind=suspend\nclock=rtc0\nresult=armed\nmoment=\n", 1,
         "did not run at this sleep", firmware},
        {"late, no record at all", 79'000, false, "", 1, "left no record", firmware},
        {"late, the hook had nothing to arm", 79'000, false, record("none", ""), 1,
         "did not set the clock: no wake moment published", firmware},
        {"no sleep at all", 0, false, armedNow, 2, "The computer did not sleep", "woke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWakeTestFacts facts;
        facts.Moment = moment;
        // One second before the records' "when", so they belong to this sleep. The record stamped
        // a day earlier lies before the request, which is how the judge knows that the hook did
        // not run this time.
        facts.Requested = moment - 40;
        facts.Taken = true;
        facts.HookKnown = true;
        facts.Hibernate = c.hibernate;
        facts.AsleepMs = c.asleepMs;
        // An empty record leaves LastSleep unset, which is the case of no record at all.
        if (!c.record.empty())
            facts.LastSleep = ParseLastSleep(c.record);
        const TWakeCommandResult result = JudgeWakeTest(facts);
        EXPECT_EQ(result.Status, c.status) << result.Text;
        EXPECT_THAT(result.Text, HasSubstr(c.text));
        if (c.absent)
            EXPECT_THAT(result.Text, Not(HasSubstr(c.absent)));
        // The kind of sleep tested is named whatever the verdict, even when the computer did not
        // sleep.
        EXPECT_THAT(result.Text,
                    HasSubstr(c.hibernate ? "(tested: hibernation)" : "(tested: sleep)"));
    }
}

TEST(LinuxWakeTest, NoTestSaysWhyInTheUsersWords) {
    TWakeTestFacts facts;
    facts.Moment = 1'800'000'000;
    // A known error gets a sentence of its own in the user's language; the unknown one set further
    // down is quoted as the system gave it.
    facts.Error = "no system bus";
    UserLanguage() = TLanguage::English;
    TWakeCommandResult result = JudgeWakeTest(facts);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Text, "No test: the computer could not be put to sleep — there is no system "
                           "bus (is systemd-logind running?).\n");
    UserLanguage() = TLanguage::Russian;
    facts.Error = "Access denied";
    result = JudgeWakeTest(facts);
    // The system's English words stand on a line of their own.
    EXPECT_THAT(result.Text, HasSubstr("не удалось усыпить — система не выполнила запрос.\n"));
    EXPECT_THAT(result.Text, HasSubstr("\nОтвет системы: Access denied\n"));
    // Error is still set, so this shows that an interruption takes precedence over it in the
    // status.
    facts.Interrupted = true;
    EXPECT_EQ(JudgeWakeTest(facts).Status, kInterruptedStatus);
    // The language outlives the test, so English is put back for whatever runs next in this
    // process.
    UserLanguage() = TLanguage::English;
}

TEST(WakeCommand, Options) {
    struct {
        // Without the program's name, which the loop puts in front.
        std::vector<const char*> args;
        TWakeCommand::TKind kind;
        // 90 is the default when no number is given. The limits are inclusive: 30 and 86400 pass,
        // 29 and 86401 do not.
        int seconds;
    } cases[] = {
        {{}, TWakeCommand::None, 90},
        {{"--help"}, TWakeCommand::Help, 90},
        {{"-h"}, TWakeCommand::Help, 90},
        {{"--check-wake"}, TWakeCommand::Check, 90},
        {{"--test-wake"}, TWakeCommand::Test, 90},
        {{"--test-wake", "40"}, TWakeCommand::Test, 40},
        {{"--test-wake=60"}, TWakeCommand::Test, 60},
        {{"--test-wake", "30"}, TWakeCommand::Test, 30},
        {{"--test-wake", "86400"}, TWakeCommand::Test, 86400},
        {{"--test-wake", "29"}, TWakeCommand::Invalid, 90},
        {{"--test-wake", "86401"}, TWakeCommand::Invalid, 90},
        {{"--test-wake", "-5"}, TWakeCommand::Invalid, 90},
        {{"--test-wake", "soon"}, TWakeCommand::Invalid, 90},
        {{"--test-wake", "4e1"}, TWakeCommand::Invalid, 90},
        {{"--test-wake="}, TWakeCommand::Invalid, 90},
        {{"--test-wake", "40", "50"}, TWakeCommand::Invalid, 90},
        {{"--test-wake=40", "--check-wake"}, TWakeCommand::Invalid, 90},
        {{"--test-wake", "--check-wake"}, TWakeCommand::Invalid, 90},
        {{"--check-wake", "--test-wake"}, TWakeCommand::Invalid, 90},
        {{"--check-wake", "extra"}, TWakeCommand::Invalid, 90},
        {{"--bogus"}, TWakeCommand::Invalid, 90},
        {{"Times.dyx"}, TWakeCommand::Invalid, 90},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"zornik"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(argv));
        // No null pointer follows the last argument here, so the parser has to stop by the count.
        const TWakeCommand command = ParseWakeCommand(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(command.Kind, c.kind);
        // The seconds have a meaning only for a test, so the 90 in the other rows is not compared.
        if (c.kind == TWakeCommand::Test)
            EXPECT_EQ(command.Seconds, c.seconds);
    }
    // The arguments one after the other in memory, as the system passes them.
    const char line[] = "zornik\0--test-wake\0"
                        "40";
    // "zornik" and its zero take 7 bytes and "--test-wake" with its zero 12 more, so "40" begins
    // at 19. The literal is split before "40" because "\040" would be read as one octal escape, a
    // space.
    const char* packed[] = {line, line + 7, line + 19};
    EXPECT_EQ(ParseWakeCommand(3, packed).Kind, TWakeCommand::Test);
    EXPECT_EQ(ParseWakeCommand(3, packed).Seconds, 40);
    UserLanguage() = TLanguage::English;
    const char* bad[] = {"zornik", "--test-wake", "86401"};
    const TWakeCommandResult refused = InvalidWakeCommand(ParseWakeCommand(3, bad));
    // 64 is the customary exit status for a usage error, distinct from the 0, 1 and 2 of the wake
    // test.
    EXPECT_EQ(refused.Status, 64);
    // The refusal quotes the argument as it was typed, so it must be kept by the parser even
    // though it is invalid.
    EXPECT_THAT(refused.Text, HasSubstr("from 30 to 86400, not \"86401\"."));
    EXPECT_THAT(refused.Text,
                HasSubstr("\nUsage: zornik [--check-wake | --test-wake [SECONDS]]\n"));
    EXPECT_EQ(WakeCommandHelp().Status, 0);
}

} // namespace
