// The window side of the Sound FX controller: showing and toggling the panel, placing it next to its
// anchor, closing it on an outside click, on Esc and with its parent, the one-time teardown, the list
// of open panels and their appearance.
#include "player/views/NativeFXController.h"

#include "controls/popups/NativeWindowMotion.h"
#include "design/NativeWindowStyle.h"
#include "player/views/NativeFXPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

// Weak entries, so a controller destroyed without teardown leaves a null here instead of a
// dangling pointer. Readers skip the nulls and teardown() erases them.
std::vector<QPointer<NativeFXController>>& openList() {
    static std::vector<QPointer<NativeFXController>> list;
    return list;
}

QRectF globalRect(const QWidget& widget) {
    return QRectF(QPointF(widget.mapToGlobal(QPoint(0, 0))), QSizeF(widget.size()));
}

} // namespace

QPointF fxPanelOrigin(const QRectF& anchor, const QRectF& parentFrame, const QSizeF& panel) {
    // The rule is written with y growing upwards; flipping the y axis about 0 maps a y-down rectangle
    // (top t, bottom b) to a y-up one with top −t and bottom −b.
    const QRectF container = parentFrame.adjusted(8, 8, -8, -8);
    // Example: an anchor from y 200 to 220 in a parent frame of 800 by 600 at 0,0 gives an anchor
    // top of -200 and bottom of -220, and a container from -8 down to -592.
    const double anchorTop = -anchor.top();
    const double anchorBottom = -anchor.bottom();
    const double containerTop = -container.top();
    const double containerBottom = -container.bottom();
    const double width = panel.width();
    const double height = panel.height();
    double y = anchorTop + 8; // above the anchor
    // With that anchor and a height of 150, y is -192 and the panel's top -42, which is under -8,
    // so it stays above and the result is 42. A height of 400 would reach 208 and goes below
    // instead.
    if (containerTop < y + height) {
        y = anchorBottom - 8 - height; // below it
    }
    // The bottom limit wins over the distance to the anchor: for the height of 400, y goes from
    // -628 to -592, and the panel covers 192 to 592 on screen.
    y = std::max(y, containerBottom);
    double x = std::max(anchor.center().x() - width / 2, container.left());
    // A panel wider than the container would get a right limit left of the container; the inner
    // maximum then aligns it with the left edge.
    x = std::min(x, std::max(container.left(), container.right() - width));
    // Back to y down: the panel's y-up origin is its bottom edge.
    return {x, -(y + height)};
}

NativeFXPanel* NativeFXController::panel() const {
    return panel_.data();
}

// Returns a copy, which lets callers dismiss controllers while looping; teardown() erases from the
// list itself.
std::vector<NativeFXController*> NativeFXController::openControllers() {
    std::vector<NativeFXController*> controllers;
    for (const auto& controller : openList()) {
        if (controller) {
            controllers.push_back(controller.data());
        }
    }
    return controllers;
}

void NativeFXController::applyAppearanceToOpenPanels(const Appearance& appearance) {
    for (NativeFXController* controller : openControllers()) {
        if (controller->panel_) {
            controller->panel_->setAppearance(appearance);
        }
    }
}

void NativeFXController::showPanel(std::shared_ptr<SoundFXModel> model, const LibrarySnapshot::Item& target,
                                   QWidget* window, QWidget* anchor, Environment environment) {
    // The same sound's open panel: the button toggles it.
    for (NativeFXController* open : openControllers()) {
        // Models are matched by identity(), not by pointer. A match whose panel is not visible
        // leaves the loop and is dismissed below, and a new panel is opened.
        if (open->model_->identity() == model->identity() && open->target_.id == target.id) {
            if (open->panel_ && open->panel_->isVisible()) {
                open->dismiss();
                return;
            }
            break;
        }
    }
    // One sound of a model at a time.
    for (NativeFXController* open : openControllers()) {
        if (open->model_->identity() == model->identity()) {
            open->dismiss();
        }
    }
    // No parent and no owner here: the deleteLater connection made in buildPanel() frees the
    // controller once its panel is destroyed. The model is moved last, after the loops have
    // compared against it.
    auto* controller = new NativeFXController(std::move(model), target, std::move(environment));
    controller->buildPanel();
    openList().emplace_back(controller);
    controller->present(window, anchor);
}

void NativeFXController::buildPanel() {
    if (panel_) {
        return;
    }
    panel_ = new NativeFXPanel();
    styleNativeWindow(*panel_);
    // Closing the panel releases it, and the controller goes with it.
    panel_->setAttribute(Qt::WA_DeleteOnClose, true);
    connect(panel_, &QObject::destroyed, this, &QObject::deleteLater);
    QPointer<NativeFXController> self(this);
    // Cancelling asks for the full dismissal with motion, while a panel that is closing by itself
    // needs only the clean-up. teardown() runs once, so it does not matter if both happen.
    panel_->onCancel = [self] {
        if (self) {
            self->dismiss();
        }
    };
    panel_->onClose = [self] {
        if (self) {
            self->teardown();
        }
    };
    contents_ = new NativeFXPanelContents(*this, *environment_.queue, panel_);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contents_);

    // Sizing: the body's fitting height at the body's width, grown when the body still overflows.
    int height = contents_->fittingHeight();
    panel_->resize(NativeFXPanelContents::kWidth, height);
    // The panel has not been shown yet, so its layouts are activated by hand; without this the
    // scroll area would not have its real height when it is measured below.
    layout->activate();
    contents_->layout()->activate();
    const QScrollArea& scroll = contents_->scrollView();
    // The frame takes space at the top and the bottom: a scroll area 600 high with a frame of 1
    // shows 598, so a body that wants 640 makes the panel 42 taller.
    const int visible = scroll.height() - 2 * scroll.frameWidth();
    const int overflow = contents_->body().sizeHint().height() - visible;
    if (overflow > 0) {
        height += overflow;
        panel_->resize(NativeFXPanelContents::kWidth, height);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        panel_->move(screen->availableGeometry().center() -
                     QPoint(panel_->width() / 2, panel_->height() / 2));
    }
}

std::optional<QRectF> NativeFXController::anchorScreenRect() const {
    if (anchor_ && anchor_->window()) {
        return globalRect(*anchor_);
    }
    return std::nullopt;
}

void NativeFXController::present(QWidget* parent, QWidget* anchor) {
    if (!parent) {
        return;
    }
    buildPanel();
    anchor_ = anchor;
    // Done only when the parent changes, so that presenting again under the same parent does not
    // reparent the panel.
    if (panel_->parentWidget() != parent) {
        if (parent_) {
            parent_->removeEventFilter(this);
        }
        const Qt::WindowFlags flags = panel_->windowFlags();
        // The flags are passed back in because setParent() without them would turn the panel from
        // a window into an embedded child widget.
        panel_->setParent(parent, flags);
        parent_ = parent;
        parent->installEventFilter(this);
    }
    // Comes after setParent(), which resets the position of the widget.
    positionNearAnchor(parent);
    if (!outsideClicks_) {
        // Filtering on the application is what makes presses in other widgets and windows visible
        // here. The flag keeps it to one installation, which teardown() undoes.
        qApp->installEventFilter(this);
        outsideClicks_ = true;
    }
    presentWindowWithMotion(*panel_, anchorScreenRect(), *environment_.queue);
}

void NativeFXController::positionNearAnchor(QWidget* parent) {
    if (!panel_) {
        return;
    }
    if (const auto anchor = anchorScreenRect()) {
        QWidget* frameOwner = parent ? parent : anchor_->window();
        // frameGeometry() includes the title bar and borders, so the panel is kept within the
        // whole window and not just its content.
        const QRectF frame = QRectF(frameOwner->frameGeometry());
        const QPointF origin = fxPanelOrigin(*anchor, frame, QSizeF(panel_->size()));
        panel_->move(
            QPoint(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y()))));
        return;
    }
    QRect around;
    if (parent) {
        around = parent->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        around = screen->availableGeometry();
    }
    panel_->move(around.center() - QPoint(panel_->width() / 2, panel_->height() / 2));
}

void NativeFXController::handleOutsideClick(QWidget* receiver, const QPoint& globalPosition) {
    // While a modal dialog is up, such as a name prompt or an error, clicks in it must not close
    // the panel behind it.
    if (!panel_ || !panel_->isVisible() || QApplication::activeModalWidget()) {
        return;
    }
    if (receiver && receiver->window() == panel_) {
        return;
    }
    if (anchor_) {
        const QWidget* clickedWindow = receiver ? receiver->window() : nullptr;
        const bool sameWindow = clickedWindow == anchor_->window();
        // Dismissing here as well would close the panel on the press, and the anchor's action
        // would then find none open and show it again.
        if (sameWindow && globalRect(*anchor_).contains(QPointF(globalPosition))) {
            return; // the anchor's own action toggles the panel
        }
    }
    dismiss();
}

bool NativeFXController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Close) {
        dismiss();
        // Returning false lets the parent go on closing. The filter never consumes an event, so an
        // outside click still reaches its target.
        return false;
    }
    // An application filter also sees events sent to objects that are not widgets, such as
    // QWindow; the test makes the cast to QWidget below valid.
    if (outsideClicks_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A press travels up through its receiver's parents; it counts once.
        const bool repeated = press == lastClick_ && press->timestamp() == lastClickTime_;
        if (!repeated && (press->button() == Qt::LeftButton || press->button() == Qt::RightButton)) {
            lastClick_ = press;
            lastClickTime_ = press->timestamp();
            handleOutsideClick(static_cast<QWidget*>(watched), press->globalPosition().toPoint());
        }
    }
    return false;
}

void NativeFXController::dismiss() {
    // Runs before the motion, so that during it the panel is already off the open list and further
    // clicks no longer reach this controller. anchor_ is kept, as the motion still needs its
    // rectangle.
    teardown();
    if (!panel_) {
        return;
    }
    if (panel_->isVisible()) {
        dismissWindowWithMotion(*panel_, anchorScreenRect(), *environment_.queue);
    } else {
        panel_->close();
    }
}

void NativeFXController::teardown() {
    if (tornDown_) {
        return;
    }
    // Set before the rest, so that a nested call, for example through onClose, returns at once.
    tornDown_ = true;
    cancelPending();
    // apply() had removed the entry for the bypass; without this, closing a bypassed panel would
    // lose the edit in the model.
    if (bypassed_) {
        model_->setEffects(target_.id, settings_);
        bypassed_ = false;
    }
    if (outsideClicks_) {
        qApp->removeEventFilter(this);
        outsideClicks_ = false;
    }
    // Gives up this controller's hold on the token that was registered with the model's preview
    // observer.
    observerToken_.reset();
    if (parent_) {
        parent_->removeEventFilter(this);
        parent_ = nullptr;
    }
    auto& list = openList();
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [this](const QPointer<NativeFXController>& open) { return !open || open == this; }),
        list.end());
}

} // namespace zav
