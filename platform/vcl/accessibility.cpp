#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

const char kButtonProperty[] = "tonmiraAccessibleButton";

// What a control was given, kept in a property so that the factory finds it
// from the widget alone.
struct ButtonSense {
    std::function<void()> press;
    std::function<bool()> isDown;
};

const ButtonSense* senseOf(const QWidget* w)
{
    return static_cast<const ButtonSense*>(w->property(kButtonProperty).value<void*>());
}

class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const ButtonSense* sense = senseOf(widget());
        if (sense && sense->isDown) {
            // A key: checked while it sounds. Screen readers hear "checked"
            // change; the toolkit's bridge carries no "pressed" to them.
            s.checkable = true;
            s.checked = sense->isDown();
            s.pressed = s.checked;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        return {pressAction()};
    }

    void doAction(const QString& name) override
    {
        const ButtonSense* sense = senseOf(widget());
        if (name == pressAction() && sense && sense->press && widget()->isEnabled())
            sense->press();
    }
};

QAccessibleInterface* buttonFactory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(kButtonProperty).isValid())
        return new ButtonAccessible(w);
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    (void)installed;
}

void setAccessibleText(QWidget* control, const std::string& name)
{
    control->setAccessibleName(QString::fromStdString(name));
}

void setAccessibleButton(QWidget* control, const std::string& name, std::function<void()> press,
                         std::function<bool()> isDown)
{
    if (auto* known = static_cast<ButtonSense*>(control->property(kButtonProperty).value<void*>())) {
        known->press = std::move(press);
        known->isDown = std::move(isDown);
    } else {
        auto* holder = new ButtonSense{std::move(press), std::move(isDown)};
        control->setProperty(kButtonProperty, QVariant::fromValue(static_cast<void*>(holder)));
        QObject::connect(control, &QObject::destroyed, [holder] { delete holder; });
    }
    control->setAccessibleName(QString::fromStdString(name));
}

void accessibleStateChanged(QWidget* control)
{
    // A control not on the screen yet has no one to tell; asking whether
    // anyone listens would start the accessibility bridge (a D-Bus
    // connection) while the window is still being built.
    if (!control->isVisible() || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.pressed = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}
