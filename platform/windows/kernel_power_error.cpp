#include "platform/windows/kernel_power_error.h"
#include "platform/kernel/power.h"

#include <windows.h>

#include <string>

void NoteLastWindowsError() {
    const DWORD error = GetLastError();
    char text[512] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text, nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    LastPowerError() =
        "GetLastError " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}
