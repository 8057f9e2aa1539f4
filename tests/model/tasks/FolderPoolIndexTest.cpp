/*
 * Builds folder indexes from lists of relative sound paths and checks the three views they offer:
 * `paths` and `counts` cover folders that hold sounds directly, while `children` links every
 * folder on the way down from the top, written as "". The cases fix how paths are split, how
 * folders are ordered and that neither repeated folders nor great depth lose anything.
 */
#include "model/tasks/FolderPoolIndex.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zav {
namespace {

using Strings = std::vector<std::string>;

// Sets nothing but the relative path; the other fields keep their defaults, so the expected trees
// follow from the paths alone.
std::vector<LibrarySnapshot::Item> itemsAt(const Strings& rels) {
    std::vector<LibrarySnapshot::Item> items;
    for (const std::string& rel : rels) {
        LibrarySnapshot::Item item;
        item.rel = rel;
        items.push_back(item);
    }
    return items;
}

TEST(FolderPoolIndex, noItemsGiveAnEmptyTreeWithItsRootName) {
    const NativeFolderPoolIndex index = buildFolderPoolIndex("Library", {});
    EXPECT_EQ(index.rootName, "Library");
    EXPECT_TRUE(index.paths.empty());
    EXPECT_TRUE(index.children.empty());
    // Even the top folder has no count here: "" appears once a sound lies directly in it.
    EXPECT_TRUE(index.counts.empty());
}

TEST(FolderPoolIndex, countsSoundsDirectlyInFoldersAndListsEveryAncestor) {
    const auto items = itemsAt({"Doors/Wood/creak01.wav", "Doors/Wood/slam.wav", "Doors/Metal/clang.wav",
                                "Ambience/rain.wav", "boom.wav"});
    const NativeFolderPoolIndex index = buildFolderPoolIndex("SFX", items);
    EXPECT_EQ(index.rootName, "SFX");
    // "Doors" holds no sound itself, so it is missing from `paths` and `counts`, yet it appears in
    // `children` both as a child of "" and as a parent.
    EXPECT_EQ(index.paths, (Strings{"", "Ambience", "Doors/Metal", "Doors/Wood"}));
    const std::map<std::string, std::int64_t> counts{
        {"", 1}, {"Ambience", 1}, {"Doors/Metal", 1}, {"Doors/Wood", 2}};
    EXPECT_EQ(index.counts, counts);
    const std::map<std::string, Strings> children{{"", {"Ambience", "Doors"}},
                                                  {"Doors", {"Doors/Metal", "Doors/Wood"}}};
    EXPECT_EQ(index.children, children);
}

TEST(FolderPoolIndex, pathsAreReadAsTheyAreWritten) {
    struct Case {
        const char* name;
        Strings rels;
        Strings paths;
        std::map<std::string, Strings> children;
    };
    // The last non-empty component is the sound and those before it form the folder: "/a//b.wav"
    // and "a/b.wav/" both lie in "a". "/" has no components and counts for the top. Sorting puts
    // "Take 9" before "Take 10" and "alpha" before "Beta", but ignoring case there does not merge
    // "Doors" with "doors".
    const Case cases[] = {
        {"only sounds at the top", {"a.wav", "b.wav"}, {""}, {}},
        {"empty components are dropped", {"/a//b.wav", "a/b.wav/", "//c.wav"}, {"", "a"}, {{"", {"a"}}}},
        {"empty and slash-only paths lie at the top", {"", "/"}, {""}, {}},
        {"a parent without sounds is only a child",
         {"x/y/z/s.wav"},
         {"x/y/z"},
         {{"", {"x"}}, {"x", {"x/y"}}, {"x/y", {"x/y/z"}}}},
        {"numbers by value, case-blind",
         {"Take 10/a.wav", "Take 9/a.wav", "Beta/a.wav", "alpha/a.wav"},
         {"alpha", "Beta", "Take 9", "Take 10"},
         {{"", {"alpha", "Beta", "Take 9", "Take 10"}}}},
        {"folders differing only in case stay apart",
         {"Doors/a.wav", "doors/b.wav"},
         {"Doors", "doors"},
         {{"", {"Doors", "doors"}}}},
        {"dot-dot is a folder name like any other", {"../x.wav"}, {".."}, {{"", {".."}}}},
    };
    for (const Case& c : cases) {
        const NativeFolderPoolIndex index = buildFolderPoolIndex("Library", itemsAt(c.rels));
        EXPECT_EQ(index.paths, c.paths) << c.name;
        EXPECT_EQ(index.children, c.children) << c.name;
    }
}

TEST(FolderPoolIndex, aRepeatedPathCountsTwiceAndDeepTreesAreWhole) {
    const NativeFolderPoolIndex twice = buildFolderPoolIndex("Library", itemsAt({"a/s.wav", "a/s.wav"}));
    // Items are counted and not distinct paths, so the same path given twice adds 2.
    EXPECT_EQ(twice.counts.at("a"), 2);

    // Gives "d/d/…/d/" with 300 levels, each the sole child of the one above.
    std::string deep;
    for (int level = 0; level < 300; ++level) {
        deep += "d/";
    }
    const NativeFolderPoolIndex index = buildFolderPoolIndex("Library", itemsAt({deep + "s.wav"}));
    // The keys are "" and the folders at depths 1 to 299; the deepest folder has no child and so
    // no entry.
    EXPECT_EQ(index.children.size(), 300u); // the top and 299 folders with one child each
    // The built text ends in a slash that a folder path does not carry, so its last character is
    // cut off.
    EXPECT_EQ(index.paths, Strings{deep.substr(0, deep.size() - 1)});
}

TEST(FolderPoolIndex, aFolderComingBackAfterOthersKeepsCountingAndItsTree) {
    // A scan lists a folder's sounds together, but not always: a folder seen again after another folder
    // adds to its first count, and a new sibling under a folder already seen still joins the tree.
    const auto items = itemsAt({"a/b/1.wav", "a/b/2.wav", "c/1.wav", "a/b/3.wav", "top.wav", "a/d/1.wav",
                                "c/2.wav", "a/b/4.wav"});
    const NativeFolderPoolIndex index = buildFolderPoolIndex("Library", items);
    // "a/b" comes up three separate times, adding 2, 1 and 1 to make 4, and "c" gets its 2 from
    // two separate places. "a" holds no sound directly and has no count.
    const std::map<std::string, std::int64_t> counts{{"", 1}, {"a/b", 4}, {"a/d", 1}, {"c", 2}};
    EXPECT_EQ(index.counts, counts);
    EXPECT_EQ(index.paths, (Strings{"", "a/b", "a/d", "c"}));
    // "a/d" is first seen after "c" and "top.wav", when "a" is already in the tree. It must join
    // the existing children of "a", and "a" must not be listed twice under the top.
    const std::map<std::string, Strings> children{{"", {"a", "c"}}, {"a", {"a/b", "a/d"}}};
    EXPECT_EQ(index.children, children);
}

} // namespace
} // namespace zav
