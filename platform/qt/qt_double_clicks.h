#pragma once
// Double clicks routed as Windows routes them: the second press of a pair is
// a double click only for the control that got the first press; anywhere
// else it is an ordinary press. Qt pairs two presses by time and distance
// alone, so a window that grows or moves between them (the corner button
// expanding under the pointer) would hand a double click to whatever lies
// under the pointer now, such as a power button.
//
// One filter serves the whole application; every control view installs it.

class QWidget;

// Installs the filter on the running QApplication, once. Main thread.
void RouteDoubleClicksAsWindows();

// The control a widget belongs to: the nearest control view at or above it
// in its window (a picker's inner edit field belongs to the picker), else
// the widget itself.
QWidget* ControlOfWidget(QWidget* widget);
