#pragma once
// What every Win32 view of a control on a form shares: it owns one child
// window of the form's window, registers with its model, mirrors the common
// properties (bounds, hint, font, enabled, visible) and lets go of the model
// when either side goes away. Bounds and fonts are scaled from the model's
// logical pixels to the form's DPI.

#include "platform/framework/control.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_graphics.h"

#include <windows.h>

class TWin32Tooltips;

class TWin32ControlView : public TControlView {
public:
    TWin32ControlView(TControl& model, HWND parent, TWin32Tooltips& tooltips, const TWin32Dpi& dpi);
    // Destroys the view's window.
    ~TWin32ControlView() override;
    TWin32ControlView(const TWin32ControlView&) = delete;
    TWin32ControlView& operator=(const TWin32ControlView&) = delete;

    // Null once the model has been destroyed.
    TControl* Model() const { return model_; }
    HWND Handle() const { return hwnd_; }

    void Changed(TControl& control, TControlProperty what) override;
    void ControlDestroying(TControl& control) override;

    // A message that the view's window sent to the form's window about
    // itself (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR...). True when handled, with
    // the answer in `result`.
    virtual bool ParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The form's DPI changed: bounds and font again at the new one.
    void Rescale();

protected:
    // Makes `hwnd` the view's window (destroying a previous one) and mirrors
    // every property onto it. Derived constructors call it once they can
    // create their window.
    void Attach(HWND hwnd);
    HWND Parent() const { return parent_; }
    const TWin32Dpi& Dpi() const { return dpi_; }
    // The derived view's own properties; the common ones are done already.
    virtual void Mirror(TControlProperty what) { (void)what; }
    // Panels draw pictograms themselves and want a font for text.
    virtual bool TextOnlyFont() const { return false; }
    // The window's text, which screen readers (UI Automation, MSAA) take as
    // the control's name: its accessible name, unless the control shows its
    // caption as its text.
    virtual std::string WindowText() const;
    // Whether the window's text names it; else (a picker, whose text is its
    // date) the name is given by annotation.
    virtual bool NamedByWindowText() const { return true; }
    // The identifier that a new child window gets.
    static int NextControlId();

    TWin32Font font_;

private:
    void MirrorCommon(TControlProperty what);
    // Clears what the window's annotations say before the window goes.
    void ForgetAnnotations();
    void SyncAll();

    TControl* model_;
    HWND parent_;
    TWin32Tooltips& tooltips_;
    const TWin32Dpi& dpi_;
    HWND hwnd_ = nullptr;
};

// Whether the form holding `control` shows hints as tooltips.
bool Win32ShowsHints(const TControl& control);
