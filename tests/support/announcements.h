// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAccessible>
#include <QStringList>

namespace window_testing {

// The texts screen readers are told to announce while an Announcements
// lives, in the order they come: with Qt 6.8, each announcement event's
// message; before, the label of each notification as it is shown. Qt sends
// these only while its accessibility is active (a screen reader's bus).
class Announcements {
public:
    Announcements() : previous_(QAccessible::installUpdateHandler(&record)) { told().clear(); }
    ~Announcements() { QAccessible::installUpdateHandler(previous_); }
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    [[nodiscard]] QStringList texts() const { return told(); }

private:
    static QStringList& told() { return announced_; }
    static inline QStringList announced_;
    static void record(QAccessibleEvent* event)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (event->type() == QAccessible::Announcement) {
            told().append(static_cast<QAccessibleAnnouncementEvent*>(event)->message());
        }
#else
        QAccessibleInterface* shown = event->type() == QAccessible::ObjectShow ? event->accessibleInterface() : nullptr;
        if (shown != nullptr && shown->role() == QAccessible::Notification) {
            told().append(shown->childCount() == 1 && shown->child(0)->role() == QAccessible::StaticText
                              ? shown->child(0)->text(QAccessible::Name)
                              : QStringLiteral("(no label) ") + shown->text(QAccessible::Name));
        }
#endif
    }

    QAccessible::UpdateHandler previous_;
};

} // namespace window_testing
