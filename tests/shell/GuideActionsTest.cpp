/*
 * Checks that the button of a help entry, known by its title, leads to the right screen or action.
 * performGuideAction gets the title as plain text, and the result shows in the controller's
 * screen, the model's filter and loop, or the fixture's counters. Further tests tie the guide
 * bar's segments to the two help screens and compare the shipped help catalog with the titles that
 * GuideActions handles.
 */
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "platform/BundleInfo.h"
#include "settings/HelpCatalog.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace zav {
namespace {

using testing::ShellLifeFixture;

class GuideActionsTest : public ShellLifeFixture {
protected:
    // The stored setup version and the studio setting are in place before the window opens.
    WorkspaceLife& openGuide() {
        return openLife({{"native:setup-version", 2}, {"native:studio-beta-enabled", true}});
    }
};

// Titles are matched exactly, case included: "Search" opens the explorer, while "search" is
// unknown and, like "Something new", falls back to the projects screen.
TEST_F(GuideActionsTest, titlesShowTheirScreensExactly) {
    struct Case {
        const char* title;
        const char* screen;
    };
    for (const Case& c : {
             Case{"Search", "explorer"},
             Case{"Region trim", "explorer"},
             Case{"Pools", "organize"},
             Case{"Pools, as a board", "organize"},
             Case{"Color a pool", "organize"},
             Case{"Color a category", "organize"},
             Case{"Background activity", "activity"},
             Case{"Appearance", "settings"},
             Case{"Open at login", "settings"},
             Case{"Finish sounds", "settings"},
             Case{"Open Settings", "settings"},
             Case{"Inbox", "repos"},
             Case{"Cloud folder", "repos"},
             Case{"New project", "projects"},
             Case{"Import", "projects"},
             Case{"Share", "projects"},
             Case{"Details", "projects"},
             Case{"Check", "projects"},
             Case{"Add sounds", "projects"},
             Case{"Search inside projects", "projects"},
             Case{"The project list", "projects"},
             Case{"Search Freesound", "projects"},
             Case{"search", "projects"},
             Case{"Something new", "projects"},
         }) {
        WorkspaceLife& life = openGuide();
        // The guide is not among the expected screens, so a title that does nothing cannot pass.
        controller->showScreen("guide");
        life.guide.performGuideAction(QString::fromUtf8(c.title));
        EXPECT_EQ(controller->screen(), c.screen) << c.title;
        // Each title gets a fresh workspace, so a filter or screen left by one cannot help the
        // next.
        closeLife();
    }
}

TEST_F(GuideActionsTest, filtersSendingAndTheVoicePage) {
    WorkspaceLife& life = openGuide();
    controller->showScreen("howto");
    // This title has no action in this build, so the screen must stay as it was.
    life.guide.performGuideAction("The AI voice page");
    EXPECT_EQ(controller->screen(), "howto");
    life.guide.performGuideAction("Favorites");
    EXPECT_EQ(model->filter(), "favorites");
    EXPECT_EQ(controller->screen(), "explorer");
    life.guide.performGuideAction("Recent");
    EXPECT_EQ(model->filter(), "recent");
}

// Builds the life by hand instead of through openGuide, because the prompt hook has to be in the
// environment before WorkspaceLife is constructed from it.
TEST_F(GuideActionsTest, addToProjectAsksTheProjectStoreAndKeepsTheScreen) {
    int asked = 0;
    open({{"native:setup-version", 2}});
    environment = makeEnvironment();
    environment.guide.promptAddToProject = [&] { ++asked; };
    life = std::make_unique<WorkspaceLife>(*controller, environment);
    controller->showScreen("organize");
    life->guide.performGuideAction("Add to project");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(controller->screen(), "organize");
}

TEST_F(GuideActionsTest, loopTwiceRestoresItAndStoresIt) {
    WorkspaceLife& life = openGuide();
    // Read instead of assumed, so the test holds whichever way loop starts.
    const bool start = model->loop();
    life.guide.performGuideAction("Loop");
    EXPECT_EQ(model->loop(), !start);
    // The stored value must follow on both presses, not just the one in memory.
    EXPECT_EQ(model->state()["native:loop"], !start);
    life.guide.performGuideAction("Loop");
    EXPECT_EQ(model->loop(), start);
    EXPECT_EQ(model->state()["native:loop"], start);
}

TEST_F(GuideActionsTest, quickSearchAndRepositoryWorkspaces) {
    WorkspaceLife& life = openGuide();
    life.guide.performGuideAction("Quick search from any app");
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->shows, 1);
    life.guide.performGuideAction("Find duplicates");
    EXPECT_EQ(duplicatesShown, 1);
}

// Works in both directions: pressing a segment changes the screen, and changing the screen moves
// the selection. Segment 0 is the guide and segment 1 the how-to page.
TEST_F(GuideActionsTest, theGuideBarAndTheHelpScreensFollowEachOther) {
    WorkspaceLife& life = openGuide();
    (void)life;
    controller->showScreen("guide");
    controller->guideBar().segmentPressed(1);
    EXPECT_EQ(controller->screen(), "howto");
    controller->guideBar().segmentPressed(0);
    EXPECT_EQ(controller->screen(), "guide");
    // Leaves the help screens first, so that coming back has to set the segment again.
    controller->showScreen("explorer");
    controller->showScreen("guide");
    EXPECT_EQ(controller->guideBar().selectedSegment(), 0);
    controller->showScreen("howto");
    EXPECT_EQ(controller->guideBar().selectedSegment(), 1);
}

// Every action button the shipped how-to page offers has an action of the window's own.
TEST(GuideActionsCatalogue, everyActionableFeatureHasAHandler) {
    std::ifstream file(resourcesFolder() / "catalog.json");
    const auto catalog = nlohmann::json::parse(file);
    int actionable = 0;
    for (const NativeHelpFeature& feature : helpFeatures(catalog)) {
        // Entries in the "keys" group are left out, so they need no handler here.
        if (feature.actionable && feature.group != "keys") {
            ++actionable;
            EXPECT_TRUE(GuideActions::handles(QString::fromStdString(feature.name))) << feature.name;
        }
    }
    // Guards against an empty pass: if the catalog lost its entries or the filter matched nothing,
    // the loop would check nothing and still succeed.
    EXPECT_GE(actionable, 30);
    EXPECT_FALSE(GuideActions::handles(QStringLiteral("The AI voice page"))) << "it does nothing in this build";
}

} // namespace
} // namespace zav
