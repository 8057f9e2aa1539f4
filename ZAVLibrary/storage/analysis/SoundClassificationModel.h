#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The one step of sound classification that a trained model would replace: given mono samples and a
// window layout, say for each window what is heard. Everything around it (reading the file, padding,
// the request pool, averaging, the 0.02 cut, packing) is `SoundClassifier`'s and stays the same
// whichever model is plugged in (see `SoundClassifier::RequestPool`).
namespace zav {

// One label of one window: a label text of the model's label list and its confidence, 0…1.
struct SoundClassification {
    std::string identifier;
    double confidence = 0;
};

// What a model says about one window. Labels left out have confidence 0.
struct SoundClassificationResult {
    double startSeconds = 0;
    double durationSeconds = 0;
    std::vector<SoundClassification> classifications;
};

// Windows of `windowFrames` samples that start every `hopFrames` samples, as long as a whole window fits.
struct SoundWindowLayout {
    std::size_t windowFrames = 0;
    std::size_t hopFrames = 0;
};

// A classification model. Contract:
// - `knownClassifications` is the model's fixed label list; results never name another label.
// - `classify` calls `observer` once per window, in order, on the calling thread, before it returns;
//   windows that do not fit whole are not classified. It never throws for any samples (silence, NaN,
//   too short for one window: then no window at all).
// - One object is used by one thread at a time (it may keep scratch buffers); the pool that holds
//   models hands each to one classification at a time.
class SoundClassificationModel {
public:
    virtual ~SoundClassificationModel() = default;

    virtual const std::vector<std::string>& knownClassifications() const = 0;

    virtual void classify(std::span<const float> mono, double sampleRate, SoundWindowLayout layout,
                          const std::function<void(const SoundClassificationResult&)>& observer) = 0;
};

} // namespace zav
