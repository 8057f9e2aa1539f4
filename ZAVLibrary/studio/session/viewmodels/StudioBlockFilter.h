#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The sources column of the Studio editor as plain values: which groups of tiles it shows, in what order
// and under which headings (`studioSourceGroups`), and what the search text, the tab, the folded groups
// and the expanded groups make of them (`blockFilterPlan`). The page builds its tiles once from the first
// and only shows, hides and relabels them from the second. Pure; any thread.
namespace zav {

struct StudioKind;
struct StudioInstrumentInfo;

// One tile of the column: a block, a sound preset or an instrument, pointing into the catalogue (whose
// lists never change once built).
struct StudioSourceTile {
    enum class Kind { instrument, block, preset };
    Kind kind = Kind::block;
    const StudioKind* entry = nullptr;                // blocks and presets
    const StudioInstrumentInfo* instrument = nullptr; // instruments

    // The tile's key: a block's or preset's id, "instrument:" and the instrument's id.
    std::string key() const;
    // Whether the trimmed, non-empty `query` finds the tile: blocks and presets as their catalogue entry
    // matches it, instruments when their name holds it (letter case ignored).
    bool matches(std::string_view query) const;
};

// One fold heading with its flow of tiles.
struct StudioSourceGroup {
    enum class Kind { instruments, blocks, presets };
    Kind kind = Kind::blocks;
    std::string title;      // also the key of its fold state, "Show all" pill and expansion
    std::string icon;       // the heading's glyph
    std::string identifier; // the heading's
    std::vector<StudioSourceTile> tiles;

    // Groups of more than 6 tiles get a "Show all" pill.
    bool hasShowAll() const { return tiles.size() > kShowAllAbove; }
    static constexpr std::size_t kShowAllAbove = 6;
};

// The instruments group's title, which is never folded.
inline constexpr std::string_view kStudioInstrumentsTitle = "Instruments";

// The column's groups in order: the instruments (one tile per instrument, in catalogue order); the block
// groups of the catalogue (an id the catalogue lacks or already shown gives no tile; a group without
// tiles is left out); "More" with the blocks of no group, when there are any; then one group per
// catalogue section that has entries, its entries in catalogue order.
std::vector<StudioSourceGroup> studioSourceGroups();
// The same from given lists (the catalogue's by default), for tests of the rules.
std::vector<StudioSourceGroup> studioSourceGroups(const std::vector<StudioInstrumentInfo>& instruments,
                                                  const std::vector<std::pair<std::string, std::vector<std::string>>>& groups,
                                                  const std::vector<StudioKind>& blocks,
                                                  const std::vector<StudioKind>& entries);
// The glyph of a block group's heading ("all" for a title the table lacks).
std::string blockGroupIcon(std::string_view title);
// The glyph of a catalogue section's heading: "studio." and the title's first word.
std::string presetGroupIcon(std::string_view title);

// The search field's text trimmed of spaces and tabs at both ends (line ends stay).
std::string trimmedBlockQuery(std::string_view text);

// What the column shows for one state of its controls.
struct StudioBlockFilterPlan {
    struct Group {
        std::vector<bool> tileHidden;   // per tile of the group
        std::optional<int> maxRows;     // none: every row
        bool pillHidden = true;         // the "Show all" pill, when the group has one
        std::string pillTitle;          // "Show fewer", or "Show all " and the number of tiles
        bool headingHidden = false;     // the instruments' heading always hides
        bool folded = false;            // the heading's chevron
        int count = 0;                  // the heading's number
        bool flowHidden = false;
        int spacingAfterHeading = 8;    // 12 after a folded heading
    };
    std::string query;
    bool showingRecorded = false;       // the recordings tab with an empty search
    bool selectBlocksTab = false;       // a search while the recordings tab shows moves to "Blocks"
    bool sectionTitlesHidden = false;   // "Instruments" and "Sound presets"
    std::vector<Group> groups;
    std::size_t shownTiles = 0;         // tiles not hidden, over every group
};

// The plan for `text` in the search field, tab `tab` (0 blocks, 1 recordings) shown, the `folded` and
// `expanded` group titles.
StudioBlockFilterPlan blockFilterPlan(const std::vector<StudioSourceGroup>& groups, std::string_view text, int tab,
                                      const std::set<std::string>& folded, const std::set<std::string>& expanded);

// The folded titles as the column's build finds them: the stored ones without the instruments; `rewrite`
// when the stored list named the instruments and must be stored again.
struct StudioBlockFolds {
    std::set<std::string> folded;
    bool rewrite = false;
};
StudioBlockFolds studioBlockFolds(std::set<std::string> stored);

} // namespace zav
