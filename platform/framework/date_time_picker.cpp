#include "platform/framework/date_time_picker.h"

#include "platform/runtime/datetime_text.h"
#include "platform/runtime/formats.h"

#include <cmath>

namespace {

double WholeDays(double v) {
    return std::trunc(v);
}
double DayFraction(double v) {
    return v - std::trunc(v);
}

} // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TControl(AOwner) {
    tabStop_ = true;
}

void TDateTimePicker::SetKind(TDateTimeKind v) {
    if (v == kind_)
        return;
    kind_ = v;
    Notify(TControlProperty::Kind);
}

std::string TDateTimePicker::DisplayFormat() const {
    if (!format_.empty())
        return format_;
    return kind_ == dtkTime ? "HH:mm:ss" : ShortDateDisplayPattern(FormatSettings());
}

void TDateTimePicker::FormatSettingsChanged() {
    if (format_.empty())
        Notify(TControlProperty::Format);
}

void TDateTimePicker::SetFormat(const std::string& v) {
    if (v == format_)
        return;
    format_ = v;
    Notify(TControlProperty::Format);
}

void TDateTimePicker::SetDateTime(TDateTime v) {
    // Exact comparison: the moment is kept bit for bit.
    if (v == dateTime_)
        return;
    dateTime_ = v;
    Notify(TControlProperty::DateTime);
}

void TDateTimePicker::SetDate(TDate v) {
    SetDateTime(WholeDays(v) + DayFraction(dateTime_));
}

void TDateTimePicker::SetTime(TTime v) {
    SetDateTime(WholeDays(dateTime_) + DayFraction(v));
}

void TDateTimePicker::UserEdit(TDateTime value) {
    if (!Enabled())
        return;
    DispatchEvent([this, value] {
        if (kind_ == dtkTime)
            SetTime(value);
        else
            SetDate(value);
        if (OnChange) {
            TNotifyEvent handler = OnChange;
            handler(this);
        }
    });
}
