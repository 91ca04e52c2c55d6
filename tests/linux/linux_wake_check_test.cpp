// `zornik --check-wake` on Linux: the facts as read from fake /sys,
// /etc/adjtime trees and what the wake service tells, and the report and verdict made of them, in
// both languages; `--test-wake`'s verdict with and without the sleep hook's
// record of the sleep.

#include "main_window/wake_check.h"
#include "main_window/wake_command.h"
#include "platform/kernel/wake_support.h"
#include "platform/linux/kernel_wake_facts.h"
#include "platform/runtime/language.h"
#include "tests/support/env_scope.h"
#include "tests/support/temp_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

namespace fs = std::filesystem;

class TFakeTrees {
public:
    TFakeTrees() {
        places_.Sysfs = (dir_.Path() / "sys").string();
        places_.HookPath = (dir_.Path() / "hook").string();
        places_.Adjtime = (dir_.Path() / "adjtime").string();
        places_.WakeSocket = (dir_.Path() / "wake.socket").string();
        fs::create_directories(places_.Sysfs);
    }
    const TLinuxWakePlaces& Places() const { return places_; }
    void File(const std::string& relative, const std::string& contents) {
        const fs::path file = dir_.Path() / relative;
        fs::create_directories(file.parent_path());
        WriteFileBytes(file, contents);
    }
    void Clock(const std::string& name, const char* wakeup, bool hctosys = false,
               const std::string& alarm = "") {
        File("sys/class/rtc/" + name + "/wakealarm", alarm);
        if (wakeup)
            File("sys/class/rtc/" + name + "/device/power/wakeup", std::string(wakeup) + "\n");
        if (hctosys)
            File("sys/class/rtc/" + name + "/hctosys", "1\n");
    }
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
    trees.Clock("rtc0", "enabled", true);
    trees.Hook(0755);
    trees.File("sys/power/mem_sleep", "s2idle [deep]\n");
    trees.File("adjtime", "0.0 0 0.0\n0\nUTC\n");
}

struct TCase {
    const char* name;
    void (*change)(TFakeTrees&, TLinuxWakeFacts&);
    TWakeVerdict verdict;
    const char* english; // a line of the report
};

TLinuxWakeFacts Read(TFakeTrees& trees, void (*change)(TFakeTrees&, TLinuxWakeFacts&)) {
    GoodMachine(trees);
    TLinuxWakeFacts probe;
    change(trees, probe);
    TLinuxWakeFacts facts = ReadLinuxWakeFacts(trees.Places());
    // The wake service (its own test drives it) and logind: set here.
    facts.WakeServiceAnswers = probe.WakeServiceAnswers;
    facts.LastSleep = probe.LastSleep;
    facts.CanSuspend = probe.CanSuspend ? probe.CanSuspend : std::optional<std::string>("yes");
    facts.CanHibernate = "yes";
    return facts;
}

TEST(LinuxWakeCheck, EachCheckAndItsVerdict) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the hook must be root's: run as root";
    UserLanguage() = TLanguage::English;
    const TCase cases[] = {
        {"all in order", [](TFakeTrees&, TLinuxWakeFacts&) {}, TWakeVerdict::CanWake,
         "[+] Wake clock: rtc0"},
        {"two clocks, only the second may wake: it is the wake clock",
         [](TFakeTrees& t, TLinuxWakeFacts&) {
             t.Clock("rtc0", "disabled", true);
             t.Clock("rtc1", "enabled");
         },
         TWakeVerdict::CanWake, "[+] Wake clock: rtc1"},
        {"no clock at all",
         [](TFakeTrees& t, TLinuxWakeFacts&) { fs::remove_all(t.Places().Sysfs + "/class"); },
         TWakeVerdict::CannotWake, "[-] No real-time clock found"},
        {"a clock that may not wake",
         [](TFakeTrees& t, TLinuxWakeFacts&) { t.Clock("rtc0", "disabled", true); },
         TWakeVerdict::CannotWake,
         "echo enabled | sudo tee /sys/class/rtc/rtc0/device/power/wakeup"},
        {"another alarm already set",
         [](TFakeTrees& t, TLinuxWakeFacts&) {
             t.Clock("rtc0", "enabled", true, std::to_string(time(nullptr) + 3600) + "\n");
         },
         TWakeVerdict::CanWake, "[i] Clock rtc0 already holds another alarm"},
        {"no hook", [](TFakeTrees& t, TLinuxWakeFacts&) { fs::remove(t.Places().HookPath); },
         TWakeVerdict::CannotWake, "[-] There is no sleep hook"},
        {"a hook not executable", [](TFakeTrees& t, TLinuxWakeFacts&) { t.Hook(0644); },
         TWakeVerdict::CannotWake, "is not executable: sudo chmod 755"},
        {"a hook others may write", [](TFakeTrees& t, TLinuxWakeFacts&) { t.Hook(0777); },
         TWakeVerdict::CannotWake, "others can write to it"},
        {"no wake service", [](TFakeTrees&, TLinuxWakeFacts& f) { f.WakeServiceAnswers = false; },
         TWakeVerdict::CannotWake, "[-] The wake service does not answer"},
        {"s2idle only with use_acpi_alarm=N",
         [](TFakeTrees& t, TLinuxWakeFacts&) {
             t.File("sys/power/mem_sleep", "[s2idle]\n");
             t.File("sys/module/rtc_cmos/parameters/use_acpi_alarm", "N\n");
         },
         TWakeVerdict::CannotTell, "rtc_cmos.use_acpi_alarm=1"},
        {"s2idle chosen, deep there",
         [](TFakeTrees& t, TLinuxWakeFacts&) { t.File("sys/power/mem_sleep", "[s2idle] deep\n"); },
         TWakeVerdict::CanWake, "mem_sleep_default=deep"},
        {"mem_sleep unreadable",
         [](TFakeTrees& t, TLinuxWakeFacts&) { fs::remove(t.Places().Sysfs + "/power/mem_sleep"); },
         TWakeVerdict::CannotTell, "[?] The kinds of sleep are unknown"},
        {"logind asks a password",
         [](TFakeTrees&, TLinuxWakeFacts& f) { f.CanSuspend = "challenge"; }, TWakeVerdict::CanWake,
         "Zornik asks to sleep without one"},
        {"a clock in local time",
         [](TFakeTrees& t, TLinuxWakeFacts&) { t.File("adjtime", "0.0 0 0.0\n0\nLOCAL\n"); },
         TWakeVerdict::CanWake, "[i] The clock keeps local time"},
        {"the hook armed at the last sleep",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             f.LastSleep = ParseLastSleep(
                 "when=2026-12-17T22:10:05Z\nkind=suspend\nclock=rtc0\nresult=armed\n"
                 "moment=2026-12-18T06:30:00Z\nfuture=kept\n");
         },
         TWakeVerdict::CanWake,
         "[+] Last sleep (2026-12-17T22:10:05Z, suspend): the hook set clock rtc0 for "
         "2026-12-18T06:30:00Z, for your alarm."},
        {"the hook armed another user's earlier moment",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             f.LastSleep = ParseLastSleep(
                 "when=2026-12-17T22:10:05Z\nkind=suspend\nclock=rtc0\nresult=other\n");
         },
         TWakeVerdict::CanWake, "for another user's earlier wake-up; it sets yours"},
        {"the hook failed at the last sleep",
         [](TFakeTrees&, TLinuxWakeFacts& f) {
             f.LastSleep = ParseLastSleep(
                 "when=2026-12-17T22:10:05Z\nkind=hibernate\nclock=rtc0\nresult=failed\n"
                 "reason=cannot write wakealarm\n");
         },
         TWakeVerdict::CannotWake, "the hook could not set the clock: cannot write wakealarm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeTrees trees;
        const TWakeReport report = JudgeLinuxWake(Read(trees, c.change));
        const std::string text = FormatWakeReport(report);
        EXPECT_EQ(report.Verdict, c.verdict) << text;
        EXPECT_THAT(text, HasSubstr(c.english));
    }
}

TEST(LinuxWakeCheck, SpeaksTheUsersLanguageAndEndsWithTheVerdict) {
    TFakeTrees trees;
    trees.Clock("rtc0", "disabled", true);
    TLinuxWakeFacts facts = ReadLinuxWakeFacts(trees.Places());
    UserLanguage() = TLanguage::Russian;
    const std::string russian = FormatWakeReport(JudgeLinuxWake(facts));
    EXPECT_THAT(russian, HasSubstr("[-] Нет часов, которые могут разбудить компьютер (rtc0: "
                                   "пробуждение «disabled»)."));
    EXPECT_THAT(russian, HasSubstr("\nИтог: нет,"));
    UserLanguage() = TLanguage::English;
    const std::string english = FormatWakeReport(JudgeLinuxWake(facts));
    EXPECT_THAT(english, HasSubstr("\nVerdict: no, Zornik's alarm will not wake this computer"));
    EXPECT_EQ(english.back(), '\n');
}

TEST(LinuxWakeCheck, TheWindowWarnsOnlyWhereTheHookFindsNoClock) {
    TFakeTrees trees;
    trees.Clock("rtc0", "disabled", true);
    trees.Clock("rtc1", "enabled");
    TEnvScope sysfs("ZORNIK_SYSFS_ROOT", trees.Places().Sysfs.c_str());
    EXPECT_EQ(ReadLinuxWakeFacts(trees.Places()).WakeClock, "rtc1");
    EXPECT_NE(QueryWakeSupport().Obstacle, TWakeObstacle::NoWakeClock);
    trees.Clock("rtc1", "disabled");
    EXPECT_EQ(ReadLinuxWakeFacts(trees.Places()).WakeClock, "");
    EXPECT_EQ(QueryWakeSupport().Obstacle, TWakeObstacle::NoWakeClock);
}

TEST(LinuxWakeTest, WhatWokeTheMachineAndWhatTheHookDid) {
    UserLanguage() = TLanguage::English;
    const int64_t moment = 1'800'000'000;
    TWakeTestFacts base;
    base.Moment = moment;
    base.Requested = moment - 40;
    base.Slept = true;
    base.HookKnown = true;
    const std::string armedNow = "when=" + std::string("2027-01-15T07:59:21Z") +
                                 "\nkind=suspend\nclock=rtc0\nresult=armed\nmoment=2027-01-15T08:"
                                 "00:00Z\nuid=1000\nreason=\n";
    ASSERT_EQ(ParseUtcStamp("2027-01-15T08:00:00Z"), moment);
    EXPECT_FALSE(ParseUtcStamp("2027-01-15 08:00:00"));
    struct {
        const char* name;
        int64_t resumed;
        bool slept;
        std::string record;
        int status;
        const char* text;
    } cases[] = {
        {"on time, the hook armed it", moment + 3, true, armedNow, 0, "woke by its alarm"},
        {"late, the hook armed it", moment + 40, true, armedNow, 1, "still did not wake by it"},
        {"early: a key", moment - 20, true, armedNow, 1, "not by its alarm: at"},
        {"late, the hook's record is older", moment + 40, true,
         "when=2027-01-14T08:00:00Z\nkind=suspend\nclock=rtc0\nresult=armed\nmoment=\nuid=\n"
         "reason=\n",
         1, "did not run at this sleep"},
        {"late, a record of a sleep 2 s before the request", moment + 40, true,
         "when=2027-01-15T07:59:18Z\nkind=suspend\nclock=rtc0\nresult=armed\nmoment=2027-01-15T08:"
         "13:00Z\nuid=1000\nreason=\n",
         1, "did not run at this sleep"},
        {"late, the hook ran in the second of the request", moment + 40, true,
         "when=2027-01-15T07:59:20Z\nkind=suspend\nclock=rtc0\nresult=armed\nmoment=2027-01-15T08:"
         "00:00Z\nuid=1000\nreason=\n",
         1, "still did not wake by it"},
        {"late, no record at all", moment + 40, true, "", 1,
         "did not tell what the sleep hook did"},
        {"late, the hook had nothing to arm", moment + 40, true,
         "when=2027-01-15T07:59:22Z\nkind=suspend\nclock=\nresult=none\nmoment=\nuid=\n"
         "reason=no wake moment published\n",
         1, "did not set the clock: no wake moment published"},
        {"refused", moment - 39, false, "", 2, "refused (Access denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWakeTestFacts facts = base;
        facts.Resumed = c.resumed;
        facts.Slept = c.slept;
        facts.Error = "Access denied";
        if (!c.record.empty())
            facts.LastSleep = ParseLastSleep(c.record);
        const TWakeCommandResult result = JudgeWakeTest(facts);
        EXPECT_EQ(result.Status, c.status) << result.Text;
        EXPECT_THAT(result.Text, HasSubstr(c.text));
    }
}

TEST(WakeCommand, Options) {
    const char* none[] = {"zornik"};
    EXPECT_EQ(ParseWakeCommand(1, none).Kind, TWakeCommand::None);
    const char* check[] = {"zornik", "--check-wake"};
    EXPECT_EQ(ParseWakeCommand(2, check).Kind, TWakeCommand::Check);
    const char* test[] = {"zornik", "--test-wake"};
    EXPECT_EQ(ParseWakeCommand(2, test).Seconds, 90);
    const char* forty[] = {"zornik", "--test-wake", "40"};
    EXPECT_EQ(ParseWakeCommand(3, forty).Seconds, 40);
    const char* short_[] = {"zornik", "--test-wake", "29"};
    EXPECT_EQ(ParseWakeCommand(3, short_).Kind, TWakeCommand::Invalid);
    const char* word[] = {"zornik", "--test-wake", "soon"};
    EXPECT_EQ(ParseWakeCommand(3, word).Kind, TWakeCommand::Invalid);
}

} // namespace
