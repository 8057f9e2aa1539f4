/*
 * Measures rows of widgets by their natural widths, then uses those widths both to squeeze pills
 * and to position three stacks by hand. A resize first runs fit(), which changes the pills' looks,
 * and then place(), which reads the widths those looks produce, so that order matters. A layout
 * request runs place() alone and leaves the chosen looks as they are. Separately, hiding by
 * priority keeps its state in dynamic properties on the views themselves, so the free functions
 * need no table of their own.
 */
#include "studio/views/NativeStudioToolbar.h"

#include "controls/layout/NativeStackView.h"
#include "studio/viewcore/StudioToolbarSqueeze.h"
#include "studio/views/NativeStudioPill.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

constexpr const char* kVisibilityPriorityProperty = "studioVisibilityPriority";
// Marks a view that was hidden because of its priority, so that a later priority does not show a
// view somebody else hid.
constexpr const char* kHiddenByPriorityProperty = "studioHiddenByPriority";

NativeStackView* toolbarRow(const std::vector<QWidget*>& views, int spacing, QWidget* parent) {
    auto* stack = new NativeStackView(Qt::Horizontal, parent);
    stack->setSpacing(spacing);
    stack->setStackAlignment(StackAlignment::center);
    for (QWidget* view : views) {
        if (view != nullptr) {
            stack->addArrangedView(*view);
        }
    }
    return stack;
}

// Calls back into studioStackNaturalWidth() for a nested stack, so a tool row inside the centre is
// measured by the pills it shows at that moment.
double viewNaturalWidth(const QWidget& view) {
    if (const auto* stack = dynamic_cast<const NativeStackView*>(&view)) {
        return studioStackNaturalWidth(*stack);
    }
    const int hint = view.sizeHint().width();
    if (hint > 0) {
        return hint;
    }
    return std::max(view.minimumSizeHint().width(), view.width());
}

} // namespace

double studioStackNaturalWidth(const NativeStackView& stack) {
    double sum = 0;
    int shown = 0;
    for (QWidget* view : stack.arrangedViews()) {
        // isHidden() reads the view's own hidden flag, not whether it is on screen, so a row can
        // be measured before its window is shown.
        if (view->isHidden()) {
            continue;
        }
        sum += viewNaturalWidth(*view);
        ++shown;
    }
    // Views of 40, 30 and 20 with a spacing of 4 give 90 + 2 × 4 = 98. The max keeps an empty row
    // at 0 instead of minus one gap.
    return sum + stack.stackLayout().spacing() * std::max(shown - 1, 0);
}

int studioVisibilityPriority(const QWidget& view) {
    const QVariant value = view.property(kVisibilityPriorityProperty);
    // A property that was never set gives an invalid variant, which must be told apart from a
    // stored 0, because 0 means hidden.
    return value.isValid() ? value.toInt() : 1000;
}

void setStudioVisibilityPriority(QWidget& view, int priority) {
    view.setProperty(kVisibilityPriorityProperty, priority);
    const bool hiddenByUs = view.property(kHiddenByPriorityProperty).toBool();
    // Only a view that is still showing gets the mark. A second call with 0 finds the view hidden
    // and leaves the mark as it was, so a later non-zero priority can still bring the view back.
    if (priority == 0 && !view.isHidden()) {
        view.setProperty(kHiddenByPriorityProperty, true);
        view.hide();
    } else if (priority != 0 && hiddenByUs) {
        view.setProperty(kHiddenByPriorityProperty, false);
        view.show();
    }
}

// The first loop brings back what an earlier call hid, so each call starts from the full row and a
// larger width can return views. Entries of `views` must not be null.
std::vector<QWidget*> collapseToolbarToWidth(NativeStackView& stack, const std::vector<QWidget*>& views, double width) {
    for (QWidget* view : views) {
        setStudioVisibilityPriority(*view, 1000);
    }
    const auto stackWidth = [&stack] {
        const NativeStackLayout& layout = stack.stackLayout();
        double sum = 0;
        const QWidget* previous = nullptr;
        for (QWidget* view : stack.arrangedViews()) {
            if (view->isHidden() || studioVisibilityPriority(*view) == 0) {
                continue;
            }
            if (previous != nullptr) {
                // A negative custom spacing means none was set after that view, and the common
                // spacing applies. Hints of 50 and 30 with a custom spacing of 12 and insets of 6
                // on both sides give 50 + 12 + 30 + 12 = 104.
                const int custom = layout.customSpacingAfter(*previous);
                sum += custom >= 0 ? custom : layout.spacing();
            }
            const int hint = view->sizeHint().width();
            if (hint > 0) {
                sum += hint;
            } else if (const auto* inner = dynamic_cast<const NativeStackView*>(view)) {
                sum += inner->sizeHint().width();
            }
            // Moves on only past views that were counted, so a hidden view adds no gap either.
            previous = view;
        }
        const QMargins insets = layout.contentsMargins();
        return sum + insets.left() + insets.right();
    };
    std::vector<QWidget*> hidden;
    for (QWidget* view : views) {
        // Measured again for each view, since hiding one takes away its width and a gap. With a
        // width of 100 and three views of 40 spaced by 4, the row is 128; hiding the first leaves
        // 84 and the others stay.
        if (width < stackWidth()) {
            setStudioVisibilityPriority(*view, 0);
            hidden.push_back(view);
        }
    }
    return hidden;
}

NativeStudioToolbar::NativeStudioToolbar(const std::vector<QWidget*>& leading,
                                         const std::vector<std::vector<QWidget*>>& toolGroups,
                                         const std::vector<QWidget*>& trailing, std::vector<NativeStudioPill*> squeezable,
                                         QWidget* parent)
    : QWidget(parent)
    , centre_(new NativeStackView(Qt::Horizontal, this))
    , squeezable_(std::move(squeezable)) {
    centre_->setSpacing(16);
    centre_->setStackAlignment(StackAlignment::center);
    for (const std::vector<QWidget*>& group : toolGroups) {
        NativeStackView* row = toolbarRow(group, 4, nullptr);
        centre_->addArrangedView(*row);
        for (QWidget* view : group) {
            // Other widgets in a group are laid out but stay out of `tools_`, so the squeeze does
            // not touch them.
            if (auto* pill = qobject_cast<NativeStudioPill*>(view)) {
                tools_.push_back(pill);
            }
        }
    }
    // Index 0 is the leading stack and index 1 the trailing one; measuring and placing rely on
    // that order.
    sides_ = {toolbarRow(leading, 4, this), toolbarRow(trailing, 4, this)};
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Leaves out the two gaps beside the centre, which sizeHint() adds: widths of 120, 300 and 80 give
// 500 here and, with gaps of 16, a hint of 532.
double NativeStudioToolbar::naturalWidth() const {
    return studioStackNaturalWidth(*sides_[0]) + studioStackNaturalWidth(*centre_) + studioStackNaturalWidth(*sides_[1]);
}

QSize NativeStudioToolbar::sizeHint() const {
    int height = 0;
    for (const QWidget* stack : {static_cast<QWidget*>(sides_[0]), static_cast<QWidget*>(centre_),
                                 static_cast<QWidget*>(sides_[1])}) {
        height = std::max(height, stack->sizeHint().height());
    }
    return {int(std::ceil(naturalWidth() + 2 * kStudioToolbarGap)), height};
}

// A minimum width of 0 lets the parent make the toolbar narrower than its contents, which is when
// the squeeze is needed.
QSize NativeStudioToolbar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void NativeStudioToolbar::fit(double width) {
    // `fittedWidth_` starts at -1, which no widget's width equals, so the first resize always gets
    // through.
    if (width == fittedWidth_) {
        return;
    }
    fittedWidth_ = width;
    std::vector<NativeStudioPill*> pills;
    std::vector<StudioToolbarPillLook> infos;
    // The squeeze steps name pills by index. A pill that stands in several lists gets one index
    // and one entry in `infos`, and both vectors grow together so their indices match.
    const auto indexOf = [&](NativeStudioPill* pill) {
        const auto found = std::find(pills.begin(), pills.end(), pill);
        if (found != pills.end()) {
            return std::size_t(found - pills.begin());
        }
        pills.push_back(pill);
        infos.push_back({pill->symbol().has_value(), pill->shortTitle().has_value()});
        return pills.size() - 1;
    };
    std::vector<std::size_t> squeezable;
    std::vector<std::size_t> tools;
    std::vector<std::vector<std::size_t>> order;
    for (NativeStudioPill* pill : squeezable_) {
        squeezable.push_back(indexOf(pill));
    }
    for (NativeStudioPill* pill : tools_) {
        tools.push_back(indexOf(pill));
    }
    for (const auto& group : iconOrder_) {
        order.emplace_back();
        for (NativeStudioPill* pill : group) {
            order.back().push_back(indexOf(pill));
        }
    }
    // Runs after all lists are indexed, so it reaches every pill. Without it, a look chosen for a
    // narrow toolbar would remain when the toolbar grows again.
    for (NativeStudioPill* pill : pills) {
        pill->setIconOnly(false);
        pill->setUseShort(false);
    }
    const std::vector<StudioToolbarStep> steps = studioToolbarSqueezeSteps(infos, squeezable, tools, order);
    fitStudioToolbar(
        steps, width, [this] { return naturalWidth(); },
        [&pills](const StudioToolbarStep& step) {
            for (const std::size_t index : step.pills) {
                if (step.kind == StudioToolbarStep::Kind::shortTitles) {
                    pills[index]->setUseShort(true);
                } else {
                    pills[index]->setIconOnly(true);
                }
            }
        });
}

void NativeStudioToolbar::place() {
    const double w = width();
    const double h = height();
    const double trailingWidth = studioStackNaturalWidth(*sides_[1]);
    const double centreWidth = studioStackNaturalWidth(*centre_);
    // The leading group gives way first; the centre keeps 16 points from both sides where it can.
    const double leadingWidth =
        std::clamp(w - trailingWidth - centreWidth - 2 * kStudioToolbarGap, 0.0, studioStackNaturalWidth(*sides_[0]));
    // With a width of 600, a centre of 300, a trailing group of 80 and a leading group of 180,
    // centring gives 150, the trailing limit is 204 and the leading limit is 196, so the centre
    // starts at 196. The max comes last: when the limits clash, the distance from the leading side
    // wins.
    double centreX = (w - centreWidth) / 2;
    centreX = std::min(centreX, w - trailingWidth - kStudioToolbarGap - centreWidth);
    centreX = std::max(centreX, leadingWidth + kStudioToolbarGap);
    const auto put = [h](QWidget& stack, double x, double width) {
        const double height = std::min<double>(stack.sizeHint().height(), h);
        stack.setGeometry(QRect(int(std::round(x)), int(std::round((h - height) / 2)), int(std::ceil(width)),
                                int(std::round(height))));
    };
    put(*sides_[0], 0, leadingWidth);
    put(*centre_, centreX, centreWidth);
    put(*sides_[1], w - trailingWidth, trailingWidth);
}

void NativeStudioToolbar::resizeEvent(QResizeEvent*) {
    fit(width());
    place();
}

bool NativeStudioToolbar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Qt posts this when a child's geometry needs change, for instance after a pill's title
    // changes, so the stacks move even though the toolbar's width stayed the same.
    if (event->type() == QEvent::LayoutRequest) {
        place();
    }
    return handled;
}

} // namespace zav
