#pragma once

#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"
#include "player/FXEngineChain.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace zav {

class AudioFileReader;

// Opens a sound for decoding; `openAudioFile` unless a test says otherwise.
using FXSourceOpener = std::function<std::unique_ptr<AudioFileReader>(const std::filesystem::path&)>;

inline constexpr const char* kFXInvalidValueMessage = "This region or effect has an invalid value.";
inline constexpr const char* kFXSelectionSizeMessage =
    "This selection is empty or too large to edit. Select a shorter region.";
inline constexpr const char* kFXBufferMessage = "Could not allocate the audio buffer";
inline constexpr const char* kFXDecodeMessage = "Could not decode the selected audio";
inline constexpr const char* kFXTooShortMessage = "This selection is too short for these effects.";
inline constexpr const char* kFXChannelLayoutMessage = "Could not preserve the audio channel layout";
inline constexpr const char* kFXProcessedAudioMessage = "Could not create processed audio";

// Renders the edit `settings` of `source`, cut to `region` (seconds) when given, into a 16-bit PCM WAV
// at the source's rate at `destination` (replacing a file there). The work is done in memory: decode in
// reads of at most 8,192 frames (halved down to one frame where a read fails), reverse, channels, pitch
// by windowed-sinc resampling, the effect chain when needed, fades, normalising, gain, samples clamped
// to ±1 as written. Throws `Failure` with one of the texts above or the chain's, the opener's or the file
// system's errors, or `CancellationError` once `stop` is requested. A failure leaves no file behind and
// the destination untouched. Synchronous; any thread; several may run at once.
void renderFXEdit(const std::filesystem::path& source, const NativeFXSettings& settings,
                  const std::optional<SoundRegion>& region, const std::filesystem::path& destination,
                  std::stop_token stop = {}, const FXSourceOpener& open = {});

// Resamples every channel by `ratio` (input samples per output sample) to `outputFrames` samples with a
// 32-tap windowed sinc of half-width 16, normalised by the sum of its weights. The weights of an output
// sample are computed once for all channels. Throws `CancellationError` (checked every 512 samples).
FXChannels resampleForPitch(const FXChannels& channels, double ratio, std::size_t outputFrames,
                            std::stop_token stop = {});

} // namespace zav
