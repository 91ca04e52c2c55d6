#pragma once
// The view of a TPanel: a raised bevel with the caption centred, as a
// pictogram when the panel's font is a symbol font. Mouse input goes to the
// model's User* entry points.

#include "platform/framework/panel.h"
#include "platform/qt/qt_control_view.h"
#include "platform/qt/qt_pictogram.h"

#include <QFrame>

class TQtPanelView : public QFrame, public TQtControlView {
    Q_OBJECT
public:
    TQtPanelView(TPanel& model, QWidget* parent);

    // What the panel shows for its caption now.
    TPictogram Pictogram() const;

protected:
    void Mirror(TControlProperty what) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TPanel* Panel() const { return static_cast<TPanel*>(Model()); }

    // A left press that may still become a click on release (a double
    // click's second press does not).
    bool clickPending_ = false;
};
