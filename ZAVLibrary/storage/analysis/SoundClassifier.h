#pragma once

#include "storage/analysis/SoundClasses.h"
#include "storage/analysis/SoundClassificationModel.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Classifying library sounds: the first 15 seconds of a file go through a classification model in
// windows of 1 s that overlap by half, and the labels whose average confidence reaches 0.02 become a
// `SoundClasses` value. Every function may run on many threads at once: each classification has its
// own buffer and collector; the request pool and the label table each have their own lock, held only
// for a list or map operation.
namespace zav {

class AudioFileReader;

namespace SoundClassifier {

inline constexpr double kAnalysedSeconds = 15.0; // at most this much of a file is classified
inline constexpr double kMinimumSeconds = 1.05;  // shorter sounds are padded with silence to this
inline constexpr double kWindowSeconds = 1.0;    // window duration (48,000 ticks of 1/48,000 s)
inline constexpr double kOverlapFactor = 0.5;    // consecutive windows overlap by half
inline constexpr double kMinimumAverageConfidence = 0.02;

// ---- The process-wide label table ----

// The label's index, adding the label the first time it is seen; stable for the life of the process.
// None once the table holds 65,536 labels (an index must fit in 16 bits).
std::optional<std::uint16_t> labelIndex(std::string_view label);

// The labels at these indexes (each must have been handed out), under one taking of the lock.
std::vector<std::string> labelsAt(std::span<const std::uint16_t> indexes);

// ---- Requests and their pool ----

// A classification request: a model with the window settings it is run with. Reused from one
// classification to the next.
struct Request {
    std::unique_ptr<SoundClassificationModel> model;
    double windowDuration = kWindowSeconds;
    double overlapFactor = kOverlapFactor;
};

// Requests not in use, guarded by one lock; grows to the largest number of classifications that ever
// ran at the same time. The model is chosen here, in one place: `shared()` makes the shipped measured
// model (`makeMeasuredSoundModel`); another pool may be given any factory (a trained model, a test
// double).
class RequestPool {
public:
    // Makes a new model, or nothing when none can be made (for example, no label list).
    using Factory = std::function<std::unique_ptr<SoundClassificationModel>()>;

    explicit RequestPool(Factory factory);
    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;

    // The process-wide pool of the shipped model, made on first use.
    static RequestPool& shared();

    // The last free request, or a new one; none when the factory cannot make a model.
    std::unique_ptr<Request> take();
    void put(std::unique_ptr<Request> request);

    std::size_t freeCount() const;

private:
    Factory factory_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Request>> free_;
};

// Gathers the window results of one classification: the sum of each label's confidences and the
// number of windows.
struct Collector {
    std::map<std::string, double> sums;
    std::size_t windows = 0;

    void didProduceResult(const SoundClassificationResult& result);

    // The labels whose average confidence over the windows is at least 0.02, packed; none when no
    // window arrived or no label is left.
    std::optional<SoundClasses> classes() const;
    // The same, told apart: none when no window arrived; empty classes when windows arrived and no label
    // reached 0.02.
    std::optional<SoundClasses> heard() const;
};

// ---- Classification ----

// Classifies the first 15 s of a sound file (shorter sounds padded with silence to 1.05 s). None for
// an unreadable or empty file, a read error, no request, or no label reaching 0.02. Never throws.
std::optional<SoundClasses> classify(const std::filesystem::path& file,
                                     RequestPool& pool = RequestPool::shared());
// The same over an opened reader at its first frame.
std::optional<SoundClasses> classify(AudioFileReader& reader, RequestPool& pool = RequestPool::shared());

// Classifies decoded channels as they are (the caller has cut them to 15 s); pads to 1.05 s itself.
std::optional<SoundClasses> classifyChannels(const std::vector<std::vector<float>>& channels,
                                             std::size_t frames, double sampleRate,
                                             RequestPool& pool = RequestPool::shared());

// As `classify`, but a sound that was heard and for which no label reached 0.02 gives empty classes
// (no entry in `packed`), so that the caller can keep "no classes" apart from "not heard": none only for
// an unreadable or empty file, a read error, no request or a model that broke. Never throws.
std::optional<SoundClasses> listen(const std::filesystem::path& file, RequestPool& pool = RequestPool::shared());

// The labels the pool's model knows, in its order; none when no request can be made.
std::optional<std::vector<std::string>> knownClassifications(RequestPool& pool = RequestPool::shared());

} // namespace SoundClassifier
} // namespace zav
