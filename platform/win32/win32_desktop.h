#pragma once
// The desktop services of the Windows program: the primary screen, the error
// box, the warning sound, opening a file with its associated program and
// keeping a woken machine awake.

#include "platform/framework/desktop.h"

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

class TWin32Desktop : public TDesktop {
public:
    // `applicationWindow` owns the error boxes (may be null).
    explicit TWin32Desktop(HWND applicationWindow);

    // GetSystemMetrics(SM_CYSCREEN) in logical pixels: at the primary
    // monitor's DPI / 96.
    int PrimaryScreenHeight() override;
    // MessageBoxW with the error icon and one OK button, owned by the
    // application window. Its modal loop dispatches posted calls and timers.
    void ShowErrorBox(const std::string& caption, const std::string& text) override;
    // The same with the warning icon.
    void ShowWarningBox(const std::string& caption, const std::string& text) override;
    unsigned DoubleClickTime() override;
    // GetKeyState of the mouse buttons: their state as of the messages this
    // thread has taken from its queue.
    bool MouseButtonDown() override;
    bool MessageBeep(unsigned type) override;
    // ShellExecuteW "open" on the file, owned by the form's window; true when
    // the shell took the request (a result above 32).
    bool ShellOpen(TForm* owner, const std::string& file) override;
    // SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), once.
    void ReportUserActivity() override;

private:
    HWND applicationWindow_;
};
