/*
 * Sets up the index, checks and loads its models, turns texts and audio into unit-length
 * embeddings, and frees the text side once it is idle. The tasks take a shared hold on the index,
 * hop onto its executor and then work on state that has no lock, so the plain `...Now` steps must
 * run there too. Loading starts with the folder check, and the folder's layout then picks the
 * loaders. `beginUse` and `endUse` bracket a query, and their counter tells a late release that
 * newer work has begun.
 */
#include "search/NativeAudioSearch.h"

#include "platform/AtomicFile.h"
#include "platform/HeapTrim.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadPool.h"
#include "search/AudioSearchModelFolder.h"
#include "search/ClapHubFolder.h"
#include "search/HalfPrecisionWindows.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zav {

namespace {

using Kind = NativeAudioSearchFailure::Kind;

[[noreturn]] void fail(Kind kind) {
    throw NativeAudioSearchFailure(kind);
}

} // namespace

// ---- Creation ---------------------------------------------------------------------------------------

NativeAudioSearch::NativeAudioSearch(Configuration configuration)
    : configuration_(std::move(configuration))
    , holdUntil_(MainQueue::Clock::time_point::min().time_since_epoch().count()) {
    if (configuration_.clock == nullptr) {
        throw std::invalid_argument("The audio search index needs a clock.");
    }
    clock_ = configuration_.clock;
    // A given executor is only borrowed and must outlive the index; without one, the index owns a
    // serial queue and points at it.
    if (configuration_.executor != nullptr) {
        executor_ = configuration_.executor;
    } else {
        ownQueue_ = std::make_unique<SerialQueue>("com.zavlib.audio-search");
        executor_ = ownQueue_.get();
    }
    pool_ = configuration_.pool != nullptr ? configuration_.pool : &ThreadPool::shared();
    // Settled here, before the index is shared, because `modelIdentity()` hands out a reference on
    // any thread without going through the executor.
    if (configuration_.modelIdentity.empty()) {
        configuration_.modelIdentity = audioSearchModelIdentity(configuration_.directory);
    }
    Loaders& loaders = configuration_.loaders;
    // The shipped set is made only when at least one function is empty, and it fills just the
    // gaps, so a caller can replace a single loader and keep the rest.
    if (!loaders.loadModel || !loaders.loadTokenizer || !loaders.loadFrontend || !loaders.loadHubAudioModel ||
        !loaders.loadHubTextModel || !loaders.loadHubFrontend) {
        Loaders shipped = Loaders::shipped();
        if (!loaders.loadModel) {
            loaders.loadModel = std::move(shipped.loadModel);
        }
        if (!loaders.loadTokenizer) {
            loaders.loadTokenizer = std::move(shipped.loadTokenizer);
        }
        if (!loaders.loadFrontend) {
            loaders.loadFrontend = std::move(shipped.loadFrontend);
        }
        if (!loaders.loadHubAudioModel) {
            loaders.loadHubAudioModel = std::move(shipped.loadHubAudioModel);
        }
        if (!loaders.loadHubTextModel) {
            loaders.loadHubTextModel = std::move(shipped.loadHubTextModel);
        }
        if (!loaders.loadHubFrontend) {
            loaders.loadHubFrontend = std::move(shipped.loadHubFrontend);
        }
    }
}

// Defined here rather than in the header, where `SerialQueue` is only declared and `ownQueue_`
// could not be destroyed.
NativeAudioSearch::~NativeAudioSearch() = default;

std::shared_ptr<NativeAudioSearch> NativeAudioSearch::create(Configuration configuration) {
    // `std::make_shared` cannot reach the private constructor, hence the plain `new`. The shared
    // pointer must exist before any operation runs, since the tasks call `shared_from_this`.
    return std::shared_ptr<NativeAudioSearch>(new NativeAudioSearch(std::move(configuration)));
}

// ---- Holds ------------------------------------------------------------------------------------------

void NativeAudioSearch::holdIndexing(double seconds) {
    const auto until = clock_->now() + std::chrono::duration_cast<MainQueue::Clock::duration>(
                                           std::chrono::duration<double>(seconds));
    const auto wanted = until.time_since_epoch().count();
    auto current = holdUntil_.load();
    // A failed exchange reloads `current`, so the loop ends either with this hold stored or with a
    // later one found. A hold of 5 seconds followed at once by one of 2 keeps the first moment.
    while (current < wanted && !holdUntil_.compare_exchange_weak(current, wanted)) {
    }
}

MainQueue::Clock::time_point NativeAudioSearch::holdUntil() const {
    return MainQueue::Clock::time_point(MainQueue::Clock::duration(holdUntil_.load()));
}

// ---- The model folder -------------------------------------------------------------------------------

bool NativeAudioSearch::isHubFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // A manifest decides for the shipped layout even when a config.json lies beside it.
    return !std::filesystem::exists(folder / "manifest.json", error) &&
           std::filesystem::is_regular_file(folder / "config.json", error);
}

std::filesystem::path
NativeAudioSearch::checkModelFolder(const std::optional<std::filesystem::path>& directory) {
    // The folder is examined on disk at each call, so one that was removed or completed since the
    // last call is noticed. Read and parse errors become `unavailable`, which gives callers one
    // kind of failure for a model that is not there.
    if (!directory) {
        fail(Kind::unavailable);
    }
    if (isHubFolder(*directory)) {
        try {
            ClapHubFolder::read(*directory);
        } catch (const std::exception&) {
            fail(Kind::unavailable);
        }
        // A pair found not to load is not read again (every query would): it is missing until its
        // weights change.
        if (clapPairFailed(*directory)) {
            fail(Kind::unavailable);
        }
        return *directory;
    }
    nlohmann::json manifest;
    try {
        manifest = nlohmann::json::parse(readFile(*directory / "manifest.json"));
    } catch (const std::exception&) {
        fail(Kind::unavailable);
    }
    if (!manifest.is_object()) {
        fail(Kind::unavailable);
    }
    // The type is tested before the value is read: `get_ref` on a number would throw the JSON
    // library's own error, whereas here a wrong type is simply a mismatch.
    const auto text = [&](const char* key, std::string_view wanted) {
        const auto found = manifest.find(key);
        return found != manifest.end() && found->is_string() &&
               found->get_ref<const std::string&>() == wanted;
    };
    const auto dimensions = manifest.find("dimensions");
    // An integer 512 passes; 512.0 is a floating-point number to the JSON library and does not.
    const bool dimensionsMatch = dimensions != manifest.end() && dimensions->is_number_integer() &&
                                 dimensions->get<std::int64_t>() == static_cast<std::int64_t>(kDimensions);
    if (!text("revision", kManifestRevision) || !dimensionsMatch || !text("frontend", kManifestFrontend)) {
        fail(Kind::unavailable);
    }
    std::error_code error;
    if (!std::filesystem::exists(*directory / "clap-audio.mlmodelc", error) ||
        !std::filesystem::exists(*directory / "clap-text.mlmodelc", error)) {
        fail(Kind::unavailable);
    }
    return *directory;
}

Task<std::filesystem::path> NativeAudioSearch::modelDirectory() {
    // The local shared pointer lives in the coroutine's frame and keeps the index alive while the
    // task is suspended, even when the caller lets go of its own.
    auto self = shared_from_this();
    co_await resumeOn(executor());
    co_return checkModelFolder(configuration_.directory);
}

// ---- Loading ----------------------------------------------------------------------------------------

void NativeAudioSearch::loadAudioModelNow() {
    if (audioModel_) {
        return;
    }
    const std::filesystem::path folder = checkModelFolder(configuration_.directory);
    const bool hub = isHubFolder(folder);
    Predictor model = hub ? configuration_.loaders.loadHubAudioModel(folder)
                          : configuration_.loaders.loadModel(folder / "clap-audio.mlmodelc");
    Frontend frontend = hub ? configuration_.loaders.loadHubFrontend(folder)
                            : configuration_.loaders.loadFrontend(folder / "mel-slaney.f32");
    // Both pieces are made before either is stored. If the front end throws, the audio model stays
    // unset and the next call tries again; the early return above relies on this, as it tests the
    // audio model alone.
    frontend_ = std::move(frontend);
    audioModel_ = std::move(model);
}

Task<void> NativeAudioSearch::loadAudioModel() {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    loadAudioModelNow();
}

void NativeAudioSearch::loadTextModelNow() {
    if (textModel_) {
        return;
    }
    const std::filesystem::path folder = checkModelFolder(configuration_.directory);
    textModel_ = loadTextPredictor(folder);
    tokenizer_ = configuration_.loaders.loadTokenizer(folder);
}

NativeAudioSearch::Predictor NativeAudioSearch::loadTextPredictor(const std::filesystem::path& folder) const {
    return isHubFolder(folder) ? configuration_.loaders.loadHubTextModel(folder)
                               : configuration_.loaders.loadModel(folder / "clap-text.mlmodelc");
}

// Both go together, so that a loaded audio model still implies a front end; the next
// `loadAudioModelNow` makes them anew.
void NativeAudioSearch::dropAudioModel() {
    audioModel_.reset();
    frontend_.reset();
}

Task<void> NativeAudioSearch::prepareTextModel() {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    // Comes before the early return and the folder check, so the cache is restored even when the
    // model is loaded already or its folder is unfit.
    restoreCacheNow();
    if (textModel_) {
        co_return;
    }
    std::filesystem::path folder;
    // Preparing is only a head start, so a failure ends quietly here; a later `textEmbeddingNow`
    // of an uncached text repeats the check and throws to its caller.
    try {
        folder = checkModelFolder(configuration_.directory);
    } catch (const std::exception&) {
        co_return;
    }
    try {
        textModel_ = loadTextPredictor(folder);
    } catch (const std::exception&) {
    }
    try {
        tokenizer_ = configuration_.loaders.loadTokenizer(folder);
    } catch (const std::exception&) {
    }
}

// ---- Embeddings -------------------------------------------------------------------------------------

std::vector<float> NativeAudioSearch::readEmbedding(const ModelFeatures& output) {
    const auto found = output.find("embedding");
    if (found == output.end()) {
        fail(Kind::invalidModel);
    }
    const auto* floats = std::get_if<std::vector<float>>(&found->second.values);
    std::vector<float> values;
    if (floats != nullptr) {
        values = *floats;
    } else {
        const auto& integers = std::get<std::vector<std::int32_t>>(found->second.values);
        // An integer output is accepted as well, and converted value by value.
        values.assign(integers.begin(), integers.end());
    }
    if (values.size() != kDimensions) {
        fail(Kind::invalidModel);
    }
    // Summed in double precision to keep rounding small over 512 values. With every value 0.5 the
    // squares sum to 128, the norm is about 11.31 and each value becomes about 0.0442. At unit
    // length, the dot product of two embeddings is their cosine similarity.
    double squares = 0;
    for (const float value : values) {
        if (!std::isfinite(value)) {
            fail(Kind::invalidModel);
        }
        squares += static_cast<double>(value) * value;
    }
    const double norm = std::sqrt(squares);
    // A norm this close to zero would blow the values up or divide by zero, so such a vector is
    // left as it is.
    if (norm > 1e-8) {
        for (float& value : values) {
            value = static_cast<float>(value / norm);
        }
    }
    return values;
}

std::vector<float> NativeAudioSearch::textEmbeddingNow(const std::string& text) {
    // A hit needs neither the model nor its folder. It does not move the entry, so entries leave
    // in the order they were added, not by last use.
    for (const auto& [cached, vector] : queryCache_) {
        if (cached == text) {
            return vector;
        }
    }
    // `loadTextModelNow` returns at once when the model is loaded, without looking at the folder;
    // this check makes an uncached text fail with `unavailable` if the folder has gone meanwhile.
    checkModelFolder(configuration_.directory);
    loadTextModelNow();
    if (!textModel_ || !tokenizer_) {
        fail(Kind::invalidModel);
    }
    const TextEncoding encoding = (*tokenizer_)(text);
    // The counts must match the fixed shape of 1 by 77 given to the model below.
    if (encoding.ids.size() != kTextLength || encoding.mask.size() != kTextLength) {
        fail(Kind::invalidModel);
    }
    const std::vector<std::int64_t> shape{1, static_cast<std::int64_t>(kTextLength)};
    ModelFeatures inputs;
    inputs.emplace("ids", MultiArray{shape, encoding.ids});
    inputs.emplace("mask", MultiArray{shape, encoding.mask});
    std::vector<float> embedding = readEmbedding((*textModel_)(inputs));
    queryCache_.emplace_back(text, embedding);
    // One entry is added per call, so dropping one is enough: the 17th text pushes out the first.
    if (queryCache_.size() > kQueryCacheLimit) {
        queryCache_.erase(queryCache_.begin());
    }
    return embedding;
}

Task<std::vector<float>> NativeAudioSearch::textEmbedding(std::string text) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    co_return textEmbeddingNow(text);
}

std::vector<float> NativeAudioSearch::audioEmbeddingNow(std::span<const float> samples,
                                                        std::stop_token stop) {
    loadAudioModelNow();
    if (!audioModel_ || !frontend_) {
        fail(Kind::invalidModel);
    }
    return audioEmbeddingOfFeatures((*frontend_)(samples, stop));
}

std::vector<float> NativeAudioSearch::audioEmbeddingOfFeatures(std::vector<float> features) {
    // Does nothing when called from `audioEmbeddingNow`, but is needed when features arrive
    // without that step.
    loadAudioModelNow();
    if (!audioModel_) {
        fail(Kind::invalidModel);
    }
    // 1,001 frames of 64 bands make 64,064 values, laid out frame after frame as the shape below
    // expects.
    if (features.size() != kFeatureFrames * kFeatureBands) {
        fail(Kind::invalidModel);
    }
    ModelFeatures inputs;
    inputs.emplace("features", MultiArray{{1, 1, static_cast<std::int64_t>(kFeatureFrames),
                                           static_cast<std::int64_t>(kFeatureBands)},
                                          std::move(features)});
    return readEmbedding((*audioModel_)(inputs));
}

Task<std::vector<float>> NativeAudioSearch::audioEmbedding(std::vector<float> samples) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    const std::stop_token stop = co_await currentStopToken();
    co_return audioEmbeddingNow(samples, stop);
}

// ---- The idle release -------------------------------------------------------------------------------

void NativeAudioSearch::beginUse() {
    // Makes any release armed earlier stale. A first query counts to 1 and then 2, arming a
    // release for 2; if a second query starts in time the counter is 3, and that release finds no
    // match.
    ++uses_;
}

void NativeAudioSearch::endUse() {
    ++uses_;
    const std::int64_t value = uses_;
    // Waiting holds the index only weakly, so a pending release does not prolong its life. When
    // the wait ends, the strong pointer goes along to the executor, because the counter and the
    // models may be touched only there.
    std::weak_ptr<NativeAudioSearch> weak = weak_from_this();
    clock_->after(configuration_.idleRelease, [weak, value] {
        if (const auto index = weak.lock()) {
            index->executor().execute([index, value] { index->releaseIdleModels(value); });
        }
    });
}

void NativeAudioSearch::releaseIdleModels(std::int64_t value) {
    if (uses_ != value) {
        return;
    }
    // The audio model and front end are not part of this release; they go through
    // `dropAudioModel`. The records and the mapped cache stay too, so the next query has only the
    // text side to load.
    textModel_.reset();
    tokenizer_.reset();
    // The copy's memory too; the next search starts making it again.
    dropHalfWindows();
    queryCache_.clear();
    // `clear` keeps the vector's capacity; this asks for that to be given back as well, before the
    // heap trim that follows the frees.
    queryCache_.shrink_to_fit();
    requestHeapTrim();
}

// ---- Inspection -------------------------------------------------------------------------------------

Task<NativeAudioSearch::Status> NativeAudioSearch::status() {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    Status result;
    result.restored = restored_;
    result.mapped = mapping_ != nullptr;
    result.textModelLoaded = textModel_.has_value();
    result.tokenizerLoaded = tokenizer_.has_value();
    result.audioModelLoaded = audioModel_.has_value();
    result.frontendLoaded = frontend_.has_value();
    // Zero also while a copy is still being made, since only a finished one is in `halves_`.
    result.estimateBytes = halves_ ? halves_->bytes() : 0;
    for (const auto& entry : queryCache_) {
        result.queryTexts.push_back(entry.first);
    }
    result.uses = uses_;
    co_return result;
}

Task<NativeAudioSearch::Records> NativeAudioSearch::records() {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    restoreCacheNow();
    co_return records_;
}

Task<std::vector<std::vector<float>>> NativeAudioSearch::windowsOf(std::string key) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    // Must precede the lookup: before the first restore, the records of the cache file are not in
    // `records_`.
    restoreCacheNow();
    const auto found = records_.find(key);
    if (found == records_.end()) {
        co_return std::vector<std::vector<float>>{};
    }
    // Stored vectors are only offsets into the cache file, so the mapping has to go with them.
    co_return windows(found->second.vectors, mapping_.get());
}

} // namespace zav
