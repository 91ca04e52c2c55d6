// The Windows program: the native Win32 window, power actions through the
// Windows power calls.

#include "main_window/main_form.h"
#include "main_window/translation.h"
#include "main_window/wake_command.h"
#include "platform/framework/application.h"
#include "platform/framework/thread.h"
#include "platform/kernel/power.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/language.h"
#include "platform/win32/win32_application_window.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_form_view.h"
#include "platform/win32/win32_instance_lock.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/windows/kernel_system_library.h"
#include "scheduler/pwrAPMUtils.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>

namespace {

// COM for the main thread, for as long as the program runs.
class TComScope {
public:
    TComScope() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~TComScope() {
        if (initialized_)
            CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool initialized_;
};

std::wstring Wide(const std::string& utf8) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          length);
    return text;
}

// A GUI program has no console of its own: the text goes to standard output
// where that is a file or a pipe, else to the console of the program that
// started it, and only where there is neither into a box.
void Say(const TWakeCommandResult& result) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = out && out != INVALID_HANDLE_VALUE ? ::GetFileType(out) : FILE_TYPE_UNKNOWN;
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
        DWORD written = 0;
        ::WriteFile(out, result.Text.data(), static_cast<DWORD>(result.Text.size()), &written,
                    nullptr);
        return;
    }
    // ERROR_ACCESS_DENIED: a console is attached already (Wine gives a
    // program started from its cmd that console).
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED) {
        HANDLE console =
            ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // The prompt the parent printed already stands on this line.
            const std::wstring text = L"\r\n" + Wide(result.Text);
            DWORD written = 0;
            ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr);
            ::CloseHandle(console);
            return;
        }
    }
    ::MessageBoxW(nullptr, Wide(result.Text).c_str(), L"\u0417\u043e\u0440\u043d\u0438\u043a",
                  result.Status == 0 ? MB_ICONINFORMATION : MB_ICONWARNING);
}

} // namespace

int main(int argc, char** argv) {
    // Before any DLL is loaded: none from the program's folder.
    LimitDllSearchToSystem();
    // --check-wake and --test-wake show no window, so they run beside a
    // running program.
    if (const TWakeCommand command = ParseWakeCommand(argc, argv);
        command.Kind != TWakeCommand::None) {
        LoadFormatSettings();
        LoadUserLanguage();
        const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
        SetPowerBackend(power.get());
        const TWakeCommandResult result = command.Kind == TWakeCommand::Check ? RunCheckWake()
                                          : command.Kind == TWakeCommand::Test
                                              ? RunTestWake(command.Seconds)
                                              : InvalidWakeCommand();
        Say(result);
        SetPowerBackend(nullptr);
        return result.Status;
    }

    // One program per data folder: a second start there brings the running
    // program's window to the front (a user without a mouse gets back to it
    // so: it has no taskbar button) and ends at once, successfully, so that
    // a start at log-on or from the menu beside a running program is no
    // failure.
    TWin32InstanceLock instanceLock;
    if (instanceLock.HeldElsewhere()) {
        instanceLock.ActivateHolder();
        return 0;
    }

    // The time texts of the times file follow the user's regional formats;
    // the program speaks the user's language.
    LoadFormatSettings();
    LoadUserLanguage();

    // No taskbar button and no Alt+Tab entry for the program, before
    // anything else touches the application.
    TWin32ApplicationWindow applicationWindow;
    // Without a window system there is nothing to show and nothing that could
    // ever close the program: end at once instead of waiting unseen.
    if (!applicationWindow.Handle())
        return 1;
    applicationWindow.AddToolWindowStyle();
    // The regional formats are read again whenever Windows announces a
    // change, and the date pickers show the new short date.
    TForm1* shown = nullptr;
    applicationWindow.OnRegionalSettingsChange = [&shown] {
        LoadFormatSettings();
        if (shown)
            for (TDateTimePicker* picker : {shown->DateTimePicker2, shown->DateTimePicker4})
                picker->FormatSettingsChanged();
    };
    applicationWindow.SetActivationMessage(TWin32InstanceLock::ActivationMessage());
    instanceLock.Publish(applicationWindow.Handle());

    {
        const TComScope com;
        TWin32MainLoop loop;
        if (!loop.Window())
            return 1;
        TWin32Desktop desktop(applicationWindow.Handle());
        TApplication application(loop, desktop);
        Application = &application;
        application.Title = Tr("Зорник");
        applicationWindow.SetTitle(application.Title);

        const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
        SetPowerBackend(power.get());
        InitOsFamily();

        std::unique_ptr<TForm1> form = CreateForm1();
        {
            TWin32FormView view(*form, applicationWindow.Handle());
            shown = form.get();
            application.Run();
            shown = nullptr;
        }
        // Destroying the window destroys its components: the timer stops and
        // the scheduler ends its worker.
        form.reset();
        // Every worker ends before the application and the power back end go:
        // the workers look at both. Their calls for the main thread run meanwhile.
        TThread::WaitForAll();

        Application = nullptr;
        SetPowerBackend(nullptr);
    }
    return 0;
}
