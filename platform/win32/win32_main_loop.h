#pragma once
// The main-thread loop of the Win32 back end: the thread's message loop.
// Posted calls and timers are messages to a hidden message-only window, so
// every modal loop of the thread (a message box, a menu) dispatches them as
// well.

#include "platform/framework/main_loop.h"

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <memory>

class TWin32MainLoop : public TMainLoop {
public:
    // Create on the main thread: the loop belongs to the creating thread.
    TWin32MainLoop();
    ~TWin32MainLoop() override;
    TWin32MainLoop(const TWin32MainLoop&) = delete;
    TWin32MainLoop& operator=(const TWin32MainLoop&) = delete;

    // Safe from any thread; a call posted after the loop is gone is dropped.
    void Post(std::function<void()> call) override;
    // GetMessage / TranslateMessage / DispatchMessage until WM_QUIT. Keyboard
    // navigation goes to windows that asked for it (EnableKeyboardNavigation).
    void Run() override;
    // Has the main thread call PostQuitMessage (through the hidden window, so
    // it is safe from any thread). A Quit before Run makes Run return at once.
    void Quit() override;
    // Dispatches the messages waiting now, as Run does. A WM_QUIT found here
    // is posted again for Run.
    void ProcessMessages() override;
    // SetTimer on the hidden window: a busy thread gets one WM_TIMER however
    // many intervals it missed.
    std::unique_ptr<TTimerHandle> StartTimer(unsigned intervalMs,
                                             std::function<void()> tick) override;

    // The hidden window that receives the posted calls and the timers.
    HWND Window() const;

    struct TState;

private:
    std::shared_ptr<TState> state_;
};

// Lets the main loop hand the keyboard navigation of the top-level window
// `window` to it: Tab and Shift+Tab become WM_ZORNIK_TABKEY (the window
// moves the focus by its own tab order), the other dialog keys go through
// IsDialogMessage.
void EnableKeyboardNavigation(HWND window);
// Before the window is destroyed.
void DisableKeyboardNavigation(HWND window);
// Sent by the loop to such a window for Tab (wParam 0) and Shift+Tab (1).
constexpr UINT WM_ZORNIK_TABKEY = WM_APP + 0x101;
