// The Win32 main loop and desktop: posted calls from other threads, timers,
// and both flowing on inside the modal loop of the error box.

#include "platform/framework/application.h"
#include "platform/win32/win32_application_window.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_text.h"
#include "tests/windows/win32_windows_available.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct TBoxSearch {
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK MatchBox(HWND hwnd, LPARAM p) {
    auto* s = reinterpret_cast<TBoxSearch*>(p);
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    if (IsWindowVisible(hwnd) && s->caption == text) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The message box of the thread whose caption is `caption`, if one is open.
HWND FindMessageBox(const std::wstring& caption, DWORD thread = GetCurrentThreadId()) {
    TBoxSearch search{caption};
    EnumThreadWindows(thread, MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK CollectText(HWND child, LPARAM p) {
    wchar_t text[512] = {};
    GetWindowTextW(child, text, 512);
    reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(text);
    return TRUE;
}

std::vector<std::wstring> ChildTexts(HWND hwnd) {
    std::vector<std::wstring> texts;
    EnumChildWindows(hwnd, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Ends Run after `ms` at the latest, so a fault cannot hang the test.
class TWatchdog {
public:
    TWatchdog(TWin32MainLoop& loop, int ms)
        : timer_(loop.StartTimer(ms, [this, &loop] {
              fired_ = true;
              loop.Quit();
          })) {}
    bool Fired() const { return fired_; }

private:
    bool fired_ = false;
    std::unique_ptr<TMainLoop::TTimerHandle> timer_;
};

TEST(Win32MainLoop, CallsPostedFromAnotherThreadRunOnTheMainThreadInOrder) {
    SKIP_WITHOUT_WINDOWS();
    TWin32MainLoop loop;
    const DWORD mainThread = GetCurrentThreadId();
    std::vector<int> order;
    std::atomic<int> offThread{0};
    std::thread poster([&] {
        for (int i = 0; i < 200; ++i)
            loop.Post([&, i] {
                if (GetCurrentThreadId() != mainThread)
                    ++offThread;
                order.push_back(i);
            });
        loop.Post([&] { loop.Quit(); });
    });
    TWatchdog watchdog(loop, 20000);
    loop.Run();
    poster.join();
    EXPECT_FALSE(watchdog.Fired());
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(offThread.load(), 0);
}

TEST(Win32MainLoop, TimerTicksUntilItsHandleGoesAndAQuitBeforeRunEndsRunAtOnce) {
    SKIP_WITHOUT_WINDOWS();
    TWin32MainLoop loop;
    int ticks = 0;
    std::unique_ptr<TMainLoop::TTimerHandle> timer;
    timer = loop.StartTimer(20, [&] {
        if (++ticks == 3) {
            timer.reset(); // stopped by its own tick
            loop.Quit();
        }
    });
    TWatchdog watchdog(loop, 20000);
    loop.Run();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(ticks, 3);

    // No tick comes after the handle went.
    TWatchdog settle(loop, 300);
    loop.Run();
    EXPECT_EQ(ticks, 3);

    loop.Quit();
    loop.Run(); // returns at once: the test would hang otherwise
}

// The error box is modal: while it is open, calls posted by other threads and
// timer ticks keep running on the main thread.
TEST(Win32MainLoop, ErrorBoxKeepsPostedCallsAndTimersFlowing) {
    SKIP_WITHOUT_WINDOWS();
    TWin32ApplicationWindow applicationWindow;
    TWin32MainLoop loop;
    TWin32Desktop desktop(applicationWindow.Handle());
    const std::wstring caption = Widen("Зорник");
    const std::string text = "File not found.";

    std::vector<std::string> events;
    std::atomic<bool> boxOpen{false};
    int ticksWhileOpen = 0;
    HWND boxOwner = nullptr;
    std::vector<std::wstring> boxTexts;
    auto timer = loop.StartTimer(20, [&] {
        if (boxOpen)
            ++ticksWhileOpen;
    });
    std::thread poster;
    loop.Post([&] {
        boxOpen = true;
        events.push_back("open");
        // From another thread, once the box is up: one call that looks at
        // the box and closes it.
        poster = std::thread([&] {
            loop.Post([&] {
                HWND box = FindMessageBox(caption);
                events.push_back(box ? "posted call in box" : "posted call, no box");
                if (box) {
                    boxOwner = GetWindow(box, GW_OWNER);
                    boxTexts = ChildTexts(box);
                    // Let a few ticks through first.
                    const DWORD until = GetTickCount() + 200;
                    MSG msg;
                    while (GetTickCount() < until)
                        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                            TranslateMessage(&msg);
                            DispatchMessageW(&msg);
                        }
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
            });
        });
        desktop.ShowErrorBox("Зорник", text);
        boxOpen = false;
        events.push_back("closed");
        loop.Quit();
    });
    TWatchdog watchdog(loop, 20000);
    loop.Run();
    if (poster.joinable())
        poster.join();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(events, (std::vector<std::string>{"open", "posted call in box", "closed"}));
    EXPECT_GE(ticksWhileOpen, 1);
    EXPECT_EQ(boxOwner, applicationWindow.Handle());
    EXPECT_NE(std::find(boxTexts.begin(), boxTexts.end(), Widen(text)), boxTexts.end());
}

// The quit ends every modal loop: a close accepted while a box is open ends
// the box and then Run.
TEST(Win32MainLoop, QuitEndsAnOpenMessageBoxAndRun) {
    SKIP_WITHOUT_WINDOWS();
    TWin32ApplicationWindow applicationWindow;
    TWin32MainLoop loop;
    TWin32Desktop desktop(applicationWindow.Handle());
    bool returned = false;
    loop.Post([&] {
        // Runs inside the box's own loop.
        loop.Post([&] { loop.Quit(); });
        desktop.ShowWarningBox("Зорник", "box");
        returned = true;
    });
    // Should the box stay, it is closed from outside after a while, so that
    // the fault fails the test instead of hanging it.
    std::atomic<bool> ended{false};
    std::atomic<bool> rescued{false};
    const DWORD mainThread = GetCurrentThreadId();
    std::thread rescue([&] {
        for (int i = 0; i < 200 && !ended; ++i)
            Sleep(100);
        if (HWND box = ended ? nullptr : FindMessageBox(Widen("Зорник"), mainThread)) {
            rescued = true;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            loop.Quit();
        }
    });
    loop.Run();
    ended = true;
    rescue.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(rescued);
}

TEST(Win32ApplicationWindow, CarriesTheTitleAndGetsTheToolWindowStyle) {
    SKIP_WITHOUT_WINDOWS();
    TWin32ApplicationWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_FALSE(GetWindowLongW(window.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    window.AddToolWindowStyle();
    EXPECT_TRUE(GetWindowLongW(window.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    window.SetTitle("Зорник");
    EXPECT_EQ(window.Title(), "Зорник");
    EXPECT_FALSE(IsWindowVisible(window.Handle()));
}

TEST(Win32ApplicationWindow, AnnouncedRegionalSettingsChangeRunsTheHandler) {
    SKIP_WITHOUT_WINDOWS();
    TWin32ApplicationWindow window;
    int reloads = 0;
    window.OnRegionalSettingsChange = [&] { ++reloads; };
    SendMessageW(window.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
    EXPECT_EQ(reloads, 0);
    SendMessageW(window.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(reloads, 1);
}

TEST(Win32Desktop, ScreenHeightIsTheSystemMetricAndShellOpenOfAMissingFileFails) {
    TWin32Desktop desktop(nullptr);
    EXPECT_EQ(desktop.PrimaryScreenHeight(), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(desktop.ShellOpen(nullptr, "no such playlist here.m3u"));
}

// Takes what is queued for this thread, for about `ms`.
void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

// A press counts from when this thread has taken it from its queue until it
// has taken the release: a release still queued would be handled inside a
// box opened now, and lost to the control that got the press.
TEST(Win32Desktop, MouseButtonDownFollowsTheInputTheThreadHasTaken) {
    SKIP_WITHOUT_WINDOWS();
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 50, 50,
                        200, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    SetCursorPos(150, 150);
    PumpFor(200);
    TWin32Desktop desktop(nullptr);
    EXPECT_FALSE(desktop.MouseButtonDown());

    for (auto [down, up] : {std::pair{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                            std::pair{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}}) {
        SendMouse(down);
        PumpFor(200);
        EXPECT_TRUE(desktop.MouseButtonDown()) << down;
        SendMouse(up);
        Sleep(100);
        EXPECT_TRUE(desktop.MouseButtonDown()) << "a release not yet taken, " << up;
        PumpFor(200);
        EXPECT_FALSE(desktop.MouseButtonDown()) << up;
    }
    DestroyWindow(window);
}

} // namespace
