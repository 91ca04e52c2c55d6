// The program's window as the Qt back end shows it, on the offscreen
// platform with the recording desktop's 768-pixel screen.

#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_panel_view.h"
#include "platform/qt/qt_picker_view.h"
#include "platform/runtime/calendar.h"
#include "tests/qt/qt_app.h"
#include "tests/support/form_fixture.h"

#include <gmock/gmock.h>

#include <QContextMenuEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <locale.h>
#include <string>

using testing::ElementsAre;

namespace {

class QtMainFormViewTest : public Form1Test {
protected:
    QtMainFormViewTest() { QtApp(); }
    ~QtMainFormViewTest() override { view.reset(); }

    TQtFormView& Show(const char* timesFile = "7:45:00\r\n23:30:00\r\n") {
        Start(timesFile);
        view = std::make_unique<TQtFormView>(*form);
        return *view;
    }
    TPictogram Glyph(TPanel* p) {
        return dynamic_cast<TQtPanelView*>(view->ViewOf(p))->Pictogram();
    }
    void Send(TPanel* p, QEvent::Type type, Qt::MouseButton button) {
        QWidget* w = view->ViewOf(p);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void Click(TPanel* p) {
        Send(p, QEvent::MouseButtonPress, Qt::LeftButton);
        Send(p, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    double Opacity() { return view->windowOpacity(); }

    std::unique_ptr<TQtFormView> view;
};

constexpr double kTranslucent = 150 / 255.0;

TEST_F(QtMainFormViewTest, StartsDockedCollapsedTranslucentOnTopWithoutTaskbarButton) {
    TQtFormView& w = Show();
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), QRect(0, 720, 18, 18));
    EXPECT_DOUBLE_EQ(Opacity(), kTranslucent);
    EXPECT_EQ(w.windowTitle(), QString("Зорник - 2008"));
    EXPECT_EQ(w.childAt(9, 9), w.ViewOf(form->Panel4));
    EXPECT_TRUE(Desktop().ErrorBoxes().empty());
}

TEST_F(QtMainFormViewTest, PanelsShowTheirPictogramsAndHints) {
    Show();
    EXPECT_EQ(Glyph(form->Panel4), TPictogram::Expand);
    EXPECT_EQ(Glyph(form->Panel1), TPictogram::Moon);
    EXPECT_EQ(Glyph(form->Panel2), TPictogram::LogOff);
    EXPECT_EQ(Glyph(form->Panel3), TPictogram::PowerOff);
    EXPECT_EQ(view->ViewOf(form->Panel1)->toolTip(),
              QString("2-Cпящий режим; Пр-Запуск плейлиста"));
    EXPECT_EQ(view->ViewOf(form->CheckBox1)->toolTip(),
              QString("Задайте время/дату пробуждения и поставьте галочку"));
}

TEST_F(QtMainFormViewTest, TabCyclesThroughPickersAndSwitchesNeverAPanel) {
    Show();
    std::vector<QWidget*> chain;
    QWidget* first = view->ViewOf(form->DateTimePicker1);
    QWidget* w = first;
    do {
        if (w->parentWidget() == view.get() && (w->focusPolicy() & Qt::TabFocus))
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 20);
    EXPECT_THAT(chain,
                ElementsAre(view->ViewOf(form->DateTimePicker1),
                            view->ViewOf(form->DateTimePicker2), view->ViewOf(form->CheckBox1),
                            view->ViewOf(form->CheckBox2), view->ViewOf(form->DateTimePicker3),
                            view->ViewOf(form->DateTimePicker4)));
}

TEST_F(QtMainFormViewTest, PickersShowTheTimesFromTheFileAndTodaysDate) {
    clock = 46006.5; // 15 December 2025, noon
    Show();
    auto* wake = dynamic_cast<QDateTimeEdit*>(view->ViewOf(form->DateTimePicker1));
    auto* wakeDate = dynamic_cast<QDateTimeEdit*>(view->ViewOf(form->DateTimePicker2));
    EXPECT_EQ(wake->text(), QString("07:45"));
    EXPECT_FALSE(wake->calendarPopup());
    EXPECT_EQ(dynamic_cast<QDateTimeEdit*>(view->ViewOf(form->DateTimePicker3))->text(),
              QString("23:30"));
    EXPECT_EQ(wakeDate->text(), QString("15.12.2025"));
    EXPECT_TRUE(wakeDate->calendarPopup());
}

TEST_F(QtMainFormViewTest, ClicksOnTheStatusPanelSwitchThePresentations) {
    TQtFormView& w = Show();
    Click(form->Panel4);
    EXPECT_EQ(w.geometry(), QRect(0, 698, 214, 40));
    EXPECT_DOUBLE_EQ(Opacity(), 1.0);
    EXPECT_EQ(Glyph(form->Panel4), TPictogram::Collapse);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, {5, 5});
    QApplication::sendEvent(w.ViewOf(form->Panel4), &menu);
    EXPECT_EQ(w.geometry(), QRect(0, 736, 18, 18));
    EXPECT_DOUBLE_EQ(Opacity(), kTranslucent);
    EXPECT_EQ(Glyph(form->Panel4), TPictogram::Expand);

    Send(form->Panel4, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(w.geometry(), QRect(0, 698, 214, 40));
    Send(form->Panel4, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(w.geometry(), QRect(0, 698, 214, 40));
    Click(form->Panel4);
    EXPECT_EQ(w.geometry(), QRect(0, 720, 18, 18));
}

TEST_F(QtMainFormViewTest, AFailedStartShowsTheWindowAsLoadedAfterTheErrorBox) {
    TQtFormView& w = Show(nullptr);
    ASSERT_EQ(Desktop().ErrorBoxes().size(), 1u);
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Caption, "Зорник");
    EXPECT_EQ(Desktop().ErrorBoxes()[0].Text, "File not found.");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), QRect(0, 0, 215, 38));
    EXPECT_DOUBLE_EQ(Opacity(), kTranslucent);
    EXPECT_EQ(Glyph(form->Panel4), TPictogram::Collapse);
    EXPECT_EQ(dynamic_cast<QDateTimeEdit*>(view->ViewOf(form->DateTimePicker3))->text(),
              QString("08:55"));
    Click(form->Panel4);
    EXPECT_EQ(w.geometry(), QRect(0, 720, 18, 18));
}

// The hints and the pickers under real locales: a 12-hour clock keeps the
// half of the day in the status hint, a 24-hour one its first five
// characters; the date pickers show the date as the hints do.
struct TLocaleView {
    const char* locale;
    const char* statusHint; // sleep 23:00, wake 07:45, both on 16 December 2026
    const char* wakeHint;
    const char* dateShown;
};

void PrintTo(const TLocaleView& c, std::ostream* os) {
    *os << c.locale;
}

class QtLocaleTable : public QtMainFormViewTest, public testing::WithParamInterface<TLocaleView> {};

TEST_P(QtLocaleTable, HintsKeepTheHalfOfTheDayAndPickersShowTheShortDate) {
    const TLocaleView& c = GetParam();
    locale_t installed = newlocale(LC_TIME_MASK, c.locale, nullptr);
    if (installed == nullptr)
        GTEST_SKIP() << c.locale << " not installed (scripts/setup.sh test generates it)";
    freelocale(installed);
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", c.locale, 1);
    TFormatSettingsScope scope(FormatSettingsFromLocale());
    old ? setenv("LC_ALL", saved.c_str(), 1) : unsetenv("LC_ALL");

    clock = EncodeDate(2026, 12, 16) + EncodeTime(6, 0, 0, 0);
    Show("07:45:00\r\n23:00:00\r\n");
    form->CheckBox1->UserClick();
    form->CheckBox2->UserClick();
    EXPECT_EQ(form->Panel4->Hint(), c.statusHint);
    EXPECT_EQ(form->CheckBox1->Hint(), c.wakeHint);
    for (TDateTimePicker* date : {form->DateTimePicker2, form->DateTimePicker4})
        EXPECT_EQ(dynamic_cast<QDateTimeEdit*>(view->ViewOf(date))->text().toStdString(),
                  c.dateShown);
    EXPECT_EQ(dynamic_cast<QDateTimeEdit*>(view->ViewOf(form->DateTimePicker3))->text(),
              QString("23:00"));
}

INSTANTIATE_TEST_SUITE_P(
    RealLocales, QtLocaleTable,
    testing::Values(
        TLocaleView{"ru_RU.UTF-8", "Сон-23:00 16.12.2026 Подъем-07:45 16.12.2026",
                    "Компьютер проснется в 07:45:00. Дата - 16.12.2026", "16.12.2026"},
        TLocaleView{"en_US.UTF-8", "Сон-11:00 PM 12/16/2026 Подъем-07:45 AM 12/16/2026",
                    "Компьютер проснется в 07:45:00 AM. Дата - 12/16/2026", "12/16/2026"},
        TLocaleView{"en_GB.UTF-8", "Сон-23:00 16/12/26 Подъем-07:45 16/12/26",
                    "Компьютер проснется в 07:45:00. Дата - 16/12/26", "16/12/26"},
        TLocaleView{"de_DE.UTF-8", "Сон-23:00 16.12.2026 Подъем-07:45 16.12.2026",
                    "Компьютер проснется в 07:45:00. Дата - 16.12.2026", "16.12.2026"},
        TLocaleView{"ja_JP.UTF-8", "Сон-23:00 2026年12月16日 Подъем-07:45 2026年12月16日",
                    "Компьютер проснется в 07:45:00. Дата - 2026年12月16日", "2026年12月16日"}),
    [](const testing::TestParamInfo<TLocaleView>& info) {
        return std::string(info.param.locale).substr(0, 5);
    });

} // namespace
