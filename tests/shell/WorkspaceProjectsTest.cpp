// The Projects page in the application's own composition: reached from the window, filtered by the
// window's search field, opened from the sidebar's project rows, and driven with real clicks.
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "pages/projects/NativeProjectCard.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "pages/projects/NativeProjectDetailsForm.h"
#include "pages/projects/NativeProjectsController.h"

#include <QLineEdit>
#include <QMenu>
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

TEST_F(WorkspaceProjects, theProjectCommandsActThroughTheWindowsPrompts) {
    testing::ScriptedPrompts prompts;
    NativeWindowController& workspace = openWithProjectsPage();
    auto* page = dynamic_cast<NativeProjectsController*>(workspace.page("projects"));
    ASSERT_NE(page, nullptr);
    workspace.showScreen("projects");
    test::showActive(workspace.window());
    test::runPostedEvents();
    const auto click = [](QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        test::runPostedEvents();
    };

    // "New project…" asks for the name and opens the new project.
    prompts.answers.push_back([](const NativeAlert& alert) {
        if (auto* field = qobject_cast<QLineEdit*>(alert.accessory.data())) {
            field->setText(QStringLiteral("Trailer"));
        }
        return alertResponse(0);
    });
    click(page->newProjectButton());
    ASSERT_TRUE(page->selectedID());
    const std::string id = page->selectedID()->toStdString();
    EXPECT_EQ(model->projects().projectName(id), "Trailer");
    EXPECT_TRUE(page->workspace()->isVisible());

    // "Add sounds…" shows the library picker; cancelled, nothing changes.
    click(page->addSoundsButton());
    EXPECT_EQ(prompts.messages().back(), "Add sounds to this project");
    // "Add from…": files from the shell's panel (none chosen), then the paths prompt (cancelled).
    page->addFromButton()->choose(page->addFromButton()->choicesMenu().actions().at(0));
    page->addFromButton()->choose(page->addFromButton()->choicesMenu().actions().at(1));
    EXPECT_EQ(prompts.messages().back(), "Add sound paths");
    EXPECT_TRUE(page->addTasks().empty());

    // "Details…" edits the record through the form.
    prompts.answers.push_back([](const NativeAlert& alert) {
        if (auto* form = dynamic_cast<NativeProjectDetailsForm*>(alert.accessory.data())) {
            form->fields().at("author")->setText(QStringLiteral("Northlight"));
        }
        return alertResponse(0);
    });
    click(page->detailsButton());
    EXPECT_EQ((*model->projects().project(id))["author"], "Northlight");

    // The selection bar follows clicks on the table's rows.
    LibrarySnapshot::Item item;
    item.rel = "Foley/Door.wav";
    item.name = "Door";
    item.file = "Door.wav";
    item.id = NativeLibraryModel::Link::fromRelativePath(item.rel).id;
    model->projects().addCues({item}, id);
    model->projects().addCues({[&] {
                                   auto other = item;
                                   other.rel = "Foley/Step.wav";
                                   other.name = "Step";
                                   other.id = NativeLibraryModel::Link::fromRelativePath(other.rel).id;
                                   return other;
                               }()},
                              id);
    page->refresh(page->lastQuery());
    test::runPostedEvents();
    ASSERT_EQ(page->cuesTable()->model()->rowCount(), 2);
    const QRect firstRow = page->cuesTable()->visualRect(page->cuesTable()->model()->index(0, 0));
    QTest::mouseClick(page->cuesTable()->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_TRUE(page->selectionBar()->isVisible());
    EXPECT_EQ(page->selectionCount()->text(), "1 selected");
    EXPECT_FALSE(page->playSelection()->isEnabled()); // the sound is not in this library
    click(page->clearSelection());
    EXPECT_FALSE(page->selectionBar()->isVisible());
    QTest::mouseClick(page->cuesTable()->viewport(), Qt::LeftButton, {}, firstRow.center());
    click(page->removeSelection());
    ASSERT_EQ(model->projects().cueCount(id), 1);

    // "More…": copy the paths, empty the project (confirmed), delete it (confirmed).
    QMenu& more = page->moreButton()->choicesMenu();
    // Sharing asks through the window's prompts; "Cancel" starts nothing.
    ASSERT_TRUE(more.actions().at(0)->isEnabled());
    prompts.answer(alertResponse(1));
    page->moreButton()->choose(more.actions().at(0));
    EXPECT_EQ(prompts.messages().back(), "Share project");
    EXPECT_TRUE(model->activity().activities().empty());
    page->moreButton()->choose(more.actions().at(2));
    prompts.answer(alertResponse(0));
    page->moreButton()->choose(more.actions().at(4));
    EXPECT_EQ(model->projects().cueCount(id), 0);
    prompts.answer(alertResponse(0));
    page->moreButton()->choose(more.actions().at(5));
    EXPECT_EQ(model->projects().project(id), nullptr);
    EXPECT_FALSE(page->selectedID());
    EXPECT_TRUE(prompts.failures.empty());
}

} // namespace
} // namespace zav
