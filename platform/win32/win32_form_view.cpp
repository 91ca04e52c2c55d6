#include "platform/win32/win32_form_view.h"

#include "platform/framework/application.h"
#include "platform/framework/check_box.h"
#include "platform/framework/date_time_picker.h"
#include "platform/framework/panel.h"
#include "platform/win32/win32_check_box_view.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_panel_view.h"
#include "platform/win32/win32_picker_view.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_class.h"

namespace {

const wchar_t* const kFormClass = L"ZornikForm";

DWORD StyleOf(const TForm& form) {
    DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    if (form.BorderStyle() != bsNone) {
        style |= WS_CAPTION;
        if (form.BorderIcons() & biSystemMenu)
            style |= WS_SYSMENU;
        if (form.BorderStyle() == bsSizeable || form.BorderStyle() == bsSizeToolWin)
            style |= WS_THICKFRAME;
    }
    return style;
}

} // namespace

TWin32FormView::TWin32FormView(TForm& model, HWND owner) : form_(&model), dpi_(Win32PrimaryDpi()) {
    static const bool registered = RegisterWindowClass(kFormClass, WindowProc);
    (void)registered;
    InitPickerControls();
    const DWORD exStyle =
        WS_EX_TOOLWINDOW | WS_EX_LAYERED | (model.FormStyle() == fsStayOnTop ? WS_EX_TOPMOST : 0);
    hwnd_ = CreateWindowExW(exStyle, kFormClass, Widen(model.Caption()).c_str(), StyleOf(model),
                            dpi_.Scale(model.Left()), dpi_.Scale(model.Top()),
                            dpi_.Scale(model.Width()), dpi_.Scale(model.Height()), owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_)
        return;
    dpi_.Set(Win32WindowDpi(hwnd_));
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    EnableKeyboardNavigation(hwnd_);
    tooltips_ = std::make_unique<TWin32Tooltips>(hwnd_);
    form_->SetHandle(reinterpret_cast<std::uintptr_t>(hwnd_));
    form_->AddView(this);
    for (TControl* control : model.Controls()) {
        std::unique_ptr<TWin32ControlView> view;
        if (auto* picker = dynamic_cast<TDateTimePicker*>(control))
            view = std::make_unique<TWin32PickerView>(*picker, hwnd_, *tooltips_, dpi_);
        else if (auto* box = dynamic_cast<TCheckBox*>(control))
            view = std::make_unique<TWin32CheckBoxView>(*box, hwnd_, *tooltips_, dpi_);
        else if (auto* panel = dynamic_cast<TPanel*>(control))
            view = std::make_unique<TWin32PanelView>(*panel, hwnd_, *tooltips_, dpi_);
        if (view) {
            byModel_[control] = view.get();
            views_.push_back(std::move(view));
        }
    }
    for (auto what : {TControlProperty::Bounds, TControlProperty::Caption, TControlProperty::Color,
                      TControlProperty::BorderStyle, TControlProperty::FormStyle,
                      TControlProperty::AlphaBlend, TControlProperty::Visible})
        Changed(model, what);
}

TWin32FormView::~TWin32FormView() {
    if (form_) {
        form_->RemoveView(this);
        if (form_->Handle() == reinterpret_cast<std::uintptr_t>(hwnd_))
            form_->SetHandle(0);
    }
    if (!hwnd_)
        return;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    byModel_.clear();
    views_.clear();
    tooltips_.reset();
    DisableKeyboardNavigation(hwnd_);
    DestroyWindow(hwnd_);
}

TWin32ControlView* TWin32FormView::ViewOf(const TControl* control) const {
    auto it = byModel_.find(control);
    return it == byModel_.end() ? nullptr : it->second;
}

TWin32ControlView* TWin32FormView::ViewOfWindow(HWND hwnd) const {
    if (!hwnd)
        return nullptr;
    for (const auto& view : views_)
        if (view->Handle() == hwnd)
            return view.get();
    return nullptr;
}

void TWin32FormView::ControlDestroying(TControl& control) {
    if (&control == form_)
        form_ = nullptr;
}

void TWin32FormView::ApplyStyle() {
    const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    const LONG_PTR wanted = (style & WS_VISIBLE) | StyleOf(*form_);
    if (style == wanted)
        return;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, wanted);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TWin32FormView::Changed(TControl& control, TControlProperty what) {
    if (&control != form_ || !hwnd_)
        return;
    const TForm& f = *form_;
    switch (what) {
    case TControlProperty::Bounds:
        SetWindowPos(hwnd_, nullptr, dpi_.Scale(f.Left()), dpi_.Scale(f.Top()),
                     dpi_.Scale(f.Width()), dpi_.Scale(f.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case TControlProperty::Caption:
        SetWindowTextW(hwnd_, Widen(f.Caption()).c_str());
        break;
    case TControlProperty::Color:
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
    case TControlProperty::BorderStyle:
    case TControlProperty::BorderIcons:
        ApplyStyle();
        break;
    case TControlProperty::FormStyle:
        SetWindowPos(hwnd_, f.FormStyle() == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0,
                     0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    case TControlProperty::AlphaBlend:
        // The window stays layered; without blending it is drawn opaque.
        SetLayeredWindowAttributes(hwnd_, 0, f.AlphaBlend() ? f.AlphaBlendValue() : 255, LWA_ALPHA);
        break;
    case TControlProperty::ShowHint:
        for (const auto& view : views_)
            if (view->Model())
                view->Changed(*view->Model(), TControlProperty::Hint);
        break;
    case TControlProperty::Visible:
        ShowWindow(hwnd_, f.Visible() ? SW_SHOW : SW_HIDE);
        break;
    default:
        break;
    }
}

void TWin32FormView::FocusNextTabStop(bool backward) {
    if (!form_)
        return;
    std::vector<HWND> stops;
    for (TControl* control : form_->TabList())
        if (TWin32ControlView* view = ViewOf(control))
            if (view->Handle() && IsWindowVisible(view->Handle()) &&
                IsWindowEnabled(view->Handle()))
                stops.push_back(view->Handle());
    if (stops.empty())
        return;
    const HWND focus = GetFocus();
    int current = -1;
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == focus || IsChild(stops[i], focus))
            current = static_cast<int>(i);
    const int n = static_cast<int>(stops.size());
    int next;
    if (current < 0)
        next = backward ? n - 1 : 0;
    else
        next = (current + (backward ? n - 1 : 1)) % n;
    SetFocus(stops[static_cast<std::size_t>(next)]);
}

void TWin32FormView::ChangeDpi(UINT dpi) {
    if (dpi == dpi_.Value())
        return;
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    const int before = dpi_.Unscale(screen);
    dpi_.Set(dpi);
    for (const auto& view : views_)
        view->Rescale();
    if (!form_)
        return;
    // The primary screen is now fewer or more logical pixels high. A window
    // nearer its bottom than its top keeps its distance from the bottom, so
    // the docked window stays docked; the model's Top follows, as after a
    // move by the system.
    const int top = form_->Top();
    const int bottomGap = before - (top + form_->Height());
    const int moved = bottomGap < top ? top + dpi_.Unscale(screen) - before : top;
    if (moved != top)
        form_->SetTop(moved);
    else
        Changed(*form_, TControlProperty::Bounds);
}

LRESULT CALLBACK TWin32FormView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWin32FormView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->Message(msg, wParam, lParam);
}

LRESULT TWin32FormView::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        // The model decides: its close query may refuse, and an accepted
        // close hides the window through the model.
        if (form_) {
            TForm* form = form_;
            RunGuarded([form] { form->Close(); });
        }
        return 0;
    case WM_QUERYENDSESSION: {
        // The session may end only when the close query succeeds; an
        // exception in it is shown and refuses.
        bool mayEnd = true;
        if (form_) {
            TForm* form = form_;
            mayEnd = false;
            RunGuarded([&] {
                if (Application)
                    Application->Dispatch(form, [&] { mayEnd = form->CloseQuery(); });
                else
                    mayEnd = form->CloseQuery();
            });
        }
        return mayEnd ? TRUE : FALSE;
    }
    case WM_ENDSESSION:
        // The session ends: the program with it, whatever box is open. No
        // timer or worker may act in the moments before Windows ends the
        // process.
        if (wParam && Application)
            Application->Terminate();
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd_, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client,
                 ground_.Get(ToColorRef(form_ ? form_->Color() : clBtnFace)));
        return 1;
    }
    case WM_DPICHANGED:
        // The new DPI, the same for both axes; the suggested rectangle is not
        // taken: the window's place is its model's.
        ChangeDpi(HIWORD(wParam));
        return 0;
    case WM_ZORNIK_TABKEY:
        FocusNextTabStop(wParam != 0);
        return 0;
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (TWin32ControlView* view = ViewOfWindow(reinterpret_cast<HWND>(lParam))) {
            LRESULT result = 0;
            if (view->ParentMessage(msg, wParam, lParam, result))
                return result;
        }
        break;
    case WM_NOTIFY:
        if (TWin32ControlView* view =
                ViewOfWindow(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom)) {
            LRESULT result = 0;
            if (view->ParentMessage(msg, wParam, lParam, result))
                return result;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}
