/*
 * Computes the preview's geometry from plain numbers and builds the menus that change its layout.
 * Whether video and canvas fit side by side is decided in one place, studioSideBySideFits, which
 * the effective placement, preferred height and divider position all consult, so they fall back to
 * stacking at the same width. The functions keep no state: the caller passes in current sizes and
 * carries results such as the preferred height on to the next step.
 */
#include "studio/session/viewmodels/StudioPreviewLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zav {

namespace {

constexpr std::array<std::pair<StudioVideoPlace, const char*>, 4> kPlaceMenuTitles{{
    {StudioVideoPlace::right, "Beside the Sound, Right"},
    {StudioVideoPlace::left, "Beside the Sound, Left"},
    {StudioVideoPlace::above, "Above the Sound"},
    {StudioVideoPlace::below, "Below the Sound"},
}};

constexpr std::array<std::pair<StudioVideoPlace, const char*>, 4> kPlaceLayoutTitles{{
    {StudioVideoPlace::right, "Right"},
    {StudioVideoPlace::left, "Left"},
    {StudioVideoPlace::above, "Above"},
    {StudioVideoPlace::below, "Below"},
}};

StudioMenuEntry videoToggleEntry(bool videoHidden, const std::function<void()>& toggleVideo) {
    return StudioMenuEntry::item(videoHidden ? "Show Video" : "Hide Video", toggleVideo);
}

StudioMenuEntry placeEntry(const char* title, StudioVideoPlace place, bool checked,
                           const std::function<void(StudioVideoPlace)>& choose) {
    // The callback and place are captured by value because the entry is used after this call
    // returns. The test matters since calling an empty std::function throws.
    StudioMenuEntry entry = StudioMenuEntry::item(title, [choose, place] {
        if (choose) {
            choose(place);
        }
    });
    entry.state = checked ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
    return entry;
}

} // namespace

std::string studioVideoPlaceValue(StudioVideoPlace place) {
    switch (place) {
    case StudioVideoPlace::right:
        return "right";
    case StudioVideoPlace::left:
        return "left";
    case StudioVideoPlace::above:
        return "above";
    case StudioVideoPlace::below:
        return "below";
    }
    return "right";
}

bool studioPlaceSideBySide(StudioVideoPlace place) {
    return place == StudioVideoPlace::right || place == StudioVideoPlace::left;
}

bool studioPlaceVideoFirst(StudioVideoPlace place) {
    return place == StudioVideoPlace::left || place == StudioVideoPlace::above;
}

double studioSideVideoWidth(double width, double aspect) {
    // A split 1012 wide gives 0.4 × 1000 = 400 for a 16:9 video. The second term limits tall
    // pictures: at aspect 0.5 the width stops at 220, where the height reaches 440.
    return std::floor(std::min(0.4 * (width - kStudioPreviewDivider), aspect * kStudioPreviewTallest));
}

bool studioSideBySideFits(double width, double aspect) {
    if (width <= 0) {
        return true;
    }
    const double video = studioSideVideoWidth(width, aspect);
    // For 16:9 the narrowest whole width that fits is 711: the video gets 279 and the canvas
    // exactly 420. A video of aspect 0.25 is never wider than 110, so it fits at no measured
    // width.
    return video >= kStudioSideVideoNarrowest && width - kStudioPreviewDivider - video >= kStudioSideCanvasNarrowest;
}

StudioVideoPlace studioEffectivePlace(StudioVideoPlace stored, double width, double aspect) {
    if (studioPlaceSideBySide(stored) && !studioSideBySideFits(width, aspect)) {
        return StudioVideoPlace::above;
    }
    return stored;
}

double studioAcceptedAspect(double reported, double current) {
    return std::isfinite(reported) && reported > 0 ? reported : current;
}

double studioPreferredPreviewHeight(bool paneHidden, bool sideBySide, double width, double aspect) {
    const auto stacked = [&] {
        const double full = std::floor(width / aspect);
        // Two equal panes plus the divider: a 16:9 video at width 500 is 281 high, giving 2 × 281
        // + 12 = 574. The result stays between 492 and 672.
        return full >= kStudioStackedPaneLowest ? 2 * std::min(full, kStudioStackedPaneTallest) + kStudioPreviewDivider
                                                : 2 * kStudioStackedPaneLowest + kStudioPreviewDivider;
    };
    if (paneHidden) {
        return kStudioPreviewTallest;
    }
    if (!sideBySide) {
        return stacked();
    }
    // This must precede the fit test, which accepts an unmeasured width and would let a
    // meaningless video width through.
    if (width <= 0) {
        return kStudioPreviewTallest;
    }
    if (!studioSideBySideFits(width, aspect)) {
        return stacked();
    }
    const double video = studioSideVideoWidth(width, aspect);
    // Rounding up keeps the pane from being shorter than the picture. At width 1512 a 16:9 video
    // is 600 wide and 337.5 high, giving 338; at 1012 its 225 is raised to 240.
    return std::min(std::max(std::ceil(video / aspect), kStudioStackedPaneLowest), kStudioPreviewTallest);
}

double studioNeededPreviewAreaHeight(double stackHeight, double splitHeight, bool paneHidden, bool sideBySide,
                                     double preferred) {
    if (!(stackHeight > 0)) {
        return std::numeric_limits<double>::max();
    }
    const double minimum = paneHidden || sideBySide ? kStudioStackedPaneLowest
                                                    : 2 * kStudioStackedPaneLowest + kStudioPreviewDivider;
    // The difference is the height the stack spends outside the split. With a stack of 700, a
    // split of 600 and a stacked preference of 400, the need is 100 + 492 = 592.
    return std::ceil(stackHeight - splitHeight + std::max(minimum, preferred));
}

double studioPreviewDividerPosition(bool sideBySide, double width, double heightAfter, double aspect,
                                    bool paneFirst) {
    if (sideBySide && studioSideBySideFits(width, aspect)) {
        const double video = studioSideVideoWidth(width, aspect);
        // The position is the size of whichever part comes first: at width 1012 with a 16:9 video,
        // 400 for the video or 600 for the canvas.
        return paneFirst ? video : width - video - kStudioPreviewDivider;
    }
    // Also reached when side by side was asked for but does not fit, in line with the fallback to
    // "above".
    return std::floor((heightAfter - kStudioPreviewDivider) * 0.5);
}

std::optional<double> studioWorkspaceTarget(double total, double need, double timelineHeight, bool byHand,
                                            double current, double fitted) {
    if (!byHand) {
        // Leaves the timeline its height and one point more: a total of 900 with a timeline of 300
        // caps the need at 599.
        need = std::min(need, total - timelineHeight - 1);
    } else if (!(current > need + 0.5)) {
        return std::nullopt;
    }
    // The lower limit comes after the cap and wins over it: with a total of 500, a timeline of 300
    // and a need of 400, the cap gives 199 but the target is 300.
    const double target = std::round(std::max(need, kStudioWorkspacePreviewLowest));
    // The half-point tolerance ignores differences too small to matter, and the test against the
    // queued target avoids asking for the same move twice.
    if (std::abs(current - target) > 0.5 && fitted != target) {
        return target;
    }
    return std::nullopt;
}

StudioRect studioVideoPictureRect(double paneWidth, double paneHeight, double aspect, StudioVideoPlace effective) {
    // Yields an empty rectangle for an unmeasured pane or an unusable aspect, NaN included, before
    // anything is divided by the aspect.
    if (!(paneWidth > 0) || !(paneHeight > 0) || !(aspect > 0)) {
        return {};
    }
    double width = paneWidth;
    double height = width / aspect;
    // Fills the width first and falls back to the height: a square picture in a 400 × 300 pane
    // becomes 300 × 300. Its left edge is then at 50 when stacked, 100 when placed left and 0 when
    // placed right.
    if (height > paneHeight) {
        height = paneHeight;
        width = height * aspect;
    }
    switch (effective) {
    case StudioVideoPlace::above:
    case StudioVideoPlace::below:
        return {(paneWidth - width) / 2, (paneHeight - height) / 2, width, height};
    case StudioVideoPlace::left:
        return {paneWidth - width, 0, width, height};
    case StudioVideoPlace::right:
        return {0, 0, width, height};
    }
    return {0, 0, width, height};
}

StudioMenuModel studioVideoPlacementMenu(StudioVideoPlace stored, bool videoHidden,
                                         const std::function<void(StudioVideoPlace)>& choose,
                                         const std::function<void()>& toggleVideo) {
    StudioMenuModel menu;
    for (const auto& [place, title] : kPlaceMenuTitles) {
        // While the video is hidden no place is checked, unlike in the canvas menu's layout
        // submenu.
        menu.push_back(placeEntry(title, place, place == stored && !videoHidden, choose));
    }
    menu.push_back(StudioMenuEntry::divider());
    menu.push_back(videoToggleEntry(videoHidden, toggleVideo));
    return menu;
}

StudioMenuModel studioCanvasMenu(bool showsBoth, bool hasVideo, StudioVideoPlace stored, bool videoHidden,
                                 const std::function<void(int)>& setDisplay,
                                 const std::function<void(StudioVideoPlace)>& choose,
                                 const std::function<void()>& toggleVideo) {
    StudioMenuModel menu;
    // The mode describes the state to switch to, so it has to change together with the item's
    // title below.
    const int mode = showsBoth ? 0 : 2;
    menu.push_back(StudioMenuEntry::item(showsBoth ? "Show Waveform Only" : "Show Waveform and Frequencies",
                                         [setDisplay, mode] {
                                             if (setDisplay) {
                                                 setDisplay(mode);
                                             }
                                         }));
    // Without a video the waveform item stands alone, with no trailing separator.
    if (!hasVideo) {
        return menu;
    }
    menu.push_back(StudioMenuEntry::divider());
    StudioMenuModel layout;
    for (const auto& [place, title] : kPlaceLayoutTitles) {
        layout.push_back(placeEntry(title, place, place == stored, choose));
    }
    menu.push_back(StudioMenuEntry::nested("Video Layout", std::move(layout)));
    menu.push_back(videoToggleEntry(videoHidden, toggleVideo));
    return menu;
}

StudioAIPillText studioAIPillText(bool enabled) {
    if (enabled) {
        return {"Your AI", "Your AI can work in Studio. Click to change how it works or turn it off."};
    }
    return {"Connect AI", "Let the AI app you already use make sounds in Studio"};
}

} // namespace zav
