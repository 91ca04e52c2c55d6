// The floor of the side-by-side comparison: the least a Qt 6 program with the
// alarm clock's window can cost. The same widgets (four date-time editors, two
// check boxes, four panels) in a frameless, always-on-top, translucent tool
// window with a one-second timer, and nothing else: no model, no scheduler,
// no files, no D-Bus.

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(214, 40);
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QFrame(&window);
        panel->setFrameShape(QFrame::Panel);
        panel->setGeometry(i * 18, 22, 18, 18);
    }
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), &window);
        edit->setDisplayFormat(i % 2 ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("H:mm"));
        edit->setGeometry(72 + (i % 2) * 50, (i / 2) * 20, 50, 20);
    }
    for (int i = 0; i < 2; ++i)
        (new QCheckBox(&window))->setGeometry(174, i * 20, 20, 20);
    window.setWindowOpacity(150 / 255.0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(0, screen.height() - 70);
    window.show();

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start(1000);
    return app.exec();
}
