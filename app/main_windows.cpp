// The Windows program: the native Win32 window, power actions through the
// Windows power calls.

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
#include "scheduler/pwrAPMUtils.h"

#include <windows.h>

#include <objbase.h>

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

} // namespace

int main() {
    // One program per data folder: a second start there ends at once, and
    // successfully, so that a start at log-on or from the menu beside a
    // running program is no failure.
    const TWin32InstanceLock instanceLock;
    if (instanceLock.HeldElsewhere())
        return 0;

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
