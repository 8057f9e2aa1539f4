/*
 * Turns one stored sound into stereo audio. The render overloads all lead to one function, which
 * bounds the recipe, hands instruments to the note renderer, and otherwise decides the frame count
 * and builds a mono signal sample by sample. That signal then passes through look, tone, retro and
 * swirl, is spread into two channels, reversed if asked, and levelled. The order matters, since
 * each stage works on the previous one's result in the same buffer. Filter states, phases and the
 * noise generator live inside a single call, so renders do not affect each other.
 */
#include "composition/engine/StudioRenderer.h"

#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioNoteRenderer.h"

#include "composition/model/StudioGenerator.h"
#include "composition/model/StudioKey.h"
#include "composition/model/StudioLimits.h"
#include "composition/model/StudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace zav::StudioRenderer {
namespace {

constexpr std::size_t kLastDryFrame = kMaxSoundFrames - 1;
// Five semitones are 5/12 of an octave. Dividing by pitchOctaves turns that into units of the
// pitch curve, about 0.0545 per step.
constexpr double kStepSemitones = 5.0 / 12.0; // one pitch step, in octaves
constexpr double kSourceSemitonesPerUnit = 48.0;

// The settings a render works with after a recorded source's look has been applied.
struct Effective {
    double space = 0;
    double tone = 0.5;
    double retro = 0;
    double shift = 0; // semitones
    StudioSound::Look look = StudioSound::Look::none;
};

// A synthesized sound keeps its stored space, tone and retro and gets no look or shift, so a
// stored look has no effect without a source.
Effective effectiveSettings(const StudioSound& sound, bool hasSource) {
    Effective e{sound.space, sound.tone, sound.retro, 0.0, StudioSound::Look::none};
    if (!hasSource) {
        return e;
    }
    e.look = sound.look;
    switch (sound.look) {
    case StudioSound::Look::hall:
        // The look sets a floor and does not lower a stronger setting: a stored space of 0.9 stays
        // 0.9.
        e.space = std::max(e.space, 0.85);
        break;
    case StudioSound::Look::farAway:
        e.space = std::max(e.space, 0.7);
        e.tone = std::min(e.tone, 0.3);
        break;
    case StudioSound::Look::tiny:
        // The shift changes the reading speed, so it changes duration too: 7 semitones up read
        // about 1.5 times as fast and turn 1 s into about 0.67 s, while 5 down stretch it to about
        // 1.33 s.
        e.shift = 7;
        break;
    case StudioSound::Look::giant:
        e.shift = -5;
        break;
    case StudioSound::Look::telephone:
        e.retro = std::max(e.retro, 0.25);
        break;
    // Radio, underwater and robot do all their work in applyLook and need no changed setting.
    case StudioSound::Look::none:
    case StudioSound::Look::radio:
    case StudioSound::Look::underwater:
    case StudioSound::Look::robot:
        break;
    }
    return e;
}

// The pitch curve's value `p` at position w with the sound's steps: each of m steps raises the rest of
// the sound by five semitones.
double steppedPitch(double p, double w, long steps) {
    if (steps >= 1) {
        // With 2 steps the sound splits into thirds: the rise is 0 up to w = 1/3, then 1 step,
        // then 2 from w = 2/3. The minimum matters at w = 1, where the product reaches 3.
        const auto reached = static_cast<long>(w * static_cast<double>(steps + 1));
        p += static_cast<double>(std::min(steps, reached)) * kStepSemitones / pitchOctaves();
    }
    return p;
}

double sourceRateRatio(double shift, double p) {
    // A curve value of 0.5 plays at the source's own speed; 0 is 24 semitones down, a quarter of
    // the speed, and 1 is four times the speed.
    return std::exp2((shift + (p - 0.5) * kSourceSemitonesPerUnit) / 12.0);
}

void applyTone(std::span<float> samples, double tone) {
    // Tones from 0.48 to 0.52 leave the signal untouched. Below, a low-pass closes from about
    // 15,300 Hz down to 300 Hz at tone 0; above, a high-pass climbs from about 24 Hz to 2,000 Hz
    // at tone 1.
    if (tone < 0.48) {
        const double fc = 300.0 * std::pow(60.0, 2.0 * tone);
        const double a = std::exp(-kTwoPi * fc / kSampleRate);
        double y = 0;
        for (float& x : samples) {
            y += (x - y) * (1.0 - a);
            x = static_cast<float>(y);
        }
    } else if (tone > 0.52) {
        const double fc = 20.0 * std::pow(100.0, 2.0 * (tone - 0.5));
        const double a = std::exp(-kTwoPi * fc / kSampleRate);
        double y = 0;
        for (float& x : samples) {
            // y follows the lows of the input and is then taken away from it, so it must be
            // updated before x is overwritten.
            y = y * a + (1.0 - a) * x;
            x = static_cast<float>(x - y);
        }
    }
}

// Sample-and-hold with quantisation: 2^(16 − 13 × retro) levels, each value held for trunc(11 × retro) + 1
// samples.
void applyRetro(std::span<float> samples, double retro) {
    if (!(retro > 0)) {
        return;
    }
    // At retro 1 there are 8 levels per unit, so 0.3 becomes 0.25, and each value lasts 12
    // samples.
    const double levels = std::exp2(16.0 - 13.0 * retro);
    const auto hold = static_cast<std::size_t>(11.0 * retro) + 1;
    float held = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i % hold == 0) {
            held = static_cast<float>(std::round(samples[i] * levels) / levels);
        }
        samples[i] = held;
    }
}

} // namespace

double pitchOctaves() {
    static const double octaves = std::log2(200.0);
    return octaves;
}

double oscillatorSample(StudioSound::Character character, double phase, double step) {
    // Smooths a jump of the waveform over the sample on either side of it. It gives -1 right after
    // the jump and nears +1 right before it, so a saw at phase 0 yields -1 + 1 = 0, the middle of
    // its jump. A step of 0 or less has no neighbouring samples and would divide by zero.
    const auto blep = [step](double t) {
        if (step <= 0) {
            return 0.0;
        }
        if (t < step) {
            const double u = t / step;
            return 2 * u - u * u - 1;
        }
        if (t > 1 - step) {
            const double u = (t - 1) / step;
            return u * u + 2 * u + 1;
        }
        return 0.0;
    };
    switch (character) {
    case StudioSound::Character::smooth:
        return std::sin(kTwoPi * phase);
    case StudioSound::Character::bright: {
        const double square = phase < 0.5 ? 1.0 : -1.0;
        // The square also jumps down at phase 0.5, so that edge gets its own correction with the
        // opposite sign, at a phase shifted by half a cycle and wrapped.
        double opposite = phase + 0.5;
        opposite -= std::floor(opposite);
        return 0.6 * (square + blep(phase) - blep(opposite));
    }
    case StudioSound::Character::buzzy:
        return 0.7 * (2 * phase - 1 - blep(phase));
    // Noise needs filter state from sample to sample, so the render loop makes it itself.
    case StudioSound::Character::noisy:
        break;
    }
    return 0.0;
}

namespace {

Output renderSound(const StudioSound& stored, std::span<const float> source, double rate, bool hasSource) {
    // From here on only the bounded copy is read; using the stored sound would bypass its limits.
    const StudioSound sound = stored.boundedForRender();
    if (sound.isInstrument()) {
        return renderInstrumentNotes(sound);
    }
    if (!(std::isfinite(rate) && rate > 0)) {
        rate = kSampleRate;
    }
    const double length = std::clamp(sound.length, kStudioShortestSound, kStudioLongestSound);
    const Effective settings = effectiveSettings(sound, hasSource);
    const auto steps = std::lround(sound.steps * 4);
    const double octaves = pitchOctaves();

    // Frame count, and for a source the window of it that plays.
    const auto count = static_cast<double>(source.size());
    std::size_t n = 0;
    double readStart = 0;
    double readEnd = 0;
    if (hasSource) {
        const double available = count / rate - sound.trimStart;
        // At least 0.01 s is read, even when the trim reaches past the end of the source; the
        // missing part then sounds as silence.
        const double played = available <= 0.01 ? std::min(length, 0.01) : std::min(available, length);
        const double span = played * rate;
        const double advance = rate / kSampleRate;
        StudioKeyCurveWalk pitchCurve(sound.pitchKeys);
        double q = 0;
        // The frame count is found by stepping through the source at the varying pitch until the
        // span is used up. With a steady ratio of 1, one second at 24,000 Hz advances 0.5 per
        // frame and gives 48,000 frames. The curve is followed by the share of source read, as the
        // output length is not known yet.
        for (std::size_t i = 0;; ++i) {
            const double c = std::min(q / std::max(span, 1.0), 1.0);
            q += sourceRateRatio(settings.shift, steppedPitch(pitchCurve(c), c, steps)) * advance;
            // A hair of tolerance: the summed steps must not miss the span by binary rounding alone.
            if (q >= span - 1e-9 * std::max(span, 1.0) || i >= kLastDryFrame) {
                n = i + 1;
                break;
            }
        }
        readStart = std::min(count / rate, std::max(sound.trimStart, 0.0)) * rate;
        readEnd = readStart + span;
    } else {
        n = static_cast<std::size_t>(length * kSampleRate);
    }
    // At least one frame keeps the later division by the frame count valid.
    n = std::clamp<std::size_t>(n, 1, kMaxSoundFrames);

    // The setting 0 … 1 maps to 1 … 12 passes of the loudness curve.
    const long repeats = std::lround(sound.repeats * 11) + 1;
    const double detuneRatio = std::exp2(0.35 * sound.detune / 12.0);
    const double mainGain = 1.0 - 0.4 * sound.detune;
    const bool detuned = sound.detune > 0.01;
    const double wobbleRate = 4.0 + 4.0 * sound.wobble;
    // For noise, wobble moves the filter's cutoff instead of the pitch.
    const bool wobblesPitch =
        sound.wobble > 0 && (hasSource || sound.character != StudioSound::Character::noisy);
    const bool noisy = !hasSource && sound.character == StudioSound::Character::noisy;
    const double repeatSeconds = length / static_cast<double>(repeats);
    const double thumpDecay = std::max(0.35 * repeatSeconds, 0.06);
    const bool weighted = sound.weight > 0.01;
    const bool punched = sound.punch > 0.01;

    // Noise comes from the sound's seed, so the same sound renders the same samples each time. The
    // noisy character and the punch share this one stream, so adding, dropping or reordering a
    // draw changes everything after it.
    StudioGenerator noise(sound.seed);
    const auto nextNoise = [&noise] { return noise.draw() * 2.0 - 1.0; };

    // The dry signal becomes the left channel in place; room enough for the room's tail from the start.
    std::vector<float> dry;
    dry.reserve(std::min(n + roomTailFrames(settings.space, kSampleRate), kMaxSoundFrames));
    dry.resize(n, 0.0f);
    double q = readStart;
    const double advance = rate / kSampleRate;
    double phase = 0;
    // The second oscillator starts a quarter cycle ahead, so the detuned pair does not begin in
    // step.
    double phase2 = 0.25;
    double thumpPhase = 0;
    double low = 0;
    double band = 0;
    const double frames = static_cast<double>(n);
    // Both curves are followed along the sound rather than searched per sample (the loudness curve starts
    // again with each repeat).
    StudioKeyCurveWalk pitchCurve(sound.pitchKeys);
    StudioKeyCurveWalk loudCurve(sound.loudKeys);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = static_cast<double>(i) / frames;
        const double seconds = static_cast<double>(i) / kSampleRate;
        double p = steppedPitch(pitchCurve(w), w, steps);
        if (wobblesPitch) {
            // At wobble 1 the swing is 0.75 octave either way, expressed in units of the pitch
            // curve.
            p += sound.wobble * std::sin(kTwoPi * wobbleRate * seconds) * 0.25 / octaves * 3.0;
        }

        double x = 0;
        if (hasSource) {
            // readEnd closes the chosen window and count guards the buffer, since the window may
            // reach past the source. Beyond either one the source adds silence.
            if (q < readEnd && q < count) {
                const auto k = static_cast<std::size_t>(q);
                x = source[k];
                // The last sample blends toward 0, so nothing is read past the end.
                const double next = k + 1 < source.size() ? source[k + 1] : 0.0;
                x += (q - static_cast<double>(k)) * (next - x);
            }
            q += sourceRateRatio(settings.shift, p) * advance;
        } else {
            // The scale is exponential: p = 0 gives 30 Hz, 0.5 about 424 Hz and 1 gives 6,000 Hz.
            const double frequency = 30.0 * std::exp2(p * octaves);
            const double step = frequency / kSampleRate;
            if (noisy) {
                double cutoff = 3.0 * frequency;
                if (sound.wobble > 0) {
                    cutoff *= std::exp2(1.6 * sound.wobble *
                                        (0.6 * std::sin(kTwoPi * 0.23 * seconds) +
                                         0.4 * std::sin(kTwoPi * 0.61 * seconds + 1.3)));
                }
                // The cutoff is capped at 8,000 Hz, where the sine term reaches 1.0, and the
                // coefficient is then held at 0.99 to limit the feedback filter below.
                const double g =
                    std::min(2.0 * std::sin(std::numbers::pi * std::min(cutoff, 8000.0) / kSampleRate), 0.99);
                const double white = nextNoise();
                low += g * band;
                band += g * (white - low - 0.9 * band);
                x = 0.7 * low + 0.9 * band;
            } else {
                x = oscillatorSample(sound.character, phase, step);
                if (detuned) {
                    x = mainGain * x +
                        0.5 * sound.detune * oscillatorSample(sound.character, phase2, detuneRatio * step);
                    phase2 += detuneRatio * step;
                    if (phase2 >= 1) {
                        phase2 -= 1;
                    }
                }
            }
            phase += step;
            if (phase >= 1) {
                phase -= 1;
            }
        }

        double within = w;
        if (repeats >= 2) {
            const double scaled = w * static_cast<double>(repeats);
            // With 4 repeats, w = 0.3 gives 1.2 and so 0.2 of the way through the second pass.
            within = scaled - std::floor(scaled);
        }
        const double loudness = loudCurve(within);
        const double sinceRepeat = within * repeatSeconds;

        if (weighted) {
            const double half = 0.5 * 30.0 * std::exp2(std::min(p, 1.0) * octaves);
            // The thump sits an octave below the pitch, held within 38 … 110 Hz: p = 0.2 gives
            // about 43 Hz, p = 0.5 is cut to 110. Its phase runs on across repeats; only its decay
            // restarts.
            const double thump = half <= 38 ? 38.0 : std::min(half, 110.0);
            thumpPhase += thump / kSampleRate;
            if (thumpPhase >= 1) {
                thumpPhase -= 1;
            }
            x += std::exp(-sinceRepeat / thumpDecay) * sound.weight * 0.9 * std::sin(kTwoPi * thumpPhase);
        }
        // The burst fades with a 2.5 ms time constant and is below 1% of its start at 12 ms, so
        // the cut-off is barely audible. Noise is drawn only inside that window.
        if (punched && sinceRepeat < 0.012) {
            x += 1.2 * sound.punch * nextNoise() * std::exp(-sinceRepeat / 0.0025);
        }
        // The loudness curve scales the thump and the punch along with the main sound.
        dry[i] = static_cast<float>(loudness * x);
    }

    applyLook(settings.look, dry, kSampleRate);
    applyTone(dry, settings.tone);
    applyRetro(dry, settings.retro);
    if (sound.swirl > 0) {
        applySwirl(dry, sound.swirl, kSampleRate);
    }
    std::vector<float>& left = dry;
    std::vector<float> right;
    // Only sounds set longer than 3 s drift. This call may lengthen both channels, so n still
    // marks the dry length afterwards.
    placeInSpaceInPlace(left, right, sound.length > 3, settings.space, sound.pass, kSampleRate);
    // Reversing after the room puts the tail in front, so the sound swells up out of its own echo.
    if (sound.reverse) {
        std::reverse(left.begin(), left.end());
        std::reverse(right.begin(), right.end());
    }
    finishOutput(left, right, kSampleRate);

    Output output;
    // A reversed sound has its tail in front, so its dry part is no longer the first n frames and
    // the whole length counts as body. One second at space 1 has 158,400 frames in all: body is
    // 48,000 forwards and 158,400 reversed.
    output.body = sound.reverse ? static_cast<std::int64_t>(left.size())
                                : static_cast<std::int64_t>(std::min(left.size(), n));
    output.left = std::move(left);
    output.right = std::move(right);
    return output;
}

} // namespace

Output render(const StudioSound& sound) {
    return renderSound(sound, {}, kSampleRate, false);
}

Output render(const StudioSound& sound, const StudioSource* source) {
    if (source == nullptr) {
        return render(sound);
    }
    return render(sound, source->samples, source->sampleRate);
}

Output render(const StudioSound& sound, std::span<const float> source, double sourceRate) {
    // An empty span still counts as a source here: no oscillator runs, though weight and punch can
    // still sound.
    return renderSound(sound, source, sourceRate, true);
}

} // namespace zav::StudioRenderer
