// The Projects page in the application's own composition: reached from the window, filtered by the
// window's search field, opened from the sidebar's project rows, and driven with real clicks.
#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "controls/NativeButton.h"
#include "controls/NativeLabel.h"
#include "controls/NativeSearchField.h"
#include "pages/projects/NativeProjectCard.h"
#include "pages/projects/NativeProjectsController.h"

#include <QTest>

namespace zav {
namespace {

using testing::ShellFixture;

class WorkspaceProjects : public ShellFixture {
protected:
    // The window over the composed services with the real Projects page.
    NativeWindowController& openWithProjectsPage() {
        services = makeServices();
        // The page factory exactly as the application composes it.
        services.pages.projects =
            makeApplicationServices(queue, std::make_unique<NativeSystemNotifications>(
                                               std::make_unique<testing::FakeNotificationSink>(), true))
                .pages.projects;
        model = NativeLibraryModel::make(queue, services.model, folder);
        controller = std::make_unique<NativeWindowController>(model, queue, services.pages, windowOptions());
        return *controller;
    }
};

TEST_F(WorkspaceProjects, theWindowReachesTheProjectsPageAndItsProjects) {
    NativeWindowController& workspace = openWithProjectsPage();
    NativeProjectStore& store = model->projects();
    const std::string trailer = store.createProject("Trailer");
    store.createProject("Podcast");
    auto* page = dynamic_cast<NativeProjectsController*>(workspace.page("projects"));
    ASSERT_NE(page, nullptr);

    workspace.showScreen("projects");
    test::showActive(workspace.window());
    test::runPostedEvents();
    EXPECT_EQ(page->cards().size(), 2u);
    QTest::keyClicks(&workspace.searchField(), "trail");
    // The window refreshes its page once typing pauses.
    queue.advance(1.0);
    queue.runPending();
    test::runPostedEvents();
    ASSERT_EQ(page->cards().size(), 1u);
    EXPECT_EQ(page->cards()[0]->summary().name, "Trailer");

    // A real click on the card opens the project; the back button returns to the overview.
    NativeProjectCard* card = page->cards()[0];
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(page->selectedID(), QString::fromStdString(trailer));
    EXPECT_TRUE(page->workspace()->isVisible());
    QTest::mouseClick(page->backButton(), Qt::LeftButton, {}, page->backButton()->rect().center());
    EXPECT_FALSE(page->selectedID());

    // The sidebar's project rows open the project on the Projects screen.
    workspace.showScreen("explorer");
    workspace.openProjectPage(QVariant(QString::fromStdString(trailer)));
    EXPECT_EQ(workspace.screen(), "projects");
    EXPECT_EQ(page->selectedID(), QString::fromStdString(trailer));
    EXPECT_EQ(page->heading()->text(), "Trailer");

    // The work toggle acts through the real store, and the window's refresh follows.
    QTest::mouseClick(page->workButton(), Qt::LeftButton, {}, page->workButton()->rect().center());
    EXPECT_EQ(store.workingProjectID(), trailer);
    EXPECT_EQ(page->workButton()->title(), "Current project");
}

} // namespace
} // namespace zav
