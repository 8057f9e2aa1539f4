#pragma once

// The sound system of the test run: scripts/test starts a private PulseAudio daemon with a null sink and
// a null source and names them in the environment (ZAV_TEST_AUDIO_SINK, PULSE_SERVER). Tests of the
// device path record the sink's monitor with `parec` while they play, and look for their tone in it.
// Tests running at the same time share the sink, so each plays its own frequency.

#include "platform/ChildProcess.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zav::test_audio {

// The sink's name, or none when the run has no private sound daemon (the test then skips).
inline std::optional<std::string> testSink() {
    const char* sink = std::getenv("ZAV_TEST_AUDIO_SINK");
    const char* server = std::getenv("PULSE_SERVER");
    if (sink == nullptr || *sink == '\0' || server == nullptr || *server == '\0') {
        return std::nullopt;
    }
    return std::string(sink);
}

inline constexpr const char* kNoSinkReason =
    "no private PulseAudio daemon for this run: scripts/test starts one (pulseaudio was missing or did not start)";

// Records the monitor of `sink` as 48 kHz mono floats for `seconds`; `during` runs once recording has
// begun, on this thread, and may return at once (the sound plays on the device's own thread).
template <class During>
std::vector<float> recordMonitor(const std::string& sink, double seconds, During&& during) {
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureLimit = std::size_t{64} << 20;
    ChildProcess parec("parec", {"--device=" + sink + ".monitor", "--raw", "--format=float32le", "--rate=48000",
                                 "--channels=1", "--latency-msec=20"},
                       options);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    during();
    const ChildProcessResult result = parec.wait(ChildProcess::Seconds(seconds));
    std::vector<float> samples(result.standardOutput.size() / sizeof(float));
    std::memcpy(samples.data(), result.standardOutput.data(), samples.size() * sizeof(float));
    return samples;
}

// The amplitude of the `hz` component of `samples` (Goertzel, over the whole list).
inline double toneLevel(const std::vector<float>& samples, double hz, double rate = 48'000) {
    if (samples.empty()) {
        return 0;
    }
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(samples.size());
}

// The loudest stretch of `samples` of `length` frames, so a level is measured where the sound is.
inline std::vector<float> loudestStretch(const std::vector<float>& samples, std::size_t length) {
    if (samples.size() <= length) {
        return samples;
    }
    std::size_t best = 0;
    double bestEnergy = -1;
    for (std::size_t start = 0; start + length <= samples.size(); start += length / 4) {
        double energy = 0;
        for (std::size_t i = start; i < start + length; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        if (energy > bestEnergy) {
            bestEnergy = energy;
            best = start;
        }
    }
    return std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(best),
                              samples.begin() + static_cast<std::ptrdiff_t>(best + length));
}

} // namespace zav::test_audio
