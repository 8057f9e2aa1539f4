#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QGraphicsEffect;
class QVariantAnimation;
class QWidget;

namespace zav {

// The animatable properties of a view's layer.
enum class LayerKeyPath { opacity, scale, translationX, translationY };

// "opacity", "transform.scale", "transform.translation.x", "transform.translation.y"; none otherwise.
std::optional<LayerKeyPath> layerKeyPath(std::string_view name);

// What a view shows over its own painting: an opacity, a scale about its centre and a translation
// (y grows downward, as everywhere in Qt), each with a model value (where it ends up) and a
// presentation value (what is on screen now, while an animation runs). Animations are added under
// keys; one under a key that is in use replaces the running one, and several on one property show the
// one added last. A fade transition crossfades a snapshot of the view's old rendering into the new.
//
// The layer draws through a graphics effect on its view (the view and all its children), installed only
// while the presentation differs from plain (opacity 1, no transform, no transition); a layer-backed
// view leaves its graphics-effect slot to the layer. Animations are Qt animations, so they step with
// Qt's animation timer (in tests, with the test animation driver). Main thread only.
class NativeLayer final : public QObject {
    Q_OBJECT

public:
    // The layer of `view`, made the first time (turning on layer backing); it lives as long as the view.
    static NativeLayer& of(QWidget& view);
    // The layer of `view` when it has one.
    static NativeLayer* existing(const QWidget& view);

    ~NativeLayer() override;

    QWidget* view() const { return view_; }

    double value(LayerKeyPath keyPath) const { return model_[index(keyPath)]; }
    double presentationValue(LayerKeyPath keyPath) const;

    // Sets the model value without animation (a running animation keeps showing until it ends).
    void setValue(LayerKeyPath keyPath, double value);

    struct Animation {
        LayerKeyPath keyPath = LayerKeyPath::opacity;
        double from = 0;
        double to = 0;
        double duration = 0; // seconds
        QEasingCurve curve;
        // Seconds before the change starts; until then the property shows `from` (a view can wait
        // invisible for its turn).
        double delay = 0;
    };

    // Runs `animation` under `key`, replacing any animation under that key. It is removed when it ends.
    void addAnimation(const QString& key, const Animation& animation);
    void removeAnimation(const QString& key);
    bool hasAnimation(const QString& key) const;
    std::optional<Animation> animation(const QString& key) const;
    QStringList animationKeys() const; // in the order they were added

    // Snapshots the view's present rendering and fades the snapshot out over `duration` seconds along
    // `curve`, above whatever the view draws from now on. Replaces a running transition.
    void addFadeTransition(double duration, const QEasingCurve& curve);
    void removeFadeTransition();
    bool hasFadeTransition() const;
    std::optional<double> fadeTransitionDuration() const;

    // The presentation transform for a view of `size`: scale about the centre, then translation.
    QTransform presentationTransform(const QSizeF& size) const;

    // What the layer draws: the opacity of the snapshot above the view's content (0 without one).
    double transitionSnapshotOpacity() const;
    const QPixmap& transitionSnapshot() const { return snapshot_; }

signals:
    // The presentation changed: a value was set or an animation stepped, started or ended.
    void presentationChanged();

private:
    explicit NativeLayer(QWidget& view);

    struct Running {
        QString key;
        Animation animation;
        QPointer<QVariantAnimation> player;
    };

    static std::size_t index(LayerKeyPath keyPath) { return static_cast<std::size_t>(keyPath); }
    void stop(Running& running);
    void changed();
    void syncEffect();
    bool isPlain() const;

    QWidget* view_;
    std::array<double, 4> model_{1, 1, 0, 0};
    std::vector<Running> running_;
    QPixmap snapshot_;
    QPointer<QVariantAnimation> transition_;
    double transitionDuration_ = 0;
    QPointer<QGraphicsEffect> effect_;
};

} // namespace zav
