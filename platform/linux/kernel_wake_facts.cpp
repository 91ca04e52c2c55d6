#include "platform/linux/kernel_wake_facts.h"
#include "platform/kernel/power.h"
#include "platform/linux/kernel_wake_publish.h"
#include "sleep_hook/sysfs_text.h"
#include "sleep_hook/wake_rtc_choice.h"
#include "wake_service/client.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

std::string Place([[maybe_unused]] const char* variable, const std::string& real) {
#if ZORNIK_TEST_OVERRIDES
    if (const char* value = std::getenv(variable); value && *value)
        return value;
#endif
    return real;
}

std::string Attribute(const std::string& path) {
    return ReadAttribute(path).value_or("");
}

// A small text file whole, or nothing.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    std::string whole = text.str();
    if (whole.size() > 4096)
        whole.resize(4096);
    return whole;
}

THookState HookState(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return THookState::Missing;
    // systemd runs what the name leads to.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return THookState::Missing;
    if (!S_ISREG(st.st_mode))
        return THookState::NotRegular;
    if (st.st_uid != 0)
        return THookState::NotRoots;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return THookState::WritableByOthers;
    if (!(st.st_mode & S_IXUSR))
        return THookState::NotExecutable;
    return THookState::Installed;
}

TClockTimeScale ClockTimeScale(const std::string& adjtime) {
    const auto text = ReadSmallFile(adjtime);
    if (!text)
        return TClockTimeScale::Utc;
    std::istringstream lines(*text);
    std::string line;
    for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
    }
    if (line == "LOCAL")
        return TClockTimeScale::Local;
    if (line == "UTC")
        return TClockTimeScale::Utc;
    return TClockTimeScale::Unknown;
}

} // namespace

TLinuxWakePlaces SystemWakePlaces() {
    TLinuxWakePlaces places;
    places.Sysfs = Place("ZORNIK_SYSFS_ROOT", places.Sysfs);
    places.HookPath = Place("ZORNIK_SLEEP_HOOK_PATH", places.HookPath);
    places.Adjtime = Place("ZORNIK_ADJTIME", places.Adjtime);
    places.WakeSocket = WakeServiceSocket();
    return places;
}

TLinuxWakeFacts ReadLinuxWakeFacts(const TLinuxWakePlaces& places) {
    TLinuxWakeFacts facts;
    facts.Now = static_cast<int64_t>(std::time(nullptr));
    const std::string classDir = places.Sysfs + "/class/rtc";
    if (DIR* listing = ::opendir(classDir.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (!IsRtcName(name))
                continue;
            const std::string dir = classDir + "/" + name;
            struct stat st {};
            facts.Clocks.push_back({name, ::stat((dir + "/wakealarm").c_str(), &st) == 0,
                                    Attribute(dir + "/device/power/wakeup"),
                                    Attribute(dir + "/hctosys") == "1"});
        }
        ::closedir(listing);
    }
    std::sort(facts.Clocks.begin(), facts.Clocks.end(), [](const auto& a, const auto& b) {
        return a.Name.size() != b.Name.size() ? a.Name.size() < b.Name.size() : a.Name < b.Name;
    });
    facts.WakeClock = FindWakeRtc(places.Sysfs).value_or("");
    if (!facts.WakeClock.empty())
        facts.PendingAlarm =
            ParseCount(Attribute(classDir + "/" + facts.WakeClock + "/wakealarm")).value_or(0);
    facts.HookPath = places.HookPath;
    facts.Hook = HookState(places.HookPath);
    facts.MemSleep = Attribute(places.Sysfs + "/power/mem_sleep");
    facts.UseAcpiAlarm = Attribute(places.Sysfs + "/module/rtc_cmos/parameters/use_acpi_alarm");
    facts.ClockTime = ClockTimeScale(places.Adjtime);
    facts.AdjtimeFound = ::access(places.Adjtime.c_str(), F_OK) == 0;
    facts.LastSleep = ReadLastSleepRecord(places);
    return facts;
}

TSystemWakeFacts ReadSystemWakeFacts() {
    TSystemWakeFacts facts;
    facts.IsLinux = true;
    facts.LinuxFacts = ReadLinuxWakeFacts(SystemWakePlaces());
    facts.LinuxFacts.Support = QueryWakeSupport();
    AskLogindSleep(facts.LinuxFacts);
    return facts;
}

std::optional<std::map<std::string, std::string>>
ReadLastSleepRecord(const TLinuxWakePlaces& places) {
    // This user's part only: the service knows the caller by its credentials.
    const auto text = AskLastSleep(places.WakeSocket);
    return text ? ParseLastSleep(*text) : std::nullopt;
}

std::optional<std::map<std::string, std::string>> ReadHookLastSleep() {
    return ReadLastSleepRecord(SystemWakePlaces());
}

namespace {

int64_t Milliseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// CLOCK_BOOTTIME counts the time asleep, CLOCK_MONOTONIC does not: the
// difference between the two is the time slept so far.
int64_t SleptSoFarMs() {
    return Milliseconds(CLOCK_BOOTTIME) - Milliseconds(CLOCK_MONOTONIC);
}

} // namespace

TTestSleep SleepForWakeTest(bool hibernate) {
    TTestSleep sleep;
    const int64_t before = SleptSoFarMs();
    // Forced: logind itself still refuses where another program's block
    // inhibitor holds and this user may not override it, and says so.
    sleep.Taken = PowerBackend().SetSystemPowerState(!hibernate, true);
    const int64_t asleep = SleptSoFarMs() - before;
    // The two clocks are read a moment apart: a few milliseconds are noise.
    sleep.AsleepMs = asleep > 100 ? asleep : 0;
    return sleep;
}
