#pragma once
// Text files with I/O checking: line reading and writing through a 128-byte
// buffer. Every failed step throws EInOutError; files are closed on every path.

#include "platform/runtime/os_file.h"

#include <cstddef>
#include <string>
#include <string_view>

// Reads lines: LF or CR LF ends a line, a lone CR is dropped, Ctrl-Z (26)
// ends the content. A line beyond the end reads as empty text.
class TTextFileReader {
public:
    // Opens an existing file for reading (read sharing).
    explicit TTextFileReader(const std::string& fileName);

    // Keeps at most `maxLength` characters (UTF-8; a stray byte counts as
    // one) of the next line and skips the rest of it, line end included.
    std::string ReadLine(std::size_t maxLength);

    // Closes, reporting a failure; the destructor closes silently otherwise.
    void Close() { file_.Close(); }

private:
    // The next character, or -1 at the end of the content.
    int Next();

    TOsFile file_;
    char buffer_[128];
    std::size_t pos_ = 0, end_ = 0;
    bool ended_ = false;
};

// Writes a file so that the old one stays whole until the new one is complete:
// the lines go to a new temporary file beside it, which takes the old file's
// owner, group and mode and replaces it only in Commit. Where that cannot be
// done (a directory without write access, a file that would change owner,
// a file with several names (hard links), a replace that another program's
// handle refuses), Commit writes the lines over the old file in place and
// puts the old content back if that fails. No temporary file outlives the
// writer, and a successful Commit removes those that writers killed midway
// left behind. Meant for small files: the lines
// are also kept in memory.
class TTextFileWriter {
public:
    // Fails as creating `fileName` anew would (a file that may not be
    // written, not a regular file, a directory without write access and no
    // file yet); a missing file is fine.
    explicit TTextFileWriter(const std::string& fileName);
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;

    // Writes the text and CR LF.
    void WriteLine(std::string_view text);

    // Flushes, syncs and closes the temporary file, then puts it in place
    // (or rewrites the file in place, see above).
    void Commit();

    // The temporary file, empty when the file is to be rewritten in place.
    const std::string& TemporaryName() const { return tempName_; }

private:
    void Flush();
    void Write(std::string_view bytes);
    void DropTemporaryFile() noexcept;

    std::string target_;
    std::string tempName_;
    TOsFile file_;
    bool exists_ = false;
    char buffer_[128];
    std::size_t used_ = 0;
    std::string content_;
};

// A test hook: when set, the writer's flush fails with this OS code once the
// temporary file exists (0 turns it off).
void SetTextFileWriteFailureForTesting(int osCode);
