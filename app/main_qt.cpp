// The Linux desktop program: the window on Qt 6, power actions through logind.

#include "check_wake/wake_command.h"
#include "main_window/main_form.h"
#include "main_window/translation.h"
#include "platform/framework/application.h"
#include "platform/framework/thread.h"
#include "platform/kernel/power.h"
#include "platform/qt/pulse_sound_output.h"
#include "platform/qt/qt_activation.h"
#include "platform/qt/qt_close_requests.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/language.h"
#include "scheduler/pwrAPMUtils.h"

#include <QApplication>
#include <QMessageBox>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

void OnInterrupt(int) {
    InterruptWakeTest();
}

// --help, --check-wake and --test-wake: the text goes to a terminal, a file,
// a pipe or /dev/null, and a script never waits on a box; only a start from
// the desktop, whose output goes to the journal's socket or nowhere, shows
// it in a box, titled in the user's language.
int AnswerWakeCommand(const TWakeCommand& command, int argc, char** argv) {
    struct stat st {};
    const bool inBox = !qEnvironmentVariableIsEmpty("DISPLAY") &&
                       (::fstat(STDOUT_FILENO, &st) != 0 || S_ISSOCK(st.st_mode));
    const auto print = [](std::FILE* stream, const std::string& text) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    };
    // Ctrl+C and the like end a test at once: the handler only says so,
    // and the test withdraws its alarm before it returns.
    struct sigaction action {
    }, previous[4];
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    const int endings[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    const int caught = command.Kind == TWakeCommand::Test ? 4 : 0;
    for (int i = 0; i < caught; ++i)
        ::sigaction(endings[i], &action, &previous[i]);
    const TWakeCommandResult result = RunWakeCommand(command, [&](const std::string& text) {
        if (!inBox)
            print(stdout, text);
    });
    for (int i = 0; i < caught; ++i)
        ::sigaction(endings[i], &previous[i], nullptr);
    if (!inBox) {
        print(result.Status == kUsageStatus ? stderr : stdout, result.Text);
        return result.Status;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qtApp(argc, argv);
    QMessageBox box(result.Status == 0 ? QMessageBox::Information : QMessageBox::Warning,
                    QString::fromStdString(Tr("Зорник")), QString::fromStdString(result.Text));
    box.exec();
    return result.Status;
}

// Docked at the bottom-left corner, or, after a failed start, at the top-left
// one until its square is clicked.
void SayWhereTheWindowIs(const TForm1& form) {
    const char* text =
        form.Top() > 0
            ? Tr("Зорник запущен: это маленький квадрат в левом нижнем углу экрана. Щёлкните его, "
                 "чтобы поставить будильник.")
            : Tr("Зорник запущен: его окно в левом верхнем углу экрана. Щёлкните квадрат с его "
                 "левого края, и окно встанет в левый нижний угол.");
    std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // The time texts of the times file follow the user's regional formats;
    // the program speaks the user's language.
    LoadFormatSettings();
    LoadUserLanguage();
    const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
    SetPowerBackend(power.get());
    static TPulseSoundOutput soundOutput;
    SetSoundOutput(&soundOutput);

    if (const TWakeCommand command = ParseWakeCommand(argc, argv);
        command.Kind != TWakeCommand::None) {
        const int status = AnswerWakeCommand(command, argc, argv);
        SetPowerBackend(nullptr);
        return status;
    }

    // The window docks at absolute screen positions, which Wayland does not
    // let a program choose; X11 (Xwayland too) does.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fputs(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                           ? "zornik: no X display (DISPLAY is not set): the window needs an X "
                             "server\n"
                           : "zornik: no X display (DISPLAY is not set): on Wayland the window "
                             "needs Xwayland\n",
                       stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zornik"));
    // The installed menu entry's name: task managers find the icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zornik.zornik"));
    // The window's close decides when the program ends, not Qt's count of
    // open windows (the error box at start-up is the first one to close).
    QApplication::setQuitOnLastWindowClosed(false);

    TQtMainLoop loop;
    TQtDesktop desktop;
    TApplication application(loop, desktop);
    Application = &application;
    application.Title = Tr("Зорник");

    std::unique_ptr<TForm1> form;
    {
        // SIGTERM, SIGHUP and the session manager's log-out ask the window to
        // close, which saves the times; a failed save refuses.
        TQtCloseRequests closeRequests(
            [&] {
                if (form) {
                    form->Close();
                    return;
                }
                // Still starting, with the error box of a failed start open:
                // nothing is loaded that could be saved, so end at once.
                application.Terminate();
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
            },
            [&] {
                bool mayEnd = !form;
                if (form)
                    application.Dispatch(form.get(), [&] { mayEnd = form->CloseQuery(); });
                return mayEnd;
            });
        // Another start in this folder brings the window to the front (the
        // error box of a failed start while it is open).
        QWidget* window = nullptr;
        TQtActivation activation([&window] {
            QWidget* box = QApplication::activeModalWidget();
            BringWindowForward(box ? box : window);
        });
        form = CreateForm1();
        // Every window is a tool window: no taskbar button, no Alt+Tab entry.
        TQtFormView view(*form);
        window = &view;
        // Whether logind is there decides only how a power request is made,
        // and none can be made before the window is up: its round trip on
        // the system bus waits until the window has been shown.
        loop.Post(InitOsFamily);
        // Started from a terminal, the program says where its window is: an
        // 18-pixel square in a corner is easy to miss.
        if (::isatty(STDOUT_FILENO))
            loop.Post([&form] { SayWhereTheWindowIs(*form); });
        application.Run();
    }
    // Destroying the window destroys its components: the timer stops and the
    // scheduler ends its worker.
    form.reset();
    // Every worker ends before the application and the power back end go:
    // the workers look at both. Their calls for the main thread run meanwhile.
    TThread::WaitForAll();

    Application = nullptr;
    SetPowerBackend(nullptr);
    return 0;
}
