#pragma once
// Texts are UTF-8 inside the program: the locale's markers and separators
// may be several bytes long, while the times file's limit counts characters.

#include <cstddef>
#include <string>
#include <string_view>

// The character starting at `pos`, with `pos` moved past it. A byte that
// does not start a well-formed sequence is one character of its own and
// comes back as 0xDC00 + byte, a value no well-formed character has.
char32_t NextUtf8Character(std::string_view text, std::size_t& pos);

// The number of characters in the text, counted as NextUtf8Character does.
std::size_t Utf8Length(std::string_view text);

// The first `count` characters of the text (all of it when shorter).
std::string_view Utf8Prefix(std::string_view text, std::size_t count);

// Whether the text is well-formed UTF-8. With `cut`, a sequence broken off
// at the very end (the rest of it was not kept) is no fault.
bool IsUtf8(std::string_view text, bool cut);

// Text in the system's ANSI code page, as UTF-8: the text files of earlier
// versions of the program on Windows. Where the system has no such code page
// (Linux), the bytes as they are.
std::string AnsiToUtf8(std::string_view text);

// Upper case of one character by the system's Unicode rules (C.UTF-8 on
// Linux, the invariant locale on Windows); other characters unchanged.
char32_t UpperCaseCharacter(char32_t c);
