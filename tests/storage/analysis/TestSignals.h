/*
 * Synthesises short sample buffers as inputs for analysis tests. The generators keep no state
 * between calls: each builds a new vector and returns it by value. Buffer lengths go through one
 * rounding rule, so two signals asked for with the same duration and rate have the same number of
 * samples and can be mixed index by index. Random sources are created inside the call from a seed,
 * so repeating a call repeats its samples. Tones compute their phase from the sample index, except
 * the voice, whose pitch glides and needs a running phase.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

// Small sounds made by the tests: silence, tones, noise, hits, speech-like and music-like material.
// Every generator is deterministic (fixed seeds), mono, at the given sample rate.
namespace zav::test_signals {

// Rounds to the nearest frame instead of truncating, so a product that falls a hair below a whole
// number still gives that number. At 48000 Hz, 0.0015 s gives 72 frames; at 44100 Hz the product
// 66.15 gives 66. The duration must not be negative, because the result is unsigned.
inline std::size_t framesFor(double seconds, double rate) {
    return static_cast<std::size_t>(std::llround(seconds * rate));
}

inline std::vector<float> silence(double seconds, double rate) {
    return std::vector<float>(framesFor(seconds, rate), 0.0f);
}

inline std::vector<float> sine(double frequency, double seconds, double rate, double amplitude = 0.5) {
    std::vector<float> samples(framesFor(seconds, rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The phase comes from the index rather than a running sum, so rounding errors do not
        // build up over a long tone. The first sample is zero.
        samples[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    }
    return samples;
}

inline std::vector<float> whiteNoise(double seconds, double rate, double amplitude = 0.3, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<float> samples(framesFor(seconds, rate));
    for (float& sample : samples) {
        sample = static_cast<float>(amplitude * uniform(random));
    }
    return samples;
}

// Noise whose power falls by 3 dB per octave (Paul Kellet's filter), scaled to about `amplitude` peak.
inline std::vector<float> pinkNoise(double seconds, double rate, double amplitude = 0.3, unsigned seed = 2) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<float> samples(framesFor(seconds, rate));
    // The filter memories start at zero, so the slowest one, with factor 0.99886, needs roughly
    // 900 samples to fill and the lowest frequencies build up over the opening of the buffer.
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float& sample : samples) {
        const double white = uniform(random);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        // Uses b6 before the next statement refreshes it, so that term carries the previous
        // sample's white value, while b0 to b5 already include the current one. Swapping the two
        // statements would change the filter.
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        sample = static_cast<float>(amplitude * pink / 5.0);
    }
    return samples;
}

// A tone switched on for `on` seconds and off for `off` seconds, with 2 ms ramps.
inline std::vector<float> beeps(double frequency, double on, double off, double seconds, double rate,
                                double amplitude = 0.5) {
    // The tone is made for the whole duration and then gated, so it runs on silently through the
    // gaps and a beep does not restart at phase zero.
    std::vector<float> samples = sine(frequency, seconds, rate, amplitude);
    const double period = on + off;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Position inside the current on/off cycle. With 0.1 s on and 0.2 s off, the time 0.35 s
        // gives 0.05 s, in the middle of the second beep.
        const double t = std::fmod(static_cast<double>(i) / rate, period);
        // The smallest of full level, the rising ramp and the falling ramp wins: 1 ms after the
        // start the gain is 0.5. A beep shorter than 4 ms never reaches full level.
        const double ramp = std::min({1.0, t / 0.002, std::max(0.0, (on - t) / 0.002)});
        samples[i] *= static_cast<float>(t < on ? ramp : 0.0);
    }
    return samples;
}

// Hits every `interval` seconds: damped sine partials (frequency, amplitude) decaying with time constant
// `decay` seconds, plus a 1 ms noise transient.
inline std::vector<float> hits(const std::vector<std::pair<double, double>>& partials, double decay,
                               double interval, double seconds, double rate, unsigned seed = 3) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<float> samples(framesFor(seconds, rate));
    // The interval must be above zero, since nothing else moves the start forward.
    for (double start = 0.0; start < seconds; start += interval) {
        const auto first = framesFor(start, rate);
        for (std::size_t i = first; i < samples.size(); ++i) {
            const double t = static_cast<double>(i - first) / rate;
            // After twelve time constants the level has fallen to about 0.000006, so the rest of
            // the tail can be dropped. This keeps the work per hit bounded however long the buffer
            // is.
            if (t > decay * 12) {
                break;
            }
            double value = 0;
            for (const auto& [frequency, amplitude] : partials) {
                value += amplitude * std::sin(2.0 * std::numbers::pi * frequency * t);
            }
            value *= std::exp(-t / decay);
            // Added after the decay has been applied, so the transient keeps its full level. The
            // random source is shared by all hits, which gives each one different noise.
            if (t < 0.001) {
                value += 0.2 * uniform(random);
            }
            // Adds to what is there, so a tail that outlasts the interval overlaps the next hit
            // instead of being cut.
            samples[i] += static_cast<float>(value);
        }
    }
    return samples;
}

// Each knock is cut off after 12 * 0.018 = 0.216 s, well before the next one at 0.4 s, so the
// knocks stay separated by true silence.
inline std::vector<float> knocks(double seconds, double rate) {
    return hits({{620.0, 0.5}, {1180.0, 0.3}, {1750.0, 0.15}}, 0.018, 0.4, seconds, rate);
}

// The same holds here: a thump lasts at most 0.36 s of its 0.5 s interval.
inline std::vector<float> thumps(double seconds, double rate) {
    return hits({{70.0, 0.7}, {140.0, 0.2}}, 0.03, 0.5, seconds, rate);
}

// Clicks: 1.5 ms bursts of noise.
inline std::vector<float> clicks(double interval, double seconds, double rate, unsigned seed = 4) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<float> samples(framesFor(seconds, rate));
    for (double start = 0.0; start < seconds; start += interval) {
        const auto first = framesFor(start, rate);
        const auto length = framesFor(0.0015, rate);
        // The upper bound cuts a burst that would run past the end of the buffer.
        for (std::size_t i = first; i < std::min(samples.size(), first + length); ++i) {
            samples[i] = static_cast<float>(0.8 * uniform(random));
        }
    }
    return samples;
}

// Speech-like: syllables of a voice with a gliding pitch around 120–160 Hz and three formants that
// move from vowel to vowel, 4 syllables a second with short pauses and a little breath noise.
inline std::vector<float> speechLike(double seconds, double rate, unsigned seed = 5) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    struct Vowel {
        double f1, f2, f3;
    };
    const Vowel vowels[] = {
        {730, 1090, 2440}, {270, 2290, 3010}, {530, 1840, 2480}, {570, 840, 2410}, {300, 870, 2240}};
    std::vector<float> samples(framesFor(seconds, rate));
    // Indexed directly by harmonic number, so entry 0 is unused. The phases live outside the
    // syllable loop and carry on from one syllable to the next.
    std::vector<double> phases(40, 0.0);
    const double syllable = 0.19;
    const double pause = 0.06;
    std::size_t index = 0;
    double start = 0.0;
    while (start < seconds) {
        const Vowel vowel = vowels[index % 5];
        const double pitchFrom = 150.0 + 15.0 * std::sin(static_cast<double>(index) * 1.3);
        // Even syllables fall and odd ones rise: syllable 0 glides from 150 Hz down to 123 Hz.
        const double pitchTo = pitchFrom * (index % 2 == 0 ? 0.82 : 1.12);
        const auto first = framesFor(start, rate);
        const auto length = framesFor(syllable, rate);
        for (std::size_t n = 0; n < length && first + n < samples.size(); ++n) {
            const double t = static_cast<double>(n) / rate;
            const double progress = t / syllable;
            const double pitch = pitchFrom + (pitchTo - pitchFrom) * progress;
            double value = 0;
            for (std::size_t k = 1; k < phases.size(); ++k) {
                const double frequency = pitch * static_cast<double>(k);
                // Harmonics rise with k, so the first one above the limit ends the loop. At 150 Hz
                // the last one used is the 26th, at 3900 Hz.
                if (frequency > 4000.0) {
                    break;
                }
                // The phase is accumulated because the pitch changes from sample to sample;
                // multiplying the current frequency by the elapsed time would bend the glide away
                // from the intended pitch.
                phases[k] += 2.0 * std::numbers::pi * frequency / rate;
                // Gain is 1 at the centre and falls to one half at one width away: for a centre of
                // 730 Hz and a width of 90 Hz, at 640 and 820 Hz.
                const auto resonance = [frequency](double centre, double width) {
                    const double d = (frequency - centre) / width;
                    return 1.0 / (1.0 + d * d);
                };
                const double envelope =
                    resonance(vowel.f1, 90) + 0.6 * resonance(vowel.f2, 120) + 0.3 * resonance(vowel.f3, 160);
                value += envelope / static_cast<double>(k) * std::sin(phases[k]);
            }
            const double attack = std::min(1.0, t / 0.025);
            const double release = std::min(1.0, (syllable - t) / 0.04);
            double amplitude = 0.25 * attack * release;
            double breath = 0;
            // Breath is added outside the attack envelope, so it is audible while the voice is
            // still fading in.
            if (index % 3 == 0 && t < 0.04) {
                breath = 0.05 * uniform(random); // a consonant at the start
            }
            samples[first + n] = static_cast<float>(amplitude * value + breath);
        }
        // Each step is 0.25 s; the pause is never written and keeps the zeros the buffer was
        // created with.
        start += syllable + pause;
        ++index;
    }
    return samples;
}

// Music-like: a chord progression (C, F, G, A minor), each chord 0.5 s, three notes with six harmonics
// each and a bass note, played legato.
inline std::vector<float> musicLike(double seconds, double rate) {
    const std::vector<std::vector<double>> chords{{261.63, 329.63, 392.00, 130.81},
                                                  {349.23, 440.00, 523.25, 174.61},
                                                  {392.00, 493.88, 587.33, 196.00},
                                                  {440.00, 523.25, 659.25, 220.00}};
    std::vector<float> samples(framesFor(seconds, rate));
    const double chordLength = 0.5;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // At 1.3 s this gives chord 2 and a local time of 0.3 s. The table is cycled, so the
        // progression repeats every 2 s.
        const auto chord = static_cast<std::size_t>(t / chordLength);
        const double local = t - static_cast<double>(chord) * chordLength;
        // A 10 ms rise followed by a settling towards three quarters of the level, which marks
        // each chord change with a soft onset.
        const double envelope = std::min(1.0, local / 0.01) * (0.75 + 0.25 * std::exp(-local / 0.1));
        double value = 0;
        for (const double note : chords[chord % chords.size()]) {
            for (int k = 1; k <= 6; ++k) {
                value += std::pow(0.55, k - 1) * std::sin(2.0 * std::numbers::pi * note * k * t);
            }
        }
        // Six harmonics sum to at most about 2.16 per note, so four notes scaled by 0.08 stay
        // below 0.7 and cannot clip.
        samples[i] = static_cast<float>(0.08 * envelope * value);
    }
    return samples;
}

} // namespace zav::test_signals
