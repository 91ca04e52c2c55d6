#include "platform/runtime/text_file.h"

#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"
#include "platform/runtime/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <process.h>
#define ZORNIK_GETPID _getpid
#else
#include <unistd.h>
#define ZORNIK_GETPID getpid
#endif

namespace {

constexpr char CtrlZ = 26;
std::atomic<int> writeFailureForTesting{0};
std::atomic<unsigned> tempCounter{0};

// The temporary names are "<file>.<pid>-<count>.tmp".
std::string NewTemporaryName(const std::string& target) {
    return target + "." + std::to_string(ZORNIK_GETPID()) + "-" + std::to_string(tempCounter++) +
           ".tmp";
}

// The pid in `name` when it is a temporary name of the file named `file`.
bool TemporaryNamePid(const std::string& name, const std::string& file, unsigned long long& pid) {
    const std::string suffix = ".tmp";
    if (name.size() <= file.size() + 1 + suffix.size() || name.compare(0, file.size(), file) != 0 ||
        name[file.size()] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string middle =
        name.substr(file.size() + 1, name.size() - file.size() - 1 - suffix.size());
    const std::size_t dash = middle.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) ||
        !digits(middle.substr(dash + 1)))
        return false;
    pid = std::stoull(middle.substr(0, dash));
    return true;
}

// Temporary files of this file that a writer killed midway left behind.
void RemoveLeftovers(const std::string& target) noexcept {
#ifdef _WIN32
    const char* const separators = "/\\:";
#else
    const char* const separators = "/";
#endif
    try {
        // The folder as written, with its separator: "" for the current one.
        const std::size_t slash = target.find_last_of(separators);
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string file = target.substr(folder.size());
        for (const std::string& name : FolderEntryNames(folder)) {
            unsigned long long pid = 0;
            if (TemporaryNamePid(name, file, pid))
                DeleteStaleTemporaryFile(folder + name, pid);
        }
    } catch (...) {
        // Out of memory: left for the next write.
    }
}

} // namespace

void SetTextFileWriteFailureForTesting(int osCode) {
    writeFailureForTesting = osCode;
}

TTextFileReader::TTextFileReader(const std::string& fileName)
    : file_(TOsFile::OpenRead(fileName)) {}

int TTextFileReader::Next() {
    if (ended_)
        return -1;
    if (pos_ == end_) {
        end_ = file_.Read(buffer_, sizeof buffer_);
        pos_ = 0;
        if (end_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    const char c = buffer_[pos_++];
    if (c == CtrlZ) {
        ended_ = true;
        return -1;
    }
    return static_cast<unsigned char>(c);
}

std::string TTextFileReader::ReadLine(std::size_t maxLength) {
    // No character is longer than 4 bytes: that many bytes hold the first
    // maxLength characters, however the line is made.
    const std::size_t maxBytes = maxLength > SIZE_MAX / 4 ? SIZE_MAX : maxLength * 4;
    std::string line;
    bool cut = false;
    for (int c = Next(); c != -1 && c != '\n'; c = Next()) {
        if (c == '\r')
            continue;
        if (line.size() < maxBytes)
            line += static_cast<char>(c);
        else
            cut = true;
    }
    // Not UTF-8: a line written in the ANSI code page by an earlier version.
    if (!IsUtf8(line, cut))
        line = AnsiToUtf8(line);
    line.resize(Utf8Prefix(line, maxLength).size());
    return line;
}

TTextFileWriter::TTextFileWriter(const std::string& fileName) : target_(ResolveFileName(fileName)) {
    // Fails now, before anything is written, where creating the file anew
    // would fail: read-only, held open by another program, not a file.
    TOsFile existing = TOsFile::OpenExistingForWrite(target_);
    exists_ = existing.IsOpen();
    // A file with several names stays one file: it is rewritten where it is.
    const bool linked = exists_ && existing.HasOtherLinks();
    existing.Close();
    if (linked)
        return;
    for (int attempt = 0;; ++attempt) {
        tempName_ = NewTemporaryName(target_);
        try {
            file_ = TOsFile::CreateNew(tempName_);
            break;
        } catch (const EInOutError& e) {
            tempName_.clear();
            // A directory without write access still lets a writable file
            // be rewritten where it is.
            if (e.ErrorCode() == ERROR_CODE_ACCESS_DENIED && exists_)
                return;
            // A leftover of another run: try the next name.
            if (e.ErrorCode() != ERROR_CODE_FILE_EXISTS || attempt == 999)
                throw;
        }
    }
    // A file that cannot keep its owner (written by another user than its
    // own) is rewritten where it is instead.
    if (exists_ && !file_.TakeOwnerAndModeOf(target_))
        DropTemporaryFile();
}

TTextFileWriter::~TTextFileWriter() {
    DropTemporaryFile();
}

void TTextFileWriter::DropTemporaryFile() noexcept {
    if (tempName_.empty())
        return;
    file_ = TOsFile();
    DeleteFileQuietly(tempName_);
    tempName_.clear();
}

void TTextFileWriter::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == sizeof buffer_)
            Flush();
        const std::size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void TTextFileWriter::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void TTextFileWriter::Flush() {
    if (const int code = writeFailureForTesting.exchange(0))
        throw EInOutError(code);
    if (!tempName_.empty())
        file_.Write(buffer_, used_);
    content_.append(buffer_, used_);
    used_ = 0;
}

void TTextFileWriter::Commit() {
    Flush();
    if (!tempName_.empty()) {
        file_.Sync();
        file_.Close();
        try {
            ReplaceFileWith(tempName_, target_, NewTemporaryName(target_));
            tempName_.clear();
            RemoveLeftovers(target_);
            return;
        } catch (const EInOutError& e) {
            if (!exists_ || !ReplaceRefused(e.ErrorCode()))
                throw;
        }
        DropTemporaryFile();
    }
    RewriteFileInPlace(target_, content_);
    RemoveLeftovers(target_);
}
