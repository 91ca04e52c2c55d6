#include "platform/win32/win32_current_directory.h"

#include <windows.h>

std::wstring CurrentDirectory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(size, L'\0');
    const DWORD written = size ? GetCurrentDirectoryW(size, path.data()) : 0;
    path.resize(written < size ? written : 0);
    return path;
}
