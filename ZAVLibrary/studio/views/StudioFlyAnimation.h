#pragma once

class QWidget;

// Two short effects of the Studio page: a snapshot of one view flying into the place of another (a
// block added from the blocks strip flies into its new lane), and a view fading out before it hides.
// Both honour Reduce Motion and leave the views in their final state whether the animation runs or not.
// Main thread only.
namespace zav {

// The object name of the flying snapshot, a child of the top-level window while it flies.
inline constexpr const char* kStudioFlyKey = "studioFly";
// The layer key of the disappear fade.
inline constexpr const char* kStudioDisappearKey = "studioDisappear";

// Flies a snapshot of `source` from its place to `target`'s over 0.42 s: it moves and resizes on the
// curve (0.45, 0, 0.1, 1) and fades from 0.95 to 0 over the last 40 %, then goes away. Nothing happens
// under Reduce Motion, when the target shows nothing, when the two are not in one window, or when either
// has no width. The target itself is not changed.
void animateFly(QWidget& source, QWidget& target);

// Cuts a running appear short and fades the view out over 0.15 s on the exit curve; then hides it and
// puts its opacity back to 1. Under Reduce Motion it hides at once, its opacity untouched.
void animateDisappear(QWidget& view);

} // namespace zav
