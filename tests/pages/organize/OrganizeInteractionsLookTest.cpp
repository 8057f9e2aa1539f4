// The board's interactions as a person sees them, light on the left and dark on the right, written beside
// the test program as organize-interactions.png: a column highlighted as a drop's target with the
// scroller caught mid-bump, the pool menu over a resting scroller, the sound actions, the "Edit pool"
// dialog and the Auto-organize question.
#include "OrganizeLookFixture.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "design/SystemAccessibility.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/OrganizePoolSuggestions.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Makes the five pictures of one palette mode. Three are pushed directly by scenes(); the two
// dialogs arrive through the present hook, which draws each alert and answers with its cancel
// button.
class OrganizeInteractionsLook : public OrganizeLookFixture {
protected:
    // The window with `alert` shown as its in-window dialog.
    QImage withDialog(const NativeAlert& alert) {
        NativeInlineDialog dialog(alert, *window, nullptr);
        dialog.open();
        const QImage image = frame(600);
        dialog.finish(alert.cancelIndex());
        test::runPostedEvents();
        // Each picture grabs the whole window, so a dropdown surface still open under it would
        // show up in the next scene.
        for (auto* surface : window->findChildren<NativeDropdownSurface*>()) {
            surface->hide();
        }
        return image;
    }

    // The argument is evaluated before the body runs: frame(600) grabs the open menu first, and
    // only then is the menu dismissed and its animation given time to end.
    QImage withMenuClosed(QImage image) {
        NativeCommandMenu::dismissCurrent(false);
        test::runPostedEvents();
        test::advanceAnimations(600);
        return image;
    }

    std::vector<QImage> scenes() {
        std::vector<QImage> shown;
        // The page goes before the window because show() made the page's view a child of that
        // window; TearDown keeps the same order.
        page.reset();
        window.reset();
        // makePage() sets no present hook, so the page is built here with its own hooks.
        NativeOrganizeController::Hooks hooks;
        hooks.promptForText = [](const QString&) { return std::optional<QString>(); };
        hooks.findNewPools = [] {};
        hooks.present = [this, &shown](const NativeAlert& alert) {
            shown.push_back(withDialog(alert));
            return alertResponse(alert.cancelIndex());
        };
        page = std::make_unique<NativeOrganizeController>(*model, queue, std::move(hooks));
        // show() adds 56 for the header, which makes the window 1180 by 520.
        show(1180, 464);
        test::advanceAnimations(900);
        settle();
        NativeOrganizeScrollIndicator& scroller = *page->scrollIndicator();
        scroller.reduceMotion = [] { return true; };
        auto& board = page->currentArrangement();
        EXPECT_GT(board.boards.size(), 4U);
        NativePoolColumn& first = *board.boards.front();
        NativePoolColumn& second = *board.boards[1];

        // 1. A drop target, with the scroller caught while the board moves.
        second.setDropTargeted(true);
        // The position changes from 300 to 420 between the two calls, so the scroller sees
        // movement and not just a first placement.
        scroller.showPosition(true, 300, 1000, 10);
        scroller.showPosition(true, 420, 1000, 10.1);
        shown.push_back(frame(600));
        second.setDropTargeted(false);

        // 2. The pool menu over the scroller at rest.
        queue.advance(0.5);
        // Confirms that the scroller has faded after the queue advanced, so the menu picture
        // really shows it at rest.
        EXPECT_EQ(scroller.strength(), 0);
        EXPECT_TRUE(first.poolAction());
        shown.push_back(withMenuClosed(frame(600)));

        // 3. The sound actions of a right-clicked card.
        NativePoolTableView& table = *first.presentation()->table;
        // visualRect gives viewport coordinates. The event is therefore sent to the viewport, with
        // the same point mapped to the screen as its global position.
        const QPoint at = table.visualRect(table.model()->index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &event);
        shown.push_back(withMenuClosed(frame(600)));

        // 4. The edit dialog, 5. the Auto-organize question.
        first.editPool();
        PoolSuggestionServices suggestions;
        // Takes over the page's own prompt, so this question is drawn and cancelled by the same
        // hook as the edit dialog.
        suggestions.present = page->prompts().present;
        PoolProposal hums;
        hums.name = "Drones & hums";
        for (const auto& item : first.rows()) {
            hums.soundIDs.push_back(item.id);
        }
        PoolProposal hiss;
        hiss.name = "Hiss";
        hiss.soundIDs = {second.rows().front().id};
        // The activity is begun by hand under the id passed on the next line, because no search
        // for pools has started one here.
        model->activity().begin("task:look", "Finding new pools\u2026", 0);
        presentPoolSuggestions(*model, "task:look", std::vector{hums, hiss}, suggestions);
        return shown;
    }
};

TEST_F(OrganizeInteractionsLook, rendersDropTargetMenusDialogsAndTheScroller) {
    SystemAccessibility::shared().setReduceMotion(true);
    std::vector<std::string> paths;
    for (const char* folder : {"Rain", "Wind", "Doors", "Steps", "Impacts", "Whooshes", "Hums", "Birds"}) {
        for (int sound = 0; sound < 4; ++sound) {
            paths.push_back(std::string(folder) + "/" + folder + " take " + std::to_string(sound) + ".wav");
        }
    }
    setLibrary(paths);
    std::vector<std::vector<QImage>> columns;
    for (const auto palette : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(palette);
        NativePalette::repaintAllWindows();
        columns.push_back(scenes());
        // The sheet has room for exactly five rows. A dialog that never reached the present hook
        // would leave a picture out and stop the test here.
        ASSERT_EQ(columns.back().size(), 5U);
    }
    const QSize size = columns.front().front().size();
    // Leaves 20 of grey around each picture. For pictures of 1180 by 520 the sheet is 2420 by
    // 2720, and the last one, side 1 and scene 4, starts at 1220, 2180 and ends 20 short of both
    // edges.
    QImage sheet(2 * size.width() + 60, 5 * (size.height() + 20) + 20, QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    for (std::size_t side = 0; side < columns.size(); ++side) {
        for (std::size_t scene = 0; scene < columns[side].size(); ++scene) {
            painter.drawImage(QPoint(20 + static_cast<int>(side) * (size.width() + 20),
                                     20 + static_cast<int>(scene) * (size.height() + 20)),
                              columns[side][scene]);
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral("organize-interactions.png")));
}

} // namespace
} // namespace zav::testing
