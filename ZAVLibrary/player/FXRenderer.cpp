/*
 * Renders one edit from a source file into a 16-bit WAV file. The selected stretch is decoded into
 * memory as one float buffer per channel, and each stage hands those buffers, all of equal length,
 * to the next: reverse, channel treatment, pitch, effect chain, fade, normalize, gain and clamp.
 * Sizes are settled before the decode, so an oversized selection is refused before its buffers
 * exist. The stop token is polled inside the long loops and once more before writing. Failures
 * leave as exceptions, and the destination is touched only by the last rename.
 */
#include "player/FXRenderer.h"

#include "platform/AudioFileReader.h"
#include "platform/Failure.h"
#include "platform/StateFiles.h"
#include "platform/Task.h"
#include "platform/WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>
#include <system_error>

namespace zav {

namespace {

constexpr std::size_t kReadFrames = 8192;
constexpr std::size_t kMinimumFrames = 16;
// Applied to the selection, to its length after the pitch change and again to what the effect
// chain returns.
constexpr double kMemoryLimit = 536870912.0; // bytes of the (in + out) × channels × 8 estimate

void checkStop(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// The length when the file states it; otherwise counted by decoding it once.
std::int64_t frameLength(AudioFileReader& reader) {
    if (const auto stated = reader.format().frameCount) {
        return *stated;
    }
    const std::uint32_t count = reader.format().channelCount;
    std::vector<std::vector<float>> scratch(count, std::vector<float>(kReadFrames));
    std::vector<float*> pointers;
    for (auto& buffer : scratch) {
        pointers.push_back(buffer.data());
    }
    std::int64_t total = 0;
    // Counting leaves the reader at its end, so the stretch can only be decoded after a seek.
    while (const std::size_t got = reader.read(pointers, kReadFrames)) {
        total += static_cast<std::int64_t>(got);
    }
    return total;
}

// Reads `frames` frames from `start`, halving a read that fails or delivers nothing, down to one frame.
FXChannels decode(AudioFileReader& reader, std::int64_t start, std::size_t frames,
                  const std::stop_token& stop) {
    const std::size_t count = reader.format().channelCount;
    FXChannels channels(count, std::vector<float>(frames, 0.0f));
    std::vector<std::vector<float>> chunk;
    std::vector<float*> pointers;
    try {
        chunk.assign(count, std::vector<float>(kReadFrames));
    } catch (const std::bad_alloc&) {
        throw Failure(kFXBufferMessage);
    }
    for (auto& buffer : chunk) {
        pointers.push_back(buffer.data());
    }
    reader.seek(start);
    std::size_t done = 0;
    std::size_t wanted = std::min(frames, kReadFrames);
    while (done < frames) {
        checkStop(stop);
        wanted = std::min(wanted, frames - done);
        std::size_t got = 0;
        try {
            // A reader that reports more than was asked is held to the request, so the copy below
            // stays inside both buffers.
            got = std::min(reader.read(pointers, wanted), wanted);
        } catch (const AudioFileError&) {
            got = 0;
        }
        if (got == 0) {
            // From a full block the requests fall 8192, 4096, 2048 and so on to 1; a single frame
            // that still cannot be read ends the render.
            if (wanted < 2) {
                throw Failure(kFXDecodeMessage);
            }
            wanted /= 2;
            try {
                // The failed read may have moved the reader, so it goes back to the first frame
                // still missing; otherwise the channels would skip audio.
                reader.seek(start + static_cast<std::int64_t>(done));
            } catch (const AudioFileError&) {
                throw Failure(kFXDecodeMessage);
            }
            continue;
        }
        for (std::size_t c = 0; c < count; ++c) {
            std::copy_n(chunk[c].begin(), got, channels[c].begin() + static_cast<std::ptrdiff_t>(done));
        }
        done += got;
        // A success restores the full block size, so one bad spot does not slow the rest of the
        // decode.
        wanted = std::min(frames - done, kReadFrames);
    }
    return channels;
}

// The region's frame: seconds × rate to the nearest integer, halves away from zero, at most `length`.
std::int64_t frameAt(double seconds, double rate, std::int64_t length) {
    const double frame = std::round(seconds * rate);
    // Compared as doubles before the cast, so a large product never reaches the integer
    // conversion. The caller has already removed non-finite and negative seconds. At 44,100 Hz,
    // 0.5 s is frame 22,050.
    return frame >= static_cast<double>(length) ? length : static_cast<std::int64_t>(frame);
}

// "swap" exchanges the first two channels and leaves further ones in place; "mono" averages them
// all into one, so 0.8 and 0.4 become 0.6 and the later stages and the file have a single channel.
// Any other text changes nothing.
void treatChannels(FXChannels& channels, const std::string& treatment) {
    if (channels.size() < 2) {
        return;
    }
    if (treatment == "swap") {
        std::swap(channels[0], channels[1]);
    } else if (treatment == "mono") {
        const float count = static_cast<float>(channels.size());
        std::vector<float> mono(channels.front().size(), 0.0f);
        for (const auto& channel : channels) {
            for (std::size_t j = 0; j < mono.size(); ++j) {
                mono[j] += channel[j] / count;
            }
        }
        channels.assign(1, std::move(mono));
    }
}

// Applies a raised-cosine ramp to both ends at once, walking inward: the gain is 0 at the
// outermost sample and 0.5 halfway. At 44,100 Hz, 10 ms is 441 frames. When the sound is shorter
// than two ramps they overlap, and samples there take both gains.
void fade(FXChannels& channels, double sampleRate, double fadeMs) {
    const std::size_t length = channels.front().size();
    const double wanted = std::trunc(sampleRate * fadeMs / 1000);
    // The negated test also turns away NaN, which a plain "less than 2" would let through to the
    // cast.
    if (!(wanted >= 2)) {
        return;
    }
    const std::size_t n = std::min(length, static_cast<std::size_t>(std::min(wanted, 1e18)));
    if (n < 2) {
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const double g =
            0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
        for (auto& channel : channels) {
            channel[k] = static_cast<float>(channel[k] * g);
            channel[length - 1 - k] = static_cast<float>(channel[length - 1 - k] * g);
        }
    }
}

void scale(FXChannels& channels, double factor) {
    for (auto& channel : channels) {
        for (float& sample : channel) {
            sample = static_cast<float>(sample * factor);
        }
    }
}

float clampedSample(float sample) {
    // Tested first because clamp returns NaN unchanged; infinities need no such test and end at -1
    // or 1.
    if (std::isnan(sample)) {
        return 0.0f;
    }
    return std::clamp(sample, -1.0f, 1.0f);
}

void writeWav(const FXChannels& channels, double sampleRate, const std::filesystem::path& destination) {
    const std::filesystem::path folder = destination.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    // A new UUID and ".wav" (the extension picks the container), locked and noted in the journal of partial
    // files, whose sweep at the next start removes a render a kill cut short.
    LockedPartialFile temporary(folder.empty() ? std::filesystem::path(".") : folder, "", ".wav");
    WavFileWriter writer(temporary.path(), sampleRate, static_cast<std::uint32_t>(channels.size()),
                         WavSampleFormat::pcm16);
    std::vector<const float*> pointers;
    for (const auto& channel : channels) {
        pointers.push_back(channel.data());
    }
    writer.write(pointers, channels.front().size());
    writer.close();
    // One replacing rename: the destination is never missing in between.
    std::filesystem::rename(temporary.path(), destination);
    // Given up only once the rename has succeeded; if an earlier step throws, the partial file is
    // still the guard's.
    temporary.release();
}

} // namespace

// Windowed-sinc resampling: output frame n is a weighted mean of up to 32 input frames around
// position ratio × n. A ratio of 2, twelve semitones up, reads twice as fast: output 100 is
// centred on input 200 and uses frames 185 to 216. The channels must have equal lengths and the
// ratio must be positive.
FXChannels resampleForPitch(const FXChannels& channels, double ratio, std::size_t outputFrames,
                            std::stop_token stop) {
    const std::size_t count = channels.size();
    const std::size_t inputFrames = count == 0 ? 0 : channels.front().size();
    FXChannels output(count, std::vector<float>(outputFrames));
    // When the sound is sped up, the sinc is widened to lower its cutoff, which keeps content
    // above the new Nyquist limit from folding back. Slowing down leaves it at 1.
    const double s = std::min(1 / ratio, 1.0);
    // From one tap to the next the sinc's angle falls by sπ and the window's by π/16: both are stepped by
    // rotation, so each output sample costs four sines and cosines instead of 64.
    const double sincStepCos = std::cos(s * std::numbers::pi);
    const double sincStepSin = std::sin(s * std::numbers::pi);
    const double windowStepCos = std::cos(std::numbers::pi / 16);
    const double windowStepSin = std::sin(std::numbers::pi / 16);
    std::array<double, 32> weights{};
    for (std::size_t n = 0; n < outputFrames; ++n) {
        if (n % 512 == 0) {
            checkStop(stop);
        }
        const double t = ratio * static_cast<double>(n);
        const auto c = static_cast<std::int64_t>(t);
        // At most 32 taps, the size of `weights`; near either end of the input fewer remain.
        const std::int64_t first = std::max<std::int64_t>(c - 15, 0);
        const std::int64_t last = std::min<std::int64_t>(c + 16, static_cast<std::int64_t>(inputFrames) - 1);
        const double x0 = (t - static_cast<double>(first)) * std::numbers::pi;
        // The angles are computed afresh for each output frame, so rounding from the rotation
        // builds up over 32 steps at most.
        double sinA = std::sin(s * x0);
        double cosA = std::cos(s * x0);
        double sinW = std::sin(x0 / 16);
        double cosW = std::cos(x0 / 16);
        double weightSum = 0;
        std::int64_t used = 0;
        for (std::int64_t k = first; k <= last; ++k) {
            const double distance = t - static_cast<double>(k);
            double weight = 0;
            // On a whole position the last tap is exactly 16 frames away, where the window reaches
            // zero.
            if (std::fabs(distance) < 16) {
                const double sx = s * distance * std::numbers::pi;
                // At the tap's own position the quotient would be 0 ÷ 0; its limit is 1.
                const double sinc = std::fabs(sx) < 0.000001 ? 1 : sinA / sx;
                const double window = 0.5 + 0.5 * cosW;
                weight = window * s * sinc;
            }
            weights[static_cast<std::size_t>(k - first)] = weight;
            weightSum += weight;
            used = k - first + 1;
            // The new sine waits in a temporary because the cosine update still needs the old one.
            const double nextSinA = sinA * sincStepCos - cosA * sincStepSin;
            cosA = cosA * sincStepCos + sinA * sincStepSin;
            sinA = nextSinA;
            const double nextSinW = sinW * windowStepCos - cosW * windowStepSin;
            cosW = cosW * windowStepCos + sinW * windowStepSin;
            sinW = nextSinW;
        }
        const bool usable = std::fabs(weightSum) > 0.000001;
        for (std::size_t ch = 0; ch < count; ++ch) {
            if (!usable) {
                output[ch][n] = 0;
                continue;
            }
            const float* input = channels[ch].data() + first;
            double valueSum = 0;
            for (std::int64_t j = 0; j < used; ++j) {
                valueSum += weights[static_cast<std::size_t>(j)] * input[j];
            }
            // Dividing by the weight sum keeps a constant input at its level, also at the edges
            // where taps are missing.
            output[ch][n] = static_cast<float>(valueSum / weightSum);
        }
    }
    return output;
}

void renderFXEdit(const std::filesystem::path& source, const NativeFXSettings& requested,
                  const std::optional<SoundRegion>& region, const std::filesystem::path& destination,
                  std::stop_token stop, const FXSourceOpener& open) {
    const NativeFXSettings settings = withFiniteAmounts(requested);
    const std::unique_ptr<AudioFileReader> reader = open ? open(source) : openAudioFile(source);
    const double rate = reader->format().sampleRate;
    const std::size_t channelCount = reader->format().channelCount;
    // The limit of 96 semitones keeps the ratio between 1/256 and 256.
    if (!std::isfinite(rate) || rate <= 0 || !std::isfinite(settings.pitch) ||
        std::fabs(settings.pitch) > 96) {
        throw Failure(kFXInvalidValueMessage);
    }
    const std::int64_t length = frameLength(*reader);
    const double duration = static_cast<double>(length) / rate;

    double start = 0;
    double end = duration;
    if (region) {
        if (!std::isfinite(region->lower) || !std::isfinite(region->upper)) {
            throw Failure(kFXInvalidValueMessage);
        }
        start = std::min(std::max(region->lower, 0.0), duration);
        // The upper bound is raised to the start, so a region of 5 to 3 s becomes empty and is
        // refused by the size test below.
        end = std::min(std::max(region->upper, start), duration);
    } else if (!(duration > 0)) {
        start = end = duration;
    }
    const std::int64_t startFrame = frameAt(start, rate, length);
    const std::int64_t endFrame = frameAt(end, rate, length);
    const auto inputFrames = static_cast<double>(std::max<std::int64_t>(endFrame - startFrame, 0));

    const double ratio = std::exp2(settings.pitch / 12);
    const double outputFrames = std::ceil(inputFrames / ratio);
    // Computed in doubles before the large buffers are allocated, and with the source's channel
    // count even if the edit mixes to mono. For stereo without a pitch change the limit is just
    // under 16,777,216 frames, about 380 s at 44,100 Hz.
    if (inputFrames < kMinimumFrames || outputFrames < kMinimumFrames || channelCount < 1 ||
        (inputFrames + outputFrames) * static_cast<double>(channelCount) * 8 >= kMemoryLimit) {
        throw Failure(kFXSelectionSizeMessage);
    }

    FXChannels channels = decode(*reader, startFrame, static_cast<std::size_t>(inputFrames), stop);
    // Reversal comes before the chain, so echo and room ring on after the reversed sound instead
    // of being reversed with it.
    if (settings.reverse) {
        for (auto& channel : channels) {
            std::reverse(channel.begin(), channel.end());
        }
    }
    treatChannels(channels, settings.channels);
    if (std::fabs(ratio - 1) >= 0.00001) {
        channels = resampleForPitch(channels, ratio, static_cast<std::size_t>(outputFrames), stop);
    }
    if (needsFXEngineChain(settings)) {
        channels = renderFXEngineChain(std::move(channels), settings, rate, stop);
    }
    // The chain can shorten the sound: 40 frames at speed 4 may come back as 10. The fade and the
    // writer also rely on a first channel being there.
    if (channels.empty() || channels.front().size() < kMinimumFrames) {
        throw Failure(kFXTooShortMessage);
    }
    // Fading after the chain puts the closing ramp on the end of the tail, and doing it before
    // normalizing means the peak is measured on the faded sound.
    if (settings.fade) {
        fade(channels, rate, settings.fadeMs);
    }
    if (settings.normalize) {
        float peak = 0;
        for (const auto& channel : channels) {
            for (const float sample : channel) {
                peak = std::max(peak, std::fabs(sample));
            }
        }
        // One peak for all channels keeps their balance, and silence is left alone since it has
        // nothing to divide by. With a peak of 0.25 and a target of -6 dB the factor is about 2.
        if (peak > 0) {
            scale(channels, std::pow(10.0, settings.peakDb / 20) / peak);
        }
    }
    // Gain adds to the normalized level: a -1 dB peak with 6 dB of gain reaches +5 dB, and the
    // clamp below cuts it at full scale.
    if (settings.gainDb != 0) {
        scale(channels, std::pow(10.0, settings.gainDb / 20));
    }
    // WAV files carry their channels in order; the writer marks them so for every count.
    try {
        for (auto& channel : channels) {
            std::transform(channel.begin(), channel.end(), channel.begin(), clampedSample);
        }
    } catch (const std::bad_alloc&) {
        throw Failure(kFXProcessedAudioMessage);
    }
    // The last point at which a stop is noticed; the write then runs to its end.
    checkStop(stop);
    writeWav(channels, rate, destination);
}

} // namespace zav
