#include "platform/runtime/os_error.h"

#include <windows.h>

int LastOsError() {
    return static_cast<int>(GetLastError());
}
