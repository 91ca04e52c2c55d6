#include "platform/win32/win32_check_box_view.h"

#include "platform/framework/application.h"
#include "platform/win32/win32_text.h"

TWin32CheckBoxView::TWin32CheckBoxView(TCheckBox& model, HWND parent, TWin32Tooltips& tooltips,
                                       const TWin32Dpi& dpi)
    : TWin32ControlView(model, parent, tooltips, dpi) {
    // Attach gives the window its bounds.
    Attach(CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_CHECKBOX,
                           0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR{NextControlId()}),
                           GetModuleHandleW(nullptr), nullptr));
}

void TWin32CheckBoxView::Mirror(TControlProperty what) {
    switch (what) {
    case TControlProperty::Checked:
        ShowState();
        break;
    default:
        break;
    }
}

std::string TWin32CheckBoxView::WindowText() const {
    // A box without a caption (too narrow to show one) still has a name.
    return Box() && !Box()->Caption().empty() ? Box()->Caption() : TWin32ControlView::WindowText();
}

void TWin32CheckBoxView::ShowState() {
    SendMessageW(Handle(), BM_SETCHECK, Box()->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TWin32CheckBoxView::ParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return false;
        if (Box()) {
            TCheckBox* box = Box();
            RunGuarded([box] { box->UserClick(); });
        }
        // The handler may have set the state back: show what the model holds.
        if (Box())
            ShowState();
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        if (!Box())
            return false;
        HDC dc = reinterpret_cast<HDC>(wParam);
        const COLORREF ground = ToColorRef(Box()->Color());
        SetBkColor(dc, ground);
        SetTextColor(dc, ToColorRef(Box()->Font().Color));
        result = reinterpret_cast<LRESULT>(ground_.Get(ground));
        (void)lParam;
        return true;
    }
    default:
        return false;
    }
}
