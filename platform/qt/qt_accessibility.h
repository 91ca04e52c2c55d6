#pragma once
// What a screen reader (through AT-SPI) is told a view is, where Qt's own
// guess from the widget class is wrong: a panel acts on a click or a double
// click and is announced as a button, not a frame; the form is a window,
// not a filler. Names and descriptions come from the models (the views set
// them).

// Installs the roles once; call before the first view is created.
void InstallAccessibleRoles();
