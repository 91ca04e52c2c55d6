#include "platform/framework/application.h"

#include <exception>

TApplication* Application = nullptr;

void RunGuarded(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        try {
            if (Application)
                Application->HandleException(nullptr);
        } catch (...) {
            // Showing the error failed as well; the loop must go on.
        }
    }
}

TApplication::TApplication(TMainLoop& loop, TDesktop& desktop)
    : TComponent(nullptr), loop_(loop), desktop_(desktop) {}

TApplication::~TApplication() = default;

void TApplication::Run() {
    if (terminated_.load())
        return;
    loop_.Run();
}

void TApplication::Terminate() {
    terminated_.store(true);
    loop_.Quit();
}

void TApplication::ShowException(const Exception& E) {
    if (dynamic_cast<const EAbort*>(&E))
        return;
    std::string text = E.Message();
    // Compared as a byte: letters, digits and the lead bytes of non-ASCII
    // characters all sort after '.', while ".", "!" and ")" do not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    desktop_.ShowErrorBox(Title, text);
}

void TApplication::HandleException(TObject* Sender) {
    auto report = [&](const Exception& E) {
        if (dynamic_cast<const EAbort*>(&E))
            return;
        if (OnException)
            OnException(Sender, E);
        else
            ShowException(E);
    };
    try {
        throw;
    } catch (const Exception& E) {
        report(E);
    } catch (const std::exception& e) {
        report(Exception(e.what()));
    } catch (...) {
        report(Exception("Unknown exception"));
    }
}
