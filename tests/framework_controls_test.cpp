#include "platform/framework/controls.h"
#include "tests/support/app_fixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ControlsTest : public AppTest {
protected:
    TForm form{nullptr};
};

TEST_F(ControlsTest, CheckedWriteRaisesOnClickInsideTheWriteOnlyOnChange) {
    TCheckBox box(&form);
    std::vector<std::string> log;
    box.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &box);
        log.push_back(box.Checked() ? "click:on" : "click:off");
    };
    log.push_back("before");
    box.SetChecked(true);
    log.push_back("after");
    box.SetChecked(true); // same state: nothing
    box.SetChecked(false);
    EXPECT_THAT(log, ElementsAre("before", "click:on", "after", "click:off"));
}

TEST_F(ControlsTest, CheckBoxUserClickFlipsOnlyWhenEnabled) {
    TCheckBox box(&form);
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    box.UserClick();
    EXPECT_TRUE(box.Checked());
    box.SetEnabled(false);
    box.UserClick();
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, AnExceptionInAUserEventBecomesTheErrorBox) {
    TCheckBox box(&form);
    box.OnClick = [](TObject*) { throw Exception("Click failed"); };
    box.UserClick();
    EXPECT_TRUE(box.Checked()); // the state changed before the handler ran
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 1u);
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Text, "Click failed.");
    // A write from code lets the exception reach the writer.
    EXPECT_THROW(box.SetChecked(false), Exception);
}

TEST_F(ControlsTest, PickerWritesFollowTheHalfTheyName) {
    TDateTimePicker picker(&form);
    const double start = 39731.3229166666642413; // 10 Oct 2008 07:45
    picker.SetDateTime(start);
    EXPECT_EQ(picker.Date(), start); // reads never cut a half off
    EXPECT_EQ(picker.Time(), start);

    picker.SetDate(40000.75);
    EXPECT_EQ(picker.DateTime(), 40000.0 + (start - 39731.0));
    picker.SetTime(12.25);
    EXPECT_EQ(picker.DateTime(), 40000.25);
    picker.SetDateTime(0.5);
    EXPECT_EQ(picker.DateTime(), 0.5);
}

TEST_F(ControlsTest, PickerOnChangeComesOnlyFromUserEdits) {
    TDateTimePicker timePicker(&form), datePicker(&form);
    timePicker.SetKind(dtkTime);
    datePicker.SetKind(dtkDate);
    int changes = 0;
    double seen = 0;
    auto onChange = [&](TObject* sender) {
        ++changes;
        seen = static_cast<TDateTimePicker*>(sender)->DateTime();
    };
    timePicker.OnChange = onChange;
    datePicker.OnChange = onChange;
    timePicker.SetDateTime(45000.5);
    timePicker.SetDate(45001.0);
    timePicker.SetTime(0.25);
    datePicker.SetDateTime(45000.5);
    EXPECT_EQ(changes, 0);

    timePicker.UserEdit(46000.75); // time replaced, date kept
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, 45001.75);
    datePicker.UserEdit(46000.75); // date replaced, time kept
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(seen, 46000.5);
}

class RecordingView : public TControlView {
public:
    std::vector<TControlProperty> changes;
    int destroyed = 0;
    void Changed(TControl&, TControlProperty what) override { changes.push_back(what); }
    void ControlDestroying(TControl&) override { ++destroyed; }
};

TEST_F(ControlsTest, ViewsHearOfEachChangeOnceAndOfDestruction) {
    RecordingView view;
    {
        TPanel panel(&form);
        panel.AddView(&view);
        panel.SetCaption("д");
        panel.SetCaption("д");
        panel.SetBounds(0, -1, 20, 20);
        panel.SetTop(5);
        panel.SetColor(clRed);
        EXPECT_THAT(view.changes, ElementsAre(TControlProperty::Caption, TControlProperty::Bounds,
                                              TControlProperty::Bounds, TControlProperty::Color));
    }
    EXPECT_EQ(view.destroyed, 1);
}

TEST_F(ControlsTest, ChildrenTakeTheParentFontUntilGivenTheirOwn) {
    TCheckBox box(&form);
    TPanel panel(&form);
    panel.SetFont({"Comic Sans MS", -16, clTeal, false, SYMBOL_CHARSET});
    box.SetParent(&form);
    panel.SetParent(&form);
    TFont windowFont{"Comic Sans MS", -13, clWindowText, false, RUSSIAN_CHARSET};
    form.SetFont(windowFont);
    EXPECT_EQ(box.Font(), windowFont);
    EXPECT_EQ(panel.Font().Color, clTeal);
}

TEST_F(ControlsTest, TabListSkipsPanelsAndFollowsTabOrder) {
    TDateTimePicker a(&form);
    TPanel p(&form);
    TCheckBox b(&form);
    for (auto* c : std::vector<TControl*>{&a, &p, &b})
        c->SetParent(&form);
    a.SetTabOrder(1);
    b.SetTabOrder(0);
    p.SetTabOrder(2);
    EXPECT_THAT(form.TabList(), ElementsAre(&b, &a));
}

TEST_F(ControlsTest, PanelGesturesDispatchWithTheirArguments) {
    TPanel panel(&form);
    std::vector<std::string> log;
    panel.OnClick = [&](TObject*) { log.push_back("click"); };
    panel.OnDblClick = [&](TObject*) { log.push_back("dbl"); };
    panel.OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    panel.OnContextPopup = [&](TObject*, TPoint pos, bool& handled) {
        log.push_back("popup " + std::to_string(pos.X) + " " + (handled ? "t" : "f"));
        throw Exception("Boom");
    };
    panel.UserClick();
    panel.UserDblClick();
    panel.UserMouseMove(0, 3, 4);
    EXPECT_FALSE(panel.UserContextPopup({7, 8}));
    EXPECT_THAT(log, ElementsAre("click", "dbl", "move 3,4", "popup 7 f"));
    EXPECT_EQ(Desktop().ErrorBoxes().size(), 1u);
    panel.SetEnabled(false);
    panel.UserClick();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ControlsTest, OwnerFreesItsComponentsAndChildrenLeaveTheParent) {
    struct Probe : TComponent {
        int* freed;
        Probe(TComponent* owner, int* f) : TComponent(owner), freed(f) {}
        ~Probe() override { ++*freed; }
    };
    int freed = 0;
    {
        TForm owner(nullptr);
        new Probe(&owner, &freed);
        auto* panel = new TPanel(&owner);
        panel->SetParent(&owner);
        new Probe(&owner, &freed);
        auto* gone = new TCheckBox(&owner);
        gone->SetParent(&owner);
        delete gone;
        EXPECT_THAT(owner.Controls(), ElementsAre(panel));
    }
    EXPECT_EQ(freed, 2);
}

TEST_F(ControlsTest, FormCloseAsksOnCloseQueryAndAFailureRefusesTheClose) {
    auto main = std::make_unique<TForm>(nullptr);
    EXPECT_EQ(App().MainForm(), &form); // the first form created
    bool fail = true;
    form.OnCloseQuery = [&](TObject*, bool& canClose) {
        EXPECT_TRUE(canClose);
        if (fail)
            throw EInOutError(5);
    };
    form.Show();
    EXPECT_FALSE(form.Close());
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(App().Terminated());
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 1u);
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Text, "File access denied.");

    main->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    EXPECT_FALSE(main->Close());

    fail = false;
    EXPECT_TRUE(form.Close());
    EXPECT_FALSE(form.Visible());
    EXPECT_TRUE(App().Terminated());
}

TEST_F(ControlsTest, TimerTicksThroughTheLoopAndStopsWhenDisabledOrFreed) {
    auto* timer = new TTimer(&form);
    timer->SetInterval(5);
    EXPECT_FALSE(timer->Running()); // no handler yet
    int ticks = 0;
    timer->SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, timer);
        ++ticks;
        if (ticks == 2)
            throw Exception("Tick failed");
    });
    EXPECT_TRUE(timer->Running());
    EXPECT_TRUE(Loop().RunUntil([&] { return ticks >= 3; }, 10000));
    EXPECT_EQ(Desktop().ErrorBoxes().size(), 1u); // and it went on ticking
    timer->SetEnabled(false);
    int seen = ticks;
    Loop().RunFor(30);
    EXPECT_EQ(ticks, seen);
    timer->SetEnabled(true);
    EXPECT_TRUE(Loop().RunUntil([&] { return ticks > seen; }, 10000));
    // Once the program is told to end, no tick acts any more.
    App().Terminate();
    seen = ticks;
    Loop().RunFor(30);
    EXPECT_EQ(ticks, seen);
    delete timer;
    EXPECT_EQ(Loop().ActiveTimers(), 0u);
}

TEST_F(ControlsTest, TimerIntervalDefaultsToASecondAndStartsEnabled) {
    TTimer timer(&form);
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_TRUE(timer.Enabled());
}

TEST_F(ControlsTest, DefaultPositionPutsAPopUpAtTheTopLeftWhenLoaded) {
    form.BeginLoading();
    form.SetBounds(193, 667, 215, 38);
    form.SetPosition(poDefault);
    form.EndReading();
    form.Loaded();
    EXPECT_EQ(form.BoundsRect(), (TRect{0, 0, 215, 38}));
}

} // namespace
