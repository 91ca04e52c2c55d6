#pragma once
// The view of a TPanel: a small window class with a raised edge and the
// caption centred, as a pictogram when the panel's font is a symbol font.
// Mouse input goes to the model's User* entry points: a left click, a double
// click (the class has CS_DBLCLKS), every movement, and the context menu
// request of a right click.

#include "platform/framework/panel.h"
#include "platform/win32/win32_control_view.h"
#include "platform/win32/win32_pictogram.h"

class TWin32PanelView : public TWin32ControlView {
public:
    TWin32PanelView(TPanel& model, HWND parent, TWin32Tooltips& tooltips, const TWin32Dpi& dpi);
    ~TWin32PanelView() override;

    // What the panel shows for its caption now.
    TPictogram Pictogram() const;

protected:
    void Mirror(TControlProperty what) override;
    bool TextOnlyFont() const override { return true; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    TPanel* Panel() const { return static_cast<TPanel*>(Model()); }

    // A left press that may still become a click on release (a double
    // click's second press does not).
    bool clickPending_ = false;
};
