#include "platform/win32/win32_panel_view.h"

#include "platform/framework/application.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_class.h"

#include <windowsx.h>

#include <cstdlib>

namespace {

const wchar_t* const kPanelClass = L"ZornikPanel";

TShiftState ShiftOf(WPARAM keys) {
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (GetKeyState(VK_MENU) & 0x8000)
        s |= ssAlt;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    return s;
}

} // namespace

TWin32PanelView::TWin32PanelView(TPanel& model, HWND parent, TWin32Tooltips& tooltips,
                                 const TWin32Dpi& dpi)
    : TWin32ControlView(model, parent, tooltips, dpi) {
    static const bool registered =
        RegisterWindowClass(kPanelClass, WindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    (void)registered;
    // No WS_TABSTOP: the Tab key never stops on a panel. Attach gives the
    // window its bounds.
    HWND hwnd = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(INT_PTR{NextControlId()}),
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Attach(hwnd);
}

TWin32PanelView::~TWin32PanelView() {
    if (Handle())
        SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
}

TPictogram TWin32PanelView::Pictogram() const {
    if (!Panel() || Panel()->Font().Charset != SYMBOL_CHARSET)
        return TPictogram::Text;
    return PictogramFor(Panel()->Caption());
}

void TWin32PanelView::Mirror(TControlProperty what) {
    switch (what) {
    case TControlProperty::Bevel:
    case TControlProperty::Caption:
    case TControlProperty::Font:
        InvalidateRect(Handle(), nullptr, TRUE);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK TWin32PanelView::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TWin32PanelView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->Message(msg, wParam, lParam);
}

LRESULT TWin32PanelView::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = Handle();
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // WM_PAINT fills everything
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN:
        clickPending_ = true;
        return 0;
    case WM_LBUTTONUP: {
        RECT client;
        GetClientRect(hwnd, &client);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool click = clickPending_ && PtInRect(&client, p);
        clickPending_ = false;
        if (click && Panel()) {
            TPanel* panel = Panel();
            RunGuarded([panel] { panel->UserClick(); });
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The second press of a double click raises OnDblClick and no click.
        clickPending_ = false;
        if (Panel()) {
            TPanel* panel = Panel();
            RunGuarded([panel] { panel->UserDblClick(); });
        }
        return 0;
    case WM_MOUSEMOVE:
        if (Panel()) {
            TPanel* panel = Panel();
            const TShiftState shift = ShiftOf(wParam);
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            RunGuarded([=] { panel->UserMouseMove(shift, x, y); });
        }
        return 0;
    case WM_CONTEXTMENU: {
        if (!Panel())
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (p.x == -1 && p.y == -1)
            p = POINT{0, 0}; // from the keyboard: no mouse position
        else
            ScreenToClient(hwnd, &p);
        TPanel* panel = Panel();
        // Not handled lets the default processing go on; a panel has no menu
        // of its own, so nothing further happens.
        RunGuarded([=] { panel->UserContextPopup(TPoint{p.x, p.y}); });
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void TWin32PanelView::Paint() {
    HWND hwnd = Handle();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT box;
    GetClientRect(hwnd, &box);
    const TPanel* panel = Panel();
    const COLORREF ground = ToColorRef(panel ? panel->Color() : clBtnFace);
    HBRUSH brush = CreateSolidBrush(ground);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    if (panel) {
        if (panel->BevelOuter() == bvRaised)
            DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        else if (panel->BevelOuter() == bvLowered)
            DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        const COLORREF ink = ToColorRef(panel->Font().Color);
        const TPictogram pictogram = Pictogram();
        if (pictogram != TPictogram::Text) {
            DrawWin32Pictogram(dc, pictogram, box, std::abs(Dpi().Scale(panel->Font().Height)), ink,
                               ground);
        } else {
            HGDIOBJ old = SelectObject(dc, font_.Handle());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ink);
            std::wstring text = Widen(panel->Caption());
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
        }
    }
    EndPaint(hwnd, &ps);
}
