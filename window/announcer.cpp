// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/announcer.h"

#include <QAccessibleWidget>
#include <QLabel>

#include "window/accessible_factory.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
namespace {

class Notification : public QAccessibleWidget {
public:
    explicit Notification(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
};

// Where the announcer stands, relative to the window: far above and to the
// left of any screen. Screen readers speak a notification wherever it is,
// but Orca's flat review, which holds what is on screen, leaves out what
// lies at negative coordinates; at the window's corner it was read there as
// "notification".
constexpr int kOffScreen = -20000;

} // namespace
#endif

Announcer::Announcer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    useAccessibleInterface<Announcer, Notification>();
    setGeometry(kOffScreen, kOffScreen, 0, 0);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("AnnouncedText"));
    text_->setGeometry(0, 0, 0, 0);
#endif
}

void Announcer::announce(const QString& text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 tells screen readers an announcement of the window's own, with
    // no object to show; Orca 48 speaks it and shows it in braille.
    QAccessibleAnnouncementEvent announcement(parentWidget(), text);
    announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&announcement);
#else
    hide();
    text_->setText(text);
    show();
#endif
}
