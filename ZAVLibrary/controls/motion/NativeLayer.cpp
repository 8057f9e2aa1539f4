/*
 * Draws a widget and its children through an opacity, a scale, a translation and a fading snapshot
 * without touching its geometry. Each property has a model value and may have running animations,
 * and the value shown is worked out from both whenever it is asked for. A changed value, an
 * animation step and a transition step end in changed(), which installs, refreshes or removes the
 * graphics effect and then emits the signal. The effect reads its values from the layer while
 * painting and holds no copy of them. The view owns both the layer and the effect.
 */
#include "controls/motion/NativeLayer.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zav {
namespace {

const char* const kLayerProperty = "zavNativeLayer";

// Draws the view (and its children) through its layer's presentation values. The view owns the
// effect and the layer is the view's child, so while the view is torn down the effect can outlive the
// layer: it then draws the view plainly.
class LayerEffect final : public QGraphicsEffect {
public:
    explicit LayerEffect(const NativeLayer& layer)
        : layer_(&layer) {}

    // Covers the resting place as well as the moved one: a 100 × 40 view shifted 30 to the right
    // needs 130 × 40.
    QRectF boundingRectFor(const QRectF& rect) const override {
        if (layer_.isNull()) {
            return rect;
        }
        return rect.united(layer_->presentationTransform(rect.size()).mapRect(rect));
    }

    // The presentation changed: the drawn area may have moved.
    void refresh() {
        updateBoundingRect();
        update();
    }

protected:
    void draw(QPainter* painter) override {
        if (layer_.isNull()) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QSizeF size = sourceBoundingRect(Qt::LogicalCoordinates).size();
        const double opacity = std::clamp(layer_->presentationValue(LayerKeyPath::opacity), 0.0, 1.0);
        painter->save();
        // Qt applies the left factor first: the content is scaled and shifted in its own
        // coordinates, then moved to where the source pixmap lies.
        const QTransform transform =
            layer_->presentationTransform(size) * QTransform::fromTranslate(offset.x(), offset.y());
        painter->setTransform(transform, true);
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawPixmap(QPointF(0, 0), content);
        const double snapshotOpacity = layer_->transitionSnapshotOpacity();
        if (snapshotOpacity > 0) {
            // The painter already carries the layer's opacity, so the two multiply: a layer at 0.5
            // and a snapshot at 0.4 draw the snapshot at 0.2.
            painter->setOpacity(painter->opacity() * snapshotOpacity);
            painter->drawPixmap(QPointF(0, 0), layer_->transitionSnapshot());
        }
        painter->restore();
    }

private:
    QPointer<const NativeLayer> layer_;
};

// An animation that holds its start value for a delay, then runs along its curve: Qt's animation runs
// linearly over delay and duration together and the value is worked out here.
class DelayedLayerAnimation final : public QVariantAnimation {
public:
    DelayedLayerAnimation(double delay, double duration, QEasingCurve curve, QObject* parent)
        : QVariantAnimation(parent)
        , delay_(delay)
        , duration_(duration)
        , curve_(std::move(curve)) {}

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override {
        const double total = delay_ + duration_;
        // With delay 0.2 and duration 0.3, progress 0.7 is 0.35 s in, so the change is half done
        // (0.15 ÷ 0.3). A zero duration jumps from start to end once the delay is over, which also
        // avoids a division by zero.
        const double local = duration_ > 0 ? std::clamp((progress * total - delay_) / duration_, 0.0, 1.0)
                                           : (progress * total >= delay_ ? 1.0 : 0.0);
        const double start = from.toDouble();
        return start + (to.toDouble() - start) * curve_.valueForProgress(local);
    }

private:
    double delay_;
    double duration_;
    QEasingCurve curve_;
};

} // namespace

std::optional<LayerKeyPath> layerKeyPath(std::string_view name) {
    if (name == "opacity") {
        return LayerKeyPath::opacity;
    }
    if (name == "transform.scale") {
        return LayerKeyPath::scale;
    }
    if (name == "transform.translation.x") {
        return LayerKeyPath::translationX;
    }
    if (name == "transform.translation.y") {
        return LayerKeyPath::translationY;
    }
    return std::nullopt;
}

NativeLayer& NativeLayer::of(QWidget& view) {
    if (NativeLayer* layer = existing(view)) {
        return *layer;
    }
    auto* layer = new NativeLayer(view); // owned by the view, as a child object
    view.setProperty(kLayerProperty, QVariant::fromValue(static_cast<QObject*>(layer)));
    return *layer;
}

NativeLayer* NativeLayer::existing(const QWidget& view) {
    return qobject_cast<NativeLayer*>(view.property(kLayerProperty).value<QObject*>());
}

NativeLayer::NativeLayer(QWidget& view)
    : QObject(&view)
    , view_(&view) {}

NativeLayer::~NativeLayer() = default;

double NativeLayer::presentationValue(LayerKeyPath keyPath) const {
    // Searched from the newest entry back, so the animation added last wins. When it goes, an
    // older one on the same property shows again, and without one the model value does.
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
        if (it->animation.keyPath == keyPath && !it->player.isNull()) {
            return it->player->currentValue().toDouble();
        }
    }
    return model_[index(keyPath)];
}

// To keep a view at an animation's end value, the model must be set to it as well, since the shown
// value falls back to the model once the animation is removed.
void NativeLayer::setValue(LayerKeyPath keyPath, double value) {
    if (model_[index(keyPath)] == value) {
        return;
    }
    model_[index(keyPath)] = value;
    changed();
}

void NativeLayer::addAnimation(const QString& key, const Animation& animation) {
    removeAnimation(key);
    const double delay = std::isfinite(animation.delay) ? std::max(animation.delay, 0.0) : 0.0;
    QVariantAnimation* player = nullptr;
    if (delay > 0) {
        player = new DelayedLayerAnimation(delay, std::max(animation.duration, 0.0), animation.curve, this);
        player->setDuration(std::max(0, static_cast<int>(std::lround((delay + animation.duration) * 1000))));
    } else {
        player = new QVariantAnimation(this);
        player->setDuration(std::max(0, static_cast<int>(std::lround(animation.duration * 1000))));
        player->setEasingCurve(animation.curve);
    }
    player->setStartValue(animation.from);
    player->setEndValue(animation.to);
    // Listed before the player starts, because the finished handler finds the entry by its player
    // and takes it out.
    running_.push_back({key, animation, player});
    connect(player, &QVariantAnimation::valueChanged, this, [this] { changed(); });
    // Only a natural end comes here; a player that was stopped has been disconnected. Deletion is
    // deferred because the player is still emitting its signal.
    connect(player, &QVariantAnimation::finished, this, [this, player] {
        std::erase_if(running_, [player](const Running& running) { return running.player == player; });
        player->deleteLater();
        changed();
    });
    player->start();
    changed();
}

void NativeLayer::stop(Running& running) {
    if (QVariantAnimation* player = running.player.data()) {
        // Disconnected first, so that stopping cannot call back into the layer. The entry stays in
        // the list; the caller erases it after its loop.
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    }
}

void NativeLayer::removeAnimation(const QString& key) {
    bool removed = false;
    for (Running& running : running_) {
        if (running.key == key) {
            stop(running);
            removed = true;
        }
    }
    if (removed) {
        std::erase_if(running_, [&key](const Running& running) { return running.key == key; });
        changed();
    }
}

bool NativeLayer::hasAnimation(const QString& key) const {
    return std::any_of(running_.begin(), running_.end(),
                       [&key](const Running& running) { return running.key == key; });
}

std::optional<NativeLayer::Animation> NativeLayer::animation(const QString& key) const {
    for (const Running& running : running_) {
        if (running.key == key) {
            return running.animation;
        }
    }
    return std::nullopt;
}

QStringList NativeLayer::animationKeys() const {
    QStringList keys;
    for (const Running& running : running_) {
        keys << running.key;
    }
    return keys;
}

void NativeLayer::addFadeTransition(double duration, const QEasingCurve& curve) {
    // The old transition must go before the grab: removing it clears the snapshot, which would
    // otherwise be the new one.
    removeFadeTransition();
    snapshot_ = view_->grab();
    transitionDuration_ = duration;
    auto* player = new QVariantAnimation(this);
    player->setStartValue(1.0);
    player->setEndValue(0.0);
    player->setDuration(std::max(0, static_cast<int>(std::lround(duration * 1000))));
    player->setEasingCurve(curve);
    transition_ = player;
    connect(player, &QVariantAnimation::valueChanged, this, [this] { changed(); });
    connect(player, &QVariantAnimation::finished, this, [this] { removeFadeTransition(); });
    player->start();
    changed();
}

// Also the handler for a fade that ends by itself: dropping the transition lets changed() take the
// effect down when nothing else needs it.
void NativeLayer::removeFadeTransition() {
    if (transition_.isNull() && snapshot_.isNull()) {
        return;
    }
    if (QVariantAnimation* player = transition_.data()) {
        player->disconnect(this);
        player->stop();
        player->deleteLater();
    }
    transition_.clear();
    snapshot_ = QPixmap();
    transitionDuration_ = 0;
    changed();
}

bool NativeLayer::hasFadeTransition() const {
    return !transition_.isNull();
}

std::optional<double> NativeLayer::fadeTransitionDuration() const {
    if (transition_.isNull()) {
        return std::nullopt;
    }
    return transitionDuration_;
}

double NativeLayer::transitionSnapshotOpacity() const {
    if (transition_.isNull() || snapshot_.isNull()) {
        return 0;
    }
    return std::clamp(transition_->currentValue().toDouble(), 0.0, 1.0);
}

QTransform NativeLayer::presentationTransform(const QSizeF& size) const {
    const double scale = presentationValue(LayerKeyPath::scale);
    const double cx = size.width() / 2;
    const double cy = size.height() / 2;
    // Points go through these calls from last to first: centre to the origin, scale, then back
    // with the translation added. At 100 × 40, scale 0.5 and translation x 10, the corner (0, 0)
    // lands on (35, 10).
    QTransform transform;
    transform.translate(presentationValue(LayerKeyPath::translationX) + cx,
                        presentationValue(LayerKeyPath::translationY) + cy);
    transform.scale(scale, scale);
    transform.translate(-cx, -cy);
    return transform;
}

bool NativeLayer::isPlain() const {
    return presentationValue(LayerKeyPath::opacity) >= 1.0 && presentationValue(LayerKeyPath::scale) == 1.0 &&
           presentationValue(LayerKeyPath::translationX) == 0.0 &&
           presentationValue(LayerKeyPath::translationY) == 0.0 && transition_.isNull();
}

void NativeLayer::syncEffect() {
    if (isPlain()) {
        // Only the layer's own effect is taken down; another one put in the slot since then stays.
        if (!effect_.isNull() && view_->graphicsEffect() == effect_.data()) {
            view_->setGraphicsEffect(nullptr); // deletes it
        }
        effect_.clear();
        view_->update();
        return;
    }
    // The view may have deleted the effect, which clears the pointer, or hold another one; either
    // way a new effect is installed, and Qt deletes the one it replaces.
    if (effect_.isNull() || view_->graphicsEffect() != effect_.data()) {
        auto* effect = new LayerEffect(*this);
        view_->setGraphicsEffect(effect); // the view owns it from here
        effect_ = effect;
    }
    static_cast<LayerEffect*>(effect_.data())->refresh();
    view_->update();
}

// The effect is brought up to date before the signal, so listeners see a view already in step with
// the values.
void NativeLayer::changed() {
    syncEffect();
    emit presentationChanged();
}

} // namespace zav
