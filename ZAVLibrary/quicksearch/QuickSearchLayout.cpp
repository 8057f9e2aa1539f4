/*
 * Computes panel heights, frames and offsets from numbers passed in and touches no window; the
 * caller applies the results. A stored pair goes through readPlacement() and defaultCardOrigin()
 * to panelOrigin(). Placement then runs the other way: placed() sets the baseline, track() follows
 * drags from it, and takeStoredValue() yields the next pair. Cards are described by their top edge
 * and windows by their bottom-left corner, kMargin apart.
 */
#include "quicksearch/QuickSearchLayout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace zav::QuickSearchLayout {

// The y-up origin is the bottom edge: with desktopTop 1000, top 100 and height 300, y is 600 and
// downTop() gives 100 back.
UpFrame UpFrame::fromDown(double left, double top, double width, double height, double desktopTop) {
    return {left, desktopTop - top - height, width, height};
}

double cardHeight(double list, double empty, double notice) {
    return kHeaderHeight + 1 + list + empty + notice + 1 + kFooterHeight;
}

double panelHeight(double list, double empty, double notice) {
    return cardHeight(list, empty, notice) + 2 * kMargin;
}

double noticeLabelWidth(std::optional<double> firstButtonWidth) {
    double width = kCardWidth - kNoticeInsetLeft - kNoticeInsetRight - kNoticeSymbol - kNoticeSpacing;
    if (firstButtonWidth) {
        width -= kNoticeSpacing + *firstButtonWidth;
    }
    return std::max(width, 120.0);
}

double noticeHeight(bool hasText, double textHeight) {
    if (!hasText) {
        return 0;
    }
    // A NaN or infinite height counts as 0 and so ends at the 64 minimum; 50.2 becomes 51 + 16 =
    // 67.
    const double height = std::isfinite(textHeight) ? std::ceil(std::max(textHeight, 0.0)) : 0;
    return std::max(height + 16, 64.0);
}

HeightPlan planHeight(const HeightInput& input) {
    HeightPlan plan;
    plan.showsList = input.rows > 0;
    plan.emptyHeight = input.rows < 1 ? kEmptyHeight : 0;
    plan.list = input.rows >= 1 ? kListHeight : 0;
    plan.top = input.top;
    if (input.screen && input.top) {
        const UpFrame& screen = *input.screen;
        // 104 is cardHeight() without its variable parts (62 + 1 + 1 + 40), so it must change
        // along with them.
        const double fixed = input.notice + input.voiceBar + plan.emptyHeight + 104;
        const double wanted = plan.list + fixed;
        // The top rises just enough for the full list and is not lowered here. On a screen from 0
        // to 600 with a 64 notice, the card wants 376 + 168 = 544 and so a top of 560, but the
        // ceiling is 516; the list is then cut to 516 - 16 - 168 = 332.
        const double top =
            std::max(*input.top, std::min(screen.minY() + kScreenMargin + wanted, screen.maxY() - kMargin));
        const double room = std::max(top - screen.minY() - kScreenMargin - fixed, 0.0);
        plan.list = std::min(room, plan.list);
        plan.top = top;
    }
    const double height = panelHeight(plan.list, plan.emptyHeight, input.notice + input.voiceBar);
    // Without a known card top, the window's present top edge stays put and the height changes at
    // the bottom.
    const double y = plan.top ? *plan.top + kMargin - height : input.frame.maxY() - height;
    plan.frame = {input.frame.x, y, kPanelWidth, height};
    plan.changed = !(plan.frame == input.frame);
    return plan;
}

std::optional<std::array<double, 2>> readPlacement(const nlohmann::json* stored) {
    if (!stored || !stored->is_array() || stored->size() != 2) {
        return std::nullopt;
    }
    std::array<double, 2> numbers{};
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& value = (*stored)[i];
        if (!value.is_number()) {
            return std::nullopt;
        }
        numbers[i] = value.get<double>();
        if (!std::isfinite(numbers[i])) {
            return std::nullopt;
        }
    }
    return numbers;
}

// The pair is the card's offset right of centre and its top's distance below the screen top.
// Without one, a 1440 by 900 screen at 0, 0 gives x 380 and top 675.
CardOrigin defaultCardOrigin(const std::optional<std::array<double, 2>>& placement, const UpFrame& screen) {
    double x = screen.midX() - kCardWidth / 2;
    double top = screen.maxY() - std::round(screen.height * 0.25);
    if (placement) {
        x = screen.midX() - kCardWidth / 2 + (*placement)[0];
        top = screen.maxY() - (*placement)[1];
    }
    // The order of the limits decides when both can't hold: a screen narrower than the card keeps
    // the left edge, and one too short for kLowestTop keeps the top margin.
    x = std::max(std::min(x, screen.maxX() - kCardWidth), screen.minX());
    top = std::min(std::max(top, screen.minY() + kLowestTop), screen.maxY() - kMargin);
    return {x, top};
}

std::array<double, 2> panelOrigin(const CardOrigin& origin, double panelHeight) {
    return {origin.x - kMargin, origin.top + kMargin - panelHeight};
}

void Placement::placed(const CardOrigin& origin, const UpFrame& visible) {
    screen = visible;
    top = origin.top;
    // The window's left edge is kept, not the card's, because track() compares it with window
    // frames.
    left = origin.x - kMargin;
    changed = false;
}

bool Placement::track(const UpFrame& frame, const std::optional<UpFrame>& screenNow, bool settingFrame,
                      bool leftButtonDown) {
    if (settingFrame || !leftButtonDown || !top || !left) {
        return false;
    }
    const double newTop = frame.maxY() - kMargin;
    if (std::abs(newTop - *top) <= 0.5 && std::abs(frame.minX() - *left) <= 0.5) {
        return false;
    }
    top = newTop;
    left = frame.minX();
    if (screenNow) {
        screen = screenNow;
    }
    changed = true;
    return true;
}

// Inverse of defaultCardOrigin(): on a 1440 by 900 screen at 0, 0, left 336 and top 600 give [40,
// 300]. A second call without a new move returns none.
std::optional<nlohmann::json> Placement::takeStoredValue() {
    if (!changed || !top || !left || !screen) {
        return std::nullopt;
    }
    changed = false;
    return nlohmann::json::array(
        {*left + kMargin - (screen->midX() - kCardWidth / 2), screen->maxY() - *top});
}

KindSegments KindSegments::fromTextWidths(double meaning, double name) {
    return {{std::ceil(meaning) + 20, std::ceil(name) + 20}};
}

UpFrame KindSegments::selectionRect(int index) const {
    // With widths 60 and 50, segment 1 gets x 62, width 50 and height 20, which leaves 2 on each
    // side of the control.
    const std::size_t i = index > 0 ? 1 : 0;
    const double x = 2 + (i == 1 ? widths[0] : 0);
    return {x, 2, widths[i], height() - 4};
}

KindWell::Change KindWell::update(const UpFrame& rect) {
    if (!rect_) {
        rect_ = rect;
        return Change::first;
    }
    if (*rect_ == rect) {
        return Change::unchanged;
    }
    rect_ = rect;
    return Change::morph;
}

} // namespace zav::QuickSearchLayout
