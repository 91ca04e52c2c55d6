// A wake-up whose playlist cannot play, on the Windows desktop: the real
// ShellExecuteW finds no playlist, or no program for .m3u files; the real
// box opens with the reason and its one button, and a click on that button
// closes it; meanwhile the alarm sound loops (PlaySoundW) and the machine is
// kept up (SetThreadExecutionState with ES_CONTINUOUS), both ended after.

#include "platform/runtime/calendar.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_text.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>

#include <mmsystem.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The real desktop, its alarm's two system calls written down as they pass.
class TWatchedWin32Desktop : public TWin32Desktop {
public:
    TWatchedWin32Desktop() : TWin32Desktop(nullptr) {}

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

protected:
    EXECUTION_STATE CallSetThreadExecutionState(EXECUTION_STATE state) override {
        std::string call = "SetThreadExecutionState(";
        if (state & ES_CONTINUOUS)
            call += "ES_CONTINUOUS";
        if (state & ES_SYSTEM_REQUIRED)
            call += "|ES_SYSTEM_REQUIRED";
        if (state & ES_DISPLAY_REQUIRED)
            call += "|ES_DISPLAY_REQUIRED";
        Record(call + ")");
        return TWin32Desktop::CallSetThreadExecutionState(state);
    }
    bool CallPlaySound(const wchar_t* sound, DWORD flags) override {
        std::string call = "PlaySoundW(";
        if (!sound)
            call += "NULL";
        else if (flags & SND_ALIAS_ID)
            call += "SND_ALIAS_SYSTEMDEFAULT";
        else
            call += std::filesystem::path(sound).filename().string();
        if (flags & SND_LOOP)
            call += ", SND_LOOP";
        if (flags & SND_ASYNC)
            call += ", SND_ASYNC";
        Record(call + ")");
        return TWin32Desktop::CallPlaySound(sound, flags);
    }

private:
    void Record(const std::string& call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

struct TBoxSearch {
    HWND found = nullptr;
};

BOOL CALLBACK MatchBox(HWND hwnd, LPARAM p) {
    wchar_t kind[16] = {}, text[64] = {};
    GetClassNameW(hwnd, kind, 16);
    GetWindowTextW(hwnd, text, 64);
    if (IsWindowVisible(hwnd) && std::wstring(kind) == L"#32770" &&
        std::wstring(text) == Widen("Зорник")) {
        reinterpret_cast<TBoxSearch*>(p)->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string ItemText(HWND box, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, id, text, 1024);
    return Narrow(text);
}

struct PlaylistCase {
    const char* name;
    bool playlist; // a PlayList.m3u in the folder, with no program for it
    const char* reason;
};

class Win32PlaylistAlarmTest : public Form1Test,
                               public testing::WithParamInterface<PlaylistCase> {};

TEST_P(Win32PlaylistAlarmTest, BoxSaysWhyWhileTheAlarmLoopsAndTheMachineIsKeptUp) {
    // No program may be associated with playlists in this Wine prefix.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.m3u");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.m3u");
    const TDateTime day = EncodeDate(2026, 3, 10);
    clock = day + EncodeTime(12, 0, 0, 0);
    TForm1& f = Start("13:00:00\r\n23:30:00\r\n");
    f.CheckBox1->UserClick();
    ASSERT_TRUE(f.CheckBox1->Checked());
    clock = day + EncodeTime(13, 0, 0, 400);
    if (GetParam().playlist)
        WriteFileBytes(directory.Path() / "PlayList.m3u", "#EXTM3U\r\n");

    TWatchedWin32Desktop desktop;
    TApplication app(Loop(), desktop);
    app.Title = "Зорник";
    TApplication* const previous = Application;
    Application = &app;

    // The box is read and its button clicked from another thread, as the
    // main thread sits in the box's modal loop.
    const DWORD mainThread = GetCurrentThreadId();
    std::string text, button;
    std::vector<std::string> callsWhileOpen;
    std::atomic<bool> stop{false};
    std::thread user([&] {
        for (int i = 0; i < 3000 && !stop; ++i) {
            TBoxSearch search;
            EnumThreadWindows(mainThread, MatchBox, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                Sleep(200);
                text = ItemText(search.found, 0xFFFF);
                button = ItemText(search.found, IDOK);
                callsWhileOpen = desktop.Calls();
                SendMessageW(GetDlgItem(search.found, IDOK), BM_CLICK, 0, 0);
                return;
            }
            Sleep(10);
        }
    });
    f.pwrAPMScheduler1->DoWakeUp();
    Loop().ProcessMessages();
    stop = true;
    user.join();
    Application = previous;
    // For the record of what a user meets.
    std::cout << "   box: " << text << "\n   button: " << button << "\n";
    for (const std::string& call : desktop.Calls())
        std::cout << "   " << call << "\n";

    EXPECT_THAT(text, HasSubstr("Плейлист не удалось запустить."));
    EXPECT_THAT(text, HasSubstr(GetParam().reason));
    EXPECT_EQ(button, "Выключить сигнал");
    EXPECT_THAT(callsWhileOpen,
                ElementsAre("SetThreadExecutionState(ES_CONTINUOUS|ES_SYSTEM_REQUIRED|"
                            "ES_DISPLAY_REQUIRED)",
                            testing::AnyOf("PlaySoundW(Alarm01.wav, SND_LOOP, SND_ASYNC)",
                                           "PlaySoundW(SND_ALIAS_SYSTEMDEFAULT, SND_LOOP, "
                                           "SND_ASYNC)")));
    const std::vector<std::string> calls = desktop.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], "PlaySoundW(NULL)");
    EXPECT_EQ(calls[3], "SetThreadExecutionState(ES_CONTINUOUS)");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32PlaylistAlarmTest,
    testing::Values(PlaylistCase{"NoPlaylist", false, "нет файла PlayList.m3u"},
                    PlaylistCase{"NoProgramForM3u", true, "«Открыть с помощью»"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
