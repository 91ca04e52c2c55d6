#pragma once
// The tooltips of one window's controls: one tooltip control, one tool per
// child window, the text of each the control's hint.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <map>
#include <string>

class TWin32Tooltips {
public:
    explicit TWin32Tooltips(HWND owner);
    ~TWin32Tooltips();
    TWin32Tooltips(const TWin32Tooltips&) = delete;
    TWin32Tooltips& operator=(const TWin32Tooltips&) = delete;

    HWND Handle() const { return tooltip_; }

    // The tip of the child window `tool`; an empty text removes it.
    void SetTip(HWND tool, const std::string& text);
    void Remove(HWND tool);
    // The text the tooltip control holds for `tool` (empty if none).
    std::string TipOf(HWND tool) const;

private:
    HWND owner_;
    HWND tooltip_ = nullptr;
    // The tools registered so far.
    std::map<HWND, bool> tools_;
};
