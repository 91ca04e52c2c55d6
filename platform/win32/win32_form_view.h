#pragma once
// The view of a TForm: a top-level window owned by the application window,
// with a view for each control of the form in creation order (later ones
// above earlier ones) and a tooltip for each hint. A borderless form is a
// pop-up window; every form is a tool window (no taskbar button, no Alt+Tab
// entry) and layered, drawn with the model's alpha while AlphaBlend is on.
// A close request (Alt+F4, WM_CLOSE from another program) goes to the model's
// Close, which decides; the system's end-of-session question goes to the
// model's CloseQuery. The window and its controls are drawn at the DPI of the
// monitor that shows the window, and follow a change of it.

#include "platform/framework/form.h"
#include "platform/win32/win32_control_view.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_graphics.h"
#include "platform/win32/win32_tooltips.h"

#include <windows.h>

#include <map>
#include <memory>
#include <vector>

class TWin32FormView : public TControlView {
public:
    // Creates the window (owned by `owner`, which may be null), the views of
    // the form's controls, and mirrors the models' state, showing the window
    // if the form is visible. The form's Handle is the window from here on.
    TWin32FormView(TForm& model, HWND owner);
    ~TWin32FormView() override;
    TWin32FormView(const TWin32FormView&) = delete;
    TWin32FormView& operator=(const TWin32FormView&) = delete;

    HWND Handle() const { return hwnd_; }
    // The view of one of the form's controls (null if it has none).
    TWin32ControlView* ViewOf(const TControl* control) const;
    TWin32Tooltips& Tooltips() { return *tooltips_; }
    UINT Dpi() const { return dpi_.Value(); }

    void Changed(TControl& control, TControlProperty what) override;
    void ControlDestroying(TControl& control) override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    TWin32ControlView* ViewOfWindow(HWND hwnd) const;
    void ApplyStyle();
    void FocusNextTabStop(bool backward);
    void ChangeDpi(UINT dpi);

    TForm* form_;
    HWND hwnd_ = nullptr;
    TWin32Dpi dpi_;
    std::unique_ptr<TWin32Tooltips> tooltips_;
    std::vector<std::unique_ptr<TWin32ControlView>> views_;
    std::map<const TControl*, TWin32ControlView*> byModel_;
    TWin32Brush ground_;
};
