#pragma once
// The framework's colours and fonts as Qt sees them.

#include "platform/framework/graphics.h"

#include <QColor>
#include <QFont>

class QWidget;

// Plain colours by their RGB value; system colours from the application's
// palette (clBtnFace: the button face, clWindowText: the text, clWindow: the
// edit background).
QColor ToQColor(TColor color);

// The face asked for first, then a similar one, then the desktop's default,
// so a missing "Comic Sans MS" falls back gracefully. A negative height is
// the character height in pixels, a positive one the cell height.
QFont ToQFont(const TFont& font);

// Sets the widget's font and its text colour.
void ApplyFont(QWidget& widget, const TFont& font);
// Fills the widget's background with the colour.
void ApplyBackground(QWidget& widget, TColor color);
