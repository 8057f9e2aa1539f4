#pragma once

#include "design/DynamicColour.h"

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

// The rounded background every card, panel, toolbar band, dialog body, badge and input box is drawn on:
// a fill colour token, an optional border and an optional soft shadow, with continuous corners. The
// look is recomputed from the fields at every repaint, so an appearance change costs a repaint. A
// concentric surface takes its corner radius from the rounded control nearest one of its top corners.
// Main thread only.
namespace zav {

// While a layout morph changes a widget's drawn size, the size it is drawn at now (a QSizeF) sits in this
// dynamic property of the widget; a surface draws its fill and border at that size from its top-left
// corner (never beyond its own rectangle).
inline constexpr char kSurfacePresentedSizeProperty[] = "zavPresentedSize";

// Implemented by controls that count as a rounded element for a concentric surface around them (the
// control kit's button, a popup). Gives the radius of the element's corners, none when it has none.
class RoundedElement {
public:
    virtual ~RoundedElement() = default;
    virtual std::optional<qreal> roundedElementRadius() const = 0;
};

// How the shadow of a surface is drawn (a blurred copy of its outline, offset downwards).
struct SurfaceShadow {
    qreal opacity = 0; // 0.07 with a shadow, else 0
    qreal blurRadius = 12;
    qreal offsetY = 2; // y-down: 2 pixels below the surface
    friend bool operator==(const SurfaceShadow&, const SurfaceShadow&) = default;
};

// The border width: 0 without a border colour; with one, 0.5 when the surface casts a shadow, else 1.
qreal surfaceBorderWidth(bool hasBorder, bool castsShadow);
SurfaceShadow surfaceShadow(bool castsShadow);

// Which corners are rounded; all four unless a surface says otherwise.
enum class SurfaceCorner { topLeft = 1, topRight = 2, bottomLeft = 4, bottomRight = 8 };
constexpr int allSurfaceCorners = 15;

// The outline of `rect` with continuous corners of `radius` at the corners in `corners` (a mask of
// `SurfaceCorner`) and square ones elsewhere.
QPainterPath surfaceOutline(const QRectF& rect, qreal radius, int corners);

// One rounded element found inside a surface, as the concentric search sees it: its frame in the
// surface's coordinates and its radius.
struct ConcentricCandidate {
    QRectF frame;
    qreal radius = 0;
};

// The rule of concentric corners: among candidates whose top gap (distance from the surface's top edge)
// and side gap (the nearer of left and right) both lie in 0…32, the smallest sum of gaps wins (the
// first on a tie); its radius plus the smaller gap, rounded to the nearest half. Elements narrower than
// 4 never count. None without a candidate.
std::optional<qreal> concentricRadius(qreal surfaceWidth, const std::vector<ConcentricCandidate>& elements);

class KeptOutline;

class NativeSurface : public QWidget, public RoundedElement {
    Q_OBJECT

public:
    // Which palette the fill follows: `fixed` keeps the given fill, `toolbar` and `prompt` take
    // `toolbarFill` and `surfaceFill`.
    enum class PaletteRole { fixed, toolbar, prompt };

    NativeSurface(PaletteRole role, DynamicColour fill, qreal radius, bool castsShadow, bool concentric,
                  QWidget* parent = nullptr);

    PaletteRole paletteRole() const { return role_; }
    void setPaletteRole(PaletteRole role) { role_ = role; }
    const DynamicColour& fillColour() const { return fill_; }
    void setFillColour(const DynamicColour& fill) { fill_ = fill; }
    qreal radius() const { return radius_; }
    void setRadius(qreal radius) { radius_ = radius; }
    const std::optional<DynamicColour>& borderColour() const { return border_; }
    void setBorderColour(std::optional<DynamicColour> border) { border_ = std::move(border); }
    bool castsShadow() const { return castsShadow_; }
    void setCastsShadow(bool on) { castsShadow_ = on; }
    // A mask of `SurfaceCorner`; none means all four.
    std::optional<int> roundedCorners() const { return roundedCorners_; }
    void setRoundedCorners(std::optional<int> corners) { roundedCorners_ = corners; }
    bool requestedSpotlight() const { return requestedSpotlight_; }
    void setRequestedSpotlight(bool on) { requestedSpotlight_ = on; }
    bool concentric() const { return concentric_; }
    void setConcentric(bool on) { concentric_ = on; }
    // The view accessibility should see first, when set: the surface's accessible children are then
    // that view followed by every visible dropdown surface among its child widgets, in child order.
    QWidget* accessibilityOverlay() const { return overlay_.data(); }
    void setAccessibilityOverlay(QWidget* overlay) { overlay_ = overlay; }
    // The widgets accessibility sees as the surface's children while an overlay is set (empty without).
    std::vector<QWidget*> accessibilityOverlayChildren() const;

    // True for surfaces that host an app-drawn menu or an in-window dialog.
    virtual bool isDropdownSurface() const { return false; }

    // When the surface is the content of a top-level window (the window itself, or a main window's
    // central widget) and nothing in it is a window material yet: makes one
    // (`makeWindowMaterial`), lays it over the whole surface and puts it below every other child.
    // Runs by itself when the surface is shown or moves to another parent. True when one was added.
    bool slideWindowMaterialUnder();
    // Whether the surface is the content of its top-level window, as above.
    bool isWindowContent() const;

    // Every change of style ends here: the role's fill is taken again and the surface repaints.
    void applyPaletteRole();

    // The outline the fill and border follow: the bounds with `radius` at the rounded corners. The
    // shadow is a `SurfaceShadowEffect` on the widget (a drop shadow drawn from this outline), set up
    // again with every style change.
    QPainterPath outline() const;
    // The outline as drawn now: at the presented size while a layout morph changes the drawn size.
    QPainterPath drawnOutline() const;
    qreal borderWidth() const { return surfaceBorderWidth(border_.has_value(), castsShadow_); }

    // Recomputes the concentric radius now (also done on every resize and layout request); true when
    // the radius changed by 0.25 or more and was stored.
    bool updateConcentricRadius();

    // A surface counts as rounded when its radius is positive and all its corners are rounded.
    std::optional<qreal> roundedElementRadius() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> material_;
    QPointer<QWidget> overlay_;
    PaletteRole role_;
    DynamicColour fill_;
    qreal radius_;
    std::optional<DynamicColour> border_;
    bool castsShadow_;
    std::optional<int> roundedCorners_;
    bool requestedSpotlight_ = false;
    bool concentric_;
    // The outline's edges kept as pictures while the surface is large (made on its first paint).
    std::shared_ptr<KeptOutline> keptOutline_;
};

// The rounded elements inside `surface`, depth first in child order, as the concentric search sees
// them: hidden widgets and scroll areas are skipped, at most six levels are searched, elements narrower
// than 4 are searched into instead.
std::vector<ConcentricCandidate> concentricCandidates(const QWidget& surface);

// Padded content in a shadowed, concentric card (radius 16, `cardBorder`, `surfaceFill` by default).
// When `content` has a vertical box layout whose first item is a label, the top inset is optical: the
// padding less (⌈ascender⌉ − cap height) of the label's font, rounded to a half, so the capitals of
// the first line sit one padding below the edge.
std::unique_ptr<NativeSurface> makeCard(std::unique_ptr<QWidget> content, std::optional<DynamicColour> fill,
                                        qreal padding);

// The card's top inset for a first line in `font`.
qreal cardOpticalTopInset(const QFont& font, qreal padding);

// A small pill label: radius 10, no shadow, `controlFill` by default; the label is 11-pixel medium in
// `textSecondary`, one line, 5 from each side and centred; the badge is always 20 high. In a layout it
// takes the width of its text and padding, and truncates the text at the tail when squeezed.
std::unique_ptr<NativeSurface> makeBadge(const QString& text, std::optional<DynamicColour> fill);

// The badge's label (its only child label).
QLabel* badgeLabel(const NativeSurface& badge);

} // namespace zav
