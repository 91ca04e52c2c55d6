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
    for (int c = Next(); c != -1 && c != '\n'; c = Next()) {
        if (c != '\r' && line.size() < maxBytes)
            line += static_cast<char>(c);
    }
    line.resize(Utf8Prefix(line, maxLength).size());
    return line;
}

TTextFileWriter::TTextFileWriter(const std::string& fileName) : target_(ResolveFileName(fileName)) {
    // Fails now, before anything is written, where creating the file anew
    // would fail: read-only, held open by another program, not a file.
    TOsFile existing = TOsFile::OpenExistingForWrite(target_);
    exists_ = existing.IsOpen();
    existing.Close();
    for (int attempt = 0;; ++attempt) {
        tempName_ = target_ + "." + std::to_string(ZORNIK_GETPID()) + "-" +
                    std::to_string(tempCounter++) + ".tmp";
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
            ReplaceFileWith(tempName_, target_);
            tempName_.clear();
            return;
        } catch (const EInOutError& e) {
            if (!exists_ || !ReplaceRefused(e.ErrorCode()))
                throw;
        }
        DropTemporaryFile();
    }
    RewriteFileInPlace(target_, content_);
}
