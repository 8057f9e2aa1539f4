#pragma once

#include "composition/engine/SeparationModel.h"
#include "composition/engine/StudioRenderer.h"
#include "platform/Failure.h"

#include <functional>
#include <stop_token>
#include <string>

namespace zav {

// The errors of voice separation, each with the sentence the user sees.
class StudioSeparatorFailure : public Failure {
public:
    enum class Kind { modelMissing, noResult };

    explicit StudioSeparatorFailure(Kind kind)
        : Failure(sentence(kind))
        , kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

    static std::string sentence(Kind kind) {
        switch (kind) {
        case Kind::modelMissing:
            return "The voice separation model isn't in this build.";
        case Kind::noResult:
            return "The voice separation model gave no result.";
        }
        return {};
    }

private:
    Kind kind_;
};

// Takes the voice out of a stereo signal with a separation model. The model sees the signal at 44,100 Hz
// in overlapping segments of 7.8 s, one at a time, joined again under triangular weights; the voice comes
// back at 48,000 Hz with exactly the input's length and `body`.
namespace StudioSeparator {

using Failure = StudioSeparatorFailure;
// Called after each segment with the fraction done; the last call passes exactly 1.
using Progress = std::function<void(double)>;

// The model this build ships: none, as no four-source separation model ships with it (the model hub
// its machines reach refused the ones tried).
SeparationModelLoader shippedModel();

// Whether the shipped build can separate at all; the Studio page asks before it offers isolation.
bool isAvailable();

// Separates `input` with a model from `loader` (a fresh one per call), blocking the calling thread for
// the whole run. Throws Failure(modelMissing) before any work when the loader is empty or gives no model,
// Failure(noResult) when the model answers without usable "spec" and "wave" outputs, the loader's or the
// model's own errors unchanged, and CancellationError when `stop` is requested (looked at before each
// segment). NaN and infinite input samples count as silence. Memory beyond the input and the result is
// that of one segment. Holds no shared state: any thread, several at once.
StudioRenderer::Output separate(const StudioRenderer::Output& input, const Progress& progress,
                                std::stop_token stop, const SeparationModelLoader& loader);

// With the shipped model.
StudioRenderer::Output separate(const StudioRenderer::Output& input, const Progress& progress,
                                std::stop_token stop = {});

} // namespace StudioSeparator
} // namespace zav
