// The built Windows program, started as a user starts it: the entry sequence
// (tool-window application window with the title, the docked window), the
// error box of a failed start, a click that expands it, and a close request
// that saves and ends it; the docked window's pixels at the monitor's DPI;
// one program per folder, whose second start brings the first to the front.

#include "platform/framework/graphics.h"
#include "platform/win32/win32_instance_lock.h"
#include "platform/win32/win32_text.h"
#include "tests/support/temp_directory.h"
#include "tests/windows/win32_test_dpi.h"
#include "tests/windows/win32_windows_available.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The program's path as Windows sees it (Wine maps the Unix root to Z:). The
// environment's ZORNIK_PROGRAM names another build of it: the release step
// runs these tests on the program users get.
std::wstring ProgramPath() {
    std::string path = ZORNIK_PROGRAM;
    if (const char* other = std::getenv("ZORNIK_PROGRAM"); other != nullptr && *other != '\0')
        path = other;
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        std::replace(path.begin(), path.end(), '/', '\\');
    }
    return Widen(path);
}

struct TWindowSearch {
    DWORD process;
    std::wstring title;
    bool visible;
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<TWindowSearch*>(p);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    if (process == s->process && s->title == text && (IsWindowVisible(hwnd) != 0) == s->visible) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM p) {
    wchar_t text[512] = {};
    GetWindowTextW(child, text, 512);
    reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(text);
    return TRUE;
}

TRect Bounds(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// One run of the program in a directory; killed if a test leaves it running.
class TProgram {
public:
    explicit TProgram(const std::filesystem::path& directory) {
        const std::wstring path = ProgramPath();
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        started_ = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, directory.wstring().c_str(), &si, &info_) != FALSE;
    }
    ~TProgram() {
        if (!started_)
            return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(info_.hProcess, 1);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Started() const { return started_; }

    // A top-level window of the program with this title and visibility.
    HWND WaitForWindow(const std::string& title, bool visible, int timeoutMs = 30000) const {
        const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        do {
            TWindowSearch search{info_.dwProcessId, Widen(title), visible};
            EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found)
                return search.found;
            Sleep(50);
        } while (GetTickCount64() < until);
        return nullptr;
    }

    // The exit code, or STILL_ACTIVE when the program did not end in time.
    DWORD WaitForExit(int timeoutMs = 30000) const {
        WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs));
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// The language the program is to speak: the one the runner asks for with
// ZORNIK_EXPECT_LANGUAGE ("ru" or "en", win32_language_test.sh sets Wine's UI
// language with it), else the user's UI language as Windows reports it.
bool ExpectsRussian() {
    if (const char* expected = std::getenv("ZORNIK_EXPECT_LANGUAGE"); expected && *expected)
        return std::string(expected) == "ru";
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

// The program's name, which titles its boxes, and its window's caption, in
// the user's language.
std::string Title() {
    return ExpectsRussian() ? "Зорник" : "Zornik";
}
std::string Caption() {
    return Title() + " - 2008";
}

std::wstring UpperCase(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Waits until the window has these bounds; its bounds then.
TRect WaitForBounds(HWND hwnd, const TRect& wanted, int timeoutMs = 10000) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (Bounds(hwnd) != wanted && GetTickCount64() < until)
        Sleep(50);
    return Bounds(hwnd);
}

TEST(Win32Program, StartsDockedAsAToolWindowAndACloseSavesTheTimesAndEndsIt) {
    SKIP_WITHOUT_WINDOWS();
    ASSERT_TRUE(AtAskedDpi());
    TTempDirectory directory;
    const auto times = directory.Path() / "Times.dyx";
    WriteFileBytes(times, "7:45:00\r\n23:30:00\r\n");
    TProgram program(directory.Path());
    ASSERT_TRUE(program.Started());

    HWND window = program.WaitForWindow(Caption(), true);
    ASSERT_NE(window, nullptr);
    // Logical pixels scaled by DPI / 96: at 200 % a 36 by 36 button at H - 96.
    // A screen that is no whole number of logical pixels high has its logical
    // height rounded.
    const int screen = MulDiv(GetSystemMetrics(SM_CYSCREEN), 96, TestDpi());
    EXPECT_EQ(Bounds(window), (TRect{0, Scaled(screen - 48), Scaled(18), Scaled(18)}));
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED),
              WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED);

    // Owned by the hidden application window, which carries the title and
    // the tool-window style.
    HWND application = GetWindow(window, GW_OWNER);
    ASSERT_NE(application, nullptr);
    wchar_t title[64] = {};
    GetWindowTextW(application, title, 64);
    EXPECT_EQ(std::wstring(title), Widen(Title()));
    EXPECT_TRUE(GetWindowLongW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(IsWindowVisible(application));

    // A click on Panel4, which the docked button shows, expands the window.
    HWND panel4 = ChildWindowFromPointEx(window, POINT{Scaled(9), Scaled(9)}, CWP_SKIPINVISIBLE);
    ASSERT_NE(panel4, nullptr);
    ASSERT_NE(panel4, window);
    PostMessageW(panel4, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(panel4, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    const TRect expanded{0, Scaled(screen - 70), Scaled(214), Scaled(40)};
    EXPECT_EQ(WaitForBounds(window, expanded), expanded);

    // The file is read at start only; a close writes it anew.
    std::filesystem::remove(times);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(times));
    EXPECT_FALSE(ReadFileBytes(times).empty());
}

// Screen readers (UI Automation, MSAA) name a control by its window text:
// the switches and the panels have their names there, in the user's
// language. (The pickers, whose text is their date, are named by annotation,
// which Wine's accessibility does not hand to another process.)
TEST(Win32Program, NamesItsControlsInTheUserLanguage) {
    SKIP_WITHOUT_WINDOWS();
    TTempDirectory directory;
    WriteFileBytes(directory.Path() / "Times.dyx", "7:45:00\r\n23:30:00\r\n");
    TProgram program(directory.Path());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow(Caption(), true);
    ASSERT_NE(window, nullptr);

    std::vector<std::wstring> texts;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
    const std::vector<const char*> names =
        ExpectsRussian() ? std::vector<const char*>{"Будильник пробуждения",
                                                    "Будильник засыпания",
                                                    "Гибернация (двойной щелчок)",
                                                    "Завершить сеанс (двойной щелчок; все "
                                                    "программы закроются без вопросов)",
                                                    "Выключить компьютер (двойной щелчок; все "
                                                    "программы закроются без вопросов)",
                                                    "Развернуть или свернуть окно"}
                         : std::vector<const char*>{
                               "Wake-up alarm",
                               "Sleep alarm",
                               "Hibernate (double-click)",
                               "Log out (double-click; closes all programs without asking)",
                               "Shut down (double-click; closes all programs without asking)",
                               "Expand or collapse the window"};
    std::string found;
    for (const std::wstring& text : texts)
        found += "\n  \"" + Narrow(text) + "\"";
    for (const char* name : names)
        EXPECT_NE(std::find(texts.begin(), texts.end(), Widen(name)), texts.end())
            << name << ", among the controls' texts:" << found;

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST(Win32Program, FailedStartShowsTheErrorBoxFirstThenTheUndockedWindow) {
    SKIP_WITHOUT_WINDOWS();
    ASSERT_TRUE(AtAskedDpi());
    TTempDirectory directory;
    TProgram program(directory.Path());
    ASSERT_TRUE(program.Started());

    HWND box = program.WaitForWindow(Title(), true);
    ASSERT_NE(box, nullptr);
    std::vector<std::wstring> texts;
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&texts));
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"File not found."), texts.end());
    // Owned by the application window; the program's window is not up yet.
    HWND owner = GetWindow(box, GW_OWNER);
    EXPECT_EQ(owner, program.WaitForWindow(Title(), false, 0));
    EXPECT_EQ(program.WaitForWindow(Caption(), true, 0), nullptr);

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    HWND window = program.WaitForWindow(Caption(), true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Bounds(window), (TRect{0, 0, Scaled(215), Scaled(38)}));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

// Mouse input as the user makes it, through the system's input queue.
void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

// A double click on the wake switch with presses and releases at these
// milliseconds: the first click ticks it, the second clears it, also when its
// press is held past the double-click time. The warning box that the tick
// asks for (where Wine reports an obstacle) must not open over the held press
// and take its release. A plain tick afterwards shows that a box was due.
TEST(Win32Program, ADoubleClickOnTheWakeSwitchWithAHeldPressLeavesItClearWithoutABox) {
    SKIP_WITHOUT_WINDOWS();
    ASSERT_TRUE(AtAskedDpi());
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (now.wHour >= 23)
        GTEST_SKIP() << "an hour from now is tomorrow";
    TTempDirectory directory;
    WriteFileBytes(directory.Path() / "Times.dyx",
                   std::to_string(now.wHour + 1) + ":00:00\r\n23:30:00\r\n");
    TProgram program(directory.Path());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForWindow(Caption(), true);
    ASSERT_NE(window, nullptr);
    const int screen = MulDiv(GetSystemMetrics(SM_CYSCREEN), 96, TestDpi());
    HWND panel4 = ChildWindowFromPointEx(window, POINT{Scaled(9), Scaled(9)}, CWP_SKIPINVISIBLE);
    PostMessageW(panel4, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(panel4, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    const TRect expanded{0, Scaled(screen - 70), Scaled(214), Scaled(40)};
    ASSERT_EQ(WaitForBounds(window, expanded), expanded);

    POINT at{Scaled(47), Scaled(9)};
    HWND wakeSwitch = ChildWindowFromPointEx(window, at, CWP_SKIPINVISIBLE);
    ASSERT_NE(wakeSwitch, window);
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    for (const auto& times : {std::vector<DWORD>{0, 80, 330, 700}, {0, 80, 330, 420}}) {
        SCOPED_TRACE(testing::Message() << times[1] << "/" << times[2] << "/" << times[3]);
        Sleep(GetDoubleClickTime() + 100);
        bool ticked = false;
        DWORD at = 0;
        for (int i = 0; i < 4; ++i) {
            Sleep(times[i] - at);
            at = times[i];
            SendMouse(i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN);
            if (i == 2) // between the clicks
                ticked = SendMessageW(wakeSwitch, BM_GETCHECK, 0, 0) == BST_CHECKED;
        }
        Sleep(2 * GetDoubleClickTime()); // past the box's delay after the tick
        EXPECT_TRUE(ticked);
        EXPECT_EQ(SendMessageW(wakeSwitch, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_EQ(program.WaitForWindow(Title(), true, 0), nullptr);
    }

    Sleep(GetDoubleClickTime() + 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    HWND box = program.WaitForWindow(Title(), true, 5000);
    EXPECT_EQ(SendMessageW(wakeSwitch, BM_GETCHECK, 0, 0), BST_CHECKED);
    if (box)
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
    if (!box)
        std::printf("Wine reports nothing in the way of a wake-up: no box was due\n");
}

// A plain window of the test's own that takes the foreground, as another
// program's window in front of the alarm clock.
class TOtherWindow {
public:
    TOtherWindow() {
        hwnd_ =
            CreateWindowExW(0, L"STATIC", L"zornik-other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                            100, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~TOtherWindow() {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }
    TOtherWindow(const TOtherWindow&) = delete;
    TOtherWindow& operator=(const TOtherWindow&) = delete;

    // In front, with the keyboard.
    bool TakeForeground() const {
        SetForegroundWindow(hwnd_);
        return WaitForForeground(hwnd_, 5000);
    }

    static bool WaitForForeground(HWND wanted, int timeoutMs = 10000) {
        const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (GetForegroundWindow() == wanted)
                return true;
            if (GetTickCount64() >= until)
                return false;
            Sleep(50);
        }
    }

private:
    HWND hwnd_ = nullptr;
};

// A second start in the folder, through any spelling of its path and after
// the folder was renamed under the running program, ends at once with 0
// and brings the first program's window to the front with the keyboard.
// (No one can rename the folder that a running program has as its current
// directory, under Windows as under Wine; its parent folder, which renames
// it as far as its path goes, can be.)
TEST(Win32Program, ASecondStartInTheSameFolderBringsTheFirstToTheFront) {
    SKIP_WITHOUT_WINDOWS();
    TTempDirectory parent;
    const auto directory = parent.Path() / "box" / "alarm";
    std::filesystem::create_directories(directory);
    WriteFileBytes(directory / "Times.dyx", "07:45:00\r\n08:55:00\r\n");
    TProgram first(directory);
    ASSERT_TRUE(first.Started());
    HWND window = first.WaitForWindow(Caption(), true);
    ASSERT_NE(window, nullptr);
    TOtherWindow other;
    const auto renamed = parent.Path() / "renamed" / "alarm";
    const std::vector<std::pair<std::wstring, std::filesystem::path>> starts = {
        {L"as started", directory},
        {L"in upper case", UpperCase(directory.wstring())},
        {L"through dot segments", directory / "." / ".." / "alarm"},
        {L"after a rename", renamed}};
    for (const auto& [how, spelling] : starts) {
        SCOPED_TRACE(Narrow(how));
        if (spelling == renamed) {
            ASSERT_TRUE(MoveFileW(directory.parent_path().wstring().c_str(),
                                  renamed.parent_path().wstring().c_str()));
        }
        ASSERT_TRUE(other.TakeForeground());
        TProgram second(spelling);
        ASSERT_TRUE(second.Started());
        EXPECT_EQ(second.WaitForExit(10000), 0u);
        EXPECT_TRUE(TOtherWindow::WaitForForeground(window))
            << "the foreground window is " << GetForegroundWindow();
        EXPECT_EQ(first.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    }
    // Wine finds a relative name through the current directory's path, which
    // the rename took away: back where it was, the close can save the times.
    ASSERT_TRUE(MoveFileW(renamed.parent_path().wstring().c_str(),
                          directory.parent_path().wstring().c_str()));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
}

// Another folder has a program of its own, and once the first has ended its
// folder is free again.
TEST(Win32Program, AnotherFolderHasItsOwnProgramAndAnEndedOneFreesItsFolder) {
    SKIP_WITHOUT_WINDOWS();
    TTempDirectory directory;
    TTempDirectory other;
    for (const auto* d : {&directory, &other})
        WriteFileBytes(d->Path() / "Times.dyx", "07:45:00\r\n08:55:00\r\n");
    TProgram first(directory.Path());
    ASSERT_TRUE(first.Started());
    HWND window = first.WaitForWindow(Caption(), true);
    ASSERT_NE(window, nullptr);
    TProgram another(other.Path());
    ASSERT_TRUE(another.Started());
    HWND otherWindow = another.WaitForWindow(Caption(), true);
    EXPECT_NE(otherWindow, nullptr);

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
    TProgram again(directory.Path());
    ASSERT_TRUE(again.Started());
    HWND againWindow = again.WaitForWindow(Caption(), true);
    EXPECT_NE(againWindow, nullptr);
    for (HWND w : {otherWindow, againWindow})
        if (w)
            PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(another.WaitForExit(), 0u);
    EXPECT_EQ(again.WaitForExit(), 0u);
}

// A mutex made first by another process never keeps the alarm clock from
// starting: neither the name that earlier programs used for the folder, nor
// the lock's own name in the session made by someone other than the user
// (here: owned by the administrators), nor one of the user's at low
// integrity, nor one that the program may not open.
TEST(Win32Program, AMutexSquattedByAnotherProcessDoesNotStopAStart) {
    SKIP_WITHOUT_WINDOWS();
    TTempDirectory directory;
    WriteFileBytes(directory.Path() / "Times.dyx", "07:45:00\r\n08:55:00\r\n");
    std::wstring oldName = UpperCase(directory.Path().wstring());
    std::replace(oldName.begin(), oldName.end(), L'\\', L'/');
    oldName = L"Local\\Zornik:" + oldName;
    const std::wstring sessionName = TWin32InstanceLock::SessionNameFor(directory.Path().wstring());
    ASSERT_FALSE(sessionName.empty());
    for (const auto& [squatter, name, sddl] :
         std::vector<std::tuple<const char*, std::wstring, const wchar_t*>>{
             {"the old name", oldName, L"D:(A;;GA;;;WD)"},
             {"another owner", sessionName, L"O:BAD:(A;;GA;;;WD)"},
             {"low integrity", sessionName, L"D:(A;;GA;;;WD)S:(ML;;NW;;;LW)"},
             {"open to no one", sessionName, L"D:P"}}) {
        SCOPED_TRACE(squatter);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                         &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        HANDLE squatted = CreateMutexW(&attributes, FALSE, name.c_str());
        const DWORD error = GetLastError();
        LocalFree(descriptor);
        ASSERT_NE(squatted, nullptr);
        ASSERT_NE(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));

        TProgram program(directory.Path());
        ASSERT_TRUE(program.Started());
        HWND window = program.WaitForWindow(Caption(), true);
        EXPECT_NE(window, nullptr);
        if (window)
            PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.WaitForExit(), 0u);
        CloseHandle(squatted);
    }
}

// The folder's key is its file ID: the same for every spelling of its path
// and after a rename, another for another folder.
TEST(Win32InstanceLock, KeysTheFolderByItsFileIdWhateverItsSpellingOrName) {
    TTempDirectory parent;
    const auto directory = parent.Path() / "alarm";
    std::filesystem::create_directories(directory / "sub");
    const std::wstring path = directory.wstring();
    const std::wstring key = TWin32InstanceLock::KeyFor(path);
    ASSERT_FALSE(key.empty());
    for (const std::wstring& spelling :
         {path + L"\\", UpperCase(path), path + L"\\sub\\..", path + L"\\."})
        EXPECT_EQ(TWin32InstanceLock::KeyFor(spelling), key) << Narrow(spelling);
    EXPECT_NE(TWin32InstanceLock::KeyFor(path + L"\\sub"), key);
    EXPECT_EQ(TWin32InstanceLock::KeyFor(path + L"\\missing"), L"");
    const std::wstring renamed = (parent.Path() / "renamed").wstring();
    ASSERT_TRUE(MoveFileW(path.c_str(), renamed.c_str()));
    EXPECT_EQ(TWin32InstanceLock::KeyFor(renamed), key);

    // The name in the session's namespace holds the user's SID, never a path.
    const std::wstring name = TWin32InstanceLock::SessionNameFor(renamed);
    EXPECT_EQ(name.rfind(L"Local\\Zornik-S-1-", 0), 0u) << Narrow(name);
    EXPECT_NE(name.find(key), std::wstring::npos);
    EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);
}

// Where private namespaces exist, the lock lies in one and holds; a second
// lock of the folder in this process finds it held.
TEST(Win32InstanceLock, HoldsAndIsFoundHeld) {
    TTempDirectory directory;
    const TWin32InstanceLock first(directory.Path().wstring());
    ASSERT_TRUE(first.Held());
    const TWin32InstanceLock second(directory.Path().wstring());
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_FALSE(second.Held());
    std::printf("The lock lies in %s\n",
                first.Private() ? "the user's private namespace"
                                : "the session's namespace (no private namespaces here)");
}

} // namespace
