#pragma once

#include "studio/session/StudioChoices.h"
#include "studio/viewcore/StudioMenuModel.h"
#include "studio/viewcore/StudioRect.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

// The sound preview's arithmetic: where the reference video's pane goes beside, above or below the canvas,
// how tall the preview wants to be, where its divider and the workspace's divider go, where the picture
// sits in its pane, and the placement and canvas menus. All sizes are points; no Qt.
namespace zav {

using StudioVideoPlace = StudioChoices::VideoPlace;

inline constexpr double kStudioPreviewDivider = 12;    // the preview split's divider
inline constexpr double kStudioPreviewTallest = 440;   // side by side, and with the pane hidden
inline constexpr double kStudioStackedPaneLowest = 240;
inline constexpr double kStudioStackedPaneTallest = 330;
inline constexpr double kStudioSideVideoNarrowest = 120;
inline constexpr double kStudioSideCanvasNarrowest = 420;
inline constexpr double kStudioVideoPaneNarrowest = 140;
inline constexpr double kStudioVideoPaneLowest = 90;
inline constexpr double kStudioWorkspacePreviewLowest = 300;
inline constexpr double kStudioDefaultVideoAspect = 16.0 / 9.0;

// "right", "left", "above" or "below".
std::string studioVideoPlaceValue(StudioVideoPlace place);
// Whether the pane stands beside the canvas (vertical divider), and whether it comes before the canvas.
bool studioPlaceSideBySide(StudioVideoPlace place);
bool studioPlaceVideoFirst(StudioVideoPlace place);

// The video's width side by side in a split `width` wide: floor(min(0.4 × (width − 12), aspect × 440)).
double studioSideVideoWidth(double width, double aspect);
// Side by side fits when the video gets at least 120 and the canvas keeps at least 420; a split not yet
// measured (width ≤ 0) counts as fitting.
bool studioSideBySideFits(double width, double aspect);
// The stored placement, except that beside becomes "above" where side by side does not fit.
StudioVideoPlace studioEffectivePlace(StudioVideoPlace stored, double width, double aspect);

// A video's reported aspect when it is one (finite and above 0), else `current`.
double studioAcceptedAspect(double reported, double current);

// The preview split's preferred height for a split `width` wide.
double studioPreferredPreviewHeight(bool paneHidden, bool sideBySide, double width, double aspect);
// The preview area's needed height: the stack's height less the split's, plus the larger of the split's
// minimum (240 hidden or side by side, 492 stacked) and `preferred`, rounded up; the largest finite double
// (no limit) while the stack has no height.
double studioNeededPreviewAreaHeight(double stackHeight, double splitHeight, bool paneHidden, bool sideBySide,
                                     double preferred);

// The four numbers a fit was made for: width, height, aspect, 1 side by side else 0.
using StudioPreviewSignature = std::array<double, 4>;

// The preview divider's position after a fit: the video's width (or what the canvas leaves) side by side,
// else half the height left by the divider.
double studioPreviewDividerPosition(bool sideBySide, double width, double heightAfter, double aspect,
                                    bool paneFirst);

// The workspace divider's target for a split `total` high, or none when it stays: not moved by hand, the
// preview gets its need within what the timeline leaves; moved by hand, it is only ever shrunk to it.
// `fitted` is the target already queued (−1 for none).
std::optional<double> studioWorkspaceTarget(double total, double need, double timelineHeight, bool byHand,
                                            double current, double fitted);

// The picture in its pane: the largest rectangle of `aspect` inside the pane, centred when stacked, at the
// top against the canvas's side when beside it.
StudioRect studioVideoPictureRect(double paneWidth, double paneHeight, double aspect, StudioVideoPlace effective);

// The placement pill's menu: the four places (the stored one checked while the video shows), a separator
// and "Show Video" / "Hide Video".
StudioMenuModel studioVideoPlacementMenu(StudioVideoPlace stored, bool videoHidden,
                                         const std::function<void(StudioVideoPlace)>& choose,
                                         const std::function<void()>& toggleVideo);
// The canvas menu after its Add submenu: the waveform item, and with a video a separator, "Video Layout"
// (the stored place checked even while the video is hidden) and "Show Video" / "Hide Video".
StudioMenuModel studioCanvasMenu(bool showsBoth, bool hasVideo, StudioVideoPlace stored, bool videoHidden,
                                 const std::function<void(int)>& setDisplay,
                                 const std::function<void(StudioVideoPlace)>& choose,
                                 const std::function<void()>& toggleVideo);

// The AI pill's title and tool tip for whether the AI may work in Studio.
struct StudioAIPillText {
    std::string title;
    std::string tip;
};
StudioAIPillText studioAIPillText(bool enabled);

} // namespace zav
