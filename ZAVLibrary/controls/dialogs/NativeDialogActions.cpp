/*
 * Lays out a dialog's buttons as one right-aligned row or, when they do not fit, as a full-width
 * stack. The geometry is computed by a function that touches no widgets; the layout feeds it the
 * current button sizes and uses the same result for size hints, height for width and placement.
 * The widget only adopts the buttons and sets a size policy that makes surrounding layouts ask for
 * the height at their width.
 */
#include "controls/dialogs/NativeDialogActions.h"

#include "controls/dialogs/ActionRowPlacement.h"
#include "controls/layout/NativeAlignmentInsets.h"

#include <QAbstractButton>
#include <QWidgetItem>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

constexpr double kGap = NativeDialogActions::kGap;

} // namespace

DialogActionsPlan planDialogActions(const std::vector<QSizeF>& buttonSizes, double width) {
    DialogActionsPlan plan;
    width = usable(width);
    std::vector<double> widths;
    widths.reserve(buttonSizes.size());
    for (const QSizeF& size : buttonSizes) {
        widths.push_back(std::ceil(usable(size.width())));
        plan.rowHeight = std::max(plan.rowHeight, usable(size.height()));
    }
    const auto count = static_cast<double>(widths.size());
    for (double buttonWidth : widths)
        plan.naturalWidth += buttonWidth;
    if (widths.size() > 1)
        plan.naturalWidth += kGap * (count - 1);
    // A width of 0 never stacks, which lets sizeHint() obtain the one-row size. Widths 88, 88 and
    // 120 need 316 with gaps: at 300 they stack to 3 * 32 + 2 * 10 = 116 high, at 400 they start
    // at 84, 182 and 280. An empty list cannot stack, so the gap count is never negative.
    plan.stacked = width > 0 && plan.naturalWidth > width + 0.5;
    plan.height = plan.stacked ? plan.rowHeight * count + kGap * (count - 1) : plan.rowHeight;

    plan.frames.reserve(widths.size());
    if (plan.stacked) {
        for (std::size_t i = 0; i < widths.size(); ++i)
            plan.frames.emplace_back(0, static_cast<double>(i) * (plan.rowHeight + kGap), width,
                                     plan.rowHeight);
        return plan;
    }
    double x = std::max(width - plan.naturalWidth, 0.0);
    for (double buttonWidth : widths) {
        plan.frames.emplace_back(x, 0, buttonWidth, plan.rowHeight);
        x += buttonWidth + kGap;
    }
    return plan;
}

NativeDialogActionsLayout::NativeDialogActionsLayout(QWidget* parent)
    : NativeItemListLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(static_cast<int>(kGap));
}

DialogActionsPlan NativeDialogActionsLayout::plan(double width) const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items()) {
        if (!item->isEmpty()) // hidden buttons take no room
            sizes.emplace_back(alignmentSizeHint(*item));
    }
    return planDialogActions(sizes, width);
}

QSize NativeDialogActionsLayout::sizeHint() const {
    const DialogActionsPlan row = plan(0);
    return {static_cast<int>(std::ceil(row.naturalWidth)), static_cast<int>(std::ceil(row.height))};
}

// The minimum width is 0 so that a parent can make the row narrower than its natural width, which
// is what brings on stacking.
QSize NativeDialogActionsLayout::minimumSize() const {
    return {0, static_cast<int>(std::ceil(plan(0).rowHeight))};
}

Qt::Orientations NativeDialogActionsLayout::expandingDirections() const {
    return Qt::Horizontal;
}

int NativeDialogActionsLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(plan(width).height));
}

void NativeDialogActionsLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const DialogActionsPlan row = plan(rect.width());
    if (row.height != reportedHeight_) {
        // The new height is stored before the owner is told, so the layout pass this causes finds
        // it unchanged and does not ask again.
        reportedHeight_ = row.height;
        if (QWidget* owner = parentWidget())
            owner->updateGeometry(); // a layout around the row asks for its height again
    }
    // The index advances only for items that are not empty, matching how plan() collected the
    // sizes; counting hidden ones would shift the later buttons to wrong frames.
    std::size_t index = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        placeExactly(*item, wholeRect(row.frames[index++].translated(rect.topLeft())));
    }
}

NativeDialogActions::NativeDialogActions(const std::vector<QAbstractButton*>& buttons, QWidget* parent)
    : QWidget(parent)
    , layout_(new NativeDialogActionsLayout(this)) {
    for (QAbstractButton* button : buttons) {
        if (button == nullptr)
            continue;
        buttons_.push_back(button);
        layout_->addWidget(button);
    }
    // The Minimum policy makes the hinted height a lower limit.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace zav
