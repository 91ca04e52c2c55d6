// Windows thread priorities: the Win32 calls themselves.

#include "platform/kernel/thread_priority.h"

#include <windows.h>

TSystemThreadId CurrentSystemThreadId() {
    return ::GetCurrentThreadId();
}

bool SetSystemThreadPriority(TSystemThreadId thread, TThreadPriorityLevel level) {
    HANDLE handle = ::OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE,
                                 static_cast<DWORD>(thread));
    if (!handle)
        return false;
    const BOOL ok = ::SetThreadPriority(handle, static_cast<int>(level));
    ::CloseHandle(handle);
    return ok != 0;
}
