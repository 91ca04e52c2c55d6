#include "platform/win32/win32_control_view.h"

#include "platform/framework/form.h"
#include "platform/win32/win32_accessible_name.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_tooltips.h"

bool Win32ShowsHints(const TControl& control) {
    for (const TControl* c = &control; c; c = c->Parent())
        if (auto* form = dynamic_cast<const TForm*>(c))
            return form->ShowHint();
    return false;
}

TWin32ControlView::TWin32ControlView(TControl& model, HWND parent, TWin32Tooltips& tooltips,
                                     const TWin32Dpi& dpi)
    : model_(&model), parent_(parent), tooltips_(tooltips), dpi_(dpi) {
    model_->AddView(this);
}

TWin32ControlView::~TWin32ControlView() {
    if (model_)
        model_->RemoveView(this);
    if (hwnd_) {
        tooltips_.Remove(hwnd_);
        ForgetAnnotations();
        DestroyWindow(hwnd_);
    }
}

int TWin32ControlView::NextControlId() {
    // Above the dialog command identifiers (IDOK, IDCANCEL...).
    static int next = 1000;
    return next++;
}

void TWin32ControlView::Attach(HWND hwnd) {
    if (hwnd_) {
        tooltips_.Remove(hwnd_);
        ForgetAnnotations();
        DestroyWindow(hwnd_);
    }
    hwnd_ = hwnd;
    if (!hwnd_)
        return;
    // Controls created later lie above earlier ones.
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SyncAll();
}

void TWin32ControlView::ControlDestroying(TControl& control) {
    if (&control == model_)
        model_ = nullptr;
}

void TWin32ControlView::Changed(TControl& control, TControlProperty what) {
    if (&control != model_ || !hwnd_)
        return;
    MirrorCommon(what);
    Mirror(what);
}

void TWin32ControlView::SyncAll() {
    for (auto what :
         {TControlProperty::Bounds, TControlProperty::Caption, TControlProperty::AccessibleName,
          TControlProperty::Hint, TControlProperty::Color, TControlProperty::Font,
          TControlProperty::Enabled, TControlProperty::TabOrder, TControlProperty::Checked,
          TControlProperty::Kind, TControlProperty::Format, TControlProperty::DateTime,
          TControlProperty::Bevel, TControlProperty::Visible})
        if (model_)
            Changed(*model_, what);
}

void TWin32ControlView::MirrorCommon(TControlProperty what) {
    const TControl& m = *model_;
    switch (what) {
    case TControlProperty::Bounds:
        SetWindowPos(hwnd_, nullptr, dpi_.Scale(m.Left()), dpi_.Scale(m.Top()),
                     dpi_.Scale(m.Width()), dpi_.Scale(m.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case TControlProperty::Caption:
    case TControlProperty::AccessibleName:
        if (NamedByWindowText())
            SetWindowTextW(hwnd_, Widen(WindowText()).c_str());
        else if (what == TControlProperty::AccessibleName)
            SetAccessibleAnnotation(hwnd_, TAccessibleProperty::Name, m.AccessibleName());
        break;
    case TControlProperty::Hint:
    case TControlProperty::ShowHint:
        tooltips_.SetTip(hwnd_, Win32ShowsHints(m) ? m.Hint() : std::string());
        // A screen reader reads the hint as the control's description,
        // whether or not tooltips show.
        SetAccessibleAnnotation(hwnd_, TAccessibleProperty::Description, m.Hint());
        break;
    case TControlProperty::Color:
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
    case TControlProperty::Font:
        font_.Set(m.Font(), dpi_.Value(), TextOnlyFont(), hwnd_);
        break;
    case TControlProperty::Enabled:
        EnableWindow(hwnd_, m.Enabled());
        break;
    case TControlProperty::Visible:
        ShowWindow(hwnd_, m.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    default:
        break;
    }
}

void TWin32ControlView::ForgetAnnotations() {
    for (auto property : {TAccessibleProperty::Name, TAccessibleProperty::Description})
        SetAccessibleAnnotation(hwnd_, property, {});
}

std::string TWin32ControlView::WindowText() const {
    return model_ ? model_->AccessibleName() : std::string();
}

void TWin32ControlView::Rescale() {
    if (!model_)
        return;
    Changed(*model_, TControlProperty::Bounds);
    Changed(*model_, TControlProperty::Font);
}

bool TWin32ControlView::ParentMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}
