#pragma once
// One program per data folder. Two programs in one folder would dock in the
// same corner, arm their own alarms and overwrite each other's times file
// when the session ends. The folder is known by its file ID (the volume's
// serial number and the folder's file index), so every spelling of its path
// and a rename while the program runs lead to the same lock.
//
// The lock is a mutex in a private namespace bounded by the user's SID and
// integrity level, where no other user's process and no process of lower
// integrity can make objects. Where the system has no private namespaces
// (Wine), the mutex lies in the session's namespace under a name that holds
// the user's SID, is made with a DACL for the user alone, and one found
// there is trusted only when it is the user's own at no lower integrity. A
// mutex that another process made first, or that cannot be made at all,
// never keeps the alarm clock from starting: the program then runs unlocked.
//
// Beside the mutex the program that holds it publishes its window, so that
// a second start in the folder can bring that program to the front.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <string>
#include <vector>

class TWin32InstanceLock {
public:
    // Takes the lock of the current directory, or finds it held by another
    // program.
    TWin32InstanceLock();
    // The same for a given directory.
    explicit TWin32InstanceLock(const std::wstring& directory);
    ~TWin32InstanceLock();
    TWin32InstanceLock(const TWin32InstanceLock&) = delete;
    TWin32InstanceLock& operator=(const TWin32InstanceLock&) = delete;

    // Another program of this user holds the folder's lock.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // This program holds it.
    bool Held() const { return mutex_ != nullptr && !heldElsewhere_; }
    // The lock lies in the user's private namespace (else in the session's).
    bool Private() const { return namespace_ != nullptr; }

    // The holder: later starts in the folder will ask this window (of this
    // process) to come to the front, with the message below.
    void Publish(HWND window);
    // A later start: lets the holder take the foreground and posts it the
    // activation message. False when no holder's window could be found.
    bool ActivateHolder() const;
    // The message that asks the holder's window to bring the program's
    // window to the front and give it the keyboard; it carries nothing else.
    static UINT ActivationMessage();

    // The folder's key: its volume serial number and file index in hex, the
    // same for every path that leads to it; empty when it cannot be read.
    static std::wstring KeyFor(const std::wstring& directory);
    // The mutex's name in the session's namespace, as made where there are
    // no private namespaces; empty without a key.
    static std::wstring SessionNameFor(const std::wstring& directory);

private:
    // The name of one of the folder's objects ("Folder", "Window").
    std::wstring Name(const wchar_t* kind) const;
    // The object is this user's, made at no lower integrity than a plain
    // program's (or this one's, when it runs lower).
    bool Trusted(HANDLE object) const;
    // Security attributes for objects that only this user may open.
    bool UserOnly(SECURITY_ATTRIBUTES& attributes) const;

    std::wstring key_;
    std::vector<unsigned char> user_;  // the user's SID
    std::wstring sid_;                 // the same as text
    std::vector<unsigned char> label_; // the token's integrity level SID
    DWORD level_ = 0;
    HANDLE namespace_ = nullptr;
    HANDLE mutex_ = nullptr;
    HANDLE window_ = nullptr;
    bool heldElsewhere_ = false;
};
