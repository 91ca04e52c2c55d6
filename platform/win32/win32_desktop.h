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
    // The same request, its answer given at once: NoFile for a file that is
    // not there, NoAssociation for SE_ERR_NOASSOC, Failed with any other
    // result of 32 or below.
    void ShellOpenWatched(TForm* owner, const std::string& file,
                          std::function<void(const TOpenResult&)> done) override;
    // SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), once.
    void ReportUserActivity() override;
    // SetThreadExecutionState with ES_CONTINUOUS, the system and the display
    // required while on; ES_CONTINUOUS alone clears it.
    void KeepAwake(bool on, const std::string& why) override;
    // PlaySoundW looped: %WINDIR%\Media\Alarm01.wav where it is, else the
    // system's default sound.
    void StartAlarmSound() override;
    void StopAlarmSound() override;
    // MessageBoxW with the warning icon, its one button relabelled.
    void ShowAlarmBox(const std::string& caption, const std::string& text,
                      const std::string& button) override;

protected:
    // The two system calls of the alarm, for tests to watch. The sound is
    // PlaySoundW's (null stops it).
    virtual EXECUTION_STATE CallSetThreadExecutionState(EXECUTION_STATE state);
    virtual bool CallPlaySound(const wchar_t* sound, DWORD flags);

private:
    HWND applicationWindow_;
    bool keptAwake_ = false;
};
