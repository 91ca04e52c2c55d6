#pragma once
// What the program asks of the desktop besides its own window: the screen,
// the error and warning boxes, sounds, opening files, and keeping a woken machine awake.
// The Qt back end implements it for Linux; tests use a recording one.

#include <string>

class TForm;

class TDesktop {
public:
    virtual ~TDesktop() = default;

    // Height in pixels of the primary screen, read anew at each call.
    virtual int PrimaryScreenHeight() = 0;
    // The modal error box: critical icon, one OK button. Keeps the main
    // loop's timers ticking while open. Main thread only.
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
    // The same box with the warning icon, for what the user should know of.
    virtual void ShowWarningBox(const std::string& caption, const std::string& text) = 0;
    // The system's double-click time in milliseconds: two presses closer
    // than this are a double click.
    virtual unsigned DoubleClickTime() = 0;
    // Whether a mouse button is held down, as far as the input this program
    // has handled so far tells: a release still queued does not count yet.
    virtual bool MouseButtonDown() = 0;
    // MessageBeep: `type` is the Windows sound type (MB_ICONWARNING = 0x30).
    virtual bool MessageBeep(unsigned type) = 0;
    // Opens `file` (relative names against the current directory) with the
    // desktop's default application for it; `owner` is the requesting window.
    virtual bool ShellOpen(TForm* owner, const std::string& file) = 0;
    // Tells the system once that it and the display are needed now.
    virtual void ReportUserActivity() = 0;
};
