#include "search/NativeSearchTable.h"

#include "platform/ThreadPool.h"
#include "search/NativeMatchScoring.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchIDIndex.h"
#include "search/SearchText.h"

#include <algorithm>
#include <unordered_map>

namespace zav {
namespace {

std::size_t sliceCountFor(std::size_t size) {
    return (size + NativeSearchTable::kSliceSize - 1) / NativeSearchTable::kSliceSize;
}

std::span<const NativeSearchEntry> sliceEntries(std::span<const NativeSearchEntry> entries, std::size_t slice) {
    const std::size_t begin = slice * NativeSearchTable::kSliceSize;
    return entries.subspan(begin, std::min(NativeSearchTable::kSliceSize, entries.size() - begin));
}

template <typename Body>
void forEachSlice(std::size_t count, ThreadPool* pool, const Body& body) {
    if (pool != nullptr && count > 1) {
        pool->parallelFor(count, body);
        return;
    }
    for (std::size_t slice = 0; slice < count; ++slice) {
        body(slice);
    }
}

} // namespace

std::shared_ptr<const NativeSearchTable::Slice>
NativeSearchTable::makeSlice(std::span<const NativeSearchEntry> entries) {
    auto slice = std::make_shared<Slice>();
    slice->pairs.reserve(entries.size());
    // The distinct words first, by first appearance; then put in byte order and the lists renumbered.
    std::unordered_map<std::string_view, std::uint32_t> seen;
    std::vector<std::string_view> found;
    std::vector<std::uint8_t> columnsOfFound;
    slice->starts.reserve(entries.size() * kColumns + 1);
    for (const NativeSearchEntry& entry : entries) {
        const NativeSearchFields& fields = entry.fields;
        slice->pairs.push_back(fields.pairs.computed ? fields.pairs : searchPairsOf(fields));
        for (std::size_t column = 0; column < kColumns; ++column) {
            slice->starts.push_back(static_cast<std::uint32_t>(slice->wordIDs.size()));
            for (const std::string_view word : searchColumnWords(fields, column)) {
                const auto [at, added] = seen.try_emplace(word, static_cast<std::uint32_t>(found.size()));
                if (added) {
                    found.push_back(word);
                    columnsOfFound.push_back(0);
                }
                columnsOfFound[at->second] |= static_cast<std::uint8_t>(1u << column);
                slice->wordIDs.push_back(at->second);
            }
        }
    }
    slice->starts.push_back(static_cast<std::uint32_t>(slice->wordIDs.size()));

    std::vector<std::uint32_t> order(found.size());
    for (std::uint32_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    std::sort(order.begin(), order.end(), [&found](std::uint32_t a, std::uint32_t b) { return found[a] < found[b]; });
    std::vector<std::uint32_t> renumbered(found.size());
    slice->words.reserve(found.size());
    slice->wordColumns.reserve(found.size());
    for (std::uint32_t place = 0; place < order.size(); ++place) {
        renumbered[order[place]] = place;
        slice->words.emplace_back(found[order[place]]);
        slice->wordColumns.push_back(columnsOfFound[order[place]]);
    }
    for (std::uint32_t& id : slice->wordIDs) {
        id = renumbered[id];
    }
    slice->wordIDs.shrink_to_fit();
    return slice;
}

std::shared_ptr<const NativeSearchTable> NativeSearchTable::make(std::span<const NativeSearchEntry> entries,
                                                                ThreadPool* pool) {
    auto table = std::make_shared<NativeSearchTable>();
    table->size_ = entries.size();
    table->slices_.resize(sliceCountFor(entries.size()));
    forEachSlice(table->slices_.size(), pool,
                 [&](std::size_t slice) { table->slices_[slice] = makeSlice(sliceEntries(entries, slice)); });
    table->ids_ = NativeSearchIDIndex::make(entries);
    return table;
}

std::shared_ptr<const NativeSearchTable>
NativeSearchTable::update(const std::shared_ptr<const NativeSearchTable>& previous,
                          std::span<const NativeSearchEntry> entries, std::span<const std::uint32_t> changed,
                          ThreadPool* pool) {
    if (!previous || previous->size_ != entries.size()) {
        return make(entries, pool);
    }
    auto table = std::make_shared<NativeSearchTable>(*previous);
    std::vector<std::size_t> rebuilt;
    for (const std::uint32_t position : changed) {
        if (position < entries.size()) {
            rebuilt.push_back(position / kSliceSize);
        }
    }
    std::sort(rebuilt.begin(), rebuilt.end());
    rebuilt.erase(std::unique(rebuilt.begin(), rebuilt.end()), rebuilt.end());
    forEachSlice(rebuilt.size(), pool, [&](std::size_t at) {
        table->slices_[rebuilt[at]] = makeSlice(sliceEntries(entries, rebuilt[at]));
    });
    // The id index stays while every changed sound keeps its id (the others are unchanged).
    const bool idsKept = table->ids_ && table->ids_->unique() &&
                         std::all_of(changed.begin(), changed.end(), [&](std::uint32_t position) {
                             return position >= entries.size() ||
                                    table->ids_->find(entries[position].id(), entries) == position;
                         });
    if (!idsKept) {
        table->ids_ = NativeSearchIDIndex::make(entries);
    }
    return table;
}

std::size_t NativeSearchTable::bytes() const {
    std::size_t total = slices_.capacity() * sizeof(slices_.front());
    for (const auto& slice : slices_) {
        total += sizeof(Slice) + slice->pairs.capacity() * sizeof(NativeSearchPairs) +
                 slice->wordColumns.capacity() + slice->wordIDs.capacity() * sizeof(std::uint32_t) +
                 slice->starts.capacity() * sizeof(std::uint32_t) +
                 slice->words.capacity() * sizeof(std::string);
        for (const std::string& word : slice->words) {
            total += word.capacity() >= sizeof(std::string) ? word.capacity() + 1 : 0;
        }
    }
    return total;
}

NativeSearchWordIndex::NativeSearchWordIndex(const NativeSearchTable& table,
                                             const NativeSearchWordQuestions& questions, ThreadPool* pool) {
    const std::size_t close = std::min<std::size_t>(questions.close.size(), 32);
    std::vector<std::size_t> characters(close);
    for (std::size_t word = 0; word < close; ++word) {
        characters[word] = searchCharacterCount(questions.close[word]);
    }
    bySlice_.resize(table.sliceCount());
    forEachSlice(table.sliceCount(), pool, [&](std::size_t index) {
        const NativeSearchTable::Slice& slice = table.slice(index);
        std::vector<std::uint32_t>& answers = bySlice_[index];
        answers.assign(slice.words.size(), 0);
        for (std::size_t at = 0; at < slice.words.size(); ++at) {
            for (std::size_t word = 0; word < close; ++word) {
                if (closeSpellingOfLength(questions.close[word], characters[word], slice.words[at])) {
                    answers[at] |= 1u << word;
                }
            }
        }
    });
}

NativeSearchWordAnswers NativeSearchWordIndex::answersOf(const NativeSearchTable& table,
                                                         std::size_t position) const {
    NativeSearchWordAnswers result;
    const std::size_t sliceIndex = position / NativeSearchTable::kSliceSize;
    const NativeSearchTable::Slice& slice = table.slice(sliceIndex);
    const std::vector<std::uint32_t>& answers = bySlice_[sliceIndex];
    const std::size_t sound = position % NativeSearchTable::kSliceSize;
    for (std::size_t column = 0; column < NativeSearchTable::kColumns; ++column) {
        std::uint32_t any = 0;
        for (const std::uint32_t id : slice.wordsOf(sound, column)) {
            any |= answers[id];
        }
        result.close[column] = any;
    }
    return result;
}

} // namespace zav
