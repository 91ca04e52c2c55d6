// The Linux desktop program: the Qt 6 window on the real power back end.

#include "platform/framework/application.h"
#include "platform/kernel/power.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_main_loop.h"
#include "scheduler/pwrAPMUtils.h"

#include <QApplication>

int main(int argc, char** argv) {
    const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
    SetPowerBackend(power.get());
    InitOsFamily();

    QApplication qtApp(argc, argv);
    // The model decides when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    TQtMainLoop loop;
    TQtDesktop desktop;
    TApplication application(loop, desktop);
    Application = &application;
    application.Title = "Зорник";

    application.Run();

    Application = nullptr;
    SetPowerBackend(nullptr);
    return 0;
}
