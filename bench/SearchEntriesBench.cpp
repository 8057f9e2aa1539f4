// Building the searchable entries of a large library (paid once per change of the library's search
// metadata, before the first query): sequentially and in parallel chunks on 2 and 8 threads, the column
// table made from them, and the meaning documents made from the entries. Reports the heap bytes one
// entry holds, member by member, and what the allocator says the entries of a large library take.

#include "../tests/search/SearchLibraryFixture.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPrepared.h"
#include "search/NativeSearchTable.h"
#include "search/SearchBytes.h"
#include "search/SearchGroupSet.h"
#include "search/SearchWordList.h"
#include "search/SoundClassVocabulary.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

std::size_t heapBytes(const SearchWordList& words) {
    return words.blockBytes();
}

std::size_t heapBytes(const SearchBytes& bytes) {
    return bytes.blockBytes();
}

std::size_t heapBytes(const SearchGroupSet& groups) {
    return groups.blockBytes();
}

std::size_t heapBytes(const std::optional<std::string>& text) {
    return text ? heapBytes(*text) : 0;
}

// The members of one entry by name, each with the bytes it holds: its own size and what it allocates
// (allocator overhead not counted). The member sizes add up to the entry's.
std::vector<std::pair<const char*, std::size_t>> memberBytes(const NativeSearchEntry& e) {
    const auto held = [](const auto& member) { return sizeof(member) + heapBytes(member); };
    const LibrarySnapshot::Item& item = e.item;
    const NativeSearchFields& f = e.fields;
    return {
        {"item", sizeof(item) + heapBytes(item.id) + heapBytes(item.name) + heapBytes(item.file) +
                     heapBytes(item.pack) + heapBytes(item.category) + heapBytes(item.rel)},
        {"title", held(e.title)},
        {"savedTags", held(e.savedTags)},
        {"pool", held(e.pool)},
        {"poolName", held(e.poolName)},
        {"tags", held(e.tags)},
        {"heard", held(e.heard)},
        {"duration", sizeof(e.duration)},
        {"measurement", sizeof(e.measurement)},
        {"fieldTexts", held(f.name) + held(f.tags) + held(f.category) + held(f.heard)},
        {"fieldWords", held(f.nameWords) + held(f.tagWords) + held(f.categoryWords) + held(f.heardWords)},
        {"fieldPairs", sizeof(f) - 4 * sizeof(f.name) - 4 * sizeof(f.nameWords)}, // with the fields' padding
        {"folders", held(e.folders)},
        {"kind", held(e.kind)},
        {"kindFamily", held(e.kindFamily)},
        {"titleKey", sizeof(e.titleKey) + heapBytes(e.titleKey.bytes)},
        {"padding", sizeof(NativeSearchEntry) - sizeof(item) - sizeof(e.title) - sizeof(e.savedTags) -
                        sizeof(e.pool) - sizeof(e.poolName) - sizeof(e.tags) - sizeof(e.heard) -
                        sizeof(e.duration) - sizeof(e.measurement) - sizeof(f) - sizeof(e.folders) -
                        sizeof(e.kind) - sizeof(e.kindFamily) - sizeof(e.titleKey)},
    };
}

// What one entry occupies: the value itself and everything its strings, lists and sets allocate
// (allocator overhead not counted).
std::size_t entryBytes(const NativeSearchEntry& e) {
    std::size_t bytes = 0;
    for (const auto& [name, memberSize] : memberBytes(e)) {
        bytes += memberSize;
    }
    return bytes;
}

// Bytes the allocator hands out now: small blocks and mapped ones.
std::size_t allocatedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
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

// The entries of 250,000 sounds as the allocator sees them (glibc's bytes in use, block headers and
// rounding included, before and after the build), beside the bytes the entries count themselves, and
// those bytes member by member.
void entriesHeap(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<NativeSearchInput>& library = inputs(count);
    ThreadPool pool(8);
    NativeSearchEntryBuild build;
    build.pool = &pool;
    build.vocabulary = &vocabulary();
    makeSearchEntries(library, catalog(), build); // every lazily made table made once
    malloc_trim(0);
    for (auto _ : state) {
        const std::size_t before = allocatedBytes();
        std::vector<NativeSearchEntry> entries = makeSearchEntries(library, catalog(), build);
        const std::size_t after = allocatedBytes();
        state.PauseTiming();
        std::map<std::string, std::size_t> members;
        std::size_t counted = 0;
        for (const NativeSearchEntry& entry : entries) {
            for (const auto& [name, bytes] : memberBytes(entry)) {
                members[name] += bytes;
                counted += bytes;
            }
        }
        const auto perEntry = [count](std::size_t bytes) {
            return static_cast<double>(bytes) / static_cast<double>(count);
        };
        state.counters["malloc_bytes/entry"] = perEntry(after - before);
        state.counters["bytes/entry"] = perEntry(counted);
        for (const auto& [name, bytes] : members) {
            state.counters["m_" + name] = perEntry(bytes);
        }
        entries = {};
        malloc_trim(0);
        state.ResumeTiming();
    }
}
BENCHMARK(entriesHeap)->Arg(250000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
