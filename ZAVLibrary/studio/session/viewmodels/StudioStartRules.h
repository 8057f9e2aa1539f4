#pragma once

#include "composition/model/StudioKind.h"
#include "composition/model/StudioSound.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The start page's rules as plain values: which template groups and tiles a search and the section chips
// leave, the chip bar's fold toggle, a group's "Show all" pill, the no-match line and the times of the
// haptic taps. Pure; any thread.
namespace zav {

// ---- Kind search and section chips

// The identifier prefix of a kind tile on the Templates page; the rest is the kind's id.
inline constexpr std::string_view kStudioTileIdentifierPrefix = "studioTile-";

// One template group as the filter sees it: its section and the identifiers of its tiles in grid order.
struct StudioTemplateGroup {
    StudioKind::Section section = StudioKind::Section::interface;
    std::vector<std::string> tileIdentifiers;
};

struct StudioKindFilter {
    struct Group {
        std::vector<bool> tileShown; // per tile, in grid order
        bool panelHidden = false;
        std::optional<int> maxRows; // 1 while folded without a query, else none
    };
    std::string query; // the search text trimmed of white space at both ends
    std::vector<Group> groups;
    bool emptySearchHidden = true;
    std::string emptySearchText;
};

// Which tiles and groups show for the search `text`, the chosen sections (none: every section) and the
// expanded groups' titles. A tile whose identifier names no kind always shows; a non-empty query lifts
// every group's one-row limit without touching the expanded titles.
StudioKindFilter applyStudioKindFilter(const std::vector<StudioTemplateGroup>& groups, std::string_view text,
                                       const std::set<StudioKind::Section>& shownSections,
                                       const std::set<std::string>& expandedGroups);

// "Nothing matches “query”. Try a word like whoosh, click or wind."
std::string studioNoMatchText(std::string_view query);

// The chosen sections after a chip: none ("All") empties them, a chosen section goes, another joins.
std::set<StudioKind::Section> toggledStudioSections(std::set<StudioKind::Section> shown,
                                                    std::optional<StudioKind::Section> section);
// Whether each chip is selected: "All" first, then one per section in display order.
std::vector<bool> studioChipSelection(const std::set<StudioKind::Section>& shown);

// ---- The chip bar's More/Less pill and a group's "Show all" pill

struct StudioPillState {
    std::string title;
    std::optional<std::string> symbol;
    std::optional<std::string> toolTip;
};

// The More/Less pill for a folded (one row) or unfolded chip bar.
StudioPillState studioMoreGroupsPill(bool folded);
// A group's pill: "Show fewer" while expanded, else "Show all" with the tip "Show all N sounds".
StudioPillState studioShowAllPill(bool expanded, std::size_t tileCount);
// The pill shows while the folded grid overflows its row, and always while the group is expanded.
inline bool studioShowAllVisible(bool overflowing, bool expanded) {
    return overflowing || expanded;
}

// The items of `after` that were not in `before`, in the order of `after` (what animates in).
template <typename T>
std::vector<T> studioNewlyShown(const std::vector<T>& before, const std::vector<T>& after) {
    std::vector<T> fresh;
    for (const T& item : after) {
        bool seen = false;
        for (const T& old : before) {
            seen = seen || old == item;
        }
        if (!seen) {
            fresh.push_back(item);
        }
    }
    return fresh;
}

// ---- Haptic taps

// A haptic sound placed `start` seconds after the moment of scheduling.
using StudioHapticPlacement = std::pair<StudioSound, double>;

// The most taps one scheduling performs.
inline constexpr std::size_t kStudioMostHapticTaps = 40;

// The tap times, ascending, the first 40: round(repeats × 11) + 1 main taps (halves away from zero)
// spaced length ÷ their number apart, each followed by trailing taps every 0.07 s before 0.7 of that
// spacing when the spacing is above 0.3 s. Lengths and repeats that are not finite count as 0.
std::vector<double> studioHapticTapTimes(const std::vector<StudioHapticPlacement>& placements);

} // namespace zav
