#include "platform/win32/win32_tooltips.h"

#include "platform/win32/win32_text.h"

#include <commctrl.h>

namespace {

// The structure's first version that every comctl32 (5 and 6) accepts.
TOOLINFOW ToolInfo(HWND owner, HWND tool) {
    TOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    return ti;
}

} // namespace

TWin32Tooltips::TWin32Tooltips(HWND owner) : owner_(owner) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
}

TWin32Tooltips::~TWin32Tooltips() {
    if (tooltip_)
        DestroyWindow(tooltip_);
}

void TWin32Tooltips::SetTip(HWND tool, const std::string& text) {
    if (!tooltip_ || !tool)
        return;
    if (text.empty()) {
        Remove(tool);
        return;
    }
    std::wstring wide = Widen(text);
    TOOLINFOW ti = ToolInfo(owner_, tool);
    ti.lpszText = wide.data();
    if (tools_.count(tool)) {
        SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    } else if (SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) {
        tools_[tool] = true;
    }
}

void TWin32Tooltips::Remove(HWND tool) {
    if (!tooltip_ || !tools_.count(tool))
        return;
    TOOLINFOW ti = ToolInfo(owner_, tool);
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    tools_.erase(tool);
}

std::string TWin32Tooltips::TipOf(HWND tool) const {
    if (!tooltip_ || !tools_.count(tool))
        return {};
    // Older tooltip controls take no buffer size: give them the largest tip.
    std::wstring buffer(INFOTIPSIZE + 1, L'\0');
    TOOLINFOW ti = ToolInfo(owner_, tool);
    ti.lpszText = buffer.data();
    SendMessageW(tooltip_, TTM_GETTEXTW, static_cast<WPARAM>(buffer.size()),
                 reinterpret_cast<LPARAM>(&ti));
    buffer.resize(static_cast<std::size_t>(lstrlenW(buffer.c_str())));
    return Narrow(buffer);
}
