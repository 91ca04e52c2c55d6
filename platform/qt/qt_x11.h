#pragma once
// What Qt offers no portable call for on an X11 desktop. Each does nothing on
// another windowing system (Wayland, offscreen).

class QWidget;

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the
// window: no taskbar button, no pager or Alt+Tab entry. Call before the first
// show; a shown window asks the window manager instead.
void SetSkipTaskbarState(QWidget* window);

// Keeps the window manager from moving the window away from where the
// program puts it. xfwm4 moves every window other than a dock or the desktop
// that a program moves or resizes so that at least a title bar's height of it
// (29 pixels with its default theme) stays on screen, and out of a panel's
// strip: a docked 18-pixel button put at left 0 lands at left 11. Under xfwm4
// the window therefore becomes a dock (_NET_WM_WINDOW_TYPE_DOCK ahead of
// Qt's types), which it places as asked and still lets take the keyboard.
// Under wlroots' window manager (sway and its kin, see below) the window,
// left unmanaged, becomes a normal window by type: wlroots gives the
// keyboard on a click to an unmanaged window of any type but a few (a
// utility window, as Qt names a tool window, among them).
// Other window managers leave the window as it is: they place it exactly,
// and KWin never gives a dock the keyboard. Call before the first show.
void KeepWindowWhereProgramPutsIt(QWidget* window);

// Whether the window manager places no managed window where its program
// puts it: wlroots' (sway, labwc, Wayfire, river) centres every floating X11
// window and tiles the others. A window that must stay at its pixels is left
// unmanaged (override-redirect) there.
bool WindowManagerPlacesNoWindowExactly();

// Asks the window manager to bring the window to the front and give it the
// keyboard (_NET_ACTIVE_WINDOW) as a pager does for the user: the user asked
// for it, through another start of the program, so no focus-stealing rule
// of the window manager is to keep it back. False without an X11 window
// manager that manages the window (the caller then asks Qt).
bool AskWindowManagerToActivate(QWidget* window);

// Resets the X server's screen saver timer and wakes a blanked display.
void ResetX11ScreenSaver();
