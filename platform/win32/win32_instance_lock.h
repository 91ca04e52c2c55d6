#pragma once
// One program per data folder: a mutex in the session's Local\ namespace
// named after the current directory's full path. Two programs in one folder
// would dock in the same corner, arm their own alarms and overwrite each
// other's times file when the session ends; programs in other folders, or
// in other sessions, do not see it.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <string>

class TWin32InstanceLock {
public:
    // Takes the current directory's mutex, or finds it held by another
    // program. Where no mutex can be made, nothing is held and the program
    // runs: the lock must never keep the alarm clock from starting.
    TWin32InstanceLock();
    ~TWin32InstanceLock();
    TWin32InstanceLock(const TWin32InstanceLock&) = delete;
    TWin32InstanceLock& operator=(const TWin32InstanceLock&) = delete;

    // Another program holds this folder's mutex.
    bool HeldElsewhere() const { return heldElsewhere_; }

    // The mutex's name for a directory: the same for every spelling of its
    // path that leads to it (letter case, short names, links).
    static std::wstring NameFor(const std::wstring& directory);

private:
    HANDLE mutex_ = nullptr;
    bool heldElsewhere_ = false;
};
