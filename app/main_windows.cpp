// The Windows program: the native Win32 window, power actions through the
// Windows power calls.

#include "app/wake_output_windows.h"
#include "check_wake/wake_command.h"
#include "main_window/main_form.h"
#include "main_window/translation.h"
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
#include "platform/win32/win32_sound_output.h"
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

// A GUI program has no console of its own: the text goes to standard output
// (standard error for a command line refused) where that is a console, a
// file, a pipe or NUL, else to the console of the program that started it,
// and only where there is neither into a box, titled in the user's language.
// cmd and PowerShell do not wait for a GUI program: zornik-cli.exe is the
// companion that they wait for.
void Say(const TWakeCommandResult& result, bool box) {
    const DWORD which = result.Status == kUsageStatus ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (WriteCommandText(::GetStdHandle(which), result.Text))
        return;
    // ERROR_ACCESS_DENIED: a console is attached already (Wine gives a
    // program started from its cmd that console).
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || ::GetLastError() == ERROR_ACCESS_DENIED) {
        HANDLE console =
            ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // The prompt the parent printed already stands on this line.
            WriteCommandText(console, "\n" + result.Text);
            ::CloseHandle(console);
            return;
        }
    }
    if (box)
        ::MessageBoxW(nullptr, Wide(result.Text).c_str(), Wide(Tr("Зорник")).c_str(),
                      result.Status == 0 ? MB_ICONINFORMATION : MB_ICONWARNING);
}

} // namespace

int main(int argc, char** argv) {
    // Before any DLL is loaded: none from the program's folder.
    LimitDllSearchToSystem();
    static TWin32SoundOutput soundOutput;
    SetSoundOutput(&soundOutput);
    // --help, --check-wake and --test-wake show no window, so they run
    // beside a running program.
    if (const TWakeCommand command = ParseWakeCommand(argc, argv);
        command.Kind != TWakeCommand::None) {
        LoadFormatSettings();
        LoadUserLanguage();
        const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
        SetPowerBackend(power.get());
        const TWakeCommandResult result = RunWakeCommand(command, [](const std::string& text) {
            Say({0, text}, false);
        });
        Say(result, true);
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
