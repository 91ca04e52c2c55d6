#include "platform/win32/win32_desktop.h"

#include "platform/framework/form.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_text.h"

#include <shellapi.h>

TWin32Desktop::TWin32Desktop(HWND applicationWindow) : applicationWindow_(applicationWindow) {}

int TWin32Desktop::PrimaryScreenHeight() {
    // Device pixels for a DPI-aware program; the window's positions are
    // logical pixels at 96 per inch.
    return TWin32Dpi(Win32PrimaryDpi()).Unscale(GetSystemMetrics(SM_CYSCREEN));
}

void TWin32Desktop::ShowErrorBox(const std::string& caption, const std::string& text) {
    // Topmost: the main window stays on top and must not hide the box.
    MessageBoxW(applicationWindow_, Widen(text).c_str(), Widen(caption).c_str(),
                MB_ICONERROR | MB_OK | MB_TOPMOST);
}

void TWin32Desktop::ShowWarningBox(const std::string& caption, const std::string& text) {
    MessageBoxW(applicationWindow_, Widen(text).c_str(), Widen(caption).c_str(),
                MB_ICONWARNING | MB_OK | MB_TOPMOST);
}

unsigned TWin32Desktop::DoubleClickTime() {
    return GetDoubleClickTime();
}

bool TWin32Desktop::MouseButtonDown() {
    for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetKeyState(button) & 0x8000)
            return true;
    return false;
}

bool TWin32Desktop::MessageBeep(unsigned type) {
    return ::MessageBeep(type) != FALSE;
}

bool TWin32Desktop::ShellOpen(TForm* owner, const std::string& file) {
    // The name is made absolute against the current directory, so the shell
    // opens that file or nothing, and never one found along a search path.
    const std::wstring name = Widen(file);
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::wstring path(size, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), size, path.data(), nullptr);
    if (written == 0 || written >= size)
        return false;
    path.resize(written);
    HWND window = owner ? reinterpret_cast<HWND>(owner->Handle()) : nullptr;
    const HINSTANCE result =
        ShellExecuteW(window, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void TWin32Desktop::ReportUserActivity() {
    SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
}
