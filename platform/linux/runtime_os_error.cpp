#include "platform/runtime/os_error.h"

#include <cerrno>

int WindowsCodeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return ERROR_CODE_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_CODE_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_CODE_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_CODE_ACCESS_DENIED;
    case EROFS:
        return ERROR_CODE_WRITE_PROTECT;
    case ETXTBSY:
    case EBUSY:
        return ERROR_CODE_SHARING_VIOLATION;
    case EEXIST:
        return ERROR_CODE_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_CODE_DISK_FULL;
    default:
        return ERROR_CODE_IO_DEVICE;
    }
}

int LastOsError() {
    return WindowsCodeFromErrno(errno);
}
