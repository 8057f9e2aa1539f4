#pragma once

#include <QGradientStops>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QEvent;
class QGraphicsOpacityEffect;
class QWidget;

// Content that continues beyond an edge of a scroll view fades out toward that edge: a mask over the
// visible area that is opaque where the content is fully visible and shades to transparent over a
// short band at each end behind which more content lies. Qt is y-down throughout, so the scroll view
// and its content are always "flipped".
namespace zav {

// What the mask is made from, in the scroll view's coordinates.
struct EdgeFadeInput {
    double edgeFade = 32;               // the longest band; 0 or less turns the fade off
    QSizeF bounds;                      // the scroll view's size
    QRectF clip;                        // the clip area (the viewport's frame)
    bool hasDocument = true;            // the scroll view shows something
    double above = 0;                   // content beyond the top edge, in the content's own scroll units
    double below = 0;                   // … beyond the bottom edge
    double before = 0;                  // … beyond the left edge
    double after = 0;                   // … beyond the right edge
    bool tableHeader = false;           // the content is a table whose header exists and is not hidden
    std::optional<double> headerBottom; // that header's bottom edge, when it sits in a view hierarchy
    double topContentInset = 0;
    double backingScale = 0; // device pixels per pixel; 0 without a window
};

enum class EdgeFadeAxis { vertical, horizontal };

// The mask: opaque `head` and `tail` outside the faded area, the graded `fade` over it (running from
// `start` to `end` in unit coordinates of `fade`) with its twelve stops.
struct EdgeFadeMask {
    EdgeFadeAxis axis = EdgeFadeAxis::vertical;
    bool headFades = false; // the top (vertical) or left (horizontal) end
    bool tailFades = false;
    double band = 0;   // the fade length L = min(0.45 × clip length, edgeFade)
    double hidden = 0; // its fully hidden outer part N = min(0.1 × L, 3)
    QRectF head;
    QRectF fade;
    QRectF tail;
    QPointF start;
    QPointF end;
    QGradientStops stops;

    friend bool operator==(const EdgeFadeMask&, const EdgeFadeMask&) = default;
};

// The mask for a scroll view, or none when nothing fades: fade off, no content, no size, or content
// that fits. Vertical overflow wins; a table with a visible header never fades sideways.
std::optional<EdgeFadeMask> edgeFadeMask(const EdgeFadeInput& input);

// Reads `area` as `edgeFadeMask` wants it: the viewport's frame, the scroll bars' positions, and a
// table's header.
EdgeFadeInput edgeFadeInput(const QAbstractScrollArea& area, double edgeFade);

// What keeps a fade of `area` current: `changed` runs whenever a scroll bar of `area` moves or changes
// its range (while `owner` lives), and `owner`'s event filter sees the events of `area` and its viewport,
// of which `changesEdgeFade` picks those that call for the mask again.
void followEdgeFadeArea(QAbstractScrollArea& area, QObject& owner, const std::function<void()>& changed);
// Whether an event of a scroll area or its viewport can change its fade: a resize, a layout request, a show.
bool changesEdgeFade(const QEvent& event);

// The fade of one scroll area: an alpha mask over its viewport (an opacity effect with a gradient
// mask), recomputed when the area is resized, laid out or scrolled; each update only reads geometry
// and sets the mask when it differs. Works for any scroll area: the kit's scroll view and tables alike.
// Main thread only.
class NativeEdgeFade final : public QObject {
public:
    // Follows `area` for its life (a child of it).
    explicit NativeEdgeFade(QAbstractScrollArea& area);

    double edgeFade() const { return edgeFade_; }
    void setEdgeFade(double length);

    // Sets or removes the mask now.
    void update();

    // The mask in place, if any.
    const std::optional<EdgeFadeMask>& mask() const { return mask_; }

    // Whether the viewport is masked now.
    bool isMasking() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QAbstractScrollArea& area_; // the parent
    double edgeFade_ = 32;
    std::optional<EdgeFadeMask> mask_;
    QPointer<QGraphicsOpacityEffect> effect_;
};

} // namespace zav
