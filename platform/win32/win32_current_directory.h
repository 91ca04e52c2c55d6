#pragma once
// The process's working folder, where the program's files are looked for.

#include <string>

// Empty where it cannot be read.
std::wstring CurrentDirectory();
