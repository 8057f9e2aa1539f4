#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// How Studio's toolbar gives way as the window narrows: a fixed list of squeeze steps, each applied only
// while the toolbar's three groups, measured again before every step, are wider than it. Pure, any thread.
namespace zav {

// What the toolbar knows of one of its pills.
struct StudioToolbarPillLook {
    bool hasSymbol = false;
    bool hasShortTitle = false;
};

struct StudioToolbarStep {
    enum class Kind { iconOnly, shortTitles };
    Kind kind = Kind::iconOnly;
    std::vector<std::size_t> pills; // indices into the pill table
    friend bool operator==(const StudioToolbarStep&, const StudioToolbarStep&) = default;
};

// The steps, in order: each squeezable pill with a symbol turns into an icon, one at a time; then every
// tool with a short title uses it, all at once; then each group of `iconOrder` (or, when it is empty,
// each tool alone from the last to the first) turns its pills with a symbol into icons. Indices refer
// to `pills`; steps that would change nothing are left out.
std::vector<StudioToolbarStep> studioToolbarSqueezeSteps(const std::vector<StudioToolbarPillLook>& pills,
                                                         const std::vector<std::size_t>& squeezable,
                                                         const std::vector<std::size_t>& tools,
                                                         const std::vector<std::vector<std::size_t>>& iconOrder);

// The gap the toolbar keeps on each side of its centre group.
inline constexpr double kStudioToolbarGap = 16;

// Applies the steps in order while `naturalWidth()` (asked before every step) plus twice the gap
// exceeds `width`; answers how many were applied.
std::size_t fitStudioToolbar(const std::vector<StudioToolbarStep>& steps, double width,
                             const std::function<double()>& naturalWidth,
                             const std::function<void(const StudioToolbarStep&)>& apply);

} // namespace zav
