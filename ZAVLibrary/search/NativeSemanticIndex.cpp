#include "search/NativeSemanticIndex.h"

#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/HeapTrim.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadPool.h"
#include "search/SearchText.h"
#include "search/SearchTextParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>
#include <system_error>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unordered_set>

namespace zav {
namespace {

// The measurable traits the trait search handles; they say nothing about what a sound is.
constexpr std::array<std::string_view, 16> kDescriptorWords = {
    "short", "long", "heavy",  "light", "large", "small", "big",     "soft",
    "quiet", "loud", "bright", "dark",  "tonal", "noisy", "instant", "sustained"};

// Words that carry no meaning for the word part: filler of typed queries, then the descriptors.
constexpr std::array<std::string_view, 29> kWordStopWords = {
    "the",  "and",     "for",    "with",   "from", "into",  "someone", "something", "sound",    "sounds",
    "find", "looking", "person", "short",  "long", "heavy", "light",   "large",     "small",    "big",
    "soft", "quiet",   "loud",   "bright", "dark", "tonal", "noisy",   "instant",   "sustained"};

constexpr std::size_t kMaximumScores = 100;
constexpr double kThresholdWindow = 0.055;
constexpr double kFloorWithWords = 0.44;
constexpr double kFloorWithoutWords = 0.34;
constexpr double kSentenceWeight = 0.6;
constexpr double kWordWeight = 0.4;
constexpr std::size_t kYieldInterval = 64;
constexpr std::size_t kShortestBatch = 4;

// The lower-cased text split at every character that is not part of a word; empty pieces dropped.
std::vector<std::string> lowerCasedPieces(std::string_view text) {
    // ICU counts in 32-bit lengths; no text of ours comes near that.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(
        text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    // Ill-formed bytes become U+FFFD, which is no word character.
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
    lower.toLower(icu::Locale::getRoot());
    std::vector<std::string> pieces;
    std::int32_t start = 0;
    std::int32_t index = 0;
    const std::int32_t end = lower.length();
    auto flush = [&](std::int32_t stop) {
        if (stop > start) {
            std::string piece;
            lower.tempSubStringBetween(start, stop).toUTF8String(piece);
            pieces.push_back(std::move(piece));
        }
    };
    while (index < end) {
        const UChar32 c = lower.char32At(index);
        const std::int32_t next = lower.moveIndex32(index, 1);
        if (!isWordCharacter(c)) {
            flush(index);
            start = next;
        }
        index = next;
    }
    flush(end);
    return pieces;
}

// The single-precision dot product of `count` query components with stored components, in eight
// running sums so the compiler can keep them in vector registers.
float dotWithHalves(const float* query, const HalfBits* stored, std::size_t count) {
    constexpr std::size_t lanes = 8;
    std::array<float, lanes> sums{};
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            sums[lane] += query[i + lane] * widenFiniteHalf(stored[i + lane]);
        }
    }
    float total = 0;
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        total += sums[lane];
    }
    for (; i < count; ++i) {
        total += query[i] * widenFiniteHalf(stored[i]);
    }
    return total;
}

// The model's vector of `text` when it has one of its full dimension with finite components.
std::optional<std::vector<double>> modelVector(const TextEmbedding& model, std::string_view text) {
    std::optional<std::vector<double>> vector;
    try {
        vector = model.vector(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!vector || vector->size() != model.dimension()) {
        return std::nullopt;
    }
    for (const double component : *vector) {
        if (!std::isfinite(component)) {
            return std::nullopt;
        }
    }
    return vector;
}

// The model's vectors of `texts`, with modelVector's checks on each; when the batch fails, text by text,
// so that a text the model cannot take costs only its own vector.
std::vector<std::optional<std::vector<double>>> modelVectors(const TextEmbedding& model,
                                                             const std::vector<std::string>& texts) {
    std::vector<std::optional<std::vector<double>>> vectors;
    try {
        vectors = model.vectors(texts);
    } catch (const std::exception&) {
        vectors.clear();
        for (const std::string& text : texts) {
            vectors.push_back(modelVector(model, text));
        }
    }
    vectors.resize(texts.size());
    for (std::optional<std::vector<double>>& vector : vectors) {
        if (vector && (vector->size() != model.dimension() ||
                       !std::all_of(vector->begin(), vector->end(), [](double c) { return std::isfinite(c); }))) {
            vector.reset();
        }
    }
    return vectors;
}

std::vector<float> wordPartOf(const TextEmbedding* model, std::string_view text) {
    if (model == nullptr) {
        return {};
    }
    const std::size_t dimension = model->dimension();
    std::vector<double> sum(dimension, 0.0);
    for (const std::string& piece : semanticWordPieces(text)) {
        std::optional<std::vector<double>> vector;
        try {
            vector = model->vector(piece);
        } catch (const std::exception&) {
            continue;
        }
        if (!vector) {
            continue;
        }
        const std::size_t count = std::min(dimension, vector->size());
        for (std::size_t i = 0; i < count; ++i) {
            if (std::isfinite((*vector)[i])) {
                sum[i] += (*vector)[i];
            }
        }
    }
    return unitFloatVector(sum);
}

} // namespace

std::string semanticSentenceText(std::string_view text) {
    std::string sentence;
    for (const std::string& piece : lowerCasedPieces(text)) {
        if (containsWord(kDescriptorWords, piece)) {
            continue;
        }
        if (!sentence.empty()) {
            sentence += ' ';
        }
        sentence += piece;
    }
    return sentence;
}

std::vector<std::string> semanticWordPieces(std::string_view text) {
    std::vector<std::string> kept;
    for (std::string& piece : lowerCasedPieces(text)) {
        if (searchCharacterCount(piece) > 2 && !containsWord(kWordStopWords, piece)) {
            kept.push_back(std::move(piece));
        }
    }
    return kept;
}

std::vector<float> unitFloatVector(const std::vector<double>& values) {
    double squares = 0;
    for (const double value : values) {
        squares += value * value;
    }
    const double root = std::sqrt(squares);
    std::vector<float> unit(values.size(), 0.0f);
    if (!(root > 0) || !std::isfinite(root)) {
        return unit;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        unit[i] = static_cast<float>(values[i] / root);
    }
    return unit;
}

namespace {

// selectSemanticScores over (document index, score) records, reading each id from the documents.
std::unordered_map<std::string, double>
selectScoresByIndex(std::vector<std::pair<std::size_t, double>> records,
                    const std::vector<NativeSemanticIndex::Document>& documents, double floor) {
    std::unordered_map<std::string, double> selected;
    if (records.empty()) {
        return selected;
    }
    double best = records.front().second;
    for (const auto& record : records) {
        best = std::max(best, record.second);
    }
    const double threshold = std::max(best - kThresholdWindow, floor);
    std::erase_if(records, [threshold](const auto& record) { return !(record.second >= threshold); });
    std::sort(records.begin(), records.end(), [&documents](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return documents[a.first].id < documents[b.first].id;
    });
    if (records.size() > kMaximumScores) {
        records.resize(kMaximumScores);
    }
    for (const auto& [index, score] : records) {
        selected.emplace(documents[index].id, score);
    }
    return selected;
}

} // namespace

std::unordered_map<std::string, double>
selectSemanticScores(std::vector<std::pair<std::string, double>> records, bool wordModelLoaded) {
    std::unordered_map<std::string, double> selected;
    if (records.empty()) {
        return selected;
    }
    double best = records.front().second;
    for (const auto& record : records) {
        best = std::max(best, record.second);
    }
    const double threshold =
        std::max(best - kThresholdWindow, wordModelLoaded ? kFloorWithWords : kFloorWithoutWords);
    std::erase_if(records, [threshold](const auto& record) { return !(record.second >= threshold); });
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return a.first < b.first;
    });
    if (records.size() > kMaximumScores) {
        records.resize(kMaximumScores);
    }
    for (auto& [id, score] : records) {
        selected.emplace(std::move(id), score);
    }
    return selected;
}

std::shared_ptr<NativeSemanticIndex>
NativeSemanticIndex::make(MainQueue& clock, std::optional<std::filesystem::path> cacheURL,
                          std::optional<std::filesystem::path> legacyCacheURL,
                          std::chrono::duration<double> idleRelease) {
    return make(clock, std::move(cacheURL), std::move(legacyCacheURL), idleRelease, Environment{});
}

std::shared_ptr<NativeSemanticIndex>
NativeSemanticIndex::make(MainQueue& clock, std::optional<std::filesystem::path> cacheURL,
                          std::optional<std::filesystem::path> legacyCacheURL,
                          std::chrono::duration<double> idleRelease, Environment environment) {
    return std::shared_ptr<NativeSemanticIndex>(new NativeSemanticIndex(
        clock, std::move(cacheURL), std::move(legacyCacheURL), idleRelease, std::move(environment)));
}

NativeSemanticIndex::NativeSemanticIndex(MainQueue& clock, std::optional<std::filesystem::path> cacheURL,
                                         std::optional<std::filesystem::path> legacyCacheURL,
                                         std::chrono::duration<double> idleRelease, Environment environment)
    : clock_(clock)
    , environment_(std::move(environment))
    , cacheURL_(std::move(cacheURL))
    , legacyCacheURL_(std::move(legacyCacheURL))
    , idleRelease_(idleRelease) {
    if (environment_.executor != nullptr) {
        executor_ = environment_.executor;
    } else {
        ownQueue_ = std::make_unique<SerialQueue>("com.zavlib.semantic-index");
        executor_ = ownQueue_.get();
    }
    if (environment_.releaseExecutor == nullptr) {
        environment_.releaseExecutor = &ThreadPool::shared().executor(TaskPriority::utility);
    }
    if (!environment_.loadModels) {
        environment_.loadModels = [] { return Models{englishSentenceEmbedding(), englishWordEmbedding()}; };
    }
    if (!environment_.relieveMemoryPressure) {
        environment_.relieveMemoryPressure = [] { requestHeapTrim(); };
    }
    if (!environment_.logFootprint) {
        environment_.logFootprint = [](std::string_view message) { logMemoryFootprint(message); };
    }
    if (!environment_.modelChoice) {
        environment_.modelChoice = [] { return sentenceModelChoice(); };
    }
}

NativeSemanticIndex::~NativeSemanticIndex() = default;

Task<void> NativeSemanticIndex::saveCache() {
    auto self = shared_from_this();
    co_await resumeOn(*executor_);
    saveCacheNow();
}

Task<void> NativeSemanticIndex::releaseIfIdle(int token) {
    auto self = shared_from_this();
    co_await resumeOn(*executor_);
    releaseIfIdleNow(token);
}

Task<std::vector<float>> NativeSemanticIndex::wordVector(std::string text) {
    auto self = shared_from_this();
    co_await resumeOn(*executor_);
    co_return wordPart(text);
}

Task<NativeSemanticIndex::Status> NativeSemanticIndex::status() {
    auto self = shared_from_this();
    co_await resumeOn(*executor_);
    co_return Status{initialized_,    embedding_ != nullptr, wordEmbedding_ != nullptr,
                     vectors_.size(), cacheDirty_,           uses_};
}

Task<NativeSemanticIndex::Result> NativeSemanticIndex::search(std::string query,
                                                              std::vector<Document> documents) {
    auto shared = std::make_shared<const std::vector<Document>>(std::move(documents));
    co_return co_await searchShared(std::move(query), std::move(shared));
}

Task<NativeSemanticIndex::Result> NativeSemanticIndex::searchShared(std::string query,
                                                                    SharedDocuments documents) {
    auto self = shared_from_this();
    co_await resumeOn(*executor_);
    ++uses_;
    std::optional<Result> result;
    std::exception_ptr failure;
    try {
        result = co_await searchSteps(query, documents);
    } catch (...) {
        failure = std::current_exception();
    }
    finishUse();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Anything but a cancellation costs the scores, never the search.
            result = Result{embedding_ != nullptr, {}};
        }
    }
    co_return std::move(*result);
}

Task<NativeSemanticIndex::Result> NativeSemanticIndex::searchSteps(const std::string& query,
                                                                   const SharedDocuments& list) {
    const std::vector<Document>& documents = *list;
    unloadIfModelChosen();
    if (!initialized_) {
        load();
    }
    if (!embedding_) {
        co_return Result{false, {}};
    }
    // Held for the whole search: a release cannot happen while a search runs, but the pointers stay
    // valid across the yields whatever happens.
    const std::shared_ptr<const TextEmbedding> sentenceModel = embedding_;
    const std::shared_ptr<const TextEmbedding> wordModel = wordEmbedding_;

    // The vector of every document, found once by its text. Map nodes stay where they are when others
    // are added, so the pointers hold across the yields and from one search of the same list to the
    // next, unless vectors were dropped meanwhile; then they are looked up again. Documents without a
    // vector are tried again every time.
    const bool remembered = memo_.documents == list && memo_.generation == vectorsGeneration_ &&
                            memo_.stored.size() == documents.size();
    std::vector<const SemanticVector*> stored;
    if (remembered) {
        stored = std::move(memo_.stored);
    } else {
        stored.assign(documents.size(), nullptr);
    }
    const std::size_t distinctBefore = memo_.distinct;
    const std::uint64_t addedBefore = remembered ? memo_.added : 0;
    memo_ = {};
    const std::uint64_t generation = vectorsGeneration_;
    // The documents in blocks that end after the 1st, 65th, 129th… document, each followed by a yield.
    // The new vectors of a block are made in batches side by side on the shared pool (a trained model
    // takes a millisecond or more per text) and stored in document order; a text repeated in a block is
    // embedded once.
    const std::stop_token embeddingStop = co_await currentStopToken();
    std::vector<std::size_t> missing;
    std::vector<std::optional<std::vector<float>>> made;
    for (std::size_t blockStart = 0; blockStart < documents.size();) {
        const std::size_t blockEnd =
            std::min(documents.size(), blockStart == 0 ? std::size_t{1} : blockStart + kYieldInterval);
        co_await checkCancellation();
        missing.clear();
        std::unordered_set<std::string_view> blockTexts;
        for (std::size_t k = blockStart; k < blockEnd; ++k) {
            if (stored[k] != nullptr) {
                continue;
            }
            if (const auto found = vectors_.find(documents[k].text); found != vectors_.end()) {
                stored[k] = &found->second;
            } else if (blockTexts.insert(documents[k].text).second) {
                missing.push_back(k);
            }
        }
        made.assign(missing.size(), std::nullopt);
        // The block's new texts in batches side by side, each batch's tokens through the model's layers
        // together: at least kShortestBatch texts to a batch, so that each batch streams the model's
        // weights for several texts, and up to two batches a thread, so that a thread held up by other
        // work on its core leaves the others something to take before the block ends.
        const std::size_t batches =
            std::max<std::size_t>(1, std::min(2 * ThreadPool::shared().parallelism(),
                                              (missing.size() + kShortestBatch - 1) / kShortestBatch));
        const std::size_t perBatch = (missing.size() + batches - 1) / std::max<std::size_t>(batches, 1);
        const auto embedBatch = [&](std::size_t batch) {
            if (embeddingStop.stop_requested()) {
                return;
            }
            const std::size_t first = batch * perBatch;
            const std::size_t last = std::min(missing.size(), first + perBatch);
            if (first >= last) {
                return;
            }
            std::vector<std::string> sentences;
            sentences.reserve(last - first);
            for (std::size_t slot = first; slot < last; ++slot) {
                sentences.push_back(semanticSentenceText(documents[missing[slot]].text));
            }
            const std::vector<std::optional<std::vector<double>>> vectors = modelVectors(*sentenceModel, sentences);
            for (std::size_t slot = first; slot < last; ++slot) {
                if (const std::optional<std::vector<double>>& sentence = vectors[slot - first]) {
                    std::vector<float> unit = unitFloatVector(*sentence);
                    const std::vector<float> words = wordPartOf(wordModel.get(), documents[missing[slot]].text);
                    unit.insert(unit.end(), words.begin(), words.end());
                    made[slot] = std::move(unit);
                }
            }
        };
        if (batches > 1) {
            ThreadPool::shared().parallelFor(batches, embedBatch, TaskPriority::utility);
        } else if (!missing.empty()) {
            embedBatch(0);
        }
        for (std::size_t slot = 0; slot < missing.size(); ++slot) {
            if (!made[slot]) {
                continue;
            }
            SemanticVector halves(made[slot]->size());
            std::transform(made[slot]->begin(), made[slot]->end(), halves.begin(), halfFromFloat);
            vectors_.insert_or_assign(documents[missing[slot]].text, std::move(halves));
            ++vectorsAdded_;
            cacheDirty_ = true;
        }
        // Repeats of a text within the block find the vector just made.
        for (std::size_t k = blockStart; k < blockEnd; ++k) {
            if (stored[k] == nullptr) {
                if (const auto found = vectors_.find(documents[k].text); found != vectors_.end()) {
                    stored[k] = &found->second;
                }
            }
        }
        blockStart = blockEnd;
        if ((blockEnd - 1) % kYieldInterval == 0) {
            co_await yieldNow();
            // A search that began meanwhile loaded another chosen model: this one's vectors would not fit.
            if (embedding_ != sentenceModel) {
                co_return co_await searchSteps(query, list);
            }
        }
    }
    co_await checkCancellation();
    if (generation != vectorsGeneration_) {
        for (std::size_t k = 0; k < documents.size(); ++k) {
            const auto found = vectors_.find(documents[k].text);
            stored[k] = found != vectors_.end() ? &found->second : nullptr;
        }
    }

    // Only vectors of the current documents' texts are kept. Every text with a vector has been found
    // above, so the map holds others exactly when it is larger than the number of distinct vectors found.
    std::size_t distinct = distinctBefore;
    if (!remembered || addedBefore != vectorsAdded_) {
        std::vector<const SemanticVector*> sorted;
        sorted.reserve(documents.size());
        for (const SemanticVector* vector : stored) {
            if (vector != nullptr) {
                sorted.push_back(vector);
            }
        }
        std::sort(sorted.begin(), sorted.end());
        distinct = static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
    }
    if (cacheDirty_) {
        if (vectors_.size() > distinct) {
            std::unordered_set<std::string_view> texts;
            texts.reserve(documents.size());
            for (const Document& document : documents) {
                texts.insert(document.text);
            }
            std::erase_if(vectors_, [&texts](const auto& entry) { return !texts.contains(entry.first); });
            ++vectorsGeneration_;
        }
        saveCacheNow();
    }
    memo_.documents = list;
    memo_.generation = vectorsGeneration_;
    memo_.added = vectorsAdded_;
    memo_.distinct = distinct;
    memo_.stored = stored;

    if (query.empty()) {
        co_return Result{true, {}};
    }
    const auto querySentence = modelVector(*sentenceModel, semanticSentenceText(query));
    if (!querySentence) {
        co_return Result{true, {}};
    }
    std::vector<float> queryVector = unitFloatVector(*querySentence);
    const std::vector<float> queryWords = wordPartOf(wordModel.get(), query);
    queryVector.insert(queryVector.end(), queryWords.begin(), queryWords.end());
    const std::size_t sentenceDimension = sentenceModel->dimension();

    // Scores by document index, in parallel chunks that each write only their own slots; ids are copied
    // only for the few selected.
    const std::stop_token stop = co_await currentStopToken();
    constexpr double kNoScore = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> scores(documents.size(), kNoScore);
    constexpr std::size_t kScoreChunk = 2048;
    const bool withWords = wordModel != nullptr;
    // The model's scores moved onto the scale of the floors and the window, the word part with them.
    const double lift = std::max(0.0, sentenceModel->scoreLift());
    ThreadPool::shared().parallelFor(
        (documents.size() + kScoreChunk - 1) / kScoreChunk, [&](std::size_t chunk) {
            if (stop.stop_requested()) {
                return;
            }
            const std::size_t end = std::min((chunk + 1) * kScoreChunk, documents.size());
            for (std::size_t k = chunk * kScoreChunk; k < end; ++k) {
                if (stored[k] == nullptr) {
                    continue;
                }
                const SemanticVector& vector = *stored[k];
                const std::size_t length = std::min(vector.size(), queryVector.size());
                const std::size_t split = std::min(length, sentenceDimension);
                const float sentenceSum = dotWithHalves(queryVector.data(), vector.data(), split);
                const float wordSum =
                    dotWithHalves(queryVector.data() + split, vector.data() + split, length - split);
                const double score = withWords ? kSentenceWeight * static_cast<double>(sentenceSum) +
                                                     kWordWeight * static_cast<double>(wordSum)
                                               : static_cast<double>(sentenceSum);
                scores[k] = (score + lift) / (1 + lift);
            }
        });
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    std::vector<std::pair<std::size_t, double>> records;
    for (std::size_t k = 0; k < documents.size(); ++k) {
        if (stored[k] != nullptr) {
            records.emplace_back(k, scores[k]);
        }
    }
    co_return Result{true, selectScoresByIndex(std::move(records), documents,
                                               withWords ? kFloorWithWords : kFloorWithoutWords)};
}

void NativeSemanticIndex::load() {
    // Read before the models: a choice made while they load is found by the next search.
    loadedChoice_ = environment_.modelChoice();
    Models models;
    try {
        models = environment_.loadModels();
    } catch (const std::exception&) {
        models = {};
    }
    embedding_ = std::move(models.sentence);
    wordEmbedding_ = std::move(models.word);
    initialized_ = true;
    if (embedding_) {
        const std::uint64_t dimension = static_cast<std::uint64_t>(embedding_->dimension()) +
                                        (wordEmbedding_ ? wordEmbedding_->dimension() : 0);
        const std::int64_t revision = embedding_->revision();
        const std::int64_t wordRevision = wordEmbedding_ ? wordEmbedding_->revision() : -1;
        if (dimension <= std::numeric_limits<std::uint32_t>::max()) {
            const auto fileDimension = static_cast<std::uint32_t>(dimension);
            std::optional<SemanticVectors> cached;
            if (cacheURL_) {
                cached = readSemanticCache(*cacheURL_, revision, wordRevision, fileDimension);
            }
            if (cached) {
                vectors_ = std::move(*cached);
                ++vectorsGeneration_;
            } else if (legacyCacheURL_) {
                if (auto converted =
                        readLegacySemanticCache(*legacyCacheURL_, revision, wordRevision, fileDimension)) {
                    vectors_ = std::move(*converted);
                    ++vectorsGeneration_;
                    cacheDirty_ = true;
                }
            }
        }
    }
    environment_.logFootprint("Smart search models loaded (" + std::to_string(vectors_.size()) +
                              " cached vectors)");
}

void NativeSemanticIndex::saveCacheNow() {
    if (!cacheURL_ || !embedding_) {
        return;
    }
    const std::uint64_t dimension = static_cast<std::uint64_t>(embedding_->dimension()) +
                                    (wordEmbedding_ ? wordEmbedding_->dimension() : 0);
    if (dimension > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    const std::vector<std::uint8_t> bytes = encodeSemanticCache(
        vectors_, embedding_->revision(), wordEmbedding_ ? wordEmbedding_->revision() : -1,
        static_cast<std::uint32_t>(dimension));
    std::error_code ignored;
    std::filesystem::create_directories(cacheURL_->parent_path(), ignored);
    try {
        writeFileAtomically(*cacheURL_,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            FileAccess::ownerOnly);
    } catch (const std::exception&) {
        return;
    }
    cacheDirty_ = false;
    if (legacyCacheURL_) {
        std::filesystem::remove(*legacyCacheURL_, ignored);
    }
}

void NativeSemanticIndex::releaseIfIdleNow(int token) {
    if (token != uses_ || !initialized_) {
        return;
    }
    unloadModel();
    environment_.relieveMemoryPressure();
    environment_.logFootprint("Smart search models released while idle");
}

void NativeSemanticIndex::unloadIfModelChosen() {
    if (!initialized_ || environment_.modelChoice() == loadedChoice_) {
        return;
    }
    // The old model's vectors are kept in its cache file; the new model's revision will not read them.
    unloadModel();
}

void NativeSemanticIndex::unloadModel() {
    if (cacheDirty_) {
        saveCacheNow();
    }
    cacheDirty_ = false;
    embedding_.reset();
    wordEmbedding_.reset();
    SemanticVectors().swap(vectors_);
    ++vectorsGeneration_;
    memo_ = {};
    initialized_ = false;
}

void NativeSemanticIndex::finishUse() {
    ++uses_;
    // A timer of the clock rather than a task asleep on it: a timer that never fires (the clock stops at
    // quit) is dropped with what it holds, where a sleeping task's frame would be left behind.
    const std::weak_ptr<NativeSemanticIndex> index = weak_from_this();
    Executor* releaser = environment_.releaseExecutor;
    const int token = uses_;
    (void)clock_.after(idleRelease_, [index, releaser, token] {
        releaser->execute([index, token] {
            if (const std::shared_ptr<NativeSemanticIndex> alive = index.lock()) {
                alive->executor_->execute([alive, token] { alive->releaseIfIdleNow(token); });
            }
        });
    });
}

std::vector<float> NativeSemanticIndex::wordPart(std::string_view text) const {
    return wordPartOf(wordEmbedding_.get(), text);
}

} // namespace zav
