#include "platform/qt/qt_desktop.h"

#include "platform/qt/qt_x11.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyleHints>

#include <canberra.h>

namespace {

// The freedesktop sound theme's event for each Windows message-beep type.
const char* SoundEventFor(unsigned type) {
    switch (type) {
    case 0x10: // MB_ICONERROR
        return "dialog-error";
    case 0x20: // MB_ICONQUESTION
        return "dialog-question";
    case 0x30: // MB_ICONWARNING
        return "dialog-warning";
    case 0x40: // MB_ICONINFORMATION
        return "dialog-information";
    default:
        return "bell";
    }
}

void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok);
    // The message may quote outside text (a file's line): never render it as markup.
    box.setTextFormat(Qt::PlainText);
    // The main window stays on top; the box must not open behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Owned by the program, which has no taskbar button: neither has the box.
    SetSkipTaskbarState(&box);
    box.exec();
}

} // namespace

TQtDesktop::TQtDesktop() = default;

TQtDesktop::~TQtDesktop() {
    if (sound_)
        ca_context_destroy(sound_);
}

int TQtDesktop::PrimaryScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

void TQtDesktop::ShowErrorBox(const std::string& caption, const std::string& text) {
    ShowBox(QMessageBox::Critical, caption, text);
}

void TQtDesktop::ShowWarningBox(const std::string& caption, const std::string& text) {
    ShowBox(QMessageBox::Warning, caption, text);
}

unsigned TQtDesktop::DoubleClickTime() {
    return static_cast<unsigned>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

bool TQtDesktop::MouseButtonDown() {
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

bool TQtDesktop::MessageBeep(unsigned type) {
    if (!sound_ && !soundFailed_) {
        soundFailed_ = ca_context_create(&sound_) != CA_SUCCESS;
        if (!soundFailed_)
            ca_context_change_props(sound_, CA_PROP_APPLICATION_NAME,
                                    QApplication::applicationName().toUtf8().constData(), nullptr);
    }
    if (sound_ && ca_context_play(sound_, 0, CA_PROP_EVENT_ID, SoundEventFor(type),
                                  CA_PROP_EVENT_DESCRIPTION, "Warning", nullptr) == CA_SUCCESS)
        return true;
    // No sound server or theme: the display's bell.
    QApplication::beep();
    return true;
}

bool TQtDesktop::ShellOpen(TForm*, const std::string& file) {
    const QString path = QDir::current().absoluteFilePath(QString::fromStdString(file));
    if (!QFileInfo::exists(path))
        return false;
    // The path goes to the opener as one argument, never through a shell, so
    // no character of a file or directory name can change what runs; being
    // absolute, it cannot be taken for an option either.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

void TQtDesktop::ReportUserActivity() {
    // Desktop sessions with a screen saver service (GNOME, KDE, Xfce...).
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.send(call);
    // The X server's own screen saver and display power saving.
    ResetX11ScreenSaver();
}
