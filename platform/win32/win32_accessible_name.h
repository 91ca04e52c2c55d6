#pragma once
// The name a screen reader (UI Automation, MSAA) gives a control whose own
// text cannot carry it, as a date-time picker whose text is its date: set by
// direct annotation (IAccPropServices), which needs COM on the thread and
// adds no DLL to the program's imports.

#include <windows.h>

#include <string>

// Sets the name of the window's client object; an empty name clears what
// was set. Does nothing where the service is missing.
void SetAccessibleNameAnnotation(HWND hwnd, const std::string& name);
