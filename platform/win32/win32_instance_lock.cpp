#include "platform/win32/win32_instance_lock.h"

#include <cstdint>
#include <cwchar>

namespace {

// The final path of an existing directory (through links, short names and
// substituted drives), else its full path as given.
std::wstring FinalPath(const std::wstring& directory) {
    HANDLE h =
        CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        std::wstring path(MAX_PATH, L'\0');
        DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0);
        if (n >= path.size()) {
            path.resize(n);
            n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0);
        }
        CloseHandle(h);
        if (n > 0 && n < path.size())
            return path.substr(0, n);
    }
    const DWORD n = GetFullPathNameW(directory.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return directory;
    std::wstring path(n, L'\0');
    const DWORD written = GetFullPathNameW(directory.c_str(), n, path.data(), nullptr);
    path.resize(written < n ? written : 0);
    return path.empty() ? directory : path;
}

std::wstring CurrentDirectory() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(n, L'\0');
    const DWORD written = n ? GetCurrentDirectoryW(n, path.data()) : 0;
    path.resize(written < n ? written : 0);
    return path;
}

} // namespace

std::wstring TWin32InstanceLock::NameFor(const std::wstring& directory) {
    std::wstring path = FinalPath(directory);
    // File names compare without letter case, as the file system's do.
    if (!path.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.data(),
                      static_cast<int>(path.size()), path.data(), static_cast<int>(path.size()),
                      nullptr, nullptr, 0);
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    // A backslash would name a namespace.
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    const std::wstring prefix = L"Local\\Zornik:";
    if (prefix.size() + path.size() < MAX_PATH)
        return prefix + path;
    // Object names end at MAX_PATH: a long path goes by its 64-bit FNV-1a hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t hex[17];
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return prefix + L"#" + hex;
}

TWin32InstanceLock::TWin32InstanceLock() {
    const std::wstring directory = CurrentDirectory();
    if (directory.empty())
        return;
    mutex_ = CreateMutexW(nullptr, FALSE, NameFor(directory).c_str());
    heldElsewhere_ = mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

TWin32InstanceLock::~TWin32InstanceLock() {
    if (mutex_)
        CloseHandle(mutex_);
}
