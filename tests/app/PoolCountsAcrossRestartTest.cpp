#include "RunningApplication.h"

#include "controls/buttons/NativeButton.h"
#include "controls/tables/NativeOutlineView.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/NativePoolColumn.h"
#include "shell/NativeWindowController.h"
#include "shell/WorkspaceSidebar.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

// The pools' counts in the running program, from a fresh profile and again after a restart on it: the
// sidebar's badges are the board's lanes once the analysis has placed the sounds (its labels and pool
// scores arrive after the first load and move sounds between pools without any edit). Run as a process
// of its own (app.PoolCountsAcrossRestart), so that the first load is the program's first.
namespace zav::app_test {
namespace {

// Pool id to (sidebar badge, lane's sounds), for every lane of the automatic board.
using Counts = std::map<std::string, std::pair<std::optional<std::int64_t>, std::int64_t>>;

Counts shownCounts(NativeWindowController& window, NativeOrganizeController& page) {
    Counts counts;
    for (const NativePoolColumn* column : page.currentArrangement().boards) {
        counts[column->pool()] = {window.sidebarCountShown(QStringLiteral("pool:") + QString::fromStdString(column->pool())),
                                  static_cast<std::int64_t>(column->rows().size())};
    }
    return counts;
}

bool agree(const Counts& counts) {
    if (counts.empty()) {
        return false;
    }
    for (const auto& [pool, shown] : counts) {
        if (shown.first != shown.second) {
            return false;
        }
    }
    return true;
}

std::string describe(const Counts& counts) {
    std::ostringstream text;
    for (const auto& [pool, shown] : counts) {
        if (shown.first != shown.second || shown.second > 0) {
            text << pool << ": sidebar " << (shown.first ? std::to_string(*shown.first) : "none") << ", lane "
                 << shown.second << "; ";
        }
    }
    return text.str();
}

// Waits for the analysis of the load to have placed the sounds: the classifier's labels are in, no
// pool scoring runs, and the model has nothing left to do.
bool waitForPlacement(RunningApplication& running) {
    NativeLibraryModel& model = running.window().model();
    return running.waitFor(
        [&] { return !model.content().soundClasses.empty() && !model.poolPlacementRunning() && !model.busy(); });
}

void checkBadgesEqualLanes(RunningApplication& running, const char* when) {
    SCOPED_TRACE(when);
    NativeWindowController& window = running.window();
    ASSERT_TRUE(waitForPlacement(running)) << "the analysis never placed the sounds";
    for (const LibrarySnapshot::Item& item : window.model().items()) {
        if (item.name.starts_with("Take_")) {
            ASSERT_NE(window.model().poolID(item), "misc") << item.name << ": the classifier placed it";
        }
    }

    // The pools group opens under a real click, so that the badges show.
    NativeOutlineView& outline = window.sidebarOutline();
    const QModelIndex pools = window.sidebarModel().findID(QStringLiteral("pools"));
    ASSERT_TRUE(pools.isValid());
    if (!outline.isExpanded(pools)) {
        running.click(*outline.viewport(), outline.visualRect(pools).center());
        ASSERT_TRUE(running.waitFor([&] { return outline.isExpanded(pools); }));
    }

    NativeButton* nav = window.navigationButton(QStringLiteral("organize"));
    ASSERT_NE(nav, nullptr);
    running.click(*nav);
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("organizePage")) != nullptr; }));
    auto* page = dynamic_cast<NativeOrganizeController*>(window.page(QStringLiteral("organize")));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(window.model().poolBrowsingMode(), NativeLibraryModel::PoolBrowsingMode::automatic);

    // Every lane's sounds and the sidebar's badge of its pool agree, and all the sounds are in a lane.
    const bool agreed = running.waitFor([&] {
        const Counts counts = shownCounts(window, *page);
        std::int64_t laned = 0;
        for (const auto& [pool, shown] : counts) {
            laned += shown.second;
        }
        return agree(counts) && laned == static_cast<std::int64_t>(running.soundNames().size());
    });
    EXPECT_TRUE(agreed) << describe(shownCounts(window, *page));
    running.mainWindow().grab().save(QStringLiteral("running-application-pool-counts.png"));
}

TEST(PoolCountsAcrossRestart, theSidebarsPoolBadgesEqualTheBoardsLanesAfterTheFirstLoadAndARestart) {
    // Named for no pool, the tones go to the catch-all pool until the classifier hears them.
    const std::vector<std::string> tones = {"Take_07.wav", "Take_08.wav"};
    std::shared_ptr<testing::TemporaryFolder> home;
    {
        RunningApplication running(nullptr, tones); // throws when the window never shows
        running.walkFirstRunSetup();
        home = running.sharedHome();
        checkBadgesEqualLanes(running, "after the first load");
    }
    RunningApplication again(home, tones);
    ASSERT_TRUE(again.waitFor([&] { return again.window().model().items().size() == again.soundNames().size(); }))
        << "the library was not loaded again after the restart";
    checkBadgesEqualLanes(again, "after a restart");
}

} // namespace
} // namespace zav::app_test
