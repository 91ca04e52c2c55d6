#pragma once
// Wine creates windows only with a window system (an X display); without one
// the window tests have nothing to run against and skip.

#include <gtest/gtest.h>

#include <windows.h>

inline bool WindowsAvailable() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!probe)
        return false;
    DestroyWindow(probe);
    return true;
}

#define SKIP_WITHOUT_WINDOWS()                                                                     \
    if (!WindowsAvailable())                                                                       \
    GTEST_SKIP() << "no window can be created here (under Wine: no X display in DISPLAY)"
