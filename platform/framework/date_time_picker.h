#pragma once
// TDateTimePicker: shows one half of a whole moment, the time of day or the
// date, and holds the whole moment exactly as a double.

#include "platform/framework/control.h"
#include "platform/runtime/datetime.h"

#include <string>

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TControl {
public:
    explicit TDateTimePicker(TComponent* AOwner);

    TDateTimeKind Kind() const { return kind_; }
    void SetKind(TDateTimeKind v);
    // Display format ("HH:mm", "dd.MM.yyyy"); display only. Empty: the
    // kind's own, for a date the user's short date format.
    const std::string& Format() const { return format_; }
    void SetFormat(const std::string& v);
    // The pattern a view displays: d dd M MM yy yyyy H HH mm ss, other text
    // in single quotes, as both toolkits' date controls read it.
    std::string DisplayFormat() const;
    // The user's regional formats changed: a view that shows the kind's own
    // format shows it anew.
    void FormatSettingsChanged();

    // Each read gives the whole moment.
    TDateTime DateTime() const { return dateTime_; }
    TDate Date() const { return dateTime_; }
    TTime Time() const { return dateTime_; }
    // The moment becomes the value.
    void SetDateTime(TDateTime v);
    // The moment becomes the value's whole-day part plus this picker's own
    // time of day.
    void SetDate(TDate v);
    // The moment becomes this picker's whole-day part plus the value's time
    // of day.
    void SetTime(TTime v);

    // Raised only by an edit made in the control, never by writes from code.
    TNotifyEvent OnChange;

    // An edit made in the control: a time picker takes the time of day of
    // `value` and keeps its date, a date picker takes the date and keeps its
    // time of day; then OnChange is raised.
    void UserEdit(TDateTime value);

private:
    TDateTimeKind kind_ = dtkDate;
    std::string format_;
    TDateTime dateTime_ = 0;
};
