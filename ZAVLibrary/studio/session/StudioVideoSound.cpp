/*
 * Decodes a movie's sound on the background executor, posts the result to the main queue and keeps
 * it playing in step with the picture. `load` and unmuting start a decode; `play` and `sync` start
 * the player once samples exist. A sound that becomes ready during playback is not started by the
 * decode itself but by the next `sync`, because `playing_` is still set. `generation_` and `life_`
 * decide whether a finished decode may still touch the object.
 */
#include "studio/session/StudioVideoSound.h"

#include "composition/engine/NativeStudioPlayer.h"
#include "platform/AudioFileReader.h"
#include "platform/Executor.h"
#include "platform/MainQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace zav {

namespace {

constexpr double kRate = NativeStudioPlayer::kSampleRate;

// `samples` at `rate` brought to 48 kHz by linear interpolation: a monitor of the video's sound, not a
// source to edit, so the cheapest faithful way serves.
std::vector<float> toStudioRate(const std::vector<float>& samples, double rate) {
    // Beyond this check there is at least one sample, so `samples.size() - 1` below cannot wrap.
    if (rate == kRate || samples.empty()) {
        return samples;
    }
    // `step` is the number of source frames per output frame. At 24 kHz it is 0.5, so 3 samples
    // give floor(2 / 0.5) + 1 = 5 frames, read at 0, 0.5, 1, 1.5 and 2.
    const double step = rate / kRate;
    const auto frames = static_cast<std::size_t>(std::floor(static_cast<double>(samples.size() - 1) / step)) + 1;
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double at = static_cast<double>(i) * step;
        const auto a = static_cast<std::size_t>(at);
        // The last output frame can fall on the last sample, which has no right neighbour; it is
        // then blended with itself.
        const std::size_t b = std::min(a + 1, samples.size() - 1);
        const auto t = static_cast<float>(at - static_cast<double>(a));
        out[i] = samples[a] + (samples[b] - samples[a]) * t;
    }
    return out;
}

} // namespace

double StudioVideoSoundSamples::duration() const {
    return static_cast<double>(std::min(left.size(), right.size())) / kRate;
}

StudioVideoSoundSamples decodeStudioVideoSound(const std::filesystem::path& file, double seconds) {
    StudioVideoSoundSamples sound;
    try {
        const auto reader = openAudioFile(file);
        const AudioFileFormat format = reader->format();
        // The negated comparisons also turn away NaN, which would otherwise reach the cast to a
        // frame count.
        if (!(format.sampleRate > 0) || format.channelCount == 0 || !(seconds > 0)) {
            return sound;
        }
        const auto limit = static_cast<std::size_t>(std::min(seconds, StudioVideoSound::kLongest) * format.sampleRate);
        // The reader gets one buffer for each channel of the file, though only the first two are
        // kept.
        std::vector<std::vector<float>> buffers(format.channelCount, std::vector<float>(AudioFileLimits::readChunkFrames));
        std::vector<float*> pointers;
        for (auto& buffer : buffers) {
            pointers.push_back(buffer.data());
        }
        const std::uint32_t second = format.channelCount > 1 ? 1 : 0;
        std::vector<float> left;
        std::vector<float> right;
        while (left.size() < limit) {
            const std::size_t want = std::min(limit - left.size(), AudioFileLimits::readChunkFrames);
            const std::size_t got = reader->read(pointers, want);
            if (got == 0) {
                break;
            }
            for (std::size_t i = 0; i < got; ++i) {
                const float l = buffers[0][i];
                const float r = buffers[second][i];
                // A NaN or infinite sample becomes silence, so it can't spread to its neighbours
                // in the interpolation.
                left.push_back(std::isfinite(l) ? l : 0.0f);
                right.push_back(std::isfinite(r) ? r : 0.0f);
            }
        }
        sound.left = toStudioRate(left, format.sampleRate);
        sound.right = toStudioRate(right, format.sampleRate);
    } catch (const std::exception&) {
        return {}; // no sound to hear: a movie without a sound track, or one whose sound does not decode
    }
    return sound;
}

StudioVideoSound::StudioVideoSound(MainQueue& queue, Executor& background, AudioDevice& device)
    : queue_(queue)
    , background_(background)
    , player_(NativeStudioPlayer::create(queue, device)) {}

StudioVideoSound::~StudioVideoSound() {
    // Ends `life_` before anything else, so a decode result still waiting in the main queue
    // returns without using this object.
    life_.reset();
    player_->shutdown();
}

void StudioVideoSound::load(const std::optional<std::filesystem::path>& file) {
    stop();
    samples_.reset();
    file_ = file;
    // The new generation makes a running decode's result stale, and clearing `decoding_` lets the
    // new file be decoded without waiting for it.
    ++generation_;
    decoding_ = false;
    if (!muted_) {
        decode();
    }
}

void StudioVideoSound::decode() {
    if (!file_ || samples_ || decoding_) {
        return;
    }
    decoding_ = true;
    const int generation = generation_;
    std::weak_ptr<int> life = life_;
    // The queue is captured apart from `self`, since this object may be gone by the time the
    // decode ends. The queue itself must outlive the work.
    MainQueue& queue = queue_;
    background_.execute([file = *file_, generation, life, &queue, self = this] {
        if (life.expired()) {
            return;
        }
        auto decoded = std::make_shared<const StudioVideoSoundSamples>(decodeStudioVideoSound(file, kLongest));
        queue.post([decoded = std::move(decoded), generation, life, self] {
            // The order matters: `self` may be read only once `life` is known to hold.
            if (life.expired() || generation != self->generation_) {
                return;
            }
            // A file without sound stays without: `decoding_` is left set, so it is not read again.
            if (decoded->duration() > 0) {
                self->samples_ = decoded;
                self->decoding_ = false;
            }
        });
    });
}

void StudioVideoSound::play(double videoTime) {
    playing_ = true;
    // Without a position `sync` has no drift to compare, so the sound starts exactly at
    // `videoTime` even when it was within the tolerance.
    stop();
    sync(videoTime);
}

void StudioVideoSound::sync(double videoTime) {
    if (!playing_ || muted_ || !samples_) {
        return;
    }
    // Stopping here leaves `playing_` set, so a later time inside the sound starts it again. NaN
    // ends up here too.
    if (!(videoTime >= 0) || videoTime >= samples_->duration()) {
        stop(); // before the video's first frame, or past its sound
        return;
    }
    const auto at = player_->position();
    // With the sound at 10.00 s, a picture at 10.10 s is left alone and one at 10.15 s restarts
    // the sound there. A sound that is ahead is treated the same way.
    if (!at || std::abs(*at - videoTime) > kDrift) {
        start(videoTime);
    }
}

void StudioVideoSound::pause() {
    playing_ = false;
    stop();
}

void StudioVideoSound::setMuted(bool muted) {
    muted_ = muted;
    if (muted_) {
        stop();
    } else {
        // Does nothing when the samples are already there, and `playing_` was kept through the
        // mute, so the next `sync` is enough to be heard again.
        decode();
    }
}

bool StudioVideoSound::sounding() const {
    return player_->position().has_value();
}

std::optional<double> StudioVideoSound::position() const {
    return player_->position();
}

void StudioVideoSound::start(double videoTime) {
    // Needs `samples_`; `sync`, the one caller, has checked it.
    player_->play(samples_->left, samples_->right, false, videoTime);
}

void StudioVideoSound::stop() {
    if (player_->position()) {
        player_->stop();
    }
}

} // namespace zav
