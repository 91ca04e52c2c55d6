#pragma once
// The view of a TCheckBox: a check box button that does not change its own
// state. A click or the Space key goes to the model, which flips the state
// and raises OnClick; the box then shows the model's state. The ground is the
// control's colour.

#include "platform/framework/check_box.h"
#include "platform/win32/win32_control_view.h"

class TWin32CheckBoxView : public TWin32ControlView {
public:
    TWin32CheckBoxView(TCheckBox& model, HWND parent, TWin32Tooltips& tooltips,
                       const TWin32Dpi& dpi);

    bool ParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    void Mirror(TControlProperty what) override;
    std::string WindowText() const override;

private:
    TCheckBox* Box() const { return static_cast<TCheckBox*>(Model()); }
    void ShowState();

    TWin32Brush ground_;
};
