/*
 * Checks the effects chain in three layers. The FXEnginePlan tests look at how settings become a
 * plan of units, limits and tail length. The FXEngineChain tests put a ScriptedEngine behind the
 * render loop and follow, through its Log, how many blocks are asked for, how stalls, errors and
 * cancellation end the loop, and that the engine is destroyed on the way out. The FXUnits tests
 * pass no factory, so real audio goes through the chain's own engine and is measured by length,
 * frequency and level.
 */
#include "player/FXEngineChain.h"
#include "PlayerTestSupport.h"
#include "platform/Failure.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

using namespace test_sounds;

constexpr double kRate = 48000;

// A scripted engine: answers each call with the next status of `script` (the last one repeats) and fills
// delivered frames with `value`; counts calls and requested frames, and notes its own end.
struct ScriptedEngine final : FXBlockEngine {
    // Kept apart from the engine because the render destroys the engine before it returns or
    // throws; the log belongs to the test and can still be read then.
    struct Log {
        int calls = 0;
        std::size_t largestRequest = 0;
        std::size_t requested = 0;
        bool destroyed = false;
    };
    ScriptedEngine(Log& log, std::vector<FXRenderStatus> script, float value)
        : log_(log)
        , script_(std::move(script))
        , value_(value) {}
    ~ScriptedEngine() override { log_.destroyed = true; }
    FXRenderResult render(std::size_t frames, std::span<float* const> output) override {
        // The call number picks the status before it is counted: with {success, error} the first
        // call succeeds and every later one fails. The script must hold at least one entry, or
        // size() - 1 wraps around.
        const FXRenderStatus status =
            script_[std::min<std::size_t>(static_cast<std::size_t>(log_.calls), script_.size() - 1)];
        ++log_.calls;
        log_.largestRequest = std::max(log_.largestRequest, frames);
        // Runs after counting, so the callback sees 1 for the first call. It may throw, and then
        // nothing of this block is written.
        if (onCall) {
            onCall(log_.calls);
        }
        if (status != FXRenderStatus::success) {
            return {status, 0};
        }
        // Reached only on success, so requested adds up delivered frames and leaves out stalled
        // calls.
        log_.requested += frames;
        for (float* channel : output) {
            std::fill_n(channel, frames, value_);
        }
        return {status, frames};
    }
    std::function<void(int)> onCall;
    Log& log_;
    std::vector<FXRenderStatus> script_;
    float value_;
};

// Makes a factory that ignores the plan, the input and the rate, so the output depends on the
// script and the value alone. The log is held by reference and must outlive the render; the rest
// is copied.
FXBlockEngineFactory scripted(ScriptedEngine::Log& log, std::vector<FXRenderStatus> script,
                              float value = 0.5f, std::function<void(int)> onCall = {}) {
    return [&log, script, value, onCall](const FXChainPlan&, const FXChannels&, double) {
        auto engine = std::make_unique<ScriptedEngine>(log, script, value);
        engine->onCall = onCall;
        return engine;
    };
}

// Time is in seconds and feedback in percent: 35 becomes a factor of 0.35 in the plan.
NativeFXSettings echoOf(double time, double feedback) {
    NativeFXSettings s;
    s.echo = true;
    s.echoTime = time;
    s.echoFeedback = feedback;
    return s;
}

TEST(FXEnginePlan, clampsUnitsAndAddsTailsAsTheTablesSay) {
    NativeFXSettings s;
    // Tempo is held between 0.25 and 4. At speed 1 the plan has no tempo unit at all, which the
    // next block relies on.
    s.speed = 10;
    EXPECT_EQ(planFXEngineChain(s).tempo, 4.0);
    s.speed = 0.1;
    EXPECT_EQ(planFXEngineChain(s).tempo, 0.25);
    s.speed = 1;
    s.lowCut = 5;
    s.highCut = 100;
    const FXChainPlan cuts = planFXEngineChain(s);
    EXPECT_FALSE(cuts.tempo);
    EXPECT_EQ(cuts.highPassHz, 20.0);
    EXPECT_EQ(cuts.lowPassHz, 200.0);
    s.highCut = 30000;
    EXPECT_EQ(planFXEngineChain(s).lowPassHz, 20000.0);

    struct EchoCase {
        double time, feedback, delay, tail;
    };
    // At 35 % feedback the tail is seven delays: 7 × 0.25 = 1.75 s and 7 × 0.02 = 0.14 s. It stops
    // at 8 s, so a delay of 5, held to 2, gives 8 and not 14. Without feedback one delay is
    // enough.
    for (const EchoCase& c :
         {EchoCase{0.25, 35, 0.25, 1.75}, EchoCase{1, 90, 1, 8}, EchoCase{0.5, 0, 0.5, 0.5},
          EchoCase{5, 35, 2, 8}, EchoCase{0.01, 35, 0.02, 0.14}, EchoCase{0.3, 150, 0.3, 8}}) {
        const FXChainPlan plan = planFXEngineChain(echoOf(c.time, c.feedback));
        ASSERT_TRUE(plan.delay);
        EXPECT_DOUBLE_EQ(plan.delay->seconds, c.delay) << c.time;
        EXPECT_LE(plan.delay->feedback, 0.9);
        EXPECT_NEAR(plan.tailSeconds, c.tail, 1e-12) << c.time << " " << c.feedback;
    }

    struct RoomCase {
        const char* room;
        double tail;
        double size;
    };
    // Each room has a fixed tail, whatever the mix. A name that is not known, like "garage", gets
    // the medium room, and a mix of 250 % is held to 1.
    for (const RoomCase& c :
         {RoomCase{"small", 0.8, kFXSmallRoom.size}, RoomCase{"medium", 1.5, kFXMediumRoom.size},
          RoomCase{"hall", 3.0, kFXLargeHall.size}, RoomCase{"cathedral", 5.0, kFXCathedral.size},
          RoomCase{"garage", 1.5, kFXMediumRoom.size}}) {
        NativeFXSettings room;
        room.room = c.room;
        room.roomMix = 250;
        const FXChainPlan plan = planFXEngineChain(room);
        ASSERT_TRUE(plan.reverb) << c.room;
        EXPECT_EQ(plan.tailSeconds, c.tail) << c.room;
        EXPECT_EQ(plan.reverb->preset.size, c.size) << c.room;
        EXPECT_EQ(plan.reverb->wetMix, 1.0);
    }
    NativeFXSettings both = echoOf(0.25, 35);
    both.room = "cathedral";
    // Tails add up instead of the longer one winning: 1.75 s of echo and 5 s of cathedral make
    // 6.75 s.
    EXPECT_NEAR(planFXEngineChain(both).tailSeconds, 6.75, 1e-12);
    EXPECT_FALSE(planFXEngineChain(NativeFXSettings{}).reverb);
}

TEST(FXEnginePlan, amountsThatAreNotFiniteCountAsTheirDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity is not treated as a very large number: this feedback becomes the default 0.35 and
    // not the upper limit of 0.9. The mix of minus infinity likewise becomes 0.3, not 0.
    NativeFXSettings s = echoOf(nan, inf);
    s.speed = nan;
    s.lowCut = inf;
    s.highCut = nan;
    s.room = "hall";
    s.roomMix = -inf;
    const FXChainPlan plan = planFXEngineChain(s);
    EXPECT_FALSE(plan.tempo);
    EXPECT_FALSE(plan.highPassHz);
    EXPECT_FALSE(plan.lowPassHz);
    EXPECT_EQ(plan.delay->seconds, 0.25);
    EXPECT_EQ(plan.delay->feedback, 0.35);
    EXPECT_EQ(plan.reverb->wetMix, 0.3);
    EXPECT_NEAR(plan.tailSeconds, 1.75 + 3.0, 1e-12);
}

TEST(FXEngineChain, collectsBasePlusTailInBlocksAndTrimsOnlyDownToTheBase) {
    const FXChannels input = sine(2, 48000, kRate, 440, 0.5f);
    ScriptedEngine::Log loud;
    const auto kept =
        renderFXEngineChain(input, echoOf(0.25, 35), kRate, {}, scripted(loud, {FXRenderStatus::success}));
    // One second of input is the base of 48,000 frames, and the echo's 1.75 s tail adds 84,000. At
    // a value of 0.5 the last frame is loud, so all 132,000 stay.
    EXPECT_EQ(loud.requested, 48000u + 84000u);
    EXPECT_EQ(loud.largestRequest, kFXRenderBlockFrames);
    EXPECT_EQ(kept[0].size(), 132000u) << "nothing to trim";
    EXPECT_TRUE(loud.destroyed);

    NativeFXSettings fastHall;
    fastHall.speed = 2;
    fastHall.room = "hall";
    ScriptedEngine::Log quiet;
    // Speed 2 halves the base to 24,000 frames and the hall adds 3 s, or 144,000. The whole output
    // is quieter than the trimming threshold of 0.0001, so only the lower limit stops the
    // trimming.
    const auto trimmed =
        renderFXEngineChain(input, fastHall, kRate, {}, scripted(quiet, {FXRenderStatus::success}, 0.00009f));
    EXPECT_EQ(quiet.requested, 24000u + 144000u);
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_EQ(trimmed[0].size(), 24000u) << "silence trimmed, never below trunc(N / v)";
}

TEST(FXEngineChain, stallsErrorsAndThrowsEndTheRenderAndStopTheEngine) {
    const FXChannels input = noise(1, 20000, 0.3f);
    const NativeFXSettings lowCut = [] {
        NativeFXSettings s;
        s.lowCut = 80;
        return s;
    }();
    for (const FXRenderStatus stall : {FXRenderStatus::cannotRender, FXRenderStatus::insufficientData}) {
        ScriptedEngine::Log log;
        try {
            renderFXEngineChain(input, lowCut, kRate, {}, scripted(log, {stall}));
            ADD_FAILURE() << "a stalled engine finished";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), kFXStalledMessage);
        }
        // 64 stalls in a row are put up with and the 65th ends the render.
        EXPECT_EQ(log.calls, 65);
        EXPECT_TRUE(log.destroyed);
    }

    // 64 stalls before each block are tolerated: the counter starts over after every success.
    std::vector<FXRenderStatus> patient(64, FXRenderStatus::cannotRender);
    patient.push_back(FXRenderStatus::success);
    std::vector<FXRenderStatus> script;
    // 20,000 frames take five blocks of 4,096, the last one asking for the remaining 3,616. That
    // makes a script of 5 × 65 = 325 answers, far more stalls in total than would be allowed in a
    // row.
    for (int block = 0; block < 5; ++block) {
        script.insert(script.end(), patient.begin(), patient.end());
    }
    ScriptedEngine::Log slow;
    EXPECT_EQ(renderFXEngineChain(input, lowCut, kRate, {}, scripted(slow, script))[0].size(), 20000u);

    ScriptedEngine::Log broken;
    try {
        renderFXEngineChain(input, lowCut, kRate, {},
                            scripted(broken, {FXRenderStatus::success, FXRenderStatus::error}));
        ADD_FAILURE() << "an engine error was not reported";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), kFXRenderFailedMessage);
    }
    EXPECT_EQ(broken.calls, 2);
    EXPECT_TRUE(broken.destroyed);

    ScriptedEngine::Log throwing;
    // An exception thrown inside the engine has to reach the caller, and the engine must be
    // destroyed while it passes through.
    EXPECT_THROW(renderFXEngineChain(input, lowCut, kRate, {},
                                     scripted(throwing, {FXRenderStatus::success}, 0.5f,
                                              [](int call) {
                                                  if (call == 3) {
                                                      throw std::runtime_error("device lost");
                                                  }
                                              })),
                 std::runtime_error);
    EXPECT_TRUE(throwing.destroyed);

    try {
        // A factory may return no engine. That has to be reported as a failure to prepare before
        // the pointer is used.
        renderFXEngineChain(input, lowCut, kRate, {}, [](const FXChainPlan&, const FXChannels&, double) {
            return std::unique_ptr<FXBlockEngine>();
        });
        ADD_FAILURE() << "no engine, no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), kFXPrepareFailedMessage);
    }
}

TEST(FXEngineChain, cancellationIsSeenEvery65536Frames) {
    const FXChannels input = noise(2, 200000, 0.3f);
    NativeFXSettings s;
    s.highCut = 5000;
    std::stop_source before;
    before.request_stop();
    ScriptedEngine::Log idle;
    EXPECT_THROW(
        renderFXEngineChain(input, s, kRate, before.get_token(), scripted(idle, {FXRenderStatus::success})),
        CancellationError);
    // No block was rendered, yet the engine had been built and was destroyed: the first check
    // comes after the factory and before the first call.
    EXPECT_EQ(idle.calls, 0);
    EXPECT_TRUE(idle.destroyed);

    std::stop_source during;
    ScriptedEngine::Log log;
    EXPECT_THROW(renderFXEngineChain(input, s, kRate, during.get_token(),
                                     scripted(log, {FXRenderStatus::success}, 0.5f,
                                              [&](int call) {
                                                  // 16 blocks of 4,096 frames lie between two checks.
                                                  // The stop at call 18 comes just after the check at
                                                  // 65,536 frames, so rendering goes on until 32
                                                  // blocks are done, out of the 49 that the input
                                                  // needs.
                                                  if (call == 18) {
                                                      during.request_stop();
                                                  }
                                              })),
                 CancellationError);
    EXPECT_EQ(log.calls, 32) << "the next check comes at 131,072 frames";
    EXPECT_TRUE(log.destroyed);
}

TEST(FXEngineChain, emptyInputOrAnUnusableRateComeBackUnchanged) {
    const NativeFXSettings hall = [] {
        NativeFXSettings s;
        s.room = "hall";
        return s;
    }();
    EXPECT_TRUE(renderFXEngineChain({}, hall, kRate).empty());
    // Two channels without samples must come back as two channels, not as an empty list.
    const FXChannels empty(2);
    EXPECT_EQ(renderFXEngineChain(empty, hall, kRate), empty);
    const FXChannels short_ = noise(1, 100, 0.2f);
    EXPECT_EQ(renderFXEngineChain(short_, hall, 0), short_);
    EXPECT_EQ(renderFXEngineChain(short_, hall, std::numeric_limits<double>::quiet_NaN()), short_);
}

// Zero crossings per second of a steady tone.
double toneFrequency(const std::vector<float>& samples, std::size_t from, std::size_t to, double rate) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++crossings;
        }
    }
    // Each cycle crosses zero twice, hence the half. For 440 Hz over 16,000 frames at 48 kHz, a
    // third of a second, about 293 crossings give 293 / 2 × 3, or close to 440.
    return crossings / 2.0 / (static_cast<double>(to - from) / rate);
}

double rmsOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    // The range is not checked: from must not exceed to, and to must not exceed the length.
    return player_test::rms(std::vector<float>(samples.begin() + static_cast<long>(from),
                                               samples.begin() + static_cast<long>(to)));
}

TEST(FXUnits, tempoChangesTheLengthExactlyAndKeepsThePitch) {
    const FXChannels tone = sine(2, 48000, kRate, 440, 0.5f);
    NativeFXSettings s;
    s.speed = 2;
    const FXChannels fast = renderFXEngineChain(tone, s, kRate);
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_EQ(fast[0].size(), 24000u);
    // The window leaves out both ends, where the stretcher starts and runs out. A plain resampling
    // to half the length would show 880 Hz here.
    EXPECT_NEAR(toneFrequency(fast[0], 4000, 20000, kRate), 440, 10);
    EXPECT_GT(rmsOf(fast[0], 4000, 20000), 0.25);

    s.speed = 0.5;
    const FXChannels slow = renderFXEngineChain(tone, s, kRate);
    EXPECT_EQ(slow[0].size(), 96000u);
    EXPECT_NEAR(toneFrequency(slow[0], 8000, 80000, kRate), 440, 10);

    // More channels than one stretcher takes: every channel gets the length, and the channels that share
    // a stretcher stay in step (splice points are chosen per stretcher of 8).
    s.speed = 1.5;
    // 20 channels need three stretchers: channels 0 to 7, 8 to 15 and 16 to 19. At speed 1.5,
    // 24,000 frames become 16,000.
    const FXChannels wide = renderFXEngineChain(sine(20, 24000, kRate, 300, 0.4f), s, kRate);
    ASSERT_EQ(wide.size(), 20u);
    for (std::size_t c = 0; c < wide.size(); ++c) {
        EXPECT_EQ(wide[c].size(), 16000u);
        // Integer division finds the first channel of the group: 13 / 8 * 8 = 8 and 19 / 8 * 8 =
        // 16. Channels of different groups are not compared, since their splices may differ.
        EXPECT_EQ(wide[c], wide[c / 8 * 8]) << c;
        EXPECT_NEAR(toneFrequency(wide[c], 2000, 14000, kRate), 300, 10) << c;
    }
}

TEST(FXUnits, cutsFilterAtTheirCornersAndStayFiniteNearNyquist) {
    NativeFXSettings lowCut;
    lowCut.lowCut = 1000;
    const auto hum = renderFXEngineChain(sine(1, 48000, kRate, 50, 0.5f), lowCut, kRate);
    const auto voice = renderFXEngineChain(sine(1, 48000, kRate, 8000, 0.5f), lowCut, kRate);
    EXPECT_EQ(hum[0].size(), 48000u) << "speed 1 with only a cut keeps the length";
    // Levels are measured from frame 4,800 on, leaving the filter 0.1 s to settle. A tone that
    // passes untouched has an rms of 0.5 / √2 = 0.3536.
    EXPECT_LT(rmsOf(hum[0], 4800, 48000), 0.01);
    EXPECT_NEAR(rmsOf(voice[0], 4800, 48000), 0.3536, 0.01);

    NativeFXSettings highCut;
    highCut.highCut = 1000;
    EXPECT_LT(rmsOf(renderFXEngineChain(sine(1, 48000, kRate, 12000, 0.5f), highCut, kRate)[0], 4800, 48000),
              0.01);
    EXPECT_NEAR(rmsOf(renderFXEngineChain(sine(1, 48000, kRate, 100, 0.5f), highCut, kRate)[0], 4800, 48000),
                0.3536, 0.01);

    // 20 kHz at 8 kHz is beyond Nyquist: the corner is held below it.
    NativeFXSettings top;
    top.highCut = 20000;
    top.lowCut = 1000;
    const auto narrow = renderFXEngineChain(noise(1, 8000, 0.5f), top, 8000);
    // A filter with its corner at or above Nyquist can become unstable and run off to infinity.
    // The level check after the loop also rules out an output that is finite but silent.
    for (const float sample : narrow[0]) {
        ASSERT_TRUE(std::isfinite(sample));
    }
    EXPECT_GT(rmsOf(narrow[0], 800, 8000), 0.05);
}

TEST(FXUnits, theEchoRepeatsAtItsTimeAndTheRoomRingsOutBeforeItsTail) {
    // A 20 ms burst of 500 Hz, well under the loop's low-pass.
    FXChannels burst = silence(1, 48000);
    const FXChannels tone = sine(1, 960, kRate, 500, 1.0f);
    std::copy(tone[0].begin(), tone[0].end(), burst[0].begin());
    const FXChannels echoed = renderFXEngineChain(burst, echoOf(0.25, 50), kRate);
    const auto& out = echoed[0];
    ASSERT_GT(out.size(), 48000u);
    // The window is as long as the burst, 960 frames, so one call covers one repeat. It stops at
    // the end of the output, which trimming may have moved.
    const auto peakIn = [&](std::size_t from) {
        float peak = 0;
        for (std::size_t i = from; i < from + 960 && i < out.size(); ++i) {
            peak = std::max(peak, std::fabs(out[i]));
        }
        return peak;
    };
    // With a mix of 40 % the dry burst keeps 0.6. The first repeat, 12,000 frames or 0.25 s later,
    // has 0.4, and the second has 0.4 × 0.5 = 0.2. Halfway to the first repeat there must be
    // nothing.
    EXPECT_NEAR(peakIn(0), 0.6f, 0.01f) << "the dry part of a 40 % wet mix";
    EXPECT_NEAR(peakIn(12000), 0.4f, 0.02f);
    EXPECT_NEAR(peakIn(24000), 0.2f, 0.02f) << "each repeat fed back at 50 %";
    EXPECT_LT(peakIn(6000), 0.001f);

    NativeFXSettings cathedral;
    cathedral.room = "cathedral";
    cathedral.roomMix = 50;
    const FXChannels stereoClick = clicks(2, 4800, {10}, 1.0f);
    const FXChannels rung = renderFXEngineChain(stereoClick, cathedral, kRate);
    ASSERT_EQ(rung.size(), 2u);
    EXPECT_GT(rung[0].size(), 4800u + 48000u) << "the room rings on";
    EXPECT_LT(rung[0].size(), 4800u + 5u * 48000u) << "and its silence is trimmed";
    // Trimming ends at the last frame where some channel is loud enough, and one length serves all
    // channels. So at least one of them must end on a sample of 0.0001 or more.
    EXPECT_TRUE(std::fabs(rung[0].back()) >= 0.0001f || std::fabs(rung[1].back()) >= 0.0001f);
    EXPECT_NE(rung[0], rung[1]) << "odd channels get their own room";
}

} // namespace
} // namespace zav
