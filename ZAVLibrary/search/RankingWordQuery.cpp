/*
 * Prepares a query's words once and then tests many sounds against them: how many words a sound
 * covers, whether any word matches, and whether its kind or vocabulary groups conflict with the
 * query. The constructor turns each counted word into probes holding what the tests need.
 * readAnswersOf ties those probes to bits of precomputed answers and has to run before such
 * answers are used. The matching tests take known hits or answers first and walk the sound's texts
 * and words only when those are silent. Vocabulary lookups are kept in the caller's Memo, or in
 * cells shared between threads after shareFactsOf.
 */
#include "search/RankingWordQuery.h"

#include "search/NativeMatchScoring.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchTable.h"
#include "search/RankingWordParts.h"
#include "search/SearchSubstring.h"
#include "search/SearchText.h"
#include "search/SearchTextParts.h"
#include "search/SearchTokenizer.h"
#include "search/SearchVocabulary.h"
#include "search/SearchWords.h"
#include "search/SoundClassVocabulary.h"

#include <algorithm>
#include <array>
#include <functional>

namespace zav {
namespace {

// False when either side is empty, so a word without groups shares nothing.
bool shareSome(const auto& one, const std::set<int>& other) {
    return std::any_of(one.begin(), one.end(), [&other](int group) { return other.contains(group); });
}

// What the vocabulary says of one word (or of all the words of a folder name), as bits.
enum WordFact : std::uint8_t {
    // Facts of several words are joined with OR, so a bit once set stays set. `sharing` is set
    // only together with `grouped`, and a word the vocabulary does not know may have no bits at
    // all.
    subjectWord = 1, // the word is a subject word of the query
    grouped = 2,     // the vocabulary places it in some group
    sharing = 4,     // one of its groups is one of the subject words' groups
};

} // namespace

RankingWordQuery::RankingWordQuery(const NativeSearchPlan& plan, const SoundClassVocabulary& vocabulary)
    : plan_(plan)
    , vocabulary_(vocabulary) {
    // The mode has to be set before the first call of probe, which reads keyword_ to choose the
    // byte pairs.
    keyword_ = plan.mode == "keyword";
    nameMode_ = plan.mode == "name";

    const SearchWordSet& words = ranking_words::countedWords(plan);
    total_ = static_cast<int>(words.size());
    // Only typed words count towards the total if any are among the counted words. Three counted
    // words of which two were typed give a total of 2, though all three are still tested.
    if (!plan.typedWords.empty()) {
        const auto typed = std::count_if(words.begin(), words.end(), [&](const std::string& word) {
            return plan.typedWords.contains(word);
        });
        if (typed != 0) {
            total_ = static_cast<int>(typed);
        }
    }
    // Both orders are built: "door" and "wood" give "doorwood" and "wooddoor". Nine distinct words
    // already make 72 compounds, more than the 64 bits that inWords can keep answers for.
    for (const std::string& first : words) {
        for (const std::string& second : words) {
            if (first != second) {
                compounds_.push_back(first + second);
            }
        }
    }
    counted_.reserve(words.size());
    for (const std::string& word : words) {
        Counted counted;
        counted.self = probe(word);
        if (const auto alternatives = plan.alternatives.find(word); alternatives != plan.alternatives.end()) {
            for (const std::string& alternative : alternatives->second) {
                counted.alternatives.push_back(probe(alternative));
            }
        }
        // Compounds are stored as indexes into compounds_, so words that share a compound can also
        // share the answer to it.
        for (std::size_t compound = 0; compound < compounds_.size(); ++compound) {
            const std::string_view text = compounds_[compound];
            if (text.starts_with(word) || text.ends_with(word)) {
                counted.compounds.push_back(compound);
            }
        }
        // Shorter words would end too many unrelated words by chance.
        if (counted.self.characters >= 3) {
            counted.endings.push_back(counted.self);
        }
        for (const Probe& alternative : counted.alternatives) {
            if (alternative.characters >= 3) {
                counted.endings.push_back(alternative);
            }
        }
        // This flag and typoRule are separate: coverage asks only typoRule, while matchesAnyWord
        // needs this one first, for its prefix test as well as for typos.
        counted.typoAllowed = counted.self.characters > 3 && !plan.spelledRight.contains(word) &&
                              (plan.typedWords.empty() || plan.typedWords.contains(word));
        counted.typoRule = typoAllowedForWord(word, plan);
        counted_.push_back(std::move(counted));
    }

    kindTested_ = !keyword_ && !plan.subjectWords.empty();
    if (kindTested_) {
        // A word of one or two characters could stand inside many kind names by chance and would
        // wrongly rule out a conflict.
        auto speaking = [this](const std::string& word) {
            if (searchCharacterCount(word) > 2) {
                speakingWords_.push_back(word);
            }
        };
        std::for_each(plan.words.begin(), plan.words.end(), speaking);
        std::for_each(plan.subjectWords.begin(), plan.subjectWords.end(), speaking);
        // queryGroups_ takes its groups from the broad subject words alone, unlike subjectClasses_
        // below, which takes them from every subject word.
        for (const std::string& word : plan.subjectWords) {
            if (broadSubjectWords().contains(word)) {
                broad_ = true;
                const std::set<int> groups = vocabulary.classesForWord(word);
                queryGroups_.insert(groups.begin(), groups.end());
            }
        }
    }

    // This runs in keyword mode too, because the vocabulary conflict tests do not depend on
    // kindTested_.
    for (const std::string& word : plan.subjectWords) {
        const std::set<int> classes = vocabulary.classesForWord(word);
        subjectClasses_.insert(classes.begin(), classes.end());
        if (const auto synonyms = plan.alternatives.find(word); synonyms != plan.alternatives.end()) {
            subjectSynonyms_.insert(synonyms->second.begin(), synonyms->second.end());
        }
    }
}

RankingWordQuery::Probe RankingWordQuery::probe(const std::string& word) const {
    Probe probe;
    probe.word = word;
    probe.stem = searchStem(word);
    // The pairs must come from the same text that fieldMatches searches for, the word in keyword
    // mode and the stem otherwise; any other choice would make the pair filter skip real matches.
    probe.requiredPairs = searchBytePairs(keyword_ ? std::string_view(word) : std::string_view(probe.stem));
    if (const auto pattern = plan_.wordPatterns.find(word); pattern != plan_.wordPatterns.end()) {
        // The probe points into the plan's pattern map, so that map must not change while the
        // probe is in use.
        probe.pattern = &pattern->second;
    }
    // The binary search needs plan_.words in ascending order. The index becomes a bit position in
    // the 64-bit hit masks, so a word at place 64 or later gets none and is searched for directly.
    const auto at = std::lower_bound(plan_.words.begin(), plan_.words.end(), word, std::less<>());
    if (at != plan_.words.end() && *at == word && at - plan_.words.begin() < 64) {
        probe.planIndex = static_cast<int>(at - plan_.words.begin());
    }
    probe.characters = searchCharacterCount(word);
    return probe;
}

// The result has three values: `no` means that nothing is known and the caller must look for
// itself, while `absent` is a definite miss.
RankingWordQuery::Known RankingWordQuery::known(const Probe& probe, const SearchWordHits* hits) const {
    if (hits == nullptr || probe.planIndex < 0) {
        return Known::no;
    }
    const std::uint64_t bit = std::uint64_t{1} << probe.planIndex;
    if ((hits->found & bit) != 0) {
        return Known::found;
    }
    return (hits->absent & bit) != 0 ? Known::absent : Known::no;
}

bool RankingWordQuery::fieldMatches(const Probe& probe, std::string_view text) const {
    if (keyword_) {
        return searchTextContains(text, probe.word);
    }
    // The plain stem search comes first to spare most texts the pattern. Outside keyword mode a
    // probe without a pattern matches nothing.
    return searchTextContains(text, probe.stem) && probe.pattern != nullptr && probe.pattern->matches(text);
}

namespace {

// The name, tag and category answers of one kind, joined.
std::uint32_t inSearchedColumns(const std::array<std::uint32_t, 4>& answers) {
    return answers[0] | answers[1] | answers[2];
}

// Whether `bit` is set in `bits`; a negative bit (no such probe) never is.
bool hasProbeBit(std::uint32_t bits, int bit) {
    // The sign test must come first, since shifting by a negative count is undefined.
    return bit >= 0 && ((bits >> bit) & 1u) != 0;
}

} // namespace

// A probe's bit is the position of its word among the questions, so answers passed in later must
// belong to these same questions. Words that were not asked, or stand at place 32 or later, get -1
// and are searched for directly. The copies in `endings` are not updated, which does no harm
// because inWords reads only their word and length.
void RankingWordQuery::readAnswersOf(const NativeSearchWordQuestions& questions) {
    auto learn = [&](Probe& probe) {
        const auto close = std::find(questions.close.begin(), questions.close.end(), probe.word);
        probe.closeBit = close != questions.close.end() && close - questions.close.begin() < 32
                             ? static_cast<int>(close - questions.close.begin())
                             : -1;
        const auto asked = std::find_if(questions.words.begin(), questions.words.end(),
                                        [&](const NativeSearchWordQuestion& question) { return question.text == probe.word; });
        probe.answerBit = asked != questions.words.end() && asked - questions.words.begin() < 32
                              ? static_cast<int>(asked - questions.words.begin())
                              : -1;
    };
    for (Counted& counted : counted_) {
        learn(counted.self);
        std::for_each(counted.alternatives.begin(), counted.alternatives.end(), learn);
    }
}

bool RankingWordQuery::inTexts(const Probe& probe, const NativeSearchFields& fields, Known known,
                               const NativeSearchWordAnswers* answers) const {
    if (known != Known::no) {
        return known == Known::found;
    }
    // The answer bit settles the question either way: a clear bit returns false without a look at
    // the texts.
    if (answers != nullptr && answers->plain && probe.answerBit >= 0) {
        return hasProbeBit(inSearchedColumns(answers->pattern), probe.answerBit);
    }
    const std::array<const std::string*, 3> texts = ranking_words::searchedTexts(fields);
    // A text lacking a byte pair of what must occur in it is passed over without a substring search.
    const std::uint64_t needed = fields.pairs.computed ? probe.requiredPairs : 0;
    for (std::size_t column = 0; column < texts.size(); ++column) {
        // When the pairs are not computed, `needed` is 0 and every text passes this filter to the
        // real search.
        if ((fields.pairs.texts[column] & needed) == needed && fieldMatches(probe, *texts[column])) {
            return true;
        }
    }
    return false;
}

// `asked` and `present` carry compound answers from one counted word to the next for the same
// sound. If "doorwood" is found while testing "door", the test of "wood" sees its bit and returns
// at once.
bool RankingWordQuery::inWords(const Counted& counted, const NativeSearchFields& fields, std::uint64_t& asked,
                               std::uint64_t& present) const {
    // The compounds still to look for; one already found covers the word at once.
    std::uint64_t open = 0; // bits of counted.compounds' places
    std::size_t unkept = 0; // compounds past the first 64, looked for every time
    for (std::size_t place = 0; place < counted.compounds.size(); ++place) {
        // Two numberings meet here: `place` counts within this word's compounds and indexes
        // `open`, while `compound` counts within compounds_ and indexes `asked` and `present`.
        // Mixing them up would record answers for the wrong compound.
        const std::size_t compound = counted.compounds[place];
        if (compound >= 64 || place >= 64) {
            ++unkept;
            continue;
        }
        const std::uint64_t bit = std::uint64_t{1} << compound;
        if ((present & bit) != 0) {
            return true;
        }
        // A compound asked before and not present is known to be missing, so it is not opened
        // again.
        if ((asked & bit) == 0) {
            open |= std::uint64_t{1} << place;
        }
    }
    if (counted.endings.empty() && open == 0 && unkept == 0) {
        return false;
    }
    // One walk over the words answers every ending and every open compound.
    for (const SearchWordList* list : ranking_words::searchedLists(fields)) {
        for (const std::string_view candidate : *list) {
            const std::string_view text = candidate;
            for (const Probe& ending : counted.endings) {
                // The size and last-byte tests cheaply turn away most words. For "shot", "gunshot"
                // passes with 7 characters against the 6 needed, but "ashot" with 5 does not.
                if (text.size() > ending.word.size() && text.back() == ending.word.back() &&
                    text.ends_with(ending.word) && searchCharacterCount(text) >= ending.characters + 2) {
                    // Returning here leaves the open compounds unmarked, as the walk has not yet
                    // seen every word.
                    return true;
                }
            }
            for (std::size_t place = 0; place < counted.compounds.size(); ++place) {
                const std::size_t compound = counted.compounds[place];
                const bool kept = compound < 64 && place < 64;
                if (kept && (open & (std::uint64_t{1} << place)) == 0) {
                    continue;
                }
                if (searchTextContains(text, compounds_[compound])) {
                    if (kept) {
                        asked |= std::uint64_t{1} << compound;
                        present |= std::uint64_t{1} << compound;
                    }
                    return true;
                }
            }
        }
    }
    // Every open compound stands in no word.
    for (std::size_t place = 0; place < counted.compounds.size() && place < 64; ++place) {
        if ((open & (std::uint64_t{1} << place)) != 0) {
            asked |= std::uint64_t{1} << counted.compounds[place];
        }
    }
    return false;
}

bool RankingWordQuery::typoCovers(const Counted& counted, const NativeSearchFields& fields,
                                  const NativeSearchWordAnswers* answers) const {
    if (!counted.typoRule) {
        return false;
    }
    // An answer bit is final here too; the word lists are walked only for a word without one.
    if (answers != nullptr && counted.self.closeBit >= 0) {
        return hasProbeBit(inSearchedColumns(answers->close), counted.self.closeBit);
    }
    const auto lists = ranking_words::searchedLists(fields);
    return std::any_of(lists.begin(), lists.end(), [&](const SearchWordList* list) {
        return closeToSomeWord(counted.self.word, *list);
    });
}

std::vector<NativeSearchCoverQuestion> RankingWordQuery::coverQuestions() const {
    std::vector<NativeSearchCoverQuestion> questions;
    // Question i must describe counted_[i], because coverage reads the answer from bit i. A word
    // with neither endings nor compounds therefore still gets its question, and the limit of 32
    // matches the width of the answer masks.
    for (std::size_t index = 0; index < counted_.size() && index < 32; ++index) {
        const Counted& counted = counted_[index];
        NativeSearchCoverQuestion question;
        for (const Probe& ending : counted.endings) {
            question.endings.push_back({ending.word, ending.characters});
        }
        for (const std::size_t compound : counted.compounds) {
            question.compounds.push_back(compounds_[compound]);
        }
        questions.push_back(std::move(question));
    }
    return questions;
}

SearchWordCoverage RankingWordQuery::coverage(const NativeSearchFields& fields, const SearchWordHits* hits,
                                              const NativeSearchWordAnswers* answers) const {
    int matched = 0;
    // Which compounds (the first 64) were looked for in the sound's words, and which stand there.
    std::uint64_t asked = 0;
    // Both masks describe one sound's words, so they start from zero on every call.
    std::uint64_t present = 0;
    const std::uint32_t coveredByWords =
        answers != nullptr ? answers->covers[0] | answers->covers[1] | answers->covers[2] : 0;
    for (std::size_t index = 0; index < counted_.size(); ++index) {
        const Counted& counted = counted_[index];
        auto inWordsOf = [&] {
            if (answers != nullptr && index < 32) {
                return ((coveredByWords >> index) & 1u) != 0;
            }
            return inWords(counted, fields, asked, present);
        };
        // The tests are joined so that the first success skips the rest, and the walk over the
        // words and the typo comparison come last.
        const bool covered = inTexts(counted.self, fields, known(counted.self, hits), answers) ||
                             std::any_of(counted.alternatives.begin(), counted.alternatives.end(),
                                         [&](const Probe& alternative) {
                                             return inTexts(alternative, fields, known(alternative, hits), answers);
                                         }) ||
                             inWordsOf() || typoCovers(counted, fields, answers);
        if (covered) {
            ++matched;
        }
    }
    // Untyped words can push the matches past the total: three covered words with a total of 2 are
    // reported as 2 of 2.
    return {std::min(matched, total_), total_};
}

// Looser than coverage in needing just one word, but stricter in what counts: alternatives,
// endings and compounds are not tried here.
bool RankingWordQuery::matchesAnyWord(const NativeSearchFields& fields, const SearchWordHits* hits,
                                      const NativeSearchWordAnswers* answers) const {
    const std::array<const std::string*, 3> texts = ranking_words::searchedTexts(fields);
    const std::array<const SearchWordList*, 3> lists = ranking_words::searchedLists(fields);
    for (const Counted& counted : counted_) {
        const Probe& word = counted.self;
        const Known answer = known(word, hits);
        if (answer == Known::found) {
            return true;
        }
        if (answers != nullptr && answers->plain && word.answerBit >= 0) {
            // The texts' words answer every test below.
            const std::uint32_t any = (answer == Known::no ? inSearchedColumns(answers->pattern) : 0) |
                                      (counted.typoAllowed ? inSearchedColumns(answers->begins) |
                                                                 (nameMode_ ? inSearchedColumns(answers->part) : 0)
                                                           : 0);
            // The typo test falls back on the word lists if this word has no close bit. After a
            // miss the loop goes on to the next word, since the texts could add nothing.
            if (hasProbeBit(any, word.answerBit) ||
                (counted.typoAllowed && counted.typoRule &&
                 (word.closeBit >= 0 ? hasProbeBit(inSearchedColumns(answers->close), word.closeBit)
                                     : std::any_of(lists.begin(), lists.end(), [&](const auto* list) {
                                           return closeToSomeWord(word.word, *list);
                                       })))) {
                return true;
            }
            continue;
        }
        // A word known to be absent skips only this search; the prefix and typo tests below may
        // still accept it.
        if (answer == Known::no) {
            const std::uint64_t needed = fields.pairs.computed ? word.requiredPairs : 0;
            for (std::size_t column = 0; column < texts.size(); ++column) {
                if ((fields.pairs.texts[column] & needed) == needed && fieldMatches(word, *texts[column])) {
                    return true;
                }
            }
        }
        if (!counted.typoAllowed) {
            continue;
        }
        for (std::size_t column = 0; column < 3; ++column) {
            // Only in name mode may the typed letters stand anywhere in a text; otherwise they
            // must begin a word or be close to one.
            if ((nameMode_ && searchTextContains(*texts[column], word.word)) ||
                someWordBeginsWith(*lists[column], word.word) ||
                (counted.typoRule && closeToSomeWord(word.word, *lists[column]))) {
                return true;
            }
        }
    }
    return false;
}

// For the kind "doors" the stem is "door", so a query word "door" or "trapdoor" rules out a
// conflict. Kinds under 4 characters skip the reverse containment test, or a kind "ui" would be
// found inside "guitar".
bool RankingWordQuery::kindConflicts(const std::optional<std::string>& kind,
                                     const SearchGroupSet& kindFamily) const {
    if (!kind || !kindTested_) {
        return false;
    }
    const std::string& kindText = *kind;
    const std::size_t kindCharacters = searchCharacterCount(kindText);
    const std::string_view stem = ranking_words::kindStem(kindText, kindCharacters);
    // The query speaks of this kind itself.
    for (const std::string& word : speakingWords_) {
        if (word == kindText || word == stem || searchTextContains(kindText, word) ||
            (kindCharacters >= 4 && searchTextContains(word, stem))) {
            return false;
        }
    }
    // Without a broad subject word, a kind the query does not mention conflicts outright. With
    // one, sharing a group is enough to avoid it, and an empty family is replaced by the
    // vocabulary's groups for the kind's own name.
    if (!broad_) {
        return true;
    }
    if (kindFamily.empty()) {
        return !shareSome(vocabulary_.classesForWord(kindText), queryGroups_);
    }
    return !shareSome(kindFamily, queryGroups_);
}

bool RankingWordQuery::kindConflicts(const std::optional<std::string>& kind, const SearchGroupSet& kindFamily,
                                     Memo& memo) const {
    if (!kind || !kindTested_) {
        return false;
    }
    // The same kind may come with different families, and the verdict depends on both, so each
    // kind keeps a short list of family and verdict pairs.
    std::vector<std::pair<SearchGroupSet, bool>>& judged = memo.kinds[*kind];
    for (const auto& [family, conflict] : judged) {
        if (family == kindFamily) {
            return conflict;
        }
    }
    const bool conflict = kindConflicts(kind, kindFamily);
    judged.emplace_back(kindFamily, conflict);
    return conflict;
}

// The vocabulary is asked once per distinct word and Memo; words without any facts are remembered
// as well.
std::uint8_t RankingWordQuery::wordFacts(std::string_view word, Memo& memo) const {
    if (const auto known = memo.words.find(word); known != memo.words.end()) {
        return known->second;
    }
    // The vocabulary may put a word and its synonym in different groups ("laugh" with the voices,
    // "laughter" alone); the synonym tables say they name the same thing.
    std::uint8_t facts =
        plan_.subjectWords.contains(word) || subjectSynonyms_.contains(word) ? WordFact::subjectWord : 0;
    const std::set<int> classes = vocabulary_.classesForWord(word);
    if (!classes.empty()) {
        facts |= WordFact::grouped;
        if (shareSome(classes, subjectClasses_)) {
            facts |= WordFact::sharing;
        }
    }
    memo.words.emplace(std::string(word), facts);
    return facts;
}

// The table is later recognised by its address and must outlive its use here. This replaces the
// shared cells, so it must not run while other threads are calling vocabularyConflict.
void RankingWordQuery::shareFactsOf(const NativeSearchTable& table) {
    sharedTable_ = &table;
    sliceFacts_ = std::make_unique<SliceFacts[]>(table.sliceCount());
}

bool RankingWordQuery::vocabularyConflict(Memo& memo, const NativeSearchTable& table, std::size_t position) const {
    if (plan_.subjectWords.empty() || subjectClasses_.empty()) {
        return false;
    }
    // Position 2 * kSliceSize + 5 is sound 5 of slice 2.
    const std::size_t sliceIndex = position / NativeSearchTable::kSliceSize;
    const std::size_t sound = position % NativeSearchTable::kSliceSize;
    const NativeSearchTable::Slice& slice = table.slice(sliceIndex);
    constexpr std::uint8_t kUnknown = 0xff;
    // Shared cells start at 0, so 0 has to mean "not found yet" there. A word without facts is
    // stored as 0x80, and one that is grouped and sharing as 0x86, which is masked back to 6 on
    // reading. The Memo's own cells use 0xff for unknown instead.
    constexpr std::uint8_t kKnownFacts = 0x80; // marks a shared cell as found (facts use the low bits)
    SliceFacts* shared = &table == sharedTable_ ? &sliceFacts_[sliceIndex] : nullptr;
    if (shared != nullptr) {
        // The first thread to reach a slice allocates its cells while others wait, so slices that
        // are never visited cost no cell arrays.
        std::call_once(shared->made, [&] {
            shared->words = std::make_unique<std::atomic<std::uint8_t>[]>(slice.words.size());
            shared->folderLists = std::make_unique<std::atomic<std::uint8_t>[]>(slice.folderLists.size());
        });
    } else if (memo.slice != &slice) {
        // The Memo holds the cells of one slice at a time. Going through positions in order keeps
        // them useful, while jumping between slices clears them each time, though memo.words still
        // spares the vocabulary lookups.
        memo.slice = &slice;
        memo.sliceWords.assign(slice.words.size(), kUnknown);
        memo.sliceFolderLists.assign(slice.folderLists.size(), kUnknown);
    }
    // A shared cell found by two threads at once gets the same facts twice.
    auto factsAt = [&](std::atomic<std::uint8_t>* sharedCells, std::vector<std::uint8_t>& own, std::size_t at,
                       const auto& find) -> std::uint8_t {
        if (sharedCells != nullptr) {
            // Relaxed order is enough because the byte is the whole result and no other data is
            // published through it.
            std::uint8_t facts = sharedCells[at].load(std::memory_order_relaxed);
            if (facts == 0) {
                facts = find() | kKnownFacts;
                sharedCells[at].store(facts, std::memory_order_relaxed);
            }
            return facts & static_cast<std::uint8_t>(~kKnownFacts);
        }
        if (own[at] == kUnknown) {
            own[at] = find();
        }
        return own[at];
    };
    // Facts are kept per folder list, so sounds that share a list have its folders tokenized once.
    const std::size_t list = slice.folderListOf[sound];
    std::uint8_t facts = factsAt(shared != nullptr ? shared->folderLists.get() : nullptr, memo.sliceFolderLists, list, [&] {
        std::uint8_t folderFacts = 0;
        for (const std::string_view folder : slice.folderLists[list]) {
            for (const std::string& word : tokenizeForSearch(folder)) {
                folderFacts |= wordFacts(word, memo);
            }
        }
        return folderFacts;
    });
    // Facts only add up, so the folders' and words' together decide as the walk in the other overload.
    slice.forEachWordOf(sound, 0, [&](std::uint32_t id) {
        if ((facts & (WordFact::subjectWord | WordFact::sharing)) != 0) {
            // This leaves only the current call of the lambda; the walk itself goes on, with
            // nothing more to do for each word.
            return; // decided: the rest need no facts
        }
        facts |= factsAt(shared != nullptr ? shared->words.get() : nullptr, memo.sliceWords, id,
                         [&] { return wordFacts(slice.words[id], memo); });
    });
    // Facts of 2, grouped only, mean a conflict. Facts of 0 mean that no word is in a group, and 6
    // that a group is shared, so neither conflicts.
    return (facts & (WordFact::subjectWord | WordFact::sharing)) == 0 && (facts & WordFact::grouped) != 0;
}

bool RankingWordQuery::vocabularyConflict(const NativeSearchEntry& entry, Memo& memo) const {
    // No subject words, or none the vocabulary places in a group: nothing can conflict.
    if (plan_.subjectWords.empty() || subjectClasses_.empty()) {
        return false;
    }
    // A conflict needs no word that is a subject word, some word in a group, and no shared group.
    std::uint8_t facts = 0;
    for (const std::string_view folder : entry.folders) {
        // Folders are remembered by name here, not by slice, so this overload works for an entry
        // without its table position.
        auto at = memo.folders.find(folder);
        if (at == memo.folders.end()) {
            std::uint8_t folderFacts = 0;
            for (const std::string& word : tokenizeForSearch(folder)) {
                folderFacts |= wordFacts(word, memo);
            }
            at = memo.folders.emplace(std::string(folder), folderFacts).first;
        }
        facts |= at->second;
        if ((facts & (WordFact::subjectWord | WordFact::sharing)) != 0) {
            // No later word can clear these bits, so the answer is already final.
            return false;
        }
    }
    for (const std::string_view word : entry.fields.nameWords) {
        facts |= wordFacts(word, memo);
        if ((facts & (WordFact::subjectWord | WordFact::sharing)) != 0) {
            return false;
        }
    }
    // Reaching this point means that no word was a subject word or shared a group, so being
    // grouped at all decides.
    return (facts & WordFact::grouped) != 0;
}

} // namespace zav
