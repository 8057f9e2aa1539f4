// Building the searchable entries of a large library (paid once per change of the library's search
// metadata, before the first query): sequentially and in parallel chunks on 2 and 8 threads, the column
// table made from them, and the meaning documents made from the entries. Reports the heap bytes one
// entry holds.

#include "../tests/search/SearchLibraryFixture.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPrepared.h"
#include "search/NativeSearchTable.h"
#include "search/SoundClassVocabulary.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zav;

const std::vector<NativeSearchInput>& inputs(std::size_t count) {
    static std::map<std::size_t, std::vector<NativeSearchInput>> made;
    auto& slot = made[count];
    if (slot.empty()) {
        slot = search_fixture::makeInputs(count, 2026);
    }
    return slot;
}

const NativeSearchCatalog& catalog() {
    static const NativeSearchCatalog value = search_fixture::catalog();
    return value;
}

const SoundClassVocabulary& vocabulary() {
    return search_fixture::vocabulary();
}

std::size_t heapBytes(const std::string& text) {
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

std::size_t heapBytes(const std::vector<std::string>& texts) {
    std::size_t bytes = texts.capacity() * sizeof(std::string);
    for (const std::string& text : texts) {
        bytes += heapBytes(text);
    }
    return bytes;
}

// What one entry occupies: the value itself and everything its strings, lists and sets allocate
// (allocator overhead not counted).
std::size_t entryBytes(const NativeSearchEntry& e) {
    std::size_t bytes = sizeof(NativeSearchEntry);
    for (const std::string* text : {&e.item.id, &e.item.name, &e.item.file, &e.item.pack, &e.item.category,
                                    &e.item.rel, &e.title, &e.pool, &e.poolName, &e.fields.name,
                                    &e.fields.tags, &e.fields.category, &e.fields.heard, &e.titleKey.bytes}) {
        bytes += heapBytes(*text);
    }
    for (const std::vector<std::string>* list :
         {&e.savedTags, &e.tags, &e.heard, &e.folders, &e.fields.nameWords, &e.fields.tagWords,
          &e.fields.categoryWords, &e.fields.heardWords}) {
        bytes += heapBytes(*list);
    }
    if (e.kind) {
        bytes += heapBytes(*e.kind);
    }
    bytes += e.kindFamily.size() * 40; // one red-black tree node per group
    return bytes;
}

void buildEntries(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<std::size_t>(state.range(1));
    const std::vector<NativeSearchInput>& library = inputs(count);
    std::unique_ptr<ThreadPool> pool = threads == 0 ? nullptr : std::make_unique<ThreadPool>(threads);
    NativeSearchEntryBuild build;
    build.pool = pool.get();
    build.vocabulary = &vocabulary();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<NativeSearchEntry> entries = makeSearchEntries(library, catalog(), build);
        benchmark::DoNotOptimize(entries.data());
        state.PauseTiming();
        bytes = 0;
        for (const NativeSearchEntry& entry : entries) {
            bytes += entryBytes(entry);
        }
        entries.clear();
        state.ResumeTiming();
    }
    state.counters["bytes/entry"] = static_cast<double>(bytes) / static_cast<double>(count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
// Arguments: entries, threads (0 builds on the calling thread).
BENCHMARK(buildEntries)
    ->Args({100000, 0})
    ->Args({100000, 2})
    ->Args({100000, 8})
    ->Args({250000, 0})
    ->Args({250000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The column table of built entries (made once per list of entries), and one slice of it made again as a
// tag change of one sound does; bytes per sound of the table beside those of the entries.
void buildTable(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<std::size_t>(state.range(1));
    ThreadPool pool(std::max<std::size_t>(1, threads));
    NativeSearchEntryBuild build;
    build.pool = &pool;
    build.vocabulary = &vocabulary();
    const std::vector<NativeSearchEntry> entries = makeSearchEntries(inputs(count), catalog(), build);
    std::shared_ptr<const NativeSearchTable> table;
    for (auto _ : state) {
        table = NativeSearchTable::make(entries, threads == 0 ? nullptr : &pool);
        benchmark::DoNotOptimize(table.get());
    }
    std::size_t entryBytesTotal = 0;
    for (const NativeSearchEntry& entry : entries) {
        entryBytesTotal += entryBytes(entry);
    }
    const std::uint32_t changed[] = {static_cast<std::uint32_t>(count / 2)};
    const auto before = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(NativeSearchTable::update(table, entries, changed).get());
    state.counters["update_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    state.counters["table_bytes/entry"] = static_cast<double>(table->bytes()) / static_cast<double>(count);
    state.counters["entry_bytes/entry"] = static_cast<double>(entryBytesTotal) / static_cast<double>(count);
}
// Arguments: entries, threads (0 builds on the calling thread).
BENCHMARK(buildTable)->Args({250000, 0})->Args({250000, 8})->Unit(benchmark::kMillisecond)->UseRealTime();

void semanticDocuments(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    NativeSearchEntryBuild build;
    build.vocabulary = &vocabulary();
    const std::vector<NativeSearchEntry> entries = makeSearchEntries(inputs(count), catalog(), build);
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeSemanticDocuments(entries, "all", searchTraitNames()));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(semanticDocuments)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
