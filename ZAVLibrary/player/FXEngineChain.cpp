/*
 * Renders the speed, filter, echo and room part of an edit offline. The settings are made finite
 * and clamped into a plan, an engine is built from the plan, and `renderFXEngineChain` collects
 * its blocks and trims the quiet end. In the engine here samples run from the source through
 * tempo, high-pass, low-pass, delay and reverb, each step after the tempo working in place on the
 * same block. Filters and delay lines carry their state from block to block, so blocks must be
 * asked for in order and an engine serves one render. It reads the input by reference, so the
 * input must outlive it.
 */
#include "player/FXEngineChain.h"

#include "platform/Failure.h"
#include "platform/Task.h"

#include <SoundTouch.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>

namespace zav {

namespace {

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// ---- Units. Each processes one block of non-interleaved channels in place.

// A second-order section from the audio EQ cookbook, Q = 1/√2, state per channel.
class Biquad {
public:
    enum class Kind { lowPass, highPass };
    Biquad(Kind kind, double cornerHz, double sampleRate, std::size_t channels)
        : state_(channels) {
        // A corner at or above Nyquist has no filter; hold it just below.
        const double corner = std::min(cornerHz, 0.49 * sampleRate);
        // A corner of 11025 Hz at 44100 Hz gives w0 = π/2, cosW = 0 and alpha = 0.7071, so a0 =
        // 1.7071. The low-pass then has b0 = b2 = 0.2929, b1 = 0.5858, a1 = 0 and a2 = 0.1716; its
        // gain for a constant signal is 1.1716 / 1.1716 = 1.
        const double w0 = 2 * std::numbers::pi * corner / sampleRate;
        const double cosW = std::cos(w0);
        const double alpha = std::sin(w0) / (2 * std::numbers::sqrt2 / 2);
        const double a0 = 1 + alpha;
        if (kind == Kind::lowPass) {
            b0_ = (1 - cosW) / 2 / a0;
            b1_ = (1 - cosW) / a0;
        } else {
            b0_ = (1 + cosW) / 2 / a0;
            b1_ = -(1 + cosW) / a0;
        }
        // Both kinds have equal outer coefficients, so this follows the branch that sets `b0_`.
        b2_ = b0_;
        a1_ = -2 * cosW / a0;
        a2_ = (1 - alpha) / a0;
    }

    // Transposed direct form II: `z1` and `z2` hold what earlier samples still add to later ones.
    // Each channel's samples must therefore come in time order, one call per sample.
    float process(std::size_t channel, float input) {
        State& s = state_[channel];
        const double x = input;
        const double y = b0_ * x + s.z1;
        s.z1 = b1_ * x - a1_ * y + s.z2;
        s.z2 = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }

    void process(FXChannels& block, std::size_t frames) {
        for (std::size_t c = 0; c < block.size(); ++c) {
            for (std::size_t i = 0; i < frames; ++i) {
                block[c][i] = process(c, block[c][i]);
            }
        }
    }

private:
    struct State {
        // Double, though the samples are float: with a corner near 20 Hz the poles lie close to 1,
        // where rounding in the state would build up.
        double z1 = 0;
        double z2 = 0;
    };
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    std::vector<State> state_;
};

// A feedback delay: the delayed signal passes a low-pass, goes to the output and back into the line.
class FeedbackDelay {
public:
    // The line length is the delay itself: 0.25 s at 48000 Hz makes 12000 samples. At least one,
    // because `process` reads a slot before it writes one.
    FeedbackDelay(const FXChainPlan::Delay& delay, double sampleRate, std::size_t channels)
        : feedback_(delay.feedback)
        , wet_(delay.wetMix)
        , lowPass_(Biquad::Kind::lowPass, delay.loopLowPassHz, sampleRate, channels)
        , lines_(channels, std::vector<float>(std::max<std::size_t>(
                               1, static_cast<std::size_t>(std::llround(delay.seconds * sampleRate))))) {}

    void process(FXChannels& block, std::size_t frames) {
        const std::size_t length = lines_.front().size();
        std::size_t position = position_;
        for (std::size_t c = 0; c < block.size(); ++c) {
            std::vector<float>& line = lines_[c];
            // Every channel starts at the same place, as the lines are equally long and move
            // together; `position_` is stored only after the last channel.
            position = position_;
            for (std::size_t i = 0; i < frames; ++i) {
                const float dry = block[c][i];
                // Read before the slot is overwritten, so this sample went in exactly one line
                // length ago.
                const float delayed = lowPass_.process(c, line[position]);
                // The filtered sample goes back in, so each repeat passes the low-pass once more
                // and gets duller. With a feedback of 0.5 the repeats come, filtering aside, at 1,
                // 0.5 and 0.25 of the input.
                line[position] = dry + static_cast<float>(feedback_) * delayed;
                block[c][i] = static_cast<float>((1 - wet_) * dry + wet_ * delayed);
                position = position + 1 == length ? 0 : position + 1;
            }
        }
        position_ = position;
    }

private:
    double feedback_;
    double wet_;
    Biquad lowPass_;
    FXChannels lines_;
    std::size_t position_ = 0;
};

// A decaying feedback loop would otherwise sink into subnormal floats, which many processors
// handle slowly. The limit is far below anything audible.
float flushTiny(float value) {
    return std::fabs(value) < 1e-25f ? 0.0f : value;
}

// A delay line whose feedback passes a one-pole low-pass held in `store_`. A damping of 0 leaves
// the feedback as it is; values nearer 1 darken each round more. The feedback must stay below 1
// for the sound to die away.
class Comb {
public:
    Comb(std::size_t length, float feedback, float damping)
        : buffer_(std::max<std::size_t>(length, 1))
        , feedback_(feedback)
        , damping_(damping) {}
    float process(float input) {
        const float output = buffer_[index_];
        store_ = flushTiny(output * (1 - damping_) + store_ * damping_);
        buffer_[index_] = input + store_ * feedback_;
        index_ = index_ + 1 == buffer_.size() ? 0 : index_ + 1;
        return output;
    }

private:
    std::vector<float> buffer_;
    float feedback_;
    float damping_;
    float store_ = 0;
    std::size_t index_ = 0;
};

// Spreads a pulse in time. An input of 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on,
// one buffer length apart.
class AllPass {
public:
    explicit AllPass(std::size_t length)
        : buffer_(std::max<std::size_t>(length, 1)) {}
    float process(float input) {
        const float delayed = buffer_[index_];
        buffer_[index_] = flushTiny(input + delayed * 0.5f);
        index_ = index_ + 1 == buffer_.size() ? 0 : index_ + 1;
        return delayed - input;
    }

private:
    std::vector<float> buffer_;
    std::size_t index_ = 0;
};

// The comb and all-pass room, one set of filters per channel.
class RoomReverb {
public:
    RoomReverb(const FXChainPlan::Reverb& reverb, double sampleRate, std::size_t channels)
        : wet_(static_cast<float>(reverb.wetMix)) {
        static constexpr std::array<int, 8> combTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static constexpr std::array<int, 4> allPassTunings{556, 441, 341, 225};
        static constexpr int stereoSpread = 23;
        // The tunings are lengths in samples at 44100 Hz, scaled so that they last equally long at
        // any rate. At 48000 Hz and size 1, 1116 becomes 1215.
        const double scale = reverb.preset.size * sampleRate / 44100.0;
        const auto length = [&](int tuning) { return static_cast<std::size_t>(std::lround(tuning * scale)); };
        rooms_.resize(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            // Channels with an odd index get slightly longer lines, 1139 instead of 1116 before
            // scaling, so that the two sides of a stereo pair do not ring alike.
            const int spread = c % 2 == 1 ? stereoSpread : 0;
            for (const int tuning : combTunings) {
                rooms_[c].combs.emplace_back(length(tuning + spread),
                                             static_cast<float>(reverb.preset.feedback),
                                             static_cast<float>(reverb.preset.damping));
            }
            for (const int tuning : allPassTunings) {
                rooms_[c].allPasses.emplace_back(length(tuning + spread));
            }
        }
    }

    void process(FXChannels& block, std::size_t frames) {
        static constexpr float inputGain = 0.015f;
        static constexpr float wetScale = 3.0f;
        for (std::size_t c = 0; c < block.size(); ++c) {
            Room& room = rooms_[c];
            for (std::size_t i = 0; i < frames; ++i) {
                const float dry = block[c][i];
                // Eight combs are added up and each feeds back on itself, so the input is made
                // small first; `wetScale` raises the result again at the end.
                const float input = dry * inputGain;
                float sum = 0;
                for (Comb& comb : room.combs) {
                    sum += comb.process(input);
                }
                // The combs run side by side on the same input, the all-passes one after the other
                // on their sum.
                for (AllPass& allPass : room.allPasses) {
                    sum = allPass.process(sum);
                }
                block[c][i] = (1 - wet_) * dry + wet_ * wetScale * sum;
            }
        }
    }

private:
    struct Room {
        std::vector<Comb> combs;
        std::vector<AllPass> allPasses;
    };
    float wet_;
    std::vector<Room> rooms_;
};

// The input once, then silence for as long as the chain asks.
class Source {
public:
    // Holds a reference, not a copy. The first channel's length counts for all, so no channel may
    // be shorter.
    explicit Source(const FXChannels& input)
        : input_(input) {}
    void pull(FXChannels& block, std::size_t frames) {
        const std::size_t length = input_.front().size();
        // The test keeps the unsigned subtraction from wrapping. With 1000 input frames and pulls
        // of 512, the first gives 512, the second 488 and 24 zeros, and later ones zeros only.
        const std::size_t available = position_ < length ? std::min(frames, length - position_) : 0;
        for (std::size_t c = 0; c < block.size(); ++c) {
            std::copy_n(input_[c].begin() + static_cast<std::ptrdiff_t>(position_), available,
                        block[c].begin());
            std::fill(block[c].begin() + static_cast<std::ptrdiff_t>(available),
                      block[c].begin() + static_cast<std::ptrdiff_t>(frames), 0.0f);
        }
        position_ += available;
    }

private:
    const FXChannels& input_;
    std::size_t position_ = 0;
};

// A tempo change that keeps the pitch, through SoundTouch in groups of at most 8 channels (some of its
// filters take fewer than its stated limit of 16);
// every group gets the same settings and the same samples in time, so they stay aligned.
class Tempo {
    static constexpr std::size_t kChannelsPerStretcher = 8;

public:
    Tempo(double tempo, double sampleRate, std::size_t channels) {
        // 18 channels make groups of 8, 8 and 2, starting at channels 0, 8 and 16.
        for (std::size_t first = 0; first < channels; first += kChannelsPerStretcher) {
            Group group;
            group.first = first;
            group.count = std::min<std::size_t>(kChannelsPerStretcher, channels - first);
            group.stretch = std::make_unique<soundtouch::SoundTouch>();
            group.stretch->setSampleRate(static_cast<unsigned>(std::lround(sampleRate)));
            group.stretch->setChannels(static_cast<unsigned>(group.count));
            group.stretch->setTempo(tempo);
            groups_.push_back(std::move(group));
        }
    }

    // Fills `block` with `frames` stretched frames, pulling as much input from `source` as it needs.
    void produce(Source& source, FXChannels& block, FXChannels& scratch, std::size_t frames) {
        std::size_t done = 0;
        while (done < frames) {
            // The first group speaks for all, since all were fed the same number of frames with
            // the same settings.
            const std::size_t ready = groups_.front().stretch->numSamples();
            if (ready == 0) {
                // SoundTouch holds samples back before it delivers, so several rounds may pass
                // before any are ready. The source gives silence after its end, which pushes the
                // last of the sound out without a flush.
                source.pull(scratch, kFXRenderBlockFrames);
                for (Group& group : groups_) {
                    interleave(scratch, group, kFXRenderBlockFrames);
                    // SoundTouch copies what it is given, so the next group can reuse
                    // `interleaved_`.
                    group.stretch->putSamples(interleaved_.data(), kFXRenderBlockFrames);
                }
                continue;
            }
            const std::size_t take = std::min(frames - done, ready);
            for (Group& group : groups_) {
                interleaved_.resize(take * group.count);
                const std::size_t got =
                    group.stretch->receiveSamples(interleaved_.data(), static_cast<unsigned>(take));
                for (std::size_t c = 0; c < group.count; ++c) {
                    float* out = block[group.first + c].data() + done;
                    for (std::size_t i = 0; i < got; ++i) {
                        out[i] = interleaved_[i * group.count + c];
                    }
                    // A group that gives fewer than the first is filled up with silence, so its
                    // channels do not slip in time against the others.
                    std::fill(out + got, out + take, 0.0f);
                }
            }
            done += take;
        }
    }

private:
    struct Group {
        std::size_t first = 0;
        std::size_t count = 0;
        std::unique_ptr<soundtouch::SoundTouch> stretch;
    };

    void interleave(const FXChannels& block, const Group& group, std::size_t frames) {
        interleaved_.resize(frames * group.count);
        for (std::size_t c = 0; c < group.count; ++c) {
            const float* in = block[group.first + c].data();
            for (std::size_t i = 0; i < frames; ++i) {
                interleaved_[i * group.count + c] = in[i];
            }
        }
    }

    std::vector<Group> groups_;
    std::vector<float> interleaved_;
};

class UnitEngine final : public FXBlockEngine {
public:
    // The plan is read only here. A step it does not name stays an empty optional and is skipped
    // in `render`.
    UnitEngine(const FXChainPlan& plan, const FXChannels& input, double sampleRate)
        : source_(input)
        , block_(input.size(), std::vector<float>(kFXRenderBlockFrames))
        , scratch_(input.size(), std::vector<float>(kFXRenderBlockFrames)) {
        const std::size_t channels = input.size();
        if (plan.tempo) {
            tempo_.emplace(*plan.tempo, sampleRate, channels);
        }
        if (plan.highPassHz) {
            highPass_.emplace(Biquad::Kind::highPass, *plan.highPassHz, sampleRate, channels);
        }
        if (plan.lowPassHz) {
            lowPass_.emplace(Biquad::Kind::lowPass, *plan.lowPassHz, sampleRate, channels);
        }
        if (plan.delay) {
            delay_.emplace(*plan.delay, sampleRate, channels);
        }
        if (plan.reverb) {
            reverb_.emplace(*plan.reverb, sampleRate, channels);
        }
    }

    FXRenderResult render(std::size_t frames, std::span<float* const> output) override {
        // The blocks hold no more than this; the returned count tells the caller how many frames
        // it got.
        frames = std::min(frames, kFXRenderBlockFrames);
        if (tempo_) {
            // Needs a second buffer: `block_` may be partly filled with stretched frames when more
            // input is pulled.
            tempo_->produce(source_, block_, scratch_, frames);
        } else {
            source_.pull(block_, frames);
        }
        if (highPass_) {
            highPass_->process(block_, frames);
        }
        if (lowPass_) {
            lowPass_->process(block_, frames);
        }
        if (delay_) {
            delay_->process(block_, frames);
        }
        if (reverb_) {
            reverb_->process(block_, frames);
        }
        for (std::size_t c = 0; c < output.size() && c < block_.size(); ++c) {
            std::copy_n(block_[c].begin(), frames, output[c]);
        }
        return {FXRenderStatus::success, frames};
    }

private:
    Source source_;
    FXChannels block_;
    FXChannels scratch_;
    std::optional<Tempo> tempo_;
    std::optional<Biquad> highPass_;
    std::optional<Biquad> lowPass_;
    std::optional<FeedbackDelay> delay_;
    std::optional<RoomReverb> reverb_;
};

} // namespace

// Done before any clamping, as `std::clamp` passes NaN on. Each bad amount falls back to its own
// default, and the others stay.
NativeFXSettings withFiniteAmounts(NativeFXSettings s) {
    const NativeFXSettings defaults;
    s.fadeMs = finiteOr(s.fadeMs, defaults.fadeMs);
    s.peakDb = finiteOr(s.peakDb, defaults.peakDb);
    s.gainDb = finiteOr(s.gainDb, defaults.gainDb);
    s.speed = finiteOr(s.speed, defaults.speed);
    s.lowCut = finiteOr(s.lowCut, defaults.lowCut);
    s.highCut = finiteOr(s.highCut, defaults.highCut);
    s.roomMix = finiteOr(s.roomMix, defaults.roomMix);
    s.echoTime = finiteOr(s.echoTime, defaults.echoTime);
    s.echoFeedback = finiteOr(s.echoFeedback, defaults.echoFeedback);
    return s;
}

// Looks at what is switched on, not at how much is heard: a room with a mix of 0 still asks for
// the chain.
bool needsFXEngineChain(const NativeFXSettings& s) {
    return s.speed != 1 || s.lowCut > 0 || s.highCut > 0 || s.room != "none" || s.echo;
}

std::optional<FXReverbPreset> fxRoomPreset(const std::string& room) {
    if (room == "none") {
        return std::nullopt;
    }
    if (room == "small") {
        return kFXSmallRoom;
    }
    if (room == "hall") {
        return kFXLargeHall;
    }
    if (room == "cathedral") {
        return kFXCathedral;
    }
    // Every other name gets the medium room, also one not known here.
    return kFXMediumRoom;
}

std::size_t FXChainPlan::baseFrames(std::size_t inputFrames) const {
    // Rounded down: 100000 frames at a factor of 1.5 give 66666.
    return static_cast<std::size_t>(std::trunc(static_cast<double>(inputFrames) / speedFactor()));
}

std::size_t FXChainPlan::totalFrames(std::size_t inputFrames, double sampleRate) const {
    // The tail is not divided by the speed, because echo and room come after the tempo change. 0.5
    // s at 44100 Hz adds 22050 frames.
    return baseFrames(inputFrames) + static_cast<std::size_t>(std::trunc(tailSeconds * sampleRate));
}

FXChainPlan planFXEngineChain(const NativeFXSettings& settings) {
    const NativeFXSettings s = withFiniteAmounts(settings);
    FXChainPlan plan;
    const double speed = std::clamp(s.speed, 0.25, 4.0);
    // At a speed of exactly 1 there is no tempo step, and the samples do not pass through
    // SoundTouch.
    if (speed != 1) {
        plan.tempo = speed;
    }
    if (s.lowCut > 0) {
        plan.highPassHz = std::max(s.lowCut, 20.0);
    }
    if (s.highCut > 0) {
        // 0 means off, so small amounts are raised to a usable corner: 150 becomes 200, and 25000
        // becomes 20000.
        plan.lowPassHz = s.highCut >= 200 ? std::min(s.highCut, 20000.0) : 200.0;
    }
    if (s.echo) {
        FXChainPlan::Delay delay{std::clamp(s.echoTime, 0.02, 2.0),
                                 std::clamp(s.echoFeedback, 0.0, 90.0) / 100};
        double tail = delay.seconds;
        // Without feedback there is a single repeat, and the logarithm of 0 below is avoided.
        if (delay.feedback > 0) {
            const double q = std::min(s.echoFeedback, 90.0) / 100;
            // The constant is the natural logarithm of 0.001, so this counts the repeats until the
            // echo has fallen by 60 dB. A feedback of 50 gives 6.908 / 0.693 = 9.97, so 10
            // repeats; at 0.3 s apart the tail is 3 s.
            const double repeats = std::ceil(-6.907755278982137 / std::log(q));
            tail = repeats >= 1 ? delay.seconds * repeats : delay.seconds;
        }
        // The limit holds for the echo alone: 90 percent at 0.3 s would need 66 repeats, or 19.8
        // s. The room's tail is added on top, as the room also sounds on the last repeat.
        plan.tailSeconds = std::min(tail, 8.0);
        plan.delay = delay;
    }
    if (const auto preset = fxRoomPreset(s.room)) {
        plan.reverb = FXChainPlan::Reverb{*preset, std::clamp(s.roomMix, 0.0, 100.0) / 100};
        plan.tailSeconds += preset->tailSeconds;
    }
    return plan;
}

std::unique_ptr<FXBlockEngine> makeFXUnitEngine(const FXChainPlan& plan, const FXChannels& input,
                                                double sampleRate) {
    return std::make_unique<UnitEngine>(plan, input, sampleRate);
}

// Takes the channels by value, which keeps the samples alive while the engine reads them. They
// must all be as long as the first. Empty input or an unusable rate gives them back unchanged.
FXChannels renderFXEngineChain(FXChannels channels, const NativeFXSettings& settings, double sampleRate,
                               std::stop_token stop, const FXBlockEngineFactory& makeEngine) {
    if (channels.empty() || channels.front().empty() || !std::isfinite(sampleRate) || sampleRate <= 0) {
        return channels;
    }
    const std::size_t inputFrames = channels.front().size();
    const FXChainPlan plan = planFXEngineChain(settings);
    std::unique_ptr<FXBlockEngine> engine =
        makeEngine ? makeEngine(plan, channels, sampleRate) : makeFXUnitEngine(plan, channels, sampleRate);
    if (!engine) {
        throw Failure(kFXPrepareFailedMessage);
    }

    const std::size_t base = plan.baseFrames(inputFrames);
    const std::size_t total = plan.totalFrames(inputFrames, sampleRate);
    FXChannels output(channels.size());
    FXChannels block;
    std::vector<float*> pointers;
    try {
        for (auto& channel : output) {
            // Reserved in full, so that a lack of memory shows here as a failure to prepare, and
            // the appends below need not move the samples.
            channel.reserve(total);
        }
        block.assign(channels.size(), std::vector<float>(kFXRenderBlockFrames));
        for (auto& buffer : block) {
            // These stay valid because the buffers in `block` are not resized afterwards.
            pointers.push_back(buffer.data());
        }
    } catch (const std::bad_alloc&) {
        throw Failure(kFXPrepareFailedMessage);
    }

    std::size_t collected = 0;
    int stalls = 0;
    while (collected < total) {
        // 0 counts as a multiple, so a stop asked for early is seen before the first block.
        if (collected % 65536 == 0 && stop.stop_requested()) {
            throw CancellationError();
        }
        const std::size_t wanted = std::min(total - collected, kFXRenderBlockFrames);
        const FXRenderResult result = engine->render(wanted, pointers);
        // An engine that reports more than was asked for cannot make the copy run past the block
        // or the total.
        const std::size_t delivered = std::min(result.frames, wanted);
        if (result.status == FXRenderStatus::error) {
            throw Failure(kFXRenderFailedMessage);
        }
        // A success that delivers nothing is no progress either; counting it keeps the loop finite.
        if (result.status == FXRenderStatus::success && delivered > 0) {
            for (std::size_t c = 0; c < output.size(); ++c) {
                output[c].insert(output[c].end(), block[c].begin(),
                                 block[c].begin() + static_cast<std::ptrdiff_t>(delivered));
            }
            collected += delivered;
            stalls = 0;
        } else if (++stalls > 64) {
            throw Failure(kFXStalledMessage);
        }
    }
    engine.reset();

    std::size_t length = collected;
    // Drops end frames in which every channel is below 0.0001, about -80 dB, but goes no further
    // than `base`: silence within the sound itself stays. With a base of 1000, a total of 1500 and
    // the last louder sample at index 1199, 1200 frames remain.
    while (length > base && std::all_of(output.begin(), output.end(), [&](const std::vector<float>& channel) {
               return std::fabs(channel[length - 1]) < 0.0001f;
           })) {
        --length;
    }
    for (auto& channel : output) {
        channel.resize(length);
    }
    return output;
}

} // namespace zav
