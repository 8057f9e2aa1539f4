/*
 * Collects microphone input in a take shared between the input stream and the recorder, then trims
 * it into a source. `start` opens the stream with a new take as its sink, the input thread appends
 * to it under the take's lock, and `stop` lets the stream go before it copies the samples.
 */
#include "composition/engine/NativeStudioRecorder.h"

#include "platform/Failure.h"

#include <algorithm>
#include <cmath>

namespace zav {

NativeStudioTake::NativeStudioTake(std::size_t limit)
    : limit_(limit) {}

void NativeStudioTake::append(std::span<const float* const> channels, std::uint32_t frames) {
    if (frames == 0 || channels.empty() ||
        std::any_of(channels.begin(), channels.end(), [](const float* channel) { return channel == nullptr; })) {
        return;
    }
    // The mono mix is made before the lock is taken, so a reader on the main thread waits only for
    // the insertion.
    std::vector<float> mono(frames, 0.0f);
    const auto count = static_cast<float>(channels.size());
    for (const float* channel : channels) {
        for (std::uint32_t j = 0; j < frames; ++j) {
            mono[j] += channel[j] / count;
        }
    }
    std::lock_guard guard(lock_);
    // The limit is tested before a whole buffer is added, so the last buffer may go past it: with
    // a limit of 1,440,000, a take of 1,437,696 still accepts 4,096 more.
    if (collected_.size() < limit_) {
        collected_.insert(collected_.end(), mono.begin(), mono.end());
    }
}

void NativeStudioTake::capture(std::span<const float* const> channels, std::uint32_t frames) noexcept {
    try {
        append(channels, frames);
    } catch (...) {
        // Out of memory on the input thread: the buffer is lost, the take goes on.
    }
}

std::vector<float> NativeStudioTake::collected() const {
    std::lock_guard guard(lock_);
    return collected_;
}

std::size_t NativeStudioTake::size() const {
    std::lock_guard guard(lock_);
    return collected_.size();
}

NativeStudioRecorder::NativeStudioRecorder(AudioDevice& device)
    : device_(device) {}

NativeStudioRecorder::~NativeStudioRecorder() {
    stream_.reset();
}

void NativeStudioRecorder::start() {
    if (stream_) {
        stop();
    }
    const std::optional<AudioDeviceInfo> input = defaultInputDevice(device_.devices());
    if (!input) {
        throw Failure(kNoInputDeviceMessage);
    }
    // When the device names no rate, the previous one stays, 48,000 at first.
    if (input->preferredSampleRate > 0) {
        sampleRate_ = input->preferredSampleRate;
    }
    auto take = std::make_shared<NativeStudioTake>(static_cast<std::size_t>(sampleRate_ * kLimitSeconds));
    AudioStreamFormat format;
    format.sampleRate = static_cast<std::uint32_t>(sampleRate_);
    format.channels = std::clamp<std::uint32_t>(input->inputChannels, 1, 2);
    format.bufferFrames = kTapFrames;
    std::unique_ptr<AudioStream> stream = device_.openInput(format, take, input->id);
    stream->start();
    // The members are set only after the stream has started. If opening or starting throws, the
    // local stream and take are released and `isRecording` stays false.
    stream_ = std::move(stream);
    take_ = std::move(take);
    started_ = std::chrono::system_clock::now();
}

double NativeStudioRecorder::recordedSeconds() const {
    return take_ ? static_cast<double>(take_->size()) / sampleRate_ : 0;
}

std::optional<StudioSource> NativeStudioRecorder::stop() {
    stream_.reset();
    started_.reset();
    const std::vector<float> samples = take_ ? take_->collected() : std::vector<float>{};
    take_.reset();
    // At 48,000 Hz this is 2,400 samples, and a take of exactly that length is still too short.
    // The test comes before trimming, so the returned samples can be fewer.
    const auto minimum = static_cast<std::size_t>(sampleRate_ * kMinimumSeconds);
    if (samples.size() <= minimum) {
        return std::nullopt;
    }
    return StudioSource{trimTake(samples), sampleRate_};
}

std::vector<float> trimTake(const std::vector<float>& samples) {
    const auto loud = [](float sample) { return std::fabs(sample) > 0.02f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) {
        return samples;
    }
    // This search cannot fail, because a loud sample was found from the front.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    const auto f = static_cast<std::size_t>(first - samples.begin());
    const std::size_t l = samples.size() - 1 - static_cast<std::size_t>(last - samples.rbegin());
    // For 48,000 samples that are loud from 10,000 to 20,000, the result runs from 9,520 to 22,400
    // inclusive, 12,881 samples. The margins are sample counts, so their duration depends on the
    // rate.
    const std::size_t from = f > 480 ? f - 480 : 0;
    const std::size_t to = std::min(samples.size() - 1, l + 2'400);
    if (from == 0 && to == samples.size() - 1) {
        return samples;
    }
    return std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                              samples.begin() + static_cast<std::ptrdiff_t>(to) + 1);
}

} // namespace zav
