#pragma once
// A fresh empty directory for one test, made the current directory for the
// guard's lifetime; the previous current directory is restored and the
// directory removed afterwards.

#include <filesystem>
#include <string>

class TTempDirectory {
public:
    TTempDirectory();
    ~TTempDirectory();
    TTempDirectory(const TTempDirectory&) = delete;
    TTempDirectory& operator=(const TTempDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Whole-file helpers for fixtures (binary: no line-end translation).
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadFileBytes(const std::filesystem::path& file);
// The same, or "" for a file that is not there (or has just gone: a file
// another process replaces or removes while the test polls it).
std::string ReadFileBytesIfThere(const std::filesystem::path& file);
