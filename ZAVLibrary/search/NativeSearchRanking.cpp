#include "search/NativeSearchRanking.h"

#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchTable.h"
#include "search/NativeSearchTraits.h"
#include "search/RankingWordQuery.h"
#include "search/RankingWordTests.h"
#include "search/ResultOrdering.h"
#include "search/SearchPrefilter.h"
#include "search/SearchTokenizer.h"
#include "search/SoundClassVocabulary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <thread>
#include <type_traits>
#include <utility>

namespace zav {
namespace {

constexpr int kTierSpan = 100'000'000;
constexpr int kSimilarRows = 30;

void stopWhenCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

std::size_t activeProcessors(const NativeSearchRankingEnvironment& environment) {
    if (environment.processors != 0) {
        return environment.processors;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The bits of the known labels of `reasons`.
std::uint32_t reasonBitsOf(const std::vector<std::string>& reasons) {
    if (const std::optional<NativeSearchReasonSet> set = NativeSearchReasonSet::of(reasons)) {
        return set->bits();
    }
    std::uint32_t bits = 0;
    for (const auto& [label, bit] : {std::pair<std::string_view, std::uint32_t>{"Name", kReasonName},
                                     {"Pool", kReasonPool},
                                     {"Tag", kReasonTag}}) {
        bits |= std::find(reasons.begin(), reasons.end(), label) != reasons.end() ? bit : 0;
    }
    return bits;
}

// Makes an element without a value (`new T`, not `new T()`), so that a vector of a trivial type sized
// ahead is not cleared before its owners write it.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

const NativeSearchMeasurement* measurementOf(const NativeSearchEntry& entry) {
    return entry.measurement ? &*entry.measurement : nullptr;
}

std::optional<double> lookUp(const NativeSearchScores& scores, const std::string& id) {
    if (scores.empty()) {
        return std::nullopt;
    }
    const auto found = scores.find(id);
    if (found == scores.end()) {
        return std::nullopt;
    }
    return found->second;
}

// What the blended ranking decides for one entry.
struct Placement {
    bool kept = false;
    int tier = 1;
    bool rejectedBySound = false;
};

// The evidence shared by every entry of one blended ranking.
struct BlendContext {
    const NativeAudioSearch::Assessment* assessment;
    const SoundIDList& audioScope;
    bool soundConfirmsText;
    bool separatesSoundRejections;
    const RankingWordQuery& words;  // the word tests, prepared for the plan
    const NativeSearchTable* table; // the entries' table, when the ranking reads one
};

// Every z-score compared here must be one of `NativeAudioSearch::kDecisiveZ`: the index scores the sounds
// near those exactly, and the others may carry an estimate's error.
// `index` is the entry's position; `hits` are the scorer's word hits for the entry, when it kept them;
// `answers` its word answers (with the coverage's), when the ranking has them; `memo` is the calling
// thread's.
// `meaningScored`: the meaning search gave the entry a score.
Placement placeInTier(std::size_t index, const NativeSearchEntry& entry, int textScore,
                      std::uint32_t textReasons, const SearchWordHits* hits,
                      const NativeSearchWordAnswers* answers, const BlendContext& context,
                      RankingWordQuery::Memo& memo, bool meaningScored) {
    auto hasReason = [textReasons](std::uint32_t bit) { return (textReasons & bit) != 0; };
    const SearchWordCoverage coverage = context.words.coverage(entry.fields, hits, answers);
    const bool coverageMet = coverage.matched >= coverage.total;
    // Asked at most once, and only when a rule needs it.
    std::optional<bool> anyWordAnswer;
    auto anyWord = [&] {
        if (!anyWordAnswer) {
            anyWordAnswer = context.words.matchesAnyWord(entry.fields, hits, answers);
        }
        return *anyWordAnswer;
    };
    const bool completeText = textScore >= 1 && (coverage.complete() || anyWord());
    const bool named = completeText && (hasReason(kReasonName) || hasReason(kReasonTag));
    const bool pooled = completeText && !named && hasReason(kReasonPool);

    std::optional<double> z;
    if (context.assessment != nullptr) {
        z = context.assessment->zOf(entry);
    }
    // z exists only with an assessment; the scope is asked only then.
    const bool heard = z.has_value() && context.audioScope.contains(entry.id());
    const bool strongSound = heard && *z >= 5;
    const bool soundCheck = heard && context.soundConfirmsText;
    // Every rule below that reads the kind conflict asks for a heard sound first.
    const bool kindConflict = heard && context.words.kindConflicts(entry.kind, entry.kindFamily, memo);

    Placement placement;
    placement.kept = true;
    if (named && coverageMet) {
        placement.tier = (soundCheck && *z < 1) ? 1 : strongSound ? 5 : 3;
    } else if (pooled && coverageMet) {
        placement.tier = (soundCheck && *z < 2) ? 1 : strongSound ? 5 : 2;
    } else if (named || pooled) {
        if (strongSound && !kindConflict) {
            placement.tier = 5;
        } else if (heard) {
            placement.tier = (*z >= 4 && !kindConflict) ? 3 : 1;
        } else {
            placement.tier = 1;
        }
    } else {
        auto vocabularyConflict = [&] {
            if (context.table == nullptr) {
                return context.words.vocabularyConflict(entry, memo);
            }
            return context.words.vocabularyConflict(memo, *context.table, index);
        };
        if (!(z && *z >= 7.5) && vocabularyConflict()) {
            return {};
        }
        if (meaningScored && textScore < 1 && coverage.complete() && !(strongSound && !kindConflict)) {
            // Every query word is covered by a synonym the sound holds, and the meaning search agrees:
            // a match by meaning, listed among the close matches after the sounds named so.
            placement.tier = 2;
        } else if (textScore > 0 || (strongSound && !kindConflict)) {
            placement.tier = (strongSound && !kindConflict) ? 4 : 1;
        } else if (z && *z >= 4.5) {
            placement.tier = 1;
        } else if (heard && context.audioScope.size() < 8) {
            placement.tier = 1;
        } else if (meaningScored) {
            // The meaning index answered with this sound though no word of the query names it: it is
            // listed among the similar sounds rather than lost, as the sound index's answers are.
            placement.tier = 1;
        } else {
            return {};
        }
    }

    // A text match that the sound search heard and found unlike the query goes after the similar sounds.
    if (context.separatesSoundRejections && placement.tier == 1 && context.soundConfirmsText && heard &&
        coverageMet && (coverage.complete() || anyWord())) {
        const bool name = hasReason(kReasonName);
        const bool tag = hasReason(kReasonTag);
        const bool pool = hasReason(kReasonPool);
        placement.rejectedBySound =
            (name && *z < 1) || (!name && tag && *z < 1) || (!name && !tag && pool && *z < 2);
    }
    return placement;
}

} // namespace

std::vector<LibrarySnapshot::Item>
NativeSearchRows::poolItems(std::string_view pool, std::span<const NativeSearchEntry> entries) const {
    std::vector<LibrarySnapshot::Item> items;
    if (!matches) {
        return items;
    }
    const auto found = matches->pools.find(std::string(pool));
    if (found == matches->pools.end()) {
        return items;
    }
    items.reserve(found->second.size());
    for (const std::uint32_t index : found->second) {
        items.push_back(entries[index].item);
    }
    return items;
}

bool NativeSearchRows::operator==(const NativeSearchRows& other) const {
    const bool sameMatches = matches == other.matches ||
                             (matches && other.matches && *matches == *other.matches) ||
                             (!matches && other.matches && *other.matches == NativeSearchMatches{}) ||
                             (matches && !other.matches && *matches == NativeSearchMatches{});
    return sameMatches && rows == other.rows && reasons == other.reasons &&
           positionsByID == other.positionsByID && packCount == other.packCount &&
           closeMatch == other.closeMatch && matchCount == other.matchCount &&
           similarCount == other.similarCount;
}

namespace {

int distinctPacks(const NativeSearchRowList& rows) {
    std::unordered_set<std::string_view> packs;
    for (const LibrarySnapshot::Item& item : rows) {
        packs.insert(item.pack);
    }
    return static_cast<int>(packs.size());
}

} // namespace

NativeSearchRows makeSearchRows(std::vector<LibrarySnapshot::Item> items,
                                std::shared_ptr<const NativeSearchMatches> matches,
                                NativeSearchReasonMap reasons) {
    NativeSearchRows result;
    result.rows = NativeSearchRowList(std::move(items));
    result.positionsByID = NativeSearchPositionMap(result.rows);
    result.packCount = distinctPacks(result.rows);
    result.matches = std::move(matches);
    result.reasons = std::move(reasons);
    result.closeMatch = true;
    return result;
}

std::vector<SearchMatchSlot> matchEntriesConcurrently(std::span<const NativeSearchEntry> entries,
                                                      const NativeSearchPlan& plan, std::stop_token stop,
                                                      const NativeSearchRankingEnvironment& environment) {
    if (entries.empty()) {
        return {};
    }
    std::vector<SearchMatchSlot> slots(entries.size());
    const SearchChunking chunking = searchChunking(entries.size(), activeProcessors(environment));
    ThreadPool& pool = environment.pool != nullptr ? *environment.pool : ThreadPool::shared();
    const std::span<SearchMatchSlot> results(slots);
    pool.parallelFor(chunking.count, [&](std::size_t chunk) {
        scoreEntryChunk(chunk, chunking.size, entries, results, plan, stop);
    });
    stopWhenCancelled(stop);
    return slots;
}

namespace {

// The fusion of one search by entry index: the fused score of every entry that any list holds, and which
// evidence its reasons carry.
struct FusedScores {
    static constexpr int kAbsent = std::numeric_limits<int>::min();
    enum Evidence : std::uint8_t { text = 1, meaning = 2, sound = 4 };

    std::vector<int> score;             // kAbsent for an entry in no list
    std::vector<std::uint8_t> evidence; // Evidence bits added to the entry's reasons

    // The entry's fused slot: its score and its sorted reasons (its text reasons plus the evidence).
    SearchMatchSlot slot(std::size_t index, std::span<const SearchMatchSlot> slots) const {
        SearchMatchSlot result;
        result.score = score[index];
        if ((evidence[index] & text) != 0) {
            result.reasons = slots[index].reasons;
        }
        if ((evidence[index] & meaning) != 0) {
            result.reasons.emplace_back("Meaning");
        }
        if ((evidence[index] & sound) != 0) {
            result.reasons.emplace_back("Sounds like");
        }
        std::sort(result.reasons.begin(), result.reasons.end());
        result.reasons.erase(std::unique(result.reasons.begin(), result.reasons.end()), result.reasons.end());
        return result;
    }
};

FusedScores fuseScores(std::span<const NativeSearchEntry> entries, const NativeSearchPlan& plan,
                       const NativeSearchScores& meaningScores, const NativeSearchScores& standing,
                       bool blended, std::span<const SearchMatchSlot> slots, const std::stop_token& stop,
                       const NativeSearchRankingEnvironment& environment) {
    // What one entry brings to the lists; the chunks find these in parallel, in entry order.
    struct Found {
        std::size_t index = 0;
        bool text = false;
        bool strongName = false;
        std::optional<double> meaning;
        std::optional<double> sound;
    };
    const NativeSearchScorer scorer(plan);
    const SearchChunking chunking = searchChunking(entries.size(), activeProcessors(environment));
    std::vector<std::vector<Found>> foundByChunk(chunking.count);
    ThreadPool& pool = environment.pool != nullptr ? *environment.pool : ThreadPool::shared();
    pool.parallelFor(chunking.count, [&](std::size_t chunk) {
        const std::size_t begin = chunk * chunking.size;
        const std::size_t end = std::min(begin + chunking.size, entries.size());
        for (std::size_t index = begin; index < end; ++index) {
            if (index % 256 == 0 && stop.stop_requested()) {
                return;
            }
            const NativeSearchEntry& entry = entries[index];
            Found found;
            found.index = index;
            if (index < slots.size() && slots[index].score >= 1) {
                found.text = true;
                found.strongName = matchesAllWordsInNameOrCategory(entry.fields, plan);
            }
            const std::optional<double> meaning = lookUp(meaningScores, entry.id());
            const std::optional<double> sound = lookUp(standing, entry.id());
            // Excluded words, missing phrases and (in keyword mode) a match on no word keep a sound out.
            if ((meaning || sound) && scorer.score(entry.fields, measurementOf(entry), 1, false).score > 0) {
                found.meaning = meaning;
                found.sound = sound;
            }
            if (found.text || found.meaning || found.sound) {
                foundByChunk[chunk].push_back(found);
            }
        }
    });
    stopWhenCancelled(stop);

    FusedScores fused;
    fused.score.assign(entries.size(), FusedScores::kAbsent);
    fused.evidence.assign(entries.size(), 0);
    std::vector<bool> strongName(entries.size(), false);
    std::vector<std::pair<std::size_t, int>> textList;
    std::vector<std::pair<std::size_t, double>> meaningList;
    std::vector<std::pair<std::size_t, double>> soundList;
    for (const std::vector<Found>& chunk : foundByChunk) {
        for (const Found& found : chunk) {
            if (found.text) {
                textList.emplace_back(found.index, slots[found.index].score);
                fused.evidence[found.index] |= FusedScores::text;
                strongName[found.index] = found.strongName;
            }
            if (found.meaning) {
                meaningList.emplace_back(found.index, *found.meaning);
                fused.evidence[found.index] |= FusedScores::meaning;
            }
            if (found.sound) {
                soundList.emplace_back(found.index, *found.sound);
                fused.evidence[found.index] |= FusedScores::sound;
            }
        }
    }

    // Score descending, then sound id ascending.
    auto sortByScoreThenID = [&entries](auto& list) {
        std::sort(list.begin(), list.end(), [&entries](const auto& a, const auto& b) {
            if (a.second != b.second) {
                return a.second > b.second;
            }
            return entries[a.first].id() < entries[b.first].id();
        });
    };
    if (blended) {
        sortByScoreThenID(soundList);
        if (soundList.size() > 100) {
            soundList.resize(100);
        }
    } else {
        const bool someStanding =
            std::any_of(standing.begin(), standing.end(), [](const auto& pair) { return pair.second >= 5; });
        if (!textList.empty() || someStanding) {
            std::erase_if(soundList, [](const auto& pair) { return pair.second < 5; });
        } else {
            sortByScoreThenID(soundList);
            if (soundList.size() > 30) {
                soundList.resize(30);
            }
        }
    }
    sortByScoreThenID(textList);
    sortByScoreThenID(meaningList);
    sortByScoreThenID(soundList);

    // Reciprocal-rank fusion; text and sound weigh twice as much as meaning.
    std::vector<double> value(entries.size(), 0);
    std::vector<bool> ranked(entries.size(), false);
    auto addRanks = [&](const auto& list, double weight) {
        for (std::size_t rank = 0; rank < list.size(); ++rank) {
            value[list[rank].first] += weight / static_cast<double>(rank + 61);
            ranked[list[rank].first] = true;
        }
    };
    addRanks(textList, 2);
    addRanks(meaningList, 1);
    addRanks(soundList, 2);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (ranked[index]) {
            fused.score[index] = static_cast<int>(value[index] * 100'000.0) + (strongName[index] ? 5'000 : 0);
        }
    }
    return fused;
}

} // namespace

std::unordered_map<std::string, SearchMatchSlot>
blendMeaningAndSound(std::span<const NativeSearchEntry> entries, const NativeSearchPlan& plan,
                     const NativeSearchScores& meaningScores, const NativeSearchScores& standing,
                     bool blended, std::span<const SearchMatchSlot> slots, std::stop_token stop,
                     const NativeSearchRankingEnvironment& environment) {
    const FusedScores fused =
        fuseScores(entries, plan, meaningScores, standing, blended, slots, stop, environment);
    std::unordered_map<std::string, SearchMatchSlot> result;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (fused.score[index] != FusedScores::kAbsent) {
            result.insert_or_assign(entries[index].id(), fused.slot(index, slots));
        }
    }
    return result;
}

NativeSearchRows computeSearchRows(std::span<const NativeSearchEntry> entries, const NativeSearchPlan& plan,
                                   const NativeSearchScores& meaningScores,
                                   const NativeSearchSelection& selection,
                                   const NativeAudioSearch::Assessment* assessment,
                                   const SoundIDList& audioScope, bool separatesSoundRejections,
                                   std::stop_token stop, const NativeSearchRankingEnvironment& environment) {
    const SoundClassVocabulary& vocabulary =
        environment.vocabulary != nullptr ? *environment.vocabulary : SoundClassVocabulary::shared();

    ThreadPool& pool = environment.pool != nullptr ? *environment.pool : ThreadPool::shared();
    const NativeSearchTable* table =
        environment.table != nullptr && environment.table->size() == entries.size() ? environment.table
                                                                                    : nullptr;
    const NativeSearchPlan prepared =
        table != nullptr ? markSpelledRight(plan, entries, *table, &pool)
                         : markSpelledRight(plan, entries, &pool, activeProcessors(environment));
    const NativeSearchRecentPositions recentPositions = searchRecentPositions(selection);
    static const NativeSearchScores noScores;
    const NativeSearchScores& standing = assessment != nullptr ? assessment->standing : noScores;
    // Without standing sound scores an entry is judged on its own match alone, so each chunk below
    // matches and judges its entries block by block, while their texts are still in the cache. With
    // them, the fusion and the sound check need every entry's match first.
    const bool judgeWhileMatching = standing.empty();
    // Each chunk owns its entries' slots and moves their reasons out once it no longer needs them.
    std::vector<SearchMatchSlot> slots;
    if (!judgeWhileMatching) {
        slots = matchEntriesConcurrently(entries, prepared, stop, environment);
    }

    const bool blended = prepared.mode != "keyword" && prepared.mode != "name" &&
                         !prepared.subjectWords.empty() && !selection.tableSort &&
                         selection.ordering == "relevance" && !selection.filter.starts_with("similar:") &&
                         selection.filter != "recent";

    std::optional<FusedScores> fused;
    if (!standing.empty()) {
        fused = fuseScores(entries, prepared, meaningScores, standing, blended, slots, stop, environment);
    }

    // The ranking's word tests, with what depends only on the query worked out once.
    RankingWordQuery wordQuery(prepared, vocabulary);

    // Does some sound that clearly sounds like the query also name every counted word?
    bool soundConfirmsText = false;
    const bool someStrongStanding =
        std::any_of(standing.begin(), standing.end(), [](const auto& pair) { return pair.second >= 5; });
    if (someStrongStanding) {
        const SearchChunking chunking = searchChunking(entries.size(), activeProcessors(environment));
        std::atomic<bool> confirmed{false};
        pool.parallelFor(chunking.count, [&](std::size_t chunk) {
            const std::size_t begin = chunk * chunking.size;
            const std::size_t end = std::min(begin + chunking.size, entries.size());
            for (std::size_t index = begin; index < end && !confirmed.load(std::memory_order_relaxed);
                 ++index) {
                const std::optional<double> sound = lookUp(standing, entries[index].id());
                if (sound && *sound >= 5 && wordQuery.coverage(entries[index].fields, nullptr).complete()) {
                    confirmed.store(true, std::memory_order_relaxed);
                }
            }
        });
        soundConfirmsText = confirmed.load();
    }

    const NativeSearchScorer scorer(prepared);
    const BlendContext context{assessment, audioScope, soundConfirmsText, separatesSoundRejections,
                               wordQuery,  table};
    const bool nameMode = prepared.mode == "name";

    // Each entry is judged on its own, so the entries are judged in the same chunks as the matching, each
    // chunk keeping what it found in entry order; the chunks are then joined in order.
    struct Kept {
        std::size_t index = 0;
        int sortScore = 0;
        bool inScope = false;
        bool closeMatch = false;
        bool rejectedBySound = false;
        int textScore = 0; // the score of the entry's own text match
        std::vector<std::string> reasons;
        std::optional<std::uint32_t> reasonBits; // the reasons as label bits instead of `reasons`
    };
    // The entry's own text match: its score and reasons, as a list (`reasons`, whose list is moved out
    // when kept) or as label bits (`bits`, when `reasons` is null).
    struct TextMatch {
        int score = 0;
        std::uint32_t bits = 0;
        std::vector<std::string>* reasons = nullptr;
    };
    // `text` is the entry's own match; `hits` its word hits, when the matching kept them.
    auto judge = [&](std::size_t index, const TextMatch& text, const SearchWordHits* hits,
                     const NativeSearchWordAnswers* answers, std::vector<Kept>& kept,
                     RankingWordQuery::Memo& memo) {
        const NativeSearchEntry& entry = entries[index];
        SearchMatchSlot source;
        bool fromOwnSlot = false; // the text match itself is the source: its reasons are moved out last
        if (fused) {
            if (fused->score[index] == FusedScores::kAbsent) {
                return;
            }
            source = fused->slot(index, slots);
        } else if (const std::optional<double> meaning = lookUp(meaningScores, entry.id())) {
            source = scorer.score(entry.fields, measurementOf(entry), *meaning, false);
        } else if (text.score >= 1) {
            source.score = text.score;
            fromOwnSlot = true;
        } else {
            return;
        }
        if (source.score < 1) {
            return;
        }
        if (nameMode && !matchesAllWordsInName(entry.fields, prepared)) {
            return;
        }
        Kept result;
        result.index = index;
        result.sortScore = source.score;
        if (blended) {
            const Placement placement = placeInTier(
                index, entry, text.score, text.reasons != nullptr ? reasonBitsOf(*text.reasons) : text.bits,
                hits, answers, context, memo, meaningScores.contains(entry.id()));
            if (!placement.kept) {
                return;
            }
            result.sortScore = placement.tier * kTierSpan + std::min(source.score, kTierSpan - 1);
            result.rejectedBySound = placement.rejectedBySound;
            result.closeMatch = placement.tier > 1;
        }
        result.inScope = entryMatchesScope(entry, selection, recentPositions);
        result.textScore = text.score;
        if (!fromOwnSlot) {
            result.reasons = std::move(source.reasons);
        } else if (text.reasons != nullptr) {
            result.reasons = std::move(*text.reasons);
        } else {
            result.reasonBits = text.bits;
        }
        kept.push_back(std::move(result));
    };
    // With the table, what the scorer asks of a sound's words (close spellings, whole-word patterns,
    // beginnings, parts) and what the coverage asks (endings, compounds) is answered once per distinct
    // word of each slice; a sound's answers are then read from its word numbers. Each slice's words are
    // answered by the thread that first judges one of its chunks, which then finds them in its cache.
    NativeSearchWordQuestions questions = scorer.wordQuestions();
    if (blended) {
        questions.covers = wordQuery.coverQuestions();
    }
    std::optional<NativeSearchWordIndex> wordIndex;
    if (table != nullptr && !questions.empty()) {
        wordIndex.emplace(*table, questions, &pool, NativeSearchWordIndex::Answering::bySlice);
        wordQuery.readAnswersOf(questions);
    }
    if (table != nullptr) {
        wordQuery.shareFactsOf(*table);
    }
    const SearchPrefilter prefilter(prepared, wordIndex ? &scorer.wordQuestions().close : nullptr);
    const bool scoresByWordsAlone = scorer.scoresByWordsAlone();
    const bool readsMeasurements = scorer.readsMeasurements();
    constexpr std::size_t kBlockSize = 256; // entries matched and judged together
    constexpr std::size_t kPairsAhead = 8;
    constexpr std::size_t kFieldsAhead = 6;
    // Small chunks that the threads take in turn: the matches of a query cluster (a library lists its
    // sounds pack by pack and folder by folder), so a few large chunks would leave most threads waiting
    // for the one whose chunk holds the cluster.
    constexpr std::size_t kJudgeChunk = 4 * kBlockSize;
    const SearchChunking chunking{std::max<std::size_t>(1, (entries.size() + kJudgeChunk - 1) / kJudgeChunk),
                                  kJudgeChunk};
    // The chunks are taken slice by slice in turn: the first chunk of every slice, then the second of
    // every slice, and so on. A slice's words are answered when its first chunk is taken, and by the
    // time its next one is, that is long done rather than waited for.
    static_assert(NativeSearchTable::kSliceSize % kJudgeChunk == 0);
    constexpr std::size_t kChunksPerSlice = NativeSearchTable::kSliceSize / kJudgeChunk;
    const std::size_t slices = (chunking.count + kChunksPerSlice - 1) / kChunksPerSlice;
    std::vector<std::uint32_t> chunkTaken; // the chunk of each turn
    chunkTaken.reserve(chunking.count);
    for (std::size_t within = 0; within < kChunksPerSlice; ++within) {
        for (std::size_t slice = 0; slice < slices; ++slice) {
            if (const std::size_t chunk = slice * kChunksPerSlice + within; chunk < chunking.count) {
                chunkTaken.push_back(static_cast<std::uint32_t>(chunk));
            }
        }
    }
    std::vector<std::vector<Kept>> keptByChunk(chunking.count);
    // How many of what each chunk kept in scope are close matches.
    std::vector<int> closeByChunk(chunking.count, 0);
    // How many of what each chunk kept are in scope.
    std::vector<std::size_t> inScopeByChunk(chunking.count, 0);
    // The blended ranking's scores of the rest (in scope, below the close matches), chunk by chunk: the
    // best kSimilarRows of each chunk, among which the best kSimilarRows of all are, and how many there were.
    std::vector<std::vector<int>> restByChunk(blended ? chunking.count : 0);
    std::vector<std::size_t> restCountByChunk(blended ? chunking.count : 0, 0);
    // How many of the rest each chunk left out score the same as the last of its best kSimilarRows.
    std::vector<std::size_t> restTiesByChunk(blended ? chunking.count : 0, 0);
    // Each chunk also groups its kept entries by pool (while their entries are at hand); the groups are
    // joined in chunk order, which keeps every pool's list in entry order. With the table, a chunk only
    // counts its kept entries of each of the table's pool numbers, and writes them into the joined lists
    // at their places later.
    std::vector<std::map<std::string_view, std::vector<std::uint32_t>>> poolsByChunk(
        table != nullptr ? 0 : chunking.count);
    const std::size_t poolCount = table != nullptr ? table->poolIDs().size() : 0;
    // poolCounts[chunk x poolCount + pool]: counted by the chunk, then where its entries of the pool go.
    std::vector<std::uint32_t> poolCounts(chunking.count * poolCount, 0);
    // The table's pool number of the sound at `index`.
    const auto poolNumberOf = [table](std::size_t index) {
        const std::size_t sliceIndex = index / NativeSearchTable::kSliceSize;
        return table->poolNumber(sliceIndex,
                                 table->slice(sliceIndex).poolOf[index % NativeSearchTable::kSliceSize]);
    };
    pool.parallelFor(chunking.count, [&](std::size_t turn) {
        const std::size_t chunk = chunkTaken[turn];
        const std::size_t begin = chunk * chunking.size;
        const std::size_t end = std::min(begin + chunking.size, entries.size());
        // What the chunk finds is kept in its own locals and handed over once at its end: the lists by
        // chunk lie side by side, and writing a neighbour's line on every entry would hold up the thread
        // judging the next chunk.
        std::vector<Kept> kept;
        RankingWordQuery::Memo memo;
        constexpr std::size_t kBlock = kBlockSize;
        std::vector<std::size_t> candidates;
        candidates.reserve(judgeWhileMatching ? kBlock : 0);
        std::vector<NativeSearchWordAnswers> answersOfCandidates;
        answersOfCandidates.reserve(judgeWhileMatching ? kBlock : 0);
        std::vector<std::size_t> inQuestion;
        inQuestion.reserve(judgeWhileMatching ? kBlock : 0);
        for (std::size_t block = begin; block < end; block += kBlock) {
            const std::size_t blockEnd = std::min(block + kBlock, end);
            if (stop.stop_requested()) {
                return;
            }
            if (!judgeWhileMatching) {
                for (std::size_t index = block; index < blockEnd; ++index) {
                    judge(index, {slots[index].score, 0, &slots[index].reasons}, nullptr, nullptr, kept,
                          memo);
                }
                continue;
            }
            // The block's entries the text scorer may score, or that came in with a meaning score; the
            // others would get no score and be left out, so neither their texts nor their slots are read.
            candidates.clear();
            answersOfCandidates.clear();
            const NativeSearchTable::Slice* slice =
                table != nullptr ? &table->slice(block / NativeSearchTable::kSliceSize) : nullptr;
            if (wordIndex) {
                wordIndex->answerSlice(block / NativeSearchTable::kSliceSize);
            }
            // A plain sound none of whose words answers anything scores by its words alone (when the
            // scorer reads it from the answers) and its traits, so it may get no score above 0.
            auto unanswered = [&](std::size_t index) {
                const std::size_t sound = index % NativeSearchTable::kSliceSize;
                return wordIndex && slice->plain[sound] != 0 && !wordIndex->answersSomething(index) &&
                       (scoresByWordsAlone || !scorer.mayScoreWithoutWords(slice->traits[sound]));
            };
            auto hasMeaning = [&](std::size_t index) {
                return !meaningScores.empty() && meaningScores.contains(entries[index].id());
            };
            // First the block's sounds still in question after their word answers, so that the pair sets
            // of those alone are read, each asked for ahead.
            inQuestion.clear();
            for (std::size_t index = block; index < blockEnd; ++index) {
                if (slice == nullptr || !unanswered(index) || hasMeaning(index)) {
                    inQuestion.push_back(index);
                }
            }
            for (std::size_t at = 0; at < inQuestion.size(); ++at) {
                if (at + kPairsAhead < inQuestion.size()) {
                    const std::size_t ahead = inQuestion[at + kPairsAhead];
                    __builtin_prefetch(slice != nullptr ? &slice->pairs[ahead % NativeSearchTable::kSliceSize]
                                                        : &entries[ahead].fields.pairs);
                }
                const std::size_t index = inQuestion[at];
                const NativeSearchEntry& entry = entries[index];
                bool candidate = false;
                if (slice != nullptr) {
                    candidate = !unanswered(index) &&
                                prefilter.mayMatch(slice->pairs[index % NativeSearchTable::kSliceSize]);
                    if (!candidate && wordIndex && prefilter.looksUpTypos()) {
                        candidate = prefilter.typoMayMatch(wordIndex->closeAnswersOf(*table, index));
                    }
                } else {
                    candidate = prefilter.mayMatch(entry.fields.pairs);
                }
                if (candidate || hasMeaning(index)) {
                    candidates.push_back(index);
                    if (wordIndex) {
                        answersOfCandidates.push_back(wordIndex->answersOf(*table, index));
                    }
                    // The fields' own records, so that asking for their texts below waits for nothing
                    // (a plain sound's word answers stand for its texts).
                    if (readsMeasurements) {
                        __builtin_prefetch(&entry.measurement);
                    }
                    if (!wordIndex || !answersOfCandidates.back().plain) {
                        const char* record = reinterpret_cast<const char*>(&entry.fields);
                        for (std::size_t line = 0; line < sizeof(NativeSearchFields); line += 64) {
                            __builtin_prefetch(record + line);
                        }
                    }
                }
            }
            // The first candidates' texts too, which the loop below asks for no earlier than their turn;
            // a plain sound's word answers stand for its texts, which are then not read at all.
            auto needsTexts = [&](std::size_t at) { return !wordIndex || !answersOfCandidates[at].plain; };
            for (std::size_t at = 0; at < std::min(kFieldsAhead, candidates.size()); ++at) {
                if (needsTexts(at)) {
                    prefetchSearchFields(entries[candidates[at]].fields);
                }
            }
            for (std::size_t at = 0; at < candidates.size(); ++at) {
                if (at + kFieldsAhead < candidates.size() && needsTexts(at + kFieldsAhead)) {
                    prefetchSearchFields(entries[candidates[at + kFieldsAhead]].fields);
                }
                const std::size_t index = candidates[at];
                const NativeSearchEntry& entry = entries[index];
                // Judged at once, while the texts the scorer read are still in the cache.
                SearchWordHits hits;
                const NativeSearchWordAnswers* answers = wordIndex ? &answersOfCandidates[at] : nullptr;
                const SearchMatchBits scored =
                    scorer.scoreBits(entry.fields, readsMeasurements ? measurementOf(entry) : nullptr, 0,
                                     true, &hits, answers);
                judge(index, {scored.score, scored.reasons, nullptr}, &hits, answers, kept, memo);
            }
        }
        std::string_view lastPool;
        std::vector<std::uint32_t>* lastList = nullptr;
        // With the table, pools are told apart by their numbers, without reading the entry.
        std::vector<std::uint32_t> counts(poolCount, 0);
        std::size_t inScope = 0;
        int close = 0;
        std::vector<int> rest;
        for (const Kept& one : kept) {
            if (table != nullptr) {
                ++counts[poolNumberOf(one.index)];
            } else {
                if (const std::string& poolID = entries[one.index].pool;
                    lastList == nullptr || lastPool != poolID) {
                    lastPool = poolID;
                    lastList = &poolsByChunk[chunk][poolID];
                }
                lastList->push_back(static_cast<std::uint32_t>(one.index));
            }
            inScope += one.inScope ? 1 : 0;
            close += (one.inScope && one.closeMatch) ? 1 : 0;
            if (blended && one.inScope && one.sortScore < 2 * kTierSpan) {
                rest.push_back(one.sortScore);
            }
        }
        if (blended && rest.size() > static_cast<std::size_t>(kSimilarRows)) {
            const auto kth = rest.begin() + (kSimilarRows - 1);
            std::nth_element(rest.begin(), kth, rest.end(), std::greater<>());
            // Those left out that tie with the last one kept: when that score is the lowest kept of all,
            // they are taken too, and are counted here rather than found again later.
            restTiesByChunk[chunk] = static_cast<std::size_t>(std::count(kth + 1, rest.end(), *kth));
        }
        std::copy(counts.begin(), counts.end(),
                  poolCounts.begin() + static_cast<std::ptrdiff_t>(chunk * poolCount));
        inScopeByChunk[chunk] = inScope;
        closeByChunk[chunk] = close;
        if (blended) {
            restCountByChunk[chunk] = rest.size();
            if (rest.size() > static_cast<std::size_t>(kSimilarRows)) {
                rest.resize(kSimilarRows);
            }
            restByChunk[chunk] = std::move(rest);
        }
        keptByChunk[chunk] = std::move(kept);
    });
    stopWhenCancelled(stop);

    // Left unset when made: every candidate is written once, by the chunk that took it, so that a list
    // of tens of thousands is not cleared first on one thread.
    struct Candidate {
        const NativeSearchEntry* entry;
        std::uint32_t index; // the entry's position
        int textScore;
        bool rejectedBySound;
    };
    static_assert(std::is_trivially_default_constructible_v<Candidate>);
    using CandidateList = std::vector<Candidate, DefaultInitAllocator<Candidate>>;
    // Where each chunk's kept entries go, so that the chunks join in parallel.
    std::vector<std::size_t> keptStart(keptByChunk.size() + 1, 0);
    int closeMatches = 0;
    for (std::size_t chunk = 0; chunk < keptByChunk.size(); ++chunk) {
        keptStart[chunk + 1] = keptStart[chunk] + keptByChunk[chunk].size();
        closeMatches += closeByChunk[chunk];
    }
    const std::size_t keptCount = keptStart.back();
    // The blended ranking keeps the close matches and the best kSimilarRows of the rest. Close matches
    // sort before every other row (a higher tier), so rows of the rest that score below the
    // kSimilarRows-th best of them can never be kept and need no ordering: they are not taken.
    std::optional<int> lowestKept;
    if (blended) {
        std::vector<int> restScores;
        std::size_t restCount = 0;
        for (std::size_t chunk = 0; chunk < restByChunk.size(); ++chunk) {
            restScores.insert(restScores.end(), restByChunk[chunk].begin(), restByChunk[chunk].end());
            restCount += restCountByChunk[chunk];
        }
        if (restCount > static_cast<std::size_t>(kSimilarRows)) {
            std::nth_element(restScores.begin(), restScores.begin() + (kSimilarRows - 1), restScores.end(),
                             std::greater<>());
            lowestKept = restScores[kSimilarRows - 1];
        }
    }
    // The matches are entry indices with their reasons as label sets; nothing of an entry is copied
    // here. Each chunk frees its kept reason lists itself, on its own thread.
    auto matches = std::make_shared<NativeSearchMatches>();
    matches->entries.resize(keptCount);
    matches->reasons.resize(keptCount);
    std::vector<std::vector<std::pair<std::size_t, std::vector<std::string>>>> otherByChunk(
        keptByChunk.size());
    // Where each chunk's candidates go: only the rows in scope that may still be kept are taken, so the
    // chunks count theirs first and then write them side by side.
    const auto taken = [&](const Kept& one) {
        return one.inScope && (!lowestKept || one.sortScore >= *lowestKept);
    };
    // Counted from what the chunks noted: every row in scope is taken unless a blended ranking has more
    // of the rest than it shows. Then a chunk takes its close matches in scope and those of its rest that
    // score at least the lowest kept, all among the best kSimilarRows it kept, and when its own
    // kSimilarRows-th best ties with the lowest kept, the rows it left out with that score.
    std::vector<std::size_t> candidateStart(keptByChunk.size() + 1, 0);
    for (std::size_t chunk = 0; chunk < keptByChunk.size(); ++chunk) {
        std::size_t count = inScopeByChunk[chunk];
        if (lowestKept) {
            const std::vector<int>& rest = restByChunk[chunk];
            count = static_cast<std::size_t>(closeByChunk[chunk]) +
                    static_cast<std::size_t>(std::count_if(rest.begin(), rest.end(),
                                                           [&](int score) { return score >= *lowestKept; }));
            // The chunk's own last kept score is never above the lowest kept of all; when it is that
            // score, the chunk's rows left out that tie with it are taken as well.
            if (restCountByChunk[chunk] > rest.size() && rest.back() >= *lowestKept) {
                count += restTiesByChunk[chunk];
            }
        }
        candidateStart[chunk + 1] = candidateStart[chunk] + count;
    }
    CandidateList candidates(candidateStart.back());
    // With the table, every pool's list is made at its full size, and each chunk's counts become where
    // its entries of the pool begin: the chunks then write their entries side by side, in entry order.
    std::vector<std::uint32_t*> poolLists(poolCount, nullptr);
    for (std::size_t number = 0; number < poolCount; ++number) {
        std::uint32_t total = 0;
        for (std::size_t chunk = 0; chunk < keptByChunk.size(); ++chunk) {
            std::uint32_t& count = poolCounts[chunk * poolCount + number];
            const std::uint32_t start = total;
            total += count;
            count = start;
        }
        if (total != 0) {
            std::vector<std::uint32_t>& list =
                matches->pools
                    .emplace_hint(matches->pools.end(), std::string(table->poolIDs()[number]),
                                  std::vector<std::uint32_t>())
                    ->second;
            list.resize(total);
            poolLists[number] = list.data();
        }
    }
    // The candidates' rows, written beside them, for ordering.
    std::vector<SearchRankedRow> rows(candidates.size());
    // The chunks are joined in spans of neighbouring chunks holding about as many kept entries each (at
    // least kJoinSpan, unless fewer were kept): a chunk keeps a few entries when few match, and threads
    // joining neighbouring chunks one by one would write into the same lines of the joined lists.
    constexpr std::size_t kJoinSpan = 512;
    const std::size_t spanCount =
        std::clamp<std::size_t>(keptCount / kJoinSpan, 1, 2 * activeProcessors(environment));
    std::vector<std::size_t> spanStart{0}; // each span's first chunk, then the end of the last
    for (std::size_t chunk = 1; chunk < keptByChunk.size() && spanStart.size() < spanCount; ++chunk) {
        if (keptStart[chunk] >= keptCount * spanStart.size() / spanCount) {
            spanStart.push_back(chunk);
        }
    }
    spanStart.push_back(keptByChunk.size());
    pool.parallelFor(spanStart.size() - 1, [&](std::size_t span) {
        for (std::size_t chunk = spanStart[span]; chunk < spanStart[span + 1]; ++chunk) {
            std::size_t matched = keptStart[chunk];
            std::size_t candidate = candidateStart[chunk];
            // A copy of the chunk's places, moved on for every entry without touching its neighbours' line.
            std::vector<std::uint32_t> poolAt(
                poolCounts.begin() + static_cast<std::ptrdiff_t>(chunk * poolCount),
                poolCounts.begin() + static_cast<std::ptrdiff_t>((chunk + 1) * poolCount));
            for (Kept& one : keptByChunk[chunk]) {
                if (table != nullptr) {
                    const std::uint32_t number = poolNumberOf(one.index);
                    poolLists[number][poolAt[number]++] = static_cast<std::uint32_t>(one.index);
                }
                if (taken(one)) {
                    const SearchRankedRow row{&entries[one.index], one.sortScore};
                    rows[candidate] = row;
                    candidates[candidate++] = {row.entry, static_cast<std::uint32_t>(one.index),
                                               one.textScore, one.rejectedBySound};
                }
                matches->entries[matched] = static_cast<std::uint32_t>(one.index);
                if (one.reasonBits) {
                    matches->reasons[matched] = NativeSearchReasonSet::ofBits(*one.reasonBits);
                } else if (const std::optional<NativeSearchReasonSet> set =
                               NativeSearchReasonSet::of(one.reasons)) {
                    matches->reasons[matched] = *set;
                } else {
                    otherByChunk[chunk].emplace_back(matched, std::move(one.reasons));
                }
                ++matched;
            }
            std::vector<Kept>().swap(keptByChunk[chunk]);
        }
    });
    for (auto& other : otherByChunk) {
        for (auto& [matched, reasons] : other) {
            matches->otherReasons.emplace(matched, std::move(reasons));
        }
    }
    if (table == nullptr) {
        // Every pool's lists in chunk order (which is entry order), by pool id in the map's order; each
        // pool's id is made once, and the pools' lists are joined in parallel.
        using Lists = std::vector<const std::vector<std::uint32_t>*>;
        std::map<std::string_view, Lists> listsByPool;
        for (const auto& chunkPools : poolsByChunk) {
            for (const auto& [poolID, list] : chunkPools) {
                listsByPool[poolID].push_back(&list);
            }
        }
        std::vector<std::pair<std::vector<std::uint32_t>*, const Lists*>> joins;
        joins.reserve(listsByPool.size());
        for (const auto& [poolID, lists] : listsByPool) {
            const auto placed = matches->pools.emplace_hint(matches->pools.end(), std::string(poolID),
                                                            std::vector<std::uint32_t>());
            joins.emplace_back(&placed->second, &lists);
        }
        pool.parallelFor(joins.size(), [&](std::size_t at) {
            const auto& [joined, lists] = joins[at];
            std::size_t size = 0;
            for (const std::vector<std::uint32_t>* list : *lists) {
                size += list->size();
            }
            joined->reserve(size);
            for (const std::vector<std::uint32_t>* list : *lists) {
                joined->insert(joined->end(), list->begin(), list->end());
            }
        });
        // Each chunk's lists freed side by side rather than one after the other at the end.
        pool.parallelFor(poolsByChunk.size(), [&](std::size_t chunk) {
            std::map<std::string_view, std::vector<std::uint32_t>>().swap(poolsByChunk[chunk]);
        });
    }

    stopWhenCancelled(stop);
    // Passes over every candidate, in slices of kRowChunk side by side.
    constexpr std::size_t kRowChunk = 1024;
    auto inRowChunks = [&pool](std::size_t count, const auto& body) {
        const std::size_t chunks = (count + kRowChunk - 1) / kRowChunk;
        pool.parallelFor(chunks, [&](std::size_t chunk) {
            body(chunk, chunk * kRowChunk, std::min(count, (chunk + 1) * kRowChunk));
        });
    };
    // The rows are the positions of the shown entries; the items stay in the entries, which the rows
    // keep alive when the caller shares them. Otherwise the shown rows' items and the matched sounds'
    // ids are copied.
    const bool shared = environment.entries && environment.entries->data() == entries.data() &&
                        environment.entries->size() == entries.size();
    std::shared_ptr<std::vector<std::uint32_t>> positions;
    // With the table, (slice, pack number) pairs are numbered one after the other, slice after slice, and
    // each chunk of rows marks the numbers of its rows' packs in a bit set of its own: each slice's packs
    // are told apart by their numbers, read from its small arrays rather than from each shown entry, and
    // a pack's name is looked at once per slice and number.
    std::vector<std::size_t> firstPackOfSlice;
    if (table != nullptr) {
        firstPackOfSlice.resize(table->sliceCount() + 1, 0);
        for (std::size_t index = 0; index < table->sliceCount(); ++index) {
            firstPackOfSlice[index + 1] = firstPackOfSlice[index] + table->slice(index).packs.size();
        }
    }
    const std::size_t packWords = table != nullptr ? (firstPackOfSlice.back() + 63) / 64 : 0;
    std::vector<std::vector<std::uint64_t>> packBits;
    std::vector<std::unordered_set<std::string_view>> packNames;
    {
        const SearchRowTitles titles{table != nullptr ? table->titleOrder().get() : nullptr, entries.data()};
        // The blended ranking shows no more than the close matches and kSimilarRows of the rest, which
        // come first: the order of the others is never asked for.
        const std::size_t shown =
            blended ? static_cast<std::size_t>(closeMatches) + kSimilarRows : static_cast<std::size_t>(-1);
        const std::vector<std::size_t> order =
            searchRowPermutation(rows, selection, recentPositions, &pool, titles, shown);
        stopWhenCancelled(stop);
        // The candidates put in their order, and in the same pass the rows' positions and packs (which
        // the reordering of the similar sounds below keeps).
        const std::size_t rowChunks = (order.size() + kRowChunk - 1) / kRowChunk;
        if (shared) {
            positions = std::make_shared<std::vector<std::uint32_t>>(order.size());
        }
        packBits.resize(table != nullptr ? rowChunks : 0);
        packNames.resize(table != nullptr ? 0 : rowChunks);
        CandidateList sorted(order.size());
        inRowChunks(order.size(), [&](std::size_t chunk, std::size_t begin, std::size_t end) {
            if (table != nullptr) {
                packBits[chunk].assign(packWords, 0);
            }
            for (std::size_t row = begin; row < end; ++row) {
                const Candidate& candidate = sorted[row] = candidates[order[row]];
                if (positions) {
                    (*positions)[row] = candidate.index;
                }
                if (table != nullptr) {
                    const std::size_t sliceIndex = candidate.index / NativeSearchTable::kSliceSize;
                    const std::size_t number =
                        firstPackOfSlice[sliceIndex] +
                        table->slice(sliceIndex).packOf[candidate.index % NativeSearchTable::kSliceSize];
                    packBits[chunk][number / 64] |= std::uint64_t{1} << (number % 64);
                } else {
                    packNames[chunk].insert(candidate.entry->item.pack);
                }
            }
        });
        candidates = std::move(sorted);
    }

    int similarCount = 0;
    if (blended) {
        const std::size_t leading = static_cast<std::size_t>(closeMatches);
        if (candidates.size() > leading + kSimilarRows) {
            candidates.resize(leading + kSimilarRows);
        }
        std::stable_partition(
            candidates.begin() + static_cast<std::ptrdiff_t>(std::min(leading, candidates.size())),
            candidates.end(), [](const Candidate& candidate) { return !candidate.rejectedBySound; });
        similarCount = static_cast<int>(std::count_if(
            candidates.begin() + static_cast<std::ptrdiff_t>(std::min(leading, candidates.size())),
            candidates.end(), [](const Candidate& candidate) { return !candidate.rejectedBySound; }));
        if (positions) {
            positions->resize(candidates.size());
            for (std::size_t row = std::min(leading, candidates.size()); row < candidates.size(); ++row) {
                (*positions)[row] = candidates[row].index;
            }
        }
    }

    stopWhenCancelled(stop);
    std::shared_ptr<const NativeSearchRowStore> store;
    if (shared) {
        store = std::make_shared<const NativeSearchRowStore>(
            environment.entries,
            table != nullptr ? table->ids() : std::shared_ptr<const NativeSearchIDIndex>());
    } else {
        std::vector<LibrarySnapshot::Item> items;
        items.reserve(candidates.size());
        for (const Candidate& candidate : candidates) {
            items.push_back(candidate.entry->item);
        }
        std::vector<std::string> ids;
        ids.reserve(matches->entries.size());
        for (const std::uint32_t index : matches->entries) {
            ids.push_back(entries[index].id());
        }
        store = std::make_shared<const NativeSearchRowStore>(std::move(items), std::move(ids));
    }
    std::unordered_set<std::string_view> packs;
    if (table != nullptr) {
        std::vector<std::uint64_t> bits(packWords, 0);
        for (const std::vector<std::uint64_t>& chunk : packBits) {
            for (std::size_t word = 0; word < packWords; ++word) {
                bits[word] |= chunk[word];
            }
        }
        std::size_t sliceIndex = 0;
        for (std::size_t word = 0; word < packWords; ++word) {
            for (std::uint64_t rest = bits[word]; rest != 0; rest &= rest - 1) {
                const std::size_t number = word * 64 + static_cast<std::size_t>(std::countr_zero(rest));
                while (firstPackOfSlice[sliceIndex + 1] <= number) {
                    ++sliceIndex;
                }
                packs.insert(table->slice(sliceIndex).packs[number - firstPackOfSlice[sliceIndex]]);
            }
        }
    } else {
        for (const auto& names : packNames) {
            packs.insert(names.begin(), names.end());
        }
    }
    NativeSearchRows result;
    result.rows = NativeSearchRowList(store, std::move(positions));
    result.positionsByID = NativeSearchPositionMap(result.rows);
    result.packCount = static_cast<int>(packs.size());
    result.reasons = NativeSearchReasonMap(store, matches, !shared);
    result.matches = std::move(matches);
    result.closeMatch = true;

    if (blended) {
        result.closeMatch = closeMatches > 0;
        result.matchCount = closeMatches;
        result.similarCount = similarCount;
    } else if (prepared.subjectWords.empty()) {
        result.closeMatch = !result.rows.empty();
    } else {
        result.closeMatch =
            std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& candidate) {
                if (candidate.textScore > 0) {
                    return true;
                }
                const std::optional<double> sound = lookUp(standing, candidate.entry->id());
                return sound && *sound >= 5;
            });
    }
    return result;
}

NativeSearchRows browseSearchRows(std::span<const NativeSearchEntry> entries,
                                  const NativeSearchSelection& selection, std::stop_token stop,
                                  const NativeSharedSearchEntries& shared) {
    const NativeSearchRecentPositions recentPositions = searchRecentPositions(selection);
    auto matches = std::make_shared<NativeSearchMatches>();
    matches->entries.reserve(entries.size());
    std::vector<SearchRankedRow> rows;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        stopWhenCancelled(stop);
        const NativeSearchEntry& entry = entries[index];
        matches->entries.push_back(static_cast<std::uint32_t>(index));
        matches->pools[entry.pool].push_back(static_cast<std::uint32_t>(index));
        if (entryMatchesScope(entry, selection, recentPositions)) {
            rows.push_back({&entry, 0});
        }
    }
    if (selection.tableSort || selection.filter == "recent" || selection.filter.starts_with("similar:")) {
        const std::vector<std::size_t> order = searchRowPermutation(rows, selection, recentPositions);
        std::vector<SearchRankedRow> sorted;
        sorted.reserve(rows.size());
        for (const std::size_t index : order) {
            sorted.push_back(rows[index]);
        }
        rows = std::move(sorted);
    }
    stopWhenCancelled(stop);
    if (!shared || shared->data() != entries.data() || shared->size() != entries.size()) {
        std::vector<LibrarySnapshot::Item> items;
        items.reserve(rows.size());
        for (const SearchRankedRow& row : rows) {
            items.push_back(row.entry->item);
        }
        return makeSearchRows(std::move(items), std::move(matches), {});
    }
    auto positions = std::make_shared<std::vector<std::uint32_t>>();
    positions->reserve(rows.size());
    for (const SearchRankedRow& row : rows) {
        positions->push_back(static_cast<std::uint32_t>(row.entry - entries.data()));
    }
    NativeSearchRows result;
    result.rows = NativeSearchRowList(std::make_shared<const NativeSearchRowStore>(shared, nullptr),
                                      std::move(positions));
    result.positionsByID = NativeSearchPositionMap(result.rows);
    result.packCount = distinctPacks(result.rows);
    result.matches = std::move(matches);
    result.closeMatch = true;
    return result;
}

} // namespace zav
