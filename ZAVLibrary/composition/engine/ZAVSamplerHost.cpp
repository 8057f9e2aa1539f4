/*
 * Plays prepared samples as notes: the control side queues note events in a ring, and the audio
 * callback drains them, mixes the voices and applies level, pan and metering. While audio runs the
 * two sides share state through the atomics and the ring in SamplerCore, without a lock, so
 * control calls must not overlap one another. A generation number orders everything: raising it
 * makes the next render clear its voices and skip events stamped with another number, and the
 * number render acknowledges tells the control side which replaced sample sets it may free. A
 * sample has to be in the prepared set before a note can use it.
 */
#include "composition/engine/ZAVSamplerHost.h"

#include "composition/engine/StudioEngineSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {
namespace {

// The host's render callback on an output stream; it keeps the host alive as long as the stream.
class SamplerSourceNode final : public AudioRenderSource {
public:
    explicit SamplerSourceNode(std::shared_ptr<ZAVSamplerHost> host)
        : host_(std::move(host)) {}
    int render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept override {
        return host_->render(&silence, frames, channels);
    }

private:
    std::shared_ptr<ZAVSamplerHost> host_;
};

} // namespace

ZAVPreparedSample::ZAVPreparedSample(std::shared_ptr<const DecodedSampleBuffer> buffer, std::int64_t root,
                                     std::int64_t velocity)
    : buffer_(std::move(buffer))
    , root_(root)
    , velocity_(velocity) {
    // Reads buffer_, since the parameter has been moved from. The view holds raw pointers into
    // that buffer, so they last only as long as this object. Without a buffer or channels the
    // pointers are not set here.
    if (buffer_ && !buffer_->channels.empty()) {
        view_.l = buffer_->channels[0].data();
        // Mono plays through both sides from the same data. With two channels of unequal length
        // the shorter one sets the frame count, so render never reads past either.
        view_.r = buffer_->channels.size() >= 2 ? buffer_->channels[1].data() : view_.l;
        view_.frames = buffer_->frameLength();
        if (buffer_->channels.size() >= 2) {
            view_.frames = std::min(view_.frames, static_cast<std::uint32_t>(buffer_->channels[1].size()));
        }
        view_.rate = buffer_->sampleRate;
    }
    view_.root = toInt32(root);
    view_.velocity = toInt32(velocity);
}

ZAVSamplerHost::ZAVSamplerHost()
    : core_(std::make_unique<SamplerCore>()) {}

std::shared_ptr<ZAVSamplerHost> ZAVSamplerHost::create() {
    return std::shared_ptr<ZAVSamplerHost>(new ZAVSamplerHost());
}

std::shared_ptr<AudioRenderSource> ZAVSamplerHost::newSourceNode() {
    // shared_from_this throws unless a shared_ptr already owns the host, which create() ensures.
    return std::make_shared<SamplerSourceNode>(shared_from_this());
}

// Swaps the sample set without waiting for the audio thread. If the generation was 4 it becomes 5
// and the old set is kept with after = 5, because voices and queued events may still point into it
// until a render acknowledges 5. Notes sounding from the old set are cut.
void ZAVSamplerHost::prepareSamples(const SampleSet& samples) {
    const std::uint64_t old = core_->generation.fetch_add(1, std::memory_order_release);
    retired_.push_back(RetiredSet{old + 1, std::move(prepared_)});
    prepared_ = samples;
    collectRetiredSamples();
}

// Frees retired sets here on the control side, not in the audio callback. The acquire load pairs
// with the release store in render, so the voices that used a set are already cleared when it
// goes.
void ZAVSamplerHost::collectRetiredSamples() {
    const std::uint64_t acknowledged = core_->acknowledgedGeneration.load(std::memory_order_acquire);
    std::erase_if(retired_, [acknowledged](const RetiredSet& set) { return set.after <= acknowledged; });
}

// Writes the voices directly and frees samples without an acknowledgement, so no render may be
// running. Raising the generation keeps events still in the ring, which point at the freed
// samples, from being played later.
void ZAVSamplerHost::releaseSamplesAfterAudioStopped() {
    core_->generation.fetch_add(1, std::memory_order_release);
    core_->voices.fill(SamplerVoice{});
    prepared_.clear();
    retired_.clear();
}

bool ZAVSamplerHost::publish(Publish kind, const SamplerFrameView* sample, std::uint64_t tag, std::int32_t note,
                             std::int32_t velocity) {
    SamplerCore& core = *core_;
    const std::uint32_t w = core.writeIndex.load(std::memory_order_relaxed);
    const std::uint32_t r = core.readIndex.load(std::memory_order_acquire);
    // The indices run on without being reduced, so their unsigned difference is the number of
    // waiting events even after a wrap. A refused note on only loses a note, but a lost note off
    // could leave one sounding, so a full ring cuts everything instead.
    if (w - r >= SamplerCore::kEvents) {
        if (kind != Publish::noteOn) {
            allNotesOff();
        }
        return false;
    }
    SamplerEvent& event = core.events[w % SamplerCore::kEvents];
    event.generation = core.generation.load(std::memory_order_acquire);
    event.sample = kind == Publish::noteOn ? sample : nullptr;
    event.tag = kind == Publish::releaseAll ? 0 : tag;
    event.note = kind == Publish::noteOn ? note : 0;
    event.velocity = kind == Publish::noteOn ? velocity : 0;
    event.off = kind != Publish::noteOn;
    event.all = kind == Publish::releaseAll;
    // Stored last with release, so render sees the slot completely filled before it sees the new
    // index.
    core.writeIndex.store(w + 1, std::memory_order_release);
    return true;
}

bool ZAVSamplerHost::noteOn(const std::shared_ptr<ZAVPreparedSample>& sample, std::int64_t note,
                            std::int64_t velocity, std::uint64_t tag) {
    // Events carry a bare pointer to the sample's view; membership in the prepared set is what
    // keeps that view alive, through retirement if necessary.
    if (!sample || std::find(prepared_.begin(), prepared_.end(), sample) == prepared_.end()) {
        return false;
    }
    return publish(Publish::noteOn, sample->sample(), tag, toInt32(note), toInt32(velocity));
}

void ZAVSamplerHost::noteOff(std::uint64_t tag) {
    publish(Publish::noteOff, nullptr, tag, 0, 0);
}

void ZAVSamplerHost::releaseAllNotes() {
    publish(Publish::releaseAll, nullptr, 0, 0, 0);
}

// Cuts voices at the next render with no release phase and discards events queued before the call,
// whereas releaseAllNotes lets the voices ring out. It needs no ring slot, so publish can fall
// back on it.
void ZAVSamplerHost::allNotesOff() {
    core_->generation.fetch_add(1, std::memory_order_release);
}

bool ZAVSamplerHost::isBusy() const {
    const SamplerCore& core = *core_;
    if (core.activeVoices.load() != 0) {
        return true;
    }
    if (core.readIndex.load() != core.writeIndex.load()) {
        return true;
    }
    // A raised generation counts as busy until a render has taken it up, even with no voices or
    // events left.
    return core.generation.load() != core.acknowledgedGeneration.load();
}

void ZAVSamplerHost::startVoice(const SamplerEvent& event) {
    SamplerCore& core = *core_;
    const auto finished = [](const SamplerVoice& voice) {
        return voice.sample == nullptr || samplerVoiceIsFinished(voice.state, voice.sample->frames);
    };
    // Takes the first idle or finished voice, otherwise the first in array order that is past its
    // hold.
    SamplerVoice* taken = nullptr;
    for (SamplerVoice& voice : core.voices) {
        if (!voice.active || finished(voice)) {
            taken = &voice;
            break;
        }
    }
    if (taken == nullptr) {
        for (SamplerVoice& voice : core.voices) {
            if (voice.state.played >= voice.state.hold) {
                taken = &voice;
                break;
            }
        }
    }
    if (taken == nullptr) {
        return; // every voice is still held: the note is dropped
    }
    // Worked out before the voice is overwritten, as it depends on the old sample and state. Only
    // a voice cut while still sounding needs a fade, which starts from its last output to avoid a
    // jump.
    const std::uint32_t crossfade = taken->active && !finished(*taken) ? kCrossfadeFrames : 0;
    const SamplerFrameView& sample = *event.sample;
    taken->sample = event.sample;
    taken->tag = event.tag;
    taken->active = true;
    taken->state = samplerVoiceStart(event.note, sample.root, event.velocity, sample.velocity, sample.rate,
                                     kHoldSeconds, kReleaseSeconds);
    taken->fadeFrames = crossfade;
    taken->fadeLeft = taken->lastLeft;
    taken->fadeRight = taken->lastRight;
}

int ZAVSamplerHost::render(bool* silence, std::uint32_t frames, std::span<float* const> buffers) noexcept {
    if (buffers.size() < 2 || buffers[0] == nullptr || buffers[1] == nullptr) {
        return kAudioParameterError;
    }
    SamplerCore& core = *core_;
    const std::uint64_t g = core.generation.load(std::memory_order_acquire);
    // Clearing comes before the acknowledgement below, which promises that no voice still points
    // into an older set.
    if (g != core.renderGeneration) {
        core.voices.fill(SamplerVoice{});
        core.renderGeneration = g;
    }

    // Drain the ring.
    const std::uint32_t end = core.writeIndex.load(std::memory_order_acquire);
    std::uint32_t i = core.readIndex.load(std::memory_order_relaxed);
    for (; i != end; ++i) {
        const SamplerEvent& event = core.events[i % SamplerCore::kEvents];
        if (event.generation != g) {
            continue;
        }
        if (event.off) {
            for (SamplerVoice& voice : core.voices) {
                if (voice.active && (event.all || voice.tag == event.tag)) {
                    samplerVoiceRelease(voice.state);
                }
            }
        } else if (event.sample != nullptr) {
            startVoice(event);
        }
    }
    // Hands the drained slots back to publish, so it must follow the last read of an event.
    core.readIndex.store(i, std::memory_order_release);
    core.acknowledgedGeneration.store(g, std::memory_order_release);

    // Voices, one after another into the two buffers: the same sums as frame by frame, in voice order.
    float* const left = buffers[0];
    float* const right = buffers[1];
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    for (SamplerVoice& voice : core.voices) {
        if (!voice.active) {
            continue;
        }
        const SamplerFrameView* sample = voice.sample;
        if (sample == nullptr || sample->l == nullptr || sample->r == nullptr || sample->frames == 0) {
            voice.active = false;
            continue;
        }
        for (std::uint32_t k = 0; k < frames; ++k) {
            float a = 0;
            float b = 0;
            if (!samplerVoiceRenderFrame(voice.state, sample->l, sample->r, sample->frames, a, b, 1.0)) {
                voice.active = false;
                break;
            }
            if (voice.fadeFrames != 0) {
                // fadeFrames counts down from kCrossfadeFrames, so d is 0 on the first frame,
                // giving exactly the old voice's last output, and rises by 1 / kCrossfadeFrames a
                // frame towards the new note.
                const float d = 1.0f - static_cast<float>(voice.fadeFrames) / static_cast<float>(kCrossfadeFrames);
                a = a * d + voice.fadeLeft * (1.0f - d);
                b = b * d + voice.fadeRight * (1.0f - d);
                voice.fadeFrames -= 1;
            }
            // Kept after blending, so a voice taken again in mid-fade continues from what was
            // actually heard.
            voice.lastLeft = a;
            voice.lastRight = b;
            left[k] += a;
            right[k] += b;
        }
    }

    // Level and pan, smoothed per frame; meters.
    const float level = core.level.load(std::memory_order_acquire);
    const float pan = core.pan.load(std::memory_order_acquire);
    float peakLeft = 0;
    float peakRight = 0;
    double sumLeft = 0;
    double sumRight = 0;
    for (std::uint32_t k = 0; k < frames; ++k) {
        // Each frame closes 0.7 % of the remaining gap, about half of it in 99 frames, so a change
        // of level or pan does not click. The smoothed values carry over between blocks.
        core.smoothedLevel += (level - core.smoothedLevel) * 0.007f;
        core.smoothedPan += (pan - core.smoothedPan) * 0.007f;
        // Pan only turns the opposite side down: 0 leaves both at full, and 0.5 gives left 0.5 and
        // right min(1.5, 1) = 1.
        const float outLeft = left[k] * core.smoothedLevel * std::min(1.0f - core.smoothedPan, 1.0f);
        const float outRight = right[k] * core.smoothedLevel * std::min(1.0f + core.smoothedPan, 1.0f);
        left[k] = outLeft;
        right[k] = outRight;
        peakLeft = std::max(peakLeft, std::fabs(outLeft));
        peakRight = std::max(peakRight, std::fabs(outRight));
        sumLeft += static_cast<double>(outLeft) * outLeft;
        sumRight += static_cast<double>(outRight) * outRight;
    }
    std::uint32_t active = 0;
    for (const SamplerVoice& voice : core.voices) {
        active += voice.active ? 1 : 0;
    }
    core.activeVoices.store(active, std::memory_order_release);
    core.layerMeter[0].store(peakLeft, std::memory_order_release);
    core.layerMeter[1].store(peakRight, std::memory_order_release);
    // The meters hold left and right peak, then left and right RMS, all after level and pan; an
    // empty block reports 0 rather than dividing by zero.
    core.layerMeter[2].store(frames == 0 ? 0.0f : static_cast<float>(std::sqrt(sumLeft / frames)),
                             std::memory_order_release);
    core.layerMeter[3].store(frames == 0 ? 0.0f : static_cast<float>(std::sqrt(sumRight / frames)),
                             std::memory_order_release);
    if (silence != nullptr) {
        *silence = std::max(peakLeft, peakRight) <= 0;
    }
    return 0;
}

} // namespace zav
