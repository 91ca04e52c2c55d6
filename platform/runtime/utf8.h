#pragma once
// Texts are UTF-8 inside the program: the locale's markers and separators
// may be several bytes long, while the times file's limit counts characters.

#include <cstddef>
#include <string_view>

// The character starting at `pos`, with `pos` moved past it. A byte that
// does not start a well-formed sequence is one character of its own and
// comes back as 0xDC00 + byte, a value no well-formed character has.
char32_t NextUtf8Character(std::string_view text, std::size_t& pos);

// The number of characters in the text, counted as NextUtf8Character does.
std::size_t Utf8Length(std::string_view text);

// The first `count` characters of the text (all of it when shorter).
std::string_view Utf8Prefix(std::string_view text, std::size_t count);

// Upper case of one character by the system's Unicode rules (C.UTF-8 on
// Linux, the invariant locale on Windows); other characters unchanged.
char32_t UpperCaseCharacter(char32_t c);
