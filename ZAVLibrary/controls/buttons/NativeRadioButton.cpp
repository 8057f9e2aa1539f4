#include "controls/buttons/NativeRadioButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zav {

namespace {

class RadioButtonAccessible final : public QAccessibleWidget {
public:
    explicit RadioButtonAccessible(NativeRadioButton& button)
        : QAccessibleWidget(&button, QAccessible::RadioButton) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return button().title();
        }
        if (kind == QAccessible::Value) {
            return button().active() ? QStringLiteral("1") : QStringLiteral("0");
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button().active();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && button().isEnabled()) {
            button().click();
        }
    }

private:
    NativeRadioButton& button() const { return *static_cast<NativeRadioButton*>(widget()); }
};

// Qt asks factories for the class and then each superclass, so derived switches are served too.
QAccessibleInterface* radioAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeRadioButton")) {
        auto* button = qobject_cast<NativeRadioButton*>(object);
        return button != nullptr ? new RadioButtonAccessible(*button) : nullptr;
    }
    if (className == QLatin1String("zav::NativeRadioGroup")) {
        auto* group = qobject_cast<NativeRadioGroup*>(object);
        return group != nullptr ? new QAccessibleWidget(group, QAccessible::Grouping) : nullptr;
    }
    return nullptr;
}

void installRadioAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(radioAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

NativeRadioButton::NativeRadioButton(const QString& title, QWidget* parent)
    : NativeButton(title, std::nullopt, {}, parent) {
    installRadioAccessibleFactory();
}

NativeRadioGroup::NativeRadioGroup(QWidget* parent)
    : QWidget(parent) {
    installRadioAccessibleFactory();
}

} // namespace zav
