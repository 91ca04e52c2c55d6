#include "platform/qt/qt_pictogram.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace {

// A filled diagonal arrow pointing to the upper right, drawn in a unit square
// centred on the origin; `flip` points it to the lower left instead.
void DrawDiagonalArrow(QPainter& p, bool flip) {
    QPolygonF head;
    head << QPointF(0.45, -0.45) << QPointF(-0.05, -0.45) << QPointF(0.45, 0.05);
    if (flip)
        p.rotate(180);
    p.drawPolygon(head);
    p.drawLine(QPointF(0.2, -0.2), QPointF(-0.4, 0.4));
}

void DrawMoon(QPainter& p) {
    QPainterPath disc;
    disc.addEllipse(QPointF(0, 0), 0.42, 0.42);
    QPainterPath bite;
    bite.addEllipse(QPointF(0.2, -0.12), 0.36, 0.36);
    p.drawPath(disc.subtracted(bite));
}

// A door frame open to the right with an arrow leaving through it.
void DrawLogOff(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(0.05, -0.42) << QPointF(-0.4, -0.42)
                               << QPointF(-0.4, 0.42) << QPointF(0.05, 0.42));
    p.drawLine(QPointF(-0.15, 0), QPointF(0.4, 0));
    p.drawPolyline(QPolygonF() << QPointF(0.22, -0.18) << QPointF(0.42, 0) << QPointF(0.22, 0.18));
}

// The power symbol: a broken circle with a bar through the gap.
void DrawPowerOff(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    const QRectF ring(-0.36, -0.32, 0.72, 0.72);
    p.drawArc(ring, 120 * 16, 300 * 16);
    p.drawLine(QPointF(0, -0.46), QPointF(0, 0.02));
}

} // namespace

void DrawPictogram(QPainter& painter, TPictogram pictogram, const QRect& box, int size,
                   const QColor& color) {
    if (pictogram == TPictogram::Text)
        return;
    const qreal side = std::max(4, std::min({size, box.width(), box.height()}));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(box).center());
    painter.scale(side, side);
    QPen pen(color, 0.12);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(color);
    switch (pictogram) {
    case TPictogram::Expand:
        DrawDiagonalArrow(painter, false);
        break;
    case TPictogram::Collapse:
        DrawDiagonalArrow(painter, true);
        break;
    case TPictogram::Moon:
        DrawMoon(painter);
        break;
    case TPictogram::LogOff:
        DrawLogOff(painter);
        break;
    case TPictogram::PowerOff:
        DrawPowerOff(painter);
        break;
    case TPictogram::Text:
        break;
    }
    painter.restore();
}
