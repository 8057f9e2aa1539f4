#pragma once

#include "search/NativeSearchPlan.h"
#include "search/NativeSearchTable.h"
#include "storage/library/LibrarySnapshot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The one scoring rule of name and tag search: does a sound match an interpreted query, how well, and
// why. Pure; every function here is safe from any thread, and a plan or scorer may be shared by many.
namespace zav {

struct NativeSearch;
struct NativeSearchEntry;
struct NativeSearchFields;
struct NativeSearchMeasurement;
struct NativeSearchWordAnswers;

// The outcome of scoring one sound: 0 with no reasons when it is rejected. Reasons are the labels the
// interface shows next to a result, each once, in ascending string order.
struct SearchMatchSlot {
    int score = 0;
    std::vector<std::string> reasons;

    bool operator==(const SearchMatchSlot&) const = default;
};

// The reason labels as bits, in ascending string order of the labels ("Audio" ... "Typo match"); a bit set
// names the same list as NativeSearchReasonSet of the same bits.
enum SearchReasonBit : std::uint32_t {
    kReasonAudio = 1u << 0,
    kReasonExactPhrase = 1u << 1,
    kReasonMeaning = 1u << 2,
    kReasonName = 1u << 3,
    kReasonPartialWord = 1u << 4,
    kReasonPool = 1u << 5,
    kReasonSoundsLike = 1u << 6,
    kReasonTag = 1u << 7,
    kReasonTypoMatch = 1u << 8,
};

// A score with its reasons as SearchReasonBit bits.
struct SearchMatchBits {
    int score = 0;
    std::uint32_t reasons = 0;
};

// Whether a query word may match by typo at all: 4 to 48 characters, typed by the user (or nothing
// recorded as typed), and not found spelled this way anywhere in the library.
bool typoAllowedForWord(std::string_view word, const NativeSearchPlan& plan);

// The closeness of one candidate in closeToSomeWord, with the word's character count known.
bool closeSpellingOfLength(std::string_view word, std::size_t characters, std::string_view candidate);

// The closeness half of the typo rule: some word of `list` is within 1 edit of `word` (2 edits from 10
// characters on). A word of exactly 4 characters is only compared with list words of 3 or 5.
bool closeToSomeWord(std::string_view word, const SearchWordList& list);

// The plan prepared once for scoring many sounds: per query word its length, typo allowance, primary
// and subject flags and the columns it is looked for in. Reads the plan it was made from, which must
// outlive it.
class NativeSearchScorer {
public:
    explicit NativeSearchScorer(const NativeSearchPlan& plan);

    // Scores one sound. `measurement` is null when the sound was never measured; `semanticScore` is its
    // meaning similarity (0 when none); `requireText` is false for a sound that came in as a meaning
    // candidate, which then passes the source, subject and coverage gates without matching a word.
    // With `hits`, also says which query words it looked for by pattern in the name, tags and category,
    // and found or not (see SearchWordHits), so the judging after it need not search them again.
    // With `answers` (the answers to wordQuestions() for these fields), what they answer is read from
    // them instead of searched for in the texts and words.
    SearchMatchSlot score(const NativeSearchFields& fields, const NativeSearchMeasurement* measurement,
                          double semanticScore, bool requireText, SearchWordHits* hits = nullptr,
                          const NativeSearchWordAnswers* answers = nullptr) const;
    // The same with the reasons as bits, made without any list.
    SearchMatchBits scoreBits(const NativeSearchFields& fields, const NativeSearchMeasurement* measurement,
                              double semanticScore, bool requireText, SearchWordHits* hits = nullptr,
                              const NativeSearchWordAnswers* answers = nullptr) const;

    const NativeSearchPlan& plan() const { return plan_; }

    // False when scoreBits with text required (and no meaning score) gives no score above 0 to any plain
    // sound none of whose word answers (`answers` given, `plain` set) is set and whose measurement has
    // the traits `traits` (searchTraitBits). True when that cannot be told.
    bool mayScoreWithoutWords(std::uint16_t traits) const;
    // True when mayScoreWithoutWords is false whatever the traits.
    bool scoresByWordsAlone() const;
    // False when a sound's measurement changes none of its scores (the plan asks for no trait it may
    // score), so that it may be passed as none.
    bool readsMeasurements() const { return traitsAllowed_ && !plan_.traits.empty(); }

    // What the scorer asks of a sound's words, for answers worked out for many sounds at once: the
    // distinct query and source words that may match by typo (`close`), and those of lower-case ASCII
    // letters alone (`words`), at most 32 of each (the rest are looked for sound by sound).
    const NativeSearchWordQuestions& wordQuestions() const { return questions_; }

private:
    struct Word {
        std::string_view text;
        std::string stem;            // the substring a pattern match needs
        std::uint64_t stemPairs = 0; // searchBytePairs of the stem
        std::uint64_t textPairs = 0; // the same for the whole word
        std::uint64_t firstPair = 0; // the bit of the word's first two bytes (none: 1 byte)
        std::size_t characters = 0;
        const SearchRegex* pattern = nullptr; // the word's pattern in the plan; none never matches
        bool typoAllowed = false;
        int typoBit = -1;   // its bit among the close answers, when it has one
        int answerBit = -1; // its bit among the word answers, when it has one
        bool primary = false;
        bool subject = false;
    };

    // What the words found add up to, and the gates that follow them.
    struct Tally {
        int score = 0;
        std::uint32_t reasons = 0;
        int matchedPrimary = 0;
        bool subjectHit = false;
        bool exactHit = false;
    };
    // Counts one query word found at `level` (1 typo, 2 part or beginning, 3 whole word) in `column`.
    void countWord(const Word& word, int level, std::size_t column, Tally& tally) const;
    // The coverage and subject gates, the traits and the meaning score after the words are counted.
    SearchMatchBits finish(const Tally& tally, const NativeSearchMeasurement* measurement,
                           double semanticScore, bool requireText) const;
    // scoreBits for a plain sound when every word's answer stands in `answers` (answeredByWords_): the
    // texts are not read at all.
    SearchMatchBits scoreFromAnswers(const NativeSearchWordAnswers& answers,
                                     const NativeSearchMeasurement* measurement, double semanticScore,
                                     bool requireText, SearchWordHits* hits) const;
    bool typoMatch(const Word& word, const NativeSearchFields& fields, std::size_t column,
                   const NativeSearchWordAnswers* answers) const;
    // fieldMatchesWord with the stem and pattern looked up once.
    bool matchesWord(const Word& word, std::string_view text, std::uint64_t pairs) const;
    // matchesWord in one column, read from `answers` when they stand for the word.
    bool matchesWordIn(const Word& word, const NativeSearchFields& fields, std::size_t column,
                       std::uint64_t pairs, const NativeSearchWordAnswers* answers) const;
    Word prepare(const std::string& word);

    const NativeSearchPlan& plan_;
    bool keyword_ = false;
    bool nameMode_ = false;
    bool describe_ = false;
    bool traitsAllowed_ = false;
    bool searchName_ = false; // the texts searched for source words and exact phrases
    bool searchTags_ = false;
    bool searchCategory_ = false;
    bool columnAllowed_[4] = {false, false, false, false}; // name, tags, category, heard
    // No exclusions or phrases, and every query and source word has its word answer (and its close
    // answer when it may match by typo): a plain sound's answers then say all the scorer asks.
    bool answeredByWords_ = false;
    std::uint16_t traitBits_ = 0; // the plan's traits (searchTraitBit)
    std::vector<Word> words_;
    std::vector<Word> sourceWords_;
    NativeSearchWordQuestions questions_;
};

// Scores `fields` against `plan`; see NativeSearchScorer::score. `measurement` is null when none.
SearchMatchSlot scoreSearchFields(const NativeSearchFields& fields,
                                  const NativeSearchMeasurement* measurement, double semanticScore,
                                  bool requireText, const NativeSearchPlan& plan);

// Scores the entries [chunkIndex x chunkSize, min((chunkIndex + 1) x chunkSize, entries.size())) with no
// meaning score and text required, writing each into `results` at the entry's own index (and nowhere
// else). Before every entry whose index is a multiple of 256 it looks at `stop` and returns when a stop
// was requested; the slots it did not reach keep what they held. When `hits` is as long as `results`,
// each entry's word hits go into it at the same index.
void scoreEntryChunk(std::size_t chunkIndex, std::size_t chunkSize,
                     std::span<const NativeSearchEntry> entries, std::span<SearchMatchSlot> results,
                     const NativeSearchPlan& plan, std::stop_token stop = {},
                     std::span<SearchWordHits> hits = {});

// Why one library item matches a prepared search, as the Explorer and the waveform view show it: the
// item's display name (with its file name when the user did not rename it), its saved and automatic
// tags, and its category, pack and pool name, scored with its stored meaning score when the search is
// the model's current one. No heard labels, so never "Sounds like". Main thread only.
SearchMatchSlot matchReason(const NativeSearch& search, const LibrarySnapshot::Item& item);

// The item's saved tags in this search followed by the model's automatic tags for it. Main thread only.
std::vector<std::string> itemTags(const NativeSearch& search, const LibrarySnapshot::Item& item);

} // namespace zav
