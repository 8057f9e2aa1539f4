/*
 * Pins down which sounds a selection's filter lets in, how the recent ids become positions, and
 * which text each column sorts by. entryAt makes a sound from a path, withFilter makes a selection
 * from a filter, and inScope brings them together through searchRecentPositions and
 * entryMatchesScope. A filter is a whole token such as "recent" or a prefix with a value such as
 * "tag:door". Case counts, and a filter of no known form lets every sound in.
 */
#include "search/NativeSearchScopes.h"

#include "SearchLibraryFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

// An entry at `rel` with the given saved tags and effective pool; automatic tags, when asked, hold
// the words a search might confuse with saved ones.
NativeSearchEntry entryAt(const std::string& rel, std::vector<std::string> savedTags = {},
                          std::string pool = "misc") {
    NativeSearchEntry entry;
    entry.item = search_fixture::makeItem(rel);
    entry.title = entry.item.name;
    // The copy has to come before the move on the next line, or the saved tags would be taken from
    // an emptied list. Both lists start equal; a test that wants an automatic tag adds it to
    // `tags` alone.
    entry.savedTags = savedTags;
    entry.tags = std::move(savedTags);
    entry.pool = std::move(pool);
    // This reads entry.pool because the parameter has already been moved from.
    entry.poolName = entry.pool;
    return entry;
}

// The recent positions are worked out anew at each call, so a test may change the selection
// between calls.
bool inScope(const NativeSearchEntry& entry, const NativeSearchSelection& selection) {
    return entryMatchesScope(entry, selection, searchRecentPositions(selection));
}

NativeSearchSelection withFilter(std::string filter) {
    NativeSearchSelection selection;
    selection.filter = std::move(filter);
    return selection;
}

TEST(SearchScopes, neutralSelectionIsEverySoundByRelevance) {
    const NativeSearchSelection neutral = NativeSearchSelection::neutral();
    EXPECT_EQ(neutral.filter, "all");
    EXPECT_EQ(neutral.ordering, "relevance");
    EXPECT_FALSE(neutral.tableSort.has_value());
    EXPECT_TRUE(neutral.favorites.empty() && neutral.recent.empty() && neutral.selected.empty() &&
                neutral.similarRanks.empty() && neutral.projectMembers.empty());
    EXPECT_TRUE(inScope(entryAt("Pack/hit.wav"), neutral));
}

TEST(SearchScopes, idSetsDecideTheirScopes) {
    const NativeSearchEntry a = entryAt("Pack/a.wav");
    const NativeSearchEntry b = entryAt("Pack/b.wav");
    // Sound a is in the favorites and the similar ranks, b in the other three sets. A filter that
    // read a set of the other group would give both answers the wrong way round.
    NativeSearchSelection selection;
    selection.favorites = {a.id()};
    selection.recent = {b.id()};
    selection.selected = {b.id()};
    selection.similarRanks = {{a.id(), 0}};
    selection.projectMembers = {b.id()};

    struct Case {
        const char* filter;
        bool a;
        bool b;
    };
    // The text after "similar:" and "project:" decides nothing here: xyz and p1 are in no set, yet
    // the ids in the sets settle the answer. "favorite" and "Favorites" are not known tokens, so
    // both sounds pass, as they do with "all" and the empty filter.
    const Case cases[] = {
        {"favorites", true, false},   {"recent", false, true},     {"selected", false, true},
        {"similar:xyz", true, false}, {"project:p1", false, true}, {"favorite", true, true},
        {"Favorites", true, true},    {"all", true, true},         {"", true, true},
    };
    for (const Case& c : cases) {
        selection.filter = c.filter;
        EXPECT_EQ(inScope(a, selection), c.a) << c.filter;
        EXPECT_EQ(inScope(b, selection), c.b) << c.filter;
    }
}

TEST(SearchScopes, emptySimilarRanksAndProjectMembersSelectNothing) {
    const NativeSearchEntry entry = entryAt("Pack/a.wav");
    // Even the sound's own id after the colon does not let it in; only similarRanks could, and it
    // is empty.
    NativeSearchSelection selection = withFilter("similar:" + entry.id());
    selection.projectMembers = {entry.id()}; // other sets do not count
    EXPECT_FALSE(inScope(entry, selection));
    selection = withFilter("project:p1");
    selection.similarRanks = {{entry.id(), 0}};
    EXPECT_FALSE(inScope(entry, selection));
}

TEST(SearchScopes, recentUsesThePositionsGiven) {
    const NativeSearchEntry entry = entryAt("Pack/a.wav");
    NativeSearchSelection selection = withFilter("recent");
    selection.recent = {"other", entry.id()};
    const NativeSearchRecentPositions positions = searchRecentPositions(selection);
    EXPECT_EQ(positions, (NativeSearchRecentPositions{{"other", 0}, {entry.id(), 1}}));
    EXPECT_TRUE(entryMatchesScope(entry, selection, positions));
    // The selection still lists the sound, but without a position it is out of scope. Callers must
    // therefore pass the positions made from the same selection.
    EXPECT_FALSE(entryMatchesScope(entry, selection, {}));
}

TEST(SearchScopes, repeatedRecentIdKeepsItsMostRecentPosition) {
    NativeSearchSelection selection;
    // The id "a" stands at places 0 and 2 and keeps 0, so a later repeat must not overwrite the
    // first place; "b" keeps 1.
    selection.recent = {"a", "b", "a"};
    EXPECT_EQ(searchRecentPositions(selection), (NativeSearchRecentPositions{{"a", 0}, {"b", 1}}));
}

TEST(SearchScopes, tagScopeMatchesSavedTagsExactly) {
    NativeSearchEntry entry = entryAt("Pack/door.wav", {"door", "metal door"});
    entry.tags.push_back("Door"); // an automatic tag never counts
    struct Case {
        const char* filter;
        bool inScope;
    };
    // All that follows "tag:" is compared as it stands, so a trailing space, another case or only
    // part of a tag misses. An empty rest matches only a saved tag that is itself empty, as the
    // check after the loop shows.
    const Case cases[] = {
        {"tag:door", true},   {"tag:metal door", true}, {"tag:Door", false},  {"tag:doo", false},
        {"tag:door ", false}, {"tag:", false},          {"tag:metal", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inScope(entry, withFilter(c.filter)), c.inScope) << c.filter;
    }
    EXPECT_TRUE(inScope(entryAt("Pack/x.wav", {""}), withFilter("tag:")));
}

TEST(SearchScopes, folderScopeMatchesTheExactFolderPath) {
    struct Case {
        const char* rel;
        const char* filter;
        bool inScope;
    };
    // Only sounds lying directly in the folder count, not those of a parent or a subfolder.
    // ImpactsX and Imp would slip through if only the shared beginning of the paths were compared.
    // An empty path takes the sounds that lie in no folder.
    const Case cases[] = {
        {"Foley/Impacts/hit.wav", "folder:Foley/Impacts", true},
        {"Foley/Impacts/Metal/hit.wav", "folder:Foley/Impacts", false},
        {"Foley/hit.wav", "folder:Foley/Impacts", false},
        {"Foley/Impacts/hit.wav", "folder:Foley", false},
        {"Foley/Impacts/hit.wav", "folder:foley/impacts", false},
        {"Foley/Impacts/hit.wav", "folder:Foley/Impacts/", false},
        {"Foley/Impacts/hit.wav", "folder:/Foley/Impacts", false},
        {"Foley/ImpactsX/hit.wav", "folder:Foley/Impacts", false},
        {"Foley/Imp/hit.wav", "folder:Foley/Impacts", false},
        {"Foley//Impacts/hit.wav", "folder:Foley/Impacts", true}, // empty pieces are dropped
        {"hit.wav", "folder:", true},
        {"hit.wav", "folder:Foley", false},
        {"Foley/hit.wav", "folder:", false},
        {"Foley/hit.wav", "folder:Foley", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inScope(entryAt(c.rel), withFilter(c.filter)), c.inScope) << c.rel << " " << c.filter;
        // The scope test agrees with the folder path it is defined by.
        EXPECT_EQ(searchFolderPath(c.rel) == std::string(c.filter).substr(7), c.inScope) << c.rel;
    }
}

TEST(SearchScopes, folderPathDropsEmptyPiecesAndTheFileName) {
    EXPECT_EQ(searchFolderPath("Foley/Impacts/Metal/hit.wav"), "Foley/Impacts/Metal");
    // The path splits into a, an empty piece, b, two empty pieces and c.wav. The empty ones and
    // the last are dropped, which leaves a/b.
    EXPECT_EQ(searchFolderPath("a//b///c.wav"), "a/b");
    EXPECT_EQ(searchFolderPath("hit.wav"), "");
    EXPECT_EQ(searchFolderPath(""), "");
}

TEST(SearchScopes, poolScopeMatchesTheEffectivePool) {
    EXPECT_TRUE(inScope(entryAt("P/a.wav", {}, "misc"), withFilter("pool:misc")));
    EXPECT_FALSE(inScope(entryAt("P/a.wav", {}, "misc"), withFilter("pool:Misc")));
    EXPECT_FALSE(inScope(entryAt("P/a.wav", {}, "impacts"), withFilter("pool:misc")));
    // This pool's id looks like a folder filter itself: only the leading "pool:" is taken off and
    // the rest is compared whole.
    EXPECT_TRUE(inScope(entryAt("P/a.wav", {}, "folder:P"), withFilter("pool:folder:P")));
}

TEST(SearchScopes, tokenOrderPrefersExactTokens) {
    // "recent" is an exact token, "recently" is not a known token and lets everything in.
    const NativeSearchEntry entry = entryAt("P/a.wav");
    // The selection has no recent sounds, so the exact token shuts the entry out, while the two
    // unknown filters below let it in.
    EXPECT_FALSE(inScope(entry, withFilter("recent")));
    EXPECT_TRUE(inScope(entry, withFilter("recently")));
    EXPECT_TRUE(inScope(entry, withFilter("Tag:x")));
}

TEST(SearchScopes, sortTextPerColumn) {
    NativeSearchEntry entry = entryAt("Pack/Door Slam 03.final.WAV", {"door", "metal"}, "doors");
    // The pool's name and the title are set apart from the pool id and the file name, so each
    // check shows which field the column reads.
    entry.poolName = "Doors";
    entry.title = "My Door";
    EXPECT_EQ(sortText(entry, "pool"), "Doors");
    // Only the text after the last dot counts, with its case kept: "03.final.WAV" gives "WAV".
    EXPECT_EQ(sortText(entry, "format"), "WAV");
    // The tags are joined in order with nothing between them.
    EXPECT_EQ(sortText(entry, "tags"), "doormetal");
    EXPECT_EQ(sortText(entry, "title"), "My Door");
    EXPECT_EQ(sortText(entry, "name"), "My Door");
    EXPECT_EQ(sortText(entry, ""), "My Door");
    EXPECT_EQ(sortText(entryAt("Pack/noextension"), "format"), "");
    EXPECT_EQ(sortText(entryAt("Pack/x.wav"), "tags"), "");
}

TEST(SearchScopes, sortsCompareAllFields) {
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. Each inequality below changes one field alone, so a comparison that left out either
    // field would fail.
    EXPECT_EQ((NativeSearchSort{"duration", true}), (NativeSearchSort{"duration", true}));
    EXPECT_NE((NativeSearchSort{"duration", true}), (NativeSearchSort{"duration", false}));
    EXPECT_NE((NativeSearchSort{"size", true}), (NativeSearchSort{"duration", true}));
}

} // namespace
} // namespace zav
