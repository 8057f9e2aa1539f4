/*
 * Works out what the start page shows from plain inputs, and when haptic taps fall. The filter
 * takes the search, the chosen sections and the expanded titles together and returns one result
 * per group in the order given, so callers can match results to groups by index. An empty set of
 * sections stands for all of them, a rule that the filter, the chip toggle and the chip selection
 * have to share. No state is kept between calls; the caller passes the current sets in and stores
 * what comes back.
 */
#include "studio/session/viewmodels/StudioStartRules.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

// The kind a tile identifier names: every occurrence of the prefix removed, the rest looked up.
std::optional<StudioKind> studioKindOfIdentifier(std::string identifier) {
    const std::string prefix(kStudioTileIdentifierPrefix);
    for (std::size_t at = identifier.find(prefix); at != std::string::npos; at = identifier.find(prefix, at)) {
        identifier.erase(at, prefix.size());
    }
    // An identifier made of the prefix alone names no kind, so its tile is treated like any other
    // unknown one.
    if (identifier.empty()) {
        return std::nullopt;
    }
    return StudioKind::lookup(identifier);
}

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

StudioKindFilter applyStudioKindFilter(const std::vector<StudioTemplateGroup>& groups, std::string_view text,
                                       const std::set<StudioKind::Section>& shownSections,
                                       const std::set<std::string>& expandedGroups) {
    StudioKindFilter filter;
    filter.query = trimmedWhitespaceAndNewlines(text);
    bool anyPanelShown = false;
    for (const StudioTemplateGroup& group : groups) {
        StudioKindFilter::Group result;
        bool anyTile = false;
        for (const std::string& identifier : group.tileIdentifiers) {
            const std::optional<StudioKind> kind = studioKindOfIdentifier(identifier);
            // A tile without a kind passes any query, so it also keeps the search from hiding its
            // group's panel.
            const bool shown = !kind || kind->matches(filter.query);
            result.tileShown.push_back(shown);
            anyTile = anyTile || shown;
        }
        // Expanded groups are remembered by title, so the strings in the set must equal what
        // title() gives for the section.
        const bool expanded = expandedGroups.contains(std::string(title(group.section)));
        if (filter.query.empty() && !expanded) {
            result.maxRows = 1;
        }
        // The chips hide whole panels and leave `tileShown` to the search alone. A group without
        // tiles is hidden too, as nothing set `anyTile`.
        result.panelHidden = !anyTile || (!shownSections.empty() && !shownSections.contains(group.section));
        anyPanelShown = anyPanelShown || !result.panelHidden;
        filter.groups.push_back(std::move(result));
    }
    filter.emptySearchText = studioNoMatchText(filter.query);
    // The line needs a query and no visible panel, so it also appears when the only matches lie in
    // sections that are not chosen.
    filter.emptySearchHidden = filter.query.empty() || anyPanelShown;
    return filter;
}

std::string studioNoMatchText(std::string_view query) {
    return "Nothing matches \u201c" + std::string(query) + "\u201d. Try a word like whoosh, click or wind.";
}

std::set<StudioKind::Section> toggledStudioSections(std::set<StudioKind::Section> shown,
                                                    std::optional<StudioKind::Section> section) {
    if (!section) {
        shown.clear();
    } else if (shown.erase(*section) == 0) {
        // erase() returns how many items it removed, so 0 means the section was not chosen and has
        // to be added.
        shown.insert(*section);
    }
    return shown;
}

std::vector<bool> studioChipSelection(const std::set<StudioKind::Section>& shown) {
    // The braces make a list of one value, the "All" chip; parentheses would read the bool as a
    // size. Section chips therefore start at index 1.
    std::vector<bool> selected{shown.empty()};
    for (const StudioKind::Section section : allSections()) {
        selected.push_back(shown.contains(section));
    }
    return selected;
}

StudioPillState studioMoreGroupsPill(bool folded) {
    if (folded) {
        return {"More", "chevron.down", "Show every group"};
    }
    return {"Less", std::nullopt, "Show one row of groups"};
}

StudioPillState studioShowAllPill(bool expanded, std::size_t tileCount) {
    if (expanded) {
        return {"Show fewer", std::nullopt, std::nullopt};
    }
    return {"Show all", std::nullopt, "Show all " + std::to_string(tileCount) + " sounds"};
}

std::vector<double> studioHapticTapTimes(const std::vector<StudioHapticPlacement>& placements) {
    std::vector<double> times;
    for (const auto& [sound, start] : placements) {
        // The clamp keeps the count below between 1 and 12, so the spacing is never divided by 0.
        const double repeats = std::clamp(finiteOrZero(sound.repeats), 0.0, 1.0);
        const double length = std::max(finiteOrZero(sound.length), 0.0);
        // A NaN among the times would break the ordering that std::sort relies on.
        const double begin = finiteOrZero(start);
        const auto copies = static_cast<int>(std::round(repeats * 11)) + 1;
        const double spacing = length / copies;
        for (int j = 0; j < copies; ++j) {
            const double tap = begin + spacing * j;
            times.push_back(tap);
            // For 2.4 s with `repeats` at 0.25, round(2.75) + 1 = 4 copies lie 0.6 s apart, and
            // trailing taps follow each at 0.07 to 0.35 s. The next, at 0.42, equals the limit of
            // 0.7 × 0.6; the 1e-9 margin keeps it out whatever the floating-point rounding.
            if (spacing > 0.3) {
                // Trailing taps every 0.07 s while they fall before 0.7 of the spacing.
                for (int k = 1; 0.07 * k < 0.7 * spacing - 1e-9; ++k) {
                    times.push_back(tap + 0.07 * k);
                }
            }
        }
    }
    // Sorting must come before the cut: times are gathered one placement after another, so cutting
    // first could drop early taps of a later placement.
    std::sort(times.begin(), times.end());
    if (times.size() > kStudioMostHapticTaps) {
        times.resize(kStudioMostHapticTaps);
    }
    return times;
}

} // namespace zav
