#pragma once
// Operating-system error codes in Windows numbering, which is what
// EInOutError carries and what its message is chosen by.

#include <string>

enum : int {
    ERROR_CODE_FILE_NOT_FOUND = 2,
    ERROR_CODE_PATH_NOT_FOUND = 3,
    ERROR_CODE_TOO_MANY_OPEN_FILES = 4,
    ERROR_CODE_ACCESS_DENIED = 5,
    ERROR_CODE_WRITE_PROTECT = 19,
    ERROR_CODE_SHARING_VIOLATION = 32,
    ERROR_CODE_FILE_EXISTS = 80,
    ERROR_CODE_DISK_FULL = 112,
    // Any other failure of the device or the file system.
    ERROR_CODE_IO_DEVICE = 1117,
};

// "File not found", "Invalid filename", "Too many open files", "File access
// denied", otherwise "I/O error <code>".
std::string InOutErrorMessage(int code);

// The calling thread's last OS error in Windows numbering (errno mapped on
// Linux, GetLastError on Windows).
int LastOsError();

// Throws EInOutError(LastOsError()).
[[noreturn]] void RaiseLastOsError();

#ifndef _WIN32
// errno -> Windows code: ENOENT 2; ENOTDIR, ENAMETOOLONG, ELOOP 3; EMFILE,
// ENFILE 4; EACCES, EPERM, EISDIR 5; EROFS 19; ETXTBSY, EBUSY 32;
// EEXIST 80; ENOSPC, EDQUOT, EFBIG 112; anything else 1117.
int WindowsCodeFromErrno(int err);
#endif
