// The quick search list over a library of 50,000 sounds, headless: a refresh to the recent sounds, a
// refresh to pool suggestions from cached counts, a reload of 40 rows, and one pass of the playback
// ticker over the visible rows when nothing changed (the repaints it asked for are counted). Also the
// whole panel painted with 100 results of a library of 250,000 sounds showing, placed on a screen of
// 1600 × 1000 and of 2560 × 1440 (the panel keeps its own width; goal 16 ms, one frame).
#include "PagePaintBench.h"
#include "QuickSearchBenchSetup.h"
#include "model/QuickSearchLog.h"
#include "quicksearch/NativeQuickSearch.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace zav {
namespace {

constexpr int kSounds = 50'000;
constexpr int kPools = 200;

// A library held wholly in memory and never changed after its constructor, so the pointers and
// positions it hands out stay valid as long as it lives. The revision is fixed at 1, which tells a
// reader that the list is the same at every refresh.
class BenchLibrary final : public QuickSearchLibrary {
public:
    explicit BenchLibrary(int sounds = kSounds)
        : sounds_(sounds) {
        for (int i = 0; i < sounds; ++i) {
            LibrarySnapshot::Item item;
            item.id = "sound-" + std::to_string(i);
            item.name = "Sound number " + std::to_string(i);
            item.file = item.name + ".wav";
            item.category = "Pool " + std::to_string(i % kPools);
            item.pack = item.category;
            item.rel = item.category + "/" + item.file;
            // The size before the push is the position the item is about to take: the first sound
            // is stored under 0. The id has to be read here, before the item is moved away.
            index_[item.id] = items_.size();
            items_.push_back(std::move(item));
            // Sounds 0, 3, 6 and so on get a peak, 16,667 of 50,000; the others make `peak` return
            // null, so the rows meet both cases. The key comes from `items_.back()` because `item`
            // has been moved from.
            if (i % 3 == 0) {
                PeakSnapshot peak{3.5, 48000, 1,
                                  std::vector<std::uint8_t>(90, static_cast<std::uint8_t>(i % 100)),
                                  std::nullopt};
                peaks_[items_.back().id] = std::move(peak);
            }
        }
        for (int i = 0; i < 60; ++i) {
            // Spreads the recent sounds over the library: 0, 797, 1594, up to 59 × 797 = 47,023.
            // That is below 50,000, so nothing wraps round and the 60 ids are distinct; a much
            // smaller library could repeat some.
            recent_.push_back("sound-" + std::to_string((i * 797) % sounds));
        }
    }
    std::int64_t soundCount() const override { return sounds_; }
    std::int64_t listRevision() const override { return 1; }
    std::vector<std::string> recentSoundIDs() const override { return recent_; }
    std::optional<LibrarySnapshot::Item> soundWithID(const std::string& id) const override {
        const auto found = index_.find(id);
        return found == index_.end() ? std::nullopt : std::optional(items_[found->second]);
    }
    const PeakSnapshot* peak(const std::string& id) const override {
        const auto found = peaks_.find(id);
        return found == peaks_.end() ? nullptr : &found->second;
    }
    // An empty query accepts every pool at rank 3, and a query found anywhere in the name gives
    // rank 1. The comparison respects case: "Pool" is found in "Pool 12", "pool" is not.
    std::optional<int> poolMatchRank(const std::string& pool, const std::string& query) const override {
        if (query.empty()) {
            return 3;
        }
        return pool.find(query) != std::string::npos ? std::optional(1) : std::nullopt;
    }
    // Walks every item at each call, the cost that cached counts spare. With 50,000 sounds in 200
    // pools each count is 250.
    std::unordered_map<std::string, int> countPoolsNow() const override {
        std::unordered_map<std::string, int> counts;
        for (const auto& item : items_) {
            ++counts[item.category];
        }
        return counts;
    }
    // Calls `done` before returning, so the counts are there without a turn of the event loop.
    void
    loadPoolCounts(std::function<void(std::optional<std::unordered_map<std::string, int>>)> done) override {
        done(countPoolsNow());
    }
    // The same answer at every call, which is what lets a ticker pass find nothing changed.
    // "sound-0" is also the first of the recent sounds.
    QuickPlaybackState playback() const override { return {std::string("sound-0"), false, 3.5, 0}; }

    const std::vector<LibrarySnapshot::Item>& items() const { return items_; }

private:
    int sounds_;
    std::vector<LibrarySnapshot::Item> items_;
    std::unordered_map<std::string, std::size_t> index_;
    std::unordered_map<std::string, PeakSnapshot> peaks_;
    std::vector<std::string> recent_;
};

// An opened quick search over the default library, ready before the timed loop begins. `search` is
// declared last and so destroyed first, while the model it refers to still exists; `stored` comes
// before the model because the model's callbacks point into it.
struct Fixture {
    Fixture() {
        stored.wire(model);
        model.library = library;
        search = std::make_unique<NativeQuickSearch>(model, std::make_unique<BenchQuickDesktop>(true));
        search->show();
        QCoreApplication::processEvents();
    }
    ~Fixture() {
        // Closing and handling the events that follow happen here, while all members are still
        // alive.
        search->close("Escape");
        QCoreApplication::processEvents();
        QuickSearchLog::flush();
    }
    BenchQuickState stored;
    std::shared_ptr<BenchLibrary> library = std::make_shared<BenchLibrary>();
    QuickSearchModel model;
    std::unique_ptr<NativeQuickSearch> search;
};

void BM_RefreshToRecentSounds(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        fixture.search->refresh("");
    }
    state.counters["rows"] = fixture.search->rows().count();
}
BENCHMARK(BM_RefreshToRecentSounds)->Unit(benchmark::kMillisecond);

void BM_RefreshToCachedPoolSuggestions(benchmark::State& state) {
    Fixture fixture;
    // Has to stay ahead of the loop, or the first timed pass would include the walk over all
    // 50,000 sounds.
    fixture.search->refresh("/"); // counts the pools once
    for (auto _ : state) {
        fixture.search->refresh("/Pool");
    }
    state.counters["rows"] = fixture.search->rows().count();
}
BENCHMARK(BM_RefreshToCachedPoolSuggestions)->Unit(benchmark::kMillisecond);

void BM_ReloadFortyRows(benchmark::State& state) {
    Fixture fixture;
    QuickSearchContent content;
    for (int i = 0; i < 40; ++i) {
        // Takes sounds 0, 1,000, up to 39,000, all inside the library. They all fall in "Pool 0",
        // and 14 of the 40 have a peak.
        content.results.push_back(fixture.library->items()[static_cast<std::size_t>(i * 1'000)]);
    }
    content.matchCount = 10;
    content.similarCount = 20;
    for (auto _ : state) {
        // Hands over finished content, so the time holds the reload of the rows and no search for
        // results.
        fixture.search->showContent(content, "door");
    }
    state.counters["rows"] = fixture.search->rows().count();
}
BENCHMARK(BM_ReloadFortyRows)->Unit(benchmark::kMillisecond);

void BM_TickerPassWhenNothingChanged(benchmark::State& state) {
    Fixture fixture;
    fixture.search->refresh("");
    (void)fixture.search->table().grab(); // the visible rows get their cells
    // One pass before the count is read, so that repaints for bringing fresh cells up to date are
    // not charged to the loop.
    fixture.search->refreshPlaybackStates();
    const int before = fixture.search->table().repaintsRequested();
    for (auto _ : state) {
        fixture.search->refreshPlaybackStates();
    }
    state.counters["visibleCells"] = static_cast<double>(visibleTableRows(fixture.search->table()).second);
    // The table's counter is a running total, so the value from before the loop is taken off; 0
    // means that no timed pass asked for a repaint.
    state.counters["repaints"] = fixture.search->table().repaintsRequested() - before;
}
BENCHMARK(BM_TickerPassWhenNothingChanged)->Unit(benchmark::kMicrosecond);

// Builds its own search instead of using `Fixture`, since both the library's size and the screen
// differ. The library is built again for each screen size, outside the painting.
void BM_PaintPanelWithResults(benchmark::State& state) {
    BenchQuickState stored;
    QuickSearchModel model;
    stored.wire(model);
    auto library = std::make_shared<BenchLibrary>(250'000);
    model.library = library;
    NativeQuickSearch search(model, std::make_unique<BenchQuickDesktop>(true, std::nullopt, bench::pagePaintSize(state)));
    search.show();
    QCoreApplication::processEvents();
    QuickSearchContent content;
    for (int i = 0; i < 100; ++i) {
        // A step of 2,477 reaches 99 × 2,477 = 245,223, just inside the 250,000 sounds, so the
        // results come from the whole library.
        content.results.push_back(library->items()[static_cast<std::size_t>(i * 2'477)]);
    }
    content.matchCount = 60;
    content.similarCount = 40;
    search.showContent(content, "door");
    bench::settleWidgets();
    NativeQuickSearchPanel& panel = search.panel();
    bench::paintWholePage(state, panel, "quick-search-" + std::to_string(state.range(0)));
    state.counters["rows"] = search.rows().count();
    state.counters["visible_rows"] = static_cast<double>(visibleTableRows(search.table()).second);
    // A panel without its rows would paint quickly and give a flattering time, so such a run is
    // reported as an error. More than 100 rows are accepted.
    if (search.rows().count() < 100 || visibleTableRows(search.table()).second == 0) {
        state.SkipWithError("the panel does not show its results");
    }
    search.close("Escape");
    QCoreApplication::processEvents();
    QuickSearchLog::flush();
}
// The fixed 60 iterations keep the benchmark library from calling the function repeatedly to find
// a count, which would rebuild the 250,000 sounds each time.
BENCHMARK(BM_PaintPanelWithResults)->Apply(bench::pagePaintSizes)->Iterations(60);

} // namespace
} // namespace zav
