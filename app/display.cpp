// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/display.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <xcb/xcb.h>

namespace {

// The context's pointers are copied into byte arrays so that the message can be sent again after
// the call that gave it has returned.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

// heldLock guards held, since Qt may send messages from more than one thread.
std::mutex heldLock;
QList<HeldMessage> held;
// The handler that was in place before DisplayWatch; it is put back on a fatal message and in the
// destructor.
QtMessageHandler before = nullptr;
QString requestedPlatform;
QString requestedDisplay; // X11's, from -display

bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt's only fatal message while QApplication is made: no platform plugin
    // could start ("could not connect to display", or none installed).
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const QByteArray display =
            requestedDisplay.isEmpty() ? QByteArray(std::getenv("DISPLAY")) : requestedDisplay.toLocal8Bit();
        const QString line = noDisplayText(requestedPlatform, display.isNull() ? nullptr : display.constData(),
                                           std::getenv("WAYLAND_DISPLAY")) +
                             u'\n';
        std::fputs(line.toUtf8().constData(), stderr);
        // _Exit ends the process with status 1 without abort, so no core file is written, and held
        // messages are dropped.
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        // Any other fatal message goes back to the earlier handler and then through Qt's usual
        // output.
        qInstallMessageHandler(before);
        qt_message_output(type, context, text);
        return;
    }
    const std::lock_guard lock(heldLock);
    // After a successful start, the destructor replays the held messages in the order they came.
    held.append({type, context.category, context.file, context.function, context.line, text});
}

} // namespace

DisplayWatch::DisplayWatch(const QString& platform, const QString& display)
{
    // With no -platform, QT_QPA_PLATFORM is the platform named, so a forced platform still shows
    // in the message.
    requestedPlatform = platform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platform;
    requestedDisplay = display;
    before = qInstallMessageHandler(hold);
}

DisplayWatch::~DisplayWatch()
{
    // The handler is restored before the replay so that replayed messages do not come back into
    // hold.
    qInstallMessageHandler(before);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage& message : std::as_const(held)) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

// The platform asked for wins; then come the case with neither variable set and the case with one
// or both set. Example: DISPLAY ":0" alone gives the single "« :0 » ne répond pas" form.
QString noDisplayText(const QString& platform, const char* display, const char* waylandDisplay)
{
    const QString start = QStringLiteral("orvendel : impossible d'ouvrir une fenêtre : ");
    const QString end = QStringLiteral(" ; lancez le programme dans une session graphique");
    if (!platform.isEmpty()) {
        return start + QStringLiteral("la plateforme « %1 » demandée ne démarre pas").arg(platform) + end;
    }
    if (!isSet(display) && !isSet(waylandDisplay)) {
        return start + QStringLiteral("aucun affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY n'est défini)") + end;
    }
    QStringList displays;
    // Wayland's name comes first, so when both are set displays[0] is the Wayland one.
    for (const char* name : {waylandDisplay, display}) {
        if (isSet(name)) {
            displays.append(QStringLiteral("« %1 »").arg(QString::fromLocal8Bit(name)));
        }
    }
    const QString which =
        displays.size() == 1
            ? QStringLiteral("l'affichage %1 ne répond pas").arg(displays.first())
            : QStringLiteral("ni l'affichage %1 ni l'affichage %2 ne répondent").arg(displays[0], displays[1]);
    return start + which + end;
}

namespace {

// The handler in place before watchDisplayConnection; every message other than the two
// broken-connection lines is passed to it.
QtMessageHandler beforeWatch = nullptr;

// Qt's lines when its connection breaks: on X11 a warning before exit(1), on
// Wayland a warning before it ends the process.
void watchConnection(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QString display;
    if (text.startsWith(QLatin1String("The X11 connection broke"))) {
        display = requestedDisplay.isEmpty() ? qEnvironmentVariable("DISPLAY") : requestedDisplay;
    } else if (text.startsWith(QLatin1String("The Wayland connection"))) {
        // "wayland-0" is named when WAYLAND_DISPLAY is unset.
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    } else {
        beforeWatch(type, context, text);
        return;
    }
    // On Wayland both Qt's event thread and the window's thread may find the
    // connection broken: the first prints the one line and ends the process,
    // the other waits here for that end.
    static std::mutex ending;
    // The lock is never released: a second thread blocks here until the first thread's _Exit ends
    // the process.
    ending.lock();
    const QString line = brokenDisplayText(display) + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
    std::_Exit(1);
}

} // namespace

void watchDisplayConnection(const QString& display)
{
    requestedDisplay = display;
    beforeWatch = qInstallMessageHandler(watchConnection);
}

QString brokenDisplayText(const QString& display)
{
    const QString which =
        display.isEmpty() ? QStringLiteral("l'affichage graphique") : QStringLiteral("l'affichage « %1 »").arg(display);
    return QStringLiteral("orvendel : la connexion à %1 est rompue ; le programme s'arrête").arg(which);
}

namespace {

// Lives as long as the window, its parent.
class DestroyedWindowWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit DestroyedWindowWatch(QWidget& window) : QObject(&window), window_(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        // Only xcb events are examined; any other kind passes on untouched.
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The high bit of response_type marks an event sent by another client, so it is masked off
        // before the type is compared; the window is matched by its native id.
        if ((event->response_type & ~0x80) == XCB_DESTROY_NOTIFY &&
            static_cast<const xcb_destroy_notify_event_t*>(message)->window == window_.effectiveWinId()) {
            QCoreApplication::quit();
            // Returning true keeps Qt from handling the event further.
            return true;
        }
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void quitWhenWindowDestroyed(QWidget& window)
{
    // Nothing is installed on other platforms. The filter's QObject parent is the window, so the
    // filter is deleted with it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QCoreApplication::instance()->installNativeEventFilter(new DestroyedWindowWatch(window));
    }
}
