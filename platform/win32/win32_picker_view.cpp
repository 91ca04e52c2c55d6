#include "platform/win32/win32_picker_view.h"

#include "platform/framework/application.h"
#include "platform/runtime/calendar.h"
#include "platform/win32/win32_text.h"
#include "platform/windows/system_time.h"

#include <commctrl.h>

namespace {

bool SameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

} // namespace

void InitPickerControls() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_DATE_CLASSES | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

TWin32PickerView::TWin32PickerView(TDateTimePicker& model, HWND parent, TWin32Tooltips& tooltips,
                                   const TWin32Dpi& dpi)
    : TWin32ControlView(model, parent, tooltips, dpi), kind_(model.Kind()) {
    InitPickerControls();
    Attach(Create(kind_));
}

HWND TWin32PickerView::Create(TDateTimeKind kind) {
    // The kind is a style of the control, fixed when it is created. Attach
    // gives the window its bounds.
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP |
                        (kind == dtkTime ? DTS_TIMEFORMAT | DTS_UPDOWN : DTS_SHORTDATEFORMAT);
    return CreateWindowExW(0, DATETIMEPICK_CLASSW, L"", style, 0, 0, 0, 0, Parent(),
                           reinterpret_cast<HMENU>(INT_PTR{NextControlId()}),
                           GetModuleHandleW(nullptr), nullptr);
}

void TWin32PickerView::Mirror(TControlProperty what) {
    switch (what) {
    case TControlProperty::Kind:
        if (Picker()->Kind() != kind_) {
            kind_ = Picker()->Kind();
            Attach(Create(kind_)); // mirrors everything again
        }
        break;
    case TControlProperty::Format: {
        const std::wstring format = Widen(Picker()->DisplayFormat());
        SendMessageW(Handle(), DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format.c_str()));
        break;
    }
    case TControlProperty::DateTime:
        ShowValue();
        break;
    default:
        break;
    }
}

void TWin32PickerView::ShowValue() {
    const SYSTEMTIME st = ToWin32SystemTime(DateTimeToSystemTime(Picker()->DateTime()));
    mirroring_ = true;
    if (SendMessageW(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)))
        shown_ = st;
    mirroring_ = false;
}

bool TWin32PickerView::ParentMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_NOTIFY)
        return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code != DTN_DATETIMECHANGE)
        return false;
    result = 0;
    const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
    // Our own writes, and notices that change nothing (some versions of the
    // control send one when the calendar closes), are no edits.
    if (mirroring_ || change->dwFlags != GDT_VALID || SameMoment(change->st, shown_) || !Picker())
        return true;
    shown_ = change->st;
    const SYSTEMTIME st = change->st;
    TDateTimePicker* picker = Picker();
    RunGuarded([&] {
        // The edited half; the model keeps its other half.
        picker->UserEdit(picker->Kind() == dtkTime
                             ? EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds)
                             : EncodeDate(st.wYear, st.wMonth, st.wDay));
    });
    return true;
}
