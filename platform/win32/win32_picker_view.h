#pragma once
// The view of a TDateTimePicker: the common controls' date and time picker,
// with spin buttons for the time kind and a drop-down calendar for the date
// kind, in the model's display format. An edit made in the control goes to
// the model's UserEdit (which raises OnChange); writes from code are mirrored
// without raising anything.

#include "platform/framework/date_time_picker.h"
#include "platform/win32/win32_control_view.h"

class TWin32PickerView : public TWin32ControlView {
public:
    TWin32PickerView(TDateTimePicker& model, HWND parent, TWin32Tooltips& tooltips,
                     const TWin32Dpi& dpi);

    bool ParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    void Mirror(TControlProperty what) override;
    bool NamedByWindowText() const override { return false; }

private:
    TDateTimePicker* Picker() const { return static_cast<TDateTimePicker*>(Model()); }
    HWND Create(TDateTimeKind kind);
    void ShowValue();

    TDateTimeKind kind_;
    // The value the control shows, as last set or edited.
    SYSTEMTIME shown_{};
    // Set while the view itself writes the control's value.
    bool mirroring_ = false;
};

// Registers the common controls that the views use, the date and time
// picker and the tooltips (once per process).
void InitPickerControls();
