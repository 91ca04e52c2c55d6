#include "platform/qt/qt_activation.h"

#include "platform/qt/qt_x11.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QWidget>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace {

std::string PhysicalCurrentDirectory() {
    std::vector<char> path(PATH_MAX);
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE)
            return {};
        path.resize(path.size() * 2);
    }
    return path.data();
}

} // namespace

QString TQtActivation::ServiceName(const std::string& physicalDirectory) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(physicalDirectory + "\n"),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QStringLiteral("org.zornik.zornik.Folder.d") + QString::fromLatin1(hash);
}

TQtActivation::TQtActivation(std::function<void()> activate) : activate_(std::move(activate)) {
    const std::string directory = PhysicalCurrentDirectory();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (directory.empty() || !bus.isConnected())
        return;
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return;
    const QString name = ServiceName(directory);
    if (bus.interface()
            ->registerService(name, QDBusConnectionInterface::DontQueueService,
                              QDBusConnectionInterface::DontAllowReplacement)
            .value() == QDBusConnectionInterface::ServiceRegistered)
        service_ = name;
}

TQtActivation::~TQtActivation() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!service_.isEmpty())
        bus.unregisterService(service_);
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

void TQtActivation::Activate() {
    // The session bus admits only its user; a bus that admits others still
    // brings no one else's request through.
    if (calledFromDBus()) {
        const auto uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != getuid())
            return;
    }
    if (activate_)
        activate_();
}

void BringWindowForward(QWidget* window) {
    if (!window || !window->isVisible())
        return;
    window->raise();
    if (!AskWindowManagerToActivate(window))
        window->activateWindow();
}
