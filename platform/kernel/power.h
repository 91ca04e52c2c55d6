#pragma once
// System power operations, named after the Windows calls they stand for.
//
// Portable code reaches them only through PowerBackend(). Until the program's
// entry installs the system's back end, the current one is a safe back end
// that refuses every request, so nothing in a test can power anything off.

#include <memory>
#include <string>

// The action a privilege check is made for. Windows' shutdown privilege
// covers all of them; on Linux each action has its own answer from logind.
enum class TPowerAction { PowerOff, Shutdown, Reboot, LogOff, Suspend, Hibernate };

// Flags of ExitWindowsEx (EWX_LOGOFF, EWX_SHUTDOWN, ...), spelt so as not to
// collide with the macros of the Windows headers.
constexpr unsigned ewxLogOff = 0;
constexpr unsigned ewxShutdown = 1;
constexpr unsigned ewxReboot = 2;
constexpr unsigned ewxForce = 4;
constexpr unsigned ewxPowerOff = 8;
constexpr unsigned ewxForceIfHung = 0x10;

// The action that ExitWindowsEx's flags ask for (the force bits aside).
TPowerAction ExitWindowsAction(unsigned flags);

// The sleep a power request made without interaction can get.
enum class TSleepKind { Hibernate, Standby, None };

// Why a program can put the machine into no sleep at all.
enum class TNoSleepReason {
    // Windows: its sleep is Modern Standby, which no power request reaches,
    // and hibernation is off, absent or reduced.
    ModernStandby,
    // Linux: logind would ask for a password.
    PasswordAsked,
    // Linux: this user may not.
    NotPermitted,
    // Neither standby nor hibernation exists or is turned on.
    NoSleepState,
};

// HiberFileType of Windows 10 and later: the reduced file serves fast
// start-up only; a hibernation needs the full one. Older systems leave 0.
constexpr unsigned char kHiberFileReduced = 1;

// What GetPwrCapabilities tells of the machine's sleep states: the fields
// this program reads.
struct TPwrCapabilities {
    // The machine can hibernate (S4).
    bool SystemS4 = true;
    // Hibernation is turned on (`powercfg /hibernate on`).
    bool HiberFilePresent = true;
    // Its sleep is Modern Standby (S0 low power idle), from which Windows
    // does not promise that a timer wakes it, and which SetSuspendState
    // cannot enter: such a machine has no S3.
    bool AoAc = false;
    // The machine has standby (S3).
    bool SystemS3 = true;
    // The lighter standby states (S1, S2): on a machine that has only these,
    // they are its standby.
    bool SystemS1 = false;
    bool SystemS2 = false;
    // `powercfg /hibernate /type`: 0 not said, 1 reduced, 2 full.
    unsigned char HiberFileType = 0;
    // Linux: logind answered "challenge" (a password would be asked, and
    // the program asks without interaction) or "no" (this user may not) for
    // a sleep that is therefore unavailable.
    bool PasswordAsked = false;
    bool NotPermitted = false;
    // The deepest state the real-time clock wakes from (SYSTEM_POWER_STATE:
    // 1 working, 2 S1, 3 S2, 4 S3, 5 S4); 0 when unknown.
    unsigned RtcWake = 0;

    // Hibernation can be asked for now.
    bool CanHibernate() const {
        return SystemS4 && HiberFilePresent && HiberFileType != kHiberFileReduced;
    }
    // Standby can be asked for now.
    bool CanStandby() const { return (SystemS1 || SystemS2 || SystemS3) && !AoAc; }
    // The sleep a request can get: hibernation where it can be had, else
    // standby, else none.
    TSleepKind Sleep() const {
        return CanHibernate() ? TSleepKind::Hibernate
               : CanStandby() ? TSleepKind::Standby
                              : TSleepKind::None;
    }
    // Why Sleep() is None.
    TNoSleepReason NoSleepReason() const {
        if (AoAc)
            return TNoSleepReason::ModernStandby;
        if (PasswordAsked)
            return TNoSleepReason::PasswordAsked;
        if (NotPermitted)
            return TNoSleepReason::NotPermitted;
        return TNoSleepReason::NoSleepState;
    }
};

class TPowerBackend {
public:
    virtual ~TPowerBackend() = default;

    // The platform family: Windows NT (GetVersionExA reports
    // VER_PLATFORM_WIN32_NT); on Linux, logind is present on the system bus.
    virtual bool IsNtFamily() = 0;
    // Enables the shutdown privilege in the process token. On Linux: logind
    // is reachable and would let this process perform `action` (its Can…
    // answer is neither "no" nor "na"; for log-off, our session exists).
    virtual bool EnableShutdownPrivilege(TPowerAction action) = 0;
    // suspend: standby (true) or hibernation (false). force: without asking
    // applications (on Linux: regardless of block inhibitors).
    virtual bool SetSystemPowerState(bool suspend, bool force) = 0;
    // Logs off, shuts down, restarts or powers off (EWX_* flags).
    virtual bool ExitWindowsEx(unsigned flags, unsigned reason) = 0;
    // The machine's sleep states now; false when the system cannot tell. On
    // Linux: hibernation and standby per logind's CanHibernate and
    // CanSuspend (only "yes" makes one usable), never Modern Standby.
    virtual bool GetPwrCapabilities(TPwrCapabilities& capabilities) = 0;
};

// The process-wide current back end. Safe to read from any thread; it is
// replaced only while no power request is running.
TPowerBackend& PowerBackend();
// Installs `backend` (not owned; it must outlive its use) or, for nullptr, the
// refusing default. Returns the back end that was current before.
TPowerBackend* SetPowerBackend(TPowerBackend* backend);

// The back end that acts on this machine: logind over the system D-Bus on
// Linux, the Win32 calls on Windows. Only the program's entry installs it.
std::unique_ptr<TPowerBackend> MakeSystemPowerBackend();

// Storage of the platform family flag, written once at start-up (see
// InitOsFamily in scheduler/pwrAPMUtils.h) and only read afterwards. Until it
// is written it says NT, so an unconfigured process still takes the privilege
// step, which the refusing default back end fails.
bool NtFamilyFlag();
void SetNtFamilyFlag(bool nt);

// The system's own words for why the last standby or hibernation request of
// this thread failed (logind's error; Windows' error text), or what the wait
// for its end ran into; empty when nothing was said.
std::string& LastPowerError();
