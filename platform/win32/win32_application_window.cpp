#include "platform/win32/win32_application_window.h"

#include "platform/framework/application.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_class.h"

namespace {

const wchar_t* const kApplicationClass = L"ZornikApplication";

} // namespace

TWin32ApplicationWindow::TWin32ApplicationWindow() {
    static const bool registered = RegisterWindowClass(kApplicationClass, WindowProc);
    (void)registered;
    // A top-level window (not message-only) so that it can own windows and
    // receives the system's broadcasts; never shown.
    hwnd_ = CreateWindowExW(0, kApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                            0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd_)
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TWin32ApplicationWindow::~TWin32ApplicationWindow() {
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void TWin32ApplicationWindow::AddToolWindowStyle() {
    if (!hwnd_)
        return;
    SetWindowLongA(hwnd_, GWL_EXSTYLE, GetWindowLongA(hwnd_, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
}

void TWin32ApplicationWindow::SetTitle(const std::string& title) {
    if (hwnd_)
        SetWindowTextW(hwnd_, Widen(title).c_str());
}

std::string TWin32ApplicationWindow::Title() const {
    if (!hwnd_)
        return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

namespace {

struct TForwardSearch {
    HWND owner;
    HWND found = nullptr;
};

// The windows of the thread in their order on screen, the foremost first.
BOOL CALLBACK FindForemostOwned(HWND hwnd, LPARAM p) {
    auto* search = reinterpret_cast<TForwardSearch*>(p);
    if (GetWindow(hwnd, GW_OWNER) == search->owner && IsWindowVisible(hwnd) &&
        IsWindowEnabled(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

void TWin32ApplicationWindow::BringProgramForward() const {
    if (!hwnd_)
        return;
    TForwardSearch search{hwnd_};
    EnumThreadWindows(GetCurrentThreadId(), FindForemostOwned, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    SetForegroundWindow(search.found);
    // The window itself takes the keyboard; Tab goes on from there.
    if (GetForegroundWindow() == search.found && !IsChild(search.found, GetFocus()))
        SetFocus(search.found);
}

LRESULT CALLBACK TWin32ApplicationWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam,
                                                     LPARAM lParam) {
    auto* self = reinterpret_cast<TWin32ApplicationWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_SETTINGCHANGE && self && self->OnRegionalSettingsChange && lParam &&
        lstrcmpiW(reinterpret_cast<const wchar_t*>(lParam), L"intl") == 0) {
        RunGuarded(self->OnRegionalSettingsChange);
        return 0;
    }
    if (self && self->activationMessage_ && msg == self->activationMessage_) {
        self->BringProgramForward();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
