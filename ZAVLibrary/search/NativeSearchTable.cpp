#include "search/NativeSearchTable.h"

#include "platform/ThreadPool.h"
#include "search/NativeMatchScoring.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchIDIndex.h"
#include "search/NativeSearchTitleOrder.h"
#include "search/NativeSearchTraits.h"
#include "search/SearchRegex.h"
#include "search/SearchSubstring.h"
#include "search/SearchText.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace zav {
namespace {

std::size_t sliceCountFor(std::size_t size) {
    return (size + NativeSearchTable::kSliceSize - 1) / NativeSearchTable::kSliceSize;
}

std::span<const NativeSearchEntry> sliceEntries(std::span<const NativeSearchEntry> entries,
                                                std::size_t slice) {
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

// One string per folder list, telling every list apart: each name preceded by its length.
std::string folderListKey(const SearchWordList& folders) {
    std::string key;
    for (const std::string_view folder : folders) {
        const std::uint32_t size = static_cast<std::uint32_t>(folder.size());
        key.append(reinterpret_cast<const char*>(&size), sizeof size).append(folder);
    }
    return key;
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

bool searchWordsArePlainPieces(std::string_view text, const SearchWordList& words) {
    std::size_t next = 0; // the word the next piece must equal
    std::size_t start = 0;
    auto piece = [&](std::size_t end) {
        std::size_t last = end;
        while (last > start && text[last - 1] >= '0' && text[last - 1] <= '9') {
            --last;
        }
        if (last == start) {
            return true;
        }
        if (next >= words.size() || words[next] != text.substr(start, last - start)) {
            return false;
        }
        ++next;
        return true;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (isAsciiAlnum(c)) {
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80 || !piece(at)) {
            return false;
        }
        start = at + 1;
    }
    return piece(text.size()) && next == words.size();
}

std::shared_ptr<const NativeSearchTable::Slice>
NativeSearchTable::makeSlice(std::span<const NativeSearchEntry> entries) {
    auto slice = std::make_shared<Slice>();
    slice->pairs.reserve(entries.size());
    // The distinct words first, by first appearance; then put in byte order and the lists renumbered.
    std::unordered_map<std::string_view, std::uint32_t> seen;
    std::vector<std::string_view> found;
    std::vector<std::uint8_t> columnsOfFound;
    slice->starts.reserve(entries.size() * kColumns + 1);
    slice->folderListOf.reserve(entries.size());
    slice->traits.reserve(entries.size());
    slice->poolOf.reserve(entries.size());
    slice->packOf.reserve(entries.size());
    std::unordered_map<std::string_view, std::uint16_t> poolNumbers;
    std::unordered_map<std::string_view, std::uint16_t> packNumbers;
    std::unordered_map<std::string, std::uint16_t> folderListNumbers; // by folderListKey
    for (const NativeSearchEntry& entry : entries) {
        const NativeSearchFields& fields = entry.fields;
        // Neighbours mostly share their folders: the last list is compared first.
        if (!slice->folderListOf.empty() && slice->folderLists[slice->folderListOf.back()] == entry.folders) {
            slice->folderListOf.push_back(slice->folderListOf.back());
        } else {
            const auto [list, newList] = folderListNumbers.try_emplace(
                folderListKey(entry.folders), static_cast<std::uint16_t>(slice->folderLists.size()));
            if (newList) {
                slice->folderLists.push_back(entry.folders);
            }
            slice->folderListOf.push_back(list->second);
        }
        const auto [pool, newPool] =
            poolNumbers.try_emplace(entry.pool, static_cast<std::uint16_t>(slice->pools.size()));
        if (newPool) {
            slice->pools.push_back(entry.pool);
        }
        slice->poolOf.push_back(pool->second);
        const auto [pack, newPack] =
            packNumbers.try_emplace(entry.item.pack, static_cast<std::uint16_t>(slice->packs.size()));
        if (newPack) {
            slice->packs.push_back(entry.item.pack);
        }
        slice->packOf.push_back(pack->second);
        slice->pairs.push_back(fields.pairs.computed ? fields.pairs : searchPairsOf(fields));
        bool plain = true;
        for (std::size_t column = 0; column < kColumns && plain; ++column) {
            plain = searchWordsArePlainPieces(searchColumnText(fields, column),
                                              searchColumnWords(fields, column));
        }
        slice->plain.push_back(plain ? 1 : 0);
        slice->traits.push_back(searchTraitBits(entry.measurement ? &*entry.measurement : nullptr));
        slice->allPlain = slice->allPlain && plain;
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
    std::sort(order.begin(), order.end(),
              [&found](std::uint32_t a, std::uint32_t b) { return found[a] < found[b]; });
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
    // Each word's sounds: counted, then placed, sound after sound so that each list ascends. A word a
    // sound holds more than once (in two columns, or twice in one) is listed once for it.
    {
        constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
        std::vector<std::uint32_t> lastSound(found.size(), kNone);
        slice->soundStarts.assign(found.size() + 1, 0);
        const std::size_t sounds = entries.size();
        // Every distinct word of every sound, sound after sound.
        const auto eachWordOnce = [&](const auto& visit) {
            std::fill(lastSound.begin(), lastSound.end(), kNone);
            for (std::size_t sound = 0; sound < sounds; ++sound) {
                for (std::size_t at = slice->starts[sound * kColumns];
                     at < slice->starts[(sound + 1) * kColumns]; ++at) {
                    const std::uint32_t id = slice->wordIDs[at];
                    if (lastSound[id] != sound) {
                        lastSound[id] = static_cast<std::uint32_t>(sound);
                        visit(id, sound);
                    }
                }
            }
        };
        eachWordOnce([&](std::uint32_t id, std::size_t) { ++slice->soundStarts[id + 1]; });
        std::partial_sum(slice->soundStarts.begin(), slice->soundStarts.end(), slice->soundStarts.begin());
        slice->soundsOfWord.resize(slice->soundStarts.back());
        std::vector<std::uint32_t> next(slice->soundStarts.begin(), slice->soundStarts.end() - 1);
        eachWordOnce([&](std::uint32_t id, std::size_t sound) {
            slice->soundsOfWord[next[id]++] = static_cast<std::uint16_t>(sound);
        });
    }
    if (slice->words.size() <= std::size_t{1} << 16) {
        slice->narrowWordIDs.assign(slice->wordIDs.begin(), slice->wordIDs.end());
        std::vector<std::uint32_t>().swap(slice->wordIDs);
    } else {
        slice->wordIDs.shrink_to_fit();
    }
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
    table->titles_ = NativeSearchTitleOrder::make(entries, pool);
    table->numberPools();
    return table;
}

void NativeSearchTable::numberPools() {
    poolIDs_.clear();
    for (const auto& slice : slices_) {
        poolIDs_.insert(poolIDs_.end(), slice->pools.begin(), slice->pools.end());
    }
    std::sort(poolIDs_.begin(), poolIDs_.end());
    poolIDs_.erase(std::unique(poolIDs_.begin(), poolIDs_.end()), poolIDs_.end());
    poolNumbers_.resize(slices_.size());
    for (std::size_t index = 0; index < slices_.size(); ++index) {
        const std::vector<std::string>& pools = slices_[index]->pools;
        poolNumbers_[index].resize(pools.size());
        for (std::size_t local = 0; local < pools.size(); ++local) {
            poolNumbers_[index][local] = static_cast<std::uint32_t>(
                std::lower_bound(poolIDs_.begin(), poolIDs_.end(), std::string_view(pools[local])) -
                poolIDs_.begin());
        }
    }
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
    table->titles_ = NativeSearchTitleOrder::update(table->titles_, entries, changed, pool);
    table->numberPools();
    return table;
}

std::size_t NativeSearchTable::bytes() const {
    std::size_t total = slices_.capacity() * sizeof(slices_.front());
    for (const auto& slice : slices_) {
        total += sizeof(Slice) + slice->pairs.capacity() * sizeof(NativeSearchPairs) +
                 slice->wordColumns.capacity() + slice->wordIDs.capacity() * sizeof(std::uint32_t) +
                 slice->narrowWordIDs.capacity() * sizeof(std::uint16_t) +
                 slice->starts.capacity() * sizeof(std::uint32_t) + slice->plain.capacity() +
                 slice->soundStarts.capacity() * sizeof(std::uint32_t) +
                 slice->soundsOfWord.capacity() * sizeof(std::uint16_t) +
                 slice->traits.capacity() * sizeof(std::uint16_t) +
                 slice->words.capacity() * sizeof(std::string);
        auto heap = [](const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; };
        for (const std::string& word : slice->words) {
            total += heap(word);
        }
        total += (slice->folderListOf.capacity() + slice->poolOf.capacity() + slice->packOf.capacity()) *
                     sizeof(std::uint16_t) +
                 slice->folderLists.capacity() * sizeof(SearchWordList) +
                 (slice->pools.capacity() + slice->packs.capacity()) * sizeof(std::string);
        for (const SearchWordList& list : slice->folderLists) {
            total += list.blockBytes();
        }
        for (const std::string& pool : slice->pools) {
            total += heap(pool);
        }
        for (const std::string& pack : slice->packs) {
            total += heap(pack);
        }
    }
    total += poolIDs_.capacity() * sizeof(std::string_view) +
             poolNumbers_.capacity() * sizeof(std::vector<std::uint32_t>);
    for (const std::vector<std::uint32_t>& numbers : poolNumbers_) {
        total += numbers.capacity() * sizeof(std::uint32_t);
    }
    return total + (titles_ ? titles_->bytes() : 0);
}

NativeSearchWordIndex::NativeSearchWordIndex(const NativeSearchTable& table,
                                             const NativeSearchWordQuestions& questions, ThreadPool* pool,
                                             Answering answering)
    : table_(&table)
    , questions_(questions) {
    const std::size_t close = std::min<std::size_t>(questions.close.size(), 32);
    closeCharacters_.resize(close);
    for (std::size_t word = 0; word < close; ++word) {
        closeCharacters_[word] = searchCharacterCount(questions.close[word]);
    }
    bySlice_.resize(table.sliceCount());
    if (answering == Answering::bySlice) {
        sliceAnswered_ = std::make_unique<std::once_flag[]>(table.sliceCount());
        return;
    }
    forEachSlice(table.sliceCount(), pool, [&](std::size_t index) { bySlice_[index] = answered(index); });
}

void NativeSearchWordIndex::answerSlice(std::size_t index) {
    if (sliceAnswered_) {
        std::call_once(sliceAnswered_[index], [&] { bySlice_[index] = answered(index); });
    }
}

NativeSearchWordIndex::SliceAnswers NativeSearchWordIndex::answered(std::size_t index) const {
    const NativeSearchTable::Slice& slice = table_->slice(index);
    const NativeSearchWordQuestions& questions = questions_;
    const std::size_t close = std::min<std::size_t>(questions.close.size(), 32);
    const std::size_t asked = std::min<std::size_t>(questions.words.size(), 32);
    const std::size_t covers = std::min<std::size_t>(questions.covers.size(), 32);
    SliceAnswers result;
    std::vector<WordAnswer>& answers = result.words;
    answers.assign(slice.words.size(), {});
    for (std::size_t at = 0; at < slice.words.size(); ++at) {
        const std::string_view candidate = slice.words[at];
        WordAnswer& answer = answers[at];
        for (std::size_t word = 0; word < close; ++word) {
            if (closeSpellingOfLength(questions.close[word], closeCharacters_[word], candidate)) {
                answer.close |= 1u << word;
            }
        }
        for (std::size_t word = 0; word < asked; ++word) {
            const NativeSearchWordQuestion& question = questions.words[word];
            const std::uint32_t bit = 1u << word;
            const bool holds = searchTextContains(candidate, question.text);
            if (holds && candidate.starts_with(question.text)) {
                answer.begins |= bit;
            }
            if (holds && questions.parts) {
                answer.part |= bit;
            }
            if (questions.keyword
                    ? holds
                    : question.pattern != nullptr && searchTextContains(candidate, question.stem) &&
                          question.pattern->matches(candidate)) {
                answer.pattern |= bit;
            }
        }
        if (covers == 0) {
            continue;
        }
        std::size_t candidateCharacters = 0; // counted when an ending asks for it
        for (std::size_t word = 0; word < covers; ++word) {
            const NativeSearchCoverQuestion& question = questions.covers[word];
            bool covered = false;
            for (const NativeSearchCoverQuestion::Ending& ending : question.endings) {
                if (candidate.size() > ending.text.size() && candidate.ends_with(ending.text)) {
                    if (candidateCharacters == 0) {
                        candidateCharacters = searchCharacterCount(candidate);
                    }
                    if (candidateCharacters >= ending.characters + 2) {
                        covered = true;
                        break;
                    }
                }
            }
            for (std::size_t at = 0; !covered && at < question.compounds.size(); ++at) {
                covered = searchTextContains(candidate, question.compounds[at]);
            }
            if (covered) {
                answer.covers |= 1u << word;
            }
        }
    }
    std::vector<std::uint8_t>& any = result.any;
    any.resize(answers.size());
    std::vector<std::uint64_t>& answering = result.answering;
    std::vector<std::uint64_t>& closeAnswering = result.closeAnswering;
    answering.assign((slice.count() + 63) / 64, 0);
    closeAnswering.assign(answering.size(), 0);
    for (std::size_t at = 0; at < answers.size(); ++at) {
        const WordAnswer& answer = answers[at];
        any[at] = static_cast<std::uint8_t>(
            (answer.close != 0 ? kAnyClose : 0) |
            ((answer.pattern | answer.begins | answer.part | answer.covers) != 0 ? kAnyOther : 0));
        if (any[at] == 0) {
            continue;
        }
        for (std::uint32_t posting = slice.soundStarts[at]; posting < slice.soundStarts[at + 1]; ++posting) {
            const std::uint16_t sound = slice.soundsOfWord[posting];
            const std::uint64_t bit = std::uint64_t{1} << (sound % 64);
            answering[sound / 64] |= bit;
            if ((any[at] & kAnyClose) != 0) {
                closeAnswering[sound / 64] |= bit;
            }
        }
    }
    return result;
}

NativeSearchWordAnswers NativeSearchWordIndex::answersOf(const NativeSearchTable& table,
                                                         std::size_t position) const {
    NativeSearchWordAnswers result;
    const std::size_t sliceIndex = position / NativeSearchTable::kSliceSize;
    const NativeSearchTable::Slice& slice = table.slice(sliceIndex);
    const SliceAnswers& answers = bySlice_[sliceIndex];
    const std::size_t sound = position % NativeSearchTable::kSliceSize;
    result.plain = slice.plain[sound] != 0;
    if (!hasBit(answers.answering, sound)) {
        return result;
    }
    for (std::size_t column = 0; column < NativeSearchTable::kColumns; ++column) {
        WordAnswer any;
        slice.forEachWordOf(sound, column, [&](std::uint32_t id) {
            if (answers.any[id] == 0) {
                return;
            }
            const WordAnswer& one = answers.words[id];
            any.close |= one.close;
            any.pattern |= one.pattern;
            any.begins |= one.begins;
            any.part |= one.part;
            any.covers |= one.covers;
        });
        result.close[column] = any.close;
        result.pattern[column] = any.pattern;
        result.begins[column] = any.begins;
        result.part[column] = any.part;
        result.covers[column] = any.covers;
    }
    return result;
}

std::array<std::uint32_t, 4> NativeSearchWordIndex::closeAnswersOf(const NativeSearchTable& table,
                                                                   std::size_t position) const {
    std::array<std::uint32_t, 4> close{};
    const std::size_t sliceIndex = position / NativeSearchTable::kSliceSize;
    const NativeSearchTable::Slice& slice = table.slice(sliceIndex);
    const SliceAnswers& answers = bySlice_[sliceIndex];
    const std::size_t sound = position % NativeSearchTable::kSliceSize;
    if (!hasBit(answers.closeAnswering, sound)) {
        return close;
    }
    for (std::size_t column = 0; column < NativeSearchTable::kColumns; ++column) {
        slice.forEachWordOf(sound, column, [&](std::uint32_t id) {
            if ((answers.any[id] & kAnyClose) != 0) {
                close[column] |= answers.words[id].close;
            }
        });
    }
    return close;
}

} // namespace zav
