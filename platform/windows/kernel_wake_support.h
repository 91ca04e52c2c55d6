#pragma once
// The power API calls behind the Windows wake query, gathered so that tests
// can answer them in place of the system.

#include "platform/kernel/power.h"
#include "platform/kernel/wake_facts.h"
#include "platform/kernel/wake_support.h"

#include <windows.h>

struct TPowerApi {
    using TReadValueIndex = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, DWORD*);
    // powrprof.dll, Windows Vista on; absent ones are null.
    DWORD(WINAPI* GetActiveScheme)(HKEY, GUID**) = nullptr;
    TReadValueIndex ReadAcValueIndex = nullptr;
    TReadValueIndex ReadDcValueIndex = nullptr;
    BOOL(WINAPI* GetPowerStatus)(SYSTEM_POWER_STATUS*) = nullptr;
    // powrprof.dll, Windows 2000 on.
    BOOLEAN(WINAPI* GetPwrCapabilities)(SYSTEM_POWER_CAPABILITIES*) = nullptr;
    // advapi32, for the hibernation file's kind (HiberFileType under the
    // Power key: 1 reduced, 2 full).
    LSTATUS(WINAPI* GetRegValue)(HKEY, LPCSTR, LPCSTR, DWORD, LPDWORD, PVOID, LPDWORD) = nullptr;
};

// The system's own calls; powrprof.dll stays loaded for the process's life.
const TPowerApi& SystemPowerApi();

// GetPwrCapabilities through `api`; false when it is missing or fails. The
// machine's power facts as one record: S3, S4, the hibernation file and its
// type (reduced or full), Modern Standby; TPwrCapabilities::Sleep() says
// which sleep a request can get.
bool ReadPwrCapabilities(const TPowerApi& api, TPwrCapabilities& capabilities);

// What the active power plan's "Allow wake timers" does to a wake-up timer,
// on mains and on battery, with `api` answering. "Disable" (0) and
// "Important wake timers only" (2) refuse an application's timer; a setting
// that cannot be read refuses nothing. Also whether the machine sleeps in
// Modern Standby, and then whether it can hibernate.
TWakeSupport QueryWakeTimerSetting(const TPowerApi& api);

// What --check-wake reports, read through `api`; the probe of the resume
// option is the caller's.
TWindowsWakeFacts ReadWindowsWakeFacts(const TPowerApi& api);
