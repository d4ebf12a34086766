// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/button_key.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

#include "window/accessible_factory.h"
#include "window/focus_frame.h"
#include "window/label2.h"

namespace {

// Name of the dynamic property that setButtonKey writes and keyBindingsForAction reads, linking
// the two without any shared state.
constexpr const char* kKeyProperty = "orvendelKey";

// A button as Qt's own accessible button tells it, with its key. Qt's own
// interface for buttons is private, and gives only a QShortcut's key.
class KeyedButton : public QAccessibleWidget {
public:
    explicit KeyedButton(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The pressed state follows isDown, so a screen reader hears the button held down.
        state.pressed = button()->isDown();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            // animateClick shows the button down briefly and then clicks it, as a key press would.
            button()->animateClick();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& action) const override
    {
        // A button never given a key reads an invalid property, so it offers one empty binding.
        return action == pressAction() ? QStringList{button()->property(kKeyProperty).toString()} : QStringList{};
    }

private:
    [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

} // namespace

// The factory compares exact class names, so subclasses of FocusButton or Label2 keep Qt's own
// interface.
void tellButtonKeys()
{
    useAccessibleInterface<FocusButton, KeyedButton>();
    useAccessibleInterface<Label2, KeyedButton>();
}

void setButtonKey(QAbstractButton& button, const QString& key)
{
    // Can be called before or after tellButtonKeys, since the key is read only when asked for.
    button.setProperty(kKeyProperty, key);
}
