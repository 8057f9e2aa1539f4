/*
 * Tests of the semantic sound search: turning text into sentence and word parts, picking the
 * scores to keep, and an index that embeds documents, caches their vectors in a file and lets its
 * models go after idle time. Most tests use fake models with hand-set vectors, so an expected
 * score is plain trigonometry. A search is spawned on `main`, its work lands in `indexQueue`, and
 * `settle` alternates between the two until both are empty. Time moves only through
 * `main.advance`, which makes the idle release repeatable. The parameterised suite at the end runs
 * the index with real embeddings on a queue of its own, so there the tests wait with `runUntil`
 * instead of stepping.
 */
#include "search/NativeSemanticIndex.h"
#include "TrainedModelSupport.h"

#include "platform/LanguageServices.h"
#include "search/HalfFloat.h"
#include "search/NativeQueryTranslation.h"

#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "storage/analysis/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using Document = NativeSemanticIndex::Document;

// A model that knows a fixed table of texts and counts every lookup.
class FakeEmbedding final : public TextEmbedding {
public:
    FakeEmbedding(std::size_t dimension, std::int64_t revision)
        : dimension_(dimension)
        , revision_(revision) {}

    // Writes the table without taking the mutex, so texts must be set before a search that may run
    // on another thread is spawned. Setting a text again replaces its vector, which lets a test
    // give a text a vector that had none.
    void set(const std::string& text, std::vector<double> vector) { table_[text] = std::move(vector); }
    void setRevision(std::int64_t revision) { revision_ = revision; }
    void setScoreLift(double lift) { lift_ = lift; }

    std::size_t dimension() const override { return dimension_; }
    std::int64_t revision() const override { return revision_; }
    double scoreLift() const override { return lift_; }
    // Counts the lookup before it knows whether the text exists, so a miss counts as well. Tests
    // rely on this to tell a vector taken from the cache (count 0) from one asked of the model.
    std::optional<std::vector<double>> vector(std::string_view text) const override {
        std::lock_guard lock(mutex_);
        ++lookups_[std::string(text)];
        const auto found = table_.find(std::string(text));
        if (found == table_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    int lookupsOf(const std::string& text) const {
        std::lock_guard lock(mutex_);
        const auto found = lookups_.find(text);
        return found == lookups_.end() ? 0 : found->second;
    }
    int totalLookups() const {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [text, count] : lookups_) {
            total += count;
        }
        return total;
    }
    void resetLookups() {
        std::lock_guard lock(mutex_);
        lookups_.clear();
    }

private:
    std::size_t dimension_;
    std::int64_t revision_;
    double lift_ = 0;
    std::map<std::string, std::vector<double>> table_;
    // Mutable because `vector` is const yet counts its calls. The lock matters where the index
    // runs on its own thread while the test thread reads the counts.
    mutable std::mutex mutex_;
    mutable std::map<std::string, int> lookups_;
};

// An executor the test runs by hand, one item at a time, to stop the index between two of its steps.
class StepExecutor final : public Executor {
public:
    // Only queues the work and never runs it here, so a coroutine that hops to this executor stays
    // suspended until the test takes a step.
    void execute(Work work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    // Runs the oldest item and tells whether there was one. The lock covers just the removal: the
    // work may call `execute` again, for example when a search yields, and would block on its own
    // mutex if it were still held.
    bool runOne() {
        Work next;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) {
                return false;
            }
            next = std::move(work_.front());
            work_.pop_front();
        }
        next();
        ++ran;
        return true;
    }
    // Also runs items that are queued while it is running, so a search with several yields goes on
    // to its end within one call, unless it needs the main queue in between.
    std::size_t runAll() {
        std::size_t count = 0;
        while (runOne()) {
            ++count;
        }
        return count;
    }
    // Counts finished turns since the test last set it to zero.
    std::size_t ran = 0;

private:
    std::mutex mutex_;
    std::deque<Work> work_;
};

// The unit vector at `degrees` from the first axis, in the plane of the first two components.
std::vector<double> direction(double degrees) {
    // Between two such vectors the dot product is the cosine of the angle between them:
    // `direction(0)` and `direction(10)` give 0.985. That is why the tests state documents as
    // angles.
    const double radians = degrees * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}

class NativeSemanticIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders. Whatever an earlier run left under the same name is removed first.
        folder =
            fs::temp_directory_path() / ("semantic-index-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        cacheFile = folder / "semantic-search-v2.bin";
        // The usual query lies on the first axis, so a document at d degrees has a sentence score
        // of cos d.
        sentence->set("query", direction(0));
    }
    void TearDown() override {
        // Let every idle-release task finish so no coroutine frame is left on the clock.
        main.advance(10 * 180.0);
        settle();
        fs::remove_all(folder);
    }

    NativeSemanticIndex::Environment environment() {
        NativeSemanticIndex::Environment made;
        // Reads the fixture's members when the index loads, not when the environment is built. A
        // test can therefore swap `sentence` or flip an absence flag later, and the change shows
        // at the next load.
        made.loadModels = [this] {
            ++modelLoads;
            return NativeSemanticIndex::Models{sentenceAbsent ? nullptr : sentence,
                                               wordAbsent ? nullptr : word};
        };
        made.executor = &indexQueue;
        // The idle wait runs on the hand-moved clock of `main`, so a release comes due only when a
        // test advances it.
        made.releaseExecutor = &main;
        made.relieveMemoryPressure = [this] { ++reliefs; };
        made.logFootprint = [this](std::string_view message) { logs.emplace_back(message); };
        // Asked afresh on each call, so raising the counter is enough to tell an existing index
        // that another model was chosen.
        made.modelChoice = [this] { return modelChoice; };
        return made;
    }

    std::shared_ptr<NativeSemanticIndex> makeIndex(std::optional<fs::path> cache,
                                                   std::optional<fs::path> legacy = {}) {
        // The idle time of 180 seconds is what the `advance` calls in the release tests are
        // measured against.
        return NativeSemanticIndex::make(main, std::move(cache), std::move(legacy), std::chrono::seconds(180),
                                         environment());
    }
    std::shared_ptr<NativeSemanticIndex> makeIndex() { return makeIndex(cacheFile); }

    // Runs the main queue and the index's queue until neither has anything left (the clock stands still).
    void settle() {
        // The sum makes both queues run in each round. Work on one may post to the other, so the
        // loop ends only after a round in which neither had anything to do.
        while (main.runPending() + indexQueue.runAll() > 0) {
        }
    }

    // Drives a task to its end from the test thread. It settles both queues entirely, so any other
    // search that is under way moves forward too, not just this task.
    template <class T>
    T run(Task<T> task) {
        Job<T> job = spawn(main, std::move(task));
        settle();
        EXPECT_TRUE(job.isDone());
        return job.result();
    }

    // Hands the index a document vector of its own on each call. The test of kept lists uses
    // `searchShared` instead, to pass the very same list twice.
    NativeSemanticIndex::Result search(NativeSemanticIndex& index, std::string query,
                                       std::vector<Document> documents) {
        return run(index.search(std::move(query), std::move(documents)));
    }

    ManualMainQueue main;
    StepExecutor indexQueue;
    // Two sentence components and three word components make a full vector of five, and the
    // revisions 11 and 22 differ, so the cache checks can tell the two models apart.
    std::shared_ptr<FakeEmbedding> sentence = std::make_shared<FakeEmbedding>(2, 11);
    std::shared_ptr<FakeEmbedding> word = std::make_shared<FakeEmbedding>(3, 22);
    bool sentenceAbsent = false;
    // Without a word model a vector has just the two sentence components. The cache is then read
    // with -1 in place of the word revision and with dimension 2.
    bool wordAbsent = true;
    int modelLoads = 0;
    std::uint64_t modelChoice = 0; // raised where the person chooses another sentence model
    int reliefs = 0;
    std::vector<std::string> logs;
    fs::path folder;
    fs::path cacheFile;
};

// The sentence text is lower-cased, split at punctuation and stripped of descriptors such as
// "short" and "loud". The word pieces also lose stop words and pieces under three characters: "the
// sound of a dog" stays whole as a sentence but leaves just "dog" as a word.
TEST(SemanticText, sentenceTextAndWordPiecesSplitLowerAndDropTheRightWords) {
    struct Case {
        const char* name;
        std::string text;
        std::string sentence;
        std::vector<std::string> words;
    };
    // Length is counted in characters: "éé" takes four bytes but is two characters, so it is no
    // word, while "été" with three is one. The literal with the invalid bytes is written in two
    // pieces because the "ba" of "bark" would otherwise be read as more digits of the hex escape.
    const std::vector<Case> cases = {
        {"empty", "", "", {}},
        {"punctuation and case", "Car-Crash_01, GLASS!", "car crash 01 glass", {"car", "crash", "glass"}},
        {"descriptors leave the sentence", "Short LOUD dog bark", "dog bark", {"dog", "bark"}},
        {"only descriptors", "short loud", "", {}},
        {"stop words stay in the sentence", "the sound of a dog", "the sound of a dog", {"dog"}},
        {"repeats are kept", "dog dog Dog", "dog dog dog", {"dog", "dog", "dog"}},
        {"short words are not words", "ab cd xyz", "ab cd xyz", {"xyz"}},
        {"characters, not bytes",
         "\xc3\xa9t\xc3\xa9 \xc3\xa9\xc3\xa9",
         "\xc3\xa9t\xc3\xa9 \xc3\xa9\xc3\xa9",
         {"\xc3\xa9t\xc3\xa9"}},
        {"upper-case accents lower", "P\xc3\x81SSARO", "p\xc3\xa1ssaro", {"p\xc3\xa1ssaro"}},
        {"combining marks stay in the word",
         "cafe\xcc\x81 bell",
         "cafe\xcc\x81 bell",
         {"cafe\xcc\x81", "bell"}},
        {"invalid bytes separate words",
         "Dog\xff\xfe"
         "bark\xe2\x82",
         "dog bark",
         {"dog", "bark"}},
        {"emoji separates", "rain\xf0\x9f\x92\xa7storm", "rain storm", {"rain", "storm"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(semanticSentenceText(c.text), c.sentence) << c.name;
        EXPECT_EQ(semanticWordPieces(c.text), c.words) << c.name;
    }
}

// Each component is divided by the length: (3, 4) has length 5 and becomes (0.6, 0.8). A vector of
// zeros has no direction and must come back as zeros, since dividing by its length would give
// values that are not numbers.
TEST(SemanticText, unitVectorsHaveLengthOneOrAreZeros) {
    EXPECT_EQ(unitFloatVector({3.0, 4.0}), (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ(unitFloatVector({0.0, 0.0, 0.0}), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(unitFloatVector({}).empty());
    EXPECT_EQ(unitFloatVector({-2.0}), (std::vector<float>{-1.0f}));
}

TEST(SemanticSelection, keepsTheScoresWithinTheWindowAndAboveTheFloor) {
    using Records = std::vector<std::pair<std::string, double>>;
    struct Case {
        const char* name;
        Records records;
        bool wordModel;
        std::unordered_map<std::string, double> kept;
    };
    // A score has to pass two limits: the best score less 0.055, and a floor of 0.44 with a word
    // model or 0.34 without. With a best of 0.80 the window ends at 0.745, so 0.76 stays and 0.70
    // goes. With a best of 0.47 the window would reach 0.415, but the floor of 0.44 still drops
    // 0.43.
    const std::vector<Case> cases = {
        {"window of 0.055 below the best",
         {{"a", 0.80}, {"b", 0.76}, {"c", 0.70}},
         true,
         {{"a", 0.80}, {"b", 0.76}}},
        {"floor with words", {{"a", 0.40}}, true, {}},
        {"floor without words", {{"a", 0.40}}, false, {{"a", 0.40}}},
        {"below both floors", {{"a", 0.30}}, false, {}},
        {"floor above the window", {{"a", 0.47}, {"b", 0.43}}, true, {{"a", 0.47}}},
        {"nothing", {}, true, {}},
        {"negative scores", {{"a", -0.2}}, false, {}},
    };
    for (const Case& c : cases) {
        // Compares the scores exactly: selection may drop entries but must not change the values
        // of those it keeps.
        EXPECT_EQ(selectSemanticScores(c.records, c.wordModel), c.kept) << c.name;
    }
}

// All 150 scores lie inside the window (0.9 less 0.055 is 0.845), so only the cap can cut. The 40
// records at 0.9 go in first, and the other 60 places go to the lowest identifiers among the ties
// at 0.88, s040 to s099.
TEST(SemanticSelection, keepsTheHundredBestAndCutsTiesByIdentifier) {
    std::vector<std::pair<std::string, double>> records;
    for (int i = 0; i < 150; ++i) {
        // Ids are zero-padded so their byte order is their number order.
        char id[8];
        std::snprintf(id, sizeof id, "s%03d", i);
        records.emplace_back(id, i < 40 ? 0.9 : 0.88);
    }
    // Puts s149 first and s000 last, so a selection that just took the first hundred records in
    // input order would fail.
    std::swap(records.front(), records.back());
    const auto kept = selectSemanticScores(records, true);
    ASSERT_EQ(kept.size(), 100u);
    for (int i = 0; i < 150; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "s%03d", i);
        EXPECT_EQ(kept.contains(id), i < 100) << id;
    }
}

// The best score is 1.0, so the cut lies at 0.945, or about 19°. cos 16° is 0.961 and stays, cos
// 30° is 0.866 and goes.
TEST_F(NativeSemanticIndexTest, scoresBySentenceMeaningWithinTheWindow) {
    const std::vector<std::pair<std::string, double>> angles = {
        {"same", 0}, {"close", 10}, {"near", 16}, {"far", 30}, {"apart", 80}};
    std::vector<Document> documents;
    for (const auto& [text, degrees] : angles) {
        sentence->set(text, direction(degrees));
        documents.push_back({"id-" + text, text});
    }
    auto index = makeIndex();
    const auto result = search(*index, "query", documents);
    EXPECT_TRUE(result.available);
    ASSERT_EQ(result.scores.size(), 3u) << "1.0 − 0.055 leaves 0°, 10° and 16°";
    // Vectors are kept as half floats, with a rounding error near 0.0002 for values close to 1, so
    // the scores are compared with a tolerance and not exactly.
    EXPECT_NEAR(result.scores.at("id-same"), 1.0, 2e-3);
    EXPECT_NEAR(result.scores.at("id-close"), std::cos(10 * std::numbers::pi / 180), 2e-3);
    EXPECT_NEAR(result.scores.at("id-near"), std::cos(16 * std::numbers::pi / 180), 2e-3);
}

// If the sign were lost, "below" would sit at 20° with both "under" and "over" at 10°. Both would
// then be kept, and the count of one would fail.
TEST_F(NativeSemanticIndexTest, negativeComponentsKeepTheirSign) {
    sentence->set("below", direction(-20));
    sentence->set("under", direction(-10));
    sentence->set("over", direction(10));
    auto index = makeIndex();
    const auto result = search(*index, "below", {{"u", "under"}, {"o", "over"}});
    ASSERT_EQ(result.scores.size(), 1u) << "10° apart is kept, 30° apart is not";
    EXPECT_NEAR(result.scores.at("u"), std::cos(10 * std::numbers::pi / 180), 2e-3);
}

// The same documents are scored twice, first without and then with a word model. There is no cache
// file, so the second index takes nothing over from the first.
TEST_F(NativeSemanticIndexTest, theFloorDependsOnTheWordModel) {
    sentence->set("weak", direction(68));   // cos 0.375
    sentence->set("weaker", direction(72)); // cos 0.309
    const std::vector<Document> documents = {{"w", "weak"}, {"x", "weaker"}};
    {
        auto index = makeIndex(std::nullopt);
        const auto result = search(*index, "query", documents);
        EXPECT_EQ(result.scores.size(), 1u);
        EXPECT_TRUE(result.scores.contains("w")) << "0.375 is above the floor of 0.34";
    }
    // With words the score of "weak" is 0.6 × 0.375 + 0.4 × 0.4375 = 0.40: above 0.34, below 0.44.
    wordAbsent = false;
    word->set("query", {1, 0, 0});
    // The second component fills the vector up to length one. Scaling then leaves it as it is, and
    // its dot product with the query's (1, 0, 0) is exactly the first component.
    word->set("weak", {0.4375, std::sqrt(1 - 0.4375 * 0.4375), 0});
    {
        auto index = makeIndex(std::nullopt);
        const auto result = search(*index, "query", documents);
        EXPECT_TRUE(result.available);
        EXPECT_TRUE(result.scores.empty()) << "with a word model the floor is 0.44";
    }
}

// A model whose cosines sit low says by how much: the whole score, word part included, is moved to
// (s + k²) / (1 + k²), so the order stays and the floor and window apply on the moved scale.
TEST_F(NativeSemanticIndexTest, aModelsScoreLiftMovesTheWholeScoreWordPartIncluded) {
    // With k² = 3/7 the formula becomes 0.7 × s + 0.3, which makes the numbers easy to follow.
    // "weak" goes from 0.40 to 0.58, and "faint", at 0.6 × 0.259 + 0.4 × 0.9 = 0.515, goes to
    // 0.66.
    constexpr double lift = 3.0 / 7.0;
    sentence->setScoreLift(lift);
    wordAbsent = false;
    sentence->set("weak", direction(68));   // cos 0.375
    sentence->set("weaker", direction(72)); // cos 0.309
    sentence->set("faint", direction(75));  // cos 0.259
    word->set("query", {1, 0, 0});
    word->set("weak", {0.4375, std::sqrt(1 - 0.4375 * 0.4375), 0});
    word->set("faint", {0.9, std::sqrt(1 - 0.9 * 0.9), 0});
    auto index = makeIndex(std::nullopt);
    const auto result = search(*index, "query", {{"w", "weak"}, {"x", "weaker"}, {"f", "faint"}});
    // The expected score worked out apart from the index: the parts are weighed first and the sum
    // is moved afterwards. Moving the sentence part alone gives a different number.
    const auto moved = [&](double sentencePart, double wordPart) {
        return (0.6 * sentencePart + 0.4 * wordPart + lift) / (1 + lift);
    };
    const double weak = moved(std::cos(68 * std::numbers::pi / 180), 0.4375); // 0.58: above 0.44
    const double faint = moved(std::cos(75 * std::numbers::pi / 180), 0.9);   // 0.66: the best
    // "weaker" has no word part: 0.6 × 0.309 moves to 0.43, under the floor of 0.44.
    ASSERT_EQ(result.scores.size(), 1u) << "weak (0.58) lies outside the window below faint (0.66)";
    // The sentence part moved alone would give faint 0.649.
    EXPECT_NEAR(result.scores.at("f"), faint, 2e-3) << "the word part moves with the sentence part";
    // Checks the test's own premise: 0.66 and 0.58 are further apart than the window, so "weak" is
    // dropped by the window and not by the floor.
    EXPECT_GT(faint - weak, 0.055);
}

// By sentence alone the door would win, with 1.0 against cos 40° = 0.766. The word part turns this
// round: "puppy bark" gets 0.6 × 0.766 + 0.4 × 0.814 = 0.785, while the door stays at 0.6, below
// the window's end at 0.730.
TEST_F(NativeSemanticIndexTest, weighsSentenceAndWordPartsWhenBothModelsExist) {
    wordAbsent = false;
    sentence->set("dog", direction(0));
    sentence->set("puppy bark", direction(40));
    sentence->set("door", direction(0));
    word->set("dog", {1, 0, 0});
    word->set("puppy", {0.8, 0.6, 0});
    word->set("bark", {0.6, 0, 0.8});
    word->set("door", {0, 0, 1});
    auto index = makeIndex();
    const auto result = search(*index, "dog", {{"p", "Short puppy bark"}, {"d", "door"}});
    // Word part of "puppy bark": (1.4, 0.6, 0.8) scaled to unit length; the query's is (1, 0, 0).
    const double wordDot = 1.4 / std::sqrt(1.4 * 1.4 + 0.6 * 0.6 + 0.8 * 0.8);
    const double expected = 0.6 * std::cos(40 * std::numbers::pi / 180) + 0.4 * wordDot;
    ASSERT_EQ(result.scores.size(), 1u) << "the door (0.6 + 0) is outside the window";
    EXPECT_NEAR(result.scores.at("p"), expected, 2e-3);
    EXPECT_EQ(sentence->lookupsOf("puppy bark"), 1) << "descriptor words leave the sentence text";
}

// A word model alone is not enough to answer. The load still counts as done: the status says
// initialized, and the single log entry shows that the load is logged once.
TEST_F(NativeSemanticIndexTest, answersUnavailableWithoutASentenceModel) {
    sentenceAbsent = true;
    wordAbsent = false;
    auto index = makeIndex();
    const auto result = search(*index, "query", {{"a", "query"}});
    EXPECT_FALSE(result.available);
    EXPECT_TRUE(result.scores.empty());
    const auto status = run(index->status());
    EXPECT_TRUE(status.initialized);
    EXPECT_FALSE(status.hasSentenceModel);
    EXPECT_TRUE(status.hasWordModel);
    EXPECT_FALSE(fs::exists(cacheFile));
    EXPECT_EQ(logs, std::vector<std::string>{"Smart search models loaded (0 cached vectors)"});
}

TEST_F(NativeSemanticIndexTest, emptyAndUnplaceableQueriesGiveNoScoresButStayAvailable) {
    sentence->set("rain", direction(0));
    // One index serves all the cases, so the vector made for "rain" in the warm-up case is there
    // for those that follow. The lookup count after the loop depends on this.
    auto index = makeIndex();
    struct Case {
        const char* name;
        std::string query;
        std::vector<Document> documents;
    };
    // The descriptor words and the invalid bytes both leave an empty sentence text, whereas "zzz"
    // leaves a text the model has no vector for. In none of these cases does the answer turn into
    // "unavailable".
    const std::vector<Case> cases = {
        {"no documents", "query", {}},
        {"warm-up", "", {{"r", "rain"}}},
        {"only descriptor words", "short loud", {{"r", "rain"}}},
        {"a query the model cannot place", "zzz", {{"r", "rain"}}},
        {"invalid UTF-8", "\xff\xfe", {{"r", "rain"}}},
    };
    for (const Case& c : cases) {
        const auto result = search(*index, c.query, c.documents);
        EXPECT_TRUE(result.available) << c.name;
        EXPECT_TRUE(result.scores.empty()) << c.name;
    }
    EXPECT_EQ(sentence->lookupsOf("rain"), 1) << "the warm-up embedded the document once for all";
}

// Vectors are kept under the document's raw text, not under the cleaned sentence text. "Dog Bark"
// and "dog bark" both reach the model as "dog bark", yet they make two entries and two lookups.
TEST_F(NativeSemanticIndexTest, embedsEachDistinctTextOnceAndScoresEveryDocumentThatSharesIt) {
    sentence->set("dog bark", direction(5));
    auto index = makeIndex();
    const auto result = search(*index, "query", {{"a", "dog bark"}, {"b", "dog bark"}, {"c", "Dog Bark"}});
    EXPECT_EQ(sentence->lookupsOf("dog bark"), 2) << "\"dog bark\" once, \"Dog Bark\" once (another text)";
    ASSERT_EQ(result.scores.size(), 3u);
    EXPECT_EQ(result.scores.at("a"), result.scores.at("b"));
    EXPECT_EQ(run(index->status()).vectorCount, 2u);
}

TEST_F(NativeSemanticIndexTest, skipsDocumentsWithoutASentenceVector) {
    sentence->set("known", direction(0));
    auto index = makeIndex();
    const auto result = search(*index, "query", {{"k", "known"}, {"m", "mystery"}});
    EXPECT_EQ(result.scores.size(), 1u);
    EXPECT_TRUE(result.scores.contains("k"));
    // The arguments are the sentence revision, the word revision (-1 without a word model) and the
    // vector length. A file that does not match them gives no result.
    const auto stored = readSemanticCache(cacheFile, 11, -1, 2);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1u);
    EXPECT_FALSE(stored->contains("mystery"));
}

// Both pieces of "ab cd" are too short to be words. The word part is then three zeros and not left
// out, so that every vector in the file has the same length.
TEST_F(NativeSemanticIndexTest, aDocumentOfShortWordsGetsAFullLengthWordPartOfZeros) {
    wordAbsent = false;
    sentence->set("ab cd", direction(0));
    auto index = makeIndex();
    // An empty query embeds and saves the documents without scoring them, which is enough to fill
    // the cache file.
    search(*index, "", {{"s", "ab cd"}});
    const auto stored = readSemanticCache(cacheFile, 11, 22, 5);
    ASSERT_TRUE(stored) << "the file holds vectors of the full dimension, 2 + 3";
    const SemanticVector& vector = stored->at("ab cd");
    ASSERT_EQ(vector.size(), 5u);
    EXPECT_EQ(floatFromHalf(vector[0]), 1.0f);
    // Components 0 and 1 are the sentence part, the word part starts at 2.
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(floatFromHalf(vector[i]), 0.0f);
    }
    EXPECT_EQ(run(index->wordVector("ab cd")), (std::vector<float>{0, 0, 0}));
    word->set("bell", {0, 2, 0});
    // The stop word "the" adds nothing, so the result is "bell" alone, with (0, 2, 0) scaled to
    // length one.
    EXPECT_EQ(run(index->wordVector("the bell")), (std::vector<float>{0, 1, 0}));
}

TEST_F(NativeSemanticIndexTest, keepsVectorsInTheCacheFileForTheNextRun) {
    wordAbsent = false;
    std::vector<Document> documents;
    for (int i = 0; i < 5; ++i) {
        const std::string text = "sound number " + std::to_string(i);
        sentence->set(text, direction(i * 3));
        documents.push_back({"id" + std::to_string(i), text});
    }
    // The index lives just for this statement, and no idle release has run when the file is read
    // below. The vectors must therefore have been saved by the search itself.
    const auto first = search(*makeIndex(), "query", documents);
    const auto stored = readSemanticCache(cacheFile, 11, 22, 5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 5u);

    sentence->resetLookups();
    logs.clear();
    auto second = makeIndex();
    const auto again = search(*second, "query", documents);
    EXPECT_EQ(sentence->totalLookups(), 1) << "only the query is embedded";
    // Exact equality also shows that a vector read back from the file scores the same as it did in
    // memory.
    EXPECT_EQ(again.scores, first.scores);
    EXPECT_EQ(logs, std::vector<std::string>{"Smart search models loaded (5 cached vectors)"});

    // Another revision of the sentence model makes the file stale: everything is embedded again.
    sentence->setRevision(12);
    sentence->resetLookups();
    search(*makeIndex(), "query", documents);
    // Five documents and the query are looked up, so none of the vectors of revision 11 was used.
    EXPECT_EQ(sentence->totalLookups(), 6);
    EXPECT_TRUE(readSemanticCache(cacheFile, 12, 22, 5));
    EXPECT_FALSE(readSemanticCache(cacheFile, 11, 22, 5));
}

// Whatever is wrong with the file, the index must start empty, embed both texts again and write a
// good file in its place. It must not fail the search or keep a part of the damaged data.
TEST_F(NativeSemanticIndexTest, discardsADamagedCacheFileAndRewritesIt) {
    sentence->set("rain", direction(0));
    sentence->set("hail", direction(3));
    const std::vector<Document> documents = {{"r", "rain"}, {"h", "hail"}};
    search(*makeIndex(), "", documents);
    const std::string good = readFile(cacheFile);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    // With 0x7C as its high byte a half float has every exponent bit set, so the value is not
    // finite whatever the low byte holds.
    flipped[good.size() - 1] = static_cast<char>(0x7C); // the last component becomes infinite
    const std::vector<Case> cases = {
        {"zero length", ""},
        {"truncated inside the last entry", good.substr(0, good.size() - 1)},
        {"foreign", "RIFF\x24\x00\x00\x00WAVEfmt this is not our file at all"},
        {"bit-flipped to a non-finite value", flipped},
    };
    for (const Case& c : cases) {
        writeFileAtomically(cacheFile, c.bytes);
        sentence->resetLookups();
        auto index = makeIndex();
        search(*index, "", documents);
        // Two lookups mean that neither text came from the damaged file, not even the entry that
        // was still whole.
        EXPECT_EQ(sentence->lookupsOf("rain") + sentence->lookupsOf("hail"), 2) << c.name;
        const auto rewritten = readSemanticCache(cacheFile, 11, -1, 2);
        ASSERT_TRUE(rewritten) << c.name;
        EXPECT_EQ(rewritten->size(), 2u) << c.name;
    }
}

TEST_F(NativeSemanticIndexTest, convertsTheLegacyFileAndDeletesItAfterTheFirstSave) {
    const fs::path legacy = folder / "semantic-search-v1.plist";
    // The revisions match the fake model without a word part, so the file is accepted. "stale" has
    // three components where the model has two, so that entry is left out and the log speaks of
    // one vector.
    const nlohmann::json root = {{"version", 4},
                                 {"revision", 11},
                                 {"wordRevision", -1},
                                 {"vectors", {{"owl hoot", {0.0, 1.0}}, {"stale", {1.0, 0.0, 0.0}}}}};
    writeFileAtomically(legacy, [&] {
        const auto bytes = binaryPropertyList(root);
        return std::string(bytes->begin(), bytes->end());
    }());
    sentence->set("owl hoot", direction(90));
    // "frog" is not in the old file. Embedding it gives the index something new to save, and the
    // old file goes only after such a save.
    sentence->set("frog", direction(0));
    auto index = makeIndex(cacheFile, legacy);
    const auto result = search(*index, "query", {{"o", "owl hoot"}, {"f", "frog"}});
    EXPECT_EQ(sentence->lookupsOf("owl hoot"), 0) << "the converted vector is used";
    EXPECT_EQ(logs.front(), "Smart search models loaded (1 cached vectors)");
    EXPECT_FALSE(fs::exists(legacy));
    const auto stored = readSemanticCache(cacheFile, 11, -1, 2);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u);
    EXPECT_EQ(stored->at("owl hoot"), (SemanticVector{halfFromFloat(0.0f), halfFromFloat(1.0f)}));
}

// A save is triggered by a new vector, not by a shorter list. The second search embeds nothing, so
// the file still holds "b1"; the third embeds "c1" and writes just the texts of its own list, a1
// and c1.
TEST_F(NativeSemanticIndexTest, savingKeepsOnlyTheTextsOfTheCurrentDocuments) {
    for (const char* text : {"a1", "b1", "c1"}) {
        sentence->set(text, direction(0));
    }
    auto index = makeIndex();
    search(*index, "", {{"a", "a1"}, {"b", "b1"}});
    search(*index, "", {{"a", "a1"}});
    EXPECT_EQ(readSemanticCache(cacheFile, 11, -1, 2)->size(), 2u) << "nothing new, nothing saved";
    search(*index, "", {{"a", "a1"}, {"c", "c1"}});
    const auto stored = readSemanticCache(cacheFile, 11, -1, 2);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u);
    EXPECT_TRUE(stored->contains("a1") && stored->contains("c1"));
}

TEST_F(NativeSemanticIndexTest, aKeptListSearchedAgainScoresAsAFreshIndexDoes) {
    // Texts at spread angles, some shared by several documents; "late" has no vector at first.
    std::vector<Document> all;
    // Forty documents share 25 texts, so id0 and id25 both carry "text0". 37 and 25 have no common
    // factor, so the texts get 25 different angles from 0° to 24°, some inside the window and some
    // outside. A repeated text gets the same angle again.
    for (int i = 0; i < 40; ++i) {
        const std::string text = "text" + std::to_string(i % 25);
        sentence->set(text, direction(static_cast<double>((i * 37) % 25)));
        all.push_back({"id" + std::to_string(i), text});
    }
    all.push_back({"id-late", "late"});
    const auto list = std::make_shared<const std::vector<Document>>(all);
    const auto fewer = std::make_shared<const std::vector<Document>>(all.begin(), all.begin() + 10);

    // The yardstick: a new index without a cache file has no earlier state, so its scores show
    // what the kept index must return.
    auto fresh = [&](const std::vector<Document>& documents) {
        auto other = makeIndex(std::nullopt);
        return search(*other, "query", documents).scores;
    };
    // Without a cache file the vectors stay unsaved, so every search drops those of other texts.
    auto index = makeIndex(std::nullopt);
    // Passes the shared list itself, so the index meets the same list object again on later
    // searches. Anything it remembers about a list must not change the scores.
    auto kept = [&](const NativeSemanticIndex::SharedDocuments& documents) {
        return run(index->searchShared("query", documents)).scores;
    };
    const auto first = kept(list);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, fresh(all));
    EXPECT_EQ(kept(list), first) << "the same list again";

    EXPECT_EQ(kept(fewer), fresh(*fewer));
    // The first ten documents have ten different texts, so ten vectors are left.
    EXPECT_EQ(run(index->status()).vectorCount, 10u) << "the other texts' vectors were dropped";
    EXPECT_EQ(kept(list), first) << "the dropped texts are embedded again";

    // The model learns this text only now, after it failed in earlier searches of the same list.
    // The index must not remember a miss for good.
    sentence->set("late", direction(0));
    const auto withLate = kept(list);
    EXPECT_TRUE(withLate.contains("id-late")) << "a document without a vector is tried again";
    EXPECT_EQ(withLate, fresh(all));
}

TEST_F(NativeSemanticIndexTest, aFailedWriteLeavesTheVectorsUnsaved) {
    // A plain file stands where the cache file's folder would have to be, so no write below it can
    // succeed.
    writeFileAtomically(folder / "blocker", "a file where the folder should be");
    sentence->set("rain", direction(0));
    auto index = makeIndex(folder / "blocker" / "semantic-search-v2.bin");
    const auto result = search(*index, "query", {{"r", "rain"}});
    EXPECT_EQ(result.scores.size(), 1u) << "the search goes on";
    EXPECT_TRUE(run(index->status()).cacheDirty);
    main.advance(180);
    settle();
    const auto status = run(index->status());
    // The status call reports a released index as it is and does not load the models again.
    EXPECT_FALSE(status.initialized);
    EXPECT_FALSE(status.cacheDirty) << "a release clears the mark whether or not the save worked";
}

TEST_F(NativeSemanticIndexTest, releasesModelsAndVectorsAfterIdleTime) {
    sentence->set("rain", direction(0));
    auto index = makeIndex();
    search(*index, "query", {{"r", "rain"}});
    // A search raises the use count once when it starts and once when it ends. Status calls leave
    // it alone, so asking does not put off the release.
    EXPECT_EQ(run(index->status()).uses, 2);
    main.advance(179.9);
    settle();
    EXPECT_TRUE(run(index->status()).initialized);
    // Completes the 180 seconds since the search. The status call just before did not start the
    // wait anew.
    main.advance(0.1);
    settle();
    const auto status = run(index->status());
    EXPECT_FALSE(status.initialized);
    EXPECT_FALSE(status.hasSentenceModel);
    EXPECT_EQ(status.vectorCount, 0u);
    EXPECT_EQ(reliefs, 1);
    EXPECT_EQ(logs.back(), "Smart search models released while idle");

    // The next search loads again and finds its vectors in the file.
    sentence->resetLookups();
    search(*index, "query", {{"r", "rain"}});
    EXPECT_EQ(modelLoads, 2);
    EXPECT_EQ(sentence->lookupsOf("rain"), 0);
}

// The searches run at 0 and at 100 seconds. The first release task wakes at 180, sees that the use
// count has changed and does nothing. The second comes due at 280, which the last advance reaches.
TEST_F(NativeSemanticIndexTest, aSearchDuringTheIdleSleepPostponesTheRelease) {
    sentence->set("rain", direction(0));
    auto index = makeIndex();
    search(*index, "query", {{"r", "rain"}});
    main.advance(100);
    search(*index, "query", {{"r", "rain"}});
    main.advance(100);
    settle();
    EXPECT_TRUE(run(index->status()).initialized) << "the first release task found a newer use count";
    main.advance(80);
    settle();
    EXPECT_FALSE(run(index->status()).initialized);
    EXPECT_EQ(reliefs, 1);
}

TEST_F(NativeSemanticIndexTest, neverReleasesWhileASearchRuns) {
    std::vector<Document> documents;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "text " + std::to_string(i);
        sentence->set(text, direction(i % 50));
        documents.push_back({"id" + std::to_string(i), text});
    }
    auto index = makeIndex();
    search(*index, "query", {{"x", "text 0"}});
    main.advance(170);

    // Spawning only puts the task on the main queue. `runPending` moves it on to the index's
    // queue, and `runOne` then takes it as far as its first yield.
    Job<NativeSemanticIndex::Result> job = spawn(main, index->search("query", documents));
    main.runPending();
    ASSERT_TRUE(indexQueue.runOne()) << "the search starts and stops at its first yield";
    // The clock goes from 170 to 190, past the 180 at which the first search's release is due,
    // while the second search is still stopped at a yield.
    main.advance(20); // the first search's release task wakes and queues its release behind the search
    settle();
    ASSERT_TRUE(job.isDone());
    EXPECT_TRUE(run(index->status()).initialized);
    EXPECT_EQ(reliefs, 0);
    // The second search ended at 190, so its own release is due at 370, and this advance gets
    // there.
    main.advance(180);
    settle();
    EXPECT_EQ(reliefs, 1);
}

TEST_F(NativeSemanticIndexTest, yieldsAfterEverySixtyFourthDocumentAndLetsOtherCallsIn) {
    // The counts lie on both sides of the points where a yield comes: after the 1st, the 65th and
    // the 129th document.
    for (const std::size_t count : {1u, 64u, 65u, 129u, 130u}) {
        std::vector<Document> documents;
        for (std::size_t i = 0; i < count; ++i) {
            documents.push_back({"id" + std::to_string(i), "t" + std::to_string(i)});
            sentence->set("t" + std::to_string(i), direction(0));
        }
        auto index = makeIndex(std::nullopt);
        // The search is spawned before the status call, so on the index's queue the status waits
        // behind the search's first turn and runs as soon as that turn yields.
        Job<NativeSemanticIndex::Result> job = spawn(main, index->search("query", documents));
        Job<NativeSemanticIndex::Status> status = spawn(main, index->status());
        main.runPending();
        // Cleared before the first turn, so the final count holds the starting turn, the status
        // turn and one turn for each yield.
        indexQueue.ran = 0;
        ASSERT_TRUE(indexQueue.runOne());
        ASSERT_TRUE(indexQueue.runOne());
        main.runPending();
        ASSERT_TRUE(status.isDone()) << count;
        EXPECT_EQ(status.result().vectorCount, 1u) << "the status call ran after the first document";
        EXPECT_FALSE(job.isDone());
        settle();
        ASSERT_TRUE(job.isDone());
        // Rounds up: 64 documents give 1 yield, 65 give 2, and both 129 and 130 give 3. With 65
        // documents the queue thus runs 2 + 2 = 4 turns.
        const std::size_t yields = (count + 63) / 64;
        EXPECT_EQ(indexQueue.ran, 2 + yields) << count << " documents: start, status and one turn per yield";
    }
}

TEST_F(NativeSemanticIndexTest, cancellingDuringTheEmbeddingPassKeepsTheVectorsDone) {
    std::vector<Document> documents;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "text " + std::to_string(i);
        sentence->set(text, direction(i % 90));
        documents.push_back({"id" + std::to_string(i), text});
    }
    auto index = makeIndex();
    Job<NativeSemanticIndex::Result> job = spawn(main, index->search("query", documents));
    main.runPending();
    // This turn embeds the first document and then yields. The cancellation takes effect when the
    // search is resumed, so exactly one vector exists by then.
    ASSERT_TRUE(indexQueue.runOne());
    job.cancel();
    settle();
    ASSERT_TRUE(job.isDone());
    EXPECT_THROW(job.result(), CancellationError);
    auto status = run(index->status());
    EXPECT_EQ(status.vectorCount, 1u);
    // The vector is kept in memory but not yet in the file. The mark makes sure that a later save
    // writes it.
    EXPECT_TRUE(status.cacheDirty);
    EXPECT_EQ(status.uses, 2) << "a cancelled search still counts as ended";
    EXPECT_FALSE(fs::exists(cacheFile));

    const auto result = search(*index, "query", documents);
    EXPECT_EQ(sentence->lookupsOf("text 0"), 1) << "the vector of the cancelled search is reused";
    EXPECT_EQ(sentence->lookupsOf("text 199"), 1);
    EXPECT_FALSE(result.scores.empty());
    // The later save holds the reused vector as well as the 199 new ones.
    EXPECT_EQ(readSemanticCache(cacheFile, 11, -1, 2)->size(), 200u);
}

TEST_F(NativeSemanticIndexTest, runsOnItsOwnSerialQueueWithSearchesAtTheSameTime) {
    std::vector<Document> documents;
    for (int i = 0; i < 300; ++i) {
        const std::string text = "text " + std::to_string(i);
        sentence->set(text, direction(i % 30));
        documents.push_back({"id" + std::to_string(i), text});
    }
    NativeSemanticIndex::Environment own = environment();
    // Without an executor the index runs on a queue of its own, apart from the hand-stepped one.
    // `settle` cannot drive it, so this test waits with `runUntil`.
    own.executor = nullptr;
    auto index = NativeSemanticIndex::make(main, cacheFile, std::nullopt, std::chrono::seconds(180), own);
    Job<NativeSemanticIndex::Result> first = spawn(main, index->search("query", documents));
    Job<NativeSemanticIndex::Result> second = spawn(main, index->search("query", documents));
    ASSERT_TRUE(main.runUntil([&] { return first.isDone() && second.isDone(); }));
    EXPECT_EQ(first.result().scores, second.result().scores);
    // Angles from 0° to 19° are within the window, which makes about 200 candidates, so the cap of
    // a hundred decides.
    EXPECT_EQ(first.result().scores.size(), 100u);
    for (int i = 0; i < 300; ++i) {
        // Both searches cover the same texts at the same time, yet each text is embedded once:
        // what one search has embedded, the other finds.
        EXPECT_EQ(sentence->lookupsOf("text " + std::to_string(i)), 1) << i;
    }
    main.advance(180);
    // Advancing the clock only makes the release due. It is carried out on the index's queue, so
    // the test has to wait for it.
    ASSERT_TRUE(main.runUntil([&] { return reliefs == 1; }));
}

// Another sentence model chosen (Settings' "Choose model folder…" or "Use the hub's model"): the next
// search runs on it, with vectors of its own, not on the model loaded before until the idle release.
TEST_F(NativeSemanticIndexTest, aNewlyChosenModelIsUsedFromTheNextSearch) {
    sentence->set("rain", direction(0));
    sentence->set("snow", direction(80));
    const std::vector<Document> documents = {{"r", "rain"}, {"s", "snow"}};
    auto index = makeIndex();
    EXPECT_EQ(search(*index, "query", documents).scores.count("r"), 1u);
    search(*index, "query", documents);
    EXPECT_EQ(modelLoads, 1) << "the same choice: nothing loaded again";

    // Same dimension but another revision, with rain and snow swapped. An old vector used by
    // mistake would fit in length, but it would show at once in the scores.
    auto chosen = std::make_shared<FakeEmbedding>(2, 33);
    chosen->set("query", direction(0));
    chosen->set("rain", direction(80));
    chosen->set("snow", direction(0));
    const std::shared_ptr<FakeEmbedding> first = sentence;
    sentence = chosen;
    // Swapping the pointer changes nothing for an index that has loaded already. The raised choice
    // is what makes the next search load again.
    ++modelChoice;
    const auto result = search(*index, "query", documents);
    EXPECT_EQ(modelLoads, 2);
    EXPECT_EQ(result.scores.count("s"), 1u) << "scored by the chosen model";
    EXPECT_EQ(result.scores.count("r"), 0u);
    EXPECT_EQ(chosen->lookupsOf("rain"), 1) << "its own vectors, none of the old model's";
    // The cache file now belongs to revision 33 and holds vectors of the chosen model.
    EXPECT_EQ(readSemanticCache(cacheFile, 33, -1, 2)->size(), 2u);

    // Back to the first one: its vectors are not mixed with the second's.
    sentence = first;
    ++modelChoice;
    EXPECT_EQ(search(*index, "query", documents).scores.count("r"), 1u);
    EXPECT_EQ(modelLoads, 3);
}

// A search stopped at a yield while another model is chosen and searched with goes on with that model:
// no vector of the old one lands among the new one's.
TEST_F(NativeSemanticIndexTest, aSearchUnderWayWhenAnotherModelLoadsFinishesOnTheNewOne) {
    std::vector<Document> documents;
    auto chosen = std::make_shared<FakeEmbedding>(2, 33);
    chosen->set("query", direction(0));
    for (int i = 0; i < 200; ++i) {
        const std::string text = "text " + std::to_string(i);
        sentence->set(text, direction(0));
        // The old model puts every text at 0°, the new one puts all but number 150 at 85°, where
        // the cosine of 0.087 is below the floor. Any vector left from the old model would score
        // 1.0 and add a wrong result.
        chosen->set(text, direction(i == 150 ? 0 : 85));
        documents.push_back({"id" + std::to_string(i), text});
    }
    auto index = makeIndex();
    Job<NativeSemanticIndex::Result> first = spawn(main, index->search("query", documents));
    main.runPending();
    ASSERT_TRUE(indexQueue.runOne()) << "the search starts and stops at its first yield";
    ASSERT_FALSE(first.isDone());

    sentence = chosen;
    ++modelChoice;
    // This search loads the chosen model while the first one is stopped. Waiting for it settles
    // both queues, so the first search resumes and carries on as well.
    const auto second = search(*index, "query", {{"id150", "text 150"}});
    EXPECT_EQ(second.scores.size(), 1u);
    settle();
    ASSERT_TRUE(first.isDone());
    const auto scores = first.result().scores;
    ASSERT_EQ(scores.size(), 1u) << "scored by the chosen model only";
    EXPECT_EQ(scores.begin()->first, "id150");
    const auto cached = readSemanticCache(cacheFile, 33, -1, 2);
    ASSERT_TRUE(cached);
    // The second search needs just one text, so more than 150 entries show that the first search
    // went on and embedded its own texts.
    EXPECT_GT(cached->size(), 150u);
    for (const auto& [text, vector] : *cached) {
        const double degrees = text == "text 150" ? 0 : 85;
        // The first component alone tells the models apart: 0.087 for a text at 85° by the new
        // model, 1.0 by the old one.
        EXPECT_NEAR(floatFromHalf(vector[0]), std::cos(degrees * std::numbers::pi / 180), 2e-3)
            << text << ": the chosen model's vector";
    }
}

// The checks a user would notice, with the machine's own English embeddings and translator: the trained
// sentence model (true) and WordNet's in its place (false).
class NativeSemanticIndexWithSystemModels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // This switch outlasts the test object, so `TearDown` has to set it back.
        setTrainedSentenceModelAbsentForTesting(!GetParam());
        if (GetParam() && !englishSentenceModelStatus().trained) {
            ZAV_REQUIRE_TRAINED_MODEL("the trained sentence model");
        }
        if (!englishSentenceEmbedding() || !englishWordEmbedding()) {
            GTEST_SKIP() << "the English word table is not built here";
        }
        // Makes sure that the model in use is the one the parameter names. Otherwise a run
        // labelled with one model would in truth check the other.
        if (GetParam() != englishSentenceModelStatus().trained) {
            FAIL() << englishSentenceModelStatus().explanation;
        }
        folder =
            fs::temp_directory_path() / ("semantic-system-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        NativeSemanticIndex::Environment environment;
        // Only the idle clock is replaced. The models come from the index's defaults, and its work
        // runs on its own queue.
        environment.releaseExecutor = &main;
        index = NativeSemanticIndex::make(main, folder / "semantic-search-v2.bin", std::nullopt,
                                          std::chrono::seconds(180), environment);
        const std::vector<std::string> names = {
            "Car Pass By Fast",  "Car Horn Honk",       "Car Engine Idle",  "Puppy Bark",
            "Hound Growl Angry", "Door Slam Wood",      "Door Creak Open",  "Glass Break Shatter",
            "Rain On Roof",      "Thunder Rumble",      "Footsteps Gravel", "Bird Chirp Morning",
            "Water Splash Pool", "Wind Howl Winter",    "Keyboard Typing",  "Explosion Debris",
            "Clock Tick Tock",   "Crowd Cheer Stadium", "Phone Ring Old",   "Cat Meow",
        };
        for (std::size_t i = 0; i < names.size(); ++i) {
            documents.push_back({"sound-" + std::to_string(i), names[i]});
        }
    }
    void TearDown() override {
        main.advance(200);
        // GoogleTest calls `TearDown` even when `SetUp` skipped or failed, so there may be no
        // index yet.
        if (index) {
            // The condition never holds, so this just gives the index's queue a fifth of a second
            // to finish the release that the advance made due.
            main.runUntil([] { return false; }, MainQueue::Seconds(0.2));
        }
        // The index goes before its folder is removed, so that it does not hold on to a cache file
        // that is being deleted.
        index.reset();
        fs::remove_all(folder);
        setTrainedSentenceModelAbsentForTesting(false);
    }

    // The limit is real time, not the test clock: the first search loads the models on the index's
    // queue, which may take a while.
    NativeSemanticIndex::Result search(const std::string& query) {
        Job<NativeSemanticIndex::Result> job = spawn(main, index->search(query, documents));
        EXPECT_TRUE(main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(60)));
        return job.result();
    }

    // The names of the scored documents, best first.
    std::vector<std::string> ranked(const NativeSemanticIndex::Result& result) const {
        std::vector<std::pair<double, std::string>> scored;
        for (const auto& [id, score] : result.scores) {
            for (const Document& document : documents) {
                if (document.id == id) {
                    scored.emplace_back(score, document.text);
                }
            }
        }
        // Sorts by score from high to low. Equal scores are ordered by name from last to first, so
        // the ranking is the same from run to run.
        std::sort(scored.begin(), scored.end(), std::greater<>());
        std::vector<std::string> names;
        for (const auto& entry : scored) {
            names.push_back(entry.second);
        }
        return names;
    }

    static bool startsWith(const std::string& name, std::string_view prefix) {
        return name.starts_with(prefix);
    }

    ManualMainQueue main;
    fs::path folder;
    std::shared_ptr<NativeSemanticIndex> index;
    std::vector<Document> documents;
};

// No document contains the word "automobile", so the car sounds can only be found through their
// meaning.
TEST_P(NativeSemanticIndexWithSystemModels, automobileFindsTheCarSounds) {
    const auto result = search("automobile");
    ASSERT_TRUE(result.available);
    const auto names = ranked(result);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(startsWith(names.front(), "Car ")) << names.front();
    const auto cars =
        std::count_if(names.begin(), names.end(), [](const std::string& n) { return startsWith(n, "Car "); });
    EXPECT_GE(cars, 2) << "most of the car sounds are found";
    // With n car sounds in the result, the first n places must be car sounds, so nothing else may
    // rank between them.
    for (std::size_t i = 0; i < static_cast<std::size_t>(cars); ++i) {
        EXPECT_TRUE(startsWith(names[i], "Car ")) << "the car sounds come first: " << names[i];
    }
}

TEST_P(NativeSemanticIndexWithSystemModels, dogRanksThePuppyBarkAboveTheDoor) {
    const auto result = search("dog");
    const auto names = ranked(result);
    const auto puppy = std::find(names.begin(), names.end(), "Puppy Bark");
    ASSERT_NE(puppy, names.end()) << "the puppy bark is found";
    for (const char* door : {"Door Slam Wood", "Door Creak Open"}) {
        const auto found = std::find(names.begin(), names.end(), door);
        // A door may be missing from the result altogether. If it is there it must come later,
        // since `ranked` puts the best first.
        EXPECT_TRUE(found == names.end() || found > puppy) << door << " ranks above the puppy";
    }
}

// The idle release lets the models go, and the trained model's weights with them: nothing else in the
// process keeps them. The next search loads them again and answers as before.
TEST_P(NativeSemanticIndexWithSystemModels, theIdleReleaseFreesTheTrainedModelAndTheNextSearchLoadsItAgain) {
    const auto before = ranked(search("automobile"));
    ASSERT_FALSE(before.empty());
    // A weak pointer watches the model without keeping it alive. A shared pointer held here would
    // itself stop the release from freeing it.
    const std::weak_ptr<const TextEmbedding> held = englishSentenceEmbedding();
    ASSERT_FALSE(held.expired());
    main.advance(181);
    // The release is posted to the index's queue; a status call queued behind it sees it done.
    bool released = false;
    // One status call may still run ahead of the release, so the question is put again, up to a
    // hundred times. Asking neither loads the models nor starts the idle wait anew.
    for (int attempt = 0; attempt < 100 && !released; ++attempt) {
        Job<NativeSemanticIndex::Status> job = spawn(main, index->status());
        ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(60)));
        released = !job.result().initialized;
    }
    ASSERT_TRUE(released);
    if (GetParam()) {
        EXPECT_TRUE(held.expired()) << "the process kept the trained model after the idle release";
    }
    // The models were let go, so this search has to load them again, and it must give the same
    // names in the same order.
    EXPECT_EQ(ranked(search("automobile")), before);
}

TEST_P(NativeSemanticIndexWithSystemModels, aSpanishQueryFindsTheDogSoundsThroughTranslation) {
    if (translationAvailability("es", "en") != TranslationAvailability::installed) {
        GTEST_SKIP() << "the Spanish–English pair of the translator is not installed";
    }
    // The real translator, given time: it starts slowly on a busy machine, and this test is about its answer.
    NativeQueryTranslation::Backend backend;
    backend.translate = [](std::string text, std::string source, std::string target) {
        return translateText(std::move(text), std::move(source), std::move(target), std::chrono::seconds(60));
    };
    NativeQueryTranslation translator(std::move(backend));
    Job<NativeQueryTranslation::Outcome> job = spawn(main, translator.translate("perro ladrando"));
    // Waits longer than the 60 seconds the backend allows itself, so a slow translation ends
    // through the backend's own limit before this wait gives up.
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(90)));
    const auto outcome = job.result();
    ASSERT_EQ(outcome.kind, NativeQueryTranslation::Outcome::Kind::translated) << outcome.text;
    // The library model searches for the query followed by its English text.
    const auto names = ranked(search("perro ladrando " + outcome.text));
    // Either dog sound may come first, as the two models need not agree on which of them fits
    // better.
    ASSERT_FALSE(names.empty()) << outcome.text;
    EXPECT_TRUE(names.front() == "Puppy Bark" || names.front() == "Hound Growl Angry") << names.front();
}

// Runs each test of the suite once with false and once with true, and puts the model's name into
// the test name so that a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(SentenceModels, NativeSemanticIndexWithSystemModels, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "trained" : "wordNet"; });

} // namespace
} // namespace zav
