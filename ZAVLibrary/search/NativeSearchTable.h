#pragma once

#include "search/NativeSearchFields.h"
#include "search/SearchWordList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
class NativeSearchTitleOrder;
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
        // lists of sound s, column c are [starts[s x kColumns + c] .. starts[s x kColumns + c + 1]) of
        // `narrowWordIDs` when the slice has at most 65,536 distinct words (then `wordIDs` is empty), else
        // of `wordIDs`. Read through forEachWordOf.
        std::vector<std::uint16_t> narrowWordIDs;
        std::vector<std::uint32_t> wordIDs;
        std::vector<std::uint32_t> starts;
        // Per word of `words`, the sounds holding it in some column, each once and in ascending order:
        // [soundStarts[w] .. soundStarts[w + 1]) of `soundsOfWord`. A query whose answering words are few
        // finds the sounds they reach without reading every sound's lists.
        std::vector<std::uint32_t> soundStarts;
        std::vector<std::uint16_t> soundsOfWord; // a slice holds at most kSliceSize sounds
        // Per sound: 1 when its four texts are lower-case ASCII and each column's words are exactly the
        // pieces of its text (runs of letters and digits, trailing digits cut, empty pieces dropped). A
        // word of letters alone then stands in such a text exactly where it stands in one of its words,
        // so what the scorer looks for in the texts can be answered from the words.
        std::vector<std::uint8_t> plain;
        bool allPlain = true; // every sound of the slice is plain
        // Per sound: the traits its measurement has (searchTraitBits; none when it was never measured).
        std::vector<std::uint16_t> traits;
        // The slice's distinct folder lists (NativeSearchEntry::folders), pool ids and packs, by first
        // appearance, and per sound the number of its own in each.
        std::vector<SearchWordList> folderLists;
        std::vector<std::uint16_t> folderListOf; // a slice holds at most kSliceSize sounds
        std::vector<std::string> pools;
        std::vector<std::uint16_t> poolOf;
        std::vector<std::string> packs;
        std::vector<std::uint16_t> packOf;

        std::size_t count() const { return pairs.size(); }
        // Calls body(id) for each word of the sound's column list, in order (`id` indexes `words`).
        template <typename Body>
        void forEachWordOf(std::size_t sound, std::size_t column, const Body& body) const {
            const std::size_t at = sound * kColumns + column;
            if (wordIDs.empty()) {
                for (std::size_t word = starts[at]; word < starts[at + 1]; ++word) {
                    body(static_cast<std::uint32_t>(narrowWordIDs[word]));
                }
            } else {
                for (std::size_t word = starts[at]; word < starts[at + 1]; ++word) {
                    body(wordIDs[word]);
                }
            }
        }
    };

    NativeSearchTable() = default;

    // The table of `entries`, slices built in parallel on `pool` (none: on the calling thread).
    static std::shared_ptr<const NativeSearchTable> make(std::span<const NativeSearchEntry> entries,
                                                         ThreadPool* pool = nullptr);

    // The table of `entries` when only the sounds at `changed` differ from those `previous` was made
    // from (same count): the slices holding none of them are shared with `previous`. Any other
    // difference (another count) makes a new table.
    static std::shared_ptr<const NativeSearchTable>
    update(const std::shared_ptr<const NativeSearchTable>& previous,
           std::span<const NativeSearchEntry> entries, std::span<const std::uint32_t> changed,
           ThreadPool* pool = nullptr);

    std::size_t size() const { return size_; }
    std::size_t sliceCount() const { return slices_.size(); }
    const Slice& slice(std::size_t index) const { return *slices_[index]; }
    const NativeSearchPairs& pairs(std::size_t position) const {
        return slices_[position / kSliceSize]->pairs[position % kSliceSize];
    }

    // Bytes held by the slices (their arrays and word texts) and the title order.
    std::size_t bytes() const;

    // Sound id -> position in the entries the table was made from, for the by-id questions of rows.
    const std::shared_ptr<const NativeSearchIDIndex>& ids() const { return ids_; }
    // Every sound's place in title order, for ordering rows by title.
    const std::shared_ptr<const NativeSearchTitleOrder>& titleOrder() const { return titles_; }

    // The distinct pool ids of all slices, in byte order; a slice's pool number `local` (Slice::poolOf)
    // is the one at poolNumber(slice, local), so that sounds are grouped by pool by numbers alone.
    const std::vector<std::string_view>& poolIDs() const { return poolIDs_; }
    std::uint32_t poolNumber(std::size_t slice, std::uint16_t local) const {
        return poolNumbers_[slice][local];
    }

private:
    static std::shared_ptr<const Slice> makeSlice(std::span<const NativeSearchEntry> entries);
    // Numbers the slices' pools anew (poolIDs_, poolNumbers_).
    void numberPools();

    std::vector<std::shared_ptr<const Slice>> slices_;
    std::size_t size_ = 0;
    std::shared_ptr<const NativeSearchIDIndex> ids_;
    std::shared_ptr<const NativeSearchTitleOrder> titles_;
    std::vector<std::string_view> poolIDs_;               // views of the slices' own pool ids
    std::vector<std::vector<std::uint32_t>> poolNumbers_; // per slice, per local number
};

class SearchRegex;

// What one query asks of the words of every sound, for up to 32 query words each:
// - `close`: is a word a close spelling (closeSpellingOfLength) of query word k;
// - `words`: for query words of lower-case ASCII letters alone, does a word match word k's whole-word
//   pattern (in keyword mode: hold it), begin with it, or hold it as a part (asked only with `parts`).
//   These answers stand for the texts only of plain sounds (NativeSearchTable::Slice::plain).
struct NativeSearchWordQuestion {
    std::string text;
    std::string stem;                     // what the pattern needs as a substring
    const SearchRegex* pattern = nullptr; // none never matches outside keyword mode
};
// - `covers`: does a word cover counted word k of a ranking's word coverage by one of its endings (it ends
//   with the ending and is at least 2 characters longer) or by holding one of its compounds.
struct NativeSearchCoverQuestion {
    struct Ending {
        std::string text;
        std::size_t characters = 0;
    };
    std::vector<Ending> endings;
    std::vector<std::string> compounds;
};
struct NativeSearchWordQuestions {
    std::vector<std::string> close;
    std::vector<NativeSearchWordQuestion> words;
    std::vector<NativeSearchCoverQuestion> covers;
    bool keyword = false; // a word matches by holding the query word, not by pattern
    bool parts = false;   // the `part` answers are wanted

    bool empty() const { return close.empty() && words.empty() && covers.empty(); }
};

// The answers for one sound, per column (name, tags, category, heard): bit k is set when some word of the
// column's list answers yes for query word k. The `words` answers hold only when `plain` is set.
struct NativeSearchWordAnswers {
    std::array<std::uint32_t, 4> close{};
    std::array<std::uint32_t, 4> pattern{};
    std::array<std::uint32_t, 4> begins{};
    std::array<std::uint32_t, 4> part{};
    std::array<std::uint32_t, 4> covers{};
    bool plain = false;
};

// The questions of one query answered once per distinct word of every slice; a sound's answers are then
// read from its word numbers.
class NativeSearchWordIndex {
public:
    // When the slices' words are answered: all when the index is made (on the pool when given), or each
    // slice when answerSlice is first called for it.
    enum class Answering { atOnce, bySlice };

    NativeSearchWordIndex() = default;
    NativeSearchWordIndex(const NativeSearchTable& table, const NativeSearchWordQuestions& questions,
                          ThreadPool* pool = nullptr, Answering answering = Answering::atOnce);

    // Answers the words of slice `index` unless they are answered: with `Answering::bySlice`, called for
    // a slice before any of its sounds' answers are read. Safe from many threads at once: the first
    // answers, and the others wait for it. The table must be the one the index was made for.
    void answerSlice(std::size_t index);

    NativeSearchWordAnswers answersOf(const NativeSearchTable& table, std::size_t position) const;
    // The `close` answers of answersOf alone.
    std::array<std::uint32_t, 4> closeAnswersOf(const NativeSearchTable& table, std::size_t position) const;
    // Whether some answer of answersOf is set for the sound (whatever `plain` says), read from one bit.
    bool answersSomething(std::size_t position) const {
        return hasBit(bySlice_[position / NativeSearchTable::kSliceSize].answering,
                      position % NativeSearchTable::kSliceSize);
    }

private:
    // Per distinct word of a slice: its answers.
    struct WordAnswer {
        std::uint32_t close = 0;
        std::uint32_t pattern = 0;
        std::uint32_t begins = 0;
        std::uint32_t part = 0;
        std::uint32_t covers = 0;
    };
    // Per distinct word of a slice, which of its answers are not empty: most words answer nothing, and a
    // sound's words are then passed over reading one byte each.
    static constexpr std::uint8_t kAnyClose = 1;
    static constexpr std::uint8_t kAnyOther = 2;
    struct SliceAnswers {
        std::vector<WordAnswer> words;
        std::vector<std::uint8_t> any;
        // Per sound of the slice, one bit: some word of it answers something (`answering`), some word
        // is a close spelling (`closeAnswering`). A sound without either bit has none of those answers,
        // and its lists are not read.
        std::vector<std::uint64_t> answering;
        std::vector<std::uint64_t> closeAnswering;
    };
    static bool hasBit(const std::vector<std::uint64_t>& bits, std::size_t at) {
        return ((bits[at / 64] >> (at % 64)) & 1u) != 0;
    }
    // The answers of one slice's words, made aside and then moved into `bySlice_`.
    SliceAnswers answered(std::size_t index) const;

    const NativeSearchTable* table_ = nullptr;
    NativeSearchWordQuestions questions_;
    std::vector<std::size_t> closeCharacters_; // per close spelling asked for, its character count
    std::vector<SliceAnswers> bySlice_;
    // With `Answering::bySlice`, one flag per slice: set once it is answered.
    std::unique_ptr<std::once_flag[]> sliceAnswered_;
};

// Whether `words` are exactly the pieces of `text` as the search tokenizer cuts a lower-case ASCII text:
// runs of ASCII letters and digits, trailing digits cut, empty pieces dropped. False for any other byte
// than those and ASCII separators (capitals, non-ASCII).
bool searchWordsArePlainPieces(std::string_view text, const SearchWordList& words);

} // namespace zav
