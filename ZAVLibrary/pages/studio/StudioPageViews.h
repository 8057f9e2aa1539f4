#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zav {

class NativeLabel;
class NativeStudioPill;
struct StudioPillSpec;

// Small views and pictures the Studio page shares. Main thread only.

// A heading of the start page ("Start something new", "Recent", "Recovery"): a wrapping label in 13 pt
// semibold, in the primary text colour, that gives way before its neighbours when space is short.
NativeLabel* makeStudioHeadingLabel(const QString& text);

// A handler that runs `action` on `owner` while it exists and does nothing once it is gone.
template <typename Owner>
std::function<void()> weakly(Owner* owner, void (Owner::*action)()) {
    return [self = QPointer<Owner>(owner), action] {
        if (self) {
            (self.data()->*action)();
        }
    };
}

// A pill as `spec` describes it (title, symbol, style, role, label, identifier, tip, short title and
// chevron), tinted with the accent colour, running `handler` when clicked.
NativeStudioPill* makeStudioSpecPill(const StudioPillSpec& spec, std::function<void()> handler);

// Disables a control whose work is not part of this build and says so in its tip after what it does:
// `missing` names that work ("Exporting").
void markNotInBuild(QWidget& control, const QString& missing);

// A plain view that takes the free width of a row and asks for none itself (its natural width is 0).
QWidget* makeStudioFlexibleSpace();

// The view's current drawing at its own size, for a picture that moves in its place; none when the view
// has no area.
std::optional<QImage> viewSnapshot(QWidget& view);

// How a picture the size of `to` is drawn over `from`: scaled by (sx, sy) about its anchor point (given
// as fractions of `to`) and moved by (tx, ty). A width or height of `to` of 1 or less counts as 1.
struct StudioGrowTransform {
    double sx = 1;
    double sy = 1;
    double tx = 0;
    double ty = 0;

    // Where the transform puts the rectangle `to`.
    QRectF apply(const QRectF& to, double anchorX = 0.5, double anchorY = 0.5) const;
};
StudioGrowTransform studioGrowTransform(const QRectF& from, const QRectF& to, double anchorX = 0.5,
                                        double anchorY = 0.5);

} // namespace zav
