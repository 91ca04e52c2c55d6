#include "platform/qt/qt_double_clicks.h"

#include "platform/qt/qt_control_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool IsAncestorOf(const QWidget* ancestor, const QWidget* widget) {
    return ancestor && widget && ancestor != widget && ancestor->isAncestorOf(widget);
}

class TDoubleClickFilter : public QObject {
public:
    explicit TDoubleClickFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press or double click that its receiver ignored goes on to the
        // receiver's parents as a copy with the same time stamp: only the
        // first delivery counts, as a window gets a message once.
        auto propagated = [&](const TDelivery& last) {
            return last.receiver && mouse->timestamp() == last.timestamp &&
                   IsAncestorOf(widget, last.receiver);
        };
        if (type == QEvent::MouseButtonPress) {
            if (!propagated(press_))
                press_ = {widget, ControlOfWidget(widget), mouse->button(), mouse->timestamp()};
            return false;
        }
        if (propagated(doubleClick_))
            return false;
        if (press_.control && press_.button == mouse->button() &&
            press_.control == ControlOfWidget(widget)) {
            doubleClick_ = {widget, press_.control, mouse->button(), mouse->timestamp()};
            return false;
        }
        // The first press went elsewhere: this one is an ordinary press,
        // which may itself begin the next pair.
        QMouseEvent plain(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(),
                          mouse->modifiers(), mouse->pointingDevice());
        plain.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(widget, &plain);
        event->setAccepted(plain.isAccepted());
        return true;
    }

private:
    struct TDelivery {
        QPointer<QWidget> receiver;
        QPointer<QWidget> control;
        Qt::MouseButton button = Qt::NoButton;
        quint64 timestamp = 0;
    };
    TDelivery press_;
    TDelivery doubleClick_;
};

} // namespace

QWidget* ControlOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (dynamic_cast<TQtControlView*>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return widget;
}

void RouteDoubleClicksAsWindows() {
    static QPointer<QObject> installed;
    auto* app = QCoreApplication::instance();
    if (!app || (installed && installed->parent() == app))
        return;
    // A child of the application: it goes when the application goes.
    installed = new TDoubleClickFilter(app);
    app->installEventFilter(installed);
}
