#pragma once
// The DPI the window tests run at: Wine's LogPixels. The DPI test sets it in
// a private Wine prefix and names it in ZORNIK_TEST_DPI, so that a value that
// did not take fails instead of testing 96 again.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

inline int TestDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Logical pixels (at 96 per inch) in device pixels at the test's DPI.
inline int Scaled(int logical) {
    return MulDiv(logical, TestDpi(), 96);
}

// Whether the test runs at the DPI that ZORNIK_TEST_DPI asks for (any when
// it is unset).
inline ::testing::AssertionResult AtAskedDpi() {
    const char* asked = std::getenv("ZORNIK_TEST_DPI");
    if (!asked || TestDpi() == std::atoi(asked))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "LogPixels " << asked << " did not take: " << TestDpi();
}
