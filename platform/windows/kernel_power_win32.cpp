// The Windows power back end: the Win32 calls themselves.

#include "platform/kernel/power.h"
#include "platform/windows/kernel_power_error.h"
#include "platform/windows/kernel_wake_support.h"

#include <windows.h>

namespace {

// Notes Windows' words for the last error, and fails.
bool Failed() {
    NoteLastWindowsError();
    return false;
}

// Closes a handle on every path out of the scope that opened it.
class THandle {
public:
    THandle() = default;
    ~THandle() {
        if (handle_)
            CloseHandle(handle_);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE* out() { return &handle_; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

class TWin32Power final : public TPowerBackend {
public:
    bool IsNtFamily() override {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
        return ok && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }

    // The token of our own process through its pseudo-handle: no process
    // handle with full access, nothing a child could inherit.
    bool EnableShutdownPrivilege(TPowerAction) override {
        THandle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                              token.out()))
            return Failed();
        TOKEN_PRIVILEGES privileges{};
        if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
            return Failed();
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        TOKEN_PRIVILEGES previous{};
        DWORD previousLength = 0;
        if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, &previous,
                                   &previousLength))
            return Failed();
        // The call also succeeds when the token does not hold the privilege
        // at all; that is a failure to enable it.
        return GetLastError() != ERROR_NOT_ALL_ASSIGNED || Failed();
    }

    bool SetSystemPowerState(bool suspend, bool force) override {
        return ::SetSystemPowerState(suspend, force) != 0 || Failed();
    }

    bool ExitWindowsEx(unsigned flags, unsigned reason) override {
        return ::ExitWindowsEx(flags, reason) != 0 || Failed();
    }

    bool GetPwrCapabilities(TPwrCapabilities& capabilities) override {
        return ReadPwrCapabilities(SystemPowerApi(), capabilities);
    }
};

} // namespace

std::unique_ptr<TPowerBackend> MakeSystemPowerBackend() {
    return std::make_unique<TWin32Power>();
}
