/*
 * Checks the workspace tabs from the stored JSON to the visible strip. The first tests cover the
 * pure functions that read elements, clamp the active index and number equal titles; the fixture
 * tests then drive the controller and compare three things that must agree: its tab list, the
 * strip's titles and the state written to the model. A tab learns of a filter or query change only
 * when refreshCurrentScreen records it, so the tests select a tab, change the model or the search
 * field, and refresh, in that order.
 */
#include "shell/WorkspaceTabs.h"
#include "ChromeFixture.h"
#include "QtTestSupport.h"
#include "controls/text/NativeSearchField.h"

namespace zav {
namespace {

using testing::ChromeFixture;
using json = nlohmann::json;

TEST(WorkspaceTabValues, storedElementsReadBackOrAreSkipped) {
    struct Case {
        json element;
        std::optional<NativeWorkspaceTab> tab;
    };
    // An element is taken whole or not at all: one field of the wrong type rejects the tab. The
    // stored name "functions" is read as the "guide" screen, and a query is kept only for the
    // Explorer.
    const Case cases[] = {
        {{{"screen", "explorer"}, {"filter", "pool:misc"}, {"query", "door"}},
         NativeWorkspaceTab{"explorer", "pool:misc", "door"}},
        {{{"screen", "functions"}}, NativeWorkspaceTab{"guide", "all", ""}},
        {{{"screen", "organize"}, {"query", "kept nowhere"}}, NativeWorkspaceTab{"organize", "all", ""}},
        {{{"filter", "all"}}, std::nullopt},                          // no screen
        {{{"screen", 3}}, std::nullopt},                              // not text
        {{{"screen", "explorer"}, {"query", nullptr}}, std::nullopt}, // not all text
        {json::array({"explorer"}), std::nullopt},
        {"explorer", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativeWorkspaceTab::fromStored(c.element), c.tab) << c.element.dump();
    }
    // An empty query is left out when writing, so stored tabs without one have two keys and not
    // three.
    EXPECT_EQ(NativeWorkspaceTab({"explorer", "all", ""}).stored(),
              json({{"screen", "explorer"}, {"filter", "all"}}));
    EXPECT_EQ(NativeWorkspaceTab({"explorer", "tag:x", "q"}).stored(),
              json({{"screen", "explorer"}, {"filter", "tag:x"}, {"query", "q"}}));

    const json notArray = {{"screen", "explorer"}};
    EXPECT_TRUE(tabsFromStored(&notArray).empty());
    // The 5 is skipped by itself; the elements on both sides of it survive.
    const json mixed = json::array({{{"screen", "repos"}}, 5, {{"screen", "projects"}}});
    EXPECT_EQ(tabsFromStored(&mixed).size(), 2u);
}

TEST(WorkspaceTabValues, activeIndexAndMovesAndTitles) {
    // With three tabs, the index is clamped to 0..2, so 7 gives 2 and -2 gives 0. The text "1" is
    // not converted and counts as 0, as does a missing value. The largest unsigned number would
    // turn into -1 if read as signed and wrongly give 0 in place of 2.
    const json seven = 7, minus = -2, text = "1", huge = 1000000000, unsignedHuge = 18446744073709551615ull;
    EXPECT_EQ(activeTabFromStored(&seven, 3), 2);
    EXPECT_EQ(activeTabFromStored(&minus, 3), 0);
    EXPECT_EQ(activeTabFromStored(&text, 3), 0);
    EXPECT_EQ(activeTabFromStored(&huge, 3), 2);
    EXPECT_EQ(activeTabFromStored(&unsignedHuge, 3), 2);
    EXPECT_EQ(activeTabFromStored(nullptr, 3), 0);

    // Moving the active tab from 0 to 3 keeps it active at 3; moving 3 to 0 while 1 is active gives 2.
    EXPECT_EQ(activeTabAfterMove(0, 5, 0, 3), 3);
    EXPECT_EQ(activeTabAfterMove(1, 5, 3, 0), 2);
    // The arguments are the active index, the number of tabs, and the places moved from and to.
    // Taking a tab from the left of the active one to its right shifts the active one down, 3 to
    // 2; a move that stays wholly on the left changes nothing.
    EXPECT_EQ(activeTabAfterMove(3, 5, 1, 4), 2);
    EXPECT_EQ(activeTabAfterMove(3, 5, 0, 1), 3);

    // The first of several equal titles stays bare and the later ones count from 2; a title that
    // occurs once gets no number.
    EXPECT_EQ(uniqueTabTitles({"All sounds", "Organize", "All sounds", "All sounds"}),
              QStringList({"All sounds", "Organize", "All sounds 2", "All sounds 3"}));
}

// Reads back what the model has stored, as opposed to what the controller holds in memory. A key
// never written reads as JSON null.
class WorkspaceTabs : public ChromeFixture {
protected:
    json storedTabs() const { return model->state().value("native:tabs", json()); }
    json storedActive() const { return model->state().value("native:active-tab", json()); }
    QStringList stripTitles() const {
        QStringList titles;
        for (const auto& item : controller->tabStrip().items()) {
            titles << item.title;
        }
        return titles;
    }
};

TEST_F(WorkspaceTabs, aFirstLaunchOrTabsWithoutPagesGiveTheDefaultTab) {
    // Three ways to end up without a usable tab: no state at all, a list whose screens do not
    // exist, and values of the wrong type. Each round closes the workspace so that the next one
    // starts from its own state.
    for (const json& state :
         {json(nullptr),
          json({{"native:tabs", json::array({{{"screen", "voice"}}, {{"screen", "nowhere"}}})}}),
          json({{"native:tabs", "not a list"}, {"native:active-tab", "x"}})}) {
        openChrome(state);
        ASSERT_EQ(controller->tabs().size(), 1u) << state.dump();
        EXPECT_EQ(controller->tabs()[0], NativeWorkspaceTab::defaultTab());
        EXPECT_EQ(controller->activeTab(), 0);
        EXPECT_EQ(controller->screen(), QStringLiteral("explorer"));
        EXPECT_EQ(stripTitles(), QStringList({"All sounds"}));
        closeWorkspace();
    }
}

TEST_F(WorkspaceTabs, restoreKeepsSurvivingTabsClampsTheIndexAndBringsTheQueryBack) {
    // "voice" is no page and drops out, which leaves four of five tabs. The index 7 is then
    // clamped against those four, giving 3, the settings tab; the Explorer tab moves from place 3
    // to 2.
    openChrome(
        {{"native:tabs", json::array({{{"screen", "organize"}, {"query", "dropped"}},
                                      {{"screen", "voice"}},
                                      {{"screen", "functions"}},
                                      {{"screen", "explorer"}, {"filter", "favorites"}, {"query", "rain"}},
                                      {{"screen", "settings"}}})},
         {"native:active-tab", 7}});
    ASSERT_EQ(controller->tabs().size(), 4u);
    EXPECT_EQ(controller->tabs()[0], (NativeWorkspaceTab{"organize", "all", ""}));
    EXPECT_EQ(controller->tabs()[1], (NativeWorkspaceTab{"guide", "all", ""}));
    EXPECT_EQ(controller->activeTab(), 3);
    EXPECT_EQ(controller->screen(), QStringLiteral("settings"));
    // The Explorer tab's query comes back when it becomes active.
    controller->selectTab(2);
    EXPECT_EQ(controller->screen(), QStringLiteral("explorer"));
    EXPECT_EQ(controller->searchField().text(), QStringLiteral("rain"));
    EXPECT_EQ(model->filter(), "favorites");
    EXPECT_EQ(stripTitles()[2], QStringLiteral("Favorites · rain"));
}

TEST_F(WorkspaceTabs, newCloseAndRemoveKeepTheListNeverEmptyAndWriteIt) {
    openChrome();
    controller->closeTab(0); // the only tab cannot close
    EXPECT_EQ(controller->tabs().size(), 1u);
    EXPECT_FALSE(controller->tabStrip().buttons()[0]->closable);
    for (int i = 0; i < 4; ++i) {
        controller->newTab();
    }
    ASSERT_EQ(controller->tabs().size(), 5u);
    // A new tab becomes the active one, so four additions end at index 4.
    EXPECT_EQ(controller->activeTab(), 4);
    EXPECT_EQ(stripTitles(),
              QStringList({"All sounds", "All sounds 2", "All sounds 3", "All sounds 4", "All sounds 5"}));
    // Give each tab its own place to tell them apart.
    const char* places[] = {"recent", "favorites", "selected", "tag:a", "tag:b"};
    for (int i = 0; i < 5; ++i) {
        controller->selectTab(i);
        model->setFilter(places[i]);
        controller->refreshCurrentScreen();
    }
    // The tabs now hold recent, favorites, selected, tag:a and tag:b. Closing index 2 moves tag:a
    // into that place, so the index stays the same while the tab behind it changes, and the
    // model's filter has to follow.
    controller->selectTab(2);
    controller->closeTab(2); // the middle, active one: its right neighbour becomes active
    ASSERT_EQ(controller->tabs().size(), 4u);
    EXPECT_EQ(controller->activeTab(), 2);
    EXPECT_EQ(controller->tabs()[2].filter, QStringLiteral("tag:a"));
    EXPECT_EQ(model->filter(), "tag:a");
    EXPECT_EQ(storedTabs().size(), 4u);
    EXPECT_EQ(storedActive(), 2);
    controller->selectTab(3);
    controller->closeTab(3); // the active last one: its left neighbour
    EXPECT_EQ(controller->activeTab(), 2);
    EXPECT_EQ(controller->tabs()[2].filter, QStringLiteral("tag:a"));
    // Indices outside the list are ignored, so the count stays at 3.
    controller->closeTab(9);
    controller->removeTab(-1);
    EXPECT_EQ(controller->tabs().size(), 3u);
}

TEST_F(WorkspaceTabs, movingKeepsTheActiveTabAndWritesBothKeys) {
    openChrome();
    controller->newTab();
    controller->newTab();
    controller->newTab();
    for (int i = 0; i < 4; ++i) {
        controller->selectTab(i);
        model->setFilter(i == 0 ? "recent" : "tag:" + std::to_string(i));
        controller->refreshCurrentScreen();
    }
    // The order goes from recent, 1, 2, 3 to 1, 2, 3, recent. With tag:2 then active at index 1,
    // moving recent back to the front pushes it to index 2.
    controller->selectTab(0);
    controller->moveTab(0, 3);
    EXPECT_EQ(controller->activeTab(), 3);
    EXPECT_EQ(controller->tabs()[3].filter, QStringLiteral("recent"));
    EXPECT_EQ(storedActive(), 3);
    controller->selectTab(1);
    // Taken as a copy, because the move shifts the list and a reference could then show another
    // tab.
    const NativeWorkspaceTab active = controller->tabs()[1];
    controller->moveTab(3, 0);
    EXPECT_EQ(controller->activeTab(), 2);
    EXPECT_EQ(controller->tabs()[2], active);
    EXPECT_EQ(storedTabs()[0]["filter"], "recent");
    // Out of range or in place: nothing.
    const json before = storedTabs();
    controller->moveTab(1, 1);
    controller->moveTab(-1, 2);
    // With four tabs, the last valid target is 3, so 4 is already out of range.
    controller->moveTab(0, 4);
    EXPECT_EQ(storedTabs(), before);
}

TEST_F(WorkspaceTabs, navigationIsRecordedAndWrittenOnlyOnChange) {
    openChrome();
    controller->showScreen(QStringLiteral("organize"));
    EXPECT_EQ(controller->tabs()[0].screen, QStringLiteral("organize"));
    EXPECT_EQ(storedTabs(), json::array({{{"screen", "organize"}, {"filter", "all"}}}));
    // The revision counts writes, so it catches a refresh that stores the same value again, which
    // comparing the stored tabs could not.
    const auto writes = model->stateWriteRevision();
    controller->refreshCurrentScreen();
    controller->refreshCurrentScreen();
    EXPECT_EQ(model->stateWriteRevision(), writes);
    // The text typed on the Organize screen is not kept by the tab.
    controller->searchField().setText(QStringLiteral("typed"));
    controller->refreshCurrentScreen();
    EXPECT_EQ(controller->tabs()[0].query, QString());
    controller->showScreen(QStringLiteral("explorer"));
    controller->searchField().setText(QStringLiteral("door"));
    controller->refreshCurrentScreen();
    EXPECT_EQ(storedTabs()[0]["query"], "door");
}

TEST_F(WorkspaceTabs, ctrlNavigationCopiesTheActiveTabFirst) {
    openChrome();
    controller->newTab();
    controller->newTab();
    controller->selectTab(1);
    model->setFilter("recent");
    controller->refreshCurrentScreen();
    controller->navigate(QStringLiteral("organize"), true);
    ASSERT_EQ(controller->tabs().size(), 4u);
    // The copy is placed at 2, right after the original, and it is the copy that goes to Organize.
    // Tab 1 keeps its screen and filter.
    EXPECT_EQ(controller->activeTab(), 2);
    EXPECT_EQ(controller->tabs()[1], (NativeWorkspaceTab{"explorer", "recent", ""}));
    EXPECT_EQ(controller->tabs()[2].screen, QStringLiteral("organize"));
    // Without Ctrl nothing is copied.
    controller->navigate(QStringLiteral("projects"), false);
    EXPECT_EQ(controller->tabs().size(), 4u);
}

TEST_F(WorkspaceTabs, switchingStudioOffRemovesItsTabsAndKeepsTheActiveOne) {
    openChrome({{"native:setup-version", 2},
                {"native:tabs",
                 json::array({{{"screen", "studio"}}, {{"screen", "settings"}}, {{"screen", "explorer"}}})},
                {"native:active-tab", 1}});
    ASSERT_EQ(controller->tabs().size(), 3u);
    // The setting is changed before the controller is told. The Studio tab in front of the active
    // one disappears, so the active index must drop from 1 to 0 to stay on settings.
    model->setStateValue("native:studio-beta-enabled", false);
    controller->studioAvailabilityChanged(false);
    ASSERT_EQ(controller->tabs().size(), 2u);
    EXPECT_EQ(controller->tabs()[0].screen, QStringLiteral("settings"));
    EXPECT_EQ(controller->tabs()[1].screen, QStringLiteral("explorer"));
    EXPECT_EQ(controller->activeTab(), 0);
    EXPECT_EQ(controller->screen(), QStringLiteral("settings"));
    EXPECT_EQ(storedTabs().size(), 2u);
}

TEST_F(WorkspaceTabs, onlyStudioTabsLeaveTheDefaultTabAndAStudioTabWhileOffShowsTheExplorer) {
    openChrome({{"native:setup-version", 2},
                {"native:tabs", json::array({{{"screen", "studio"}}, {{"screen", "studio"}}})},
                {"native:active-tab", 1}});
    ASSERT_EQ(controller->tabs().size(), 2u);
    EXPECT_EQ(controller->screen(), QStringLiteral("studio"));
    model->setStateValue("native:studio-beta-enabled", false);
    controller->studioAvailabilityChanged(false);
    // With every tab removed, the default tab steps in, as the list may never be empty.
    ASSERT_EQ(controller->tabs().size(), 1u);
    EXPECT_EQ(controller->tabs()[0], NativeWorkspaceTab::defaultTab());
    closeWorkspace();

    // Restoring while Studio is off replaces only the screen: the tab stays, and its filter
    // "recent" carries over to the Explorer.
    openChrome({{"native:studio-beta-enabled", false},
                {"native:tabs", json::array({{{"screen", "studio"}, {"filter", "recent"}}})}});
    EXPECT_EQ(controller->screen(), QStringLiteral("explorer"));
    EXPECT_EQ(controller->tabs()[0], (NativeWorkspaceTab{"explorer", "recent", ""}));
}

} // namespace
} // namespace zav
