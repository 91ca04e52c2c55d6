#include "platform/qt/qt_panel_view.h"

#include "platform/qt/qt_graphics.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

TShiftState ShiftOf(const QMouseEvent& e) {
    TShiftState s = 0;
    if (e.modifiers() & Qt::ShiftModifier)
        s |= ssShift;
    if (e.modifiers() & Qt::AltModifier)
        s |= ssAlt;
    if (e.modifiers() & Qt::ControlModifier)
        s |= ssCtrl;
    if (e.buttons() & Qt::LeftButton)
        s |= ssLeft;
    if (e.buttons() & Qt::RightButton)
        s |= ssRight;
    if (e.buttons() & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

} // namespace

TQtPanelView::TQtPanelView(TPanel& model, QWidget* parent)
    : QFrame(parent), TQtControlView(model, *this) {
    // Panels are no tab stops and take no focus.
    setFocusPolicy(Qt::NoFocus);
    // Movements without a button held count too.
    setMouseTracking(true);
    SyncAll();
}

TPictogram TQtPanelView::Pictogram() const {
    if (!Panel() || Panel()->Font().Charset != SYMBOL_CHARSET)
        return TPictogram::Text;
    return PictogramFor(Panel()->Caption());
}

void TQtPanelView::Mirror(TControlProperty what) {
    switch (what) {
    case TControlProperty::Bevel:
        setFrameShape(Panel()->BevelOuter() == bvNone ? QFrame::NoFrame : QFrame::Panel);
        setFrameShadow(Panel()->BevelOuter() == bvLowered ? QFrame::Sunken : QFrame::Raised);
        setLineWidth(1);
        update();
        break;
    case TControlProperty::Caption:
    case TControlProperty::Font:
        update();
        break;
    default:
        break;
    }
}

void TQtPanelView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!Panel())
        return;
    QPainter painter(this);
    const QRect box = contentsRect();
    const TPictogram pictogram = Pictogram();
    const QColor color = palette().color(QPalette::WindowText);
    if (pictogram != TPictogram::Text) {
        DrawPictogram(painter, pictogram, box, std::abs(font().pixelSize()), color);
        return;
    }
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString::fromStdString(Panel()->Caption()));
}

void TQtPanelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        clickPending_ = true;
    event->accept();
}

void TQtPanelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool click = clickPending_ && rect().contains(event->position().toPoint());
    clickPending_ = false;
    if (click && Panel())
        Panel()->UserClick();
}

void TQtPanelView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click raises OnDblClick and no click.
    clickPending_ = false;
    if (event->button() == Qt::LeftButton && Panel())
        Panel()->UserDblClick();
}

void TQtPanelView::mouseMoveEvent(QMouseEvent* event) {
    if (Panel()) {
        const QPoint p = event->position().toPoint();
        Panel()->UserMouseMove(ShiftOf(*event), p.x(), p.y());
    }
}

void TQtPanelView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (Panel())
        // Not handled means the default processing goes on; there is no menu
        // to show, so nothing further happens.
        Panel()->UserContextPopup(TPoint{event->pos().x(), event->pos().y()});
}
