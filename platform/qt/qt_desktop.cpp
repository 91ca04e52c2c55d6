#include "platform/qt/qt_desktop.h"

#include "platform/qt/qt_opener.h"
#include "platform/qt/qt_x11.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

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

// The alarm's sound, one play of it at a time, under its own id.
constexpr uint32_t kAlarmSoundId = 1;
// How often the alarm sees whether its sound has ended, and rings the bell.
constexpr int kAlarmCheckMs = 200;
constexpr int kBellMs = 1000;
// How long the opener may take to report failure; a player may run as long as it plays.
constexpr unsigned kOpenerLimitMs = 30000;

void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
             const std::string& button = {}) {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    button.empty() ? QMessageBox::Ok : QMessageBox::NoButton);
    if (!button.empty())
        box.setDefaultButton(
            box.addButton(QString::fromStdString(button), QMessageBox::AcceptRole));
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
    StopAlarmSound();
    if (sound_)
        ca_context_destroy(sound_);
}

ca_context* TQtDesktop::Sound() {
    if (!sound_ && !soundFailed_) {
        soundFailed_ = ca_context_create(&sound_) != CA_SUCCESS;
        if (!soundFailed_)
            ca_context_change_props(sound_, CA_PROP_APPLICATION_NAME,
                                    QApplication::applicationName().toUtf8().constData(), nullptr);
    }
    return sound_;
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
    if (Sound() && ca_context_play(sound_, 0, CA_PROP_EVENT_ID, SoundEventFor(type),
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

// The same request, as a child of the program, so that its status is known.
void TQtDesktop::ShellOpenWatched(TForm*, const std::string& file,
                                  std::function<void(const TOpenResult&)> done) {
    const QString path = QDir::current().absoluteFilePath(QString::fromStdString(file));
    if (!QFileInfo::exists(path)) {
        TOpenResult result{TOpenResult::TKind::NoFile, 0,
                           QDir::toNativeSeparators(QDir::currentPath()).toStdString()};
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [done = std::move(done), result] { done(result); });
        return;
    }
    WatchOpener(path, kOpenerLimitMs, std::move(done));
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

void TQtDesktop::KeepAwake(bool on, const std::string& why) {
    if (on)
        keepAwake_.Hold(QStringLiteral("Зорник"), QString::fromStdString(why));
    else
        keepAwake_.Release();
}

bool TQtDesktop::PlayAlarm() {
    if (!Sound())
        return false;
    // The theme's alarm, else its bell sound.
    for (const char* event : {"alarm-clock-elapsed", "bell"})
        if (ca_context_play(sound_, kAlarmSoundId, CA_PROP_EVENT_ID, event,
                            CA_PROP_EVENT_DESCRIPTION, "Alarm", nullptr) == CA_SUCCESS)
            return true;
    return false;
}

void TQtDesktop::StartAlarmSound() {
    if (alarm_)
        return;
    alarmBell_ = !PlayAlarm();
    if (alarmBell_)
        QApplication::beep();
    alarm_ = std::make_unique<QTimer>();
    QObject::connect(alarm_.get(), &QTimer::timeout, [this] { AlarmTick(); });
    alarm_->start(alarmBell_ ? kBellMs : kAlarmCheckMs);
}

// Each play ends with the sound; the next begins as soon as it is seen to end.
void TQtDesktop::AlarmTick() {
    if (alarmBell_) {
        QApplication::beep();
        return;
    }
    int playing = 0;
    if (ca_context_playing(sound_, kAlarmSoundId, &playing) == CA_SUCCESS && playing)
        return;
    if (!PlayAlarm()) {
        // The sound server went away.
        alarmBell_ = true;
        alarm_->setInterval(kBellMs);
        QApplication::beep();
    }
}

void TQtDesktop::StopAlarmSound() {
    if (!alarm_)
        return;
    alarm_.reset();
    if (sound_)
        ca_context_cancel(sound_, kAlarmSoundId);
}

void TQtDesktop::ShowAlarmBox(const std::string& caption, const std::string& text,
                              const std::string& button) {
    ShowBox(QMessageBox::Warning, caption, text, button);
}
