#include "main_window/form_resource.h"
#include "main_window/main_form.h"
#include "platform/runtime/calendar.h"
#include "platform/runtime/language.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Panel4's glyphs, spelt by code point: "е" U+0435 expanded, "д" U+0434
// collapsed.
const std::string kExpanded = "\xD0\xB5";
const std::string kCollapsed = "\xD0\xB4";

struct Presentation {
    int width, height, top;
    std::string caption;
    bool alphaBlend;
};

Presentation Of(TForm1& f) {
    return {f.Width(), f.Height(), f.Top(), f.Panel4->Caption(), f.AlphaBlend()};
}

MATCHER_P5(IsPresentation, width, height, top, caption, alphaBlend, "") {
    return arg.width == width && arg.height == height && arg.top == top && arg.caption == caption &&
           arg.alphaBlend == alphaBlend;
}

auto Collapsed(int h = 768) {
    return IsPresentation(18, 18, h - 48, kCollapsed, true);
}
auto Expanded(int h = 768) {
    return IsPresentation(214, 40, h - 70, kExpanded, false);
}
auto Hidden(int h = 768) {
    return IsPresentation(18, 18, h - 32, kCollapsed, true);
}

class StartupTest : public Form1Test {
protected:
    StartupTest() { clock = EncodeDate(2030, 3, 15) + EncodeTime(12, 0, 0, 0); }
};

TEST_F(StartupTest, StartsDockedCollapsedWithNoPickerHandlerRun) {
    const auto workersBefore = TWaitTimerThread::StartedCount();
    TForm1& f = Start();
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
    EXPECT_EQ(Form1, &f);
    EXPECT_EQ(App().MainForm(), &f);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.Left(), 0);
    EXPECT_THAT(Of(f), Collapsed());
    EXPECT_EQ(f.CheckBox1->Hint(), "Задайте время/дату пробуждения и поставьте галочку");
    EXPECT_EQ(f.CheckBox2->Hint(), "Задайте время/дату засыпания и поставьте галочку");
    EXPECT_EQ(f.Panel4->Hint(), "Свернуть; Пр-Спрятать");

    // The date pickers hold the start moment, the time pickers the file's
    // times on day 0: nothing has joined them.
    EXPECT_EQ(f.DateTimePicker2->DateTime(), clock);
    EXPECT_EQ(f.DateTimePicker4->DateTime(), clock);
    EXPECT_EQ(f.DateTimePicker1->DateTime(), EncodeTime(7, 45, 0, 0));
    EXPECT_EQ(f.DateTimePicker3->DateTime(), EncodeTime(23, 30, 0, 0));
    for (TCheckBox* box : {f.CheckBox1, f.CheckBox2}) {
        EXPECT_TRUE(box->Enabled());
        EXPECT_FALSE(box->Checked());
    }

    // The scheduler keeps its stored moment; only Loaded started a worker.
    EXPECT_EQ(TWaitTimerThread::StartedCount(), workersBefore + 1);
    EXPECT_TRUE(f.pwrAPMScheduler1->Enabled());
    EXPECT_FALSE(f.pwrAPMScheduler1->SuspendOptions()->Enabled());
    EXPECT_EQ(f.pwrAPMScheduler1->WakeUpOptions()->Date(), 39366.0);
    EXPECT_NEAR(f.pwrAPMScheduler1->WakeUpOptions()->Time(), 0.3229166666642413, 1e-12);
    EXPECT_EQ(f.pwrShutdown1->ActionType, aatShutdown);
    EXPECT_TRUE(f.pwrShutdown1->Force);
    EXPECT_TRUE(f.Timer1->Running());
    EXPECT_EQ(f.Timer1->Interval(), 1000u);
    EXPECT_THAT(power.power.Calls(), IsEmpty());
}

TEST_F(StartupTest, DockedTopFollowsThePrimaryScreen) {
    Desktop().SetPrimaryScreenHeight(1080);
    TForm1& f = Start();
    EXPECT_EQ(f.Top(), 1032);
}

// An English-speaking user finds the program as "Zornik"; a Russian-speaking
// one as "Зорник".
TEST_F(StartupTest, TheNameFollowsTheUserLanguage) {
    UserLanguage() = TLanguage::English;
    TForm1& f = Start();
    EXPECT_EQ(f.Caption(), "Zornik - 2008");
    f.CheckBox1->UserClick();
    f.CheckBox1->UserClick();
    EXPECT_EQ(f.Panel4->Hint(), "Zornik-2008");
    UserLanguage() = TLanguage::Russian;
}

TEST_F(StartupTest, WindowAndControlsCarryTheStoredSettings) {
    TForm1& f = Start();
    EXPECT_EQ(f.Caption(), "Зорник - 2008");
    EXPECT_EQ(f.BorderStyle(), bsNone);
    EXPECT_EQ(f.BorderIcons(), 0u);
    EXPECT_EQ(f.FormStyle(), fsStayOnTop);
    EXPECT_EQ(f.AlphaBlendValue(), 150);
    EXPECT_TRUE(f.ShowHint());
    EXPECT_FALSE(f.HorzScrollBarVisible());
    EXPECT_FALSE(f.VertScrollBarVisible());
    EXPECT_EQ(f.Color(), clBtnFace);
    EXPECT_EQ(f.Font(), (TFont{"Comic Sans MS", -13, clWindowText, false, RUSSIAN_CHARSET}));

    // Creation order, which is also the stacking order.
    EXPECT_THAT(f.Controls(), ElementsAre(f.DateTimePicker1, f.CheckBox1, f.CheckBox2, f.Panel1,
                                          f.Panel2, f.Panel3, f.DateTimePicker3, f.DateTimePicker2,
                                          f.DateTimePicker4, f.Panel4));
    EXPECT_THAT(f.TabList(), ElementsAre(f.DateTimePicker1, f.DateTimePicker2, f.CheckBox1,
                                         f.CheckBox2, f.DateTimePicker3, f.DateTimePicker4));

    EXPECT_EQ(f.Panel1->Caption(), "Z");
    EXPECT_EQ(f.Panel2->Caption(), "\xD0\xA6"); // U+0426, code 0xD6
    EXPECT_EQ(f.Panel3->Caption(), "\xD1\x8D"); // U+044D, code 0xFD
    EXPECT_EQ(f.Panel1->Hint(),
              "2-C\xD0\xBF\xD1\x8F\xD1\x89\xD0\xB8\xD0\xB9 режим; Пр-Запуск плейлиста");
    EXPECT_EQ(f.Panel2->Hint(), "2-Завершить сеанс");
    EXPECT_EQ(f.Panel3->Hint(), "2-Выключить ПК");
    EXPECT_EQ(f.Panel3->Font(), (TFont{"Comic Sans MS", -24, clRed, false, SYMBOL_CHARSET}));
    EXPECT_EQ(f.Panel2->BoundsRect(), (TRect{0, 20, 20, 20}));
    EXPECT_EQ(f.CheckBox2->Color(), clYellow);
    EXPECT_EQ(f.CheckBox2->Font().Color, clRed);
    EXPECT_EQ(f.DateTimePicker4->Kind(), dtkDate);
    // No format of its own: the user's short date, as the hints write it.
    EXPECT_EQ(f.DateTimePicker4->Format(), "");
    EXPECT_EQ(f.DateTimePicker4->DisplayFormat(), "dd'.'MM'.'yyyy");
    EXPECT_EQ(f.DateTimePicker3->Kind(), dtkTime);
    EXPECT_EQ(f.DateTimePicker3->Format(), "HH:mm");
    EXPECT_TRUE(f.DateTimePicker3->Font().Bold);
    EXPECT_EQ(f.DateTimePicker3->Hint(), "Время засыпания");
}

TEST_F(StartupTest, WithoutTheTimesFileTheErrorBoxComesFirstThenTheWindowAsLoaded) {
    std::vector<std::string> log;
    Desktop().OnEvent = [&](const std::string& e) {
        log.push_back(e + (Form1 && Form1->Visible() ? " (window shown)" : ""));
    };
    TForm1& f = Start(nullptr);
    log.push_back(f.Visible() ? "shown" : "hidden");
    EXPECT_THAT(log, ElementsAre("error:File not found.", "shown"));
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 1u);
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Caption, "Зорник");

    EXPECT_EQ(f.BoundsRect(), (TRect{0, 0, 215, 38}));
    EXPECT_EQ(f.Panel4->Caption(), kExpanded);
    EXPECT_TRUE(f.AlphaBlend());
    EXPECT_EQ(f.CheckBox1->Hint(), "");
    EXPECT_EQ(f.DateTimePicker2->DateTime(), clock);
    EXPECT_EQ(f.DateTimePicker1->DateTime(), 39731.32291666666); // stored 07:45
    EXPECT_EQ(f.DateTimePicker3->DateTime(), 39731.37152777778); // stored 08:55

    // The first click collapses and docks it.
    f.Panel4->UserClick();
    EXPECT_THAT(Of(f), Collapsed());
    EXPECT_EQ(f.Left(), 0);
}

TEST_F(StartupTest, WhenOnlyTheSecondLineFailsTheWakeTimeIsTaken) {
    TForm1& f = Start("7:45:00\r\n");
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 1u);
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Text, "'' is not a valid time.");
    EXPECT_EQ(f.DateTimePicker1->DateTime(), EncodeTime(7, 45, 0, 0));
    EXPECT_EQ(f.DateTimePicker3->DateTime(), 39731.37152777778);
    EXPECT_EQ(f.Top(), 0);
}

// ---- presentations on a 768-pixel screen ----

class PresentationTest : public StartupTest {
protected:
    TForm1& f = Start();
    void Click() { f.Panel4->UserClick(); }
    void RightClick() { EXPECT_FALSE(f.Panel4->UserContextPopup({5, 17})); }
    void Hover() { f.Panel4->UserMouseMove(0, 3, 3); }
};

TEST_F(PresentationTest, ClickTogglesCollapsedAndExpanded) {
    Click();
    EXPECT_THAT(Of(f), Expanded());
    Click();
    EXPECT_THAT(Of(f), Collapsed());
    EXPECT_EQ(f.Left(), 0);
}

TEST_F(PresentationTest, RightClickHidesFromAnyPresentation) {
    RightClick();
    EXPECT_THAT(Of(f), Hidden());
    Click();
    EXPECT_THAT(Of(f), Expanded());
    RightClick();
    EXPECT_THAT(Of(f), Hidden());
}

TEST_F(PresentationTest, HoverExpandsOnlyTheHiddenButton) {
    Hover();
    EXPECT_THAT(Of(f), Collapsed());
    Click();
    Hover();
    EXPECT_THAT(Of(f), Expanded());
    RightClick();
    Hover();
    EXPECT_THAT(Of(f), Expanded());
}

TEST_F(PresentationTest, CountdownDigitsMakeAClickExpandEvenWhenExpanded) {
    Click();
    f.Panel4->SetCaption("7");
    Click();
    EXPECT_THAT(Of(f), Expanded());
    Click();
    EXPECT_THAT(Of(f), Collapsed());
}

TEST_F(PresentationTest, TheScreenHeightIsReadAtEachUse) {
    Desktop().SetPrimaryScreenHeight(1024);
    Click();
    EXPECT_THAT(Of(f), Expanded(1024));
    RightClick();
    EXPECT_THAT(Of(f), Hidden(1024));
    Desktop().SetPrimaryScreenHeight(900);
    Hover(); // 992 > 852: still counts as hidden
    EXPECT_THAT(Of(f), Expanded(900));
}

class BoundsLog : public TControlView {
public:
    std::vector<TRect> bounds;
    void Changed(TControl& c, TControlProperty what) override {
        if (what == TControlProperty::Bounds)
            bounds.push_back(c.BoundsRect());
    }
};

TEST_F(PresentationTest, TheWindowPassesThroughTheIntermediateBounds) {
    BoundsLog log;
    f.AddView(&log);
    Click();
    RightClick();
    f.RemoveView(&log);
    EXPECT_THAT(log.bounds,
                ElementsAre(TRect{0, 720, 214, 18}, TRect{0, 720, 214, 40}, TRect{0, 698, 214, 40},
                            TRect{0, 698, 18, 40}, TRect{0, 698, 18, 18}, TRect{0, 720, 18, 18},
                            TRect{0, 736, 18, 18}));
}

// ---- closing ----

TEST_F(StartupTest, CloseWritesBothTimesAndEndsTheProgram) {
    TForm1& f = Start("7:45:30\n17:45:00\n");
    EXPECT_TRUE(f.Close());
    EXPECT_THAT(Desktop().ErrorBoxes(), IsEmpty());
    EXPECT_EQ(ReadFileBytes(directory.Path() / "Times.dyx"), "7:45:30\r\n17:45:00\r\n");
    EXPECT_TRUE(App().Terminated());
}

TEST_F(StartupTest, AFailedWriteRefusesTheCloseAndShowsTheError) {
    TForm1& f = Start(nullptr); // a failed start; the close does not read
    std::filesystem::create_directory(directory.Path() / "Times.dyx");
    EXPECT_FALSE(f.Close());
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 2u);
    EXPECT_EQ(Desktop().ErrorBoxes()[1].Caption, "Зорник");
    EXPECT_TRUE(f.Visible());
    EXPECT_FALSE(App().Terminated());

    std::filesystem::remove(directory.Path() / "Times.dyx");
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(ReadFileBytes(directory.Path() / "Times.dyx"), "7:45:00\r\n8:55:00\r\n");
}

TEST_F(StartupTest, DestroyingTheWindowFreesEveryComponentAndStopsTheTimer) {
    Start();
    // Timer1, and the one question of whether the machine can hibernate,
    // asked once the window is up: a window gone first never asks it.
    EXPECT_EQ(Loop().ActiveTimers(), 2u);
    form.reset();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Loop().ActiveTimers(), 0u);
}

} // namespace
