/*
 * Hosts one replaceable content view and takes its preferred width from its grandparent, or from
 * the content when there is none. A change of parent moves the event filter to the new
 * grandparent, whose resizes then make the surrounding layout ask for sizeHint() again.
 */
#include "studio/views/NativeStudioHeaderHost.h"

#include "controls/layout/LayoutKit.h"

#include <QEvent>

namespace zav {

namespace {
constexpr int kHeaderHostHeight = 32;
}

NativeStudioHeaderHost::NativeStudioHeaderHost(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Called by hand because this class's event() cannot run while the base constructor sets the
    // parent.
    parentChanged();
}

void NativeStudioHeaderHost::setContent(QWidget* view) {
    if (view == current_) {
        return;
    }
    if (current_ != nullptr) {
        current_->hide();
        // Without a parent the old content is no longer deleted with the host; its lifetime falls
        // to whoever else holds it.
        current_->setParent(nullptr);
    }
    current_ = view;
    if (view != nullptr) {
        view->setParent(this);
        pinToEdges(*view, *this, 0);
        // setParent() hides a widget, so the content has to be shown again.
        view->show();
    }
    updateGeometry();
}

QSize NativeStudioHeaderHost::sizeHint() const {
    if (fillWidth_ != nullptr) {
        return {fillWidth_->width(), kHeaderHostHeight};
    }
    return {current_ != nullptr ? current_->sizeHint().width() : 0, kHeaderHostHeight};
}

// Zero width lets a layout squeeze the host below the width it prefers.
QSize NativeStudioHeaderHost::minimumSizeHint() const { return {0, kHeaderHostHeight}; }

bool NativeStudioHeaderHost::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        parentChanged();
    }
    return QWidget::event(event);
}

bool NativeStudioHeaderHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fillWidth_ && event->type() == QEvent::Resize) {
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void NativeStudioHeaderHost::parentChanged() {
    if (fillWidth_ != nullptr) {
        fillWidth_->removeEventFilter(this);
        fillWidth_ = nullptr;
    }
    QWidget* parent = parentWidget();
    if (parent != nullptr && parent->parentWidget() != nullptr) {
        fillWidth_ = parent->parentWidget();
        fillWidth_->installEventFilter(this);
    }
    updateGeometry();
}

} // namespace zav
