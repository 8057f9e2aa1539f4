// The rules of the sound actions: the menu's items and their enabling, the rows a drag takes and what
// a drop onto the table does.
#include "pages/explorer/ExplorerActions.h"

#include <gtest/gtest.h>

#include <map>

namespace zav {
namespace {

// Compares whole titles and does not look into submenus. The result points into `items`, so it is
// valid only as long as that vector lives unchanged; null means there is no such item.
const ExplorerMenuItem* find(const std::vector<ExplorerMenuItem>& items, const std::string& title) {
    for (const ExplorerMenuItem& item : items) {
        if (item.title == title) {
            return &item;
        }
    }
    return nullptr;
}

// Separators appear as a dash, so comparing the lists also checks where the groups begin and end.
std::vector<std::string> titles(const std::vector<ExplorerMenuItem>& items) {
    std::vector<std::string> list;
    for (const ExplorerMenuItem& item : items) {
        list.push_back(item.separator ? "—" : item.title);
    }
    return list;
}

TEST(ExplorerMenu, listsItsItemsInOrderAndEnablesThemByTheSelection) {
    ExplorerMenuInput input;
    input.n = 2;
    input.pools = {{"p1", "Doors"}, {"p2", "Wind"}};
    const auto items = explorerMenuItems(input);
    EXPECT_EQ(titles(items), (std::vector<std::string>{
                                 "Preview", "Similar sounds", "Edit in Studio", "—", "Rename\u2026",
                                 "Duplicate", "Add tag\u2026", "Remove tag\u2026", "Add to project\u2026",
                                 "Move to pool", "—", "Direct Drop", "—", "Show in Files", "Copy path",
                                 "Clear selection", "—", "Move to Trash\u2026"}));
    // With two sounds, the items that need exactly one are off. "Remove tag" is off for another
    // reason: the input does not say that a selected sound has a tag.
    const std::map<std::string, bool> enabled = {
        {"Preview", true},           {"Similar sounds", false}, {"Edit in Studio", false},
        {"Rename\u2026", false},     {"Duplicate", true},       {"Add tag\u2026", true},
        {"Remove tag\u2026", false}, {"Copy path", true},       {"Move to Trash\u2026", true}};
    for (const auto& [title, on] : enabled) {
        ASSERT_NE(find(items, title), nullptr) << title;
        EXPECT_EQ(find(items, title)->enabled, on) << title;
    }
    // One sound: the single-sound items come on; none: everything acting on sounds goes off.
    input.n = 1;
    for (const char* title : {"Similar sounds", "Edit in Studio", "Rename\u2026"}) {
        // The list is a temporary, so the found item must be read within this same expression.
        EXPECT_TRUE(find(explorerMenuItems(input), title)->enabled) << title;
    }
    input.n = 0;
    for (const ExplorerMenuItem& item : explorerMenuItems(input)) {
        // Separators are skipped because their enabled flag says nothing about an action.
        EXPECT_FALSE(item.enabled && !item.separator) << item.title;
    }
}

TEST(ExplorerMenu, optionalItemsBusyFilesTagsAndProjects) {
    ExplorerMenuInput input;
    input.n = 3;
    // Turning this off removes the item altogether instead of greying it out.
    input.studioBeta = false;
    // While sounds are being changed, duplicating and trashing are off even with three sounds
    // selected. Removing a tag or taking sounds out of the project stays possible.
    input.mutatingSounds = true;
    input.anySelectedTagged = true;
    input.projectName = "Trailer";
    const auto items = explorerMenuItems(input);
    EXPECT_EQ(find(items, "Edit in Studio"), nullptr);
    EXPECT_FALSE(find(items, "Duplicate")->enabled);
    EXPECT_FALSE(find(items, "Move to Trash\u2026")->enabled);
    EXPECT_TRUE(find(items, "Remove tag\u2026")->enabled);
    // The item's title is built from the project's name, so it is looked up with that name.
    const ExplorerMenuItem* remove = find(items, "Remove from Trailer");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->action, ExplorerAction::removeFromProject);
    EXPECT_TRUE(remove->enabled);
}

TEST(ExplorerMenu, thePoolSubmenuChecksOnlyTheSharedPoolAndDirectDropListsEveryEditor) {
    ExplorerMenuInput input;
    input.n = 2;
    input.pools = {{"p1", "Doors"}, {"p2", "Wind"}};
    // Both selected sounds lie in p2, so that is the shared pool and the one that gets the check
    // mark.
    input.sharedPool = explorerSharedPool({"p2", "p2"});
    auto items = explorerMenuItems(input);
    const ExplorerMenuItem* pools = find(items, "Move to pool");
    ASSERT_NE(pools, nullptr);
    EXPECT_EQ(titles(pools->submenu), (std::vector<std::string>{"Doors", "Wind", "—", "New pool\u2026"}));
    EXPECT_FALSE(pools->submenu[0].checked);
    EXPECT_TRUE(pools->submenu[1].checked);
    EXPECT_EQ(pools->submenu[1].object, "p2");
    // Index 3 because the separator after the two pools counts as an entry too.
    EXPECT_EQ(pools->submenu[3].action, ExplorerAction::newPool);
    input.sharedPool = explorerSharedPool({"p1", "p2"});
    EXPECT_EQ(input.sharedPool, std::nullopt);
    // Assigning a new list makes `pools` point to items that are gone, so the submenu is looked up
    // again.
    items = explorerMenuItems(input);
    for (const ExplorerMenuItem& pool : find(items, "Move to pool")->submenu) {
        EXPECT_FALSE(pool.checked) << pool.title;
    }
    EXPECT_EQ(explorerSharedPool({}), std::nullopt);

    const ExplorerMenuItem* drop = find(items, "Direct Drop");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(titles(drop->submenu),
              (std::vector<std::string>{"After Effects", "Premiere Pro", "Final Cut Pro", "CapCut",
                                        "DaVinci Resolve"}));
    // The first two editors have actions of their own. The other three share one and can be told
    // apart only by the object, which must follow the order of `kEditorDestinations`.
    const std::vector<ExplorerAction> actions = {ExplorerAction::sendAE, ExplorerAction::sendPremiere,
                                                 ExplorerAction::sendEditor, ExplorerAction::sendEditor,
                                                 ExplorerAction::sendEditor};
    for (std::size_t index = 0; index < actions.size(); ++index) {
        EXPECT_EQ(drop->submenu[index].action, actions[index]);
        EXPECT_EQ(drop->submenu[index].object, toString(kEditorDestinations[index]));
        EXPECT_TRUE(drop->submenu[index].enabled);
    }
}

TEST(ExplorerMenu, countsOnlySelectedSoundsStillInTheLibrary) {
    std::vector<LibrarySnapshot::Item> library(3);
    library[0].id = "a";
    library[1].id = "b";
    library[2].id = "c";
    // The id "gone" is selected but no longer in the library, so two of the three count.
    EXPECT_EQ(explorerSelectedInLibrary(library, {"a", "c", "gone"}), 2u);
    EXPECT_EQ(explorerSelectedInLibrary(library, {}), 0u);
    EXPECT_EQ(explorerRemovedFromProjectStatus(1, "Trailer"), "Removed 1 sound from Trailer");
    EXPECT_EQ(explorerRemovedFromProjectStatus(1200, "Trailer"), "Removed 1,200 sounds from Trailer");
    EXPECT_EQ(explorerTrashQuestion(1), "Move 1 sound to Trash?");
    EXPECT_EQ(explorerTrashQuestion(2), "Move 2 sounds to Trash?");
}

TEST(ExplorerDrag, anUnselectedRowGoesAloneAndGroupRowsNever) {
    const auto sound = [](int row) { return row >= 0 && row < 8 && row != 3; }; // row 3 is a group row
    // Row 5 is not part of the selection, so the drag takes it alone and leaves the selected rows
    // behind.
    EXPECT_EQ(explorerDragRows(5, {1, 2, 3, 6}, sound), (std::vector<int>{5}));
    // Row 2 is selected, so the whole selection goes along: in row order, and without group row 3.
    EXPECT_EQ(explorerDragRows(2, {6, 1, 2, 3}, sound), (std::vector<int>{1, 2, 6}));
    // A drag that starts on a group row, past the last row or on no row at all takes nothing, even
    // when that row is selected.
    EXPECT_TRUE(explorerDragRows(3, {3}, sound).empty());
    EXPECT_TRUE(explorerDragRows(9, {}, sound).empty());
    EXPECT_TRUE(explorerDragRows(-1, {1}, sound).empty());
}

TEST(ExplorerDrop, decidesByFilterAndKeepsOnlyKnownSounds) {
    const auto known = [](const std::string& id) { return id == "a" || id == "b"; };
    const std::vector<std::filesystem::path> files = {"/home/me/boom.wav"};
    struct Case {
        const char* name;
        std::string filter;
        std::vector<std::string> ids;
        std::vector<std::filesystem::path> files;
        ExplorerDrop::Kind kind;
        std::set<std::string> expectedIDs;
    };
    // The cases show the order of the decision. A folder filter refuses before ids or files are
    // looked at. Then unknown and blank ids are dropped; if a known one remains, it moves to the
    // pool or is selected, depending on the filter. Files count only when no known id is left, and
    // with neither the drop is refused. The ids form a set, so "a", "b", "a" gives two.
    const std::vector<Case> cases = {
        {"folder refuses", "folder:Foley", {"a"}, files, ExplorerDrop::Kind::refuse, {}},
        {"pool moves", "pool:p1", {"a", "b", "a"}, {}, ExplorerDrop::Kind::moveToPool, {"a", "b"}},
        {"list selects", "all", {"b"}, {}, ExplorerDrop::Kind::select, {"b"}},
        {"ids win over files", "all", {"a"}, files, ExplorerDrop::Kind::select, {"a"}},
        {"foreign ids import the files", "pool:p1", {"x", " ", ""}, files, ExplorerDrop::Kind::import, {}},
        {"foreign ids alone refuse", "pool:p1", {"x"}, {}, ExplorerDrop::Kind::refuse, {}},
        {"files import", "favorites", {}, files, ExplorerDrop::Kind::import, {}},
        {"nothing refuses", "all", {}, {}, ExplorerDrop::Kind::refuse, {}},
    };
    for (const Case& c : cases) {
        const ExplorerDrop drop = explorerDropDecision(c.filter, c.ids, c.files, known);
        EXPECT_EQ(drop.kind, c.kind) << c.name;
        EXPECT_EQ(drop.ids, c.expectedIDs) << c.name;
        // The pool's id is the filter without its "pool:" prefix, and it is checked only where the
        // drop moves sounds.
        if (c.kind == ExplorerDrop::Kind::moveToPool) {
            EXPECT_EQ(drop.poolID, "p1") << c.name;
        }
        if (c.kind == ExplorerDrop::Kind::import) {
            EXPECT_EQ(drop.files, files) << c.name;
        }
    }
}

} // namespace
} // namespace zav
