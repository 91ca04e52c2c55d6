#pragma once
// The panels' pictograms, drawn with QPainter.

#include "platform/framework/pictogram.h"

#include <QColor>
#include <QRect>

class QPainter;

// Draws the pictogram centred in `box`, about `size` pixels high.
void DrawPictogram(QPainter& painter, TPictogram pictogram, const QRect& box, int size,
                   const QColor& color);
