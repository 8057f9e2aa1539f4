#pragma once

#include "search/NativeSearchFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What ranking reads of every sound on every keystroke, laid out by column: the byte-pair sets of all
// sounds in one array, and every sound's word lists as numbers into a small table of the distinct
// words near it. Built once per list of search entries (from the entries, which stay the record of
// each sound) and shared read-only by every query; a sound is its position in the entries.
//
// The sounds are kept in slices of kSliceSize positions, each with its own distinct words, so that a
// change of a few sounds rebuilds only the slices holding them and a query works slice by slice on the
// words of one slice at a time (a typo is looked up once per distinct word, not once per sound).
namespace zav {

struct NativeSearchEntry;
class NativeSearchIDIndex;
class ThreadPool;

class NativeSearchTable {
public:
    static constexpr std::size_t kSliceSize = 4096;
    static constexpr std::size_t kColumns = 4; // name, tags, category, heard

    // One slice: the positions [index x kSliceSize, index x kSliceSize + count).
    struct Slice {
        std::vector<NativeSearchPairs> pairs; // per sound, always computed
        std::vector<std::string> words;       // the slice's distinct words, in byte order
        // Per word of `words`: bit c is set when some sound of the slice has it in its column c list.
        std::vector<std::uint8_t> wordColumns;
        // Every sound's lists as indices into `words`, sound after sound and column after column; the
        // lists of sound s, column c are wordIDs[starts[s x kColumns + c] .. starts[s x kColumns + c + 1]).
        std::vector<std::uint32_t> wordIDs;
        std::vector<std::uint32_t> starts;

        std::size_t count() const { return pairs.size(); }
        std::span<const std::uint32_t> wordsOf(std::size_t sound, std::size_t column) const {
            const std::size_t at = sound * kColumns + column;
            return {wordIDs.data() + starts[at], wordIDs.data() + starts[at + 1]};
        }
    };

    NativeSearchTable() = default;

    // The table of `entries`, slices built in parallel on `pool` (none: on the calling thread).
    static std::shared_ptr<const NativeSearchTable> make(std::span<const NativeSearchEntry> entries,
                                                        ThreadPool* pool = nullptr);

    // The table of `entries` when only the sounds at `changed` differ from those `previous` was made
    // from (same count): the slices holding none of them are shared with `previous`. Any other
    // difference (another count) makes a new table.
    static std::shared_ptr<const NativeSearchTable> update(const std::shared_ptr<const NativeSearchTable>& previous,
                                                          std::span<const NativeSearchEntry> entries,
                                                          std::span<const std::uint32_t> changed,
                                                          ThreadPool* pool = nullptr);

    std::size_t size() const { return size_; }
    std::size_t sliceCount() const { return slices_.size(); }
    const Slice& slice(std::size_t index) const { return *slices_[index]; }
    const NativeSearchPairs& pairs(std::size_t position) const {
        return slices_[position / kSliceSize]->pairs[position % kSliceSize];
    }

    // Bytes held by the slices (their arrays and word texts).
    std::size_t bytes() const;

    // Sound id -> position in the entries the table was made from, for the by-id questions of rows.
    const std::shared_ptr<const NativeSearchIDIndex>& ids() const { return ids_; }

private:
    static std::shared_ptr<const Slice> makeSlice(std::span<const NativeSearchEntry> entries);

    std::vector<std::shared_ptr<const Slice>> slices_;
    std::size_t size_ = 0;
    std::shared_ptr<const NativeSearchIDIndex> ids_;
};

// What one query asks of the words of every sound, for up to 32 query words: is a word a close spelling
// (closeSpellingOfLength) of query word k.
struct NativeSearchWordQuestions {
    std::vector<std::string> close;

    bool empty() const { return close.empty(); }
};

// The answers for one sound, per column (name, tags, category, heard): bit k is set when some word of the
// column's list answers yes for query word k.
struct NativeSearchWordAnswers {
    std::array<std::uint32_t, 4> close{};
};

// The questions of one query answered once per distinct word of every slice; a sound's answers are then
// read from its word numbers.
class NativeSearchWordIndex {
public:
    NativeSearchWordIndex() = default;
    NativeSearchWordIndex(const NativeSearchTable& table, const NativeSearchWordQuestions& questions,
                          ThreadPool* pool = nullptr);

    NativeSearchWordAnswers answersOf(const NativeSearchTable& table, std::size_t position) const;

private:
    std::vector<std::vector<std::uint32_t>> bySlice_; // per slice, per word of the slice
};

} // namespace zav
