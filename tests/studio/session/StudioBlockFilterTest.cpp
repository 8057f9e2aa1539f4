/*
 * Pins down how the sources column is built and what a search, a tab, stored folds and expanded
 * groups leave visible in it. studioSourceGroups turns a catalogue into ordered groups of tiles,
 * and blockFilterPlan takes those groups and returns one plan entry per group, at the same index.
 * The tests therefore read groups[g] and plan.groups[g] side by side. Expected counts and indices
 * come from SmallCatalogue, so a change to its contents shifts numbers in several tests at once.
 */
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "studio/session/viewmodels/StudioBlockFilter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace zav {
namespace {

// Sets only the three fields named here and leaves the rest of the kind at its defaults. The
// section defaults to interface, which is why p1 and p2 end up under "Interface" and only m1 has
// to name its own.
StudioKind kindNamed(const std::string& id, const std::string& name,
                     StudioKind::Section section = StudioKind::Section::interface) {
    StudioKind kind;
    kind.id = id;
    kind.name = name;
    kind.section = section;
    return kind;
}

// A small catalogue: two instruments, blocks t1…t14 ("Tone n"), d1…d7 ("Drum n") and x1 ("Hiss", in no
// group), two interface presets and one music preset.
struct SmallCatalogue {
    // The order of the pushes matters, because the tests address groups and tiles by index: the
    // piano is tile 0 and the kit tile 1 of the first group. The name "Drum Kit" shares a word
    // with the drum blocks on purpose of the search test, where "drum" has to find a tile in two
    // groups.
    SmallCatalogue() {
        for (const char* name : {"Grand Piano", "Drum Kit"}) {
            StudioInstrumentInfo info;
            // The name is wrapped in a std::string because comparing two const char pointers would
            // compare addresses, not text.
            info.id = std::string(name) == "Drum Kit" ? "kit" : "piano";
            info.name = name;
            instruments.push_back(info);
        }
        std::vector<std::string> tones;
        std::vector<std::string> drums;
        for (int i = 1; i <= 14; ++i) {
            blocks.push_back(kindNamed("t" + std::to_string(i), "Tone " + std::to_string(i)));
            // Groups refer to blocks by id, so the id is read back from the block just added and
            // the two lists cannot drift apart.
            tones.push_back(blocks.back().id);
        }
        for (int i = 1; i <= 7; ++i) {
            blocks.push_back(kindNamed("d" + std::to_string(i), "Drum " + std::to_string(i)));
            drums.push_back(blocks.back().id);
        }
        // Listed in no group, so it is the one block that has to turn up under "More".
        blocks.push_back(kindNamed("x1", "Hiss"));
        tones.push_back("missing"); // the catalogue lacks it: no tile
        groups = {{"Tones", tones}, {"Drums", drums}, {"Ghosts", {"missing", "gone"}}, {"Again", {"t1"}}};
        entries = {kindNamed("p1", "Click"), kindNamed("p2", "Tap"), kindNamed("m1", "Bed", StudioKind::Section::music)};
    }
    std::vector<StudioSourceGroup> build() const { return studioSourceGroups(instruments, groups, blocks, entries); }

    std::vector<StudioInstrumentInfo> instruments;
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::vector<StudioKind> blocks;
    std::vector<StudioKind> entries;
};

// Keeps the order and repeats nothing away, so one comparison checks the sequence of headings as
// well as the absence of unwanted ones.
std::vector<std::string> titles(const std::vector<StudioSourceGroup>& groups) {
    std::vector<std::string> result;
    for (const StudioSourceGroup& group : groups) {
        result.push_back(group.title);
    }
    return result;
}

// Follows one catalogue through the grouping: headings, identifiers, icons and tile keys, then the
// threshold of the "Show all" pill, and last the built-in catalogue, which is checked by totals so
// that it can grow without edits here.
TEST(StudioBlockFilter, theColumnListsInstrumentsBlockGroupsMoreAndTheSectionsWithEntries) {
    const SmallCatalogue catalogue;
    const auto groups = catalogue.build();
    // "Ghosts" has no block the catalogue holds and "Again" only one already shown: neither gets a heading.
    EXPECT_EQ(titles(groups), (std::vector<std::string>{"Instruments", "Tones", "Drums", "More", "Interface", "Music"}));
    EXPECT_EQ(groups[0].identifier, "studioInstrumentsHeading");
    EXPECT_EQ(groups[0].icon, "keys");
    // The Tones list holds 15 ids, t1 to t14 and "missing", and the unknown one yields no tile.
    EXPECT_EQ(groups[1].tiles.size(), 14u);
    EXPECT_EQ(groups[1].identifier, "studioBlockGroup-Tones");
    EXPECT_EQ(groups[1].icon, "tones");
    EXPECT_EQ(groups[3].tiles.size(), 1u);
    // A block tile's key is the bare id, while an instrument's key carries a prefix: "kit" becomes
    // "instrument:kit".
    EXPECT_EQ(groups[3].tiles[0].key(), "x1");
    EXPECT_EQ(groups[3].icon, "all");
    EXPECT_EQ(groups[4].identifier, "studioPresetGroup-Interface");
    EXPECT_EQ(groups[5].icon, "studio.Music");
    EXPECT_EQ(groups[0].tiles[1].key(), "instrument:kit");
    // Only the first word reaches the icon name here: "Motion presets" gives "studio.Motion", just
    // as the title "Music" gives "studio.Music".
    EXPECT_EQ(presetGroupIcon("Motion presets"), "studio.Motion");
    EXPECT_EQ(blockGroupIcon("Noise and air"), "Ambient");
    EXPECT_EQ(blockGroupIcon("Unknown"), "all");

    // Six tiles get no "Show all"; seven do.
    StudioSourceGroup six;
    // Default tiles are enough, since this check depends on how many there are and not on what
    // they hold.
    six.tiles.resize(6);
    EXPECT_FALSE(six.hasShowAll());
    six.tiles.resize(7);
    EXPECT_TRUE(six.hasShowAll());

    // The shipped catalogue: the instruments first, every block shown once.
    const auto shipped = studioSourceGroups();
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.front().tiles.size(), StudioInstrumentInfo::all().size());
    // Added up over the block groups only. A block shown twice raises the sum and a lost one
    // lowers it, so either breaks the match with the catalogue's size.
    std::size_t blockTiles = 0;
    for (const StudioSourceGroup& group : shipped) {
        blockTiles += group.kind == StudioSourceGroup::Kind::blocks ? group.tiles.size() : 0;
    }
    EXPECT_EQ(blockTiles, StudioKind::blocks().size());
}

TEST(StudioBlockFilter, withoutASearchGroupsShowThreeRowsFoldAndCountEveryTile) {
    const SmallCatalogue catalogue;
    const auto groups = catalogue.build();
    // The arguments after the groups are the search text, the tab index, the folded titles and the
    // expanded titles. Drums is folded, Tones is expanded, and Instruments is in the folded set to
    // show that it has no effect there.
    const auto plan = blockFilterPlan(groups, "", 0, {"Drums", "Instruments"}, {"Tones"});
    EXPECT_FALSE(plan.showingRecorded);
    const auto& instruments = plan.groups[0];
    EXPECT_TRUE(instruments.headingHidden);
    EXPECT_FALSE(instruments.folded); // never folded, whatever is stored
    EXPECT_FALSE(instruments.flowHidden);
    EXPECT_EQ(instruments.maxRows, 3);

    const auto& tones = plan.groups[1];
    // No value means no row limit; a group that is not expanded gets 3 rows, as the instruments do
    // above.
    EXPECT_EQ(tones.maxRows, std::nullopt); // expanded
    EXPECT_EQ(tones.pillTitle, "Show fewer");
    EXPECT_FALSE(tones.pillHidden);
    EXPECT_EQ(tones.count, 14);
    EXPECT_EQ(tones.spacingAfterHeading, 8);

    const auto& drums = plan.groups[2];
    EXPECT_TRUE(drums.folded);
    EXPECT_FALSE(drums.headingHidden);
    EXPECT_TRUE(drums.flowHidden);
    EXPECT_TRUE(drums.pillHidden);
    // The pill keeps its title while the fold hides it, so the text is still checked.
    EXPECT_EQ(drums.pillTitle, "Show all 7");
    EXPECT_EQ(drums.count, 7);
    // A folded group has 12 below its heading, an open one 8.
    EXPECT_EQ(drums.spacingAfterHeading, 12);
    // Counts 27 tiles: the folded Drums still add their 7, and the row limit takes nothing off.
    EXPECT_EQ(plan.shownTiles, 2u + 14 + 7 + 1 + 2 + 1);
}

TEST(StudioBlockFilter, aSearchOpensFoldsLiftsRowLimitsAndCountsOnlyMatches) {
    const SmallCatalogue catalogue;
    const auto groups = catalogue.build();
    struct Case {
        std::string text;
        int tab;
        std::vector<int> counts; // per group
        std::vector<bool> headingsHidden;
        bool selectBlocksTab;
    };
    // The padded "tone 1" is trimmed before matching, and "PIANO" matches in spite of its case.
    // That second case also starts on tab 1, so the plan asks for the blocks tab, where the match
    // can be seen. The long text checks that a search without matches empties each group.
    const std::vector<Case> cases{
        {"  tone 1\t", 0, {0, 6, 0, 0, 0, 0}, {true, false, true, true, true, true}, false},
        {"PIANO", 1, {1, 0, 0, 0, 0, 0}, {true, true, true, true, true, true}, true},
        {"drum", 0, {1, 0, 7, 0, 0, 0}, {true, true, false, true, true, true}, false},
        {std::string(1000, 'z'), 0, {0, 0, 0, 0, 0, 0}, {true, true, true, true, true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // Drums and Tones are stored as folded, yet the loop expects no group to be folded while a
        // search runs.
        const auto plan = blockFilterPlan(groups, c.text, c.tab, {"Drums", "Tones"}, {});
        EXPECT_FALSE(plan.showingRecorded);
        EXPECT_EQ(plan.selectBlocksTab, c.selectBlocksTab);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(plan.groups[g].count, c.counts[g]) << g;
            EXPECT_EQ(plan.groups[g].headingHidden, c.headingsHidden[g]) << g;
            EXPECT_FALSE(plan.groups[g].folded);
            EXPECT_EQ(plan.groups[g].maxRows, std::nullopt);
            EXPECT_TRUE(plan.groups[g].pillHidden);
            // Counts the tiles left visible independently of the plan's own count, so the two must
            // agree, and a group without a match must hide its flow as well.
            int visible = 0;
            for (bool hidden : plan.groups[g].tileHidden) {
                visible += hidden ? 0 : 1;
            }
            EXPECT_EQ(visible, c.counts[g]) << g;
            EXPECT_EQ(plan.groups[g].flowHidden, visible == 0) << g;
        }
    }
    // "tone 1" matches Tone 1 and Tone 10…14; spaces only count as no search.
    EXPECT_EQ(trimmedBlockQuery(" \t tone 1 \t"), "tone 1");
    // Spaces and tabs are trimmed at the ends, but a newline stays part of the query.
    EXPECT_EQ(trimmedBlockQuery("a\n"), "a\n");
    // A blank text on tab 1 is no search, so the recordings stay in view and no switch of tab is
    // asked for.
    const auto blank = blockFilterPlan(groups, "   ", 1, {}, {});
    EXPECT_TRUE(blank.showingRecorded);
    EXPECT_FALSE(blank.selectBlocksTab);
}

TEST(StudioBlockFilter, theRecordingsTabHidesEveryTileHeadingTitleAndPill) {
    const SmallCatalogue catalogue;
    const auto groups = catalogue.build();
    // Tones is marked as expanded, which would show its "Show fewer" pill on the blocks tab; here
    // the tab takes precedence.
    const auto plan = blockFilterPlan(groups, "", 1, {}, {"Tones"});
    EXPECT_TRUE(plan.showingRecorded);
    EXPECT_TRUE(plan.sectionTitlesHidden);
    EXPECT_EQ(plan.shownTiles, 0u);
    for (const auto& group : plan.groups) {
        EXPECT_TRUE(group.headingHidden);
        EXPECT_TRUE(group.flowHidden);
        EXPECT_TRUE(group.pillHidden);
        EXPECT_TRUE(std::all_of(group.tileHidden.begin(), group.tileHidden.end(), [](bool hidden) { return hidden; }));
    }
}

// The result pairs the cleaned set with a flag that says whether the stored value differs from it.
// The flag is set only where "Instruments" was taken out, so an unchanged or empty set causes no
// needless write.
TEST(StudioBlockFilter, theStoredFoldsLoseOnlyTheInstruments) {
    EXPECT_EQ(studioBlockFolds({"Drums", "Instruments"}).folded, (std::set<std::string>{"Drums"}));
    EXPECT_TRUE(studioBlockFolds({"Drums", "Instruments"}).rewrite);
    EXPECT_FALSE(studioBlockFolds({"Drums"}).rewrite);
    EXPECT_FALSE(studioBlockFolds({}).rewrite);
}

} // namespace
} // namespace zav
