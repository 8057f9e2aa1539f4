/*
 * Two radio buttons share one cluster and act as an either-or choice. A press goes through the
 * button's handler to `press`, which updates both buttons and then calls `onChange`. Setting the
 * choice from code takes the same path without the callback, so an owner can restore a stored
 * choice and get no echo.
 */
#include "pages/explorer/NativeSearchKindSwitch.h"

#include "controls/layout/NativeControlCluster.h"
#include "platform/StoredCallback.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zav {

NativeSearchKindButton::NativeSearchKindButton(const QString& title, QWidget* parent)
    : NativeRadioButton(title, parent) {}

NativeSearchKindSwitch::NativeSearchKindSwitch(QWidget* parent)
    : NativeRadioGroup(parent)
    , meaning_(new NativeSearchKindButton(QStringLiteral("Meaning")))
    , name_(new NativeSearchKindButton(QStringLiteral("Name"))) {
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
    // Runs last because it needs `cluster_`; the switch starts on Meaning.
    setPrefersName(false);
}

NativeSearchKindSwitch::~NativeSearchKindSwitch() = default;

bool NativeSearchKindSwitch::prefersName() const {
    return name_->active();
}

void NativeSearchKindSwitch::setPrefersName(bool byName) {
    // Each button is set only when its state differs, while the accessibility values below are
    // written on every call, so they are also filled in the first time.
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
    // Comes after the buttons have changed, so a callback that reads `prefersName` gets the new
    // choice. The same choice pressed twice is reported twice.
    callStored(onChange, byName);
}

} // namespace zav
