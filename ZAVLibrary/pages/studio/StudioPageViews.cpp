/*
 * Makes the small widgets that the Studio's pages share and works out how a picture grows from one
 * rectangle into another. The make functions return widgets without a parent, so the caller has to
 * put each into a layout or own it. studioGrowTransform and StudioGrowTransform::apply are two
 * halves of one formula: with the same anchor and a target of at least 1 by 1, apply gives back
 * the rectangle the growth starts from.
 */
#include "pages/studio/StudioPageViews.h"

#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/views/NativeStudioPill.h"

#include <QPixmap>
#include <QSizePolicy>
#include <QWidget>

#include <algorithm>

namespace zav {

NativeLabel* makeStudioHeadingLabel(const QString& text) {
    auto* label = new NativeLabel(text);
    label->setFont(systemFont(13, QFont::DemiBold));
    label->setTextColour(NativePalette::textPrimary());
    label->setLineBreakMode(LineBreakMode::wordWrap);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

NativeStudioPill* makeStudioSpecPill(const StudioPillSpec& spec, std::function<void()> handler) {
    // A style that is neither bordered nor prominent becomes plain, so a style added to the spec
    // needs its own branch here.
    const NativeStudioPill::Style style = spec.style == StudioPillSpec::Style::bordered ? NativeStudioPill::Style::bordered
                                          : spec.style == StudioPillSpec::Style::prominent
                                              ? NativeStudioPill::Style::prominent
                                              : NativeStudioPill::Style::plain;
    auto* pill = new NativeStudioPill(QString::fromStdString(spec.title),
                                      spec.symbol.empty() ? std::nullopt
                                                          : std::optional(QString::fromStdString(spec.symbol)),
                                      style, std::move(handler), spec.checkBox ? QAccessible::CheckBox : QAccessible::Button,
                                      QString::fromStdString(spec.label));
    pill->setTint(NativePalette::accent());
    // An empty string in the spec means not set: the setter is skipped and the pill keeps its own
    // default.
    if (!spec.identifier.empty()) {
        pill->setObjectName(QString::fromStdString(spec.identifier));
    }
    if (!spec.tip.empty()) {
        pill->setToolTip(QString::fromStdString(spec.tip));
    }
    if (!spec.shortTitle.empty()) {
        pill->setShortTitle(QString::fromStdString(spec.shortTitle));
    }
    pill->setMenuIndicator(spec.chevron);
    return pill;
}

namespace {

// Expanding lets it absorb the spare width, while the zero hints add nothing to the row's natural
// or minimum width.
class StudioFlexibleSpace final : public QWidget {
public:
    StudioFlexibleSpace() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

QWidget* makeStudioFlexibleSpace() {
    return new StudioFlexibleSpace;
}

void markNotInBuild(QWidget& control, const QString& missing) {
    const QString sentence = QStringLiteral("%1 is not part of this build yet.").arg(missing);
    const QString tip = control.toolTip();
    // The sentence is added to the tip the control has now, so its own tip must be set before this
    // call. A second call would add the sentence again.
    control.setToolTip(tip.isEmpty() ? sentence : QStringLiteral("%1 (%2)").arg(tip, sentence));
    control.setEnabled(false);
}

std::optional<QImage> viewSnapshot(QWidget& view) {
    if (view.width() <= 0 || view.height() <= 0) {
        return std::nullopt;
    }
    const QPixmap picture = view.grab();
    if (picture.isNull()) {
        return std::nullopt;
    }
    return picture.toImage();
}

StudioGrowTransform studioGrowTransform(const QRectF& from, const QRectF& to, double anchorX,
                                        double anchorY) {
    // Keeps the divisions below from dividing by zero when the target has no area.
    const double width = std::max(to.width(), 1.0);
    const double height = std::max(to.height(), 1.0);
    StudioGrowTransform transform;
    transform.sx = from.width() / width;
    transform.sy = from.height() / height;
    const double px = to.left() + anchorX * to.width();
    const double py = to.top() + anchorY * to.height();
    // Chosen so that apply lands on `from`. With from.left 10 and width 100, to.left 0 and width
    // 200 and anchor 0.5, px is 100, sx is 0.5 and tx is (10 - 100) - 0.5 * (0 - 100) = -40; apply
    // then gives 100 - 50 - 40 = 10.
    transform.tx = (from.left() - px) - transform.sx * (to.left() - px);
    transform.ty = (from.top() - py) - transform.sy * (to.top() - py);
    return transform;
}

QRectF StudioGrowTransform::apply(const QRectF& to, double anchorX, double anchorY) const {
    const double px = to.left() + anchorX * to.width();
    const double py = to.top() + anchorY * to.height();
    // Scaled about the anchor, then moved.
    const double left = px + sx * (to.left() - px) + tx;
    // The anchor must be the one the transform was made with, because tx and ty already include
    // its distance from `from`.
    const double top = py + sy * (to.top() - py) + ty;
    return {left, top, sx * to.width(), sy * to.height()};
}

} // namespace zav
