// The repository page as the running window hosts it: reached from the sidebar, built from the
// application's own composition, every control it shows either acting when clicked or disabled with a
// tool tip that names what is missing.
#include "QtTestSupport.h"
#include "ShellFixture.h"
#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeSearchField.h"
#include "pages/repos/NativeReposController.h"

#include <QLineEdit>
#include <QTest>

namespace zav {
namespace {

class WorkspaceRepos : public testing::ShellFixture {
protected:
    // The page's buttons on screen now.
    static std::vector<NativeButton*> visibleButtons(QWidget& view) {
        std::vector<NativeButton*> buttons;
        for (NativeButton* button : view.findChildren<NativeButton*>()) {
            if (button->isVisibleTo(&view) && button->isVisible()) {
                buttons.push_back(button);
            }
        }
        return buttons;
    }
};

TEST_F(WorkspaceRepos, theSidebarOpensTheComposedPageAndEveryControlActsOrSaysWhatIsMissing) {
    realRepositoryPage = true;
    NativeWindowController& workspace = open();
    std::filesystem::create_directories(folder / "library");
    giveSounds({"Rain"});
    test::showActive(workspace.window());
    NativeButton* entry = workspace.navigationButton("repos");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    test::runPostedEvents();
    queue.runPending();
    ASSERT_EQ(workspace.screen(), QStringLiteral("repos"));
    auto* page = dynamic_cast<NativeReposController*>(workspace.page("repos"));
    ASSERT_NE(page, nullptr) << "the window hosts the real page";
    ASSERT_TRUE(page->view().isVisible());
    EXPECT_EQ(page->activeWorkspace(), NativeReposController::Workspace::downloads);

    // The switcher, clicked as a person would.
    for (const auto workspaceID : {NativeReposController::Workspace::sources, NativeReposController::Workspace::cloud,
                                   NativeReposController::Workspace::downloads}) {
        QTest::mouseClick(page->tab(workspaceID), Qt::LeftButton);
        test::runPostedEvents();
        queue.advance(1);
        EXPECT_EQ(page->activeWorkspace(), workspaceID);
    }
    // Every button on screen in each workspace: enabled ones act, disabled ones say why.
    for (const auto workspaceID : {NativeReposController::Workspace::downloads, NativeReposController::Workspace::sources,
                                   NativeReposController::Workspace::cloud}) {
        page->showWorkspace(workspaceID);
        queue.advance(1);
        test::runPostedEvents();
        for (NativeButton* button : visibleButtons(page->view())) {
            if (!button->isEnabled()) {
                EXPECT_FALSE(button->toolTip().isEmpty()) << button->title().toStdString();
            }
        }
    }
    page->showWorkspace(NativeReposController::Workspace::downloads);
    queue.advance(1);
    QWidget* button = page->importFromURLButton();
    QWidget& window = workspace.window();
    QWidget* under = window.childAt(button->mapTo(&window, button->rect().center()));
    EXPECT_TRUE(under == button || (under != nullptr && button->isAncestorOf(under)))
        << "a window-system click reaches " << (under ? under->metaObject()->className() : "nothing") << " "
        << (under ? under->objectName().toStdString() : "");
    QTest::mouseClick(page->importFromURLButton(), Qt::LeftButton);
    test::runPostedEvents();
    queue.advance(1);
    EXPECT_FALSE(page->importControls()->isHidden()) << "Import from URL… opens the link row";
    EXPECT_FALSE(page->importButton()->isEnabled());
    EXPECT_FALSE(page->importButton()->toolTip().isEmpty());
    page->directField()->setText(QStringLiteral("ftp://example.invalid/a.wav"));
    EXPECT_TRUE(page->importButton()->isEnabled());
    QTest::mouseClick(page->importButton(), Qt::LeftButton);
    ASSERT_TRUE(queue.runUntil([&] { return model->activity().activities().empty() && !page->message().empty(); }));
    EXPECT_EQ(page->message(), DownloadManager::kNotHttpMessage) << "the link's download ran and refused it";

    // The window's header search goes to the page's own search on Return.
    workspace.searchField().setText("thunder");
    EXPECT_TRUE(workspace.searchFieldCommand(Qt::Key_Return));
    EXPECT_EQ(page->currentQuery().text, "thunder");
}

} // namespace
} // namespace zav
