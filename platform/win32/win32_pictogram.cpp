#include "platform/win32/win32_pictogram.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps coordinates of a unit square centred on the origin into the box.
class TUnitSquare {
public:
    TUnitSquare(const RECT& box, int size) {
        const int w = box.right - box.left;
        const int h = box.bottom - box.top;
        side_ = std::max(4, std::min({size, w, h}));
        cx_ = (box.left + box.right) / 2.0;
        cy_ = (box.top + box.bottom) / 2.0;
    }
    POINT At(double x, double y) const {
        return POINT{static_cast<LONG>(std::lround(cx_ + x * side_)),
                     static_cast<LONG>(std::lround(cy_ + y * side_))};
    }
    int Length(double v) const { return std::max(1, static_cast<int>(std::lround(v * side_))); }

private:
    int side_;
    double cx_;
    double cy_;
};

void Line(HDC dc, POINT a, POINT b) {
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

// A filled diagonal arrow pointing to the upper right; `flip` points it to
// the lower left instead.
void DrawDiagonalArrow(HDC dc, const TUnitSquare& u, bool flip) {
    const double f = flip ? -1.0 : 1.0;
    POINT head[3] = {u.At(0.45 * f, -0.45 * f), u.At(-0.05 * f, -0.45 * f),
                     u.At(0.45 * f, 0.05 * f)};
    Polygon(dc, head, 3);
    Line(dc, u.At(0.2 * f, -0.2 * f), u.At(-0.4 * f, 0.4 * f));
}

// A crescent: a disc with a bite of the background taken out of it.
void DrawMoon(HDC dc, const TUnitSquare& u, COLORREF background) {
    POINT a = u.At(-0.42, -0.42), b = u.At(0.42, 0.42);
    Ellipse(dc, a.x, a.y, b.x, b.y);
    HBRUSH ground = CreateSolidBrush(background);
    HGDIOBJ oldBrush = SelectObject(dc, ground);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    POINT c = u.At(0.2 - 0.36, -0.12 - 0.36), d = u.At(0.2 + 0.36, -0.12 + 0.36);
    Ellipse(dc, c.x, c.y, d.x, d.y);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(ground);
}

// A door frame open to the right with an arrow leaving through it.
void DrawLogOff(HDC dc, const TUnitSquare& u) {
    POINT frame[4] = {u.At(0.05, -0.42), u.At(-0.4, -0.42), u.At(-0.4, 0.42), u.At(0.05, 0.42)};
    Polyline(dc, frame, 4);
    Line(dc, u.At(-0.15, 0), u.At(0.4, 0));
    POINT head[3] = {u.At(0.22, -0.18), u.At(0.42, 0), u.At(0.22, 0.18)};
    Polyline(dc, head, 3);
}

// The power symbol: a ring open at the top with a bar through the gap.
void DrawPowerOff(HDC dc, const TUnitSquare& u) {
    const double r = 0.36, cy = 0.04;
    const double pi = 3.14159265358979323846;
    POINT a = u.At(-r, cy - r), b = u.At(r, cy + r);
    // Counter-clockwise (GDI's default) from 120 degrees round to 60 degrees.
    POINT start = u.At(r * std::cos(pi * 2 / 3), cy - r * std::sin(pi * 2 / 3));
    POINT end = u.At(r * std::cos(pi / 3), cy - r * std::sin(pi / 3));
    Arc(dc, a.x, a.y, b.x, b.y, start.x, start.y, end.x, end.y);
    Line(dc, u.At(0, -0.46), u.At(0, 0.02));
}

} // namespace

void DrawWin32Pictogram(HDC dc, TPictogram pictogram, const RECT& box, int size, COLORREF color,
                        COLORREF background) {
    if (pictogram == TPictogram::Text)
        return;
    const TUnitSquare u(box, size);
    HPEN pen = CreatePen(PS_SOLID, u.Length(0.12), color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    switch (pictogram) {
    case TPictogram::Expand:
        DrawDiagonalArrow(dc, u, false);
        break;
    case TPictogram::Collapse:
        DrawDiagonalArrow(dc, u, true);
        break;
    case TPictogram::Moon:
        DrawMoon(dc, u, background);
        break;
    case TPictogram::LogOff:
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        DrawLogOff(dc, u);
        break;
    case TPictogram::PowerOff:
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        DrawPowerOff(dc, u);
        break;
    case TPictogram::Text:
        break;
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}
