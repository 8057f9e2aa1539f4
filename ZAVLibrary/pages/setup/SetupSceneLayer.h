#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The drawing of the setup demo scenes: a tree of named layers in top-down stage points, each with a
// frame, a look (fill, corner radius, border, shadow, text or path) and presentation values that keyed
// animations move over the scene's clock (seconds). An animation under a key in use replaces it; one
// waiting for its delay shows its first value. Main thread only.
namespace zav {

enum class SceneProperty { opacity, translationY, scale, positionY, position, shadowRadius };

struct SceneAnimation {
    QString key;
    SceneProperty property = SceneProperty::opacity;
    std::vector<QPointF> values; // in order; a number is its x, a position both
    double begin = 0;            // clock seconds
    double duration = 0;
    QEasingCurve curve = QEasingCurve::Linear;
    // A damped spring (damping 14, stiffness 100, mass 1) in place of the curve.
    bool spring = false;
};

struct SceneLayer {
    QString name;
    QRectF frame;
    double opacity = 1;
    double scale = 1;
    double translationY = 0;
    QColor background = Qt::transparent;
    double cornerRadius = 0;
    QColor border = Qt::transparent;
    QColor shadow = Qt::transparent;
    double shadowOpacity = 0;
    double shadowRadius = 0;
    QPointF shadowOffset;
    QString text;
    QFont font;
    QColor textColour;
    bool centredText = false;
    QPainterPath path;
    QColor fill = Qt::transparent;
    QColor stroke = Qt::transparent;
    double lineWidth = 0;
    std::vector<std::unique_ptr<SceneLayer>> sublayers;
    std::vector<SceneAnimation> animations;

    SceneLayer& add(std::unique_ptr<SceneLayer> layer);
    // The first layer named `name`, this one included, depth-first.
    SceneLayer* find(const QString& name);
    // Among this layer's own sublayers only.
    SceneLayer* child(const QString& name);

    void addAnimation(SceneAnimation animation);
    void removeAllAnimations();
    bool hasAnimation(const QString& key) const;
    // The value shown at `now`: the newest animation of the property that has begun, or waits with its
    // first value, or the model value.
    QPointF presentation(SceneProperty property, double now) const;
    double presentationValue(SceneProperty property, double now) const { return presentation(property, now).x(); }

    void paint(QPainter& painter, double now) const;
};

// The easing of the scenes: the cubic curve (0.22, 1), (0.36, 1).
QEasingCurve sceneCurve();
// The spring's settled value at `seconds` (0 → 1).
double sceneSpring(double seconds);
// How long the spring takes to settle.
double sceneSpringDuration();

} // namespace zav
