#include "pages/explorer/NativeSearchKindSwitch.h"

#include "controls/NativeControlCluster.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace zav {

namespace {

class KindButtonAccessible final : public QAccessibleWidget {
public:
    explicit KindButtonAccessible(NativeSearchKindButton& button)
        : QAccessibleWidget(&button, QAccessible::RadioButton) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return button().title();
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
    NativeSearchKindButton& button() const { return *static_cast<NativeSearchKindButton*>(widget()); }
};

class KindSwitchAccessible final : public QAccessibleWidget {
public:
    explicit KindSwitchAccessible(NativeSearchKindSwitch& view)
        : QAccessibleWidget(&view, QAccessible::Grouping) {}
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QStringLiteral("Search results") : QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* kindSwitchAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeSearchKindButton")) {
        auto* button = qobject_cast<NativeSearchKindButton*>(object);
        return button != nullptr ? new KindButtonAccessible(*button) : nullptr;
    }
    if (className == QLatin1String("zav::NativeSearchKindSwitch")) {
        auto* view = qobject_cast<NativeSearchKindSwitch*>(object);
        return view != nullptr ? new KindSwitchAccessible(*view) : nullptr;
    }
    return nullptr;
}

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(kindSwitchAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

NativeSearchKindButton::NativeSearchKindButton(const QString& title, QWidget* parent)
    : NativeButton(title, std::nullopt, {}, parent) {}

NativeSearchKindSwitch::NativeSearchKindSwitch(QWidget* parent)
    : QWidget(parent)
    , meaning_(new NativeSearchKindButton(QStringLiteral("Meaning")))
    , name_(new NativeSearchKindButton(QStringLiteral("Name"))) {
    installAccessibleFactory();
    QPointer<NativeSearchKindSwitch> weak(this);
    meaning_->setHandler([weak] {
        if (weak) {
            weak->press(false);
        }
    });
    name_->setHandler([weak] {
        if (weak) {
            weak->press(true);
        }
    });
    meaning_->setToolTip(QStringLiteral("Show matches by meaning and sound"));
    name_->setToolTip(QStringLiteral("Show file-name matches"));
    meaning_->setObjectName(QStringLiteral("searchKindMeaning"));
    name_->setObjectName(QStringLiteral("searchKindName"));
    cluster_ = new NativeControlCluster({{meaning_, name_}}, nullptr, true, false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cluster_);
    setFixedHeight(36);
    setAccessibleName(QStringLiteral("Search results"));
    setPrefersName(false);
}

NativeSearchKindSwitch::~NativeSearchKindSwitch() = default;

bool NativeSearchKindSwitch::prefersName() const {
    return name_->active();
}

void NativeSearchKindSwitch::setPrefersName(bool byName) {
    if (meaning_->active() != !byName) {
        meaning_->setActive(!byName);
    }
    if (name_->active() != byName) {
        name_->setActive(byName);
    }
    meaning_->setProperty("accessibilityValue", !byName);
    name_->setProperty("accessibilityValue", byName);
    cluster_->updateSelection();
}

void NativeSearchKindSwitch::press(bool byName) {
    setPrefersName(byName);
    if (onChange) {
        onChange(byName);
    }
}

} // namespace zav
