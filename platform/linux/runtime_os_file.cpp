#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"
#include "platform/runtime/os_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Raise(int err) {
    throw EInOutError(WindowsCodeFromErrno(err));
}

// A missing directory on the way to the file is an invalid name, as on
// Windows; only a missing last part is a missing file.
[[noreturn]] void RaiseOpenFailure(const std::string& name, int err) {
    if (err == ENOENT) {
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st {};
            if (stat(name.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                err = ENOTDIR;
        }
    }
    Raise(err);
}

// Only regular files hold text: a directory, a pipe or a device named like
// the file is refused as Windows refuses to open them as files. Looked at
// before opening, since opening a pipe or a device can wait or act.
void RefuseSpecialFile(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        Raise(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
}

// The same check on the opened file, for a name that changed meanwhile.
int CheckRegular(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        close(fd);
        Raise(err);
    }
    // The non-blocking open only kept a pipe from hanging the open itself.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

TOsFile& TOsFile::operator=(TOsFile&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle)
            close(handle_);
        handle_ = other.handle_;
        other.handle_ = kNoHandle;
    }
    return *this;
}

TOsFile::~TOsFile() {
    if (handle_ != kNoHandle)
        close(handle_);
}

TOsFile TOsFile::OpenRead(const std::string& name) {
    RefuseSpecialFile(name);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        RaiseOpenFailure(name, errno);
    return TOsFile(CheckRegular(fd));
}

TOsFile TOsFile::OpenExistingForWrite(const std::string& name) {
    RefuseSpecialFile(name);
    const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return TOsFile();
        Raise(err);
    }
    return TOsFile(CheckRegular(fd));
}

TOsFile TOsFile::CreateNew(const std::string& name) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        RaiseOpenFailure(name, errno);
    return TOsFile(fd);
}

std::size_t TOsFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(handle_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            Raise(errno);
    }
}

void TOsFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(handle_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Raise(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void TOsFile::Sync() {
    if (fsync(handle_) != 0 && errno != EINVAL)
        Raise(errno);
}

void TOsFile::Close() {
    if (handle_ == kNoHandle)
        return;
    const int fd = handle_;
    handle_ = kNoHandle;
    if (close(fd) != 0 && errno != EINTR)
        Raise(errno);
}

bool TOsFile::HasOtherLinks() const {
    struct stat st {};
    return fstat(handle_, &st) == 0 && st.st_nlink > 1;
}

bool TOsFile::TakeOwnerAndModeOf(const std::string& name) {
    struct stat old {
    }, mine{};
    if (stat(name.c_str(), &old) != 0)
        return true;
    if (fstat(handle_, &mine) != 0)
        return false;
    if ((old.st_uid != mine.st_uid || old.st_gid != mine.st_gid) &&
        fchown(handle_, old.st_uid == mine.st_uid ? static_cast<uid_t>(-1) : old.st_uid,
               old.st_gid == mine.st_gid ? static_cast<gid_t>(-1) : old.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-id bits.
    return fchmod(handle_, old.st_mode & 07777) == 0;
}

void ReplaceFileWith(const std::string& source, const std::string& target, const std::string&) {
    if (rename(source.c_str(), target.c_str()) != 0)
        Raise(errno);
}

bool ReplaceRefused(int errorCode) {
    // EACCES/EPERM: a directory without write access, or a sticky one
    // where the file belongs to another user; EBUSY: a mount point.
    return errorCode == ERROR_CODE_ACCESS_DENIED || errorCode == ERROR_CODE_SHARING_VIOLATION;
}

namespace {

void WriteAllAt(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Raise(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        Raise(errno);
}

// The whole content, or nothing when it cannot be read or is not small.
std::optional<std::string> ReadSmallFile(int fd) {
    constexpr std::size_t Limit = 1 << 20;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(content.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || content.size() + static_cast<std::size_t>(n) > Limit)
            return std::nullopt;
        if (n == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

void RewriteFileInPlace(const std::string& name, const std::string& content) {
    RefuseSpecialFile(name);
    int fd = open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == EACCES)
        fd = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        RaiseOpenFailure(name, errno);
    TOsFile file(CheckRegular(fd));
    const std::optional<std::string> old = ReadSmallFile(fd);
    try {
        WriteAllAt(fd, content);
        file.Sync();
    } catch (const EInOutError&) {
        if (old) {
            try {
                WriteAllAt(fd, *old);
            } catch (const EInOutError&) {
            }
        }
        throw;
    }
    file.Close();
}

void DeleteFileQuietly(const std::string& name) noexcept {
    unlink(name.c_str());
}

void DeleteStaleTemporaryFile(const std::string& name, unsigned long long pid) noexcept {
    // EPERM: running, as another user.
    if (pid != static_cast<unsigned long long>(getpid()) && pid <= INT_MAX &&
        (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
        return;
    struct stat st {};
    if (lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
        unlink(name.c_str());
}

std::string ResolveFileName(const std::string& name) {
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr)
        return name;
    std::string result(resolved);
    free(resolved);
    return result;
}

std::vector<std::string> FolderEntryNames(const std::string& folder) noexcept {
    std::vector<std::string> names;
    try {
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir)
            return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    } catch (...) {
        // Out of memory: the names so far.
    }
    return names;
}
