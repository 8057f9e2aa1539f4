// The renderer's post stages: look, swirl, room and pass, finish. They run in place on one render's
// buffers with filter states and delay lines local to the call.
#include "composition/engine/StudioRenderer.h"

#include "composition/engine/StudioEngineSupport.h"
#include "composition/engine/StudioLoudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace zav {
namespace {

// A delay line that reads and writes at one index which advances and wraps.
struct FloatLine {
    // At least one slot exists even for size 0, so current() has an element to refer to.
    explicit FloatLine(std::size_t size)
        : samples(std::max<std::size_t>(size, 1), 0.0f) {}

    float& current() { return samples[index]; }
    void advance() {
        if (++index == samples.size()) {
            index = 0;
        }
    }

    std::vector<float> samples;
    std::size_t index = 0;
};

// The renderer's room: four parallel damped combs (1557, 1617, 1491 and 1422 samples plus the spread)
// summed into two all-passes in series (556 and 441 plus the spread), one sample at a time, in 32-bit
// arithmetic. Running all six per sample gives the same numbers as running them one after another over
// the whole signal, with small delay lines that stay in cache.
class RoomTail {
public:
    // The spread lengthens all six lines alike. Two rooms with different spreads therefore echo at
    // different times, which keeps a left and a right tail from being identical.
    RoomTail(int spread, float feedback)
        : feedback_(feedback)
        , combs_{FloatLine(delay(1557, spread)), FloatLine(delay(1617, spread)),
                 FloatLine(delay(1491, spread)), FloatLine(delay(1422, spread))}
        , allPasses_{FloatLine(delay(556, spread)), FloatLine(delay(441, spread))} {}

    // Nothing comes out until the shortest comb has gone round: with spread 0, an impulse of 1 at
    // sample 0 first appears at sample 1422, as 0.25, its sign turned twice by the two all-passes.
    float next(float in) {
        float out = 0.0f;
        for (std::size_t k = 0; k < combs_.size(); ++k) {
            float& slot = combs_[k].current();
            // The old value is copied before the slot is overwritten below, because slot is a
            // reference into the line.
            const float y = slot;
            // The weights 0.4 and 0.6 add up to 1, so damping takes treble from each round trip
            // while the lowest frequencies come back scaled by the feedback alone. A feedback
            // below 1 is what lets the tail die away.
            damped_[k] = 0.4f * damped_[k] + 0.6f * y;
            slot = in + feedback_ * damped_[k];
            out += 0.25f * y;
            combs_[k].advance();
        }
        for (FloatLine& line : allPasses_) {
            float& slot = line.current();
            const float b = slot;
            // The slot must be stored before out is replaced, since both lines need the stage's
            // input.
            slot = out + 0.5f * b;
            out = b - out;
            line.advance();
        }
        return out;
    }

private:
    static std::size_t delay(int base, int spread) {
        // The limit is applied while the sum is still signed; a negative sum converted to size_t
        // would ask for an enormous line.
        return static_cast<std::size_t>(std::max(base + spread, 1));
    }

    float feedback_;
    std::array<FloatLine, 4> combs_;
    std::array<float, 4> damped_{};
    std::array<FloatLine, 2> allPasses_;
};

// tanh to double precision, cheaper than the library's: an odd series near zero, one exponential beyond.
double hyperbolicTangent(double y) {
    // The function is odd, so the work is done on the magnitude and the sign is put back at the
    // end. Near zero the exponential form would subtract two nearly equal numbers and lose digits,
    // hence the series there. From 20 up, 2 / (e^40 + 1) is too small to change 1 in double
    // precision.
    const double a = std::abs(y);
    double t = 0;
    if (a < 0.125) {
        const double y2 = a * a;
        t = a * (1 + y2 * (-1.0 / 3 +
                           y2 * (2.0 / 15 +
                                 y2 * (-17.0 / 315 + y2 * (62.0 / 2835 + y2 * (-1382.0 / 155925 +
                                                                               y2 * (21844.0 / 6081075)))))));
    } else if (a < 20) {
        t = 1 - 2 / (std::exp(2 * a) + 1);
    } else {
        t = 1;
    }
    return y < 0 ? -t : t;
}

} // namespace

void applyBandPass(std::span<float> samples, double low, double high, double rate) {
    if (samples.empty()) {
        return;
    }
    const double aHigh = std::exp(-kTwoPi * high / rate);
    const double aLow = std::exp(-kTwoPi * low / rate);
    double y1 = 0;
    double y2 = 0;
    for (float& x : samples) {
        // The second low-pass runs on the y1 just updated, so the difference keeps what lies
        // between the two corners: y1 has lost the highs, and taking y2 away removes the lows.
        y1 += (x - y1) * (1.0 - aHigh);
        y2 = y2 * aLow + (1.0 - aLow) * y1;
        x = static_cast<float>(y1 - y2);
    }
}

namespace StudioRenderer {

void applyLook(StudioSound::Look look, std::span<float> samples, double rate) {
    switch (look) {
    case StudioSound::Look::radio:
        applyBandPass(samples, 450, 3200, rate);
        for (float& x : samples) {
            // The saturation bounds the result to ±1 / 1.6 = ±0.625, however loud the input is.
            x = static_cast<float>(std::tanh(2.4 * x) / 1.6);
        }
        break;
    case StudioSound::Look::telephone:
        applyBandPass(samples, 320, 3400, rate);
        break;
    case StudioSound::Look::underwater: {
        double y = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The cutoff swings between 260 and 500 Hz, 0.7 times a second. Only the coefficient
            // changes per sample; y carries on, so the moving filter does not jump.
            const double cutoff = 380.0 + 120.0 * std::sin(kTwoPi * 0.7 * static_cast<double>(i) / rate);
            const double a = std::exp(-kTwoPi * cutoff / rate);
            y += (samples[i] - y) * (1.0 - a);
            // The gain of 1.6 is applied to the output only; y stays unscaled because it is the
            // filter's state.
            samples[i] = static_cast<float>(1.6 * y);
        }
        break;
    }
    case StudioSound::Look::robot:
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<float>(samples[i] *
                                            std::sin(kTwoPi * 55.0 * static_cast<double>(i) / rate) * 1.4);
        }
        break;
    // These looks change nothing here. The renderer turns the last four into space, tone or pitch
    // settings before the signal is made.
    case StudioSound::Look::none:
    case StudioSound::Look::giant:
    case StudioSound::Look::tiny:
    case StudioSound::Look::farAway:
    case StudioSound::Look::hall:
        break;
    }
}

void applySwirl(std::span<float> samples, double amount, double rate) {
    // At 48,000 Hz the line holds about 576 samples, more than twice the longest delay of 244.8. A
    // rate too low for even one sample leaves the signal unchanged.
    const auto size = static_cast<std::size_t>(0.012 * rate);
    if (size == 0) {
        return;
    }
    std::vector<float> line(size, 0.0f);
    const double length = static_cast<double>(size);
    std::size_t write = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double delay =
            rate * ((std::sin(kTwoPi * 0.35 * static_cast<double>(i) / rate) + 1.0) * 0.5 * 0.0045 + 0.0006);
        // Adding the length keeps the position from going negative before the wrap. With 576
        // slots, the first sample has write 0 and delay 136.8, so read is 439.2: slot 439 and a
        // fifth of the way to slot 440.
        const double read = std::fmod(static_cast<double>(write) - delay + length, length);
        const auto k = std::min(static_cast<std::size_t>(read), size - 1);
        const double from = line[k];
        const double g = from + (line[(k + 1) % size] - from) * (read - static_cast<double>(k));
        const double x = samples[i];
        // The delayed value g was read before this write. At amount 1 the loop returns 0.55 of it,
        // so repeats fade, and the output is 0.65 of the input plus 0.6 of the delayed signal.
        line[write] = static_cast<float>(x + g * 0.55 * amount);
        samples[i] = static_cast<float>((1.0 - 0.35 * amount) * x + 0.6 * amount * g);
        if (++write == size) {
            write = 0;
        }
    }
}

std::vector<float> roomTail(int spread, std::size_t count, std::span<const float> input, float feedback) {
    std::vector<float> out(count, 0.0f);
    RoomTail room(spread, feedback);
    // Input beyond count is ignored; a count beyond the input lets the room ring on with silence
    // fed in.
    const std::size_t fed = std::min(count, input.size());
    for (std::size_t j = 0; j < count; ++j) {
        out[j] = room.next(j < fed ? input[j] : 0.0f);
    }
    return out;
}

std::pair<std::vector<float>, std::vector<float>> placeInSpace(std::span<const float> samples, bool drift,
                                                               double space, double pass, double rate) {
    std::vector<float> left(samples.begin(), samples.end());
    std::vector<float> right;
    placeInSpaceInPlace(left, right, drift, space, pass, rate);
    return {std::move(left), std::move(right)};
}

std::size_t roomTailFrames(double space, double rate) {
    // Written as a negated comparison so that a NaN space also counts as no room.
    if (!(space > 0.01)) {
        return 0;
    }
    // Truncated with a hair of tolerance, so that binary rounding of decimal seconds cannot cost a frame:
    // a full room is 2.3 s, 110,400 frames (not 110,399.99999999999).
    return static_cast<std::size_t>(rate * std::min(2.0 * space + 0.3, 2.5) + 1e-6);
}

void placeInSpaceInPlace(std::vector<float>& left, std::vector<float>& right, bool drift, double space,
                         double pass, double rate) {
    // The dry length is taken before left is resized for the tail; the sweep and the loops below
    // depend on it.
    const std::size_t n = left.size();
    const bool sweeps = pass > 0.01;
    const bool roomy = space > 0.01;
    if (!sweeps && !roomy) {
        // A plain copy keeps both channels exactly equal to the dry signal, without the centre
        // gain of about 0.99999.
        right = left;
        return;
    }

    // Taking at least 2 frames keeps a one-sample sound from dividing by zero.
    const double sweepSpan = static_cast<double>(std::max<std::size_t>(n, 2) - 1);
    const auto gains = [&](std::size_t i) {
        double t = 0;
        const double driftPan =
            drift ? space * 0.6 * std::sin(kTwoPi * 0.08 * static_cast<double>(i) / rate) : 0.0;
        if (sweeps) {
            // The pan runs from -pass at the first sample to +pass at the last, so pass 0.5 moves
            // from half left to half right, with any drift added on top.
            t = pass * (2.0 * static_cast<double>(i) / sweepSpan - 1.0) + driftPan;
        } else {
            t = driftPan;
        }
        // Positions are held to -1 … 1 and mapped to 0 … π/2. The squares of the two gains always
        // add up to about 2: the centre gives about 1 and 1, and full right gives 0 and 1.4142.
        const double u = t <= -1 ? 0.0 : (std::min(t, 1.0) + 1.0) * std::numbers::pi / 4.0;
        return std::pair{std::cos(u) * 1.4142, std::sin(u) * 1.4142};
    };
    const bool centred = !sweeps && !drift; // gains of the centre, the same for every sample
    const auto centre = gains(0);

    if (!roomy) {
        right.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [gl, gr] = gains(i);
            const double x = left[i];
            left[i] = static_cast<float>(gl * x);
            right[i] = static_cast<float>(gr * x);
        }
        return;
    }

    // Both rooms run sample by sample beside the dry signal, which is overwritten only after it was read.
    const std::size_t total = std::min(n + roomTailFrames(space, rate), kMaxSoundFrames);
    left.resize(total, 0.0f);
    right.assign(total, 0.0f);
    // The feedback is 0.72 plus a fifth of the space, so a space of 1 gives 0.92 and a long decay.
    const auto feedback = static_cast<float>(0.72 + 0.2 * space);
    RoomTail roomLeft(0, feedback);
    RoomTail roomRight(23, feedback);
    const double wet = 0.45 * space;
    const std::size_t dryEnd = std::min(n, total);
    for (std::size_t i = 0; i < dryEnd; ++i) {
        const float x = left[i];
        // Both rooms hear the same unpanned sample; the pan gains move only the dry part, so the
        // tail stays spread over both sides during a sweep.
        const double a = roomLeft.next(x);
        const double b = roomRight.next(x);
        const auto [gl, gr] = centred ? centre : gains(i);
        left[i] = static_cast<float>(gl * x + a * wet);
        right[i] = static_cast<float>(gr * x + b * wet);
    }
    // Past the dry signal the rooms are fed silence and only their stored echoes sound. The same
    // two rooms must carry on from the loop above, or the tail would break off.
    for (std::size_t i = dryEnd; i < total; ++i) {
        left[i] = static_cast<float>(roomLeft.next(0.0f) * wet);
        right[i] = static_cast<float>(roomRight.next(0.0f) * wet);
    }
}

void finishOutput(std::vector<float>& left, std::vector<float>& right, double rate) {
    const std::size_t count = left.size();
    // At 48,000 Hz this is 96 frames. The limit of half the length keeps the two fades of a very
    // short sound from overlapping.
    const std::size_t fade = std::min(count / 2, static_cast<std::size_t>(0.002 * rate));
    const double divisor = fade < 2 ? 1.0 : static_cast<double>(fade);
    for (std::size_t j = 0; j < fade; ++j) {
        const double gain = static_cast<double>(j) / divisor;
        for (std::vector<float>* channel : {&left, &right}) {
            auto& c = *channel;
            if (j < c.size()) {
                // One pass fades both ends: with 96 frames the gains are 0, 1/96 … 95/96 inward
                // from each edge, so the first and last samples become exactly 0.
                c[j] = static_cast<float>(c[j] * gain);
                c[c.size() - 1 - j] = static_cast<float>(c[c.size() - 1 - j] * gain);
            }
        }
    }

    // Soft normalisation: the loudest sample lands at tanh(1.1) × 1.1118065 = 0.89.
    const double peak = peakLevel(left, right);
    // A nearly silent signal is left as it is, which avoids a division by zero and does not blow
    // up faint residue. Otherwise one peak serves both channels, so they are scaled alike. A
    // sample at half the peak lands at about 0.56, not 0.445, because the curve lifts quieter
    // parts.
    if (peak > 0.0001) {
        for (std::vector<float>* channel : {&left, &right}) {
            for (float& x : *channel) {
                x = static_cast<float>(hyperbolicTangent(1.1 * x / peak) * 1.1118065);
            }
        }
    }
}

} // namespace StudioRenderer
} // namespace zav
