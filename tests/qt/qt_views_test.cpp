// The Qt views of the control models, on the offscreen platform: what the
// window and each control show, and how user input reaches the models.

#include "platform/framework/controls.h"
#include "platform/qt/qt_check_box_view.h"
#include "platform/qt/qt_double_clicks.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_panel_view.h"
#include "platform/qt/qt_picker_view.h"
#include "platform/runtime/calendar.h"
#include "tests/qt/qt_app.h"
#include "tests/support/app_fixture.h"

#include <gmock/gmock.h>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <set>

using testing::ElementsAre;

namespace {

// A small form in the shape of the program's window: two pickers, a check
// box and two panels, with their own tab orders.
class QtViewsTest : public AppTest {
protected:
    QtViewsTest() {
        QtApp();
        form.SetBorderStyle(bsNone);
        form.SetFormStyle(fsStayOnTop);
        form.SetAlphaBlendValue(150);
        form.SetAlphaBlend(true);
        form.SetShowHint(true);
        form.SetCaption("Зорник - 2008");
        form.SetBounds(193, 667, 215, 38);
        for (TControl* c : std::initializer_list<TControl*>{&time, &box, &panel, &date, &status})
            c->SetParent(&form);
        time.SetKind(dtkTime);
        time.SetFormat("HH:mm");
        time.SetBounds(54, -2, 65, 27);
        time.SetTabOrder(0);
        time.SetTabStop(true);
        time.SetHint("Время пробуждения");
        time.SetDateTime(EncodeDate(2008, 10, 10) + EncodeTime(7, 45, 0, 0));
        date.SetKind(dtkDate);
        date.SetFormat("dd.MM.yyyy");
        date.SetTabOrder(1);
        date.SetTabStop(true);
        date.SetDateTime(EncodeDate(2008, 10, 10) + EncodeTime(7, 45, 0, 0));
        box.SetTabOrder(2);
        box.SetTabStop(true);
        box.SetColor(clYellow);
        panel.SetTabOrder(3);
        panel.SetCaption("Z");
        status.SetTabOrder(4);
        status.SetBounds(0, -1, 20, 20);
        TFont symbol;
        symbol.Name = "Comic Sans MS";
        symbol.Height = -13;
        symbol.Charset = SYMBOL_CHARSET;
        status.SetFont(symbol);
        panel.SetFont(symbol);
        status.SetCaption("д");
        time.OnChange = [this](TObject*) { events.push_back("time change"); };
        date.OnChange = [this](TObject*) { events.push_back("date change"); };
        box.OnClick = [this](TObject*) { events.push_back("box click"); };
        status.OnClick = [this](TObject*) { events.push_back("click"); };
        status.OnDblClick = [this](TObject*) { events.push_back("dblclick"); };
        status.OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
            events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        };
        status.OnContextPopup = [this](TObject*, TPoint, bool&) { events.push_back("popup"); };
    }

    template <class V> V& View(const TControl& c) { return *dynamic_cast<V*>(view->ViewOf(&c)); }

    void Mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint pos = {5, 5},
               quint64 timestamp = 0) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, pos, w.mapToGlobal(pos), button, held, Qt::NoModifier);
        e.setTimestamp(timestamp);
        QApplication::sendEvent(&w, &e);
    }

    TForm form{nullptr};
    TDateTimePicker time{&form}, date{&form};
    TCheckBox box{&form};
    TPanel panel{&form}, status{&form};
    std::vector<std::string> events;
    std::unique_ptr<TQtFormView> view;
};

TEST_F(QtViewsTest, WindowIsAFramelessStayOnTopToolWindowWithTheModelsBoundsAndOpacity) {
    form.Show();
    view = std::make_unique<TQtFormView>(form);
    const Qt::WindowFlags flags = view->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QString("Зорник - 2008"));
    EXPECT_EQ(view->geometry(), QRect(193, 667, 215, 38));
    EXPECT_DOUBLE_EQ(view->windowOpacity(), 150 / 255.0);
    EXPECT_NE(form.Handle(), 0u);

    // Each later write is mirrored at once, as the presentations need.
    form.SetWidth(214);
    form.SetHeight(40);
    form.SetTop(728);
    form.SetAlphaBlend(false);
    EXPECT_EQ(view->geometry(), QRect(193, 728, 214, 40));
    EXPECT_DOUBLE_EQ(view->windowOpacity(), 1.0);
    form.SetAlphaBlend(true);
    EXPECT_DOUBLE_EQ(view->windowOpacity(), 150 / 255.0);
    form.Hide();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(QtViewsTest, ControlsSitAtTheirBoundsWithHintsAndTabOrderSkippingPanels) {
    view = std::make_unique<TQtFormView>(form);
    EXPECT_EQ(View<QWidget>(time).geometry(), QRect(54, -2, 65, 27));
    EXPECT_EQ(View<QWidget>(status).geometry(), QRect(0, -1, 20, 20));
    EXPECT_EQ(View<QWidget>(time).toolTip(), QString("Время пробуждения"));
    form.SetShowHint(false);
    EXPECT_EQ(View<QWidget>(time).toolTip(), QString());
    form.SetShowHint(true);
    box.SetHint("Задайте время");
    EXPECT_EQ(View<QWidget>(box).toolTip(), QString("Задайте время"));

    EXPECT_EQ(View<QWidget>(panel).focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(View<QWidget>(status).focusPolicy(), Qt::NoFocus);
    // Tab visits the pickers and the box in tab order, never a panel.
    const std::set<QWidget*> controls{view->ViewOf(&time), view->ViewOf(&date), view->ViewOf(&box),
                                      view->ViewOf(&panel), view->ViewOf(&status)};
    std::vector<QWidget*> chain;
    QWidget* w = view->ViewOf(&time);
    do {
        if (controls.count(w) && (w->focusPolicy() & Qt::TabFocus))
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != view->ViewOf(&time) && chain.size() < 10);
    EXPECT_THAT(chain, ElementsAre(view->ViewOf(&time), view->ViewOf(&date), view->ViewOf(&box)));
    // Later controls lie above earlier ones.
    EXPECT_EQ(view->childAt(5, 5), view->ViewOf(&status));
}

TEST_F(QtViewsTest, PickersShowTheirHalfAndReportOnlyUserEditsAsChanges) {
    view = std::make_unique<TQtFormView>(form);
    auto& timeEdit = View<TQtPickerView>(time);
    auto& dateEdit = View<TQtPickerView>(date);
    EXPECT_EQ(timeEdit.displayFormat(), QString("HH:mm"));
    EXPECT_FALSE(timeEdit.calendarPopup());
    EXPECT_EQ(timeEdit.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    EXPECT_EQ(timeEdit.text(), QString("07:45"));
    EXPECT_EQ(dateEdit.displayFormat(), QString("dd.MM.yyyy"));
    EXPECT_TRUE(dateEdit.calendarPopup());
    EXPECT_EQ(dateEdit.text(), QString("10.10.2008"));

    // A write from code shows the new value and raises nothing.
    time.SetDateTime(EncodeTime(23, 30, 0, 0));
    date.SetDateTime(EncodeDate(2026, 12, 15) + EncodeTime(12, 0, 0, 0));
    EXPECT_EQ(timeEdit.text(), QString("23:30"));
    EXPECT_EQ(dateEdit.text(), QString("15.12.2026"));
    EXPECT_TRUE(events.empty());

    // An edit in the control (a spin button step on the hours) replaces the
    // model's time half and keeps its date half.
    time.SetDateTime(EncodeDate(2008, 10, 10) + EncodeTime(7, 45, 0, 0));
    timeEdit.setCurrentSection(QDateTimeEdit::HourSection);
    timeEdit.stepBy(1);
    EXPECT_THAT(events, ElementsAre("time change"));
    EXPECT_EQ(time.DateTime(), EncodeDate(2008, 10, 10) + EncodeTime(8, 45, 0, 0));
    dateEdit.setDate(QDate(2026, 12, 31));
    EXPECT_THAT(events, ElementsAre("time change", "date change"));
    EXPECT_EQ(date.DateTime(), EncodeDate(2026, 12, 31) + EncodeTime(12, 0, 0, 0));
}

// Typing after a click, as in Windows' own picker: the click selects the
// part under the pointer and the digits replace it; each change reaches the
// model as the arrows' do.
TEST_F(QtViewsTest, AClickSelectsThePartUnderThePointerAndTypedDigitsReplaceIt) {
    struct Case {
        bool Time;
        int Character;     // index of a character of the part clicked
        const char* Typed; // digits; '>': the field loses the keyboard (Tab)
        TDateTime Expected;
    };
    const TDateTime day = EncodeDate(2008, 10, 10);
    const Case cases[] = {
        {true, 1, "09", day + EncodeTime(9, 45, 0, 0)},
        {true, 0, "1>", day + EncodeTime(1, 45, 0, 0)}, // one digit, then on
        {true, 4, "30", day + EncodeTime(7, 30, 0, 0)},
        {true, 3, "5>", day + EncodeTime(7, 5, 0, 0)},
        {true, 1, "2359", day + EncodeTime(23, 59, 0, 0)}, // on into the minutes
        {false, 0, "25", EncodeDate(2008, 10, 25) + EncodeTime(7, 45, 0, 0)},
        {false, 4, "03", EncodeDate(2008, 3, 10) + EncodeTime(7, 45, 0, 0)},
        {false, 8, "2027", EncodeDate(2027, 10, 10) + EncodeTime(7, 45, 0, 0)},
    };
    date.SetBounds(116, -2, 102, 27);
    view = std::make_unique<TQtFormView>(form);
    form.Show();
    QApplication::setActiveWindow(view.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Time ? "time " : "date ") + std::to_string(c.Character) + " " +
                     c.Typed);
        TDateTimePicker& model = c.Time ? time : date;
        time.SetDateTime(day + EncodeTime(7, 45, 0, 0));
        date.SetDateTime(day + EncodeTime(7, 45, 0, 0));
        events.clear();
        auto& edit = View<TQtPickerView>(model);
        QLineEdit& text = *edit.findChild<QLineEdit*>();
        // A point inside the character: just right of where the cursor
        // would stand before it.
        QPoint at(0, text.height() / 2);
        while (at.x() < text.width() && text.cursorPositionAt(at) <= c.Character)
            at.rx() += 1;
        at.rx() -= 2;
        text.setCursorPosition(text.text().size());
        // The click gives the field the keyboard, as the user's first click does.
        view->ViewOf(&box)->setFocus();
        Mouse(text, QEvent::MouseButtonPress, Qt::LeftButton, at);
        Mouse(text, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        QCoreApplication::processEvents();
        for (const char* k = c.Typed; *k; ++k) {
            if (*k == '>') {
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(&edit, &out);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (*k - '0'), Qt::NoModifier,
                            QString(QChar(*k)));
            QApplication::sendEvent(&edit, &press);
        }
        EXPECT_EQ(model.DateTime(), c.Expected);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), c.Time ? "time change" : "date change");
    }
}

// Leaving a field without typing changes nothing, not even the seconds and
// milliseconds its text does not show: a click on the switch after one on
// the time must not move the alarm.
TEST_F(QtViewsTest, AFieldLeftWithoutTypingKeepsItsValueToTheMillisecond) {
    const TDateTime value = EncodeDate(2008, 10, 10) + EncodeTime(7, 45, 30, 250);
    view = std::make_unique<TQtFormView>(form);
    form.Show();
    QApplication::setActiveWindow(view.get());
    time.SetDateTime(value);
    events.clear();
    auto& edit = View<TQtPickerView>(time);
    QLineEdit& text = *edit.findChild<QLineEdit*>();
    const QPoint at(text.width() / 4, text.height() / 2);
    Mouse(text, QEvent::MouseButtonPress, Qt::LeftButton, at);
    Mouse(text, QEvent::MouseButtonRelease, Qt::LeftButton, at);
    QCoreApplication::processEvents();
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(time.DateTime(), value);
    EXPECT_TRUE(events.empty());
}

TEST_F(QtViewsTest, CheckBoxClickGoesThroughTheModelAndShowsItsState) {
    view = std::make_unique<TQtFormView>(form);
    auto& check = View<TQtCheckBoxView>(box);
    EXPECT_TRUE(check.text().isEmpty());
    EXPECT_EQ(check.palette().color(QPalette::Window), QColor(Qt::yellow));
    check.click();
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(check.isChecked());
    EXPECT_THAT(events, ElementsAre("box click"));
    box.SetChecked(false); // from code: the model raises its click, the box follows
    EXPECT_FALSE(check.isChecked());
    box.SetEnabled(false);
    EXPECT_FALSE(check.isEnabled());
}

TEST_F(QtViewsTest, PanelMouseGesturesReachTheModelAsVclOrdersThem) {
    view = std::make_unique<TQtFormView>(form);
    QWidget& w = View<QWidget>(status);
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_THAT(events, ElementsAre("click"));
    // A double click: a click on the first release, the double click on the
    // second press, nothing on the second release.
    events.clear();
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_THAT(events, ElementsAre("click", "dblclick"));
    events.clear();
    // A release outside the panel is no click; a right button is none either.
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 40});
    Mouse(w, QEvent::MouseButtonPress, Qt::RightButton);
    Mouse(w, QEvent::MouseButtonRelease, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, {3, 4});
    QApplication::sendEvent(&w, &menu);
    Mouse(w, QEvent::MouseMove, Qt::NoButton, {7, 8});
    EXPECT_THAT(events, ElementsAre("popup", "move 7,8"));
    EXPECT_TRUE(w.hasMouseTracking());
}

TEST_F(QtViewsTest, ADoubleClickReachesOnlyTheControlThatGotItsFirstPress) {
    panel.SetBounds(20, -1, 20, 20);
    view = std::make_unique<TQtFormView>(form);
    QWidget& s = View<QWidget>(status);
    QWidget& p = View<QWidget>(panel);
    panel.OnClick = [this](TObject*) { events.push_back("panel click"); };
    panel.OnDblClick = [this](TObject*) { events.push_back("panel dblclick"); };
    // The window changed between the presses: the second lands on another
    // panel, for which it is an ordinary press, and its release a click.
    Mouse(s, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5}, 1000);
    Mouse(s, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5}, 1050);
    Mouse(p, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5}, 1100);
    Mouse(p, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5}, 1150);
    EXPECT_THAT(events, ElementsAre("click", "panel click"));
    // The form's own ground is a control of its own as well.
    events.clear();
    Mouse(*view, QEvent::MouseButtonPress, Qt::LeftButton, {150, 30}, 2000);
    Mouse(*view, QEvent::MouseButtonRelease, Qt::LeftButton, {150, 30}, 2050);
    Mouse(s, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5}, 2100);
    Mouse(s, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5}, 2150);
    EXPECT_THAT(events, ElementsAre("click"));
    // Both presses on one panel: its double click.
    events.clear();
    Mouse(p, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5}, 3000);
    Mouse(p, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5}, 3050);
    Mouse(p, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5}, 3100);
    Mouse(p, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5}, 3150);
    EXPECT_THAT(events, ElementsAre("panel click", "panel dblclick"));

    // What counts as one control: a picker with its inner edit field, each
    // panel, the form; a widget of no control stands for itself.
    auto& picker = View<QWidget>(time);
    QWidget* field = picker.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QWidget loose;
    const std::pair<QWidget*, QWidget*> table[] = {
        {field, &picker}, {&picker, &picker}, {&s, &s}, {view.get(), view.get()}, {&loose, &loose},
    };
    for (const auto& [widget, control] : table)
        EXPECT_EQ(ControlOfWidget(widget), control) << widget->metaObject()->className();
}

TEST_F(QtViewsTest, PanelsShowThePictogramOfTheirCaptionCodeOrTheTextItself) {
    view = std::make_unique<TQtFormView>(form);
    auto& p = View<TQtPanelView>(status);
    const std::pair<const char*, TPictogram> table[] = {
        {"д", TPictogram::Expand}, {"е", TPictogram::Collapse}, {"Z", TPictogram::Moon},
        {"Ц", TPictogram::LogOff}, {"э", TPictogram::PowerOff}, {"9", TPictogram::Text},
        {"0", TPictogram::Text},   {"дд", TPictogram::Text},
    };
    for (const auto& [caption, pictogram] : table) {
        status.SetCaption(caption);
        EXPECT_EQ(p.Pictogram(), pictogram) << caption;
        EXPECT_EQ(status.Caption(), caption);
    }
    // Without a symbol font the caption is plain text.
    status.SetFont(TFont{});
    status.SetCaption("д");
    EXPECT_EQ(p.Pictogram(), TPictogram::Text);
    EXPECT_EQ(View<QFrame>(panel).frameShadow(), QFrame::Raised);
    // Painting each kind must work on any font set.
    for (const auto& [caption, pictogram] : table) {
        status.SetCaption(caption);
        EXPECT_FALSE(p.grab().isNull());
    }
}

TEST_F(QtViewsTest, CloseRequestAsksTheModelWhichMayRefuse) {
    form.Show();
    view = std::make_unique<TQtFormView>(form);
    int queries = 0;
    bool fail = true;
    form.OnCloseQuery = [&](TObject*, bool&) {
        ++queries;
        if (fail)
            throw EInOutError(5);
    };
    EXPECT_FALSE(view->close());
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(view->isVisible());
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 1u);
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Text, "File access denied.");
    fail = false;
    view->close();
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(form.Visible());
}

TEST_F(QtViewsTest, ViewsOutliveTheirModelsSafely) {
    auto owned = std::make_unique<TForm>(nullptr);
    auto* p = new TPanel(owned.get());
    p->SetParent(owned.get());
    p->SetBounds(0, 0, 20, 20);
    auto v = std::make_unique<TQtFormView>(*owned);
    QWidget* pv = v->ViewOf(p);
    owned.reset();
    EXPECT_EQ(dynamic_cast<TQtPanelView*>(pv)->Model(), nullptr);
    EXPECT_FALSE(pv->grab().isNull());
    v.reset();
}

} // namespace
