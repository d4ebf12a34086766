// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/display.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

std::mutex heldLock;
QList<HeldMessage> held;
QtMessageHandler before = nullptr;
QString requestedPlatform;

bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt's only fatal message while QApplication is made: no platform plugin
    // could start ("could not connect to display", or none installed).
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const QString line =
            noDisplayText(requestedPlatform, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")) + u'\n';
        std::fputs(line.toUtf8().constData(), stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        qInstallMessageHandler(before);
        qt_message_output(type, context, text);
        return;
    }
    const std::lock_guard lock(heldLock);
    held.append({type, context.category, context.file, context.function, context.line, text});
}

} // namespace

DisplayWatch::DisplayWatch(const QString& platform)
{
    requestedPlatform = platform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platform;
    before = qInstallMessageHandler(hold);
}

DisplayWatch::~DisplayWatch()
{
    qInstallMessageHandler(before);
    const std::lock_guard lock(heldLock);
    for (const HeldMessage& message : std::as_const(held)) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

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
