#pragma once
// The models' pixels are logical pixels at 96 per inch; the Win32 views draw
// in device pixels at the DPI of the monitor that shows them (the program
// declares per-monitor awareness in its manifest). The calls that tell a
// monitor's DPI came with Windows 8.1 and 10: they are looked up at run time,
// and Windows 7 gets its system DPI.

#include <windows.h>

constexpr UINT kLogicalDpi = 96;

// The DPI of the monitor showing `window`.
UINT Win32WindowDpi(HWND window);
// The DPI of the primary monitor.
UINT Win32PrimaryDpi();

// The DPI a form's window is drawn at, shared with the views of its controls
// so that a change reaches all of them.
class TWin32Dpi {
public:
    explicit TWin32Dpi(UINT dpi = kLogicalDpi) : value_(dpi ? dpi : kLogicalDpi) {}

    UINT Value() const { return value_; }
    void Set(UINT dpi) { value_ = dpi ? dpi : kLogicalDpi; }
    // Logical pixels to device pixels and back, rounded to the nearest.
    int Scale(int logical) const { return MulDiv(logical, static_cast<int>(value_), kLogicalDpi); }
    int Unscale(int device) const { return MulDiv(device, kLogicalDpi, static_cast<int>(value_)); }

private:
    UINT value_;
};
