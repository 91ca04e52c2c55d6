// zornik-cli.exe: the console companion of zornik.exe. cmd and PowerShell
// wait for a console program and take its exit status, which they do not
// for the GUI program: `zornik-cli --check-wake` prints its report where it
// was typed and the shell gets the verdict. Without options it starts the
// window program beside it.

#include "app/wake_output_windows.h"
#include "check_wake/wake_command.h"
#include "platform/kernel/power.h"
#include "platform/runtime/formats.h"
#include "platform/runtime/language.h"
#include "platform/win32/win32_sound_output.h"
#include "platform/windows/kernel_system_library.h"

#include <windows.h>

#include <string>

namespace {

// Ctrl+C, Ctrl+Break and a closed console end a test at once, its alarm
// withdrawn; the test returns, so the answer is still printed.
BOOL WINAPI OnControl(DWORD) {
    InterruptWakeTest();
    return TRUE;
}

// zornik.exe from this program's folder, in the current folder (the data
// folder of the window program).
int StartWindowProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return 1;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.resize(path.find_last_of(L"\\/") + 1);
    path += L"zornik.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return 1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Before any DLL is loaded: none from the program's folder.
    LimitDllSearchToSystem();
    const TWakeCommand command = ParseWakeCommand(argc, argv);
    if (command.Kind == TWakeCommand::None)
        return StartWindowProgram();
    LoadFormatSettings();
    LoadUserLanguage();
    const std::unique_ptr<TPowerBackend> power = MakeSystemPowerBackend();
    SetPowerBackend(power.get());
    static TWin32SoundOutput soundOutput;
    SetSoundOutput(&soundOutput);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const TWakeCommandResult result =
        RunWakeCommand(command, [out](const std::string& text) { WriteCommandText(out, text); });
    WriteCommandText(result.Status == kUsageStatus ? ::GetStdHandle(STD_ERROR_HANDLE) : out,
                     result.Text);
    SetPowerBackend(nullptr);
    return result.Status;
}
