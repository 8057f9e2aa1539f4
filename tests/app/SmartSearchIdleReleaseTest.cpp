#include "RunningApplication.h"
#include "RunningRowIconSteps.h"
#include "TestAudioSink.h"

#include "controls/text/NativeSearchField.h"
#include "model/NativeLibraryModel.h"
#include "pages/explorer/ExplorerColumns.h"
#include "pages/explorer/NativeExplorerCells.h"
#include "pages/explorer/NativeExplorerController.h"
#include "shell/NativeWindowController.h"

#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

// A person's walk over a library of 1,000 sounds while the smart search lets its models go and loads them
// again: searches typed one after another with the models released between them (and now and then one
// typed about when they go), Preview, Similar and Back to results clicked while each search and each
// loading runs. The program lives through it and every search ends. Run as a process of its own
// (app.SmartSearchIdleRelease) with an idle release of a few seconds, so that the releases come between
// the searches of the walk; under the sanitizers of the asan preset, a use of freed memory on the way
// ends it with a report.
namespace zav::app_test {
namespace {

constexpr double kIdleRelease = 3;

const char* const kQueries[] = {"explosion", "laugh", "hum", "bell ring", "static hiss", "low drone",
                                "whistle", "beep beep", "rumble", "chirp bird", "murmur", "door slam"};

TEST(SmartSearchAcrossIdleReleases, searchesTypedWhileTheModelsComeAndGoEndAndTheProgramLives) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    auto running = std::make_unique<RunningApplication>(nullptr, std::vector<std::string>{}, false, kIdleRelease);
    running->walkFirstRunSetup();
    openRowIconsLibrary(*running);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    NativeLibraryModel& model = running->window().model();
    auto* page = dynamic_cast<NativeExplorerController*>(running->window().page(QStringLiteral("explorer")));
    ASSERT_NE(page, nullptr);
    NativeSearchField& search = running->window().searchField();

    // A click on `icon` of the sound listed at `row` now (scrolled into view); false when no such row.
    const auto clickIcon = [&](int row, int which) {
        if (row >= static_cast<int>(page->displayed().size()) || !page->isSoundRow(row)) {
            return false;
        }
        page->table()->scrollTo(page->tableModel()->index(row, kActionsColumn), QAbstractItemView::PositionAtCenter);
        QWidget* cell = nullptr;
        running->waitFor([&] { return (cell = page->cellAt(row, kActionsColumn)) != nullptr && cell->isVisible(); },
                         std::chrono::seconds(5));
        auto* actions = dynamic_cast<NativeExplorerActionCell*>(cell);
        if (actions == nullptr) {
            return false;
        }
        running->click(which == 0 ? static_cast<QWidget&>(actions->preview()) : actions->similar());
        return true;
    };
    const auto searching = [&] { return model.searchStatus() == "Preparing local AI search…"; };

    bool first = true;
    int round = 0;
    for (const char* query : kQueries) {
        SCOPED_TRACE(query);
        const int releases = running->smartSearchReleases();
        const int loads = running->smartSearchLoads();
        // Typed as a person types it, then Return; the models load again for it.
        search.setFocus();
        search.selectAll();
        QTest::keyClick(&search, Qt::Key_Backspace);
        QTest::keyClicks(&search, QString::fromUtf8(query));
        QTest::keyClick(&search, Qt::Key_Return);
        // Meanwhile: a row's Preview, another's Similar, and back to the results.
        clickIcon(0, 0);
        if (clickIcon(3, 1)) {
            running->waitFor([&] { return model.filter().starts_with("similar:"); }, std::chrono::seconds(30));
            if (model.filter().starts_with("similar:")) {
                running->click(*page->clearFilter());
            }
        }
        clickIcon(1, 0);
        // (Before the first search the models may still be there from the library's warm-up.)
        EXPECT_TRUE(running->waitFor([&] { return !searching() && (first || running->smartSearchLoads() > loads); }))
            << "the search ends, its models loaded again; status " << model.searchStatus();
        first = false;
        // Every other round another search is typed about when the models are let go (a little before or
        // after, the way a person's timing falls), so that a search and a release meet on the index's queue.
        if (round % 2 == 1) {
            running->waitFor([] { return false; },
                             std::chrono::milliseconds(static_cast<int>(kIdleRelease * 1000) - 150 + 100 * (round % 4)));
            search.selectAll();
            QTest::keyClicks(&search, QString::fromUtf8(kQueries[(round + 5) % std::size(kQueries)]));
            QTest::keyClick(&search, Qt::Key_Return);
            clickIcon(2, 0);
            EXPECT_TRUE(running->waitFor([&] { return !searching(); })) << "status " << model.searchStatus();
        }
        ++round;
        // The models go once the searches have been idle for the release time (each loading is followed
        // by its release): the next search loads them again.
        EXPECT_TRUE(running->waitFor([&] { return running->smartSearchReleases() >= running->smartSearchLoads(); }))
            << "released while idle: " << running->smartSearchLoads() << " loads, "
            << running->smartSearchReleases() << " releases";
        EXPECT_GT(running->smartSearchReleases(), releases);
        std::cout << "[ search   ] " << query << ": " << page->resultRowCount() << " rows; "
                  << model.searchStatus() << std::endl;
    }
    // The window still answers.
    search.selectAll();
    QTest::keyClick(&search, Qt::Key_Backspace);
    QTest::keyClick(&search, Qt::Key_Return);
    EXPECT_TRUE(running->waitFor([&] { return page->resultRowCount() == 1000; })) << page->resultRowCount();
    EXPECT_TRUE(clickIcon(5, 0));
    EXPECT_TRUE(running->waitFor([&] { return model.currentItem().has_value(); }));
    model.stopPlayback();
    running.reset();
}

} // namespace
} // namespace zav::app_test
