#pragma once
// What the program asks of the desktop besides its own window: the screen,
// the error and warning boxes, sounds, opening files, and keeping a woken machine awake.
// The Qt back end implements it for Linux; tests use a recording one.

#include <functional>
#include <string>

class TForm;

// How a request to open a file with its default application ended.
struct TOpenResult {
    enum class TKind {
        // Handed over: the opener ended well, or still runs after the time allowed.
        Opened,
        // No such file in `Folder`.
        NoFile,
        // Linux: no opener, or it found no application for the file's type.
        NoOpener,
        // Windows: no program is associated with the file's type.
        NoAssociation,
        // The opener or the application failed with `Status`.
        Failed,
        // Handed over, but no sound came out of the output within 30 s of the
        // request (found by listening to it, not by the desktop).
        Silent,
    };
    TKind Kind = TKind::Opened;
    int Status = 0;
    // The folder the file was looked for in.
    std::string Folder;
};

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
    // ShellOpen, and then `done` on the main thread once it is known how the
    // request went: at once for a file or opener that is missing, else when
    // the opener ends, or Opened once it has run for 30 s.
    virtual void ShellOpenWatched(TForm* owner, const std::string& file,
                                  std::function<void(const TOpenResult&)> done) = 0;
    // Tells the system once that it and the display are needed now.
    virtual void ReportUserActivity() = 0;
    // While on, asks the system not to sleep or blank the display for want of
    // input; `why` is shown to the user where the system lists such requests.
    // Never holds off a sleep the user asks for. A failure is not reported.
    virtual void KeepAwake(bool on, const std::string& why) = 0;
    // The desktop's alarm sound, played over and over until StopAlarmSound.
    virtual void StartAlarmSound() = 0;
    virtual void StopAlarmSound() = 0;
    // The modal warning box with one button labelled `button`.
    virtual void ShowAlarmBox(const std::string& caption, const std::string& text,
                              const std::string& button) = 0;
};
