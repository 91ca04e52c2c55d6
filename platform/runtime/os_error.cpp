#include "platform/runtime/os_error.h"

#include "platform/runtime/exceptions.h"

std::string InOutErrorMessage(int code) {
    switch (code) {
    case ERROR_CODE_FILE_NOT_FOUND:
        return "File not found";
    case ERROR_CODE_PATH_NOT_FOUND:
        return "Invalid filename";
    case ERROR_CODE_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_CODE_ACCESS_DENIED:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

EInOutError::EInOutError(int errorCode)
    : Exception(InOutErrorMessage(errorCode)), errorCode_(errorCode) {}

void RaiseLastOsError() {
    throw EInOutError(LastOsError());
}
