#pragma once
// What Qt offers no portable call for on an X11 desktop. Each does nothing on
// another windowing system (Wayland, offscreen).

class QWidget;

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the
// window: no taskbar button, no pager or Alt+Tab entry. Call before the first
// show; a shown window asks the window manager instead.
void SetSkipTaskbarState(QWidget* window);

// Resets the X server's screen saver timer and wakes a blanked display.
void ResetX11ScreenSaver();
