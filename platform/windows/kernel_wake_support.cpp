// Windows: a probe timer armed with the resume option tells whether the
// system supports resuming by timer (ERROR_NOT_SUPPORTED on success when it
// does not), and the active power plan whether wake timers are allowed on the
// power source in use. The plan's calls exist from Windows Vista on and are
// looked up at run time, from the system folder only; so is
// GetPwrCapabilities, for Modern Standby.

#include "platform/windows/kernel_wake_support.h"
#include "platform/windows/kernel_power_error.h"
#include "platform/windows/kernel_system_library.h"

namespace {

// The sleep settings' group and its "allow wake timers" setting.
constexpr GUID kSleepSubgroup = {
    0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
constexpr GUID kAllowRtcWake = {
    0xbd3b718a, 0x0680, 0x4d9d, {0x8a, 0xb2, 0xe1, 0xd2, 0xb4, 0xac, 0x80, 0x6d}};

// SYSTEM_POWER_STATUS: ACLineStatus 0 battery, 1 mains, 255 unknown;
// BatteryFlag 128 no system battery, 255 unknown.
constexpr BYTE kOnBattery = 0;
constexpr BYTE kOnMains = 1;
constexpr BYTE kNoSystemBattery = 128;
constexpr BYTE kUnknownBattery = 255;

template <class F> F Function(HMODULE module, const char* name) {
    return LibraryFunction<F>(module, name);
}

bool ResumeUnsupported() {
    HANDLE timer = ::CreateWaitableTimerA(nullptr, TRUE, nullptr);
    if (!timer)
        return false;
    LARGE_INTEGER due;
    due.QuadPart = -36000000000LL; // an hour from now; cancelled at once
    ::SetLastError(ERROR_SUCCESS);
    const bool unsupported = ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, TRUE) &&
                             ::GetLastError() == ERROR_NOT_SUPPORTED;
    ::CancelWaitableTimer(timer);
    ::CloseHandle(timer);
    return unsupported;
}

bool Refuses(TPowerApi::TReadValueIndex read, const GUID* scheme) {
    DWORD allowed = 1;
    return read &&
           read(nullptr, scheme, &kSleepSubgroup, &kAllowRtcWake, &allowed) == ERROR_SUCCESS &&
           (allowed == 0 || allowed == 2);
}

// Modern Standby: a resume timer is promised to wake the machine from S3 and
// S4 only; hibernation still wakes it, where it is on.
void AddModernStandby(const TPowerApi& api, TWakeSupport& support) {
    TPwrCapabilities capabilities;
    if (!ReadPwrCapabilities(api, capabilities) || !capabilities.AoAc)
        return;
    support.ModernStandby = true;
    support.HibernationOff = !capabilities.CanHibernate();
}

} // namespace

const TPowerApi& SystemPowerApi() {
    static const TPowerApi api = [] {
        TPowerApi loaded;
        loaded.GetPowerStatus = ::GetSystemPowerStatus;
        loaded.GetRegValue = ::RegGetValueA;
        HMODULE powrprof = SystemLibrary(L"powrprof.dll");
        if (!powrprof)
            return loaded;
        loaded.GetActiveScheme =
            Function<decltype(loaded.GetActiveScheme)>(powrprof, "PowerGetActiveScheme");
        loaded.ReadAcValueIndex =
            Function<TPowerApi::TReadValueIndex>(powrprof, "PowerReadACValueIndex");
        loaded.ReadDcValueIndex =
            Function<TPowerApi::TReadValueIndex>(powrprof, "PowerReadDCValueIndex");
        loaded.GetPwrCapabilities =
            Function<decltype(loaded.GetPwrCapabilities)>(powrprof, "GetPwrCapabilities");
        return loaded;
    }();
    return api;
}

bool ReadPwrCapabilities(const TPowerApi& api, TPwrCapabilities& capabilities) {
    SYSTEM_POWER_CAPABILITIES system{};
    if (!api.GetPwrCapabilities || !api.GetPwrCapabilities(&system))
        return false;
    capabilities.SystemS1 = system.SystemS1 != 0;
    capabilities.SystemS2 = system.SystemS2 != 0;
    capabilities.SystemS3 = system.SystemS3 != 0;
    capabilities.SystemS4 = system.SystemS4 != 0;
    capabilities.HiberFilePresent = system.HiberFilePresent != 0;
    // Windows 8 named the spare bytes after FastSystemS4: Hiberboot,
    // WakeAlarmPresent, AoAc; Windows 10 the first after DiskSpinDown:
    // HiberFileType. Older systems leave them zero.
    capabilities.AoAc = system.spare2[2] != 0;
    capabilities.HiberFileType = system.spare3[0];
    // Where the structure does not say, the setting that powercfg keeps.
    DWORD type = 0;
    DWORD size = sizeof type;
    if (!capabilities.HiberFileType && api.GetRegValue &&
        api.GetRegValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Power",
                        "HiberFileType", RRF_RT_REG_DWORD, nullptr, &type,
                        &size) == ERROR_SUCCESS &&
        type <= 0xff)
        capabilities.HiberFileType = static_cast<unsigned char>(type);
    capabilities.RtcWake = static_cast<unsigned>(system.RtcWake);
    return true;
}

TWakeSupport QueryWakeTimerSetting(const TPowerApi& api) {
    TWakeSupport support;
    AddModernStandby(api, support);
    GUID* scheme = nullptr;
    if (!api.GetActiveScheme || api.GetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS || !scheme)
        return support;
    const bool mains = Refuses(api.ReadAcValueIndex, scheme);
    const bool battery = Refuses(api.ReadDcValueIndex, scheme);
    ::LocalFree(scheme);

    SYSTEM_POWER_STATUS status{};
    status.ACLineStatus = status.BatteryFlag = kUnknownBattery;
    if (api.GetPowerStatus && !api.GetPowerStatus(&status))
        status.ACLineStatus = status.BatteryFlag = kUnknownBattery;
    // A machine without a battery never runs on one: its battery setting is moot.
    const bool hasBattery =
        status.BatteryFlag == kUnknownBattery || (status.BatteryFlag & kNoSystemBattery) == 0;
    support.RefusedOnMains = mains;
    support.RefusedOnBattery = battery && hasBattery;
    support.OnBattery = status.ACLineStatus == kOnBattery;
    const bool refusedNow = status.ACLineStatus == kOnBattery ? support.RefusedOnBattery
                            : status.ACLineStatus == kOnMains
                                ? support.RefusedOnMains
                                : support.RefusedOnMains || support.RefusedOnBattery;
    if (support.RefusedOnMains || support.RefusedOnBattery)
        support.Obstacle = TWakeObstacle::WakeTimersDisallowed;
    support.Standby = support.Hibernation = !refusedNow;
    return support;
}

TWakeSupport QueryWakeSupport() {
    if (ResumeUnsupported())
        return {false, false, TWakeObstacle::ResumeUnsupported};
    return QueryWakeTimerSetting(SystemPowerApi());
}

TWindowsWakeFacts ReadWindowsWakeFacts(const TPowerApi& api) {
    TWindowsWakeFacts facts;
    GUID* scheme = nullptr;
    if (api.GetActiveScheme && api.GetActiveScheme(nullptr, &scheme) == ERROR_SUCCESS && scheme) {
        DWORD value = 0;
        if (api.ReadAcValueIndex && api.ReadAcValueIndex(nullptr, scheme, &kSleepSubgroup,
                                                         &kAllowRtcWake, &value) == ERROR_SUCCESS)
            facts.WakeTimersOnMains = value;
        if (api.ReadDcValueIndex && api.ReadDcValueIndex(nullptr, scheme, &kSleepSubgroup,
                                                         &kAllowRtcWake, &value) == ERROR_SUCCESS)
            facts.WakeTimersOnBattery = value;
        ::LocalFree(scheme);
    }
    SYSTEM_POWER_STATUS status{};
    if (api.GetPowerStatus && api.GetPowerStatus(&status)) {
        facts.HasBattery =
            status.BatteryFlag == kUnknownBattery || (status.BatteryFlag & kNoSystemBattery) == 0;
        facts.Source = status.ACLineStatus == kOnBattery ? TPowerSource::Battery
                       : status.ACLineStatus == kOnMains ? TPowerSource::Mains
                                                         : TPowerSource::Unknown;
    }
    // The same reading as the hibernate button's, so that the report and
    // the button agree.
    TPwrCapabilities capabilities;
    if (ReadPwrCapabilities(api, capabilities)) {
        facts.CapabilitiesRead = true;
        facts.SystemS1 = capabilities.SystemS1;
        facts.SystemS2 = capabilities.SystemS2;
        facts.SystemS3 = capabilities.SystemS3;
        SYSTEM_POWER_CAPABILITIES system{};
        if (api.GetPwrCapabilities(&system)) {
            facts.SystemS1 = system.SystemS1 != 0;
            facts.SystemS2 = system.SystemS2 != 0;
        }
        facts.SystemS4 = capabilities.SystemS4;
        facts.HiberFilePresent = capabilities.HiberFilePresent;
        facts.AoAc = capabilities.AoAc;
        facts.RtcWake = capabilities.RtcWake;
        if (capabilities.HiberFileType)
            facts.HiberFileType = capabilities.HiberFileType;
    }
    return facts;
}

TSystemWakeFacts ReadSystemWakeFacts() {
    TSystemWakeFacts facts;
    facts.WindowsFacts = ReadWindowsWakeFacts(SystemPowerApi());
    facts.WindowsFacts.ResumeUnsupported = ResumeUnsupported();
    return facts;
}

std::optional<std::map<std::string, std::string>> ReadHookLastSleep() {
    return std::nullopt;
}

TTestSleep SleepForWakeTest(bool hibernate) {
    TTestSleep sleep;
    LastPowerError().clear();
    using TSetSuspendState = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
    HMODULE powrprof = SystemLibrary(L"powrprof.dll");
    const auto setSuspendState =
        powrprof ? Function<TSetSuspendState>(powrprof, "SetSuspendState") : nullptr;
    if (!setSuspendState) {
        LastPowerError() = "SetSuspendState is missing";
        return sleep;
    }
    PowerBackend().EnableShutdownPrivilege(hibernate ? TPowerAction::Hibernate
                                                     : TPowerAction::Suspend);
    // The tick count goes on while the machine sleeps, the unbiased
    // interrupt time does not: a request that returns without either
    // drifting apart from the other never slept.
    ULONGLONG unbiasedBefore = 0, unbiasedAfter = 0;
    const ULONGLONG ticksBefore = ::GetTickCount64();
    const bool measured = ::QueryUnbiasedInterruptTime(&unbiasedBefore);
    // Applications are asked; wake events stay on.
    if (setSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE)) {
        sleep.Taken = true;
        const ULONGLONG ticks = ::GetTickCount64() - ticksBefore;
        if (!measured || !::QueryUnbiasedInterruptTime(&unbiasedAfter)) {
            // Without the unbiased time (before Windows 7) the sleep is taken on trust.
            sleep.AsleepMs = static_cast<int64_t>(ticks);
            return sleep;
        }
        const int64_t asleep = static_cast<int64_t>(ticks) -
                               static_cast<int64_t>((unbiasedAfter - unbiasedBefore) / 10000);
        // The tick count moves in steps of about 16 ms: less than a second is noise.
        sleep.AsleepMs = asleep >= 1000 ? asleep : 0;
        return sleep;
    }
    NoteLastWindowsError();
    return sleep;
}
