// The duplicates window over a library of real files: the quick check, the background check of a large
// library, keeping another copy, moving the others to the Trash and a Trash that refuses one file.
#include "MaintenanceWindowFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/motion/NativeLoadingView.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "controls/tables/NativeTextCell.h"
#include "platform/AtomicFile.h"
#include "platform/NumberFormat.h"
#include "storage/files/LibraryFileActionResult.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Runs the duplicates window over real files in a folder that belongs to the test. addSound writes
// a file and notes its item and waveform in this fixture, publish hands both to the model, and
// makeWindow then builds the window over that state. The tests keep this order because the window
// is read straight after it is built, so sounds added later would not be part of that first check.
class DuplicatesWindow : public MaintenanceWindowFixture {
protected:
    void SetUp() override {
        MaintenanceWindowFixture::SetUp();
        // The summaries are compared as whole strings, down to "2.4 MB" and "10,000", so the
        // locale is pinned here and does not follow the machine the tests run on.
        setFormattingLocale("en_US");
        // The model has to work on the same folder addSound writes to, since the Trash test looks
        // for its files there afterwards.
        model->library().rootURLOverride = library;
    }
    void TearDown() override {
        setFormattingLocale("");
        MaintenanceWindowFixture::TearDown();
    }

    // A sound of `bytes` at `rel` with a 2.5 s stereo waveform; the same `seed` gives the same bytes.
    LibrarySnapshot::Item addSound(const std::string& rel, std::size_t bytes, unsigned seed) {
        std::filesystem::create_directories((library / rel).parent_path());
        std::string content(bytes, '\0');
        for (std::size_t index = 0; index < bytes; ++index) {
            // The remainder keeps each value between 0 and 250, and the seed shifts the whole
            // pattern: the first byte is 17 for seed 1 and 153 for seed 9, so two seeds give
            // different content even at equal length.
            content[index] = static_cast<char>((index * 31 + seed * 17) % 251);
        }
        writeFileAtomically(library / rel, content);
        // The item carries its size in whole kilobytes, rounded down by the integer division: 1172
        // * 1024 bytes become 1172.
        LibrarySnapshot::Item item = itemAt(rel, static_cast<std::int64_t>(bytes / 1024));
        items.push_back(item);
        PeakSnapshot peak;
        peak.d = 2.5;
        peak.r = 48000;
        peak.c = 2;
        for (int slice = 0; slice < 90; ++slice) {
            // Each slice lies between 1 and 99, never 0. Slice 0 is 14 for seed 1 and 19 for seed
            // 9, so the waveforms differ along with the bytes.
            peak.p.push_back(static_cast<std::uint8_t>(1 + (slice * 7 + seed * 13) % 99));
        }
        peaks[item.id] = peak;
        // The model's digests are the fake tasks': equal content, equal digest.
        fakes.tasks.back()->digests[item.id] = "digest-" + std::to_string(seed);
        return item;
    }
    void publish() {
        model->content().setItems(items);
        model->content().resetDerivedState();
        // The peaks go in after resetDerivedState, so nothing that the reset drops can take them
        // along.
        model->setPeaks(peaks);
    }
    // The fixture owns the window, and the returned reference is good only until the next call
    // replaces it.
    NativeDuplicatesController& makeWindow() {
        duplicatesWindow = std::make_unique<NativeDuplicatesController>(*model, duplicatesServices());
        duplicatesWindow->window().resize(760, 560);
        return *duplicatesWindow;
    }
    // Gives null for a row without a widget, which is how the tests tell the rows that have a view
    // from those that have none.
    QWidget* cell(int row) {
        return duplicatesWindow->table().indexWidget(duplicatesWindow->table().model()->index(row, 0));
    }
    // Searches all descendants and compares the whole title, so "Keep" does not find "Kept". The
    // view is dereferenced unchecked and must not be null.
    NativeButton* buttonIn(QWidget* view, const QString& title) {
        for (auto* button : view->findChildren<NativeButton*>()) {
            if (button->title() == title) {
                return button;
            }
        }
        return nullptr;
    }

    std::vector<LibrarySnapshot::Item> items;
    PeaksByID peaks;
};

TEST_F(DuplicatesWindow, threeCopiesShowAsOneGroupAndKeepingAnotherSparesIt) {
    addSound("A/door.wav", 1172 * 1024, 1);
    addSound("B/door.wav", 1172 * 1024, 1);
    addSound("C/door copy.wav", 1172 * 1024, 1);
    addSound("D/rain.wav", 50 * 1024, 9);
    publish();
    NativeDuplicatesController& window = makeWindow();
    test::showActive(window.window());
    test::runPostedEvents();
    ASSERT_EQ(window.groups().size(), 1u);
    ASSERT_EQ(window.groups()[0].size(), 3u);
    EXPECT_EQ(window.summary().text().toStdString(),
              "1 sound is stored more than once · 2\u00a0extra\u00a0copies · 2.4\u00a0MB\u00a0to\u00a0free");
    // One header row and three copies. The rain sound has no second copy and gets no row, and the
    // header's 40 px against a copy's 44 px tells the two kinds apart.
    ASSERT_EQ(window.rows().size(), 4u);
    EXPECT_EQ(window.table().rowHeight(0), 40);
    EXPECT_EQ(window.table().rowHeight(1), 44);
    EXPECT_EQ(window.table().selectionMode(), QAbstractItemView::NoSelection);
    QWidget* header = cell(0);
    ASSERT_NE(header, nullptr);
    EXPECT_NE(buttonIn(header, "Trash the other 2"), nullptr);
    auto* headerText = header->findChild<NativeLabel*>(QStringLiteral("duplicatesGroupHeader"));
    ASSERT_NE(headerText, nullptr);
    EXPECT_EQ(headerText->text().toStdString(), "3 copies · 2.50 s · frees 2.4 MB");

    // The keeper is the finder's first; Keep on another moves the mark and the weight.
    const LibrarySnapshot::Item first = window.groups()[0][0];
    // Both items are copied, not referenced, because they are still needed for the file checks
    // after the groups have been emptied.
    const LibrarySnapshot::Item second = window.groups()[0][1];
    auto* firstCell = dynamic_cast<NativeTextCell*>(cell(1));
    ASSERT_NE(firstCell, nullptr);
    EXPECT_NE(buttonIn(firstCell, "Kept"), nullptr);
    EXPECT_EQ(firstCell->titleField().font().weight(), QFont::Medium);
    NativeButton* keep = buttonIn(cell(2), "Keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->accessibleName().toStdString(), "Keep " + model->displayName(second) + " instead");
    keep->click();
    test::runPostedEvents();
    EXPECT_EQ(window.keepers().at(0), second.id);
    EXPECT_NE(buttonIn(cell(2), "Kept"), nullptr);
    EXPECT_EQ(dynamic_cast<NativeTextCell*>(cell(1))->titleField().font().weight(), QFont::Normal);

    // Trash all asks once for the two others, moves them, and the group goes.
    confirmAnswer = false;
    window.trashAllButton().click();
    // The refused confirmation still counts as asked, with the 2 sounds that would go, and nothing
    // may have started by the next line.
    EXPECT_EQ(confirmations, std::vector<std::size_t>{2});
    EXPECT_FALSE(model->mutatingSounds());
    confirmAnswer = true;
    window.trashAllButton().click();
    // Waits for both the end of the move and the removal of the group; the click alone does not
    // finish either.
    ASSERT_TRUE(drive([&] { return !model->mutatingSounds() && window.groups().empty(); }));
    EXPECT_TRUE(std::filesystem::exists(library / second.rel));
    EXPECT_FALSE(std::filesystem::exists(library / first.rel));
    EXPECT_EQ(window.summary().text(), "Sounds are compared by their audio, not their names.");
    EXPECT_FALSE(window.trashAllButton().isEnabled());
    EXPECT_TRUE(errors.empty());
    window.window().hide();
}

// Calls showGroups and trashFinished directly with a hand-made result, so no file has to exist and
// the mix of one success and one refusal is exact. Only B is listed as completed, so the group
// shrinks from three to two: the keeper A and the refused C.
TEST_F(DuplicatesWindow, aTrashRefusingOneFileShowsItsErrorOnceAndTheGroupKeepsItsKeeper) {
    publish();
    NativeDuplicatesController& window = makeWindow();
    const LibrarySnapshot::Item a = itemAt("A/x.wav", 10);
    const LibrarySnapshot::Item b = itemAt("B/x.wav", 10);
    const LibrarySnapshot::Item c = itemAt("C/x.wav", 10);
    window.showGroups({{a, b, c}});
    LibraryFileActionResult result;
    result.action = LibraryFileAction::trash;
    result.requested = 2;
    result.completed = {"B/x.wav"};
    result.failures = {{"C/x.wav", "The Trash refused it."}};
    window.trashFinished(result, {b, c});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("C/x.wav"), std::string::npos);
    ASSERT_EQ(window.groups().size(), 1u);
    EXPECT_EQ(window.groups()[0].size(), 2u);
    EXPECT_EQ(window.keepers().at(0), a.id);

    // A batch that could not start removes nothing.
    LibraryFileActionResult failed = result;
    failed.completed.clear();
    failed.failures = {{"C/x.wav", "The library folder could not be opened."}};
    window.trashFinished(failed, {c});
    EXPECT_EQ(window.groups()[0].size(), 2u);
}

// 501 is the first count above the limit. The items are added without addSound and so have no
// file, waveform or digest, and the check ends with no groups.
TEST_F(DuplicatesWindow, aLibraryAbove500SoundsIsCheckedInTheBackgroundWithItsLoadingLine) {
    for (int index = 0; index < 501; ++index) {
        items.push_back(itemAt("Bulk/s" + std::to_string(index) + ".wav", 1));
    }
    publish();
    NativeDuplicatesController& window = makeWindow();
    // Read before the event loop gets a turn, while the check is still running; after drive has
    // let it finish, the same label and loading view show the empty state.
    EXPECT_EQ(window.summary().text(), "Checking for duplicates in 501 sounds…");
    EXPECT_FALSE(window.trashAllButton().isEnabled());
    EXPECT_EQ(window.tableScroll().loadingView().state().kind, NativeLoadingView::State::Kind::loading);
    EXPECT_TRUE(window.search().isValid());
    ASSERT_TRUE(drive([&] { return window.search().isDone(); }));
    EXPECT_TRUE(window.groups().empty());
    EXPECT_EQ(window.summary().text(), "Sounds are compared by their audio, not their names.");
    EXPECT_EQ(window.tableScroll().loadingView().state().kind, NativeLoadingView::State::Kind::empty);
}

// Each group takes a header and two copies, so group n starts at row 3n and the last one, 9999, at
// row 29997. The 10,000 extra copies of 4 KB add up to 40,960,000 bytes, shown as 41 MB.
TEST_F(DuplicatesWindow, tenThousandGroupsMakeViewsOnlyForTheRowsInSight) {
    publish();
    NativeDuplicatesController& window = makeWindow();
    duplicates::Groups groups;
    for (int index = 0; index < 10000; ++index) {
        groups.push_back({itemAt("A/" + std::to_string(index) + ".wav", 4), itemAt("B/" + std::to_string(index) + ".wav", 4)});
    }
    window.showGroups(groups);
    test::showActive(window.window());
    test::runPostedEvents();
    EXPECT_EQ(window.rows().size(), 30000u);
    EXPECT_EQ(window.table().rowHeight(29997), 40);
    EXPECT_EQ(window.table().rowHeight(29998), 44);
    EXPECT_EQ(window.summary().text(),
              "10,000 sounds are stored more than once · 10,000\u00a0extra\u00a0copies · 41\u00a0MB\u00a0to\u00a0free");
    window.table().scrollToBottom();
    test::runPostedEvents();
    EXPECT_NE(cell(29999), nullptr);
    // A group is 40 + 44 + 44 = 128 px high, so a window of 560 px has room for about 13 rows.
    // With the table at its end, the first row must not hold a widget.
    EXPECT_EQ(cell(0), nullptr);
    window.window().hide();
}

} // namespace
} // namespace zav::testing
