/*
 * Builds the send, drop and export menus as plain data and checks their titles, keys, tips and
 * check marks without opening a window. Callbacks go in through an actions struct, and the first
 * test calls an entry's run to see that it reaches the right one. Titles are compared as whole
 * lists, so a moved, missing or extra entry fails, and later checks can then address entries by
 * index. Those indexes count separators too.
 */
#include "studio/session/viewmodels/StudioExportMenu.h"
#include "studio/session/viewmodels/StudioSendMenu.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// Flattens only the top level; a submenu has to be passed in separately, as the export test does.
std::vector<std::string> sendMenuTitles(const StudioMenuModel& menu) {
    std::vector<std::string> list;
    for (const StudioMenuEntry& entry : menu) {
        list.push_back(entry.separator ? "—" : entry.title);
    }
    return list;
}

TEST(StudioSendMenu, onlyEditorsThatTakeSoundsAreOfferedAndTheCurrentOneCarriesTheKey) {
    std::vector<std::string> sentTo;
    StudioSendActions actions;
    actions.send = [&sentTo](const SpotTarget& target) { sentTo.push_back(target.id); };
    int matched = 0;
    actions.matchComp = [&matched] { ++matched; };

    const StudioMenuModel menu = studioSendMenu("after-effects", false, actions);
    EXPECT_EQ(sendMenuTitles(menu), (std::vector<std::string>{"Drop to After Effects", "—", "Match After Effects Comp",
                                                      "Keep Matched to the Comp", "Edit Selected After Effects Layer"}));
    EXPECT_EQ(menu[0].key, "Ctrl+Return");
    EXPECT_EQ(menu[0].tip, kStudioDropTip);
    EXPECT_EQ(menu[2].tip, kStudioMatchCompTip);
    EXPECT_EQ(menu[3].state, StudioMenuEntry::State::off);
    EXPECT_EQ(menu[4].tip, kStudioEditLayerTip);
    // Entry 1 is the separator, so the comp action sits at index 2. One id in sentTo and a count
    // of 1 show that neither entry also fires the other's callback.
    menu[0].run();
    menu[2].run();
    EXPECT_EQ(sentTo, (std::vector<std::string>{"after-effects"}));
    EXPECT_EQ(matched, 1);

    // Another current target: no item shows the key; the stored follow choice shows as a check.
    const StudioMenuModel other = studioSendMenu("premiere", true, actions);
    EXPECT_TRUE(other[0].key.empty());
    EXPECT_EQ(other[3].state, StudioMenuEntry::State::on);
    // The last model is built with Premiere as the current target, so being current must not bring
    // it into the titles.
    for (const StudioMenuModel& each : {menu, other, studioDropItems("premiere", actions.send)}) {
        for (const StudioMenuEntry& entry : each) {
            EXPECT_EQ(entry.title.find("Premiere"), std::string::npos);
        }
    }
}

TEST(StudioSendMenu, theExportMenuPutsTheDropsBetweenTheExportsAndTheProjects) {
    StudioExportActions actions;
    // The send callback is left empty because this test reads the entries and runs none.
    actions.sends = studioDropItems("after-effects", {});
    const StudioMenuModel menu = studioExportMenu({}, actions);
    EXPECT_EQ(sendMenuTitles(menu), (std::vector<std::string>{"Export This Sound…", "Export Variations…", "Export as Project…",
                                                      "—", "Drop to After Effects", "—", "Add to Project"}));
    EXPECT_EQ(menu[4].key, "Ctrl+Return");
    // Without projects, Add to Project holds only "New Project…", without a separator.
    EXPECT_EQ(sendMenuTitles(menu.back().submenu), (std::vector<std::string>{"New Project…"}));
}

TEST(StudioSendMenu, theShortcutListHasItsTwentyOneRowsInOrderInThisDesktopsWords) {
    const auto& rows = studioShortcutRows();
    // ASSERT stops here on a wrong count, since the indexing below would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front(), (std::pair<std::string, std::string>{"Space", "Play or stop"}));
    EXPECT_EQ(rows[4].first, "Ctrl+Return");
    EXPECT_EQ(rows[17], (std::pair<std::string, std::string>{"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"}));
    EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"Esc", "Stop"}));
    for (const auto& [keys, meaning] : rows) {
        // These are the Mac's Command and Option signs; key names here must be spelled out, as in
        // Ctrl+Z.
        EXPECT_EQ(keys.find("\u2318"), std::string::npos) << keys;
        EXPECT_EQ(keys.find("\u2325"), std::string::npos) << keys;
        EXPECT_FALSE(meaning.empty());
    }
}

} // namespace
} // namespace zav
