#pragma once
// What a screen reader (UI Automation, MSAA) says of a control beyond its
// window text: the name of a control whose text cannot carry it (a date-time
// picker, whose text is its date) and the description, which is the
// control's hint. Given by direct annotation (IAccPropServices), which needs
// COM on the thread and adds no DLL to the program's imports.

// Before the Windows headers, whose macros take the character set names.
#include "platform/framework/graphics.h"

#include <windows.h>

#include <string>

enum class TAccessibleProperty { Name, Description };

// Sets the property of the window's client object; an empty text clears
// what was set. The service is asked only when the text changes; where it is
// missing, nothing is said.
void SetAccessibleAnnotation(HWND hwnd, TAccessibleProperty property, const std::string& text);

// The text last given for the window's property, empty when none is set.
// Main thread only, as the setter.
std::string AccessibleAnnotation(HWND hwnd, TAccessibleProperty property);
