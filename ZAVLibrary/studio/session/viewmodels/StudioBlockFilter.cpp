/*
 * Builds the tile groups of the source list and works out what of them is shown for a search text,
 * a tab and the folded and expanded titles. `studioSourceGroups` puts instruments first, then
 * block groups, then presets by section. `blockFilterPlan` turns those groups into a plan and
 * changes neither them nor the fold sets, so it can be run again on every keystroke. Plan groups
 * and their `tileHidden` flags run parallel to the input by index, and folding and expanding go by
 * group title.
 */
#include "studio/session/viewmodels/StudioBlockFilter.h"

#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "platform/TextCase.h"

#include <array>
#include <utility>

namespace zav {

namespace {

// Rows a group shows until it is expanded or a search is on.
constexpr int kBlockGroupRows = 3;
constexpr int kBlockHeadingSpacing = 8;
constexpr int kFoldedHeadingSpacing = 12;

// Titles are compared exactly, case included, so a group renamed in the catalogue but not here
// gets the "all" icon.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kBlockGroupIcons{{
    {"Tones", "tones"},
    {"Drums", "drums"},
    {"Noise and air", "Ambient"},
    {"Movement", "Motion"},
    {"Sparkle and glitch", "Sparkle"},
    {"Textures", "textures"},
    {"More", "all"},
}};

} // namespace

std::string StudioSourceTile::key() const {
    if (kind == Kind::instrument) {
        // The prefix has to equal `StudioTilePeaks::kInstrumentPrefix`, because the peaks are
        // stored under the same keys.
        return instrument ? "instrument:" + instrument->id : std::string("instrument:");
    }
    return entry ? entry->id : std::string();
}

bool StudioSourceTile::matches(std::string_view query) const {
    if (kind == Kind::instrument) {
        // An empty query is found in every name, so it matches every instrument; a tile without
        // its instrument matches nothing.
        return instrument != nullptr &&
               unicodeLowercased(instrument->name).find(unicodeLowercased(query)) != std::string::npos;
    }
    return entry != nullptr && entry->matches(query);
}

std::string blockGroupIcon(std::string_view title) {
    for (const auto& [group, icon] : kBlockGroupIcons) {
        if (group == title) {
            return std::string(icon);
        }
    }
    return "all";
}

std::string presetGroupIcon(std::string_view title) {
    // Takes the title's first word with its case kept: "Deep Space" gives "studio.Deep". A title
    // without a space is used whole.
    return "studio." + std::string(title.substr(0, title.find(' ')));
}

std::vector<StudioSourceGroup> studioSourceGroups() {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const StudioKind::BlockGroup& group : StudioKind::blockGroups()) {
        groups.emplace_back(group.title, group.ids);
    }
    return studioSourceGroups(StudioInstrumentInfo::all(), groups, StudioKind::blocks(), StudioKind::all());
}

// The tiles keep the addresses of elements in `instruments`, `blocks` and `entries`, so those
// vectors must stay alive and unchanged for as long as the groups are used.
std::vector<StudioSourceGroup> studioSourceGroups(const std::vector<StudioInstrumentInfo>& instruments,
                                                  const std::vector<std::pair<std::string, std::vector<std::string>>>& groups,
                                                  const std::vector<StudioKind>& blocks,
                                                  const std::vector<StudioKind>& entries) {
    std::vector<StudioSourceGroup> result;
    StudioSourceGroup instrumentGroup{StudioSourceGroup::Kind::instruments, std::string(kStudioInstrumentsTitle), "keys",
                                      "studioInstrumentsHeading", {}};
    for (const StudioInstrumentInfo& info : instruments) {
        instrumentGroup.tiles.push_back({StudioSourceTile::Kind::instrument, nullptr, &info});
    }
    // Added even when there are no instruments, unlike the block and preset groups, which are
    // dropped when empty.
    result.push_back(std::move(instrumentGroup));

    // A block has one tile: the first group naming it shows it.
    std::set<std::string> shown;
    const auto blockTile = [&](const std::string& id) -> std::optional<StudioSourceTile> {
        if (shown.contains(id)) {
            return std::nullopt;
        }
        for (const StudioKind& block : blocks) {
            if (block.id == id) {
                shown.insert(id);
                return StudioSourceTile{StudioSourceTile::Kind::block, &block, nullptr};
            }
        }
        // An id that no block has is skipped without an error.
        return std::nullopt;
    };
    const auto addBlockGroup = [&](const std::string& title, const std::vector<std::string>& ids) {
        StudioSourceGroup group{StudioSourceGroup::Kind::blocks, title, blockGroupIcon(title),
                                "studioBlockGroup-" + title, {}};
        for (const std::string& id : ids) {
            if (auto tile = blockTile(id)) {
                group.tiles.push_back(*tile);
            }
        }
        // With groups A {x, y} and B {y}, y goes to A, B ends up empty and gets no heading.
        if (!group.tiles.empty()) {
            result.push_back(std::move(group));
        }
    };
    // Every named id is gathered first, so "More" receives just the blocks that no group names, in
    // catalogue order.
    std::set<std::string> grouped;
    for (const auto& [title, ids] : groups) {
        grouped.insert(ids.begin(), ids.end());
    }
    for (const auto& [title, ids] : groups) {
        addBlockGroup(title, ids);
    }
    std::vector<std::string> more;
    for (const StudioKind& block : blocks) {
        if (!grouped.contains(block.id)) {
            more.push_back(block.id);
        }
    }
    addBlockGroup("More", more);

    // Sections come in the order of `allSections()`, and entries keep their own order within each.
    for (StudioKind::Section section : allSections()) {
        const std::string sectionTitle(title(section));
        StudioSourceGroup group{StudioSourceGroup::Kind::presets, sectionTitle, presetGroupIcon(sectionTitle),
                                "studioPresetGroup-" + sectionTitle, {}};
        for (const StudioKind& entry : entries) {
            if (entry.section == section) {
                group.tiles.push_back({StudioSourceTile::Kind::preset, &entry, nullptr});
            }
        }
        if (!group.tiles.empty()) {
            result.push_back(std::move(group));
        }
    }
    return result;
}

std::string trimmedBlockQuery(std::string_view text) {
    // Only spaces and tabs at the ends are cut: " soft pad " becomes "soft pad". Text made of
    // blanks alone gives an empty query, which counts as no search.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(start, end - start));
}

StudioBlockFilterPlan blockFilterPlan(const std::vector<StudioSourceGroup>& groups, std::string_view text, int tab,
                                      const std::set<std::string>& folded, const std::set<std::string>& expanded) {
    StudioBlockFilterPlan plan;
    plan.query = trimmedBlockQuery(text);
    const bool searching = !plan.query.empty();
    // A search wins over the recorded tab: typing there shows matching tiles and sets
    // `selectBlocksTab` to ask for a move to tab 0.
    plan.showingRecorded = !searching && tab == 1;
    plan.selectBlocksTab = searching && tab != 0;
    plan.sectionTitlesHidden = plan.showingRecorded;
    // Instruments compare lower-cased names; the query is folded once, not once per tile.
    const std::string foldedQuery = searching ? unicodeLowercased(plan.query) : std::string();

    plan.groups.reserve(groups.size());
    for (const StudioSourceGroup& group : groups) {
        StudioBlockFilterPlan::Group shown;
        shown.tileHidden.reserve(group.tiles.size());
        int visible = 0;
        for (const StudioSourceTile& tile : group.tiles) {
            bool hidden = plan.showingRecorded;
            if (!hidden && searching) {
                // Repeats the instrument test of `StudioSourceTile::matches` with the query
                // already lower-cased, so a change to one belongs in the other too.
                if (tile.kind == StudioSourceTile::Kind::instrument) {
                    hidden = tile.instrument == nullptr ||
                             unicodeLowercased(tile.instrument->name).find(foldedQuery) == std::string::npos;
                } else {
                    hidden = !tile.matches(plan.query);
                }
            }
            shown.tileHidden.push_back(hidden);
            visible += hidden ? 0 : 1;
        }
        // Counts tiles that pass the search and the tab, including those out of sight in a folded
        // group or beyond the row limit.
        plan.shownTiles += static_cast<std::size_t>(visible);

        const bool isExpanded = expanded.contains(group.title);
        const bool instruments = group.kind == StudioSourceGroup::Kind::instruments;
        // The instruments have no heading to unfold them with, so a stored fold of their title is
        // ignored.
        const bool isFolded = !instruments && folded.contains(group.title);
        shown.maxRows = searching || isExpanded ? std::nullopt : std::optional<int>(kBlockGroupRows);
        shown.pillHidden = plan.showingRecorded || searching || isFolded;
        // The number is the size of the whole group, not of the matches; the pill is hidden during
        // a search anyway.
        shown.pillTitle = isExpanded ? std::string("Show fewer") : "Show all " + std::to_string(group.tiles.size());
        const bool allHidden = plan.showingRecorded || visible == 0;
        if (instruments) {
            shown.headingHidden = true;
            shown.folded = false;
            shown.flowHidden = allHidden;
        } else {
            // A search opens folded groups in the plan alone, so clearing the text folds them
            // again. A folded group of 10 tiles shows its heading with count 10 and spacing 12; a
            // search matching 2 of them gives count 2, spacing 8 and no row limit.
            shown.folded = searching ? false : isFolded;
            shown.headingHidden = allHidden;
            shown.flowHidden = allHidden || shown.folded;
        }
        shown.count = searching ? visible : static_cast<int>(group.tiles.size());
        shown.spacingAfterHeading = shown.folded ? kFoldedHeadingSpacing : kBlockHeadingSpacing;
        plan.groups.push_back(std::move(shown));
    }
    return plan;
}

StudioBlockFolds studioBlockFolds(std::set<std::string> stored) {
    StudioBlockFolds folds;
    // `rewrite` is true when the instruments' title was in the stored set and has been taken out,
    // which tells the caller that `folded` now differs from what is stored. The erase has to come
    // before the set is moved.
    folds.rewrite = stored.erase(std::string(kStudioInstrumentsTitle)) > 0;
    folds.folded = std::move(stored);
    return folds;
}

} // namespace zav
