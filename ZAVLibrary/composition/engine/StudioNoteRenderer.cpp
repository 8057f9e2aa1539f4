/*
 * Mixes an instrument part into one stereo buffer in memory. The one-argument call passes the
 * shared bank to the other, which fixes the length, finds a sample for each note and adds a
 * sampler voice into the output from the note's start frame. Levels are settled only after the
 * last note, because overlapping notes add up: the peak is scaled first, then the tail is trimmed
 * on the scaled samples.
 */
#include "composition/engine/StudioNoteRenderer.h"

#include "composition/engine/SamplerVoice.h"
#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioSampleBank.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zav {
namespace {

constexpr std::size_t kTailFrames = 72'000; // 1.5 s
constexpr double kNoteLevel = 0.6;
constexpr double kKitHoldSeconds = 30;
constexpr double kReleaseSeconds = 0.25;
constexpr float kPeakLimit = 0.98f;
constexpr float kSilence = 0.0001f;

} // namespace

StudioRenderer::Output renderInstrumentNotes(const StudioSound& sound) {
    return renderInstrumentNotes(sound, StudioSampleBank::shared());
}

StudioRenderer::Output renderInstrumentNotes(const StudioSound& stored, StudioSampleBank& bank) {
    const StudioSound sound = stored.boundedForRender();
    double length = sound.length;
    // The negated comparison also catches NaN, which must not reach the cast to a frame count.
    if (!(length > kStudioShortestSound)) {
        length = kStudioShortestSound;
    } else if (length > kStudioLongestMix) {
        length = kStudioLongestMix;
    }
    const auto body =
        std::max<std::size_t>(static_cast<std::size_t>(length * StudioRenderer::kSampleRate), 1);
    // A 2 s part has 96,000 body frames and 168,000 frames with the tail.
    const std::size_t total = body + kTailFrames;
    StudioRenderer::Output output;
    output.left.assign(total, 0.0f);
    output.right.assign(total, 0.0f);
    output.body = static_cast<std::int64_t>(body);

    const std::string id = sound.instrument ? sound.instrument->instrument : std::string("piano");
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(id);
    const bool kit = info != nullptr && info->isKit();

    for (const StudioNote& note : sound.notes()) {
        // Notes that start at or after the end are skipped, so the tail holds only what earlier
        // notes leave ringing.
        if (!(note.start < length)) {
            continue;
        }
        const auto entry = bank.entry(id, note.pitch, note.velocity);
        if (!entry) {
            continue;
        }
        const auto buffer = bank.decodeSample(entry->file);
        if (!buffer || buffer->channels.empty() || buffer->frameLength == 0) {
            continue;
        }
        const float* left = buffer->channels[0].data();
        // A mono sample feeds both sides.
        const float* right = buffer->channels.size() >= 2 ? buffer->channels[1].data() : left;
        const std::uint32_t frames = buffer->frameLength;
        SamplerVoiceState voice = samplerVoiceStart(
            toInt32(note.pitch), toInt32(entry->root), toInt32(note.velocity), toInt32(entry->velocity),
            buffer->sampleRate, kit ? kKitHoldSeconds : note.length, kReleaseSeconds);
        // A negative start is moved to frame 0, since the cast to an unsigned index needs a value
        // of at least 0.
        const auto first = static_cast<std::size_t>(std::max(note.start, 0.0) * StudioRenderer::kSampleRate);
        float a = 0;
        float b = 0;
        for (std::size_t k = first;
             k < total && samplerVoiceRenderFrame(voice, left, right, frames, a, b, 1.0); ++k) {
            output.left[k] += static_cast<float>(kNoteLevel * a);
            output.right[k] += static_cast<float>(kNoteLevel * b);
        }
    }

    float peak = 0;
    for (std::size_t i = 0; i < total; ++i) {
        peak = std::max({peak, std::fabs(output.left[i]), std::fabs(output.right[i])});
    }
    // One factor for both channels keeps the balance between notes and sides: a peak of 1.4 gives
    // 0.98 / 1.4 = 0.7. Quieter parts are not raised.
    if (peak > kPeakLimit) {
        const float scale = kPeakLimit / peak;
        for (std::size_t i = 0; i < total; ++i) {
            output.left[i] *= scale;
            output.right[i] *= scale;
        }
    }

    // Keep the body and the first frame after it; cut the silent end of the tail.
    std::size_t kept = body + 1;
    // `i` is one past the frame looked at, so it is also the length to keep: with a last audible
    // frame of 100,000, `kept` becomes 100,001. Frames up to index `body` are never tested.
    for (std::size_t i = total; i > body + 1; --i) {
        if (std::fabs(output.left[i - 1]) >= kSilence || std::fabs(output.right[i - 1]) >= kSilence) {
            kept = i;
            break;
        }
    }
    output.left.resize(kept);
    output.right.resize(kept);
    return output;
}

} // namespace zav
