#pragma once

#include "platform/CompiledModel.h"
#include "platform/MainQueue.h"
#include "platform/MappedFile.h"
#include "platform/Task.h"
#include "search/HalfPrecisionWindows.h"
#include "search/NativeAudioSearchFailure.h"
#include "search/SoundIDList.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace zav {

class AudioFileReader;
class SerialQueue;
class ThreadPool;

// The index behind search by sound. For every indexed sound it keeps up to three 512-value audio
// embeddings of the CLAP audio encoder; a typed description becomes a 512-value text embedding of the
// CLAP text encoder, and the two meet by a dot product.
//
// Threads: every operation is a task that hops onto the index's own serial executor; the state is
// touched only there. `holdIndexing` is the exception: it may be called from any thread.
// Lifetime: made by `create` and owned by shared pointers; running operations keep the index alive,
// the idle release holds it only weakly.
// Errors: `NativeAudioSearchFailure` with its three sentences; errors of the platform (model loading,
// prediction, file reading, writing the cache) are passed on unchanged; cancellation is
// `CancellationError`.
class NativeAudioSearch : public std::enable_shared_from_this<NativeAudioSearch> {
public:
    using Failure = NativeAudioSearchFailure;

    static constexpr std::size_t kDimensions = 512;
    static constexpr std::size_t kMaxWindows = 3;
    static constexpr std::size_t kWindowBytes = kDimensions * sizeof(float);
    static constexpr std::string_view kModelIdentity = "clap-8fa0f1c6-native1";
    static constexpr std::string_view kManifestRevision = "8fa0f1c6d0433df6e97c127f64b2a1d6c0dcda8a";
    static constexpr std::string_view kManifestFrontend = "transformers-4.46.3/rand_trunc/repeatpad/slaney";
    static constexpr std::size_t kQueryCacheLimit = 16;
    static constexpr std::size_t kTextLength = 77;
    static constexpr std::size_t kFeatureFrames = 1001;
    static constexpr std::size_t kFeatureBands = 64;

    // Indexing.
    static constexpr double kWindowSeconds = 10;
    static constexpr double kIndexRate = 48'000;
    static constexpr std::size_t kMaxWindowSamples = 480'000;
    static constexpr std::size_t kResampleCapacity = 480'001;
    static constexpr double kHoldWaitSeconds = 0.25;
    static constexpr std::size_t kCheckpointInterval = 128;

    // The cache file. Version 3: embeddings of the timbre model; version 4: of its gentler shaping and
    // shorter description part. A file of an earlier version (whose embeddings mean something else) is
    // not read, so the library is indexed anew.
    static constexpr std::uint32_t kCacheVersion = 4;
    static constexpr std::uintmax_t kLegacyCacheLimit = 255'999'999;

    // Queries.
    static constexpr std::size_t kFewestForStatistics = 8;
    static constexpr double kLowestFewScore = 0.18;
    static constexpr double kFewScoreFactor = 10;
    static constexpr double kStandingThreshold = 2.5;
    static constexpr std::size_t kStandingLimit = 100;
    static constexpr double kSmallestDeviation = 1e-6;
    static constexpr float kSimilarThreshold = 0.55f;
    static constexpr std::size_t kSimilarLimit = 60;
    // The z-scores a sound's answer is decided by: the standing threshold and the ranking's tiers. Over a
    // large index a search estimates every score from half-precision windows first; a sound whose
    // estimate lies near one of these is then scored exactly, so that no decision turns on an estimate.
    static constexpr std::array<double, 7> kDecisiveZ = {1, 2, kStandingThreshold, 4, 4.5, 5, 7.5};

    // One sound to index: the library item id (also the record key) and its file.
    struct Document {
        std::string id;
        std::filesystem::path url;
    };

    // Where a record's embeddings live: `count` windows of 512 floats in the mapped cache file from
    // byte `offset`, or a flat list in memory, 512 values per window.
    struct Vectors {
        struct Stored {
            std::uint64_t offset = 0;
            std::uint8_t count = 0;
            friend bool operator==(const Stored&, const Stored&) = default;
        };
        std::variant<Stored, std::vector<float>> value{std::in_place_index<1>};

        static Vectors stored(std::uint64_t offset, std::uint8_t count) { return {Stored{offset, count}}; }
        static Vectors memory(std::vector<float> values) { return {std::move(values)}; }
        bool isStored() const { return std::holds_alternative<Stored>(value); }
        friend bool operator==(const Vectors&, const Vectors&) = default;
    };

    // One indexed sound: the standardized path the embeddings were made from, its size in bytes (-1 when
    // unknown) and modification time in seconds since 1970 (0 when unknown), and the embeddings.
    struct Heard {
        std::string path;
        std::int64_t bytes = -1;
        double modified = 0;
        Vectors vectors;
        friend bool operator==(const Heard&, const Heard&) = default;
    };

    // Kept in key order, the order the cache file is written in.
    using Records = std::map<std::string, Heard>;

    class KeyPositions;

    // Record keys by position, with the position of each key: made once for one state of the records and
    // shared read-only by every answer given from that state. The keys are a sorted list in segments by
    // first byte, so that the table of records one key apart shares every segment but one.
    class KeyTable : public std::enable_shared_from_this<KeyTable> {
    public:
        // The keys of `keys` at their places in its order (null: none).
        explicit KeyTable(std::shared_ptr<const SoundIDList> keys);
        KeyTable(const KeyTable&) = delete;
        KeyTable& operator=(const KeyTable&) = delete;

        std::size_t size() const { return keys_->size(); }
        std::string_view key(std::size_t position) const;
        std::optional<std::size_t> position(std::string_view key) const;
        const std::shared_ptr<const SoundIDList>& keys() const { return keys_; }
        // This table with `key` added or removed: one segment is made anew, and the positions this
        // table remembers for a list that still lives are moved along rather than looked up again.
        std::shared_ptr<const KeyTable> adding(std::string_view key) const;
        std::shared_ptr<const KeyTable> removing(std::string_view key) const;

        // The id of element `i` of a list whose elements start at `first`.
        using IDAt = std::string_view (*)(const void* first, std::size_t i);
        // Where each element of a caller's list lies in this table (see `KeyPositions`): made on the first
        // call for a list and remembered while that list lives (one list at a time); safe from any thread.
        // The lookups run in parallel chunks on `pool` (none: here).
        std::shared_ptr<const KeyPositions> positionsOf(const std::shared_ptr<const void>& list,
                                                        const void* first, std::size_t stride,
                                                        std::size_t count, IDAt idAt, ThreadPool* pool) const;

    private:
        std::shared_ptr<const SoundIDList> keys_;
        std::vector<std::size_t> starts_; // the position of each segment's first key
        // The positions made for the last list, without a hold on this table (no cycle).
        struct ListPositions {
            std::weak_ptr<const void> list;
            std::uintptr_t first = 0;
            std::size_t stride = 1;
            IDAt idAt = nullptr;
            std::vector<std::uint32_t> positions;
        };
        // Remembers `before`'s positions for its list, moved for `key` added to it (or removed), when the
        // list still lives.
        void movePositions(const KeyTable& before, std::string_view key, bool added) const;
        friend class KeyPositions;
        mutable std::mutex listMutex_;
        mutable std::shared_ptr<const ListPositions> listPositions_;
    };

    // The positions in one key table of the elements of a caller's list (its own order, for instance the
    // search entries), so that the caller reads an answer by position instead of hashing an id per
    // sound. Holds the table, and the list only weakly: an element is recognised by its address while
    // the list lives. The list must not change while it lives.
    class KeyPositions {
    public:
        static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

        KeyPositions(std::shared_ptr<const KeyTable> keys,
                     std::shared_ptr<const KeyTable::ListPositions> list)
            : keys_(std::move(keys))
            , list_(std::move(list)) {}

        const KeyTable& keys() const { return *keys_; }
        // The key table position of each element; `kAbsent` where the table has no such key. Shared by
        // every reader of the same list and table.
        const std::vector<std::uint32_t>& positions() const { return list_->positions; }
        std::uint32_t position(std::size_t index) const { return list_->positions[index]; }
        // The index of `element` in the list, none when it is not one of the list's elements or the
        // list is gone.
        std::optional<std::size_t> indexOf(const void* element) const;
        // The same for an element of a known type: the division by its size is a constant one.
        template <class Element>
        std::optional<std::size_t> indexOfElement(const Element* element) const {
            if (list_->stride != sizeof(Element)) {
                return indexOf(element);
            }
            const auto address = reinterpret_cast<std::uintptr_t>(element);
            if (address < list_->first) {
                return std::nullopt;
            }
            const std::uintptr_t offset = address - list_->first;
            if (offset % sizeof(Element) != 0 || offset / sizeof(Element) >= list_->positions.size() ||
                list_->list.expired()) {
                return std::nullopt;
            }
            return offset / sizeof(Element);
        }

    private:
        std::shared_ptr<const KeyTable> keys_;
        std::shared_ptr<const KeyTable::ListPositions> list_;
    };

    // A value for some of the sounds, read by id. A whole library's answer is dense: the z-scores of
    // the scores at the positions of a shared key table, for the positions in a scope, so that making it
    // copies no key and writes no value. A few values (or values set by hand) are kept by id.
    class ScoreTable {
    public:
        ScoreTable() = default;
        // The value at position i is `(scores[i] − mean) / deviation` when bit i of `scope` is set, none
        // otherwise.
        ScoreTable(std::shared_ptr<const KeyTable> keys, std::vector<float> scores,
                   std::vector<std::uint64_t> scope, double mean, double deviation);

        std::optional<double> valueOf(std::string_view id) const;
        // The value at a position of `keyTable()`; none for `KeyPositions::kAbsent` or no value.
        std::optional<double> valueAt(std::uint32_t position) const {
            if (!values_ || position >= values_->scores.size() ||
                ((values_->scope[position / 64] >> (position % 64)) & 1u) == 0) {
                return std::nullopt;
            }
            return (static_cast<double>(values_->scores[position]) - values_->mean) / values_->deviation;
        }
        // The key table a dense table is read through; null for a table by id.
        const KeyTable* keyTable() const { return keys_.get(); }
        bool contains(std::string_view id) const { return valueOf(id).has_value(); }
        // Throws `std::out_of_range` when the sound has no value.
        double at(std::string_view id) const;
        std::size_t size() const;
        bool empty() const { return size() == 0; }
        // Sets one value; a dense table becomes a table by id first.
        double& operator[](const std::string& id);
        void insert_or_assign(const std::string& id, double value) { (*this)[id] = value; }
        // Every value by id (copies every key).
        std::unordered_map<std::string, double> toMap() const;

    private:
        // Hashes a view as its string, so that a lookup by view copies nothing.
        struct IDHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
        };

        struct Standardized {
            std::vector<float> scores;
            std::vector<std::uint64_t> scope;
            double mean = 0;
            double deviation = 1;
        };
        std::shared_ptr<const KeyTable> keys_;
        std::shared_ptr<const Standardized> values_; // shared by copies: never changed once made
        std::size_t count_ = 0;
        std::unordered_map<std::string, double, IDHash, std::equal_to<>> byID_;
    };

    // The result of a search by description: the sounds that stand out with their value, and every
    // scored sound with its z-score.
    struct Assessment {
        std::unordered_map<std::string, double> standing;
        ScoreTable z;

        // Where the elements of the list this answer is read for lie in `z`'s key table, when the reader
        // bound one with `readFor`; none: read by id.
        std::shared_ptr<const KeyPositions> positions;

        // The sound's z-score, none when it was not scored.
        std::optional<double> zOf(std::string_view id) const { return z.valueOf(id); }
        // The z-score of an element of a list (anything with `id()`): one array read when the answer was
        // bound to that list, else by its id. The same value either way.
        template <class Element>
        requires requires(const Element& element) { std::string_view(element.id()); }
        std::optional<double> zOf(const Element& element) const {
            if (positions && &positions->keys() == z.keyTable()) {
                if (const auto index = positions->indexOfElement(&element)) {
                    return z.valueAt(positions->position(*index));
                }
            }
            return z.valueOf(element.id());
        }
        // Binds the answer to `list` (made once per list and key table, kept by the key table, so that
        // every answer from the same records reuses it). A table by id binds nothing.
        template <class Element>
        void readFor(const std::shared_ptr<const std::vector<Element>>& list, ThreadPool* pool = nullptr) {
            positions.reset();
            if (!list || z.keyTable() == nullptr) {
                return;
            }
            const std::vector<Element>& elements = *list;
            positions = z.keyTable()->positionsOf(
                list, elements.data(), sizeof(Element), elements.size(),
                [](const void* first, std::size_t i) {
                    return std::string_view(static_cast<const Element*>(first)[i].id());
                },
                pool);
        }
    };

    // The ids a query may return, built once by the caller (for one revision of the library) and shared
    // read-only, never changed after: a sorted list, which the index walks beside its own sorted keys,
    // and keeps the scope's bits of between queries given the same list, so that no query hashes an id.
    class SharedScope {
    public:
        explicit SharedScope(std::shared_ptr<const SoundIDList> ids)
            : ids_(std::move(ids)) {}
        // A new scope of `ids`; keep the scope for the queries after.
        static SharedScope of(const std::unordered_set<std::string>& ids) {
            return SharedScope(SoundIDList::of(std::vector<std::string>(ids.begin(), ids.end())));
        }
        const std::shared_ptr<const SoundIDList>& ids() const { return ids_; }
        bool empty() const { return !ids_ || ids_->empty(); }

    private:
        std::shared_ptr<const SoundIDList> ids_;
    };

    using ScoredKey = std::pair<std::string, double>;

    // The cache file mapped into memory; `stored` vectors point into it, and it stays mapped until the
    // last owner lets go.
    using Mapping = MappedFile;

    // ---- The models -------------------------------------------------------------------------------

    // 77 token ids and 77 mask values of one text.
    struct TextEncoding {
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> mask;
    };
    // A loaded model: named inputs to named outputs. Throws the runtime's error.
    using Predictor = std::function<ModelFeatures(const ModelFeatures&)>;
    using Tokenizer = std::function<TextEncoding(const std::string&)>;
    // 48 kHz mono samples to 1,001 frames of 64 log-mel values, frame after frame. Throws `unreadable`
    // for empty or non-finite samples and `CancellationError` when `stop` is requested.
    using Frontend = std::function<std::vector<float>(std::span<const float>, std::stop_token)>;

    // How the pieces are made from the checked model folder; each throws when it cannot be made.
    struct Loaders {
        std::function<Predictor(const std::filesystem::path& compiledModel)> loadModel;
        std::function<Tokenizer(const std::filesystem::path& modelFolder)> loadTokenizer;
        std::function<Frontend(const std::filesystem::path& melFilterFile)> loadFrontend;
        // The same for a CLAP pair in the model hub's layout: each from the pair's folder.
        std::function<Predictor(const std::filesystem::path& hubFolder)> loadHubAudioModel;
        std::function<Predictor(const std::filesystem::path& hubFolder)> loadHubTextModel;
        std::function<Frontend(const std::filesystem::path& hubFolder)> loadHubFrontend;

        // The shipped runtime, tokenizer and front end.
        static Loaders shipped();
    };

    struct Configuration {
        // The legacy cache file; the current one lies beside it with the extension "bin".
        std::filesystem::path cacheURL;
        // The model folder: the shipped one (its manifest and compiled models) or a CLAP pair in the
        // model hub's layout (ClapHubFolder).
        std::optional<std::filesystem::path> directory;
        // The model the cache's embeddings belong to, so that another model's cache is not read; empty:
        // the directory's own (audioSearchModelIdentity).
        std::string modelIdentity;
        std::chrono::duration<double> idleRelease{180};
        // The clock of holds and of the idle release, and where the idle release waits. Required.
        MainQueue* clock = nullptr;
        // The index's executor; none: a serial queue of its own.
        Executor* executor = nullptr;
        // Where scoring runs in parallel; none: the shared pool.
        ThreadPool* pool = nullptr;
        // From this many records on, a search estimates from half-precision windows first and scores
        // exactly only the sounds an estimate cannot decide; fewer: every sound exactly.
        std::size_t estimateFrom = 4096;
        // That copy is made ahead, never inside a query: this many records per turn of the executor, so
        // that a query waits for one turn at most.
        std::size_t halfWindowsSlice = 4096;
        // Empty functions are taken from `Loaders::shipped()`.
        Loaders loaders;
    };

    static std::shared_ptr<NativeAudioSearch> create(Configuration configuration);
    ~NativeAudioSearch();
    NativeAudioSearch(const NativeAudioSearch&) = delete;
    NativeAudioSearch& operator=(const NativeAudioSearch&) = delete;

    // The shipped model folder "AudioSearch" among the resources; none when there is no resource folder.
    static std::optional<std::filesystem::path> modelResourceDirectory();

    // The current cache file for a legacy cache URL: the same name with the extension "bin".
    static std::filesystem::path binaryCacheURL(const std::filesystem::path& legacyURL);

    // The model folder and the identity of its embeddings, as fixed at creation. Any thread.
    const std::optional<std::filesystem::path>& directory() const { return configuration_.directory; }
    const std::string& modelIdentity() const { return configuration_.modelIdentity; }

    // ---- Operations (on the index's executor) -------------------------------------------------------

    // Indexing waits while now is before `seconds` from now; never moves the moment earlier. Any thread.
    void holdIndexing(double seconds);
    MainQueue::Clock::time_point holdUntil() const;

    // Restores the cache and loads the text model and the tokenizer when absent. Never fails.
    Task<void> prepareTextModel();
    // The checked model folder; fails with `unavailable`.
    Task<std::filesystem::path> modelDirectory();
    // Loads the audio model and the front end when absent.
    Task<void> loadAudioModel();
    // The normalized 512-value embedding of a text (from the query cache when it holds the text).
    Task<std::vector<float>> textEmbedding(std::string text);
    // The normalized 512-value embedding of one window of 48 kHz mono samples.
    Task<std::vector<float>> audioEmbedding(std::vector<float> samples);

    // Reads the cache once per index; never fails.
    Task<void> restoreCache();
    // Writes every record to the cache file and maps it back; fails with the writing error.
    Task<void> saveCache();

    struct IndexProgress {
        int done = 0;
        int total = 0;
        int ready = 0;
        int failed = 0;
        friend bool operator==(const IndexProgress&, const IndexProgress&) = default;
    };
    // Awaited after every document.
    using ProgressHandler = std::function<Task<void>(IndexProgress)>;

    // Indexes the whole library (`documents` is all of it: other records are dropped). Per-file problems
    // count as failed; the run ends with cancellation, `unavailable`, `invalidModel` or a checkpoint's
    // writing error, after saving what was done.
    Task<void> indexDocuments(std::vector<Document> documents, ProgressHandler progress);
    // Indexes one sound now unless its record is current.
    Task<void> indexDocument(Document document);
    // The ids among `documents` whose records are current.
    Task<std::set<std::string>> currentDocumentIDs(std::vector<Document> documents);

    // The first window of every sound the index holds, as it was when made, to be read from any thread:
    // the sound classes of the same pair start from the embedding of a sound's first ten seconds, which
    // is this window, so that tagging an indexed sound runs no audio tower again. It keeps the mapped
    // cache file its windows lie in.
    class FirstWindows {
    public:
        // The embedding of `file`'s first window when the index held the file and the file is unchanged
        // since (its path, size and modification time); none otherwise.
        std::optional<std::vector<float>> of(const std::filesystem::path& file) const;
        // The model that made the embeddings.
        const std::string& modelIdentity() const { return modelIdentity_; }
        std::size_t size() const { return byPath_.size(); }

    private:
        friend class NativeAudioSearch;
        struct Entry {
            std::int64_t bytes = -1;
            double modified = 0;
            Vectors first; // the first window only
        };
        std::string modelIdentity_;
        std::shared_ptr<const Mapping> mapping_;
        std::unordered_map<std::string, Entry> byPath_;
    };
    Task<std::shared_ptr<const FirstWindows>> firstWindows();

    // The sounds of `within` scored against a description: those that stand out, and every z-score.
    Task<Assessment> search(std::string query, SharedScope within);
    // Each record's z-score for each prompt, in prompt order.
    Task<std::unordered_map<std::string, std::vector<float>>> searchBatch(std::vector<std::string> prompts);
    // The same for the records of `within` only, each prompt's scores standardised over those records
    // alone: records of sounds outside it (gone from the library, of another folder) change nothing.
    Task<std::unordered_map<std::string, std::vector<float>>> searchBatch(std::vector<std::string> prompts,
                                                                          SharedScope within);
    // The sounds of `within` that sound like the one under `key`, best first.
    Task<std::vector<ScoredKey>> similarSounds(std::string key, SharedScope within);

    // What the index holds now, for diagnostics and tests.
    struct Status {
        bool restored = false;
        bool mapped = false;
        bool textModelLoaded = false;
        bool tokenizerLoaded = false;
        bool audioModelLoaded = false;
        bool frontendLoaded = false;
        // The bytes of the half-precision copy searches estimate from (0: none made).
        std::size_t estimateBytes = 0;
        std::vector<std::string> queryTexts; // oldest first
        std::int64_t uses = 0;
    };
    // The state as it is; reads nothing.
    Task<Status> status();
    // The records, restoring the cache first.
    Task<Records> records();
    // The windows of the record under `key` (none when there is no such record).
    Task<std::vector<std::vector<float>>> windowsOf(std::string key);

    // ---- Pure pieces --------------------------------------------------------------------------------

    // Whether `folder` holds a CLAP pair in the model hub's layout rather than the shipped models.
    static bool isHubFolder(const std::filesystem::path& folder);
    // The model folder check: the folder, its manifest's three values and both compiled models; or a
    // CLAP pair in the model hub's layout whose files are all there (ClapHubFolder::read) and that was
    // not found not to load (clapPairFailed).
    static std::filesystem::path checkModelFolder(const std::optional<std::filesystem::path>& directory);

    // The 512 values of a model's "embedding" output, normalized; `invalidModel` when it is missing,
    // not 512 long or not finite. An all-zero vector comes back unchanged.
    static std::vector<float> readEmbedding(const ModelFeatures& output);

    // `identity` names the model the embeddings were made by (the shipped one's unless told).
    static std::vector<std::uint8_t> encodeCache(const Records& records, const Mapping* mapping,
                                                 std::string_view identity = kModelIdentity);
    // Every record `stored`; none when the bytes are not acceptable as a whole or name another model.
    static std::optional<Records> decodeCache(std::span<const std::uint8_t> bytes,
                                              std::string_view identity = kModelIdentity);
    // The records of a legacy property-list cache that pass the window tests; none when the file is
    // absent, too large, unreadable or of another model.
    static std::optional<Records> readLegacyCache(const std::filesystem::path& file);
    static std::vector<std::vector<float>> windows(const Vectors& vectors, const Mapping* mapping);

    // A record is current when its path, size and modification time match the file now.
    static bool isRecordCurrent(const Heard& record, const std::filesystem::path& url);
    // The windows of a playable file as 48 kHz mono samples: at the start, middle and end, ten seconds
    // each, read by seeking.
    static std::vector<std::vector<float>> decodeWindows(const std::filesystem::path& url,
                                                         std::stop_token stop = {});
    static std::vector<std::vector<float>> decodeWindows(AudioFileReader& file, std::stop_token stop = {});
    static std::vector<float> readWindow(AudioFileReader& file, std::int64_t start, std::int64_t frames,
                                         std::stop_token stop = {});

    // The dot product of two 512-value vectors.
    static float dot(const float* a, const float* b);
    // The best window's dot product with `query`; -1 without windows.
    static float bestScore(std::span<const float> query, const Vectors& vectors, const Mapping* mapping);
    // The best score of each entry for `query`, computed in parallel chunks on `pool`. Throws
    // `CancellationError` when `stop` is requested.
    struct Candidate {
        const float* windows = nullptr; // count × 512 floats, window after window
        std::size_t count = 0;
    };
    static std::vector<float> bestScores(std::span<const float> query, std::span<const Candidate> candidates,
                                         ThreadPool& pool, std::stop_token stop = {});

    static void sortByScoreThenKey(std::vector<ScoredKey>& list);
    static std::unordered_map<std::string, double> assess(const std::vector<ScoredKey>& scores,
                                                          std::optional<std::size_t> limit, double threshold);

private:
    explicit NativeAudioSearch(Configuration configuration);

    Executor& executor() { return *executor_; }

    // The steps, run on the executor.
    void restoreCacheNow();
    void saveCacheNow();
    void loadAudioModelNow();
    void loadTextModelNow();
    Predictor loadTextPredictor(const std::filesystem::path& folder) const;
    std::vector<float> textEmbeddingNow(const std::string& text);
    std::vector<float> audioEmbeddingNow(std::span<const float> samples, std::stop_token stop);
    // The audio model's embedding of one window's front-end features.
    std::vector<float> audioEmbeddingOfFeatures(std::vector<float> features);
    Task<void> embedDocument(Document document);
    // Keeps the record of `document` made from the embeddings of its windows, unless the file has changed
    // since its attributes were read.
    void storeRecord(const Document& document, std::int64_t bytes, double modified, std::vector<float> values);
    Task<void> runIndex(std::vector<Document> documents, ProgressHandler progress);
    void dropAudioModel();
    void beginUse();
    void endUse();
    void releaseIdleModels(std::int64_t value);
    Candidate candidate(const Heard& record) const;
    // The records as a flat list for scoring, in key order: made when absent, and kept in step with the
    // records by `recordStored` and `recordErasing`.
    const std::vector<std::pair<const std::string*, const Heard*>>& flatRecords();
    // One bit per flat record: set when `within` holds its key. Read from the key table's segments beside
    // the scope's (a segment held whole is compared, not walked). Kept for the last shared set, in step
    // with the flat records.
    const std::vector<std::uint64_t>& scopeOf(const SharedScope& within);
    // The flat records' keys, made once and then kept in step with them.
    const std::shared_ptr<const KeyTable>& keyTable();
    // Each flat record's vectors, made once and then kept in step with them.
    const std::vector<Candidate>& flatCandidates();
    // The flat records' windows in half precision when they are made; none while they are not, and
    // then they are made ahead (see `makeHalfWindowsAhead`), so that the caller scores exactly.
    const HalfPrecisionWindows* readyHalfWindows();
    // Starts making the copy unless it is made or being made: one slice per turn of the executor,
    // between the queries. Dropped unfinished when the records change or at the idle release.
    void makeHalfWindowsAhead();
    void postHalfWindowsSlice(std::uint64_t making);
    void makeHalfWindowsSlice(std::uint64_t making);
    // How many scores of one chunk of the flat records lie in the scope, and their sum.
    struct ChunkTotal {
        std::size_t count = 0;
        double sum = 0;
    };
    // The best pair of windows of each record in `scope` against the query windows, by flat position;
    // -1 elsewhere. With `totals`, also each chunk's count and sum of scores in the scope. Throws
    // `CancellationError` when `stop` is requested.
    std::vector<float> scoreScope(std::span<const float* const> queries,
                                  const std::vector<std::uint64_t>& scope, std::stop_token stop,
                                  std::vector<ChunkTotal>* totals = nullptr);
    // A search's first pass over a large index: every sound of `scope` estimated from `halves` (scored
    // exactly when it has no bound), with the estimates' count, mean and deviation, and the hundredth
    // best of their lower bounds.
    struct Estimates {
        std::vector<float> scores;
        std::size_t count = 0;
        double mean = 0;
        double deviation = 0;
        double hundredth = 0;
    };
    Estimates estimateScope(const float* query, const std::vector<std::uint64_t>& scope,
                            const HalfPrecisionWindows& halves, std::stop_token stop);
    // A search's scores summed up: the count, mean and deviation of those in the scope, and the best
    // `kStandingLimit` of those that may stand out (scored exactly), best first by score, then key.
    struct Spread {
        std::size_t count = 0;
        double mean = 0;
        double deviation = 0;
        std::vector<std::pair<float, std::size_t>> best;
    };
    // The second pass: scores exactly, in place, the sounds whose estimate could decide otherwise than
    // their exact score (see `kDecisiveZ`), and sums up the scores as they are then.
    Spread scoreUndecided(const float* query, const std::vector<std::uint64_t>& scope,
                          const HalfPrecisionWindows& halves, std::vector<float>& scores,
                          const Estimates& estimates, std::stop_token stop);
    // The same for scores all exact, with each chunk's count and sum from `scoreScope`.
    Spread spreadOfExact(const std::vector<float>& scores, const std::vector<std::uint64_t>& scope,
                         const std::vector<ChunkTotal>& totals);
    // Drops everything made from the records, the half-precision copy made or being made with it.
    void recordsChanged() {
        flat_.reset();
        candidates_.reset();
        scopeBits_.reset();
        keyTable_.reset();
        dropHalfWindows();
    }
    // After all records were replaced (the cache read or written back): everything made from them is made
    // again at once, in this turn rather than in the next query's; with `sameKeys` (the keys are those of
    // the records replaced), the key table and the scope's bits are kept.
    void recordsReplaced(bool sameKeys = false);
    // After `stored` was stored anew (`inserted`: under a key the records did not hold): what was made
    // from the records follows it in place, the half-precision copy aside.
    void recordStored(Records::const_iterator stored, bool inserted);
    // Before `erased` is erased from the records: the same.
    void recordErasing(Records::const_iterator erased);
    // The place of the record under `key` among the flat records (made).
    std::size_t flatPosition(std::string_view key) const;
    void dropHalfWindows() {
        halves_.reset();
        making_ = 0;
        partial_.reset();
    }

    // Counts a query's start, and its end with the idle release armed, on every way out.
    struct UseScope;

    Configuration configuration_;
    std::unique_ptr<SerialQueue> ownQueue_;
    Executor* executor_ = nullptr;
    ThreadPool* pool_ = nullptr;
    MainQueue* clock_ = nullptr;

    std::optional<Predictor> audioModel_;
    std::optional<Predictor> textModel_;
    std::optional<Tokenizer> tokenizer_;
    std::optional<Frontend> frontend_;
    bool restored_ = false;
    Records records_;
    std::shared_ptr<const Mapping> mapping_;
    std::vector<std::pair<std::string, std::vector<float>>> queryCache_;
    std::int64_t uses_ = 0;
    std::atomic<MainQueue::Clock::rep> holdUntil_;
    std::optional<std::vector<std::pair<const std::string*, const Heard*>>> flat_;
    std::optional<std::vector<Candidate>> candidates_;
    // The bits of the last scope. `ids` tells whether a later scope is the same set, and whether it holds
    // a record added since (a shared list never changes, so it is read only while it lives).
    struct ScopeBits {
        std::weak_ptr<const SoundIDList> ids;
        std::vector<std::uint64_t> bits;
    };
    std::optional<ScopeBits> scopeBits_;
    std::shared_ptr<const KeyTable> keyTable_;
    std::shared_ptr<const HalfPrecisionWindows> halves_;
    // The copy being made for the records as they are (laid out on its first turn). `making_` numbers
    // it, 0 while none is, so that a turn posted for a making dropped since does nothing.
    std::uint64_t making_ = 0;
    std::uint64_t makings_ = 0;
    std::optional<HalfPrecisionWindows::Making> partial_;
};

} // namespace zav
