#pragma once
// The models hold UTF-8 text; the window system's wide API takes UTF-16.

#include <string>

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
