#include "platform/qt/qt_keep_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {

// An absent or hung service must not hold up the alarm.
constexpr int kCallTimeoutMs = 2000;

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");

bool HasService(const QDBusConnection& bus, const QString& name) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

} // namespace

TQtKeepAwake::~TQtKeepAwake() {
    Release();
}

void TQtKeepAwake::Hold(const QString& who, const QString& why) {
    if (logindFd_ < 0) {
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
            call << QStringLiteral("idle") << who << why << QStringLiteral("block");
            const QDBusMessage reply = system.call(call, QDBus::Block, kCallTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
                if (fd.isValid())
                    logindFd_ = fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
            }
        }
    }
    if (!screenSaverHeld_) {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (HasService(session, kScreenSaver)) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), kScreenSaver,
                QStringLiteral("Inhibit"));
            call << who << why;
            const QDBusMessage reply = session.call(call, QDBus::Block, kCallTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                screenSaverCookie_ = reply.arguments().first().toUInt();
                screenSaverHeld_ = true;
            }
        }
    }
}

void TQtKeepAwake::Release() {
    if (logindFd_ >= 0) {
        close(logindFd_);
        logindFd_ = -1;
    }
    if (screenSaverHeld_) {
        screenSaverHeld_ = false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), kScreenSaver,
            QStringLiteral("UnInhibit"));
        call << screenSaverCookie_;
        QDBusConnection::sessionBus().send(call);
    }
}
