// Windows: a probe timer armed with the resume option tells whether the
// system supports resuming by timer (ERROR_NOT_SUPPORTED on success when it
// does not), and the active power plan whether wake timers are allowed. The
// plan's calls exist from Windows Vista on and are looked up at run time.

#include "platform/kernel/wake_support.h"

#include <windows.h>

namespace {

// The sleep settings' group and its "allow wake timers" setting.
constexpr GUID kSleepSubgroup = {
    0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
constexpr GUID kAllowRtcWake = {
    0xbd3b718a, 0x0680, 0x4d9d, {0x8a, 0xb2, 0xe1, 0xd2, 0xb4, 0xac, 0x80, 0x6d}};

using TGetActiveScheme = DWORD(WINAPI*)(HKEY, GUID**);
using TReadAcValueIndex = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, DWORD*);

// A function of `module` by name, through the generic pointer type, which
// converts to any other function pointer without a warning.
template <class F> F Function(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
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

bool WakeTimersDisallowed() {
    HMODULE powrprof = ::LoadLibraryA("powrprof.dll");
    if (!powrprof)
        return false;
    const auto getActive = Function<TGetActiveScheme>(powrprof, "PowerGetActiveScheme");
    const auto readAc = Function<TReadAcValueIndex>(powrprof, "PowerReadACValueIndex");
    bool disallowed = false;
    GUID* scheme = nullptr;
    if (getActive && readAc && getActive(nullptr, &scheme) == ERROR_SUCCESS && scheme) {
        DWORD allowed = 1;
        disallowed =
            readAc(nullptr, scheme, &kSleepSubgroup, &kAllowRtcWake, &allowed) == ERROR_SUCCESS &&
            allowed == 0;
        ::LocalFree(scheme);
    }
    ::FreeLibrary(powrprof);
    return disallowed;
}

} // namespace

TWakeSupport QueryWakeSupport() {
    if (ResumeUnsupported())
        return {false, false, TWakeObstacle::ResumeUnsupported};
    if (WakeTimersDisallowed())
        return {false, false, TWakeObstacle::WakeTimersDisallowed};
    return {};
}
