/*
 * Labels stretches of mono sound from measured features and fixed thresholds. classify() calls
 * measure(), which has analyseFrames() cut the whole signal into half-overlapping frames once, and
 * then sums up the frames inside each window. judge() turns those sums into confidences, and
 * classify() passes on just the labels this model was given. The transforms are kept in the object
 * between calls and serve as working buffers, so calls on one object must run one after another.
 * The functions at the end read the label list from a file and build the model from it.
 */
#include "storage/analysis/MeasuredSoundModel.h"

#include "platform/BundleInfo.h"
#include "storage/analysis/LogSum.h"
#include "platform/RealFFT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <mutex>
#include <numbers>
#include <set>

namespace zav {
namespace {

// Stands for zero energy too, so levels stay finite and can be subtracted and averaged.
constexpr double kSilentFrameDb = -200.0;
constexpr double kActiveFloorDb = -70.0;
constexpr double kActiveRangeDb = 30.0;
constexpr double kQuietWindowDb = -60.0;
constexpr double kTonalShare = 0.7;
constexpr double kVoicedPeriodicity = 0.6;
constexpr double kLowestPitchHz = 70.0;
constexpr double kHighestPitchHz = 400.0;
constexpr double kLowestPeriodHz = 70.0;   // periodicity is searched for from 70 Hz …
constexpr double kHighestPeriodHz = 500.0; // … to 500 Hz
constexpr double kHitRiseDb = 20.0;
constexpr double kHitRiseMs = 30.0;
constexpr double kHitPlateauMs = 35.0;
constexpr double kHitFallDb = 20.0;
constexpr double kHitFallMs = 150.0;
constexpr double kHitSpanMs = 200.0;

// Rises in a straight line from 0 at `from` to 1 at `to`, which must be larger: ramp(0.36, 0.3,
// 0.45) is 0.4. The negated comparison makes a value that is not a number count as 0.
double ramp(double value, double from, double to) {
    if (!(value > from)) {
        return 0.0;
    }
    if (value >= to) {
        return 1.0;
    }
    return (value - from) / (to - from);
}

// The mirror image of ramp(): falling(4.5, 3, 6) is 0.5, and values up to `from` give 1.
double falling(double value, double from, double to) {
    return 1.0 - ramp(value, from, to);
}

// The input is a mean square, hence the factor 10: 0.01 gives -20 dB.
double decibels(double energy) {
    return energy > 0 ? std::max(10.0 * std::log10(energy), kSilentFrameDb) : kSilentFrameDb;
}

// Works on its own copy because nth_element reorders the values. An even count yields the upper of
// the two middle values, so 1, 2, 3, 4 gives 3; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The largest power of two not above 25 ms of samples, at least 64.
std::size_t frameSizeFor(double sampleRate) {
    // At 48000 Hz the limit is 1200 samples and the frame 1024; at 16000 Hz it is 400 and 256.
    const auto limit = static_cast<std::size_t>(std::max(64.0, sampleRate * 0.025));
    return std::bit_floor(limit);
}

// Divides by size and not by size - 1, so two windows shifted by half a frame add up to 1 at every
// sample.
std::vector<float> periodicHann(std::size_t size) {
    std::vector<float> window(size);
    for (std::size_t i = 0; i < size; ++i) {
        window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                             static_cast<double>(size))));
    }
    return window;
}

} // namespace

// What the analysis finds in one frame. Frames that are too quiet skip the spectrum and keep these
// defaults, which make them neither a pure tone nor a voice.
struct MeasuredSoundModel::Frame {
    std::size_t start = 0;
    double energy = 0; // mean square
    double db = kSilentFrameDb;
    double flatness = 1;
    double centroidHz = 0;
    // Share of the power, without bin 0, that lies within two bins of the strongest bin.
    double peakShare = 0;
    std::size_t peakBin = 0;
    double peakHz = 0;
    // Number of local maxima no more than 25 dB below the strongest bin.
    double peakCount = 0;
    double periodicity = 0; // normalized autocorrelation at the period, 0 when none was found
    double pitchHz = 0;
    double change = 0; // 1 − cosine similarity of the power spectrum with the one two frames before
    bool hit = false;  // part of a hit
};

namespace {

// One spectral peak holds most of the power and no other peak comes within 25 dB of it.
bool isPureTone(const MeasuredSoundModel::Frame& frame) {
    // The count may be 0 for a tone in the first or last bin, because the peak search needs a
    // neighbour on both sides within its range.
    return frame.peakShare >= kTonalShare && frame.peakCount <= 1;
}

// Periodic at a speaking pitch and not a pure tone: a voice, or another harmonic sound.
bool isVoice(const MeasuredSoundModel::Frame& frame) {
    // The search for a period goes up to 500 Hz, so a pitch between 400 and 500 Hz can be found
    // and still not count as a voice.
    return frame.periodicity >= kVoicedPeriodicity && frame.pitchHz >= kLowestPitchHz &&
           frame.pitchHz <= kHighestPitchHz && !isPureTone(frame);
}

} // namespace

MeasuredSoundModel::MeasuredSoundModel(std::vector<std::string> labels)
    : labels_(std::move(labels)) {}

MeasuredSoundModel::~MeasuredSoundModel() = default;

// These are the identifiers that judge() can produce, so a label added or renamed there must
// change here too.
const std::vector<std::string>& MeasuredSoundModel::spokenLabels() {
    static const std::vector<std::string> labels{"silence", "noise", "beep",   "thump_thud",
                                                 "knock",   "click", "speech", "music"};
    return labels;
}

std::vector<MeasuredSoundModel::Frame>
MeasuredSoundModel::analyseFrames(std::span<const float> mono, double sampleRate, std::size_t size) {
    // Both transforms depend on the frame size alone, so checking one is enough, and further calls
    // at the same size reuse them.
    if (!spectrumFFT_ || spectrumFFT_->size() != size) {
        spectrumFFT_ = std::make_unique<RealFFT>(size);
        // Twice the frame, zero-padded by the longest lag (at most one frame), correlates without wrapping.
        correlationFFT_ = std::make_unique<RealFFT>(size * 3);
    }
    const std::vector<float> window = periodicHann(size);
    const std::size_t hop = size / 2;
    const std::size_t bins = size / 2;
    // Width of one bin: 46.875 Hz for 1024 samples at 48000 Hz.
    const double binHz = sampleRate / static_cast<double>(size);
    std::vector<Frame> frames;
    // Also keeps the unsigned subtraction below from wrapping.
    if (mono.size() < size) {
        return frames;
    }
    // One second at 48000 Hz with frames of 1024 and steps of 512 gives 46976 / 512 + 1 = 92
    // frames. Samples left over at the end that do not fill a frame are not analysed.
    frames.reserve((mono.size() - size) / hop + 1);
    std::vector<double> power(bins);
    // The power spectra of the last two frames, for the spectral change.
    std::vector<std::vector<double>> recent(2, std::vector<double>(bins, 0.0));
    // Its parity picks the slot in `recent`. When frame n arrives, slot n % 2 still holds the
    // spectrum of frame n - 2, so the counter must advance for every frame, quiet ones included.
    std::size_t frameIndex = 0;
    std::vector<float> samples(size * 2);
    // Running sum of the squares with a leading zero, so the energy of samples a to b is
    // squares[b] - squares[a].
    std::vector<double> squares(size * 2 + 1);
    std::vector<double> values; // normalized autocorrelation by lag
    // 25 dB below the strongest bin as a ratio of powers, about 0.0032.
    const double minimumPeak = std::pow(10.0, -2.5);
    for (std::size_t start = 0; start + size <= mono.size(); start += hop) {
        Frame frame;
        frame.start = start;
        // Samples that are not finite count as silence; the periodicity looks at twice the frame.
        const std::size_t span = std::min(size * 2, mono.size() - start);
        double sum = 0;
        squares[0] = 0;
        // The span holds at least one frame, so squares[size] is filled in each round. Near the
        // end it is shorter than two frames, and entries beyond it are left over from earlier
        // frames and must not be read.
        for (std::size_t i = 0; i < span; ++i) {
            const float value = mono[start + i];
            samples[i] = std::isfinite(value) ? value : 0.0f;
            squares[i + 1] = squares[i] + static_cast<double>(samples[i]) * samples[i];
        }
        sum = squares[size];
        frame.energy = sum / static_cast<double>(size);
        frame.db = decibels(frame.energy);
        // Below -80 dB no spectrum is computed. The slot is cleared so that the frame two later
        // finds nothing to compare with and reports no change, instead of comparing with a much
        // older spectrum.
        if (frame.db <= kActiveFloorDb - 10.0) {
            std::fill(recent[frameIndex % 2].begin(), recent[frameIndex % 2].end(), 0.0);
            ++frameIndex;
            frames.push_back(frame);
            continue;
        }
        std::span<float> input = spectrumFFT_->real();
        for (std::size_t i = 0; i < size; ++i) {
            input[i] = samples[i] * window[i];
        }
        spectrumFFT_->forward();
        const std::span<const std::complex<float>> spectrum = spectrumFFT_->spectrum();
        double total = 0;
        LogSum logSum;
        double magnitudeSum = 0;
        double weighted = 0;
        std::size_t strongest = 1;
        // Bin 0 is left out throughout, so a constant offset of the signal does not affect the
        // measures.
        for (std::size_t k = 1; k < bins; ++k) {
            power[k] = std::norm(std::complex<double>(spectrum[k]));
            total += power[k];
            // The small addend keeps a single empty bin from pulling the logarithm to minus
            // infinity and the flatness to 0.
            const double magnitude = std::sqrt(power[k]) + 1e-12;
            logSum.add(magnitude);
            magnitudeSum += magnitude;
            weighted += static_cast<double>(k) * binHz * power[k];
            if (power[k] > power[strongest]) {
                strongest = k;
            }
        }
        {
            // Two frames back is the nearest frame that shares no samples with this one, since the
            // step is half a frame.
            std::vector<double>& twoBack = recent[frameIndex % 2];
            double dot = 0, before = 0;
            for (std::size_t k = 1; k < bins; ++k) {
                dot += power[k] * twoBack[k];
                before += twoBack[k] * twoBack[k];
            }
            double now = 0;
            for (std::size_t k = 1; k < bins; ++k) {
                now += power[k] * power[k];
            }
            // Loudness cancels out: the same spectrum at another level gives 0, and spectra with
            // no bins in common give 1. With nothing to compare, as in the first two frames, the
            // change is 0.
            frame.change = before > 0 && now > 0 ? 1.0 - dot / std::sqrt(before * now) : 0.0;
            // Overwritten only after the comparison, because this slot was its other side.
            std::copy(power.begin(), power.end(), twoBack.begin());
            ++frameIndex;
        }
        const double count = static_cast<double>(bins - 1);
        // Geometric mean of the magnitudes over their arithmetic mean: 1 for equal bins, close to
        // 0 when a few bins stand out. The count matches the bins added in the loop above.
        frame.flatness = std::exp(logSum.value() / count) / (magnitudeSum / count);
        frame.centroidHz = total > 0 ? weighted / total : 0.0;
        frame.peakBin = strongest;
        frame.peakHz = static_cast<double>(strongest) * binHz;
        if (total > 0) {
            double around = 0;
            // The window function spreads a tone over neighbouring bins, so up to five are summed.
            // The lower limit avoids an unsigned wrap when the strongest bin is 1 or 2.
            for (std::size_t k = strongest > 3 ? strongest - 2 : 1; k <= std::min(strongest + 2, bins - 1);
                 ++k) {
                around += power[k];
            }
            frame.peakShare = around / total;
            const double floor = power[strongest] * minimumPeak;
            for (std::size_t k = 2; k + 1 < bins; ++k) {
                // Strictly above the left neighbour but only not below the right one, so two equal
                // bins at a top count as one peak.
                if (power[k] >= floor && power[k] > power[k - 1] && power[k] >= power[k + 1]) {
                    frame.peakCount += 1;
                }
            }
        }

        // Periodicity: the normalized autocorrelation over twice the frame, at the first lag (70 to
        // 500 Hz) that rises 0.3 above every earlier value and comes within 10 % of the best such peak.
        const std::size_t lagMin = static_cast<std::size_t>(std::ceil(sampleRate / kHighestPeriodHz));
        // At 48000 Hz the lags run from 96 to 685. In the last frame the span may be just 1024
        // samples, which caps the lag at 512 and so the lowest pitch found at 93.75 Hz.
        const std::size_t lagMax = std::min(static_cast<std::size_t>(sampleRate / kLowestPeriodHz), span / 2);
        // Only frames that may be voiced need it: neither noise-like nor a pure tone.
        const bool mayBeVoiced = frame.flatness < 0.5 && !isPureTone(frame);
        if (mayBeVoiced && lagMax > lagMin + 1) {
            std::span<float> correlationInput = correlationFFT_->real();
            std::copy(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(span),
                      correlationInput.begin());
            std::fill(correlationInput.begin() + static_cast<std::ptrdiff_t>(span), correlationInput.end(),
                      0.0f);
            correlationFFT_->forward();
            // Replacing each bin by its squared magnitude makes the inverse transform return the
            // autocorrelation of the samples.
            for (std::complex<float>& bin : correlationFFT_->spectrum()) {
                bin = std::norm(bin);
            }
            correlationFFT_->inverse();
            const std::span<const float> raw = correlationFFT_->real();
            // Divides by the energies of the two stretches that overlap at this lag, so an exact
            // repetition gives about 1 however loud it is. Silent stretches give 0 instead of a
            // division by zero.
            const auto nccf = [&](std::size_t lag) {
                const double head = squares[span - lag];
                const double tail = squares[span] - squares[lag];
                const double norm = std::sqrt(head * tail);
                return norm > 1e-12 ? static_cast<double>(raw[lag]) /
                                          static_cast<double>(correlationFFT_->size()) / norm
                                    : 0.0;
            };
            // One entry beyond lagMax, because the last lag is compared with its right neighbour.
            values.assign(lagMax + 2, 0.0);
            for (std::size_t lag = 1; lag <= lagMax + 1 && lag < span; ++lag) {
                values[lag] = nccf(lag);
            }
            // The minimum is followed from lag 1, before the permitted range begins. A peak must
            // rise 0.3 above the lowest value so far, which keeps the slope down from lag 0 from
            // passing as a period.
            double lowest = values[1];
            double best = 0;
            std::vector<std::pair<std::size_t, double>> candidates;
            for (std::size_t lag = 2; lag <= lagMax; ++lag) {
                lowest = std::min(lowest, values[lag]);
                if (lag < lagMin) {
                    continue;
                }
                const bool localPeak = values[lag] >= values[lag - 1] && values[lag] >= values[lag + 1];
                if (localPeak && values[lag] >= lowest + 0.3) {
                    candidates.emplace_back(lag, values[lag]);
                    best = std::max(best, values[lag]);
                }
            }
            // Multiples of the period peak as well, so the shortest lag that is nearly as good
            // wins. With 0.90 at lag 200 and 0.95 at lag 400 the limit is 0.855, and at 48000 Hz
            // the pitch becomes 240 Hz rather than 120.
            for (const auto& [lag, value] : candidates) {
                if (value >= best * 0.9) {
                    const double before = values[lag - 1];
                    const double after = values[lag + 1];
                    // Fits a parabola through three points to place the peak between whole lags.
                    // Values of 0.80, 0.90 and 0.86 give a curve of -0.14 and an offset of 0.21
                    // towards the higher neighbour. A flat top has no curve and keeps the whole
                    // lag.
                    const double curve = before - 2.0 * value + after;
                    const double offset =
                        curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
                    frame.periodicity = value;
                    frame.pitchHz = sampleRate / (static_cast<double>(lag) + offset);
                    break;
                }
            }
        }
        frames.push_back(frame);
    }

    // Hits: a rise of 20 dB within 30 ms to a peak that stays near its level for at most 35 ms and
    // falls by 20 dB within 150 ms. The hit lasts until it is 30 dB down, 200 ms have passed or the
    // next rise begins.
    const double hopMs = static_cast<double>(hop) / sampleRate * 1000.0;
    // Rounds to whole frames, at least one. With steps of 10.67 ms, 30 ms becomes 3 frames, 150 ms
    // 14 and 200 ms 19.
    const auto framesIn = [&](double ms) {
        return std::max<std::size_t>(1, static_cast<std::size_t>(std::round(ms / hopMs)));
    };
    const std::size_t riseFrames = framesIn(kHitRiseMs);
    const std::size_t fallFrames = framesIn(kHitFallMs);
    const std::size_t spanFrames = framesIn(kHitSpanMs);
    std::size_t i = 0;
    while (i < frames.size()) {
        // The lowest level among the frames just before. The first frame is compared with -200 dB,
        // so a recording that starts loud starts with a rise.
        double before = kSilentFrameDb;
        if (i > 0) {
            before = frames[i - 1].db;
            for (std::size_t k = 2; k <= riseFrames && k <= i; ++k) {
                before = std::min(before, frames[i - k].db);
            }
        }
        if (frames[i].db < kQuietWindowDb || frames[i].db - before < kHitRiseDb) {
            ++i;
            continue;
        }
        // The peak may come a few frames after the rise is noticed; of equal levels the earlier
        // one counts.
        std::size_t peak = i;
        for (std::size_t k = i + 1; k < frames.size() && k <= i + riseFrames; ++k) {
            if (frames[k].db > frames[peak].db) {
                peak = k;
            }
        }
        // Counts the peak itself and the frames after it that stay within 3 dB. With steps of
        // 10.67 ms, 3 frames pass the limit of 35 ms and 4 do not.
        std::size_t plateau = 0;
        for (std::size_t k = peak; k < frames.size() && frames[k].db >= frames[peak].db - 3.0; ++k) {
            ++plateau;
        }
        double lowestAfter = frames[peak].db;
        std::size_t seen = 0;
        for (std::size_t k = peak + 1; k < frames.size() && k <= peak + fallFrames; ++k) {
            lowestAfter = std::min(lowestAfter, frames[k].db);
            ++seen;
        }
        // At least two frames must follow the peak, so a sound at the very end of the recording is
        // not taken for a hit on the strength of a single frame.
        const bool isHit = static_cast<double>(plateau) * hopMs <= kHitPlateauMs &&
                           frames[peak].db - lowestAfter >= kHitFallDb && seen >= 2;
        std::size_t end = peak + 1;
        // The time limit counts from the start of the rise, not from the peak.
        while (end < frames.size() && end < i + spanFrames && frames[end].db > frames[peak].db - 30.0) {
            // A new rise ends this hit.
            if (end > peak + 1 && frames[end].db - frames[end - 1].db >= kHitRiseDb / 2) {
                break;
            }
            ++end;
        }
        if (isHit) {
            for (std::size_t k = i; k < end; ++k) {
                frames[k].hit = true;
            }
        }
        // Continues behind the whole event even when it was no hit, so its later frames are not
        // tested as rises of their own. `end` lies beyond i, so the loop always moves on.
        i = std::max(end, i + 1);
    }
    return frames;
}

std::vector<MeasuredSoundModel::WindowMeasures>
MeasuredSoundModel::measure(std::span<const float> mono, double sampleRate, SoundWindowLayout layout) {
    std::vector<WindowMeasures> result;
    // The negated comparison also turns away a rate that is not a number, and a step of 0 would
    // keep the window loop from ending.
    if (!(sampleRate > 0) || layout.windowFrames == 0 || layout.hopFrames == 0 ||
        mono.size() < layout.windowFrames) {
        return result;
    }
    const std::size_t size = frameSizeFor(sampleRate);
    // Analysed once for the whole signal, so overlapping windows share the frames, and a hit is
    // recognised even if a window border cuts it.
    const std::vector<Frame> frames = analyseFrames(mono, sampleRate, size);
    const std::size_t hop = size / 2;
    const double hopMs = static_cast<double>(hop) / sampleRate * 1000.0;
    for (std::size_t start = 0; start + layout.windowFrames <= mono.size(); start += layout.hopFrames) {
        WindowMeasures w;
        const std::size_t end = start + layout.windowFrames;
        // Frame k starts at k × hop; those that lie wholly inside the window.
        std::vector<const Frame*> inside;
        // Rounds up to the first frame that starts inside: a window at sample 1000 with steps of
        // 512 begins with frame 2, at 1024.
        for (std::size_t k = (start + hop - 1) / hop; k < frames.size() && frames[k].start + size <= end;
             ++k) {
            inside.push_back(&frames[k]);
        }
        // A window without a whole frame still gets an entry, because classify() derives the start
        // time from the position in the list.
        if (inside.empty()) {
            result.push_back(w);
            continue;
        }
        w.anyFrames = true;
        double energy = 0;
        for (const Frame* frame : inside) {
            energy += frame->energy;
            w.loudestDb = std::max(w.loudestDb, frame->db);
        }
        // Averages energies and not decibels, so a short loud part weighs more than a long quiet
        // one.
        w.levelDb = decibels(energy / static_cast<double>(inside.size()));
        // A loudest frame of -20 dB sets the floor at -50 dB; at -55 dB it would be -85 dB and is
        // raised to -70 dB. If all frames lie below that, none is active and the measures below
        // keep their initial values.
        const double activeFloor = std::max(w.loudestDb - kActiveRangeDb, kActiveFloorDb);
        std::vector<const Frame*> active;
        for (const Frame* frame : inside) {
            if (frame->db >= activeFloor) {
                active.push_back(frame);
            }
        }
        w.activeFraction = static_cast<double>(active.size()) / static_cast<double>(inside.size());
        if (!active.empty()) {
            const double count = static_cast<double>(active.size());
            double flatness = 0, share = 0, peaks = 0, levels = 0, weightedCentroid = 0, activeEnergy = 0;
            std::size_t tonal = 0, voiced = 0;
            for (const Frame* frame : active) {
                flatness += frame->flatness;
                share += frame->peakShare;
                peaks += frame->peakCount;
                levels += frame->db;
                // Weighted by energy, so faint frames hardly move the centroid of the window.
                weightedCentroid += frame->centroidHz * frame->energy;
                activeEnergy += frame->energy;
                tonal += isPureTone(*frame) ? 1 : 0;
            }
            w.flatness = flatness / count;
            w.peakShare = share / count;
            w.peakCount = peaks / count;
            w.centroidHz = activeEnergy > 0 ? weightedCentroid / activeEnergy : 0;
            const double meanLevel = levels / count;
            double spread = 0;
            for (const Frame* frame : active) {
                spread += (frame->db - meanLevel) * (frame->db - meanLevel);
            }
            // Standard deviation of the levels, small for a steady sound.
            w.levelSpreadDb = std::sqrt(spread / count);
            w.tonalFraction = static_cast<double>(tonal) / count;

            // Consecutive frames of the window (active or not) for pitch glides and tone stability.
            std::vector<double> glides;
            std::vector<double> toneFrequencies;
            std::vector<std::size_t> toneBins;
            // Set back to null by each frame that is not voiced, so a glide is measured only
            // between direct neighbours. From 200 to 204 Hz it is 0.02.
            const Frame* previousVoiced = nullptr;
            for (const Frame* frame : inside) {
                const bool isActive = frame->db >= activeFloor;
                const bool isTonal = isActive && isPureTone(*frame);
                const bool isVoiced = isActive && isVoice(*frame);
                if (isVoiced) {
                    ++voiced;
                    if (previousVoiced != nullptr) {
                        glides.push_back(std::fabs(frame->pitchHz / previousVoiced->pitchHz - 1.0));
                    }
                }
                if (isTonal) {
                    toneFrequencies.push_back(frame->peakHz);
                    toneBins.push_back(frame->peakBin);
                }
                previousVoiced = isVoiced ? frame : nullptr;
            }
            if (!toneBins.empty()) {
                std::vector<double> bins(toneBins.begin(), toneBins.end());
                // Share of tonal frames whose peak is near the median bin, within 3 % but at least
                // one bin: 1 bin around bin 20, 3 bins around bin 100.
                const double middle = median(bins);
                const auto near = std::count_if(toneBins.begin(), toneBins.end(), [&](std::size_t bin) {
                    return std::fabs(static_cast<double>(bin) - middle) <= std::max(1.0, middle * 0.03);
                });
                w.tonalStability = static_cast<double>(near) / static_cast<double>(toneBins.size());
            }
            w.voicedFraction = static_cast<double>(voiced) / count;
            // Stays 0 if no two neighbouring frames are voiced, which rules out speech in judge().
            w.pitchGlide = median(glides);
            w.toneHz = median(toneFrequencies);
        }

        // Plateaus: the longest run of frames within 10 dB of the loudest whose levels stay in a 3 dB band.
        std::size_t longest = 0;
        for (std::size_t a = 0; a < inside.size(); ++a) {
            double low = inside[a]->db;
            double high = inside[a]->db;
            std::size_t b = a;
            // Tries each frame as a start and extends the run while the level allows. The frame
            // that breaks the band is not counted, and a start that is not loud gives a run of 0.
            while (b < inside.size() && inside[b]->db >= w.loudestDb - 10.0) {
                low = std::min(low, inside[b]->db);
                high = std::max(high, inside[b]->db);
                if (high - low > 3.0) {
                    break;
                }
                ++b;
            }
            longest = std::max(longest, b - a);
        }
        w.longestPlateauMs = static_cast<double>(longest) * hopMs;

        // Changes of sound while it goes on: the spectrum turns over (as from one chord to the next)
        // between two loud frames.
        for (std::size_t k = 2; k < inside.size(); ++k) {
            // Frame k - 2 is the one `change` was measured against, so both sides of the
            // comparison must be loud enough.
            if (inside[k]->change >= 0.25 && inside[k]->db >= w.loudestDb - 10.0 &&
                inside[k - 2]->db >= w.loudestDb - 20.0) {
                ++w.soundChanges;
            }
        }

        // Bursts: entries into the loud state (within 10 dB of the loudest) from the quiet one (25 dB below).
        bool loud = false;
        // The gap between the two limits keeps small dips from splitting a burst. With the loudest
        // at -20 dB, the levels -22, -35, -25, -50, -28 give two bursts: -35 does not end the
        // first, -50 does.
        for (const Frame* frame : inside) {
            if (!loud && frame->db >= w.loudestDb - 10.0) {
                loud = true;
                ++w.bursts;
            } else if (loud && frame->db <= w.loudestDb - 25.0) {
                loud = false;
            }
        }

        double hitEnergy = 0, hitCentroid = 0;
        for (const Frame* frame : inside) {
            if (frame->hit) {
                hitEnergy += frame->energy;
                hitCentroid += frame->centroidHz * frame->energy;
            }
        }
        // Relative to the energy of all frames in the window, not just the active ones.
        w.hitEnergyShare = energy > 0 ? hitEnergy / energy : 0;
        w.hitCentroidHz = hitEnergy > 0 ? hitCentroid / hitEnergy : 0;
        result.push_back(w);
    }
    return result;
}

// Each label gets the lowest of its ramps, so one condition that fails outright removes it and the
// weakest decides otherwise. Labels are judged independently and several can come out together;
// those with zero confidence are left out.
std::vector<SoundClassification> MeasuredSoundModel::judge(const WindowMeasures& w) {
    std::vector<SoundClassification> labels;
    if (!w.anyFrames) {
        return labels;
    }
    const auto add = [&labels](const char* label, double confidence) {
        if (confidence > 0) {
            labels.push_back({label, std::min(confidence, 1.0)});
        }
    };
    // A level of -60 dB gives 0.5, -65 dB and below give 1, and above -55 dB the label does not
    // appear.
    add("silence", ramp(-w.levelDb, 55.0, 65.0));
    if (w.loudestDb < kQuietWindowDb) {
        return labels;
    }
    // With a flatness of 0.36 (0.4), a level spread of 4.5 dB (0.5) and the other conditions fully
    // met, the confidence is 0.4.
    add("noise", std::min({ramp(w.flatness, 0.3, 0.45), ramp(w.activeFraction, 0.85, 0.95),
                           falling(w.levelSpreadDb, 3.0, 6.0), falling(w.voicedFraction, 0.2, 0.4),
                           falling(w.tonalFraction, 0.2, 0.4), falling(w.peakShare, 0.45, 0.65),
                           falling(w.hitEnergyShare, 0.3, 0.5)}));
    // The two ramps on the frequency form a band: full between 300 and 8000 Hz, nothing at 200 Hz
    // and below or at 10000 Hz and above.
    add("beep", std::min({ramp(w.tonalFraction, 0.6, 0.85), ramp(w.tonalStability, 0.7, 0.9),
                          ramp(w.longestPlateauMs, 40.0, 70.0), ramp(w.toneHz, 200.0, 300.0),
                          falling(w.toneHz, 8000.0, 10000.0), falling(w.hitEnergyShare, 0.5, 0.7)}));
    // A hit gets exactly one of three labels by its centroid. The limits belong to the higher
    // class: 350 Hz is a knock, 2500 Hz a click.
    const double hit = ramp(w.hitEnergyShare, 0.5, 0.8);
    if (hit > 0) {
        const char* label = w.hitCentroidHz < 350.0    ? "thump_thud"
                            : w.hitCentroidHz < 2500.0 ? "knock"
                                                       : "click";
        add(label, hit);
    }
    // Full confidence needs 3 to 8 bursts; 2 give at most 0.5, 9 at most 0.75 and 11 nothing. The
    // glide condition excludes a voice-like sound of constant pitch.
    add("speech",
        std::min({ramp(w.voicedFraction, 0.25, 0.4), ramp(static_cast<double>(w.bursts), 1.5, 2.5),
                  falling(static_cast<double>(w.bursts), 8.5, 10.5), ramp(w.pitchGlide, 0.002, 0.005),
                  falling(w.tonalFraction, 0.4, 0.6), falling(w.hitEnergyShare, 0.5, 0.7)}));
    // One change of sound is enough for that ramp, but a chord held without any change gives 0.
    // Three bursts allow at most 0.5.
    add("music",
        std::min({falling(w.flatness, 0.2, 0.35), ramp(w.peakCount, 2.5, 3.5),
                  ramp(static_cast<double>(w.soundChanges), 0.0, 1.0), falling(w.tonalFraction, 0.4, 0.6),
                  ramp(w.activeFraction, 0.75, 0.9), falling(static_cast<double>(w.bursts), 2.5, 3.5),
                  falling(w.pitchGlide, 0.004, 0.008), falling(w.hitEnergyShare, 0.5, 0.7)}));
    return labels;
}

// Calls the observer before returning, once per window in order of time, even when no label is
// left for it. Input that measure() turns away leads to no call at all.
void MeasuredSoundModel::classify(std::span<const float> mono, double sampleRate, SoundWindowLayout layout,
                                  const std::function<void(const SoundClassificationResult&)>& observer) {
    const std::vector<WindowMeasures> windows = measure(mono, sampleRate, layout);
    const std::set<std::string, std::less<>> known(labels_.begin(), labels_.end());
    for (std::size_t index = 0; index < windows.size(); ++index) {
        SoundClassificationResult result;
        // Computed from the index each time, so rounding errors do not add up over a long
        // recording.
        result.startSeconds = static_cast<double>(index * layout.hopFrames) / sampleRate;
        result.durationSeconds = static_cast<double>(layout.windowFrames) / sampleRate;
        for (SoundClassification& classification : judge(windows[index])) {
            if (known.contains(classification.identifier)) {
                result.classifications.push_back(std::move(classification));
            }
        }
        observer(result);
    }
}

std::filesystem::path soundClassLabelsPath() {
    return resourcesFolder() / "SoundClasses" / "labels.txt";
}

// Reads one label per line, trimmed, in the order of the file; blank lines and lines starting with
// # are skipped.
std::optional<std::vector<std::string>> readSoundClassLabels(const std::filesystem::path& file) {
    std::ifstream stream(file);
    if (!stream) {
        return std::nullopt;
    }
    std::vector<std::string> labels;
    std::set<std::string, std::less<>> seen;
    std::string line;
    while (std::getline(stream, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        std::string label = line.substr(first, last - first + 1);
        // The set receives a copy, so the label can still be moved into the list. Repeated labels
        // are dropped and the first place is kept.
        if (seen.insert(label).second) {
            labels.push_back(std::move(label));
        }
    }
    // Reaching the end of the file also stops the loop, so bad() is what tells a read error apart.
    // A file without any label counts as a failure too.
    if (stream.bad() || labels.empty()) {
        return std::nullopt;
    }
    return labels;
}

std::unique_ptr<SoundClassificationModel> makeMeasuredSoundModel() {
    // Read on the first call and kept for the life of the process, failure included: a file that
    // appears later is not noticed until a restart.
    static const std::optional<std::vector<std::string>> labels =
        readSoundClassLabels(soundClassLabelsPath());
    if (!labels) {
        return nullptr;
    }
    return std::make_unique<MeasuredSoundModel>(*labels);
}

} // namespace zav
