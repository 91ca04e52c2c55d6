#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"
#include "platform/runtime/os_file.h"

#include <optional>
#include <vector>

#include <windows.h>

TOsFile& TOsFile::operator=(TOsFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle)
            CloseHandle(handle_);
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

TOsFile::~TOsFile() {
    if (handle_ != kNoHandle)
        CloseHandle(handle_);
}

namespace {

HANDLE Open(const std::string& name, DWORD access, DWORD disposition) {
    return CreateFileA(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TOsFile TOsFile::OpenRead(const std::string& name) {
    HANDLE h = Open(name, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE)
        RaiseLastOsError();
    return TOsFile(h);
}

TOsFile TOsFile::OpenExistingForWrite(const std::string& name) {
    // Windows refuses to write a read-only file; Wine running as root would
    // not, so the attribute is checked as well.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EInOutError(ERROR_CODE_ACCESS_DENIED);
    HANDLE h = Open(name, GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return TOsFile();
        RaiseLastOsError();
    }
    return TOsFile(h);
}

TOsFile TOsFile::CreateNew(const std::string& name) {
    HANDLE h = Open(name, GENERIC_WRITE, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE)
        RaiseLastOsError();
    return TOsFile(h);
}

std::size_t TOsFile::Read(char* buffer, std::size_t size) {
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &n, nullptr))
        RaiseLastOsError();
    return n;
}

void TOsFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD n = 0;
        if (!WriteFile(handle_, data, static_cast<DWORD>(size), &n, nullptr))
            RaiseLastOsError();
        if (n == 0)
            throw EInOutError(ERROR_CODE_DISK_FULL);
        data += n;
        size -= n;
    }
}

void TOsFile::Sync() {
    if (!FlushFileBuffers(handle_))
        RaiseLastOsError();
}

void TOsFile::Close() {
    if (handle_ == kNoHandle)
        return;
    HANDLE h = handle_;
    handle_ = kNoHandle;
    if (!CloseHandle(h))
        RaiseLastOsError();
}

bool TOsFile::HasOtherLinks() const {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle_, &info) && info.nNumberOfLinks > 1;
}

bool TOsFile::TakeOwnerAndModeOf(const std::string&) {
    // ReplaceFile gives the new file the old one's rights and attributes.
    return true;
}

namespace {

// The name made absolute against the current directory, or as it is.
std::string FullPath(const std::string& name) {
    char path[MAX_PATH];
    const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, path, nullptr);
    return length == 0 || length >= MAX_PATH ? name : std::string(path, length);
}

} // namespace

void ReplaceFileWith(const std::string& source, const std::string& target,
                     const std::string& spare) {
    // The replaced file's security, attributes (hidden, ...) and creation
    // time go to the new one, as a rewrite in place would keep them. The old
    // file goes to the spare name, which is ours to delete, rather than to
    // one the system picks and may leave behind. Full paths: Wine refuses
    // relative ones.
    if (ReplaceFileA(FullPath(target).c_str(), FullPath(source).c_str(), FullPath(spare).c_str(),
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        DeleteFileA(spare.c_str());
        return;
    }
    const DWORD error = GetLastError();
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Both files are where they were; the spare is a copy at most.
        DeleteFileA(spare.c_str());
        throw EInOutError(static_cast<int>(error));
    }
    // No file to replace: there was none, or the failed replace left the old
    // one under the spare name. The new one takes the name.
    if (MoveFileExA(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(spare.c_str());
        return;
    }
    const DWORD moveError = GetLastError();
    MoveFileExA(spare.c_str(), target.c_str(), 0);
    throw EInOutError(static_cast<int>(moveError));
}

bool ReplaceRefused(int errorCode) {
    // A reader without delete sharing makes the replace fail with one of
    // these, where writing the file itself is still allowed; so does a
    // replace that could not finish with both files still in place.
    return errorCode == ERROR_CODE_ACCESS_DENIED || errorCode == ERROR_CODE_SHARING_VIOLATION ||
           errorCode == ERROR_UNABLE_TO_REMOVE_REPLACED ||
           errorCode == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
           errorCode == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

namespace {

void WriteAllAtStart(HANDLE h, const std::string& bytes) {
    if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        RaiseLastOsError();
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr))
            RaiseLastOsError();
        if (n == 0)
            throw EInOutError(ERROR_CODE_DISK_FULL);
        done += n;
    }
    if (!SetEndOfFile(h))
        RaiseLastOsError();
}

// The whole content, or nothing when it cannot be read or is not small.
std::optional<std::string> ReadSmallFile(HANDLE h) {
    constexpr std::size_t Limit = 1 << 20;
    std::string content;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr) || content.size() + n > Limit)
            return std::nullopt;
        if (n == 0)
            return content;
        content.append(buffer, n);
    }
}

} // namespace

void RewriteFileInPlace(const std::string& name, const std::string& content) {
    HANDLE h = Open(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = Open(name, GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE)
        RaiseLastOsError();
    TOsFile file(h);
    const std::optional<std::string> old = ReadSmallFile(h);
    try {
        WriteAllAtStart(h, content);
        file.Sync();
    } catch (const EInOutError&) {
        if (old) {
            try {
                WriteAllAtStart(h, *old);
            } catch (const EInOutError&) {
            }
        }
        throw;
    }
    file.Close();
}

void DeleteFileQuietly(const std::string& name) noexcept {
    DeleteFileA(name.c_str());
}

namespace {

// One of the token's SIDs, as TOKEN_USER or TOKEN_OWNER bring it.
bool TokenSidIs(HANDLE token, TOKEN_INFORMATION_CLASS which, PSID sid) {
    DWORD needed = 0;
    GetTokenInformation(token, which, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    std::vector<char> data(needed);
    if (!GetTokenInformation(token, which, data.data(), needed, &needed))
        return false;
    PSID own = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid
                                  : reinterpret_cast<TOKEN_OWNER*>(data.data())->Owner;
    return EqualSid(own, sid) != FALSE;
}

// Whether the file belongs to this process's user, or to the owner it gives
// the files it makes (the administrators, for an elevated program).
bool OwnedByThisProcess(const std::string& name) {
    DWORD size = 0;
    GetFileSecurityA(name.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<char> descriptor(size);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetFileSecurityA(name.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), size,
                          &size) ||
        !GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner)
        return false;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const bool ours = TokenSidIs(token, TokenUser, owner) || TokenSidIs(token, TokenOwner, owner);
    CloseHandle(token);
    return ours;
}

bool OtherProcessRunning(unsigned long long pid) {
    if (pid == GetCurrentProcessId() || pid > MAXDWORD)
        return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to look at
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

} // namespace

void DeleteStaleTemporaryFile(const std::string& name, unsigned long long pid) noexcept {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        OtherProcessRunning(pid) || !OwnedByThisProcess(name))
        return;
    DeleteFileA(name.c_str());
}

std::string ResolveFileName(const std::string& name) {
    return name;
}

std::vector<std::string> FolderEntryNames(const std::string& folder) noexcept {
    std::vector<std::string> names;
    try {
        WIN32_FIND_DATAA entry;
        const HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::string name = entry.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    } catch (...) {
        // Out of memory: the names so far.
    }
    return names;
}
