#include "platform/kernel/system_log.h"

#include <windows.h>

void WriteSystemLog(const std::string& text) {
    OutputDebugStringA(("zornik: " + text + "\n").c_str());
}
