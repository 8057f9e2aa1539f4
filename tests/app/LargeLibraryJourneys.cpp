#include "QtTestSupport.h"
#include "RunningApplication.h"
#include "search/SearchLibraryFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeSearchField.h"
#include "model/NativeLibraryModel.h"
#include "shell/BackgroundMode.h"
#include "shell/WorkspaceLife.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <string>

// The running program's journeys over the benchmarks' generated library of 250,000 sounds (or
// ZAV_LARGE_LIBRARY_SOUNDS): taking it in, searching, moving through the list, every page, the quick
// search. Each journey lists every main-thread turn of 16 ms or more and fails only on a freeze. Not part
// of the test run (scripts/bench runs them): their figures are what they are for.
namespace zav::app_test {
namespace {

using namespace std::chrono_literals;

std::size_t generatedSounds() {
    if (const char* value = std::getenv("ZAV_LARGE_LIBRARY_SOUNDS"); value != nullptr && *value != '\0') {
        return static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
    }
    return 250'000;
}

// The search fixture's library as a finished scan of `root` hands it over, with 90-slice waveforms.
LibraryScanResult generatedLibrary(const std::filesystem::path& root, std::size_t count) {
    LibraryScanResult result;
    result.library.root = root.string();
    std::set<std::string> packs;
    std::size_t index = 0;
    for (NativeSearchInput& input : search_fixture::makeInputs(count, 2026)) {
        PeakSnapshot peaks{input.duration, 44'100, 1, std::vector<std::uint8_t>(90), std::nullopt};
        for (std::size_t slice = 0; slice < peaks.p.size(); ++slice) {
            peaks.p[slice] = static_cast<std::uint8_t>(1 + (index + slice * 7) % 100);
        }
        result.peaks.emplace(input.item.id, std::move(peaks));
        packs.insert(input.item.pack);
        result.library.items.push_back(std::move(input.item));
        ++index;
    }
    result.library.packs.assign(packs.begin(), packs.end());
    result.library.total = static_cast<std::int64_t>(count);
    return result;
}

// A person's pace between keys: lets the loop answer each key as it would between real presses.
void pause(std::chrono::milliseconds time = 40ms) {
    QTest::qWait(static_cast<int>(time.count()));
}

class LargeLibraryJourneys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = std::make_unique<RunningApplication>();
        session_->walkFirstRunSetup();
    }
    static void TearDownTestSuite() { session_.reset(); }

    static RunningApplication& app() { return *session_; }

    // Every turn of 16 ms or more is listed; a freeze fails the journey.
    void TearDown() override {
        if (!session_) {
            return;
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        for (const MainThreadTurnWatch::Turn& freeze : app().reportTurns(test->name(), true)) {
            ADD_FAILURE() << RunningApplication::describeFreeze(freeze);
        }
    }

private:
    static inline std::unique_ptr<RunningApplication> session_;
};

TEST_F(LargeLibraryJourneys, takesTheGeneratedLibraryAsAFinishedScan) {
    RunningApplication& running = app();
    const std::size_t count = generatedSounds();
    // Made on a thread of its own, as a scan makes its result: made and partly freed on the main thread,
    // the fixture's blocks would sit in the main thread's heap for its next allocations to sort.
    std::future<LibraryScanResult> generating =
        std::async(std::launch::async, generatedLibrary, running.soundFolder(), count);
    LibraryScanResult library = generating.get();
    running.reportTurns("(the library generated)");
    NativeLibraryModel& model = running.window().model();
    const auto taken = model.takeLibrary(std::move(library));
    ASSERT_TRUE(running.waitFor([&] { return taken.isDone(); }, 300s));
    EXPECT_TRUE(running.waitFor([&] { return running.listedSounds() == int(count); }, 300s))
        << running.listedSounds() << " listed";
    // What taking it set off (waveforms, analysis of what is new) runs on while the list shows.
    pause(2000ms);
}

TEST_F(LargeLibraryJourneys, typesQueriesOfEveryKindAndClearsThem) {
    RunningApplication& running = app();
    NativeSearchField& search = running.window().searchField();
    const int all = running.listedSounds();
    for (const char* query :
         {"metal door", "heavy explosoin", "dog growl", "metal do", "w", "\"metal door\""}) {
        search.setFocus();
        for (const QChar key : QString::fromUtf8(query)) {
            QTest::keyClicks(&search, QString(key));
            pause();
        }
        EXPECT_TRUE(running.waitFor([&] { return running.listedSounds() < all; }, 60s)) << query;
        pause(500ms);
        search.selectAll();
        QTest::keyClick(&search, Qt::Key_Backspace);
        EXPECT_TRUE(running.waitFor([&] { return running.listedSounds() == all; }, 60s)) << query;
        pause(500ms);
    }
}

TEST_F(LargeLibraryJourneys, selectsASoundAndMovesThroughTheWholeList) {
    RunningApplication& running = app();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->model()->rowCount(), 0);
    running.click(*list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    pause();
    for (int step = 0; step < 10; ++step) {
        QTest::keyClick(list, Qt::Key_Down);
        pause();
    }
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown}) {
        QTest::keyClick(list, key);
        pause(200ms);
    }
    // The last sound and back to the first.
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home}) {
        QTest::keyClick(list, key, Qt::ControlModifier);
        pause(200ms);
    }
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 0);
}

TEST_F(LargeLibraryJourneys, opensEveryPageAndComesBackToTheList) {
    RunningApplication& running = app();
    int opened = 0;
    for (const char* screen : {"organize", "projects", "studio", "repos", "settings", "explorer"}) {
        NativeButton* button = running.window().navigationButton(QString::fromLatin1(screen));
        if (button == nullptr || !button->isVisible()) {
            continue;
        }
        running.click(*button);
        ++opened;
        pause(1500ms);
        test::advanceAnimations(600);
        running.settle();
    }
    EXPECT_GE(opened, 5);
    EXPECT_TRUE(running.waitFor([&] { return running.listedSounds() > 0; }));
}

TEST_F(LargeLibraryJourneys, theQuickSearchPanelFindsSounds) {
    RunningApplication& running = app();
    GlobalShortcut& shortcut = running.delegate().life()->background.quickSearch().registration();
    ASSERT_TRUE(shortcut.onPressed);
    shortcut.onPressed();
    QWidget* panel = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("quickSearchPanel") && window->isVisible()) {
                panel = window;
            }
        }
        return panel != nullptr;
    }));
    auto* field = panel->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    for (const QChar key : QStringLiteral("metal hit")) {
        QTest::keyClicks(field, QString(key));
        pause();
    }
    pause(1000ms);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(running.waitFor([&] { return !panel->isVisible(); }));
}

} // namespace
} // namespace zav::app_test
