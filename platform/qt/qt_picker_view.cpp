#include "platform/qt/qt_picker_view.h"

#include "platform/framework/application.h"
#include "platform/runtime/calendar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

QDateTime ToQDateTime(TDateTime value) {
    const TSystemTime st = DateTimeToSystemTime(value);
    // UTC: a wall-clock value without time zone, so no daylight-saving gap
    // can make a time of day unrepresentable.
    return QDateTime(QDate(st.Year, st.Month, st.Day),
                     QTime(st.Hour, st.Minute, st.Second, st.Milliseconds), Qt::UTC);
}

TQtPickerView::TQtPickerView(TDateTimePicker& model, QWidget* parent)
    : QDateTimeEdit(parent), TQtControlView(model, *this) {
    setTimeSpec(Qt::UTC);
    setMinimumDate(QDate(100, 1, 1));
    setFocusPolicy(Qt::WheelFocus);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &TQtPickerView::Edited);
    lineEdit()->installEventFilter(this);
    SyncAll();
}

bool TQtPickerView::eventFilter(QObject* watched, QEvent* event) {
    // Qt leaves only a cursor where the click was, and a digit typed into a
    // full part is refused: typing after a click did nothing. The click's
    // part is selected once the text has taken the click (a drag keeps its
    // own selection).
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!lineEdit()->hasSelectedText() && currentSection() != QDateTimeEdit::NoSection)
                    setSelectedSection(currentSection());
            },
            Qt::QueuedConnection);
    return QDateTimeEdit::eventFilter(watched, event);
}

// One digit typed into a part ("5" for the minutes) is that number, as in
// Windows' picker; Qt waits for a second digit and, when the field is left
// first, goes back to the old value. The text is read with one-digit parts
// before the field lets it go.
void TQtPickerView::TakeShortPart() {
    QString format = displayFormat();
    for (const char* part : {"HH", "hh", "mm", "ss", "dd", "MM"})
        format.replace(QLatin1String(part), QLatin1String(part).left(1));
    QDateTime typed = QDateTime::fromString(lineEdit()->text(), format);
    if (!typed.isValid())
        return;
    const QDateTime now = dateTime();
    // What the text does not show (the seconds of a time without them, the
    // milliseconds) stays as it was.
    const QTime shown = typed.time();
    const QTime time(shown.hour(), shown.minute(),
                     format.contains(QLatin1Char('s')) ? shown.second() : now.time().second(),
                     now.time().msec());
    typed = Picker()->Kind() == dtkTime ? QDateTime(now.date(), time, Qt::UTC)
                                        : QDateTime(typed.date(), now.time(), Qt::UTC);
    if (typed != now)
        setDateTime(typed);
}

void TQtPickerView::keyPressEvent(QKeyEvent* event) {
    if (!event->text().isEmpty() && event->text().at(0).isDigit())
        typed_ = true;
    QDateTimeEdit::keyPressEvent(event);
}

// Only what was typed is taken: a field left without typing keeps its value
// to the millisecond.
void TQtPickerView::focusOutEvent(QFocusEvent* event) {
    if (Picker() && typed_)
        TakeShortPart();
    typed_ = false;
    QDateTimeEdit::focusOutEvent(event);
}

void TQtPickerView::Mirror(TControlProperty what) {
    const QSignalBlocker blocker(this);
    switch (what) {
    case TControlProperty::Kind:
    case TControlProperty::Format: {
        const bool time = Picker()->Kind() == dtkTime;
        setDisplayFormat(QString::fromStdString(Picker()->DisplayFormat()));
        setCalendarPopup(!time);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        ShowValue();
        break;
    }
    case TControlProperty::DateTime:
        ShowValue();
        break;
    default:
        break;
    }
}

void TQtPickerView::ShowValue() {
    const QDateTime value = ToQDateTime(Picker()->DateTime());
    // Leave a control being edited alone when it shows that value already.
    if (dateTime() != value)
        setDateTime(value);
}

void TQtPickerView::Edited(const QDateTime& value) {
    if (!Picker())
        return;
    TDateTimePicker& picker = *Picker();
    RunGuarded([&] {
        const QDate d = value.date();
        const QTime t = value.time();
        // The edited half; the model keeps its other half.
        picker.UserEdit(picker.Kind() == dtkTime
                            ? EncodeTime(t.hour(), t.minute(), t.second(), t.msec())
                            : EncodeDate(d.year(), d.month(), d.day()));
    });
}
