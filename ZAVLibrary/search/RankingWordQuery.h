#pragma once

#include "search/NativeSearchPlan.h"
#include "search/NativeSearchTable.h"
#include "search/SearchGroupSet.h"
#include "search/RankingWordTests.h"

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The ranking's questions about one sound (RankingWordTests.h) with everything that depends only on the
// query worked out once: which words count, their stems, pair sets, patterns and places in the plan,
// the compounds of two query words, the query's vocabulary groups. A blended ranking asks them of
// thousands of sounds per keystroke; each answer equals the one of the plain function.
namespace zav {

struct NativeSearchEntry;
struct NativeSearchFields;
class SearchRegex;
class SoundClassVocabulary;

class RankingWordQuery {
public:
    // Reads `plan` and `vocabulary`, which must outlive it. Safe to share between threads.
    RankingWordQuery(const NativeSearchPlan& plan, const SoundClassVocabulary& vocabulary);

    // wordCoverage(fields, plan), or wordCoverage(fields, plan, *hits) with hits. With `answers` (whose
    // `covers` answer coverQuestions() for these fields), the words' endings and compounds are read from
    // them.
    SearchWordCoverage coverage(const NativeSearchFields& fields, const SearchWordHits* hits,
                                const NativeSearchWordAnswers* answers = nullptr) const;
    // What coverage asks of a sound's words, per counted word (the first 32, in order): its endings and
    // compounds, for answers worked out for many sounds at once.
    std::vector<NativeSearchCoverQuestion> coverQuestions() const;
    // Learns where the answers to `questions` (a scorer's word questions with coverQuestions() as their
    // covers) keep each counted word's close spellings, pattern, beginning and part, so that coverage and
    // matchesAnyWord given such answers read them instead of searching. Call before sharing the query.
    void readAnswersOf(const NativeSearchWordQuestions& questions);

    // matchesAnyWord(fields, plan); `hits` (when given) are the scorer's for the same fields, `answers`
    // (when given) the word answers of readAnswersOf's questions for them.
    bool matchesAnyWord(const NativeSearchFields& fields, const SearchWordHits* hits,
                        const NativeSearchWordAnswers* answers = nullptr) const;

    // kindConflictsWithQuery(kind, kindFamily, plan, vocabulary).
    bool kindConflicts(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily) const;

    // What one thread learnt of the sounds it judged so far: the vocabulary facts of folder names and
    // words, and the kinds already judged. Kept across many sounds by one thread.
    class Memo {
    private:
        friend class RankingWordQuery;
        // Looked up by string_view, so that asking for a known name makes no string.
        struct NameHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
        };
        using Facts = std::unordered_map<std::string, std::uint8_t, NameHash, std::equal_to<>>;
        Facts folders;
        Facts words;
        std::unordered_map<std::string, std::vector<std::pair<SearchGroupSet, bool>>> kinds;
        // The facts of the words and folder lists of the table slice judged last, by their numbers
        // there (kUnknown until asked).
        const void* slice = nullptr;
        std::vector<std::uint8_t> sliceWords;
        std::vector<std::uint8_t> sliceFolderLists;
    };

    // kindConflicts, answered once per kind and family for the thread that owns `memo`.
    bool kindConflicts(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily,
                       Memo& memo) const;

    // vocabulary.vocabularyConflict(words, plan.subjectWords), where `words` are the words of the entry's
    // folder names followed by its name words. `memo` belongs to the calling thread.
    bool vocabularyConflict(const NativeSearchEntry& entry, Memo& memo) const;
    // The same for the sound at `position` of `table`, reading its folder list and name words by their
    // numbers in its slice.
    bool vocabularyConflict(Memo& memo, const NativeSearchTable& table, std::size_t position) const;
    // Lets every thread that judges sounds of `table` share what the vocabulary says of each distinct word
    // and folder list of a slice, each then looked up once per slice rather than once per thread. Call
    // before sharing the query; `table` must outlive it.
    void shareFactsOf(const NativeSearchTable& table);

private:
    // A word whose presence in a sound's texts is asked.
    struct Probe {
        std::string word;
        std::string stem;                     // what a pattern match needs as a substring
        std::uint64_t requiredPairs = 0;      // pairs a text must hold for the word to match in it
        const SearchRegex* pattern = nullptr; // the word's pattern; none never matches (outside keyword)
        int planIndex = -1;                   // its bit in SearchWordHits, or -1
        std::size_t characters = 0;
        int closeBit = -1;  // its bit among the close answers (readAnswersOf), or -1
        int answerBit = -1; // its bit among the word answers (readAnswersOf), or -1
    };
    struct Counted {
        Probe self;
        std::vector<Probe> alternatives;
        std::vector<std::size_t> compounds; // the compounds that cover the word when present
        std::vector<Probe> endings;         // the word and its alternatives of 3 or more characters
        bool typoAllowed = false;           // may match by beginning or typo in matchesAnyWord
        bool typoRule = false;              // typoAllowedForWord
    };
    enum class Known { no, found, absent };

    Probe probe(const std::string& word) const;
    Known known(const Probe& probe, const SearchWordHits* hits) const;
    bool fieldMatches(const Probe& probe, std::string_view text) const;
    // By pattern in a searched text (what `known` does not settle is looked for).
    bool inTexts(const Probe& probe, const NativeSearchFields& fields, Known known,
                 const NativeSearchWordAnswers* answers) const;
    // As the end of a searched word at least 2 characters longer, for the word or an alternative, or
    // through a compound; the compounds' answers are kept in `asked`/`present` (first 64).
    bool inWords(const Counted& counted, const NativeSearchFields& fields, std::uint64_t& asked,
                 std::uint64_t& present) const;
    std::uint8_t wordFacts(std::string_view word, Memo& memo) const;
    // A typed word that may match with a typo and is one or two edits from a word of the sound's name,
    // tags or category ("thundr" is covered by "Thunder", as its "Typo match" reason says).
    bool typoCovers(const Counted& counted, const NativeSearchFields& fields,
                    const NativeSearchWordAnswers* answers) const;

    const NativeSearchPlan& plan_;
    const SoundClassVocabulary& vocabulary_;
    bool keyword_ = false;
    bool nameMode_ = false;
    int total_ = 0;
    std::vector<Counted> counted_;
    std::vector<std::string> compounds_;
    // Kind conflicts.
    bool kindTested_ = false;
    std::vector<std::string> speakingWords_; // query words of more than 2 characters
    bool broad_ = false;
    std::set<int> queryGroups_;
    // Vocabulary conflicts.
    std::set<int> subjectClasses_;
    // The synonyms of the subject words: a sound named by one names what the query asks for.
    std::set<std::string, std::less<>> subjectSynonyms_;
    // The facts of each slice's words and folder lists, by their numbers there, shared by the threads
    // (made by the first thread to judge a sound of the slice; 0 until found, else the facts | kKnownFacts).
    struct SliceFacts {
        std::once_flag made;
        std::unique_ptr<std::atomic<std::uint8_t>[]> words;
        std::unique_ptr<std::atomic<std::uint8_t>[]> folderLists;
    };
    const NativeSearchTable* sharedTable_ = nullptr;
    std::unique_ptr<SliceFacts[]> sliceFacts_;
};

} // namespace zav
