#pragma once
// The few file operations the text files need, one back end per system.
// Every failure throws EInOutError with the system's code (os_error.h).

#include <cstddef>
#include <string>
#include <vector>

class TOsFile {
public:
    TOsFile() = default;
    TOsFile(TOsFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
    TOsFile& operator=(TOsFile&& other) noexcept;
    TOsFile(const TOsFile&) = delete;
    TOsFile& operator=(const TOsFile&) = delete;
    // Closes without raising: for unwinding paths.
    ~TOsFile();

    // An existing regular file, for reading; others may read it meanwhile.
    // A directory, pipe or device of that name is refused with "access
    // denied" without being opened, so nothing waits on it.
    static TOsFile OpenRead(const std::string& name);
    // An existing file opened for writing without changing it, to learn
    // early whether it may be replaced; others may read it meanwhile.
    // Returns a closed file when there is no such file. Refuses what
    // OpenRead refuses, in the same way.
    static TOsFile OpenExistingForWrite(const std::string& name);
    // A new file for writing that must not exist yet (ERROR_CODE_FILE_EXISTS
    // otherwise); others may read it meanwhile.
    static TOsFile CreateNew(const std::string& name);

    bool IsOpen() const { return handle_ != kNoHandle; }
    // Up to `size` bytes; 0 at the end of the file.
    std::size_t Read(char* buffer, std::size_t size);
    // All of the bytes, or EInOutError.
    void Write(const char* data, std::size_t size);
    // Pushes written data to the disk.
    void Sync();
    // Whether the file has other names (hard links) besides the one it was
    // opened by: a rename over it would split those off.
    bool HasOtherLinks() const;
    // Gives this file the owner, group and mode of the file `name` (where
    // the system has them). False when that is not allowed, such as giving
    // a file away to another user without the right to.
    bool TakeOwnerAndModeOf(const std::string& name);
    // Closes and reports a failure of the close.
    void Close();

private:
#ifdef _WIN32
    using THandle = void*;
    static constexpr THandle kNoHandle = nullptr;
#else
    using THandle = int;
    static constexpr THandle kNoHandle = -1;
#endif
    explicit TOsFile(THandle handle) : handle_(handle) {}
    friend void RewriteFileInPlace(const std::string& name, const std::string& content);
    THandle handle_ = kNoHandle;
};

// Replaces `target` by `source` in one step (same directory). Where the
// system keeps the old file aside meanwhile, it does so under `spare`, a
// name of the same kind as `source`, and deletes it afterwards.
void ReplaceFileWith(const std::string& source, const std::string& target,
                     const std::string& spare);
// Whether a failure of ReplaceFileWith (its error code) means the replace
// is not allowed here, while the file itself may still be written: a
// directory that forbids it, or another program holding the file open.
bool ReplaceRefused(int errorCode);
// Writes `content` over the existing file `name`, which keeps its identity
// (owner, mode, links, handles others hold), and cuts it to that length.
// When a step fails, the old content is written back where it could be read
// first, and the failure is raised.
void RewriteFileInPlace(const std::string& name, const std::string& content);
// Deletes a file, ignoring failure (clean-up of temporary files).
void DeleteFileQuietly(const std::string& name) noexcept;
// Deletes `name`, a temporary file that process `pid` made, when it is a
// regular file of this user's and `pid` is no other running process: what
// a writer that was killed midway left behind.
void DeleteStaleTemporaryFile(const std::string& name, unsigned long long pid) noexcept;
// The names of the entries of the folder `folder` ("" is the current one),
// without "." and ".."; none when it cannot be read.
std::vector<std::string> FolderEntryNames(const std::string& folder) noexcept;
// The file a name finally stands for (symbolic links followed), or the name
// itself when it does not exist or the system has no such links.
std::string ResolveFileName(const std::string& name);
