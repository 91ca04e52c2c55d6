#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"
#include "platform/runtime/os_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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
// the file is refused as Windows refuses to open them as files.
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
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        RaiseOpenFailure(name, errno);
    return TOsFile(CheckRegular(fd));
}

TOsFile TOsFile::OpenExistingForWrite(const std::string& name) {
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

void ReplaceFileWith(const std::string& source, const std::string& target) {
    // The replacement keeps the old file's permissions.
    struct stat st {};
    if (stat(target.c_str(), &st) == 0)
        chmod(source.c_str(), st.st_mode & 07777);
    if (rename(source.c_str(), target.c_str()) != 0)
        Raise(errno);
}

void DeleteFileQuietly(const std::string& name) noexcept {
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
