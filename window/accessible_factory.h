// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QString>

// Gives every widget of class Widget, for screen readers, the accessible
// interface Interface(Widget*) instead of the one Qt would pick. The factory
// is installed once, the first time a widget of the class is made.
template <typename Widget, typename Interface> void useAccessibleInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String(Widget::staticMetaObject.className()) && object->isWidgetType()) {
                return new Interface(static_cast<Widget*>(object));
            }
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}
