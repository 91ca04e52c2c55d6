#pragma once
// Windows: where the wake commands' texts go. A console gets them as wide
// characters, which every code page shows; a file or a pipe as UTF-8 bytes;
// NUL nothing.

#include <string>

std::wstring Wide(const std::string& utf8);

// Writes `utf8` to `handle`; false where the handle is none of those (no
// standard handle at all, as a GUI program started from a console has).
// (A HANDLE, spelt so that this header needs no windows.h before the
// program's own headers.)
bool WriteCommandText(void* handle, const std::string& utf8);
