// Windows file-time conversions: the Win32 calls themselves.

#include "platform/kernel/file_time.h"

#include "platform/windows/system_time.h"

bool SystemTimeToFileTime(const TSystemTime& st, TFileTime& ft) {
    const SYSTEMTIME w = ToWin32SystemTime(st);
    FILETIME out;
    if (!::SystemTimeToFileTime(&w, &out))
        return false;
    ft = (static_cast<TFileTime>(out.dwHighDateTime) << 32) | out.dwLowDateTime;
    return true;
}

bool TzSpecificLocalTimeToSystemTime(const TSystemTime& local, TSystemTime& utc) {
    const SYSTEMTIME w = ToWin32SystemTime(local);
    SYSTEMTIME out;
    if (!::TzSpecificLocalTimeToSystemTime(nullptr, &w, &out))
        return false;
    utc = FromWin32SystemTime(out);
    return true;
}
