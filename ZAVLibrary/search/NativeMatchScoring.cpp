/*
 * Scores how well a sound's texts, measurements and semantic score answer a search plan, and
 * collects the reasons as bits. The scorer's constructor prepares each plan word and registers
 * questions about it whose answers may be worked out beforehand. scoreBits then takes one of two
 * paths: from such answers alone when they cover the whole plan, or else from the texts, with
 * gates that turn a sound away early. Both paths add up words through countWord and end in finish,
 * so they have to keep to the same rules. The free functions at the end apply a scorer to one
 * library item or to a slice of many entries.
 */
#include "search/NativeMatchScoring.h"

#include "search/NativeSearchEntry.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchModel.h"
#include "search/NativeSearchPrepared.h"
#include "search/NativeSearchTraits.h"
#include "search/SearchPrefilter.h"
#include "search/SearchRegex.h"
#include "search/SearchSubstring.h"
#include "search/SearchText.h"
#include "search/SearchTextParts.h"
#include "search/SearchWords.h"
#include "search/WordCloseness.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

namespace zav {
namespace {

// The reason labels, in ascending string order, so a bit set turns into a sorted list directly.
namespace Reason {
constexpr std::uint32_t audio = kReasonAudio;
constexpr std::uint32_t exactPhrase = kReasonExactPhrase;
constexpr std::uint32_t meaning = kReasonMeaning;
constexpr std::uint32_t name = kReasonName;
constexpr std::uint32_t partialWord = kReasonPartialWord;
constexpr std::uint32_t pool = kReasonPool;
constexpr std::uint32_t soundsLike = kReasonSoundsLike;
constexpr std::uint32_t tag = kReasonTag;
constexpr std::uint32_t typoMatch = kReasonTypoMatch;
} // namespace Reason

// reasonList reads place i as the label of bit i, so this order and the values of the reason
// constants must change together.
constexpr std::array<std::string_view, 9> kReasonLabels = {
    "Audio", "Exact phrase", "Meaning", "Name", "Partial word", "Pool", "Sounds like", "Tag", "Typo match",
};

std::vector<std::string> reasonList(std::uint32_t reasons) {
    std::vector<std::string> list;
    for (std::size_t bit = 0; bit < kReasonLabels.size(); ++bit) {
        if ((reasons & (1u << bit)) != 0) {
            list.emplace_back(kReasonLabels[bit]);
        }
    }
    return list;
}

// The searched columns in their fixed order: label, base weight, primary bonus.
struct Column {
    std::string_view columnsValue; // the label in lower case, as the `columns` setting names it
    std::uint32_t reason;
    int base;
    int bonus;
};

// Columns 0 to 2 are the sound's texts and column 3 its "sounds like" words, which count only when
// matched whole. Code below relies on these positions. Earlier columns win ties, so the order also
// affects the score.
constexpr std::array<Column, 4> kColumns = {{
    {"name", Reason::name, 4, 12},
    {"tag", Reason::tag, 3, 8},
    {"pool", Reason::pool, 2, 6},
    {"sounds like", Reason::soundsLike, 1, 3},
}};

// Whether a text whose pair set is `text` may hold a word whose pair set is `word`.
bool holdsAllPairs(std::uint64_t text, std::uint64_t word) {
    // A false answer settles that the word is absent; a true one still needs the real search. A
    // word with an empty set passes.
    return (text & word) == word;
}

void prefetchFields(const NativeSearchFields& fields) {
    prefetchSearchFields(fields);
    __builtin_prefetch(&fields.pairs);
}

} // namespace

bool typoAllowedForWord(std::string_view word, const NativeSearchPlan& plan) {
    // A word of more than 48 bytes may still have few characters, but a word under 4 bytes never has 4.
    if (word.size() < 4) {
        return false;
    }
    // Counted in characters, not bytes: a word of three two-byte letters has 6 bytes, but is still
    // too short.
    const std::size_t characters = searchCharacterCount(word);
    if (characters < 4 || characters > 48) {
        return false;
    }
    // When the plan lists typed words, just those may be matched by a near spelling; an empty list
    // sets no limit.
    if (!plan.typedWords.empty() && !plan.typedWords.contains(word)) {
        return false;
    }
    return !plan.spelledRight.contains(word);
}

// Lengths rule most candidates out before the edit distance: a candidate has at most as many characters
// as bytes, and exactly as many when ASCII.
bool closeSpellingOfLength(std::string_view word, std::size_t characters, std::string_view candidate) {
    // One edit is allowed up to nine characters, two from ten on. characters must be the character
    // count of word.
    const int maximumEdits = characters < 10 ? 1 : 2;
    // The subtraction is unsigned, so a count no larger than the edits would wrap round without
    // this test.
    const std::size_t shortest =
        characters > static_cast<std::size_t>(maximumEdits) ? characters - maximumEdits : 0;
    const std::size_t longest = characters + maximumEdits;
    if (candidate.size() < shortest) {
        return false;
    }
    // A candidate with no more bytes than longest cannot have more characters than that either, so
    // characters are counted only for the rest and for four-character words.
    if (candidate.size() > longest || characters == 4) {
        const std::size_t candidateCharacters = searchCharacterCount(candidate);
        if (candidateCharacters > longest) {
            return false;
        }
        // A four-character word accepts only candidates one character shorter or longer. For
        // "bell", "bells" goes on to the edit distance, while "ball", one replaced letter away, is
        // refused.
        if (characters == 4 && candidateCharacters != 3 && candidateCharacters != 5) {
            return false;
        }
    }
    return isCloseSpelling(word, candidate, maximumEdits);
}

namespace {

// closeToSomeWord with the word's character count known.
bool closeToSomeWordOfLength(std::string_view word, std::size_t characters, const SearchWordList& list) {
    for (const std::string_view candidate : list) {
        if (closeSpellingOfLength(word, characters, candidate)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool closeToSomeWord(std::string_view word, const SearchWordList& list) {
    return closeToSomeWordOfLength(word, searchCharacterCount(word), list);
}

NativeSearchScorer::NativeSearchScorer(const NativeSearchPlan& plan)
    : plan_(plan) {
    keyword_ = plan.mode == "keyword";
    nameMode_ = plan.mode == "name";
    describe_ = plan.mode == "describe";
    traitsAllowed_ = !keyword_ && !nameMode_;

    const std::string& columns = plan.columns;
    // These three flags steer the source gate and the exact phrases, while columnAllowed_ steers
    // the counting of words. Any value besides "name", "tags" and "category" turns all three on.
    searchName_ = columns == "name" || (columns != "tags" && columns != "category");
    searchTags_ = columns == "tags" || (columns != "name" && columns != "category");
    searchCategory_ = columns == "category" || (columns != "name" && columns != "tags");

    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        // The setting calls columns 1 and 2 "tags" and "category", while their labels are "tag"
        // and "pool", hence the two extra cases.
        columnAllowed_[column] = columns == "all" || columns == kColumns[column].columnsValue ||
                                 (column == 1 && columns == "tags") || (column == 2 && columns == "category");
    }

    words_.reserve(plan.words.size());
    for (const std::string& word : plan.words) {
        words_.push_back(prepare(word));
    }
    sourceWords_.reserve(plan.sourceWords.size());
    for (const std::string& word : plan.sourceWords) {
        sourceWords_.push_back(prepare(word));
    }
    // A word that may be misspelled needs a place in both question lists; with just one of them, a
    // near spelling could go unnoticed.
    auto answered = [](const Word& word) {
        return word.answerBit >= 0 && (!word.typoAllowed || word.typoBit >= 0);
    };
    for (const std::string& trait : plan.traits) {
        traitBits_ |= searchTraitBit(trait);
    }
    // Must follow the loops above, since prepare hands out the bits. Excluded words and exact
    // phrases are looked for in the texts themselves, so either kind rules out scoring from
    // answers alone.
    answeredByWords_ = plan.exclude.empty() && plan.exact.empty() &&
                       std::all_of(words_.begin(), words_.end(), answered) &&
                       std::all_of(sourceWords_.begin(), sourceWords_.end(), answered);
}

namespace {

// The place of `word` among `words`, added when new; -1 when there is no room for it.
int questionBit(std::vector<std::string>& words, std::string_view word) {
    const auto known = std::find(words.begin(), words.end(), word);
    if (known != words.end()) {
        return static_cast<int>(known - words.begin());
    }
    // The answers are 32-bit sets, so there is no bit for a 33rd word. A repeated word shares the
    // place it already has.
    if (words.size() >= 32) {
        return -1;
    }
    words.emplace_back(word);
    return static_cast<int>(words.size() - 1);
}

// Whether a word is answered from a plain sound's words: lower-case ASCII letters alone, so that where it
// stands in a text it stands inside one word.
bool answerableFromWords(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

// Gathers all that scoring needs about a word, so the work is done once per plan and not once per
// sound. It also adds the word to questions_, whose order fixes the meaning of the answer bits.
NativeSearchScorer::Word NativeSearchScorer::prepare(const std::string& word) {
    Word prepared;
    prepared.text = word;
    prepared.stem = searchStem(word);
    prepared.stemPairs = searchBytePairs(prepared.stem);
    prepared.textPairs = searchBytePairs(word);
    // The first two bytes alone, to be compared with the beginnings of a column's words before
    // those are walked through. A shorter word gives a shorter prefix, not an error.
    prepared.firstPair = searchBytePairs(std::string_view(word).substr(0, 2));
    if (const auto pattern = plan_.wordPatterns.find(word); pattern != plan_.wordPatterns.end()) {
        // Points into the plan's map, whose entry must stay in place as long as the word is used.
        prepared.pattern = &pattern->second;
    }
    prepared.typoAllowed = typoAllowedForWord(word, plan_);
    if (prepared.typoAllowed) {
        prepared.typoBit = questionBit(questions_.close, word);
    }
    if (answerableFromWords(word)) {
        questions_.keyword = keyword_;
        questions_.parts = nameMode_;
        const auto known =
            std::find_if(questions_.words.begin(), questions_.words.end(),
                         [&](const NativeSearchWordQuestion& question) { return question.text == word; });
        if (known != questions_.words.end()) {
            prepared.answerBit = static_cast<int>(known - questions_.words.begin());
        } else if (questions_.words.size() < 32) {
            // The place is taken before the push, so it is the index of the new question. After 32
            // distinct words no further bit is given out.
            prepared.answerBit = static_cast<int>(questions_.words.size());
            questions_.words.push_back({word, prepared.stem, prepared.pattern});
        }
    }
    prepared.characters = searchCharacterCount(word);
    prepared.primary = plan_.primaryWords.contains(word);
    prepared.subject = plan_.subjectWords.contains(word);
    return prepared;
}

// Runs the cheapest test first: pair set, then substring, then the pattern. In keyword mode the
// word's own text is enough; otherwise a word without a pattern does not match. The stem tests
// lose nothing only as long as every text the pattern accepts contains the stem.
bool NativeSearchScorer::matchesWord(const Word& word, std::string_view text, std::uint64_t pairs) const {
    if (keyword_) {
        return holdsAllPairs(pairs, word.textPairs) && searchTextContains(text, word.text);
    }
    return word.pattern != nullptr && holdsAllPairs(pairs, word.stemPairs) &&
           searchTextContains(text, word.stem) && word.pattern->matches(text);
}

// pairs must be the set of the same column. For a plain sound the prepared answer replaces the
// text search; a word without a bit still goes to the text.
bool NativeSearchScorer::matchesWordIn(const Word& word, const NativeSearchFields& fields, std::size_t column,
                                       std::uint64_t pairs, const NativeSearchWordAnswers* answers) const {
    if (answers != nullptr && answers->plain && word.answerBit >= 0) {
        return ((answers->pattern[column] >> word.answerBit) & 1u) != 0;
    }
    return matchesWord(word, searchColumnText(fields, column), pairs);
}

bool NativeSearchScorer::typoMatch(const Word& word, const NativeSearchFields& fields, std::size_t column,
                                   const NativeSearchWordAnswers* answers) const {
    if (!word.typoAllowed) {
        return false;
    }
    // Unlike matchesWordIn, this does not ask whether the sound is plain, so the close sets must
    // be filled in whenever answers are passed. Callers stay within columns 0 to 2.
    if (answers != nullptr && word.typoBit >= 0) {
        return ((answers->close[column] >> word.typoBit) & 1u) != 0;
    }
    return closeToSomeWordOfLength(word.text, word.characters, searchColumnWords(fields, column));
}

SearchMatchSlot NativeSearchScorer::score(const NativeSearchFields& fields,
                                          const NativeSearchMeasurement* measurement, double semanticScore,
                                          bool requireText, SearchWordHits* hits,
                                          const NativeSearchWordAnswers* answers) const {
    const SearchMatchBits scored = scoreBits(fields, measurement, semanticScore, requireText, hits, answers);
    return {scored.score, reasonList(scored.reasons)};
}

// Adds the one best match of a word; level is 3 for whole, 2 for a part or beginning and 1 for a
// near spelling.
void NativeSearchScorer::countWord(const Word& word, int level, std::size_t column, Tally& tally) const {
    const Column& found = kColumns[column];
    const int bonus = (!keyword_ && word.primary) ? found.bonus : 0;
    const int product = (found.base + bonus) * level;
    // Level 3 pays the full weight and lower levels a share, rounded down but at least 1. In the
    // name column a whole word gives 4 points, or 16 when primary, and a beginning gives 8 / 3 =
    // 2. A near spelling in the pool column has product 2 and gives 1.
    tally.score += product < 3 ? 1 : product / 3;
    tally.reasons |= found.reason;
    if (level == 1) {
        tally.reasons |= Reason::typoMatch;
    } else if (level == 2) {
        tally.reasons |= Reason::partialWord;
    }
    if (word.primary) {
        ++tally.matchedPrimary;
    }
    tally.subjectHit = tally.subjectHit || word.subject;
    tally.exactHit = tally.exactHit || level == 3;
}

// The step shared by both scoring paths: it applies the gates that need the whole tally, then adds
// traits and meaning. An empty result means the sound is turned away.
SearchMatchBits NativeSearchScorer::finish(const Tally& tally, const NativeSearchMeasurement* measurement,
                                           double semanticScore, bool requireText) const {
    const NativeSearchPlan& plan = plan_;
    // When the plan names subject words, at least one must have matched at some level. Wanted
    // traits lift this gate, as they can carry a match without words.
    if (!keyword_ && !plan.subjectWords.empty() && !tally.subjectHit && requireText && plan.traits.empty()) {
        return {};
    }
    const int primaryCount = static_cast<int>(plan.primaryWords.size());
    // Without any whole match, at least half of the primary words must have been found. One of two
    // passes, as 2 > 2 is false; one of three fails, as 3 > 2.
    if (!tally.exactHit && requireText && plan.traits.empty() && primaryCount >= 2 &&
        primaryCount > 2 * tally.matchedPrimary) {
        return {};
    }

    int score = tally.score;
    std::uint32_t reasons = tally.reasons;
    if (traitsAllowed_ && measurement != nullptr) {
        int traitsMatched = 0;
        for (const std::string& trait : plan.traits) {
            if (measurementHasTrait(trait, *measurement)) {
                score += 3;
                reasons |= Reason::audio;
                ++traitsMatched;
            }
        }
        // Rewards traits found together and lowers the score when none is found: of two wanted
        // traits, both give 6 + 2 = 8, one gives 3 and none gives −2, so the score can fall below
        // zero.
        if (plan.traits.size() >= 2) {
            score += 2 * (traitsMatched - 1);
        }
    }

    // Scaled up before the semantic part is added, so that this part can separate sounds with
    // equal word scores. A semantic score of 0.5 adds 2,000 in describe mode, as much as 20
    // points, and 1,000 otherwise.
    score *= 100;

    if (!keyword_ && !requireText) {
        score += static_cast<int>((describe_ ? 4000.0 : 2000.0) * semanticScore);
        reasons |= Reason::meaning;
    }

    return {score, reasons};
}

namespace {

// bit must lie between 0 and 31, since shifting by a negative number is undefined; callers make
// sure the word has a bit.
bool hasBit(std::uint32_t set, int bit) {
    return ((set >> bit) & 1u) != 0;
}

} // namespace

bool NativeSearchScorer::scoresByWordsAlone() const {
    // Without a source word answered, the source gate turns the sound away; with no word counted, only
    // the traits add to the score (finish).
    return answeredByWords_ &&
           ((!keyword_ && !sourceWords_.empty()) || !traitsAllowed_ || plan_.traits.empty());
}

// For scoring with required text, false means that a sound with no word answered gets nothing
// above 0; true means just that it has to be scored. traits must use the same bits as
// searchTraitBit.
bool NativeSearchScorer::mayScoreWithoutWords(std::uint16_t traits) const {
    if (!answeredByWords_) {
        return true;
    }
    // A trait the sound has adds 3 and its misses at most 2 less: some trait held gives a score above 0.
    return !scoresByWordsAlone() && (traits & traitBits_) != 0;
}

// Follows the rules of the text path in scoreBits with bit operations instead of searches, so a
// change to one must be made in the other. It requires answeredByWords_ and a plain sound;
// otherwise a word might have no bit to shift by.
SearchMatchBits NativeSearchScorer::scoreFromAnswers(const NativeSearchWordAnswers& answers,
                                                     const NativeSearchMeasurement* measurement,
                                                     double semanticScore, bool requireText,
                                                     SearchWordHits* hits) const {
    const std::array<bool, 3> searched = {searchName_, searchTags_, searchCategory_};
    if (!keyword_ && !sourceWords_.empty() && requireText) {
        // One source word in one searched column is enough, so the columns can be merged before
        // the words are tested.
        std::uint32_t pattern = 0;
        std::uint32_t close = 0;
        for (std::size_t column = 0; column < 3; ++column) {
            pattern |= searched[column] ? answers.pattern[column] : 0;
            close |= searched[column] ? answers.close[column] : 0;
        }
        const bool found = std::any_of(sourceWords_.begin(), sourceWords_.end(), [&](const Word& source) {
            return hasBit(pattern, source.answerBit) || (source.typoAllowed && hasBit(close, source.typoBit));
        });
        if (!found) {
            return {};
        }
    }

    // Per column, the words it holds whole (level 3), as a part or a beginning (2), or by a close
    // spelling (1), as answer bits; a column not allowed holds none.
    std::array<std::uint32_t, 4> whole{};
    // Three places, not four: the "sounds like" column has no partial or near matches.
    std::array<std::uint32_t, 3> partial{};
    std::array<std::uint32_t, 3> close{};
    for (std::size_t column = 0; column < 4; ++column) {
        if (!columnAllowed_[column]) {
            continue;
        }
        whole[column] = answers.pattern[column];
        if (column < 3) {
            // A word inside a longer one counts in name mode only; a beginning counts in every
            // mode that gets here.
            partial[column] = answers.begins[column] | (nameMode_ ? answers.part[column] : 0);
            close[column] = answers.close[column];
        }
    }
    const std::uint32_t anyWhole = whole[0] | whole[1] | whole[2] | whole[3];
    const std::uint32_t anyPartial = partial[0] | partial[1] | partial[2];
    const std::uint32_t anyClose = close[0] | close[1] | close[2];
    const bool allTexts = columnAllowed_[0] && columnAllowed_[1] && columnAllowed_[2];

    Tally tally;
    SearchWordHits wordHits;
    for (std::size_t wordIndex = 0; wordIndex < words_.size(); ++wordIndex) {
        const Word& word = words_[wordIndex];
        const bool typo = word.typoAllowed && hasBit(anyClose, word.typoBit);
        // The best level wins; among columns of that level, the first.
        int level = 0;
        std::size_t column = 0;
        if (hasBit(anyWhole, word.answerBit)) {
            level = 3;
            // Ends without a bounds check, because anyWhole is the union of these columns and
            // holds the bit. The two loops below rest on their unions in the same way.
            while (!hasBit(whole[column], word.answerBit)) {
                ++column;
            }
        } else if (hasBit(anyPartial, word.answerBit)) {
            level = 2;
            while (!hasBit(partial[column], word.answerBit)) {
                ++column;
            }
        } else if (typo) {
            level = 1;
            while (!hasBit(close[column], word.typoBit)) {
                ++column;
            }
        }
        // The hit sets have 64 places; later words are scored but reported as neither found nor
        // absent.
        if (wordIndex < 64) {
            const std::uint64_t bit = std::uint64_t{1} << wordIndex;
            // Columns are tried in order, so a whole match in column 3 means that none of the
            // allowed texts has one, and the word may count as absent from them. Without all three
            // texts allowed nothing is known, and neither bit is set.
            if (level == 3 && column < 3) {
                wordHits.found |= bit;
            } else if (allTexts) {
                wordHits.absent |= bit;
            }
        }
        if (level > 0) {
            countWord(word, level, column, tally);
        }
    }
    if (hits != nullptr) {
        *hits = wordHits;
    }
    return finish(tally, measurement, semanticScore, requireText);
}

SearchMatchBits NativeSearchScorer::scoreBits(const NativeSearchFields& fields,
                                              const NativeSearchMeasurement* measurement,
                                              double semanticScore, bool requireText, SearchWordHits* hits,
                                              const NativeSearchWordAnswers* answers) const {
    const NativeSearchPlan& plan = plan_;
    // Cleared first, because the gates below, and those in scoreFromAnswers, may return before any
    // word has been looked at.
    if (hits != nullptr) {
        *hits = {};
    }
    if (answeredByWords_ && answers != nullptr && answers->plain) {
        return scoreFromAnswers(*answers, measurement, semanticScore, requireText, hits);
    }

    // Exclusions look at all three texts whatever the columns say.
    if (!plan.exclude.empty()) {
        std::string haystack;
        haystack.reserve(fields.name.size() + fields.tags.size() + fields.category.size() + 2);
        // The blanks keep a single excluded word from matching across two texts: "car" followed by
        // "pet" must not read as "carpet".
        haystack.append(fields.name).append(" ").append(fields.tags).append(" ").append(fields.category);
        for (const std::string& excluded : plan.exclude) {
            if (searchTextContains(haystack, excluded)) {
                return {};
            }
        }
    }

    const std::array<bool, 3> searched = {searchName_, searchTags_, searchCategory_};
    // Sets stored with the fields are used as they are; fields assembled member by member have none.
    NativeSearchPairs derived;
    if (!fields.pairs.computed) {
        derived = searchPairsOf(fields);
    }
    // The two references below point into this set, so derived has to live until the end of the
    // function.
    const NativeSearchPairs& sets = fields.pairs.computed ? fields.pairs : derived;
    const std::array<std::uint64_t, 4>& pairs = sets.texts;
    const std::array<std::uint64_t, 3>& firstPairs = sets.firstPairs; // for "some word begins with"

    // Source gate: a query naming what makes the sound needs that source (or a near spelling) in a text.
    if (!keyword_ && !sourceWords_.empty() && requireText) {
        // The first source word found in a searched column, whole or as a near spelling, opens the
        // gate; the rest are not looked at.
        bool found = false;
        for (const Word& source : sourceWords_) {
            for (std::size_t column = 0; column < 3 && !found; ++column) {
                if (!searched[column]) {
                    continue;
                }
                found = matchesWordIn(source, fields, column, pairs[column], answers) ||
                        typoMatch(source, fields, column, answers);
            }
            if (found) {
                break;
            }
        }
        if (!found) {
            return {};
        }
    }

    Tally tally;
    // Each phrase is worth 8 points, credited in advance because a single missing phrase rejects
    // the sound: two phrases that are both present give 16.
    tally.score = 8 * static_cast<int>(plan.exact.size());
    for (const std::string& phrase : plan.exact) {
        bool present = false;
        for (std::size_t column = 0; column < 3 && !present; ++column) {
            present = searched[column] && searchTextContains(searchColumnText(fields, column), phrase);
        }
        if (!present) {
            return {};
        }
    }
    if (!plan.exact.empty()) {
        tally.reasons |= Reason::exactPhrase;
    }

    // A word's pattern is looked for in every allowed column until it matches; with all three texts
    // allowed, no match in them means the word is in none of them.
    const bool allTexts = columnAllowed_[0] && columnAllowed_[1] && columnAllowed_[2];
    SearchWordHits wordHits;
    // The word as a part of a longer word (name mode) or the beginning of one of the column's words.
    auto partOrBeginning = [&](const Word& word, std::size_t column) {
        // Tests the same two conditions as the text search below, read from bits. For a sound that
        // is not plain, the texts have to be asked.
        if (answers != nullptr && answers->plain && word.answerBit >= 0) {
            const std::uint32_t bit = 1u << word.answerBit;
            return (nameMode_ && (answers->part[column] & bit) != 0) || (answers->begins[column] & bit) != 0;
        }
        return (nameMode_ && holdsAllPairs(pairs[column], word.textPairs) &&
                searchTextContains(searchColumnText(fields, column), word.text)) ||
               (holdsAllPairs(firstPairs[column], word.firstPair) &&
                someWordBeginsWith(searchColumnWords(fields, column), word.text));
    };
    for (std::size_t wordIndex = 0; wordIndex < words_.size(); ++wordIndex) {
        const Word& word = words_[wordIndex];
        int bestLevel = 0;
        std::size_t bestColumn = 0;
        bool patternInText = false;
        // Stops at the first whole match, since nothing can beat it. A lower level does not stop
        // the search: a beginning in the name (2 points) gives way to the whole word among the
        // tags (3 points).
        for (std::size_t column = 0; column < kColumns.size() && bestLevel < 3; ++column) {
            if (!columnAllowed_[column]) {
                continue;
            }
            // Only a level above the best so far can win; earlier columns win ties.
            int level = 0;
            if (matchesWordIn(word, fields, column, pairs[column], answers)) {
                level = 3;
                // A match in "sounds like" scores but does not count as found in the texts.
                patternInText = patternInText || column < 3;
            } else if (column != 3 && bestLevel < 2 && partOrBeginning(word, column)) {
                level = 2;
            } else if (column != 3 && bestLevel < 1 && typoMatch(word, fields, column, answers)) {
                level = 1;
            }
            if (level > bestLevel) {
                bestLevel = level;
                bestColumn = column;
            }
        }
        if (wordIndex < 64) {
            const std::uint64_t bit = std::uint64_t{1} << wordIndex;
            if (patternInText) {
                wordHits.found |= bit;
            } else if (allTexts) {
                wordHits.absent |= bit;
            }
        }
        if (bestLevel > 0) {
            countWord(word, bestLevel, bestColumn, tally);
        }
    }

    if (hits != nullptr) {
        *hits = wordHits;
    }
    return finish(tally, measurement, semanticScore, requireText);
}

// Prepares all plan words again on each call, which suits a single sound; for many, keep one
// scorer as scoreEntryChunk does.
SearchMatchSlot scoreSearchFields(const NativeSearchFields& fields,
                                  const NativeSearchMeasurement* measurement, double semanticScore,
                                  bool requireText, const NativeSearchPlan& plan) {
    return NativeSearchScorer(plan).score(fields, measurement, semanticScore, requireText);
}

// Saved tags come first, automatic ones after them, and a tag present in both appears twice.
std::vector<std::string> itemTags(const NativeSearch& search, const LibrarySnapshot::Item& item) {
    std::vector<std::string> tags;
    if (const auto saved = search.savedTags.find(item.id); saved != search.savedTags.end()) {
        tags = saved->second;
    }
    if (search.model != nullptr) {
        std::vector<std::string> automatic = search.model->automaticTagsForItem(item);
        tags.insert(tags.end(), std::make_move_iterator(automatic.begin()),
                    std::make_move_iterator(automatic.end()));
    }
    return tags;
}

// Assembles the item's texts afresh, passes them through the model's normalization and scores
// them, so it needs no stored entry. Without a model the result is empty.
SearchMatchSlot matchReason(const NativeSearch& search, const LibrarySnapshot::Item& item) {
    if (search.model == nullptr) {
        return {};
    }
    const NativeSearchModel& model = *search.model;

    const std::string title = model.displayName(item);
    std::string nameText = title;
    // When the title is just the item's own name, the file name without its last extension becomes
    // searchable too: "kick.final.wav" adds "kick.final". A file name without a dot is added
    // whole.
    if (title == item.name) {
        const std::size_t dot = item.file.rfind('.');
        nameText += ' ';
        nameText += dot == std::string::npos ? item.file : item.file.substr(0, dot);
    }

    std::string tagText;
    for (const std::string& tag : itemTags(search, item)) {
        if (!tagText.empty()) {
            tagText += ' ';
        }
        tagText += tag;
    }

    const std::string poolID = model.poolID(item);
    const auto poolName = search.poolNames.find(poolID);
    // A pool without a known name is searched by its id.
    const std::string categoryText = item.category + " " + item.pack + " " +
                                     (poolName == search.poolNames.end() ? poolID : poolName->second);

    NativeSearchFields raw;
    raw.name = std::move(nameText);
    raw.tags = std::move(tagText);
    raw.category = categoryText;
    const NativeSearchFields fields = model.normalizedSearchFields(item.id, raw);
    const std::optional<NativeSearchMeasurement> measurement = model.measurement(item.id);
    // Points into the local optional above, which must therefore outlive the scoring calls.
    const NativeSearchMeasurement* measured = measurement ? &*measurement : nullptr;

    // A semantic score is used only while the search text is the one the model holds; it then
    // replaces the demand for matching text. For another query, or an item without such a score,
    // the words alone have to carry the match.
    if (search.queryText == model.query()) {
        if (const std::optional<double> semantic = model.semanticScore(item.id)) {
            return scoreSearchFields(fields, measured, *semantic, false, search.matchingPlan);
        }
    }
    return scoreSearchFields(fields, measured, 0, true, search.matchingPlan);
}

// Scores one slice and writes each result at its entry's own index, so calls with different chunk
// indexes and the same chunk size write to separate slots.
void scoreEntryChunk(std::size_t chunkIndex, std::size_t chunkSize,
                     std::span<const NativeSearchEntry> entries, std::span<SearchMatchSlot> results,
                     const NativeSearchPlan& plan, std::stop_token stop, std::span<SearchWordHits> hits) {
    const std::size_t begin = chunkIndex * chunkSize;
    // Hits are written only when there is one slot per result; a span of any other length is left
    // alone.
    const bool withHits = hits.size() == results.size();
    // The last chunk may be short: with 1,000 entries and chunks of 300, chunk 3 covers 900 to
    // 999, and chunk 4 returns below without work.
    const std::size_t end = std::min(begin + chunkSize, std::min(entries.size(), results.size()));
    if (begin >= end) {
        return;
    }
    // Made once per chunk, so the plan's words are prepared once for all its entries and the
    // scorer is not shared between calls.
    const NativeSearchScorer scorer(plan);
    constexpr std::size_t kAhead = 4;
    for (std::size_t index = begin; index < end; ++index) {
        // Counted on the overall index, so a chunk beginning at 300 first looks at 512. After a
        // stop the remaining slots stay as they were, and the caller must not take them for
        // scores.
        if (index % 256 == 0 && stop.stop_requested()) {
            return;
        }
        // The texts of an entry live in their own allocations; asking for those of a later entry now
        // hides most of the memory latency, which is what matching a large library mostly waits for.
        if (index + kAhead < end) {
            prefetchFields(entries[index + kAhead].fields);
        }
        const NativeSearchEntry& entry = entries[index];
        // Text is required and the semantic score is 0, so no "Meaning" reason arises here. No
        // prepared answers are passed either.
        results[index] = scorer.score(entry.fields, entry.measurement ? &*entry.measurement : nullptr, 0,
                                      true, withHits ? &hits[index] : nullptr);
    }
}

} // namespace zav
