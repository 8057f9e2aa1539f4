#pragma once

#include "controls/motion/EdgeFade.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QAbstractScrollArea;
class QPainter;
class QWidget;

// The kit's edge fade of a scroll view (`edgeFadeMask`: content beyond an edge fades out toward it), drawn
// by the views inside the scroll view rather than by an opacity effect on its viewport: each view masks
// only the part of its own drawing that lies in a fade band. An effect draws the whole viewport off-screen
// on every paint and walks every widget of the window first; hundreds of lanes made that most of a frame.
// While active, the scroll view's own fade is off; inactive, it draws nothing and the owner turns the
// scroll view's fade back on. A change of the mask repaints the viewport. Main thread only.
namespace zav {

class StudioScrollFade final : public QObject {
public:
    // Follows `area` for its life (a child of it); inactive until told.
    explicit StudioScrollFade(QAbstractScrollArea& area, double edgeFade = 32);

    bool active() const { return active_; }
    void setActive(bool active);

    // The mask now, in the scroll view's coordinates; none when inactive or nothing fades.
    const std::optional<EdgeFadeMask>& mask() const { return mask_; }

    // Draws `view` (inside the scroll view's viewport) with `draw`: straight on `painter` outside the fade
    // bands and through a masked image inside them. `draw` paints the whole view in its own coordinates
    // and may be called more than once; it narrows clips with `Qt::IntersectClip` only.
    void paint(const QWidget& view, QPainter& painter, const std::function<void(QPainter&)>& draw) const;

    // The parts of `view`, in its coordinates, that a band crosses (none, one or two).
    std::vector<QRect> bandsOver(const QWidget& view) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QAbstractScrollArea> area_;
    double edgeFade_;
    bool active_ = false;
    std::optional<EdgeFadeMask> mask_;
};

} // namespace zav
