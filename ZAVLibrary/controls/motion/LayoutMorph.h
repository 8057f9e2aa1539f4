#pragma once

#include "controls/motion/NativeMotionPolicy.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Animated layout changes. A container's change (a button's title grows, a section is shown or hidden)
// is applied in one step, laid out at once, and then shown moving from the old geometry: every view
// that moved slides from where it was drawn to its new place, every view that changed size (other than
// controls) morphs its drawn size, and every view that was hidden and is shown now is revealed by a
// mask growing down from a one-pixel strip along its top edge. Short of full motion the container
// crossfades from its old rendering instead. Callers pass the change as a function and never animate
// geometry themselves. Main thread only.
//
// Geometry is never animated itself: the widgets reach their end geometry at once (so layouts, hit
// tests and accessibility see the final state) and the motion is drawn through the view's
// `NativeLayer` (a translation from the old place to the new) and, for the drawn size, through a
// presented size that surfaces paint by. A widget cannot draw outside its own rectangle, so a shrinking
// view shows its new size at once; the slide of its position still runs.
namespace zav {

// Views whose drawn content must not be stretched: their size is never morphed (their position is).
class NativeMotionFixedContent {
public:
    virtual ~NativeMotionFixedContent() = default;
};

// The keys the morph runs under on a view's layer, and the reveal's.
inline const QString kMorphPositionXKey = QStringLiteral("nativePlayerMorph.transform.translation.x");
inline const QString kMorphPositionYKey = QStringLiteral("nativePlayerMorph.transform.translation.y");
inline const QString kMorphBoundsKey = QStringLiteral("nativePlayerMorph.bounds");
inline const QString kLayoutRevealName = QStringLiteral("nativeLayoutReveal");

// The views a layout change looks at: `container`, then depth first in child order the subtrees of its
// child widgets (not child windows); the children of a hidden view, of a control and of a scroll area
// are not entered (those views themselves are included).
std::vector<QWidget*> motionSubtree(QWidget& container);

// Whether `view` counts as a control for the morph: buttons, sliders, spin boxes, combo boxes and line
// edits. Controls are never entered and never change their drawn size.
bool isMotionControl(const QWidget& view);

// Lays the subtree of `container` out now: every layout in it that is out of date is activated, top
// down (the contents of scroll areas excepted).
void layOutSubtree(QWidget& container);

// Applies `changes` and animates the container's views from their old geometry to the new, as the
// policy allows (full: morph and reveal; otherwise a crossfade of the container, after removing morphs
// and reveal masks left from earlier changes). Callers resolve the policy, normally with the layout kind.
void animateLayoutChange(QWidget& container, const NativeMotionPolicy& policy,
                         const std::function<void()>& changes);

// Lays the container out, puts a fade transition on it (a missing policy is resolved with the layout
// kind; immediate removes any transition) and applies `changes`.
void crossfadeLayoutChange(QWidget& container, std::optional<NativeMotionPolicy> policy,
                           const std::function<void()>& changes);

// Reveals a newly shown view with a mask that grows from a 1-pixel strip along its top edge to its full
// bounds over `duration` seconds (full mode; a reveal in flight continues from where its mask is), or
// fades the view in (crossfade). The mask is removed after `duration`. A view with a mask of its own
// and a view without area are left alone; a view that sets or clears its own mask while the reveal
// runs keeps it (the reveal stops and removes nothing).
void revealLayoutArea(QWidget& view, NativeMotionPolicy::Mode mode, bool exiting, double duration);

// The reveal mask of `view` as it is drawn now (none without a reveal in flight).
std::optional<QRectF> layoutRevealRect(const QWidget& view);

// The size a morph draws `view` at now, while its size morph runs (none otherwise).
std::optional<QSizeF> morphPresentedSize(const QWidget& view);

// Whether a position or size morph runs on `view`.
bool hasLayoutMorph(const QWidget& view);

} // namespace zav
