#pragma once
// The application's own hidden top-level window: it carries the title, owns
// the main window and the error boxes, and hears the system's broadcasts
// (changed regional settings) and a later start's request to bring the
// program to the front.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <functional>
#include <string>

class TWin32ApplicationWindow {
public:
    // Creates the hidden window on the calling (main) thread.
    TWin32ApplicationWindow();
    ~TWin32ApplicationWindow();
    TWin32ApplicationWindow(const TWin32ApplicationWindow&) = delete;
    TWin32ApplicationWindow& operator=(const TWin32ApplicationWindow&) = delete;

    HWND Handle() const { return hwnd_; }

    // Adds WS_EX_TOOLWINDOW to the window's extended style (GetWindowLongA /
    // SetWindowLongA): the program gets no taskbar button and no Alt+Tab
    // entry.
    void AddToolWindowStyle();
    void SetTitle(const std::string& title);
    std::string Title() const;

    // Runs on the main thread when the system announces changed regional
    // settings (WM_SETTINGCHANGE for "intl").
    std::function<void()> OnRegionalSettingsChange;

    // The registered message by which a later start asks for the program's
    // window: it brings the window forward, and does nothing else. (The
    // shortcut's key starts the program again, which asks so: the system
    // gives a shortcut's key to no pop-up window.)
    void SetActivationMessage(UINT message) { activationMessage_ = message; }
    // Brings the program's foremost enabled window (the error box while one
    // is open, else the main window) to the front and gives it the keyboard.
    void BringProgramForward() const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    UINT activationMessage_ = 0;
};
