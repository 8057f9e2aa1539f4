#pragma once

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <QWidget>

#include <functional>

// The soft shadow of a surface, drawn as the drop-shadow effect draws it (the source's alpha, offset,
// blurred and tinted), but from the surface's outline instead of a picture of the whole widget: the
// widget and its children paint straight into the frame, and the blurred outline is kept until the
// outline, fill, colour or scale change. A full-page card so costs one image draw per frame instead of
// an offscreen render of every descendant and a blur of the page. Only a frame of the window takes this
// path; a picture made with QWidget::render (grabs) is drawn by the plain effect, as before, since its
// shared painter cannot draw the source in place. Main thread only.
namespace zav {

class SurfaceShadowEffect final : public QGraphicsDropShadowEffect {
    Q_OBJECT

public:
    // What casts the shadow, in the widget's coordinates: its outline and the colour it is filled with
    // (the shadow's strength follows the fill's alpha, as it follows the painted pixels' alpha).
    struct Caster {
        QPainterPath outline;
        QColor fill;
    };

    SurfaceShadowEffect(QWidget& surface, std::function<Caster()> caster);

    // How many times the blurred outline was made (tests and benchmarks look at it).
    int shadowBuilds() const { return builds_; }
    // The rows of the kept shadow, in its pixels, that an opaque fill covers edge to edge and under
    // which the shadow is not drawn (empty when the fill lets it show through).
    QRect coveredByFill() const { return covered_; }
    // How many times a picture of the surface was blurred for a grab or a render into an image.
    int pictureShadowBuilds() const { return pictureBuilds_; }

protected:
    void draw(QPainter* painter) override;

private:
    void drawFromPicture(QPainter* painter);

    // The last picture of the surface drawn through drawFromPicture and its shadow, blurred and tinted,
    // with what else the shadow was made from: a picture equal to the last one takes the same shadow.
    struct PictureShadow {
        QImage picture;
        QColor colour;
        qreal blurRadius = 0;
        QPointF offset;
        QImage shadow;
    };
    PictureShadow pictureShadow_;
    int pictureBuilds_ = 0;

    struct Key {
        QPainterPath outline;
        QColor fill;
        QColor colour;
        qreal blurRadius = 0;
        QPointF offset;
        QTransform scale; // the painter's transform without its whole-pixel translation
        QSize padded;
        qreal devicePixelRatio = 1;
        bool operator==(const Key&) const = default;
    };

    QPointer<QWidget> surface_;
    std::function<Caster()> caster_;
    Key key_;
    QImage shadow_;
    QRect covered_;
    int builds_ = 0;
};

} // namespace zav
