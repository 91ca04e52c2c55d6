#pragma once
// The application object: title, main form, main loop, exception display.

#include "platform/framework/component.h"
#include "platform/framework/desktop.h"
#include "platform/framework/main_loop.h"
#include "platform/runtime/exceptions.h"

#include <atomic>
#include <functional>
#include <string>

class TForm;

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
public:
    TApplication(TMainLoop& loop, TDesktop& desktop);
    ~TApplication() override;

    std::string Title;
    TExceptionEvent OnException;

    TMainLoop& Loop() { return loop_; }
    TDesktop& Desktop() { return desktop_; }

    TForm* MainForm() const { return mainForm_; }
    // The first form created becomes the main form; closing it ends Run.
    void SetMainForm(TForm* form) {
        if (!mainForm_)
            mainForm_ = form;
    }
    // A form being destroyed stops being the main form.
    void ClearMainForm(TForm* form) {
        if (mainForm_ == form)
            mainForm_ = nullptr;
    }

    // Runs the main loop until Terminate.
    void Run();
    void Terminate();
    // Read by worker threads without locks.
    bool Terminated() const { return terminated_.load(); }

    // The error box: the message, with a full stop appended when its last
    // character sorts after '.', captioned with Title. EAbort shows nothing.
    void ShowException(const Exception& E);
    // Called inside a catch block: EAbort is silent, otherwise OnException if
    // set, else ShowException. Non-Exception errors are wrapped as Exception.
    void HandleException(TObject* Sender);

    // Every event dispatch goes through here: runs `handler`, and an
    // exception escaping it goes to HandleException.
    template <class F> void Dispatch(TObject* Sender, F&& handler) {
        try {
            handler();
        } catch (...) {
            HandleException(Sender);
        }
    }

private:
    TMainLoop& loop_;
    TDesktop& desktop_;
    TForm* mainForm_ = nullptr;
    std::atomic<bool> terminated_{false};
};

// The one application object; set by the program's entry (or a test fixture).
extern TApplication* Application;

// For window back ends: runs `call`, turning an exception that escapes it
// into the error box, so that none unwinds through the toolkit's or the
// system's message dispatch.
void RunGuarded(const std::function<void()>& call);
