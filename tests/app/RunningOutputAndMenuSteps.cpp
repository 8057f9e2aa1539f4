/*
 * Drives the running program with pointer events through two sets of steps and checks the outcome
 * with GoogleTest assertions. The first starts a private sound server with two outputs, switches
 * the default from the program's settings, measures the level that reaches each output, then
 * unloads both. The second right-clicks low rows of the sound list, in a small window and in one
 * of the first size, and checks where the menu and its submenu land and how the menu scrolls. Both
 * work on the window and list of the RunningApplication they are given, and leave that window open
 * for whatever runs next. Interface changes are waited for before they are checked, since a click
 * takes effect through the event loop.
 */
#include "RunningOutputAndMenuSteps.h"

#include "PrivateSoundServer.h"
#include "QtTestSupport.h"
#include "RunningApplication.h"
#include "ScopedVariable.h"
#include "TestAudioSink.h"
#include "controls/buttons/NativePopup.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuScrollArrows.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "design/NativePalette.h"
#include "model/NativeLibraryModel.h"
#include "pages/settings/NativeSettingsController.h"
#include "shell/NativeWindowController.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace zav::app_test {
namespace {

// Takes newlines and spaces off the end only, so that a command's output can be compared with a
// plain name: "zav_room_b\n" becomes "zav_room_b". An empty text, or one of nothing but these
// characters, gives an empty text.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A view drawn in both appearances, saved beside the test program.
void saveLightAndDark(QWidget& top, const QString& name) {
    for (const NativePalette::Mode mode : {NativePalette::Mode::light, NativePalette::Mode::dark}) {
        NativePalette::setMode(mode);
        NativePalette::refreshViewTree(top);
        // Posted events and 400 ms of animation run before the grab, so that the picture shows the
        // new appearance and not a step on the way to it.
        test::runPostedEvents();
        test::advanceAnimations(400);
        top.grab().save(name + (mode == NativePalette::Mode::light ? QStringLiteral("-light.png")
                                                                   : QStringLiteral("-dark.png")));
    }
    // The mode is set for the whole program, not for `top` alone, so it goes back to following the
    // system before the next step.
    NativePalette::setMode(NativePalette::Mode::system);
    NativePalette::refreshViewTree(top);
    test::runPostedEvents();
}

// The arrow of `level`'s panel at `edge`, when it shows.
NativeMenuScrollArrow* shownArrow(const NativeCommandMenu::Level& level, NativeMenuScrollArrow::Edge edge) {
    if (!level.panel) {
        return nullptr;
    }
    for (NativeMenuScrollArrow* arrow : level.panel->findChildren<NativeMenuScrollArrow*>()) {
        // An arrow that exists but is hidden counts as not shown, so callers can wait for null to
        // learn that it has gone.
        if (arrow->edge() == edge && arrow->isVisible()) {
            return arrow;
        }
    }
    return nullptr;
}

// A right click with the real pointer at `point` of the window `top`: the press opens the menu (as the
// desktop's menus open on the press), the release follows.
void rightClick(QWidget& top, QPoint point) {
    // `point` is in the window's coordinates, so callers map list and menu positions to `top`
    // first. The move comes before the press so that the pointer is already there when the button
    // goes down.
    QTest::mouseMove(top.windowHandle(), point);
    QTest::mousePress(top.windowHandle(), Qt::RightButton, Qt::NoModifier, point);
    QTest::mouseRelease(top.windowHandle(), Qt::RightButton, Qt::NoModifier, point);
}

} // namespace

// Needs at least two listed sounds: row 0 is played on the first output and row 1 on the second.
// It ends with the Explorer showing and both outputs unloaded.
void chooseTheSystemOutputSteps(RunningApplication& running) {
    test_audio::PrivateSoundServer server(
        {"module-null-sink sink_name=zav_room_a rate=48000 sink_properties=device.description=Room-A",
         "module-null-sink sink_name=zav_room_b rate=48000 sink_properties=device.description=Room-B"});
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    // PulseAudio clients find their server through this variable. It is declared after `server`,
    // and locals are destroyed in reverse order, so it goes before the server whose address it
    // holds.
    ScopedVariable address("PULSE_SERVER", server.address());
    // The default is set before the readings are awaited, because the first preview and the
    // selected index 0 below both count on Room-A being the default.
    ASSERT_TRUE(server.setDefaultSink("zav_room_a"));
    ASSERT_TRUE(running.waitForOutputReadings());
    NativeLibraryModel& model = running.window().model();
    model.stopPlayback();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->model()->rowCount(), 2);
    // Clicks the middle of column 1 and waits for the row to become current. visualRect answers in
    // the viewport's coordinates, which is why the viewport is clicked and not the table. The
    // result is returned so that the caller can assert on it.
    const auto clickRow = [&](int row) {
        running.click(*list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
        return running.waitFor([&] { return list->currentIndex().row() == row; });
    };
    // The ASSERT_TRUE inside the lambda leaves only the lambda when it fails; the level is still
    // compared and the steps go on.
    EXPECT_GT(running.levelPlayedOn("zav_room_a", [&] { ASSERT_TRUE(clickRow(0)); }), 0.01)
        << "the first output is the default; status: " << model.status();
    model.stopPlayback();

    // Settings › Audio output, as the person opens it.
    const auto openOutputSection = [&] {
        running.settle();
        running.delegate().showSettings();
        QWidget* button = running.find(QStringLiteral("settingsSection-output"));
        EXPECT_NE(button, nullptr);
        // EXPECT_NE does not stop the lambda, so a missing button has to be kept from the
        // dereference here.
        if (button != nullptr) {
            running.click(*button);
        }
        EXPECT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("settingsSectionPage-output")) != nullptr; }));
        test::advanceAnimations(400);
    };
    openOutputSection();
    auto* settings = dynamic_cast<NativeSettingsController*>(running.window().page(QStringLiteral("settings")));
    ASSERT_NE(settings, nullptr);
    NativePopup& outputs = settings->outputPopup();
    ASSERT_TRUE(running.waitFor([&] { return outputs.isVisible(); })) << "the row shows";
    const std::vector<QString> both{QStringLiteral("Room-A"), QStringLiteral("Room-B")};
    // Titles and selection are awaited as one condition, so a box that is filled but does not yet
    // show the default does not pass. The order counts too: index 0 has to be Room-A.
    ASSERT_TRUE(running.waitFor([&] { return outputs.itemTitles() == both && outputs.indexOfSelectedItem() == 0; }))
        << outputs.itemTitles().size() << " outputs, the selected one " << outputs.indexOfSelectedItem();

    // The person opens the box and clicks the second output.
    const std::uint64_t changes = model.outputChanges();
    running.clickThroughWindow(outputs);
    ASSERT_TRUE(running.waitFor([] { return NativeChoiceMenu::current() != nullptr; }));
    NativeChoiceMenu* menu = NativeChoiceMenu::current();
    // Checked before row(1) is asked for, so that the second row is known to exist.
    ASSERT_EQ(menu->rowCount(), 2);
    test::advanceAnimations(400);
    NativeChoiceRow* second = menu->row(1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->title(), QStringLiteral("Room-B"));
    running.clickThroughWindow(*second);
    // The server itself is asked, so this holds only if the switch got beyond the program's own
    // display. A failed command counts as an empty name and the wait goes on.
    EXPECT_TRUE(running.waitFor([&] { return trimmed(server.pactl({"get-default-sink"}).value_or("")) == "zav_room_b"; }))
        << "the server's default sink is " << server.pactl({"get-default-sink"}).value_or("?");
    // The count was read before the box was opened, so a higher one means a change was noticed
    // since then.
    EXPECT_TRUE(running.waitFor([&] { return model.outputChanges() > changes; })) << "the program heard the switch";
    EXPECT_TRUE(running.waitFor([&] { return outputs.indexOfSelectedItem() == 1; })) << "the row shows the default";
    running.settle();
    // The section's page alone: a change of appearance over the whole window would make it read the
    // person's own appearance again.
    openOutputSection();
    ASSERT_NE(running.find(QStringLiteral("settingsSectionPage-output")), nullptr);
    saveLightAndDark(*running.find(QStringLiteral("settingsSectionPage-output")),
                     QStringLiteral("running-application-settings-output-choice"));

    // The next preview is heard on the chosen output, and nothing on the other.
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
    // Row 1 is used because row 0 is already current from the first preview: clickRow(0) could
    // succeed at once, without the click having done anything.
    EXPECT_GT(running.levelPlayedOn("zav_room_b", [&] { ASSERT_TRUE(clickRow(1)); }), 0.01)
        << "the next preview plays on the chosen output; status: " << model.status();
    // The action is empty, so no new preview is started for this measurement. The limit of 0.001
    // is a tenth of the 0.01 that the output in use has to exceed.
    EXPECT_LT(running.levelPlayedOn("zav_room_a", [] {}, std::chrono::seconds(4)), 0.001) << "nothing plays on the other";
    model.stopPlayback();

    // Every output unplugged: the box says there is none.
    for (const char* sink : {"zav_room_a", "zav_room_b"}) {
        // The list is read again for each sink, so the second pass no longer sees the module that
        // the first one unloaded.
        const auto modules = server.pactl({"list", "short", "modules"}).value_or("");
        for (std::size_t start = 0; start < modules.size();) {
            // find gives npos when the last line has no newline; min turns that into the end of
            // the text.
            const std::size_t end = std::min(modules.find('\n', start), modules.size());
            const std::string line = modules.substr(start, end - start);
            if (line.find(std::string("sink_name=") + sink) != std::string::npos) {
                // In the short list the module's index comes first, followed by a tab: from
                // "7\tmodule-null-sink\tsink_name=zav_room_a ..." the part "7" is passed on.
                ASSERT_TRUE(server.unloadModule(line.substr(0, line.find('\t'))));
            }
            // After the last line `end` can equal the size, so `start` passes it and the loop
            // ends.
            start = end + 1;
        }
    }
    openOutputSection();
    EXPECT_TRUE(running.waitFor([&] {
        return outputs.itemTitles() == std::vector<QString>{QStringLiteral("No output device")};
    }))
        << outputs.itemTitles().size() << " entries";
    // "No output device" is itself an entry of the box, so the box is disabled to keep it from
    // being chosen.
    EXPECT_FALSE(outputs.isEnabled());
    running.settle();
    // The section's page alone: a change of appearance over the whole window would make it read the
    // person's own appearance again.
    openOutputSection();
    ASSERT_NE(running.find(QStringLiteral("settingsSectionPage-output")), nullptr);
    saveLightAndDark(*running.find(QStringLiteral("settingsSectionPage-output")),
                     QStringLiteral("running-application-settings-no-output"));
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

// Two menus are opened in turn: first in a window too low for the menu, to check its placement and
// scrolling, then at the window's earlier size for the submenu. The list needs at least one sound.
void rowsMenuInASmallWindowSteps(RunningApplication& running) {
    running.settle();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return running.listedSounds() > 0; }));
    QWidget& top = running.mainWindow();
    const QSize before = top.size();
    // A small window: a row's menu wants more than either side of a row in its lower half holds.
    const QSize small(std::max(before.width(), 1100), 560);
    top.resize(small);
    // A height of 560 is asked for, but up to 640 is accepted.
    ASSERT_TRUE(running.waitFor([&] { return top.size().height() <= 640; })) << "the window would not shrink";
    running.settle();
    // The highest and the lowest row that show whole, where the pointer reaches the list (the header
    // floats over its top), as the list stands now.
    const auto reachableRows = [&] {
        // Stays at -1, -1 when no row qualifies, which the callers catch with ASSERT_GE. If rows 2
        // to 9 qualify, the result is 2, 9.
        std::pair<int, int> rows{-1, -1};
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 1));
            // widgetAt takes screen coordinates and names the topmost widget there, so a row
            // covered by something floating over the list is passed over although its rectangle
            // lies inside the viewport.
            const QWidget* under = QApplication::widgetAt(list->viewport()->mapToGlobal(rect.center()));
            if (!rect.isEmpty() && list->viewport()->rect().contains(rect) && under != nullptr &&
                (under == list->viewport() || list->viewport()->isAncestorOf(under))) {
                rows.first = rows.first < 0 ? row : rows.first;
                rows.second = row;
            }
        }
        return rows;
    };
    const int lowest = reachableRows().second;
    ASSERT_GE(lowest, 0);
    const QPoint inList = list->visualRect(list->model()->index(lowest, 1)).center();
    const QPoint point = list->viewport()->mapTo(&top, inList);
    // In the lower half there is more room above the pointer than below it, which is what the
    // check that the menu opens upwards relies on.
    ASSERT_GT(point.y(), top.height() / 2) << "the row lies in the lower half";

    rightClick(top, point);
    ASSERT_TRUE(running.waitFor([] { return NativeCommandMenu::current() != nullptr; }))
        << "no menu at " << point.x() << "," << point.y() << " of " << top.width() << "x" << top.height();
    NativeCommandMenu* menu = NativeCommandMenu::current();
    // The opening animation has to be over before the panel's position and size are read.
    test::advanceAnimations(400);
    // The pointers are compared first, so `menu` is not dereferenced once another menu, or none,
    // is current. `menu` is captured by reference, so the same check serves the second menu after
    // it is reassigned.
    const auto open = [&] { return NativeCommandMenu::current() == menu && menu->levelCount() > 0; };
    ASSERT_TRUE(open());
    const NativeCommandMenu::Level& root = menu->level(0);
    ASSERT_GE(root.rows.size(), 12u);
    const QRect panel(root.panel->mapTo(&top, QPoint()), root.panel->size());
    QRect window = top.rect();
    EXPECT_TRUE(window.contains(panel)) << "the menu stays inside the window";
    // QRect's bottom() is the last row inside, one less than top plus height. A panel from 8 with
    // a height of 300 has bottom() 307, so its edge is at 308 and the pointer has to be at 314.
    EXPECT_EQ(panel.bottom() + 1, point.y() - 6) << "above the pointer, 6 points from it";
    EXPECT_GE(panel.top(), 8) << "shrunk to the room above";
    ASSERT_TRUE(running.waitFor([&] { return shownArrow(root, NativeMenuScrollArrow::Edge::bottom) != nullptr; }))
        << "the scroller shows that more items lie below";
    EXPECT_EQ(shownArrow(root, NativeMenuScrollArrow::Edge::top), nullptr) << "nothing lies above the first";
    // A QPointer becomes null when its row is destroyed, so the waits below can test `last` before
    // they use it.
    const QPointer<NativeChoiceRow> last = root.rows.back().data();
    ASSERT_TRUE(last);
    const auto shownWhole = [&](const QWidget& view) {
        return window.contains(QRect(view.mapTo(&top, QPoint()), view.size())) &&
               view.visibleRegion().contains(view.rect());
    };
    EXPECT_FALSE(shownWhole(*last)) << "the last item starts out of view";
    saveLightAndDark(top, QStringLiteral("running-application-row-menu-small-window"));

    // The pointer rests on the scroller until the last item shows; then it goes to that item.
    NativeMenuScrollArrow* down = shownArrow(root, NativeMenuScrollArrow::Edge::bottom);
    ASSERT_NE(down, nullptr);
    // The pointer was last at the right-clicked point, outside the panel. It goes to the panel's
    // middle first, so that it reaches the arrow from inside the menu.
    QTest::mouseMove(top.windowHandle(), root.panel->mapTo(&top, root.panel->rect().center()));
    QTest::mouseMove(top.windowHandle(), down->mapTo(&top, down->rect().center()));
    EXPECT_TRUE(running.waitFor([&] { return open() && last && shownWhole(*last); }))
        << "the last item never came into view";
    // Fatal, because `root` is a reference into the menu's levels and is read again below.
    ASSERT_TRUE(open()) << "scrolling keeps the menu open";
    EXPECT_TRUE(running.waitFor([&] { return shownArrow(root, NativeMenuScrollArrow::Edge::bottom) == nullptr; }))
        << "at the end the lower arrow goes";
    EXPECT_NE(shownArrow(root, NativeMenuScrollArrow::Edge::top), nullptr) << "and the upper one says more lie above";
    ASSERT_TRUE(last);
    QTest::mouseMove(top.windowHandle(), last->mapTo(&top, last->rect().center()));
    // Focus is the sign that the row took the pointer; nothing is clicked, so the item's command
    // is not run by this step.
    EXPECT_TRUE(running.waitFor([&] { return last && last->isFocused(); })) << "the pointer reaches the last item";
    saveLightAndDark(top, QStringLiteral("running-application-row-menu-scrolled"));
    NativeCommandMenu::dismissCurrent(false);
    test::advanceAnimations(400); // the closed menu leaves the window
    running.settle();

    // "Move to pool", in the window at its own size: from the lowest row, so that the submenu opens near
    // the window's foot.
    top.resize(before);
    ASSERT_TRUE(running.waitFor([&] { return top.size() == before; }));
    running.settle();
    // Looked up again, because the larger window shows other rows and the earlier lowest one may
    // no longer be the lowest.
    const int footRow = reachableRows().second;
    ASSERT_GE(footRow, 0);
    const QPoint chosen =
        list->viewport()->mapTo(&top, list->visualRect(list->model()->index(footRow, 1)).center());
    QTest::mouseMove(top.windowHandle(), chosen);
    QTest::mouseClick(top.windowHandle(), Qt::LeftButton, Qt::NoModifier, chosen); // the row is chosen first
    running.settle();
    // Where the row is now that the player dock took its room.
    const QPoint upper =
        list->viewport()->mapTo(&top, list->visualRect(list->model()->index(footRow, 1)).center());
    rightClick(top, upper);
    ASSERT_TRUE(running.waitFor([] { return NativeCommandMenu::current() != nullptr; }))
        << "no menu at " << upper.x() << "," << upper.y();
    menu = NativeCommandMenu::current();
    test::advanceAnimations(400);
    ASSERT_TRUE(open());
    // The item is found by its title, so its place in the menu may change without breaking the
    // step; a changed title ends it at the assertion below.
    NativeChoiceRow* poolsRow = nullptr;
    for (const auto& entry : menu->level(0).rows) {
        if (entry && entry->title() == QStringLiteral("Move to pool")) {
            poolsRow = entry.data();
        }
    }
    ASSERT_NE(poolsRow, nullptr);
    ASSERT_TRUE(shownWhole(*poolsRow));
    QTest::mouseMove(top.windowHandle(), poolsRow->mapTo(&top, poolsRow->rect().center()));
    // Resting the pointer on the item is enough to open the submenu. Two levels are the menu
    // itself and the submenu.
    ASSERT_TRUE(running.waitFor([&] { return open() && menu->levelCount() == 2; }));
    test::advanceAnimations(400);
    const NativeCommandMenu::Level& pools = menu->level(1);
    // Read again because the window has its earlier size back; the rectangle taken before was that
    // of the small window.
    window = top.rect();
    const QRect poolsPanel(pools.panel->mapTo(&top, QPoint()), pools.panel->size());
    EXPECT_TRUE(window.contains(poolsPanel)) << "the submenu stays inside the window";
    // In a window 800 high bottom() is 799, so the panel's last row may be 791 at most, which
    // leaves the 8 rows from 792 to 799 free.
    EXPECT_LE(poolsPanel.bottom(), window.bottom() - 8) << "clear of the window's bottom edge";
    ASSERT_FALSE(pools.rows.empty());
    for (const auto& entry : pools.rows) {
        EXPECT_TRUE(entry->showsWholeTitle()) << entry->title().toStdString() << " is cut in "
                                              << poolsPanel.width() << " points (its row " << entry->width()
                                              << ", selected " << entry->isSelected() << ", image "
                                              << entry->image().has_value() << ")";
    }
    saveLightAndDark(top, QStringLiteral("running-application-move-to-pool-at-the-foot"));
    // Closed only after the pictures are taken, and the animation is run out so that no menu is
    // left over the list.
    NativeCommandMenu::dismissCurrent(false);
    test::advanceAnimations(400);
    running.settle();
}

} // namespace zav::app_test
