#pragma once
// The view of a TDateTimePicker: a time edit with spin buttons or a date edit
// with a drop-down calendar, in the model's display format. An edit made in
// the control goes to the model's UserEdit (which raises OnChange); writes
// from code are mirrored without raising anything. As in Windows' own
// picker, a click on the text selects the part under the pointer (hours,
// minutes, day...), so that digits typed next replace it.

#include "platform/framework/date_time_picker.h"
#include "platform/qt/qt_control_view.h"

#include <QDateTimeEdit>

class TQtPickerView : public QDateTimeEdit, public TQtControlView {
    Q_OBJECT
public:
    TQtPickerView(TDateTimePicker& model, QWidget* parent);

protected:
    void Mirror(TControlProperty what) override;
    bool FillsBackground() const override { return false; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDateTimePicker* Picker() const { return static_cast<TDateTimePicker*>(Model()); }
    void Edited(const QDateTime& value);
    void ShowValue();
    void TakeShortPart();
    // A digit was typed since the field took the focus.
    bool typed_ = false;
};

// The wall-clock date and time of a TDateTime, to the millisecond.
QDateTime ToQDateTime(TDateTime value);
