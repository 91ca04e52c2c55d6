#pragma once
// The observer through which a window back end mirrors a control model.
// Models call it on the main thread after a property has changed; the view
// reads the new value from the model.

class TControl;

enum class TControlProperty {
    Bounds,
    Caption,
    Hint,
    AccessibleName,
    Color,
    Font,
    Enabled,
    Visible,
    TabOrder,
    // TCheckBox
    Checked,
    // TDateTimePicker
    DateTime,
    Kind,
    Format,
    // TPanel
    Bevel,
    // TForm
    BorderStyle,
    BorderIcons,
    FormStyle,
    AlphaBlend,
    ShowHint,
    ScrollBars,
};

class TControlView {
public:
    virtual ~TControlView() = default;
    virtual void Changed(TControl& control, TControlProperty what) = 0;
    // The model is being destroyed; the view must let go of it.
    virtual void ControlDestroying(TControl& control) { (void)control; }
};
