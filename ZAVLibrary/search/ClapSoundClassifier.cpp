/*
 * Scores a recording against a list of sound labels by comparing its CLAP audio embedding with the
 * embedding of a phrase for each label. The costly part, loading the towers and embedding the
 * phrases, happens once in load, whose result classifiers share read-only. Classifying then makes
 * or reuses one audio embedding, turns the similarities into confidences that add up to one, and
 * reports them for each window. Labels, their embeddings and the scores are matched by index
 * alone, so their order must stay the same throughout.
 */
#include "search/ClapSoundClassifier.h"

#include "inference/ClapTowers.h"
#include "inference/ModelError.h"
#include "inference/Safetensors.h"
#include "platform/Failure.h"
#include "search/ClapHubFolder.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zav {

namespace {

// The label of a sound with nothing in it, and the level at and below which the first ten seconds are
// that (where the measured classifier's confidence in silence is full too).
constexpr std::string_view kSilenceLabel = "silence";
constexpr double kSilentLevelDb = -65;

// The level is that of the mean square, hence the division by 10 and not 20: -65 dB is a mean
// square of about 3.2e-7, or an RMS of about 0.00056. An empty list counts as silent.
bool isSilent(const std::vector<float>& samples) {
    double energy = 0;
    for (const float sample : samples) {
        energy += static_cast<double>(sample) * sample;
    }
    const double meanSquare = samples.empty() ? 0 : energy / static_cast<double>(samples.size());
    return meanSquare <= std::pow(10.0, kSilentLevelDb / 10);
}

} // namespace

// Filled by load and const from then on. Entry i of labelEmbeddings belongs to entry i of labels.
struct ClapSoundClassifier::Shared {
    std::vector<std::string> labels;
    inference::ClapAudioTower audio;
    std::unique_ptr<NativeCLAPFrontend> frontend;
    std::vector<std::vector<float>> labelEmbeddings;
    double scale = 1;
};

// Turns a label into words for the text tower: "dog_bark" becomes "the sound of dog bark". Results
// still carry the label as it was given.
std::string ClapSoundClassifier::phrase(const std::string& label) {
    std::string words = label;
    std::replace(words.begin(), words.end(), '_', ' ');
    return "the sound of " + words;
}

// Model errors are rethrown as Failure, the type the folder check throws already, so a caller can
// handle both alike. The labels are moved into the result last, because the loop still reads them.
std::shared_ptr<const ClapSoundClassifier::Shared> ClapSoundClassifier::load(const std::filesystem::path& folder,
                                                                             std::vector<std::string> labels) {
    auto shared = std::make_shared<Shared>();
    try {
        const ClapHubFolder hub = ClapHubFolder::read(folder);
        shared->frontend = std::make_unique<NativeCLAPFrontend>(hub.filterBank());
        shared->audio = inference::ClapAudioTower::load(folder);
        // The text tower is needed only for the labels: it goes once they are embedded.
        const auto text = inference::ClapTextTower::load(folder);
        NativeCLAPTokenizer tokenizer(folder);
        for (const std::string& label : labels) {
            const auto [ids, mask] = tokenizer.encode(phrase(label));
            // Padding is taken to stand at the end, so the number of ones in the mask is the
            // length of the real text: a mask of 1, 1, 1, 1, 0, 0 passes the first four ids on.
            const auto length = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1));
            shared->labelEmbeddings.push_back(text.embed(std::span(ids).first(length)));
        }
        // The audio side's learned temperature (CLIP's form: the logarithm is stored), at most 100.
        const auto weights = inference::SafetensorsFile::open(folder / "model.safetensors");
        // About 14.3, used when the weights hold no logit_scale_a. A stored value of 2.659 gives
        // the same scale, since exp(2.659) is about 14.3.
        double scale = 1 / 0.07;
        if (weights.find("logit_scale_a") != nullptr) {
            scale = std::exp(static_cast<double>(weights.read("logit_scale_a").data()[0]));
        }
        shared->scale = std::clamp(scale, 1.0, 100.0);
    } catch (const inference::ModelError& error) {
        throw Failure(error.message());
    }
    shared->labels = std::move(labels);
    return shared;
}

ClapSoundClassifier::ClapSoundClassifier(std::shared_ptr<const Shared> shared)
    : shared_(std::move(shared)) {}

// Takes an embedding made beforehand, which must come from the same pair: it is compared with this
// pair's label embeddings, and those of another model would give meaningless scores.
ClapSoundClassifier::ClapSoundClassifier(std::shared_ptr<const Shared> shared, std::vector<float> heard)
    : shared_(std::move(shared))
    , heard_(std::move(heard)) {}

const std::vector<std::string>& ClapSoundClassifier::knownClassifications() const {
    return shared_->labels;
}

// A softmax over the scaled dot products. For products of 0.30 and 0.25 at scale 20 the logits are
// 6 and 5, and the confidences about 0.73 and 0.27. Nothing is normalised here, so the vectors'
// lengths affect the result.
std::vector<double> ClapSoundClassifier::confidences(std::span<const float> audio,
                                                     const std::vector<std::vector<float>>& labels, double scale) {
    std::vector<double> logits(labels.size());
    for (std::size_t l = 0; l < labels.size(); ++l) {
        double dot = 0;
        for (std::size_t k = 0; k < audio.size() && k < labels[l].size(); ++k) {
            dot += static_cast<double>(audio[k]) * labels[l][k];
        }
        logits[l] = scale * dot;
    }
    // Subtracting the largest logit leaves the ratios unchanged but makes the largest exponential
    // 1, so none overflows and the total cannot be zero. Without labels the result is empty.
    const double top = logits.empty() ? 0 : *std::max_element(logits.begin(), logits.end());
    double total = 0;
    for (double& value : logits) {
        value = std::exp(value - top);
        total += value;
    }
    for (double& value : logits) {
        value /= total;
    }
    return logits;
}

void ClapSoundClassifier::classify(std::span<const float> mono, double sampleRate, SoundWindowLayout layout,
                                   const std::function<void(const SoundClassificationResult&)>& observer) {
    // The negated comparison refuses a NaN rate as well as zero and negative ones. A single sample
    // that is not finite would spread through the embedding into every score, so such input ends
    // without a call to the observer.
    if (layout.windowFrames == 0 || layout.hopFrames == 0 || mono.size() < layout.windowFrames || !(sampleRate > 0) ||
        !std::all_of(mono.begin(), mono.end(), [](float sample) { return std::isfinite(sample); })) {
        return;
    }
    // The first ten seconds at 48 kHz.
    const auto kept = std::min(mono.size(), static_cast<std::size_t>(std::ceil(10 * sampleRate)) + 1);
    // At 44,100 Hz this keeps at most 441,001 frames; a shorter recording is kept whole.
    std::vector<float> samples(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(kept));
    // Every window of the layout that fits whole hears the same ten seconds.
    const auto report = [&](decltype(SoundClassificationResult::classifications) classifications) {
        SoundClassificationResult result;
        result.classifications = std::move(classifications);
        result.durationSeconds = static_cast<double>(layout.windowFrames) / sampleRate;
        // With 10 frames, a window of 4 and a hop of 3, the starts are 0, 3 and 6; a start at 9
        // would run past the end. The observer gets the same object each time with a new start, so
        // it must copy what it wants to keep.
        for (std::size_t start = 0; start + layout.windowFrames <= mono.size(); start += layout.hopFrames) {
            result.startSeconds = static_cast<double>(start) / sampleRate;
            observer(result);
        }
    };
    // This test comes before a ready embedding is used, so it applies to both kinds of classifier.
    // A list without the silence label skips it, and quiet input is then scored like any other.
    const auto silence = std::find(shared_->labels.begin(), shared_->labels.end(), kSilenceLabel);
    if (silence != shared_->labels.end() && isSilent(samples)) {
        // The pair was taught no silence: given none it names whatever lies nearest ("foghorn", "gong").
        report({{*silence, 1.0}});
        return;
    }
    std::vector<double> heard;
    if (heard_) {
        heard = confidences(*heard_, shared_->labelEmbeddings, shared_->scale);
    } else {
        if (sampleRate != static_cast<double>(NativeCLAPFrontend::sampleRate)) {
            const double ratio = static_cast<double>(NativeCLAPFrontend::sampleRate) / sampleRate;
            // Leaves a little room beyond the expected length: 220,501 frames at 22,050 Hz come to
            // 480,003 at 48 kHz, plus 16.
            std::vector<float> resampled(static_cast<std::size_t>(std::ceil(static_cast<double>(kept) * ratio)) +
                                         16);
            SRC_DATA data{};
            data.data_in = samples.data();
            data.input_frames = static_cast<long>(samples.size());
            data.data_out = resampled.data();
            data.output_frames = static_cast<long>(resampled.size());
            data.src_ratio = ratio;
            data.end_of_input = 1;
            if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0 || data.output_frames_gen <= 0) {
                return;
            }
            // Cuts off the unused end of the buffer, whose zeros would otherwise be heard as part
            // of the sound.
            resampled.resize(static_cast<std::size_t>(data.output_frames_gen));
            samples = std::move(resampled);
        }
        // Only the embedding is guarded. The observer runs later, outside this block, so an
        // exception it throws reaches the caller.
        try {
            heard = confidences(shared_->audio.embed(shared_->frontend->features(samples)),
                                shared_->labelEmbeddings, shared_->scale);
        } catch (const std::exception&) {
            return; // never throws, as the contract asks: no window then
        }
    }
    decltype(SoundClassificationResult::classifications) classifications;
    for (std::size_t l = 0; l < heard.size(); ++l) {
        // Drops scores that underflowed to zero; a NaN fails the test too. The rest stay in label
        // order, not sorted by confidence, and the windows are reported even if the list ends up
        // empty.
        if (heard[l] > 0) {
            classifications.push_back({shared_->labels[l], heard[l]});
        }
    }
    report(std::move(classifications));
}

} // namespace zav
