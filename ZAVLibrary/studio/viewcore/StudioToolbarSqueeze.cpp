/*
 * Plans how a toolbar shrinks, then carries out as much of the plan as the width calls for.
 * studioToolbarSqueezeSteps only builds the ordered list and touches no widget; fitStudioToolbar
 * walks that list through two callbacks, one that measures and one that applies.
 */
#include "studio/viewcore/StudioToolbarSqueeze.h"

namespace zav {

std::vector<StudioToolbarStep> studioToolbarSqueezeSteps(const std::vector<StudioToolbarPillLook>& pills,
                                                         const std::vector<std::size_t>& squeezable,
                                                         const std::vector<std::size_t>& tools,
                                                         const std::vector<std::vector<std::size_t>>& iconOrder) {
    using Kind = StudioToolbarStep::Kind;
    // An index beyond the pill table counts as lacking the flag, so it is dropped rather than read
    // out of bounds.
    const auto has = [&](std::size_t pill, bool StudioToolbarPillLook::*flag) {
        return pill < pills.size() && pills[pill].*flag;
    };
    std::vector<StudioToolbarStep> steps;
    for (const std::size_t pill : squeezable) {
        if (has(pill, &StudioToolbarPillLook::hasSymbol)) {
            // One step per pill, so the fitting can stop after any single one.
            steps.push_back({Kind::iconOnly, {pill}});
        }
    }
    // Gathered into a single step so that the tools change their titles together.
    StudioToolbarStep shortTitles{Kind::shortTitles, {}};
    for (const std::size_t pill : tools) {
        if (has(pill, &StudioToolbarPillLook::hasShortTitle)) {
            shortTitles.pills.push_back(pill);
        }
    }
    if (!shortTitles.pills.empty()) {
        steps.push_back(std::move(shortTitles));
    }
    const auto addIconGroup = [&](const std::vector<std::size_t>& group) {
        StudioToolbarStep step{Kind::iconOnly, {}};
        for (const std::size_t pill : group) {
            if (has(pill, &StudioToolbarPillLook::hasSymbol)) {
                step.pills.push_back(pill);
            }
        }
        if (!step.pills.empty()) {
            steps.push_back(std::move(step));
        }
    };
    if (iconOrder.empty()) {
        // Without groups, tools {3, 4, 5} become icons in the order 5, 4, 3.
        for (auto it = tools.rbegin(); it != tools.rend(); ++it) {
            addIconGroup({*it});
        }
    } else {
        for (const auto& group : iconOrder) {
            addIconGroup(group);
        }
    }
    return steps;
}

std::size_t fitStudioToolbar(const std::vector<StudioToolbarStep>& steps, double width,
                             const std::function<double()>& naturalWidth,
                             const std::function<void(const StudioToolbarStep&)>& apply) {
    std::size_t applied = 0;
    for (const StudioToolbarStep& step : steps) {
        // The width is asked for anew each time, so `apply` must take effect before it returns. At
        // a width of 800 a step runs only while the groups measure more than 800 - 32 = 768.
        if (naturalWidth() + 2 * kStudioToolbarGap > width) {
            apply(step);
            ++applied;
        }
    }
    return applied;
}

} // namespace zav
