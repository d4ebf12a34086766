// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/screen_reader_keys.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// A key as the accessibility bus's device event controller takes it, field
// for field as Qt's bridge sends it: signature (uiiiisb).
struct DeviceEvent {
    quint32 type = 0; // 0 pressed, 1 released
    qint32 id = 0;    // the key symbol
    qint32 hardwareCode = 0;
    qint32 modifiers = 0;
    qint32 timestamp = 0;
    QString text;
    bool isText = false;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DeviceEvent& event)
{
    argument.beginStructure();
    argument << event.type << event.id << event.hardwareCode << event.modifiers << event.timestamp << event.text
             << event.isText;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DeviceEvent& event)
{
    argument.beginStructure();
    argument >> event.type >> event.id >> event.hardwareCode >> event.modifiers >> event.timestamp >> event.text >>
        event.isText;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(DeviceEvent)

namespace {

// The modifier bits of AT-SPI's device events.
constexpr int kShift = 1 << 0;
constexpr int kShiftLock = 1 << 1;
constexpr int kControl = 1 << 2;
constexpr int kAlt = 1 << 3;
constexpr int kMeta = 1 << 4;
constexpr int kNumLock = 1 << 14;
constexpr quint32 kXcbLockMask = 1 << 1;

// The names Qt's bridge gives the keys that type no text, or whose text a
// screen reader does not go by; a keypad key is named as the keypad's.
QString keyName(const QKeyEvent& key)
{
    const bool keypad = key.modifiers().testFlag(Qt::KeypadModifier);
    const auto named = [keypad](const char* plain, const char* onKeypad) {
        return QString::fromLatin1(keypad ? onKeypad : plain);
    };
    switch (key.key()) {
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backtab: return QStringLiteral("Backtab");
    case Qt::Key_Control: return QStringLiteral("Control_L");
    case Qt::Key_Left: return named("Left", "KP_Left");
    case Qt::Key_Right: return named("Right", "KP_Right");
    case Qt::Key_Up: return named("Up", "KP_Up");
    case Qt::Key_Down: return named("Down", "KP_Down");
    case Qt::Key_Enter:
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Backspace: return QStringLiteral("BackSpace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_PageUp: return named("Page_Up", "KP_Page_Up");
    case Qt::Key_PageDown: return named("Page_Down", "KP_Page_Down");
    case Qt::Key_Home: return named("Home", "KP_Home");
    case Qt::Key_End: return named("End", "KP_End");
    case Qt::Key_Clear: return keypad ? QStringLiteral("KP_Begin") : key.text();
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_CapsLock: return QStringLiteral("Caps_Lock");
    case Qt::Key_NumLock: return QStringLiteral("Num_Lock");
    case Qt::Key_Insert: return QStringLiteral("Insert");
    default: return key.text();
    }
}

DeviceEvent deviceEvent(const QKeyEvent& key)
{
    DeviceEvent event;
    event.type = key.type() == QEvent::KeyPress ? 0 : 1;
    event.id = static_cast<qint32>(key.nativeVirtualKey());
    event.hardwareCode = static_cast<qint32>(key.nativeScanCode());
    event.timestamp = static_cast<qint32>(QDateTime::currentMSecsSinceEpoch());
    event.text = keyName(key);
    event.isText = !event.text.isEmpty();
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    const auto held = [&key, modifiers](Qt::KeyboardModifier modifier, int itsKey) {
        return modifiers.testFlag(modifier) && key.key() != itsKey;
    };
    event.modifiers = (held(Qt::ShiftModifier, Qt::Key_Shift) ? kShift : 0) |
                      (held(Qt::ControlModifier, Qt::Key_Control) ? kControl : 0) |
                      (held(Qt::AltModifier, Qt::Key_Alt) ? kAlt : 0) |
                      (held(Qt::MetaModifier, Qt::Key_Meta) ? kMeta : 0);
    if (QGuiApplication::platformName() == QLatin1String("xcb") && (key.nativeModifiers() & kXcbLockMask) != 0) {
        event.modifiers |= kShiftLock;
    }
    // A keypad key that types a digit or the decimal separator shows that
    // NumLock is on, which Qt's bridge does not pass on: told so, Orca leaves
    // the keypad's digits to the program instead of taking them as flat review
    // commands. Qt's key events carry no NumLock state of their own.
    const bool digit = key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9;
    const bool separator = key.key() == Qt::Key_Period || key.key() == Qt::Key_Comma;
    if (modifiers.testFlag(Qt::KeypadModifier) && (digit || separator)) {
        event.modifiers |= kNumLock;
    }
    return event;
}

// The connection Qt's accessibility bridge opened, by the name it gives it
// (the same from Qt 5 to Qt 6.8); not connected while no screen reader asked
// for the bridge.
QDBusConnection accessibilityBus()
{
    return QDBusConnection(QStringLiteral("a11y"));
}

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");

} // namespace

ScreenReaderKeys::ScreenReaderKeys()
{
    qDBusRegisterMetaType<DeviceEvent>();
}

ScreenReaderKeys::~ScreenReaderKeys() = default;

bool ScreenReaderKeys::hold(QObject* receiver, QEvent* event)
{
    if (!event->spontaneous() || !QAccessible::isActive()) {
        return false;
    }
    // Whether a screen reader listens is known before the first key comes.
    if (!watching_ && accessibilityBus().isConnected()) {
        watchListeners();
    }
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !listened_) {
        return false;
    }
    QDBusConnection bus = accessibilityBus();
    if (!bus.isConnected()) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    bool repeat = key.isAutoRepeat();
    if (key.type() == QEvent::KeyPress && !repeat && key.timestamp() != 0 && key.key() == lastReleaseKey_ &&
        key.timestamp() == lastReleaseTime_) {
        repeat = true; // its release, at the same time, was the repeat's, not the user's
        if (const std::shared_ptr<Held> release = lastRelease_.lock()) {
            release->dropped = true;
        }
    }
    if (key.type() == QEvent::KeyRelease) {
        lastReleaseKey_ = key.key();
        lastReleaseTime_ = key.timestamp();
    }
    // A held key repeats faster than a slow screen reader answers: while one
    // of its repeats waits, the next ones are merged into it, so that its
    // release comes right after (the window makes one draw of a burst).
    if (repeat && std::any_of(held_.begin(), held_.end(), [&key](const std::shared_ptr<Held>& waiting) {
            return waiting->verdict == Held::Verdict::Waiting && waiting->repeat && waiting->key->key() == key.key() &&
                   waiting->key->type() == QEvent::KeyPress;
        })) {
        return true;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
        QStringLiteral("org.a11y.atspi.DeviceEventController"), QStringLiteral("NotifyListenersSync"));
    ask << QVariant::fromValue(deviceEvent(key));
    auto held = std::make_shared<Held>();
    held->receiver = receiver;
    held->key =
        std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                    key.nativeVirtualKey(), key.nativeModifiers(), key.text(), repeat, key.count());
    held->repeat = repeat;
    held_.push_back(held);
    if (key.type() == QEvent::KeyRelease) {
        lastRelease_ = held;
    }
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask, kAnswerWaitMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, held](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        // Taken by the screen reader only when it says so; no answer in time
        // leaves the key to the program, as Qt's bridge does.
        held->verdict = reply.isValid() && reply.value() ? Held::Verdict::ScreenReader : Held::Verdict::Program;
        call->deleteLater();
        handOnAnswered();
    });
    return true;
}

// Whether anything listens on the accessibility bus, kept up to date from the
// registry's signals, as Qt's bridge keeps it.
void ScreenReaderKeys::watchListeners()
{
    watching_ = true;
    QDBusConnection bus = accessibilityBus();
    for (const char* change : {"EventListenerRegistered", "EventListenerDeregistered"}) {
        bus.connect(kRegistry, kRegistryPath, kRegistry, QLatin1String(change), this, SLOT(listenersChanged()));
    }
    listenersChanged();
}

void ScreenReaderKeys::listenersChanged()
{
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kRegistry, kRegistryPath, kRegistry, QStringLiteral("GetRegisteredEvents"));
    auto* answer = new QDBusPendingCallWatcher(accessibilityBus().asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return; // as it was: keys are held when in doubt
        }
        const auto listeners = reply.arguments().constFirst().value<QDBusArgument>();
        if (listeners.currentSignature() != QLatin1String("a(ss)")) {
            return;
        }
        listeners.beginArray();
        listened_ = !listeners.atEnd();
        listeners.endArray();
    });
}

// Hands on, in order, every key whose answer has come and that follows no key still waiting.
void ScreenReaderKeys::handOnAnswered()
{
    while (!held_.empty() && held_.front()->verdict != Held::Verdict::Waiting) {
        const std::shared_ptr<Held> front = held_.front();
        held_.pop_front();
        if (front->verdict == Held::Verdict::Program && !front->dropped && front->receiver != nullptr) {
            QCoreApplication::postEvent(front->receiver, front->key.release());
        }
    }
}
