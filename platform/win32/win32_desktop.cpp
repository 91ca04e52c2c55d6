#include "platform/win32/win32_desktop.h"

#include "platform/framework/form.h"
#include "platform/win32/win32_current_directory.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_text.h"
#include "platform/windows/kernel_system_library.h"

#include <mmsystem.h>
#include <shellapi.h>

namespace {

// The name made absolute against the current directory, so that the shell
// opens that file or nothing, and never one found along a search path.
// Empty when it cannot be made.
std::wstring FullPath(const std::string& file) {
    const std::wstring name = Widen(file);
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring path(size, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), size, path.data(), nullptr);
    if (written == 0 || written >= size)
        return {};
    path.resize(written);
    return path;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The label of the one button of the alarm box, set while it opens.
thread_local const std::wstring* alarmButton = nullptr;

LRESULT CALLBACK RelabelBoxButton(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t kind[8] = {};
    if (code == HCBT_ACTIVATE && alarmButton &&
        GetClassNameW(reinterpret_cast<HWND>(wParam), kind, 8) && lstrcmpW(kind, L"#32770") == 0) {
        SetDlgItemTextW(reinterpret_cast<HWND>(wParam), IDOK, alarmButton->c_str());
        alarmButton = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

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
    const std::wstring path = FullPath(file);
    if (path.empty())
        return false;
    HWND window = owner ? reinterpret_cast<HWND>(owner->Handle()) : nullptr;
    const HINSTANCE result =
        ShellExecuteW(window, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void TWin32Desktop::ShellOpenWatched(TForm* owner, const std::string& file,
                                     std::function<void(const TOpenResult&)> done) {
    const std::wstring path = FullPath(file);
    TOpenResult result;
    if (path.empty() || !FileExists(path)) {
        result = {TOpenResult::TKind::NoFile, 0, Narrow(CurrentDirectory())};
    } else {
        HWND window = owner ? reinterpret_cast<HWND>(owner->Handle()) : nullptr;
        const auto status = static_cast<int>(reinterpret_cast<INT_PTR>(
            ShellExecuteW(window, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)));
        if (status == SE_ERR_NOASSOC)
            result = {TOpenResult::TKind::NoAssociation, status, {}};
        else if (status == SE_ERR_FNF || status == SE_ERR_PNF)
            result = {TOpenResult::TKind::NoFile, status, Narrow(CurrentDirectory())};
        else if (status <= 32)
            result = {TOpenResult::TKind::Failed, status, {}};
    }
    done(result);
}

void TWin32Desktop::ReportUserActivity() {
    SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
}

void TWin32Desktop::KeepAwake(bool on, const std::string&) {
    if (on == keptAwake_)
        return;
    keptAwake_ = on;
    CallSetThreadExecutionState(on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED
                                   : ES_CONTINUOUS);
}

void TWin32Desktop::StartAlarmSound() {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring alarm =
        (length > 0 && length < MAX_PATH ? std::wstring(windows, length) : std::wstring()) +
        L"\\Media\\Alarm01.wav";
    if (length > 0 && length < MAX_PATH && FileExists(alarm) &&
        CallPlaySound(alarm.c_str(), SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT))
        return;
    CallPlaySound(reinterpret_cast<const wchar_t*>(SND_ALIAS_SYSTEMDEFAULT),
                  SND_ALIAS_ID | SND_ASYNC | SND_LOOP);
}

void TWin32Desktop::StopAlarmSound() {
    CallPlaySound(nullptr, 0);
}

void TWin32Desktop::ShowAlarmBox(const std::string& caption, const std::string& text,
                                 const std::string& button) {
    const std::wstring label = Widen(button);
    alarmButton = &label;
    HHOOK hook = SetWindowsHookExW(WH_CBT, RelabelBoxButton, nullptr, GetCurrentThreadId());
    MessageBoxW(applicationWindow_, Widen(text).c_str(), Widen(caption).c_str(),
                MB_ICONWARNING | MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    if (hook)
        UnhookWindowsHookEx(hook);
    alarmButton = nullptr;
}

EXECUTION_STATE TWin32Desktop::CallSetThreadExecutionState(EXECUTION_STATE state) {
    return SetThreadExecutionState(state);
}

bool TWin32Desktop::CallPlaySound(const wchar_t* sound, DWORD flags) {
    // winmm.dll from the system folder, once the alarm first sounds.
    using TPlaySound = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
    static const auto playSound =
        LibraryFunction<TPlaySound>(SystemLibrary(L"winmm.dll"), "PlaySoundW");
    return playSound && playSound(sound, nullptr, flags) != FALSE;
}
