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

// What GetPwrCapabilities tells of the machine's sleep states: the fields
// this program reads.
struct TPwrCapabilities {
    // The machine can hibernate (S4).
    bool SystemS4 = true;
    // Hibernation is turned on (`powercfg /hibernate on`).
    bool HiberFilePresent = true;
    // Its sleep is Modern Standby (S0 low power idle), from which Windows
    // does not promise that a timer wakes it.
    bool AoAc = false;
    // Hibernation can be asked for now.
    bool CanHibernate() const { return SystemS4 && HiberFilePresent; }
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
    // Linux: hibernation per logind's CanHibernate ("no" and "na" say it is
    // unavailable), never Modern Standby.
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
