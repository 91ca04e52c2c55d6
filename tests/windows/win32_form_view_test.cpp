// The Win32 view of the program's window: window styles and transparency,
// bounds that follow the model through the presentations, input from the
// window system reaching the models, hints, tab order and closing; all of it
// at the DPI of the monitor, whose change the window follows.

#include "platform/kernel/recording_power.h"
#include "platform/runtime/calendar.h"
#include "platform/win32/win32_accessible_name.h"
#include "platform/win32/win32_form_view.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_panel_view.h"
#include "platform/win32/win32_text.h"
#include "platform/windows/kernel_wake_support.h"
#include "tests/support/form_fixture.h"
#include "tests/windows/win32_test_dpi.h"
#include "tests/windows/win32_windows_available.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TRect WindowBounds(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A control's bounds in its parent's client area.
TRect ChildBounds(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TRect ScaledRect(const TRect& logical, int dpi) {
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    return TRect{s(logical.Left), s(logical.Top), s(logical.Width), s(logical.Height)};
}

int FontHeight(HWND hwnd) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfHeight;
}

BYTE LayeredAlpha(HWND hwnd) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags) || !(flags & LWA_ALPHA))
        return 255;
    return alpha;
}

// What the system's GetPwrCapabilities reports, in the structure's own
// bytes: SystemS3, SystemS4, HiberFilePresent, HiberFileType (spare3[0] in
// these headers; 1 reduced, 2 full) and AoAc (spare2[2]).
struct TSystemSleep {
    bool S3, S4, HiberFile;
    BYTE HiberFileType;
    bool AoAc;
} systemSleep;

BOOLEAN WINAPI FakeGetPwrCapabilities(SYSTEM_POWER_CAPABILITIES* system) {
    *system = {};
    system->SystemS3 = systemSleep.S3;
    system->SystemS4 = systemSleep.S4;
    system->HiberFilePresent = systemSleep.HiberFile;
    system->spare3[0] = systemSleep.HiberFileType;
    system->spare2[2] = systemSleep.AoAc;
    return TRUE;
}

// Records the requests and reads the sleep states as the Windows back end
// does, from the fake above.
class TFakeSystemSleepPower : public TRecordingPower {
public:
    bool GetPwrCapabilities(TPwrCapabilities& capabilities) override {
        TPowerApi api;
        api.GetPwrCapabilities = FakeGetPwrCapabilities;
        return ReadPwrCapabilities(api, capabilities);
    }
};

class Win32FormViewTest : public Form1Test {
protected:
    // Starts the window as the program does and gives it its view, on the
    // screen: H is the screen's height in logical pixels.
    void Show(const char* timesFile = "7:45:00\r\n23:30:00\r\n") {
        ASSERT_TRUE(AtAskedDpi());
        H = MulDiv(GetSystemMetrics(SM_CYSCREEN), 96, TestDpi());
        Desktop().SetPrimaryScreenHeight(H);
        Start(timesFile);
        view = std::make_unique<TWin32FormView>(*form, nullptr);
        ASSERT_NE(view->Handle(), nullptr);
    }
    HWND Window() const { return view->Handle(); }
    HWND Of(const TControl* control) const { return view->ViewOf(control)->Handle(); }

    void Click(HWND hwnd) {
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    void DoubleClick(HWND hwnd) {
        Click(hwnd);
        SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    void RightClick(HWND hwnd) {
        POINT p{5, 5};
        ClientToScreen(hwnd, &p);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
    }

    // Every control at its model's bounds and font height scaled to `dpi`,
    // and Panel4 drawn at device resolution, not stretched: a bevel one
    // pixel wide and a pictogram about as tall as the scaled font.
    void ExpectLayoutAt(int dpi) {
        for (TControl* control : form->Controls())
            EXPECT_EQ(ChildBounds(Of(control)), ScaledRect(control->BoundsRect(), dpi))
                << control->Name() << " at " << dpi;
        for (TControl* picker : {form->DateTimePicker1, form->DateTimePicker2,
                                 form->DateTimePicker3, form->DateTimePicker4})
            EXPECT_EQ(FontHeight(Of(picker)), MulDiv(picker->Font().Height, dpi, 96))
                << picker->Name() << " at " << dpi;

        HWND panel = Of(form->Panel4);
        RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client;
        GetClientRect(panel, &client);
        HDC dc = GetDC(panel);
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        EXPECT_EQ(GetPixel(dc, 0, client.bottom / 2), light) << dpi;
        EXPECT_NE(GetPixel(dc, 1, client.bottom / 2), light) << dpi;
        const COLORREF ink = RGB(0, 0, 0x80); // clNavy
        int top = client.bottom, bottom = -1;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                if (GetPixel(dc, x, y) == ink) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ReleaseDC(panel, dc);
        const int font = MulDiv(13, dpi, 96);
        EXPECT_GE(bottom - top + 1, font * 3 / 4) << dpi;
        EXPECT_LE(bottom - top + 1, font + 2) << dpi;
    }

    std::unique_ptr<TWin32FormView> view;
    int H = 0;

    void TearDown() override { view.reset(); }
};

TEST_F(Win32FormViewTest, DockedCollapsedWindowIsATopmostLayeredToolPopupAtAlpha150) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    const LONG style = GetWindowLongW(Window(), GWL_STYLE);
    const LONG exStyle = GetWindowLongW(Window(), GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
    EXPECT_EQ(exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED),
              WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED);
    EXPECT_EQ(LayeredAlpha(Window()), 150);
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_EQ(view->Dpi(), static_cast<UINT>(TestDpi()));
    EXPECT_EQ(WindowBounds(Window()), ScaledRect({0, H - 48, 18, 18}, TestDpi()));
    EXPECT_EQ(form->Handle(), reinterpret_cast<std::uintptr_t>(Window()));

    // The manifest's common controls, version 6, from the side-by-side
    // store, draw the pickers and boxes.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    std::wstring lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), towlower);
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring::npos)
        << Narrow(path);
}

TEST_F(Win32FormViewTest, PresentationsFollowPanel4Gestures) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    HWND panel4 = Of(form->Panel4);
    struct TStep {
        const char* gesture;
        TRect bounds;
        BYTE alpha;
    };
    const std::vector<TStep> steps = {
        {"click", {0, H - 70, 214, 40}, 255}, // expanded, opaque
        {"click", {0, H - 48, 18, 18}, 150},  // collapsed again
        {"right", {0, H - 32, 18, 18}, 150},  // hidden
        {"move", {0, H - 70, 214, 40}, 255},  // the hover brings it up expanded
        {"move", {0, H - 70, 214, 40}, 255},  // an expanded window ignores moves
        {"right", {0, H - 32, 18, 18}, 150},  // hidden from expanded in one action
    };
    for (const TStep& step : steps) {
        const std::string gesture = step.gesture;
        if (gesture == "click")
            Click(panel4);
        else if (gesture == "right")
            RightClick(panel4);
        else
            SendMessageW(panel4, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
        EXPECT_EQ(WindowBounds(Window()), ScaledRect(step.bounds, TestDpi())) << gesture;
        EXPECT_EQ(LayeredAlpha(Window()), step.alpha) << gesture;
    }
}

TEST_F(Win32FormViewTest, ControlsFontsAndPictogramsAreDrawnAtTheMonitorDpi) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    Click(Of(form->Panel4)); // expanded: every control shows
    ExpectLayoutAt(TestDpi());
}

TEST_F(Win32FormViewTest, FollowsAChangeOfTheMonitorDpi) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    Click(Of(form->Panel4)); // expanded at H - 70
    const int dpi = TestDpi();
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    for (const int next : {2 * dpi, dpi}) {
        const int previous = static_cast<int>(view->Dpi());
        const int top = form->Top() + MulDiv(screen, 96, next) - MulDiv(screen, 96, previous);
        RECT suggested{0, 0, MulDiv(214, next, 96), MulDiv(40, next, 96)};
        SendMessageW(Window(), WM_DPICHANGED, MAKEWPARAM(next, next),
                     reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(view->Dpi(), static_cast<UINT>(next));
        // The window keeps its distance above the primary screen's bottom in
        // logical pixels, which the screen has fewer or more of now.
        EXPECT_EQ(form->Top(), top);
        EXPECT_EQ(WindowBounds(Window()), ScaledRect({0, top, 214, 40}, next));
        ExpectLayoutAt(next);
    }
    // Back at the first DPI, at the first place.
    EXPECT_EQ(form->Top(), H - 70);
    EXPECT_EQ(WindowBounds(Window()), ScaledRect({0, H - 70, 214, 40}, dpi));

    // A window at the top of the screen stays there.
    form->SetTop(0);
    SendMessageW(Window(), WM_DPICHANGED, MAKEWPARAM(2 * dpi, 2 * dpi), 0);
    EXPECT_EQ(form->Top(), 0);
    EXPECT_EQ(WindowBounds(Window()), ScaledRect({0, 0, 214, 40}, 2 * dpi));
}

TEST_F(Win32FormViewTest, PickersRaiseOnChangeForEditsInTheControlOnly) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    struct TCase {
        TDateTimePicker* picker;
        TDateTime start;   // written from code
        const char* typed; // into the first field (hours, or the day)
        TDateTime edited;  // the edited half replaced, the other one kept
    };
    const TDateTime day = EncodeDate(2026, 12, 15);
    const std::vector<TCase> cases = {
        {form->DateTimePicker1, EncodeTime(6, 30, 0, 0), "08", EncodeTime(8, 30, 0, 0)},
        {form->DateTimePicker2, day + EncodeTime(6, 30, 15, 0), "20",
         EncodeDate(2026, 12, 20) + EncodeTime(6, 30, 15, 0)},
    };
    for (const TCase& c : cases) {
        TDateTimePicker& picker = *c.picker;
        int changes = 0;
        picker.OnChange = [&](TObject*) { ++changes; };
        HWND control = Of(&picker);

        // A write from code shows in the control and raises nothing.
        picker.SetDateTime(c.start);
        SYSTEMTIME shown{};
        ASSERT_EQ(SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)),
                  GDT_VALID);
        EXPECT_EQ(
            SystemTimeToDateTime(TSystemTime{shown.wYear, shown.wMonth, 0, shown.wDay, shown.wHour,
                                             shown.wMinute, shown.wSecond, shown.wMilliseconds}),
            c.start)
            << picker.Name();
        EXPECT_EQ(changes, 0) << picker.Name();

        // The user clicks into the first field and types.
        SetFocus(control);
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 12));
        SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(8, 12));
        for (const char* k = c.typed; *k; ++k)
            SendMessageW(control, WM_CHAR, static_cast<WPARAM>(*k), 0);
        EXPECT_GE(changes, 1) << picker.Name();
        EXPECT_EQ(picker.DateTime(), c.edited) << picker.Name();
    }
}

TEST_F(Win32FormViewTest, CheckBoxClickGoesToTheModelWhichDecidesTheState) {
    SKIP_WITHOUT_WINDOWS();
    clock = EncodeDate(2026, 12, 15) + EncodeTime(6, 0, 0, 0);
    Show();
    HWND box = Of(form->CheckBox1);
    EXPECT_EQ(GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK, BS_CHECKBOX);
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);

    // A wake moment in the past: the handler clears the switch again, and
    // the box shows what the model holds.
    clock = EncodeDate(2026, 12, 16);
    SendMessageW(box, BM_CLICK, 0, 0);
    SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_FALSE(form->CheckBox1->Checked());
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Win32FormViewTest, PanelGesturesReachTheirHandlers) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    // A double click on the log-off button asks for a forced log-off.
    DoubleClick(Of(form->Panel2));
    EXPECT_EQ(power.power.Calls(),
              (std::vector<std::string>{"EnableShutdownPrivilege", "ExitWindowsEx(4,0)"}));
    // A right click on the hibernate button opens the playlist, owned by
    // the window.
    RightClick(Of(form->Panel1));
    ASSERT_EQ(Desktop().ShellOpens().size(), 1u);
    EXPECT_EQ(Desktop().ShellOpens()[0].File, "PlayList.m3u");
    EXPECT_EQ(Desktop().ShellOpens()[0].Owner, form.get());
}

TEST_F(Win32FormViewTest, HintsAreTooltipsAndTabVisitsPickersAndSwitchesInTabOrder) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    EXPECT_EQ(view->Tooltips().TipOf(Of(form->Panel4)), "Свернуть; Пр-Спрятать");
    EXPECT_EQ(view->Tooltips().TipOf(Of(form->CheckBox1)),
              "Задайте время/дату пробуждения и поставьте галочку");
    form->Panel4->SetHint("Зорник-2008");
    EXPECT_EQ(view->Tooltips().TipOf(Of(form->Panel4)), "Зорник-2008");

    for (const TPanel* panel : {form->Panel1, form->Panel2, form->Panel3, form->Panel4})
        EXPECT_FALSE(GetWindowLongW(Of(panel), GWL_STYLE) & WS_TABSTOP);
    const std::vector<TControl*> expected = {
        form->DateTimePicker1, form->DateTimePicker2, form->CheckBox1,      form->CheckBox2,
        form->DateTimePicker3, form->DateTimePicker4, form->DateTimePicker1};
    SetFocus(Window());
    for (TControl* control : expected) {
        SendMessageW(Window(), WM_ZORNIK_TABKEY, 0, 0);
        HWND focus = GetFocus();
        EXPECT_TRUE(focus == Of(control) || IsChild(Of(control), focus)) << control->Name();
    }
    SendMessageW(Window(), WM_ZORNIK_TABKEY, 1, 0); // Shift+Tab
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == Of(form->DateTimePicker4) || IsChild(Of(form->DateTimePicker4), focus));
}

// Screen readers hear each control's hint as its description, kept current
// as the hints change, and the pickers, whose text is their date, by the
// names annotated for them. (Wine's annotation service keeps nothing, so
// what was given is read back from the program's side of it.)
TEST_F(Win32FormViewTest, EachHintIsTheControlsAccessibleDescription) {
    SKIP_WITHOUT_WINDOWS();
    clock = EncodeDate(2026, 12, 15) + EncodeTime(6, 0, 0, 0);
    Show();
    for (TControl* control : form->Controls()) {
        ASSERT_FALSE(control->Hint().empty()) << control->Name();
        EXPECT_EQ(AccessibleAnnotation(Of(control), TAccessibleProperty::Description),
                  control->Hint())
            << control->Name();
    }
    for (TControl* picker : {form->DateTimePicker1, form->DateTimePicker2, form->DateTimePicker3,
                             form->DateTimePicker4})
        EXPECT_EQ(AccessibleAnnotation(Of(picker), TAccessibleProperty::Name),
                  picker->AccessibleName());

    // Ticking the wake switch writes the armed moment into its hint.
    const std::string before = form->CheckBox1->Hint();
    SendMessageW(Of(form->CheckBox1), BM_CLICK, 0, 0);
    ASSERT_TRUE(form->CheckBox1->Checked());
    ASSERT_NE(form->CheckBox1->Hint(), before);
    EXPECT_EQ(AccessibleAnnotation(Of(form->CheckBox1), TAccessibleProperty::Description),
              form->CheckBox1->Hint());
    // Also without tooltips.
    form->SetShowHint(false);
    form->Panel4->SetHint("Зорник-2008");
    EXPECT_EQ(view->Tooltips().TipOf(Of(form->Panel4)), "");
    EXPECT_EQ(AccessibleAnnotation(Of(form->Panel4), TAccessibleProperty::Description),
              "Зорник-2008");

    // The window's going takes its annotations with it.
    HWND panel = Of(form->Panel4);
    view.reset();
    EXPECT_EQ(AccessibleAnnotation(panel, TAccessibleProperty::Description), "");
}

// Under the user's regional settings (win32_locale_test.sh starts Wine with
// LANG set to each row's locale and names it in ZORNIK_LOCALE): the status
// hint keeps the half of the day on a 12-hour clock, its first five
// characters on a 24-hour one, and the date pickers show the user's short
// date, as the hints do.
TEST_F(Win32FormViewTest, HintsAndDatePickersFollowTheUserLocale) {
    SKIP_WITHOUT_WINDOWS();
    const char* locale = std::getenv("ZORNIK_LOCALE");
    if (locale == nullptr || *locale == '\0')
        GTEST_SKIP() << "run by win32_locale_test.sh with ZORNIK_LOCALE set";
    struct TRow {
        const char* locale;
        const char* statusHint; // sleep 23:00, wake 07:45, both on 16 December 2026
        const char* dateShown;
    };
    const TRow rows[] = {
        {"ru_RU.UTF-8", "Сон-23:00 16.12.2026 Подъем-07:45 16.12.2026", "16.12.2026"},
        {"en_US.UTF-8", "Сон-11:00 PM 12/16/2026 Подъем-7:45 AM 12/16/2026", "12/16/2026"},
        {"en_GB.UTF-8", "Сон-23:00 16/12/2026 Подъем-07:45 16/12/2026", "16/12/2026"},
        {"de_DE.UTF-8", "Сон-23:00 16.12.2026 Подъем-07:45 16.12.2026", "16.12.2026"},
        {"ja_JP.UTF-8", "Сон-23:00 2026/12/16 Подъем-7:45: 2026/12/16", "2026/12/16"},
    };
    const TRow* row = nullptr;
    for (const TRow& r : rows)
        if (std::string(r.locale) == locale)
            row = &r;
    ASSERT_NE(row, nullptr) << locale << " is not in the table";

    TFormatSettingsScope scope(FormatSettingsFromLocale());
    clock = EncodeDate(2026, 12, 16) + EncodeTime(6, 0, 0, 0);
    Show("07:45:00\r\n23:00:00\r\n");
    SendMessageW(Of(form->CheckBox1), BM_CLICK, 0, 0);
    SendMessageW(Of(form->CheckBox2), BM_CLICK, 0, 0);
    EXPECT_EQ(view->Tooltips().TipOf(Of(form->Panel4)), row->statusHint);
    for (const TDateTimePicker* date : {form->DateTimePicker2, form->DateTimePicker4}) {
        wchar_t text[64] = {};
        GetWindowTextW(Of(date), text, 64);
        EXPECT_EQ(Narrow(text), row->dateShown) << date->Name();
    }
}

TEST_F(Win32FormViewTest, CloseRequestsSaveTheTimesOrAreRefused) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    const auto times = directory.Path() / "Times.dyx";
    std::filesystem::remove(times);
    // The system's end-of-session question saves and lets the session end.
    EXPECT_EQ(SendMessageW(Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_TRUE(std::filesystem::exists(times));
    // Cancelled by another program: the program runs on.
    SendMessageW(Window(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(App().Terminated());

    // A times file that cannot be written refuses both, with the error box.
    std::filesystem::remove(times);
    std::filesystem::create_directory(times);
    EXPECT_EQ(SendMessageW(Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    SendMessageW(Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(Window()));
    EXPECT_FALSE(App().Terminated());
    EXPECT_EQ(Desktop().ErrorBoxes().size(), 2u);

    // Alt+F4 or another program's WM_CLOSE: saved, hidden, and the program ends.
    std::filesystem::remove(times);
    SendMessageW(Window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_TRUE(App().Terminated());
    EXPECT_TRUE(std::filesystem::is_regular_file(times));
}

// The session ends: so does the program, whatever box may be open.
TEST_F(Win32FormViewTest, EndOfSessionEndsTheProgram) {
    SKIP_WITHOUT_WINDOWS();
    Show();
    EXPECT_EQ(SendMessageW(Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(Window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(App().Terminated());
}

// The hibernate button through its Win32 view, by what GetPwrCapabilities
// says: the request it makes, its tooltip, the window text that screen
// readers name it by, and where no sleep can be had, the box instead.
TEST_F(Win32FormViewTest, HibernateButtonTakesTheSleepTheSystemReports) {
    SKIP_WITHOUT_WINDOWS();
    const std::string hibernate = "SetSystemPowerState(suspend=0,force=1)";
    const std::string standby = "SetSystemPowerState(suspend=1,force=1)";
    struct Case {
        TSystemSleep system;
        const std::string* request; // nullptr: none, and a box
        const char* hint;
        const char* name;
        const char* why;
    };
    const char* const kHibernateHint = "2-Cпящий режим; Пр-Запуск плейлиста";
    const char* const kHibernateName = "Гибернация (двойной щелчок)";
    const char* const kStandbyHint = "2-Сон (ждущий режим); Пр-Запуск плейлиста";
    const char* const kStandbyName = "Сон, ждущий режим (двойной щелчок)";
    const char* const kNoneHint = "2-Сон недоступен: почему; Пр-Запуск плейлиста";
    const char* const kNoneName = "Сон недоступен (двойной щелчок: почему)";
    const char* const kModern = "современном режиме ожидания";
    const Case cases[] = {
        {{true, true, true, 2, false}, &hibernate, kHibernateHint, kHibernateName, nullptr},
        // Before Windows 10 the type is not said.
        {{true, true, true, 0, false}, &hibernate, kHibernateHint, kHibernateName, nullptr},
        // A reduced file serves fast start-up only.
        {{true, true, true, 1, false}, &standby, kStandbyHint, kStandbyName, nullptr},
        {{true, true, false, 0, false}, &standby, kStandbyHint, kStandbyName, nullptr},
        {{true, false, false, 0, false}, &standby, kStandbyHint, kStandbyName, nullptr},
        {{false, false, false, 0, false}, nullptr, kNoneHint, kNoneName, "нет ни сна"},
        {{false, true, true, 1, false}, nullptr, kNoneHint, kNoneName, "нет ни сна"},
        // Modern Standby: no S3 to ask for, and SetSuspendState cannot enter it.
        {{false, true, true, 2, true}, &hibernate, kHibernateHint, kHibernateName, nullptr},
        {{false, true, true, 1, true}, nullptr, kNoneHint, kNoneName, kModern},
        {{false, true, false, 0, true}, nullptr, kNoneHint, kNoneName, kModern},
        {{true, false, false, 0, true}, nullptr, kNoneHint, kNoneName, kModern},
    };
    TFakeSystemSleepPower system;
    TPowerBackendScope scope(system);
    Show();
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "S3 " << c.system.S3 << ", S4 " << c.system.S4 << ", hiberfile "
                     << c.system.HiberFile << ", type " << int(c.system.HiberFileType) << ", AoAc "
                     << c.system.AoAc);
        systemSleep = c.system;
        system.ClearCalls();
        DoubleClick(Of(form->Panel1));
        if (c.request) {
            EXPECT_THAT(system.Calls(),
                        testing::ElementsAre("EnableShutdownPrivilege", *c.request));
            EXPECT_EQ(Desktop().WarningBoxes().size(), boxes);
        } else {
            EXPECT_THAT(system.Calls(), testing::IsEmpty());
            const auto shown = Desktop().WarningBoxes();
            ASSERT_EQ(shown.size(), ++boxes);
            EXPECT_THAT(shown.back().Text,
                        testing::HasSubstr("Компьютер нельзя перевести в сон из программы."));
            EXPECT_THAT(shown.back().Text, testing::HasSubstr(c.why));
        }
        EXPECT_EQ(view->Tooltips().TipOf(Of(form->Panel1)), c.hint);
        wchar_t text[128] = {};
        GetWindowTextW(Of(form->Panel1), text, 128);
        EXPECT_EQ(Narrow(text), c.name);
    }
}

} // namespace
