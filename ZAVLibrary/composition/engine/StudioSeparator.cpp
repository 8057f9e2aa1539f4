/*
 * Separates the voice from a stereo signal by running a model over overlapping segments.
 * `separate` drives the loop: each `SegmentReader` resamples the next segment to the model rate,
 * `SegmentSeparation` makes its voice, neighbouring voices are blended by triangular weights, and
 * each `VoiceWriter` resamples the joined result back. Segments must be handled in ascending
 * order, because readers, writers and the blend all carry state from one to the next. Memory for
 * intermediate audio is therefore bounded by segments, while the full-length result is held by the
 * writers. Channels with identical samples are processed once.
 */
#include "composition/engine/StudioSeparator.h"

#include "composition/engine/SeparationResampler.h"
#include "composition/engine/SeparationSpectrogram.h"
#include "platform/Task.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace zav {
namespace {

using Output = StudioRenderer::Output;

constexpr std::size_t L = separation::kSegmentLength;
constexpr std::size_t H = separation::kHop;
// Samples that two neighbouring segments share: the last `kOverlap` of one are the first
// `kOverlap` of the next.
constexpr std::size_t kOverlap = L - H;
constexpr std::size_t kPlaneSize = separation::kBins * separation::kFrames;

// The triangular weight of sample k of a segment: 1, 2, …, 171,990, 171,990, …, 2, 1.
double triangle(std::size_t k) {
    // The weight is at least 1 within a segment, so the division by summed weights in `separate`
    // never meets zero.
    return static_cast<double>(k < separation::kTriangleHalfWidth ? k + 1 : L - k);
}

// Compares bits, not values: 0.0 and −0.0 count as different, while equal NaN patterns match.
// Different results here merely cost a second channel's work.
bool sameSamples(std::span<const float> left, std::span<const float> right) {
    return left.size() == right.size() &&
           (left.empty() || std::memcmp(left.data(), right.data(), left.size() * sizeof(float)) == 0);
}

// Null both for a missing name and for a feature of another type. The pointer reaches into
// `features`, which must stay alive while it is used.
const SeparationArray* arrayNamed(const SeparationFeatures& features, std::string_view name) {
    const auto found = features.find(name);
    return found != features.end() ? std::get_if<SeparationArray>(&found->second) : nullptr;
}

// The input channels at the model rate, one segment at a time, made from the input on demand: segment j
// keeps the overlap it shares with segment j − 1 and resamples only the rest. Zeros past the end.
class SegmentReader {
public:
    // Keeps a reference to the resampler and a view of the input, so both must outlive the reader.
    SegmentReader(const SeparationResampler& resampler, std::span<const float> input)
        : resampler_(resampler)
        , input_(input)
        , length_(resampler.outputLength(input.size()))
        , segment_(L) {}

    std::size_t length() const { return length_; }
    std::span<const float> segment() const { return segment_; }

    // Must be called with 0, 1, 2, … in turn, since the overlap is taken from whatever segment was
    // read last.
    void read(std::size_t index) {
        const std::size_t start = index * H;
        std::size_t kept = 0;
        if (index > 0) {
            std::copy(segment_.begin() + H, segment_.end(), segment_.begin());
            kept = kOverlap;
        }
        // Both ends are clamped to the signal, so a segment past its end asks for nothing and is
        // filled with zeros. With L = 8, H = 6 and a length of 10, segment 1 keeps samples 6 and
        // 7, resamples 8 and 9 and zeroes the last four places.
        const std::size_t from = std::min(length_, start + kept);
        const std::size_t to = std::min(length_, start + L);
        const std::span<float> fresh = std::span(segment_).subspan(kept);
        resampler_.resample(input_, 0, input_.size(), from, fresh.first(to - from));
        std::fill(fresh.begin() + static_cast<std::ptrdiff_t>(to - from), fresh.end(), 0.0f);
    }

private:
    const SeparationResampler& resampler_;
    std::span<const float> input_;
    std::size_t length_;
    std::vector<float> segment_;
};

// Turns the joined voice at the model rate, which arrives in order a piece at a time, into `frames`
// samples at the signal rate, keeping only the model-rate samples that later outputs still read.
class VoiceWriter {
public:
    VoiceWriter(const SeparationResampler& resampler, std::size_t modelLength, std::size_t frames)
        : resampler_(resampler)
        , modelLength_(modelLength)
        , made_(std::min(frames, resampler.outputLength(modelLength)))
        , result_(frames) {}

    // Pieces must arrive in order and without gaps: `pending_` holds the model-rate samples from
    // `pendingStart_` up to `received`, and `next_` is the first output not yet made.
    void append(std::span<const float> samples) {
        pending_.insert(pending_.end(), samples.begin(), samples.end());
        const std::size_t received = pendingStart_ + pending_.size();
        std::size_t end = next_;
        // An output is made once every input sample it reads has arrived; the others wait for a
        // later piece.
        while (end < made_ && resampler_.endTap(end, modelLength_) <= received) {
            ++end;
        }
        resampler_.resample(pending_, pendingStart_, modelLength_, next_,
                            std::span(result_).subspan(next_, end - next_));
        next_ = end;
        if (next_ < made_) {
            const std::size_t needed = resampler_.firstTap(next_);
            // The inner `min` stops the unsigned subtraction from wrapping when nothing can go
            // yet. With `pendingStart_` at 420, a first needed sample of 500 drops 80, and one of
            // 400 drops none.
            const std::size_t drop = std::min(needed - std::min(needed, pendingStart_), pending_.size());
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(drop));
            pendingStart_ += drop;
        }
    }

    // Past the resampled length the result is silence (as made).
    std::vector<float> take() && { return std::move(result_); }

private:
    const SeparationResampler& resampler_;
    std::size_t modelLength_;
    std::size_t made_;
    std::vector<float> result_;
    std::vector<float> pending_;
    std::size_t pendingStart_ = 0;
    std::size_t next_ = 0;
};

// One model pass: both channel segments in, both voice segments (L samples each) out. With equal channels
// only the left voice is made.
class SegmentSeparation {
public:
    explicit SegmentSeparation(SeparationModel& model)
        : model_(model)
        , voice_{std::vector<double>(L), {}} {}

    // The view is overwritten by the next `run`, so it must be used before then.
    std::span<const double> voice(std::size_t channel) const { return voice_[channel]; }

    void run(std::span<const float> left, std::span<const float> right, bool equal) {
        // The model's outputs live until this pass ends.
        const SeparationFeatures outputs = model_.predict(inputs(left, right, equal));
        const SeparationArray* spec = arrayNamed(outputs, "spec");
        const SeparationArray* wave = arrayNamed(outputs, "wave");
        if (spec == nullptr || wave == nullptr) {
            throw StudioSeparatorFailure(StudioSeparatorFailure::Kind::noResult);
        }
        const std::size_t channels = equal ? 1 : 2;
        std::vector<float> real(kPlaneSize);
        std::vector<float> imag(kPlaneSize);
        std::vector<float> direct(L);
        // Each channel has two spectrogram planes, real then imaginary, and one waveform plane.
        // Counted from their first planes, left uses 0 and 1 with waveform 0, right uses 2 and 3
        // with waveform 1.
        for (std::size_t c = 0; c < channels; ++c) {
            if (!readSeparationBlock(*spec, 4, separation::kSpecFirstPlane + 2 * c, separation::kBins,
                                     separation::kFrames, real) ||
                !readSeparationBlock(*spec, 4, separation::kSpecFirstPlane + 2 * c + 1, separation::kBins,
                                     separation::kFrames, imag) ||
                !readSeparationBlock(*wave, 3, separation::kWaveFirstPlane + c, L, 1, direct)) {
                throw StudioSeparatorFailure(StudioSeparatorFailure::Kind::noResult);
            }
            std::vector<double>& voice = voice_[c];
            voice.resize(L);
            spectrogram_.inverse(real, imag, voice);
            // The model gives its voice in two parts, one as a spectrogram and one directly as
            // samples; their sum is the segment's voice.
            for (std::size_t i = 0; i < L; ++i) {
                voice[i] += direct[i];
            }
        }
    }

private:
    SeparationFeatures inputs(std::span<const float> left, std::span<const float> right, bool equal) {
        SeparationArray mix = SeparationArray::zeros({1, 2, L});
        SeparationArray mag = SeparationArray::zeros({1, 4, separation::kBins, separation::kFrames});
        const std::span<float> samples = mix.floats();
        const std::span<float> planes = mag.floats();
        std::copy(left.begin(), left.end(), samples.begin());
        // The right channel starts L samples in, directly after the left, which therefore has to
        // be exactly one segment long.
        std::copy(right.begin(), right.end(), samples.begin() + L);
        spectrogram_.forward(left, planes.subspan(0, kPlaneSize), planes.subspan(kPlaneSize, kPlaneSize));
        if (equal) {
            // Identical channels have identical spectrograms, so the left's two planes are copied
            // and the second transform is saved. The model still receives both channels.
            std::copy_n(planes.begin(), 2 * kPlaneSize, planes.begin() + 2 * kPlaneSize);
        } else {
            spectrogram_.forward(right, planes.subspan(2 * kPlaneSize, kPlaneSize),
                                 planes.subspan(3 * kPlaneSize, kPlaneSize));
        }
        SeparationFeatures features;
        features.emplace("mix", std::move(mix));
        features.emplace("mag", std::move(mag));
        return features;
    }

    SeparationModel& model_;
    separation::SeparationSpectrogram spectrogram_;
    std::array<std::vector<double>, 2> voice_;
};

} // namespace

SeparationModelLoader StudioSeparator::shippedModel() {
    return {};
}

bool StudioSeparator::isAvailable() {
    return static_cast<bool>(shippedModel());
}

StudioRenderer::Output StudioSeparator::separate(const Output& input, const Progress& progress,
                                                 std::stop_token stop) {
    return separate(input, progress, std::move(stop), shippedModel());
}

StudioRenderer::Output StudioSeparator::separate(const Output& input, const Progress& progress,
                                                 std::stop_token stop, const SeparationModelLoader& loader) {
    // An empty loader and a loader that answers null end in the same failure, before any audio is
    // touched.
    std::unique_ptr<SeparationModel> model = loader ? loader() : nullptr;
    if (!model) {
        throw StudioSeparatorFailure(StudioSeparatorFailure::Kind::modelMissing);
    }
    const std::size_t frames = input.left.size();
    // Both channels are read as `frames` samples long; a right channel of another length is cut or filled
    // with silence.
    std::vector<float> fittedRight;
    std::span<const float> right = input.right;
    if (right.size() != frames) {
        // With 1,000 left frames and 800 right, the 800 are copied and `resize` adds 200 zeros;
        // with 1,200 right, the last 200 are left out.
        fittedRight.assign(input.right.begin(), input.right.begin() + std::min(frames, input.right.size()));
        fittedRight.resize(frames);
        right = fittedRight;
    }
    const bool equal = sameSamples(input.left, right);

    const SeparationResampler down(separation::kSignalRate, separation::kModelRate);
    const SeparationResampler up(separation::kModelRate, separation::kSignalRate);
    SegmentReader leftReader(down, input.left);
    SegmentReader rightReader(down, right);
    const std::size_t length = leftReader.length();
    // Rounds length / H up, with at least one segment: a length of 0 or H gives 1, H + 1 gives 2.
    // The last segment thus starts within H samples of the end.
    const std::size_t segments = (std::max<std::size_t>(length, 1) + H - 1) / H;
    const std::size_t channels = equal ? 1 : 2;
    VoiceWriter leftWriter(up, length, frames);
    std::optional<VoiceWriter> rightWriter;
    if (!equal) {
        rightWriter.emplace(up, length, frames);
    }
    const std::array<VoiceWriter*, 2> writers{&leftWriter, rightWriter ? &*rightWriter : nullptr};
    // The weighted voice of the previous segment over the samples it shares with the next one.
    std::array<std::vector<double>, 2> overlap{std::vector<double>(kOverlap), std::vector<double>(kOverlap)};
    SegmentSeparation separation(*model);
    std::vector<float> joined(H);

    for (std::size_t index = 0; index < segments; ++index) {
        // Checked between segments, so a model pass already under way finishes before the
        // cancellation is thrown.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        const std::size_t start = index * H;
        leftReader.read(index);
        if (!equal) {
            rightReader.read(index);
        }
        separation.run(leftReader.segment(), equal ? leftReader.segment() : rightReader.segment(), equal);

        // Samples before the next segment's start are final: both segments' weights are in.
        const std::size_t count = length > start ? std::min(length - start, L) : 0;
        const bool last = index + 1 == segments;
        // At most H samples remain in the last segment, so it completes all of them. Earlier ones
        // complete H and leave their tail to be blended with the next.
        const std::size_t final = last ? count : std::min(count, H);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::span<const double> voice = separation.voice(c);
            std::vector<double>& carried = overlap[c];
            joined.resize(final);
            for (std::size_t k = 0; k < final; ++k) {
                double sum = triangle(k) * voice[k];
                double weight = triangle(k);
                // Sample k here is sample k + H of the previous segment, so that segment's weight
                // is added along with its carried voice. A voice of 0.2 at weight 1 and 0.5 at
                // weight 3 give (0.2 + 1.5) / 4 = 0.425.
                if (index > 0 && k < kOverlap) {
                    sum += carried[k];
                    weight += triangle(k + H);
                }
                joined[k] = static_cast<float>(sum / weight);
            }
            // Has to follow the loop above, which still reads the previous segment's tail from
            // `carried`. The tail is stored already weighted, and so is added there as it stands.
            for (std::size_t k = H; k < count; ++k) {
                carried[k - H] = triangle(k) * voice[k];
            }
            // Clears the places past the signal's end, so that nothing of an older tail is left in
            // them.
            std::fill(carried.begin() + static_cast<std::ptrdiff_t>(count > H ? count - H : 0), carried.end(),
                      0.0);
            writers[c]->append(joined);
        }
        // Called after each finished segment, on the calling thread: four segments report 0.25,
        // 0.5, 0.75 and 1.
        if (progress) {
            progress(static_cast<double>(index + 1) / static_cast<double>(segments));
        }
    }

    Output voice;
    voice.left = std::move(leftWriter).take();
    // The left voice must be taken first, since with identical channels the right one is a copy of
    // it.
    voice.right = rightWriter ? std::move(*rightWriter).take() : voice.left;
    voice.body = input.body;
    return voice;
}

} // namespace zav
