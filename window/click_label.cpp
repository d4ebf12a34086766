#include "window/click_label.h"

#include <QAccessibleWidget>

namespace {

// The label as screen readers see it: a button whose press action clicks it.
class ClickLabelAccessible : public QAccessibleWidget {
public:
    explicit ClickLabelAccessible(ClickLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    [[nodiscard]] QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            emit static_cast<ClickLabel*>(widget())->clicked();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

QAccessibleInterface* buttonFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("ClickLabel") && object->isWidgetType()) {
        return new ClickLabelAccessible(static_cast<ClickLabel*>(object));
    }
    return nullptr;
}

} // namespace

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&buttonFor);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::TabFocus); // a click shows the help without taking the focus
}
