/*
 * Builds a library of generated sounds, makes it the source folder through the sidebar, and then
 * works through 20 rows with real clicks on Preview, the waveform, Send and Similar. Names carry
 * the family before the underscore, and that prefix is how the result of Similar is judged. The
 * steps depend on order: the sounds must be listed and measured before the first Similar, and each
 * row starts from the unfiltered list. Cells are looked up again by sound id before each click,
 * because a refresh can bind a cell to another row.
 */
#include "RunningRowIconSteps.h"

#include "RunningApplication.h"
#include "QtTestSupport.h"
#include "TestSounds.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/text/NativeLabel.h"
#include "model/NativeLibraryModel.h"
#include "pages/activity/NativeToastCard.h"
#include "pages/explorer/ExplorerColumns.h"
#include "pages/explorer/NativeExplorerCells.h"
#include "pages/explorer/NativeExplorerController.h"
#include "shell/NativeWindowController.h"

#include <QTableView>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace zav::app_test {
namespace {

// Ten families of sounds that differ in pitch, noise and length; the copies of one family are the same
// file, so each sound's nearest neighbours are the other sounds of its family.
struct Family {
    const char* name;
    double hz; // 0: noise
    double seconds;
};

// Names must be distinct and free of underscores, since familyOf cuts there. The two noise
// families, Hiss and Static, are made with the same level and differ in length alone, 0.9 against
// 1.6 seconds.
constexpr Family kFamilies[] = {
    {"Hum", 60, 1.2},     {"Bell", 880, 0.8},    {"Hiss", 0, 0.9},    {"Whistle", 3000, 1.0},
    {"Drone", 150, 2.0},  {"Static", 0, 1.6},    {"Beep", 1500, 0.85}, {"Rumble", 40, 1.4},
    {"Chirp", 6000, 1.1}, {"Murmur", 300, 1.8},
};
// Each sound has 99 twins in its family, well above the ten nearest that are checked; with ten
// copies or fewer, other families would have to appear among them.
constexpr int kCopies = 100;
constexpr int kSounds = kCopies * static_cast<int>(std::size(kFamilies));

std::string familyOf(const std::string& name) {
    // "Bell_007.wav" gives "Bell". A name without an underscore comes back whole, because find
    // then returns npos.
    return name.substr(0, name.find('_'));
}

std::filesystem::path writeFamilies(const std::filesystem::path& home) {
    const std::filesystem::path folder = home / "Row Icons Library";
    std::filesystem::create_directories(folder);
    constexpr int kRate = 44'100;
    for (const Family& family : kFamilies) {
        // Length in frames, cut to a whole number: 2.0 seconds at 44,100 Hz are 88,200 frames.
        const auto frames = static_cast<std::int64_t>(family.seconds * kRate);
        const auto samples = family.hz > 0 ? test_sounds::sine(1, frames, kRate, family.hz, 0.4f)
                                           : test_sounds::noise(1, frames, 0.3f);
        const std::filesystem::path first = folder / (std::string(family.name) + "_000.wav");
        if (!test_sounds::writeSound(first, samples, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16)) {
            // Thrown and not asserted, because a gtest ASSERT can only leave a function that
            // returns nothing.
            throw std::runtime_error("could not write " + first.string());
        }
        for (int copy = 1; copy < kCopies; ++copy) {
            char name[64];
            std::snprintf(name, sizeof name, "%s_%03d.wav", family.name, copy);
            // Without an overwrite option copy_file throws when the target exists, so this can run
            // only once for a given home folder.
            std::filesystem::copy_file(first, folder / name);
        }
    }
    return folder;
}

// The notices on screen, as "notice: " and their text.
std::vector<std::string> shownNotices(RunningApplication& running) {
    std::vector<std::string> notices;
    for (auto* card : running.mainWindow().findChildren<NativeToastCard*>()) {
        // Cards that are hidden can still be children of the window and would be counted as shown.
        if (card->isVisible()) {
            notices.push_back("notice: " + (card->titleLabel().text() + card->detailLabel().text()).toStdString());
        }
    }
    return notices;
}

bool sendRuns(NativeLibraryModel& model) {
    const auto& activities = model.activity().activities();
    return std::any_of(activities.begin(), activities.end(),
                       [](const auto& activity) { return activity.title.starts_with("Direct Drop"); });
}

// Clicks `send` and tells what the person was shown about it until the send ended: each in-window dialog
// (answered with its cancel button as it shows) and the notices on screen.
std::vector<std::string> messagesOfASend(RunningApplication& running, QWidget& send) {
    NativeLibraryModel& model = running.window().model();
    std::vector<std::string> said;
    // The answering is left to a timer so that it goes on while the click is being handled, even
    // if the dialog holds the click in an event loop of its own.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (NativeInlineDialog* dialog = NativeInlineDialog::current(); dialog && dialog->isRunning()) {
            said.push_back("dialog: " + dialog->dropdown()->accessibleName().toStdString());
            // Finished right after it is noted, so that a dialog gives one entry and the send can
            // go on to its end.
            dialog->finish(dialog->cancelIndex());
        }
    });
    answer.start();
    running.click(send);
    // No send runs before the click takes effect either, so the first half alone could be true too
    // early; something shown must come with it.
    running.waitFor([&] { return !sendRuns(model) && (!said.empty() || !shownNotices(running).empty()); });
    test::runPostedEvents();
    answer.stop();
    // Added after the dialogs, which gives the caller a fixed order: dialog first, notice second.
    for (std::string& notice : shownNotices(running)) {
        said.push_back(std::move(notice));
    }
    return said;
}

} // namespace

void rowIconSteps(RunningApplication& running) {
    NativeLibraryModel& model = running.window().model();
    const std::filesystem::path folder = writeFamilies(running.home());

    QWidget* source = running.find(QStringLiteral("sidebarSourceFolder"));
    ASSERT_NE(source, nullptr);
    running.click(*source);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    // The folder must be in place before the menu item is clicked, since the prompt that the item
    // opens is answered from it. Old failures are cleared so that the check below speaks of this
    // prompt only.
    running.prompts().folder = folder;
    running.prompts().failures.clear();
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Change source folder…")));
    EXPECT_TRUE(running.prompts().failures.empty());
    ASSERT_TRUE(running.waitFor([&] { return running.listedSounds() == kSounds; }))
        << running.listedSounds() << " listed";
    // The load's analysis measures every sound (what Similar ranks by when no sound index is built).
    const auto measuring = std::chrono::steady_clock::now();
    ASSERT_TRUE(running.waitFor(
        [&] { return model.content().measurements.size() >= static_cast<std::size_t>(kSounds) && !model.busy(); },
        std::chrono::seconds(600)))
        << model.content().measurements.size() << " sounds measured";
    std::cout << "[ measured ] " << kSounds << " sounds in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - measuring).count() << " s"
              << std::endl;

    auto* page = dynamic_cast<NativeExplorerController*>(running.window().page(QStringLiteral("explorer")));
    ASSERT_NE(page, nullptr);
    NativeExplorerTableView& table = *page->table();

    // The cell of `column` on the row of sound `id`, scrolled into view; none when the row is not listed.
    const auto cellOf = [&](const std::string& id, int column) -> QWidget* {
        const ExplorerRowList& rows = page->displayed();
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            // The displayed list can hold rows that are not sounds, so a row number is not a sound
            // number, and the id decides.
            if (page->isSoundRow(row) && rows[static_cast<std::size_t>(row)].id == id) {
                table.scrollTo(page->tableModel()->index(row, column), QAbstractItemView::PositionAtCenter);
                QWidget* cell = nullptr;
                running.waitFor([&] {
                    // Asked for again in each pass, as scrolling and refreshes can replace the
                    // cell. After a wait that timed out the last answer is returned, possibly
                    // null, which callers check.
                    cell = page->cellAt(row, column);
                    return cell != nullptr && cell->isVisible();
                });
                return cell;
            }
        }
        return nullptr;
    };
    const auto showAll = [&] {
        if (model.filter() != "all") {
            running.click(*page->clearFilter());
        }
        // The filter changes before the rows follow, so the row count is awaited too.
        return running.waitFor([&] { return model.filter() == "all" && page->resultRowCount() == kSounds; });
    };

    constexpr int kRows = 20;
    for (int step = 0; step < kRows; ++step) {
        ASSERT_TRUE(showAll()) << "the whole library shows again; filter " << model.filter();
        // Rows spread over the list, so that each family comes up twice.
        const int row = 5 + step * (kSounds / kRows) + (step % 2) * 20;
        ASSERT_TRUE(page->isSoundRow(row));
        // A copy, because the displayed list is replaced when Similar filters it and the sound is
        // still needed after that.
        const LibrarySnapshot::Item sound = page->displayed()[static_cast<std::size_t>(row)];
        const std::string family = familyOf(sound.name);
        SCOPED_TRACE(sound.name);

        // Preview: the row's sound is the one the transport takes.
        auto* actions = dynamic_cast<NativeExplorerActionCell*>(cellOf(sound.id, kActionsColumn));
        ASSERT_NE(actions, nullptr);
        running.click(actions->preview());
        EXPECT_TRUE(running.waitFor([&] { return model.currentItem() && model.currentItem()->id == sound.id; }))
            << "status: " << model.status();

        // The waveform: a click there plays the row's sound too (its handler rebinds the cell as well).
        QWidget* wave = cellOf(sound.id, kWaveColumn);
        if (wave != nullptr) {
            running.click(*wave);
            EXPECT_TRUE(running.waitFor([&] { return model.selectedIDs() == std::set<std::string>{sound.id}; }));
        }

        // Send: no editor runs here, which the dialog says, and the send's activity ends with its notice.
        actions = dynamic_cast<NativeExplorerActionCell*>(cellOf(sound.id, kActionsColumn));
        ASSERT_NE(actions, nullptr);
        // shownNotices reads every visible card, so notices left from the row before would be
        // counted as this send's.
        running.window().toasts().removeAll();
        const std::vector<std::string> said = messagesOfASend(running, actions->send());
        // Must be fatal, since both entries are read by index next.
        ASSERT_EQ(said.size(), 2u) << "the dialog and the notice say why nothing was sent: "
                                   << ::testing::PrintToString(said) << "; status: " << model.status();
        EXPECT_TRUE(said[0].starts_with("dialog: Direct Drop to ") && said[0].ends_with(" didn't happen")) << said[0];
        EXPECT_TRUE(said[1].starts_with("notice: ")) << said[1];
        running.settle();
        ASSERT_TRUE(showAll());

        // Similar: the list becomes the sound's neighbours, its own family first.
        actions = dynamic_cast<NativeExplorerActionCell*>(cellOf(sound.id, kActionsColumn));
        ASSERT_NE(actions, nullptr);
        running.click(actions->similar());
        ASSERT_TRUE(running.waitFor([&] {
            // The filter's name changes first; the list counts only when loading is over and fewer
            // than 1,000 rows show, or the old full list would be read as the answer.
            return model.filter() == "similar:" + sound.id && !model.content().similarLoading &&
                   page->resultRowCount() > 0 && page->resultRowCount() < kSounds;
        })) << "filter " << model.filter() << "; " << page->resultRowCount() << " listed; " << model.status();
        std::vector<std::string> listed;
        const ExplorerRowList& rows = page->displayed();
        for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
            if (page->isSoundRow(index) && rows[static_cast<std::size_t>(index)].id != sound.id) {
                listed.push_back(rows[static_cast<std::size_t>(index)].name);
            }
        }
        // Guards the range below, which takes ten names from the start.
        ASSERT_GE(listed.size(), 10u);
        const std::vector<std::string> nearest(listed.begin(), listed.begin() + 10);
        for (const std::string& name : nearest) {
            EXPECT_EQ(familyOf(name), family) << "the nearest: " << ::testing::PrintToString(nearest) << " of "
                                              << listed.size() << "; " << model.status();
        }
    }
    ASSERT_TRUE(showAll());
    running.settle();
}

} // namespace zav::app_test
