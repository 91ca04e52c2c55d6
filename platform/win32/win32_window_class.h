#pragma once
// Registering the back end's own window classes.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

// Registers a window class of this module with the arrow cursor; true when
// it is registered. Call once per class (the callers keep the answer in a
// function-local static).
bool RegisterWindowClass(const wchar_t* name, WNDPROC proc, UINT style = 0);
