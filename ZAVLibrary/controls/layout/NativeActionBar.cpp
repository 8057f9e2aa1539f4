/*
 * Arranges controls in a row that wraps onto further rows when the width runs short. Each visible
 * widget is measured into a cached list, and plain arithmetic turns that list and a width into
 * frames and a height. Size hints, height for width and the final placement all come from this one
 * calculation. Invalidating the layout drops the cache, and setting the geometry tells the
 * surrounding layout when the height has changed.
 */
#include "controls/layout/NativeActionBar.h"

#include "controls/dialogs/ActionRowPlacement.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeAlignmentInsets.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// The text a text field or label shows, when the control is one.
std::optional<QString> fieldText(const QWidget& control) {
    if (const auto* field = qobject_cast<const QLineEdit*>(&control))
        return field->text();
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    return std::nullopt;
}

} // namespace

ActionBarPlan layoutActionBarRows(const std::vector<ActionBarMeasurement>& controls, double width,
                                  double spacing, const QMarginsF& insets) {
    ActionBarPlan plan;
    const double s = usable(spacing);
    const double t = usable(insets.top());
    const double l = usable(insets.left());
    const double b = usable(insets.bottom());
    const double r = usable(insets.right());
    if (controls.empty()) {
        plan.height = t + b;
        return plan;
    }
    const double gaps = s * static_cast<double>(controls.size() - 1);
    double natural = 0;
    double fixed = 0;
    double rowHeight = 32;
    for (const ActionBarMeasurement& control : controls) {
        natural += usable(control.width);
        if (!control.flexible)
            fixed += usable(control.width);
        rowHeight = std::max(rowHeight, usable(control.height));
    }
    double inner = std::isfinite(width) && width > 0 ? width - l - r : natural + gaps;
    inner = std::max(inner, 1.0);
    // At width 300 with spacing 8 and no insets, controls of 80 and 60 around a gap leave it 300 -
    // 140 - 16 = 144.
    const double flex = std::max(inner - fixed - gaps, fixed > 0 ? 1.0 : 0.0);

    double x = l;
    double y = t;
    plan.frames.reserve(controls.size());
    for (const ActionBarMeasurement& control : controls) {
        const double h = usable(control.height);
        if (control.flexible) {
            if (x + flex <= l + inner + 0.5) {
                plan.frames.emplace_back(x, y + (rowHeight - h) / 2, flex, h);
                x += flex + s;
            } else {
                // A gap with no room left lies against the row's right edge and leaves x alone, so
                // the next fixed control is placed as if the gap were not there.
                plan.frames.emplace_back(l + inner - flex, y + (rowHeight - h) / 2, flex, h);
            }
            continue;
        }
        const double w = std::min(usable(control.width), inner);
        // Half a unit of tolerance absorbs fractional sizes. At width 100 with spacing 8 and no
        // insets, a second control of 60 would end at 128, so it moves to y = 40 and the height
        // becomes 72 for rows of 32.
        if (x > l && x + w > l + inner + 0.5) {
            y += rowHeight + s;
            x = l;
        }
        plan.frames.emplace_back(x, y + (rowHeight - h) / 2, w, h);
        x += w + s;
    }
    plan.height = y + rowHeight + b;
    return plan;
}

ActionBarMeasurement measureActionBarControl(QWidget& control) {
    const QMarginsF insets = alignmentInsetsOf(&control);
    const auto alignment = [&](const QSize& size) {
        return QSizeF(size.width() - insets.left() - insets.right(),
                      size.height() - insets.top() - insets.bottom());
    };
    // Tested before the spacer check below, since a flexible gap is also an action row spacer and
    // would otherwise be measured as a fixed control.
    if (dynamic_cast<NativeFlexibleGap*>(&control) != nullptr) {
        const QSizeF size = alignment(control.sizeHint());
        return {usable(size.width()), usable(size.height()), true};
    }
    QSizeF size = alignment(control.sizeHint());
    const std::optional<QString> text = fieldText(control);
    // The width of the current text replaces the hinted one: an advance of 41 gives 49.
    if (text.has_value())
        size.setWidth(std::ceil(control.fontMetrics().horizontalAdvance(*text)) + 8);
    // Equal limits mean a fixed width, which overrides the text width. The insets come off because
    // the limits describe the whole frame.
    if (control.minimumWidth() == control.maximumWidth())
        size.setWidth(control.minimumWidth() - insets.left() - insets.right());
    else if (!(size.width() > 0))
        size.setWidth(alignment(control.minimumSizeHint()).width());
    if (!(size.height() > 0))
        size.setHeight(alignment(control.minimumSizeHint()).height());
    const bool small = text.has_value() || dynamic_cast<NativeActionRowSpacer*>(&control) != nullptr;
    const double least = small ? 0 : 32;
    // The floor is applied last, so it also raises a fixed width below 32 unless the control shows
    // text or is a spacer.
    return {std::max(usable(size.width()), least), std::max(usable(size.height()), least), false};
}

NativeActionBarLayout::NativeActionBarLayout(double spacing, QWidget* parent)
    : NativeItemListLayout(parent)
    , spacing_(usable(spacing)) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(static_cast<int>(std::lround(spacing_)));
}

void NativeActionBarLayout::setEdgeInsets(const QMarginsF& insets) {
    insets_ = insets;
    invalidate();
}

// Fills the cache on first use after an invalidation. Don't keep the returned reference across
// invalidate(), which destroys the vector.
const std::vector<ActionBarMeasurement>& NativeActionBarLayout::measurements() const {
    if (!measured_.has_value()) {
        std::vector<ActionBarMeasurement> measured;
        for (QLayoutItem* item : items()) {
            // setGeometry must skip items by this same test, because it pairs items with frames by
            // position.
            if (item->isEmpty() || item->widget() == nullptr) // hidden controls take no room
                continue;
            measured.push_back(measureActionBarControl(*item->widget()));
        }
        measured_ = std::move(measured);
        ++measureCount_;
    }
    return *measured_;
}

ActionBarPlan NativeActionBarLayout::plan(double width) const {
    return layoutActionBarRows(measurements(), width, spacing_, insets_);
}

void NativeActionBarLayout::invalidate() {
    measured_.reset();
    QLayout::invalidate();
}

QSize NativeActionBarLayout::sizeHint() const {
    // Width 0 asks for the natural layout. The frames already start after the left inset, so only
    // the right one is added.
    const ActionBarPlan natural = plan(0);
    double right = 0;
    for (const QRectF& frame : natural.frames)
        right = std::max(right, frame.right());
    return {static_cast<int>(std::ceil(right + usable(insets_.right()))),
            static_cast<int>(std::ceil(natural.height))};
}

QSize NativeActionBarLayout::minimumSize() const {
    // The zero width lets the bar be narrowed until its rows wrap.
    return {0, static_cast<int>(std::ceil(plan(0).height))};
}

Qt::Orientations NativeActionBarLayout::expandingDirections() const {
    return Qt::Horizontal;
}

int NativeActionBarLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(plan(width).height));
}

void NativeActionBarLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const ActionBarPlan rows = plan(rect.width());
    // Only a changed height is reported, because updateGeometry can bring on another layout pass.
    // The empty optional differs from every number, so the first pass reports too.
    if (reportedHeight_ != rows.height) {
        reportedHeight_ = rows.height;
        if (QWidget* owner = parentWidget())
            owner->updateGeometry(); // a layout around the bar asks for its height again
    }
    std::size_t index = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty() || item->widget() == nullptr)
            continue;
        placeExactly(*item, wholeRect(rows.frames[index++].translated(rect.topLeft())));
    }
}

NativeActionBar::NativeActionBar(const std::vector<QWidget*>& controls, double spacing, QWidget* parent)
    : QWidget(parent)
    , layout_(new NativeActionBarLayout(spacing, this)) {
    for (QWidget* control : controls) {
        if (control == nullptr)
            continue;
        controls_.push_back(control);
        layout_->addWidget(control);
    }
    // Minimum makes the hinted height a floor for a surrounding layout, which may still give more.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace zav
