#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

const char kIsDownProperty[] = "tonmiraAccessibleIsDown";

// The function a control was given, kept in a property so that the factory
// finds it from the widget alone.
struct IsDown {
    std::function<bool()> fn;
};

class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* isDown = static_cast<const IsDown*>(
            widget()->property(kIsDownProperty).value<void*>());
        if (isDown && isDown->fn)
            s.pressed = isDown->fn();
        return s;
    }
};

QAccessibleInterface* buttonFactory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(kIsDownProperty).isValid())
        return new ButtonAccessible(w);
    return nullptr;
}

} // namespace

void setAccessibleText(QWidget* control, const std::string& name)
{
    control->setAccessibleName(QString::fromStdString(name));
}

void setAccessibleButton(QWidget* control, const std::string& name, std::function<bool()> isDown)
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    (void)installed;
    if (auto* known = static_cast<IsDown*>(control->property(kIsDownProperty).value<void*>())) {
        known->fn = std::move(isDown);
    } else {
        auto* holder = new IsDown{std::move(isDown)};
        control->setProperty(kIsDownProperty, QVariant::fromValue(static_cast<void*>(holder)));
        QObject::connect(control, &QObject::destroyed, [holder] { delete holder; });
    }
    control->setAccessibleName(QString::fromStdString(name));
}

void accessibleStateChanged(QWidget* control)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.pressed = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}
