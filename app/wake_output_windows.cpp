#include "app/wake_output_windows.h"

#include <windows.h>

std::wstring Wide(const std::string& utf8) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
    return text;
}

bool WriteCommandText(void* handle, const std::string& utf8) {
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(handle, &mode)) {
        // A console takes "\r\n" for a new line.
        std::string text;
        for (char c : utf8)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const std::wstring wide = Wide(text);
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return true;
    }
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE:
        ::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        return true;
    case FILE_TYPE_CHAR:
        // NUL, or another device that is not a console: the caller asked
        // for no output, and waits for none.
        return true;
    default:
        return false;
    }
}
