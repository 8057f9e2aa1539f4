#pragma once

#include "platform/Executor.h"
#include "platform/MainQueue.h"
#include "platform/Task.h"
#include "platform/TextEmbedding.h"
#include "search/SemanticSearchCache.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zav {

class SerialQueue;

// The text the sentence model embeds for a text: lower-cased, split at every character that is not a
// letter, mark or number, without the descriptor words ("short", "loud", …, which the trait search
// handles), joined with single blanks. Invalid UTF-8 bytes count as U+FFFD (a separator).
std::string semanticSentenceText(std::string_view text);

// The words of a text that feed the word part: lower-cased and split as above, longer than two
// characters, not stop words; in order, repeats kept.
std::vector<std::string> semanticWordPieces(std::string_view text);

// `values` scaled to unit length, in single precision; all zeros (same length) when the length is 0.
std::vector<float> unitFloatVector(const std::vector<double>& values);

// The selection of a search: the threshold is the larger of (best − 0.055) and the floor (0.44 with a
// word model, 0.34 without); the records at or above it, best first (equal scores by id), at most 100.
std::unordered_map<std::string, double>
selectSemanticScores(std::vector<std::pair<std::string, double>> records, bool wordModelLoaded);

// Finds the sounds whose descriptions mean something close to a query, on the machine: one vector per
// distinct document text (the unit sentence embedding followed by the unit sum of its word vectors),
// kept in half precision in memory and in the cache file, scored against the query by dot products.
//
// The models are looked up on the first search and released, with the vectors, after `idleRelease`
// without a search; another sentence model chosen meanwhile is looked up at the next search. All state lives on the index's own executor, which is re-entrant at the index's
// suspension points (a yield every 64 documents of the embedding pass). Create with `make`; the
// operations may be awaited from any task and run on the index's executor.
class NativeSemanticIndex : public std::enable_shared_from_this<NativeSemanticIndex> {
public:
    struct Document {
        std::string id;   // the sound's library id
        std::string text; // the text that stands for the sound
    };

    struct Result {
        bool available = false;                         // the sentence model exists
        std::unordered_map<std::string, double> scores; // document id to score, at most 100
    };

    using Cache = LegacySemanticCache;

    struct Models {
        std::shared_ptr<const TextEmbedding> sentence;
        std::shared_ptr<const TextEmbedding> word;
    };

    // What the index takes from its surroundings; every empty member means the system's own.
    struct Environment {
        // Looks the models up (either may be none). Default: the English sentence and word embeddings.
        std::function<Models()> loadModels;
        // Runs the index's work, one item at a time. Default: a serial queue of the index's own.
        Executor* executor = nullptr;
        // Runs the idle-release tasks. Default: the shared thread pool at utility priority.
        Executor* releaseExecutor = nullptr;
        // Returns free memory to the system after a release. Default: requestHeapTrim().
        std::function<void()> relieveMemoryPressure;
        // Logs the memory footprint with a message. Default: logMemoryFootprint.
        std::function<void(std::string_view)> logFootprint;
        // A number that changes when another sentence model is chosen; a search that finds another one
        // than at the loading drops the models and loads them again. Default: sentenceModelChoice().
        std::function<std::uint64_t()> modelChoice;
    };

    // The state as seen from the index's executor, for diagnostics and tests.
    struct Status {
        bool initialized = false;
        bool hasSentenceModel = false;
        bool hasWordModel = false;
        std::size_t vectorCount = 0;
        bool cacheDirty = false;
        int uses = 0;
    };

    // `clock` is the queue whose clock times the idle release (virtual under tests); it must outlive
    // the index's idle-release tasks. The library model passes "semantic-search-v2.bin" and
    // "semantic-search-v1.plist" next to its state file, and 180 s.
    static std::shared_ptr<NativeSemanticIndex>
    make(MainQueue& clock, std::optional<std::filesystem::path> cacheURL,
         std::optional<std::filesystem::path> legacyCacheURL,
         std::chrono::duration<double> idleRelease = defaultIdleRelease);
    static std::shared_ptr<NativeSemanticIndex> make(MainQueue& clock,
                                                     std::optional<std::filesystem::path> cacheURL,
                                                     std::optional<std::filesystem::path> legacyCacheURL,
                                                     std::chrono::duration<double> idleRelease,
                                                     Environment environment);

    ~NativeSemanticIndex();
    NativeSemanticIndex(const NativeSemanticIndex&) = delete;
    NativeSemanticIndex& operator=(const NativeSemanticIndex&) = delete;

    // Writes the cache file when a cache URL is set and a sentence model is loaded; write failures are
    // ignored (the vectors stay marked unsaved).
    Task<void> saveCache();

    // Releases the models and vectors (saving unsaved vectors first) when `token` still equals the use
    // counter, that is, when no search started or ended since the idle-release task was started.
    Task<void> releaseIfIdle(int token);

    // Scores `documents` against `query`. Throws only CancellationError (vectors embedded so far stay);
    // every other failure yields fewer or no scores. An empty query warms the index up.
    Task<Result> search(std::string query, std::vector<Document> documents);

    // The same over a list the caller keeps and hands in again unchanged: a repeated search over the
    // same list finds the documents' vectors without looking each one up by its text.
    using SharedDocuments = std::shared_ptr<const std::vector<Document>>;
    Task<Result> searchShared(std::string query, SharedDocuments documents);

    // The word part of `text` (empty without a word model; loads nothing).
    Task<std::vector<float>> wordVector(std::string text);

    Task<Status> status();

    static constexpr std::chrono::duration<double> defaultIdleRelease{180.0};

private:
    NativeSemanticIndex(MainQueue& clock, std::optional<std::filesystem::path> cacheURL,
                        std::optional<std::filesystem::path> legacyCacheURL,
                        std::chrono::duration<double> idleRelease, Environment environment);

    Task<Result> searchSteps(const std::string& query, const SharedDocuments& documents);
    void load();
    void saveCacheNow();
    void releaseIfIdleNow(int token);
    // Drops the loaded models and vectors when another sentence model was chosen since they were loaded.
    void unloadIfModelChosen();
    // Saves unsaved vectors and lets the models and their vectors go; the next use loads them again.
    void unloadModel();
    void finishUse();
    std::vector<float> wordPart(std::string_view text) const;

    MainQueue& clock_;
    Environment environment_;
    std::unique_ptr<SerialQueue> ownQueue_;
    Executor* executor_ = nullptr;

    std::shared_ptr<const TextEmbedding> embedding_;
    std::shared_ptr<const TextEmbedding> wordEmbedding_;
    bool initialized_ = false;
    std::uint64_t loadedChoice_ = 0; // the model choice when the models were loaded
    SemanticVectors vectors_;
    std::uint64_t vectorsGeneration_ = 0; // raised whenever vectors are dropped or replaced
    std::uint64_t vectorsAdded_ = 0;      // raised whenever a vector is added
    // Where the vectors of the last searched list were, while no vector was dropped since.
    struct ListMemo {
        SharedDocuments documents;
        std::vector<const SemanticVector*> stored; // per document; none when it has no vector
        std::uint64_t generation = 0;
        std::uint64_t added = 0;
        std::size_t distinct = 0; // distinct vectors among `stored`
    };
    ListMemo memo_;
    bool cacheDirty_ = false;
    std::optional<std::filesystem::path> cacheURL_;
    std::optional<std::filesystem::path> legacyCacheURL_;
    std::chrono::duration<double> idleRelease_;
    int uses_ = 0;
};

} // namespace zav
