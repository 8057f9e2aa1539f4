/*
 * Shows the pool-view choice as two radio buttons, and provides a root view that reports its
 * layout passes. A button's handler calls press, which updates the buttons through showMode and
 * then calls onChange. Calling showMode directly skips onChange, so a page can set the mode from
 * its own callback without starting a loop.
 */
#include "pages/organize/NativePoolViewSwitch.h"

#include "controls/layout/NativeControlCluster.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zav {

NativePoolViewSwitch::NativePoolViewSwitch(QWidget* parent)
    : NativeRadioGroup(parent)
    , folders_(new NativeRadioButton(QStringLiteral("My folders")))
    , automatic_(new NativeRadioButton(QStringLiteral("Auto-organized"))) {
    folders_->setObjectName(QStringLiteral("poolViewFolders"));
    automatic_->setObjectName(QStringLiteral("poolViewAutomatic"));
    folders_->setToolTip(QStringLiteral("Browse your existing folders. Files stay where they are."));
    automatic_->setToolTip(QStringLiteral("Browse the app's pools and your pool adjustments."));
    // The buttons keep these handlers, so each holds a QPointer, which turns null when the switch
    // is destroyed, instead of a bare this.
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
    // shownMode_ starts empty and an empty optional equals no mode, so the first call gets past
    // this test.
    if (shownMode_ == mode) {
        return;
    }
    shownMode_ = mode;
    for (NativeRadioButton* button : {folders_, automatic_}) {
        // In automatic mode folders_ gives true == false, so inactive, and automatic_ gives false
        // == false, so active.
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
    // The display changes first, so onChange already finds the new mode in shownMode(). If the
    // mode was showing, showMode returns early and onChange still runs.
    showMode(mode);
    callStored(onChange, mode);
}

NativeOrganizeLayoutView::NativeOrganizeLayoutView(QWidget* parent)
    : QWidget(parent) {}

void NativeOrganizeLayoutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    laidOut();
}

bool NativeOrganizeLayoutView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A resize reaches laidOut through resizeEvent, which QWidget::event calls. LayoutRequest
    // covers content changes that leave the size alone.
    if (event->type() == QEvent::LayoutRequest) {
        laidOut();
    }
    return handled;
}

void NativeOrganizeLayoutView::laidOut() {
    callStored(didLayout);
}

} // namespace zav
