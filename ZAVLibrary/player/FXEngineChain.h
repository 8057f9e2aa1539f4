#pragma once

#include "model/NativeFXSettings.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

// The time-based and filtering part of a Sound FX edit: tempo, low and high cut, echo and room reverb,
// run offline over audio already in memory.
namespace zav {

using FXChannels = std::vector<std::vector<float>>;

// The most frames one render call of a block engine is asked for.
inline constexpr std::size_t kFXRenderBlockFrames = 4096;

// The record with every amount that is not finite replaced by its default, so that no NaN or infinity
// reaches a clamp, a frame count or a sample. `pitch` stays as it is: the renderer refuses it.
NativeFXSettings withFiniteAmounts(NativeFXSettings settings);

// Whether the edit needs the effect chain at all: a speed change, a cut, a room or the echo.
bool needsFXEngineChain(const NativeFXSettings& settings);

// A comb and all-pass room: eight combs and four all-passes per channel, their lengths given at
// 44.1 kHz and scaled by `size` and the rate; odd channels' combs are longer by the stereo spread.
struct FXReverbPreset {
    double size;        // scale of the delay lengths
    double feedback;    // comb feedback, 0 … 1
    double damping;     // low-pass in each comb's loop, 0 … 1
    double tailSeconds; // how long the room rings on after the sound, for the render length
};

inline constexpr FXReverbPreset kFXSmallRoom{0.5, 0.70, 0.45, 0.8};
inline constexpr FXReverbPreset kFXMediumRoom{0.75, 0.80, 0.35, 1.5};
inline constexpr FXReverbPreset kFXLargeHall{1.0, 0.87, 0.25, 3.0};
inline constexpr FXReverbPreset kFXCathedral{1.25, 0.92, 0.20, 5.0};

// The preset of a room name: "small", "medium", "hall", "cathedral"; any other name but "none" is the
// medium room. None for "none".
std::optional<FXReverbPreset> fxRoomPreset(const std::string& room);

// The effect chain of one edit, worked out from the settings alone, unit by unit in chain order.
struct FXChainPlan {
    std::optional<double> tempo;      // speed factor 0.25 … 4; none when exactly 1
    std::optional<double> highPassHz; // the low cut: at least 20 Hz
    std::optional<double> lowPassHz;  // the high cut: 200 … 20,000 Hz
    struct Delay {
        double seconds;  // 0.02 … 2
        double feedback; // 0 … 0.9
        double wetMix = 0.4;
        double loopLowPassHz = 12000;
    };
    std::optional<Delay> delay;
    struct Reverb {
        FXReverbPreset preset;
        double wetMix; // 0 … 1
    };
    std::optional<Reverb> reverb;
    double tailSeconds = 0; // the echo's (at most 8 s) plus the room's

    double speedFactor() const { return tempo.value_or(1); }
    // trunc(frames ÷ speed): the length the output never goes below.
    std::size_t baseFrames(std::size_t inputFrames) const;
    // The frames the chain collects: the base plus trunc(tail × rate).
    std::size_t totalFrames(std::size_t inputFrames, double sampleRate) const;
};

FXChainPlan planFXEngineChain(const NativeFXSettings& settings);

// The outcome of one render call of a block engine.
enum class FXRenderStatus {
    success,
    insufficientData, // the source had nothing to give this time
    cannotRender,     // the engine could not render just now
    error,
};

struct FXRenderResult {
    FXRenderStatus status = FXRenderStatus::success;
    std::size_t frames = 0; // delivered into the buffers; only with success
};

// A running chain, rendered block by block after its input, then silence. Destroying it stops it.
class FXBlockEngine {
public:
    virtual ~FXBlockEngine() = default;
    // Renders up to `frames` (at most `kFXRenderBlockFrames`) frames into `output`, one buffer per input
    // channel, each with room for `frames` samples. May throw.
    virtual FXRenderResult render(std::size_t frames, std::span<float* const> output) = 0;
};

// Makes and starts the engine of a plan over `input` (a failure to start is thrown).
using FXBlockEngineFactory = std::function<std::unique_ptr<FXBlockEngine>(
    const FXChainPlan& plan, const FXChannels& input, double sampleRate)>;

// Our own units: SoundTouch for the tempo, cookbook biquads, the feedback delay and the room.
std::unique_ptr<FXBlockEngine> makeFXUnitEngine(const FXChainPlan& plan, const FXChannels& input,
                                                double sampleRate);

inline constexpr const char* kFXPrepareFailedMessage = "Could not prepare the effects";
inline constexpr const char* kFXRenderFailedMessage = "The effects could not be rendered";
inline constexpr const char* kFXStalledMessage = "The effects stopped responding";

// Runs the chain of `settings` over `channels` (equal lengths) at `sampleRate` and returns the result
// with its tail, trailing silence below 0.0001 trimmed but never below trunc(length ÷ speed). Returns
// the input unchanged when it is empty or the rate is not usable. Throws `Failure` with one of the
// texts above, what the engine throws, or `CancellationError` when `stop` is requested (checked every
// 65,536 frames). Synchronous; any thread.
FXChannels renderFXEngineChain(FXChannels channels, const NativeFXSettings& settings, double sampleRate,
                               std::stop_token stop = {}, const FXBlockEngineFactory& makeEngine = {});

} // namespace zav
