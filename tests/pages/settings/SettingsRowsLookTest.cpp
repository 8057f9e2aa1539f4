/*
 * Renders four settings sections in both palettes and saves them side by side as one picture for a
 * person to look at. The test first fills the library, the sent files and the activity log,
 * because the page reads them when it is built. For each section, render() brings the rows into
 * the state worth seeing and lets layout and animations finish before the image is taken. The
 * automatic checks are few: the menu opens, the picture is saved and the two palettes differ.
 */
#include "StorageFixture.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeTableView.h"
#include "design/NativePalette.h"
#include "model/QuickSearchLog.h"
#include "quicksearch/NativeShortcutRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace zav {
namespace {

// The Pop-up panel section with a refused shortcut, Storage with files and its context menu open,
// Permissions with both kinds of problem and its advice and recent closes open, and the Your AI section,
// rendered light (left) and dark (right) into settings-rows.png.
class SettingsRowsLook : public testing::StorageFixture {
protected:
    void TearDown() override {
        // The open menu and the palette mode are shared by the whole program, so both are put back
        // here. The menu goes before the base class takes down the page it was opened over.
        NativeCommandMenu::dismissCurrent(false);
        NativePalette::setMode(NativePalette::Mode::system);
        StorageFixture::TearDown();
    }

    void scrollToEnd(const std::string& section) {
        auto* scroll = static_cast<QScrollArea*>(page().sectionPage(section));
        // Pending layout work has to run first, or the scroll bar's maximum would still be that of
        // the old size. The second run lets the scrolling itself take effect.
        test::runPostedEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        test::runPostedEvents();
    }

    QImage render(NativePalette::Mode mode, const std::string& section, QSize size) {
        // Closes the menu that an earlier storage render left open, so it cannot show up in this
        // image.
        NativeCommandMenu::dismissCurrent(false);
        return renderSection(mode, section, size, [&](QWidget& window) {
            if (section == "panel") {
                page().shortcutRecorder().onProblem(NativeHotKey::Problem::typesCharacters);
            } else if (section == "permissions") {
                page().refreshTroubleshooting();
                page().toggleInterferenceAdvice();
                page().toggleRecentActivity();
                scrollToEnd("permissions"); // down to the troubleshooting card
            } else if (section == "storage") {
                scrollToEnd("storage");
                NativeTableView& table = page().storage().table();
                page().storage().selectRows({1});
                const QRect row = table.visualRect(table.model()->index(1, 0));
                // The row's rectangle is in viewport coordinates while the menu is placed in the
                // window, so its centre is mapped across. This must follow the scrolling, which
                // moves the row.
                const QPoint at = table.viewport()->mapTo(&window, row.center());
                EXPECT_TRUE(presentActionsMenu(page().storage().menu(), table, at, false,
                                               NativeInputOrigin::pointer));
            }
            test::advanceAnimations(400);
            test::runPostedEvents();
        });
    }
};

TEST_F(SettingsRowsLook, rendersTheNewRowsLightAndDark) {
    model->content().setItems({testing::itemAt("Impacts/Door slam.wav")});
    sent("Sent Audio/Door slam – -2 st a1b2c3.wav", {"Premiere Pro", "Dragged"}, 0,
         testing::itemAt("Impacts/Door slam.wav").id);
    sent("Editor Transfers/T1/Whoosh long.wav", {"CapCut"}, 3);
    sent("Sent Audio/Narration take 2.wav", {"After Effects"}, 12);
    pageServices.quickSearchLog = folder / "quick-search.log";
    {
        // The inner block closes the stream, so the log is complete on disk before a page reads
        // it.
        std::ofstream log(pageServices.quickSearchLog);
        const auto at = [this](int minutesAgo) { return queue.date() - std::chrono::minutes(minutesAgo); };
        log << QuickSearchLog::formatLine(at(90), "Closed: Escape") << "\n"
            << QuickSearchLog::formatLine(at(80), "Another window kept taking the keyboard: tiler") << "\n"
            << QuickSearchLog::formatLine(at(70), "Closed: another window") << "\n"
            << QuickSearchLog::formatLine(at(60), "Quit at the request of the session") << "\n"
            << QuickSearchLog::formatLine(at(5), "Closed: sent") << "\n";
    }
    pageServices.connectAI = [](QWidget*, std::function<void()>) {};

    const QSize size(900, 640);
    const std::vector<std::string> sections = {"panel", "storage", "permissions", "ai"};
    std::vector<std::pair<QImage, QImage>> rendered;
    for (const std::string& section : sections) {
        rendered.emplace_back(render(NativePalette::Mode::light, section, size),
                              render(NativePalette::Mode::dark, section, size));
    }
    const QImage sheet = testing::lightAndDarkSheet(rendered);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("settings-rows.png");
    ASSERT_TRUE(sheet.save(path));
    // Index 1 is the storage section and (450, 320) is the middle of the 900 by 640 image. Equal
    // colours there would mean that the palette mode was not applied.
    EXPECT_NE(rendered[1].first.pixelColor(450, 320), rendered[1].second.pixelColor(450, 320));
}

} // namespace
} // namespace zav
