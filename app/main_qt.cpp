// The Linux desktop program: the window on Qt 6, power actions through logind.

#include "main_window/main_form.h"
#include "platform/framework/application.h"
#include "platform/kernel/power.h"
#include "platform/qt/qt_close_requests.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/runtime/formats.h"
#include "scheduler/pwrAPMUtils.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The time texts of the times file follow the user's regional formats.
    LoadFormatSettings();
    const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
    SetPowerBackend(power.get());
    InitOsFamily();

    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zornik"));
    // The window's close decides when the program ends, not Qt's count of
    // open windows (the error box at start-up is the first one to close).
    QApplication::setQuitOnLastWindowClosed(false);

    TQtMainLoop loop;
    TQtDesktop desktop;
    TApplication application(loop, desktop);
    Application = &application;
    application.Title = "Зорник";

    std::unique_ptr<TForm1> form = CreateForm1();
    {
        // Every window is a tool window: no taskbar button, no Alt+Tab entry.
        TQtFormView view(*form);
        // SIGTERM, SIGHUP and the session manager's log-out ask the window to
        // close, which saves the times; a failed save refuses.
        TQtCloseRequests closeRequests([&] { form->Close(); },
                                       [&] {
                                           bool mayEnd = false;
                                           application.Dispatch(
                                               form.get(), [&] { mayEnd = form->CloseQuery(); });
                                           return mayEnd;
                                       });
        application.Run();
    }
    // Destroying the window destroys its components: the timer stops and the
    // scheduler ends its worker.
    form.reset();

    Application = nullptr;
    SetPowerBackend(nullptr);
    return 0;
}
