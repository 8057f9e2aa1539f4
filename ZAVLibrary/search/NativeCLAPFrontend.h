#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace zav {

// The audio front end of the sound-search audio model: one ten-second window of 48 kHz mono samples
// becomes 1,001 frames of 64 log-mel values (decibels), the model's input "features". Short input is
// repeated to fill the window, frames are centred on every 480th sample with mirror reflection at both
// ends, windowed by a periodic Hann window, transformed without scaling, and their power spectra are
// projected through the model folder's Slaney mel filter bank ("mel-slaney.f32").
//
// Immutable after creation; `features` may run on several threads at once.
class NativeCLAPFrontend {
public:
    static constexpr std::size_t sampleRate = 48'000;
    static constexpr std::size_t windowSamples = 480'000;
    static constexpr std::size_t frameLength = 1'024;
    static constexpr std::size_t hop = 480;
    static constexpr std::size_t padding = 512;
    static constexpr std::size_t bins = 513;
    static constexpr std::size_t bands = 64;
    static constexpr std::size_t frames = 1'001;
    static constexpr std::size_t featureCount = frames * bands;      // 64,064
    static constexpr std::size_t filterFileBytes = bins * bands * 4; // 131,328
    static constexpr std::size_t framesPerCancellationCheck = 64;
    static constexpr float melFloor = 1e-10f;

    // Reads the filter bank: 513 rows (bins 0 to 512) of 64 little-endian 32-bit floats. Throws Failure
    // when the file cannot be read, and NativeAudioSearchFailure(invalidModel) when it is not exactly
    // 131,328 bytes long or holds a weight that is not finite.
    explicit NativeCLAPFrontend(const std::filesystem::path& filterFile);
    // The same from the 32,832 weights themselves (a model folder of the hub's layout carries no filter
    // file: its bank is made by `melFilterBank`). Throws invalidModel for another count or a weight that
    // is not finite.
    explicit NativeCLAPFrontend(std::vector<float> filters);
    ~NativeCLAPFrontend();
    NativeCLAPFrontend(NativeCLAPFrontend&&) noexcept;
    NativeCLAPFrontend& operator=(NativeCLAPFrontend&&) noexcept;

    // The 64,064 log-mel values of the first ten seconds of `samples`, frame after frame. Throws
    // NativeAudioSearchFailure(unreadable) when `samples` is empty or any sample (also beyond ten
    // seconds) is not finite, and CancellationError when `stop` is requested (looked at before frames 0,
    // 64, 128, …). In a task, pass `co_await currentStopToken()`.
    std::vector<float> features(std::span<const float> samples, std::stop_token stop = {}) const;

    // The two mel scales a CLAP model may be trained on: Slaney's (linear below 1 kHz, logarithmic above,
    // each triangle scaled to equal area, librosa's default) and HTK's (2595 × log10(1 + f / 700), the
    // triangles unscaled, torchaudio's default).
    enum class MelScale { slaney, htk };
    // The 64 triangular bands over the 513 bins of a 1,024-point transform at 48 kHz, their edges spread
    // evenly in mel from `lowHz` to `highHz`; 513 rows of 64 weights, as the filter file holds them.
    static std::vector<float> melFilterBank(MelScale scale, double lowHz = 50, double highHz = 14'000);

    // The filter weights, row after row (513 × 64).
    std::span<const float> filters() const;
    // The periodic Hann window of 1,024 values.
    std::span<const float> window() const;

    // The ten seconds the frames are read from: at most the first 480,000 samples, repeated whole as
    // often as they fit, then zeros up to 480,000. `samples` must not be empty.
    static std::vector<float> repeatPadded(std::span<const float> samples);
    // The sample index that frame position `position` (j × 480 − 512 + i) reads from a window of
    // 480,000 samples: mirror reflection without repeating the edge sample.
    static std::size_t reflectedIndex(std::ptrdiff_t position);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zav
