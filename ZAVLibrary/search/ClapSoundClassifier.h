#pragma once

#include "storage/analysis/SoundClassificationModel.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zav {

// Sound classes from a CLAP pair, zero-shot: the audio tower's embedding of the sound beside the text
// tower's embedding of a phrase for each label ("the sound of dog bark" for "dog_bark"), the cosines
// turned into confidences by the pair's own contrastive softmax (the learned logit scale, at most 100,
// times each cosine, normalised over the labels), so that the labels' confidences add up to 1 and the
// classifier's 0.02 cut keeps the labels that stand out.
//
// The pair hears ten seconds at 48 kHz: each classification embeds the first ten seconds of what it is
// given (resampled, repeat-padded when shorter, as indexing embeds a window) once, and every window of
// the layout that fits whole is given those confidences, so their average is the same.
//
// The towers and the labels' text embeddings are made once per `Shared` and shared by every model of a
// request pool; a model keeps no scratch of its own, so any number may classify at once.
class ClapSoundClassifier : public SoundClassificationModel {
public:
    struct Shared;
    // Loads the pair in `folder` (the hub's layout) and embeds the labels. Throws Failure naming the file
    // at fault.
    static std::shared_ptr<const Shared> load(const std::filesystem::path& folder, std::vector<std::string> labels);

    explicit ClapSoundClassifier(std::shared_ptr<const Shared> shared);
    // A model for one sound whose first ten seconds the pair has embedded already (the sound index's
    // first window): it classifies with `heard` and runs no audio tower.
    ClapSoundClassifier(std::shared_ptr<const Shared> shared, std::vector<float> heard);

    const std::vector<std::string>& knownClassifications() const override;
    void classify(std::span<const float> mono, double sampleRate, SoundWindowLayout layout,
                  const std::function<void(const SoundClassificationResult&)>& observer) override;

    // The confidences of the labels for one audio embedding (the mapping above): softmax of scale × cosine.
    static std::vector<double> confidences(std::span<const float> audio, const std::vector<std::vector<float>>& labels,
                                           double scale);
    // The phrase a label is embedded as.
    static std::string phrase(const std::string& label);

private:
    std::shared_ptr<const Shared> shared_;
    std::optional<std::vector<float>> heard_;
};

} // namespace zav
