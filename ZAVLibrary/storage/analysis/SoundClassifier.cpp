/*
 * Classifies the start of a sound: decodes it, mixes it to mono, pads short sounds with silence,
 * runs a pooled model over overlapping windows and averages what the windows report. The file and
 * reader forms of hear lead to hearChannels, which borrows a request, lets a Collector sum the
 * results and returns its verdict. Inside, "nothing could be heard" (none) and "heard, but no
 * label was strong enough" (empty classes) stay apart; listen passes the difference on, while the
 * classify functions turn both into none. The process-wide label table that gives labels their
 * small indexes also lives here.
 */
#include "storage/analysis/SoundClassifier.h"

#include "platform/AudioFileReader.h"
#include "storage/analysis/AudioFileStart.h"
#include "storage/analysis/MeasuredSoundModel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zav::SoundClassifier {
namespace {

// The two containers mirror each other: labels[i] is the text whose entry in `indexes` is i.
// Entries are only ever added, so an index once handed out stays valid for the life of the
// process. Both are touched only with `lock` held.
struct LabelTable {
    std::mutex lock;
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::uint16_t> indexes;
};

LabelTable& labelTable() {
    static LabelTable table;
    return table;
}

// As many labels as a 16-bit index can tell apart, 0 to 65,535. One more would wrap round to index
// 0 and pass for the first label.
constexpr std::size_t kMaxLabels = 65536;

// Gives the request back to its pool however the classification ends.
class PooledRequest {
public:
    PooledRequest(RequestPool& pool, std::unique_ptr<Request> request)
        : pool_(pool)
        , request_(std::move(request)) {}
    // Runs on early returns and exceptions too, so a borrowed request cannot be lost. The pool has
    // to outlive this object, which holds only a reference to it.
    ~PooledRequest() {
        if (request_) {
            pool_.put(std::move(request_));
        }
    }
    PooledRequest(const PooledRequest&) = delete;
    PooledRequest& operator=(const PooledRequest&) = delete;

    Request* operator->() const { return request_.get(); }
    explicit operator bool() const { return request_ != nullptr; }

private:
    RequestPool& pool_;
    std::unique_ptr<Request> request_;
};

} // namespace

// Looks the label up and, if it is new, adds it under the next free index. Search and insertion
// share one lock, so two threads that bring the same new label get the same index.
std::optional<std::uint16_t> labelIndex(std::string_view label) {
    LabelTable& table = labelTable();
    std::lock_guard guard(table.lock);
    std::string key(label);
    if (const auto found = table.indexes.find(key); found != table.indexes.end()) {
        return found->second;
    }
    if (table.labels.size() >= kMaxLabels) {
        return std::nullopt;
    }
    const auto index = static_cast<std::uint16_t>(table.labels.size());
    table.labels.push_back(key);
    table.indexes.emplace(std::move(key), index);
    return index;
}

std::vector<std::string> labelsAt(std::span<const std::uint16_t> indexes) {
    LabelTable& table = labelTable();
    std::lock_guard guard(table.lock);
    std::vector<std::string> labels;
    labels.reserve(indexes.size());
    for (const std::uint16_t index : indexes) {
        // An index the table never gave out yields an empty string, which keeps the result as long
        // as `indexes`; SoundClasses::entries pairs the two by position.
        labels.push_back(index < table.labels.size() ? table.labels[index] : std::string());
    }
    return labels;
}

RequestPool::RequestPool(Factory factory)
    : factory_(std::move(factory)) {}

RequestPool& RequestPool::shared() {
    static RequestPool pool([] { return makeMeasuredSoundModel(); });
    return pool;
}

// Hands over an idle request, or builds one when none is free, so the pool grows to the highest
// number of classifications that ran at once. None when the factory is empty or makes no model.
std::unique_ptr<Request> RequestPool::take() {
    {
        std::lock_guard guard(lock_);
        if (!free_.empty()) {
            std::unique_ptr<Request> request = std::move(free_.back());
            free_.pop_back();
            return request;
        }
    }
    // Built outside the lock, so a slow construction does not hold up other threads. It also means
    // that several threads may call the factory at the same moment.
    std::unique_ptr<SoundClassificationModel> model = factory_ ? factory_() : nullptr;
    if (!model) {
        return nullptr;
    }
    auto request = std::make_unique<Request>();
    request->model = std::move(model);
    return request;
}

void RequestPool::put(std::unique_ptr<Request> request) {
    if (!request) {
        return;
    }
    std::lock_guard guard(lock_);
    free_.push_back(std::move(request));
}

std::size_t RequestPool::freeCount() const {
    std::lock_guard guard(lock_);
    return free_.size();
}

void Collector::didProduceResult(const SoundClassificationResult& result) {
    ++windows;
    for (const SoundClassification& classification : result.classifications) {
        sums[classification.identifier] += classification.confidence;
    }
}

std::optional<SoundClasses> Collector::heard() const {
    if (windows == 0) {
        return std::nullopt;
    }
    std::map<std::string, double> kept;
    for (const auto& [label, sum] : sums) {
        const double average = sum / static_cast<double>(windows);
        if (average >= kMinimumAverageConfidence) {
            kept.emplace(label, average);
        }
    }
    // fromConfidences gives none for an empty map; here windows were heard, so that becomes empty
    // classes.
    return SoundClasses::fromConfidences(kept).value_or(SoundClasses{});
}

std::optional<SoundClasses> Collector::classes() const {
    std::optional<SoundClasses> made = heard();
    if (made && made->packed.empty()) {
        return std::nullopt;
    }
    return made;
}

namespace {

// None when nothing could be heard; empty classes when no label reached the cut.
std::optional<SoundClasses> hearChannels(const std::vector<std::vector<float>>& channels, std::size_t frames,
                                         double sampleRate, RequestPool& pool) {
    if (!(sampleRate > 0) || channels.empty()) {
        return std::nullopt;
    }
    const auto minimum = static_cast<std::size_t>(sampleRate * kMinimumSeconds);
    const std::size_t length = std::max(frames, minimum);
    // The mono mix the model hears; short sounds go on in silence up to 1.05 s.
    std::vector<float> storage;
    std::span<const float> mono = monoByMean(channels, frames, storage);
    if (mono.size() < length) {
        // The mix may be a view of the channel data itself and not of `storage`, in which case the
        // samples have to be copied before silence can be appended.
        if (mono.data() != storage.data()) {
            storage.assign(mono.begin(), mono.end());
        }
        storage.resize(length, 0.0f);
        // The resize may have moved the buffer, so the view is taken anew.
        mono = storage;
    }

    const PooledRequest request(pool, pool.take());
    if (!request) {
        return std::nullopt;
    }
    // At 44,100 Hz a window duration of 1 s with an overlap of 0.5 gives windows of 44,100 frames
    // that start every 22,050. Both are raised to at least 1, because a hop of 0 would never
    // advance.
    const double windowFrames = std::round(request->windowDuration * sampleRate);
    const double hopFrames = std::round(windowFrames * (1.0 - request->overlapFactor));
    const SoundWindowLayout layout{static_cast<std::size_t>(std::max(windowFrames, 1.0)),
                                   static_cast<std::size_t>(std::max(hopFrames, 1.0))};
    Collector collector;
    try {
        request->model->classify(
            mono, sampleRate, layout,
            [&collector](const SoundClassificationResult& result) { collector.didProduceResult(result); });
    } catch (...) {
        // A model that breaks its contract hears nothing: the file is tried again another time.
        return std::nullopt;
    }
    return collector.heard();
}

std::optional<SoundClasses> hear(AudioFileReader& reader, RequestPool& pool) {
    const AudioFileFormat format = reader.format();
    const double rate = format.sampleRate;
    if (!(rate > 0) || format.channelCount == 0 || (format.frameCount && *format.frameCount <= 0)) {
        return std::nullopt;
    }
    double wanted = std::trunc(rate * kAnalysedSeconds);
    if (format.frameCount) {
        wanted = std::min(wanted, static_cast<double>(*format.frameCount));
    }
    const std::optional<AudioFileStart> start = readAudioStartOnce(reader, static_cast<std::size_t>(wanted));
    // A file whose data gives no frame at all is no evidence of silence.
    if (!start || start->frames == 0) {
        return std::nullopt;
    }
    return hearChannels(start->channels, start->frames, rate, pool);
}

std::optional<SoundClasses> hear(const std::filesystem::path& file, RequestPool& pool) {
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = openAudioFile(file);
    } catch (const AudioFileError&) {
        return std::nullopt;
    }
    return hear(*reader, pool);
}

// The classifier's own answer: no classes are none.
std::optional<SoundClasses> withClasses(std::optional<SoundClasses> heard) {
    // The same rule as Collector::classes, applied to results that have already left the
    // collector.
    if (heard && heard->packed.empty()) {
        return std::nullopt;
    }
    return heard;
}

} // namespace

std::optional<SoundClasses> classifyChannels(const std::vector<std::vector<float>>& channels,
                                             std::size_t frames, double sampleRate, RequestPool& pool) {
    return withClasses(hearChannels(channels, frames, sampleRate, pool));
}

std::optional<SoundClasses> classify(AudioFileReader& reader, RequestPool& pool) {
    return withClasses(hear(reader, pool));
}

std::optional<SoundClasses> classify(const std::filesystem::path& file, RequestPool& pool) {
    return withClasses(hear(file, pool));
}

// Keeps empty classes as they are, so a caller can tell a sound without strong labels from a file
// that could not be heard.
std::optional<SoundClasses> listen(const std::filesystem::path& file, RequestPool& pool) {
    return hear(file, pool);
}

// Borrows a request just to read the list. The returned vector is a copy, so it stays valid after
// the request has gone back to the pool.
std::optional<std::vector<std::string>> knownClassifications(RequestPool& pool) {
    const PooledRequest request(pool, pool.take());
    if (!request) {
        return std::nullopt;
    }
    return request->model->knownClassifications();
}

} // namespace zav::SoundClassifier
