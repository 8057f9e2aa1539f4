#include "pages/organize/NativePoolViewSwitch.h"

#include "controls/NativeControlCluster.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zav {

namespace {

class PoolViewButtonAccessible final : public QAccessibleWidget {
public:
    explicit PoolViewButtonAccessible(NativePoolViewButton& button)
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
    NativePoolViewButton& button() const { return *static_cast<NativePoolViewButton*>(widget()); }
};

class PoolViewSwitchAccessible final : public QAccessibleWidget {
public:
    explicit PoolViewSwitchAccessible(NativePoolViewSwitch& view)
        : QAccessibleWidget(&view, QAccessible::Grouping) {}
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QStringLiteral("Pool view") : QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* poolViewAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativePoolViewButton")) {
        auto* button = qobject_cast<NativePoolViewButton*>(object);
        return button != nullptr ? new PoolViewButtonAccessible(*button) : nullptr;
    }
    if (className == QLatin1String("zav::NativePoolViewSwitch")) {
        auto* view = qobject_cast<NativePoolViewSwitch*>(object);
        return view != nullptr ? new PoolViewSwitchAccessible(*view) : nullptr;
    }
    return nullptr;
}

void installPoolViewAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(poolViewAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

NativePoolViewButton::NativePoolViewButton(const QString& title, QWidget* parent)
    : NativeButton(title, std::nullopt, {}, parent) {}

NativePoolViewSwitch::NativePoolViewSwitch(QWidget* parent)
    : QWidget(parent)
    , folders_(new NativePoolViewButton(QStringLiteral("My folders")))
    , automatic_(new NativePoolViewButton(QStringLiteral("Auto-organized"))) {
    installPoolViewAccessibleFactory();
    folders_->setObjectName(QStringLiteral("poolViewFolders"));
    automatic_->setObjectName(QStringLiteral("poolViewAutomatic"));
    folders_->setToolTip(QStringLiteral("Browse your existing folders. Files stay where they are."));
    automatic_->setToolTip(QStringLiteral("Browse the app's pools and your pool adjustments."));
    QPointer<NativePoolViewSwitch> weak(this);
    folders_->setHandler([weak] {
        if (weak) {
            weak->press(PoolBrowsingMode::folders);
        }
    });
    automatic_->setHandler([weak] {
        if (weak) {
            weak->press(PoolBrowsingMode::automatic);
        }
    });
    cluster_ = new NativeControlCluster({{folders_, automatic_}}, nullptr, true, true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cluster_);
    setAccessibleName(QStringLiteral("Pool view"));
}

NativePoolViewSwitch::~NativePoolViewSwitch() = default;

void NativePoolViewSwitch::showMode(PoolBrowsingMode mode) {
    if (shownMode_ == mode) {
        return;
    }
    shownMode_ = mode;
    for (NativePoolViewButton* button : {folders_, automatic_}) {
        const bool active = (button == folders_) == (mode == PoolBrowsingMode::folders);
        if (button->active() != active) {
            button->setActive(active);
        }
        button->setChecked(active);
        button->setProperty("accessibilityValue", active);
        button->setFont(systemFont(13, active ? QFont::DemiBold : QFont::Medium));
    }
    cluster_->updateSelection();
}

void NativePoolViewSwitch::press(PoolBrowsingMode mode) {
    showMode(mode);
    if (onChange) {
        onChange(mode);
    }
}

NativeOrganizeLayoutView::NativeOrganizeLayoutView(QWidget* parent)
    : QWidget(parent) {}

void NativeOrganizeLayoutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    laidOut();
}

bool NativeOrganizeLayoutView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        laidOut();
    }
    return handled;
}

void NativeOrganizeLayoutView::laidOut() {
    if (didLayout) {
        didLayout();
    }
}

} // namespace zav
