#pragma once

// The sound system of the test run: scripts/test starts a private sound server (PulseAudio, or PipeWire
// with its PulseAudio service) with a null sink and a null source, and names them in the environment
// (ZAV_TEST_AUDIO_SINK, PULSE_SERVER). Tests of the device path record the sink's monitor with `parec`
// while they play, and look for their tone in it.
// Tests running at the same time share the sink, so each plays its own frequency.
//
// A test that needs the sound server and finds none skips with its reason when run on its own (plain
// ctest starts no server), and fails under scripts/test: the run that starts the server sets
// ZAV_TEST_AUDIO_REQUIRED=1 before it does, so a server that is missing or did not start is that run's
// fault, not a reason to step aside. `testSink()` and `missingSound()` record that failure.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zav::test_audio {

inline constexpr const char* kNoSinkReason =
    "no sound server for this run: scripts/test starts a private sound server (run on its own, as by plain "
    "ctest, there is none)";

// Whether the run promised a sound server (scripts/test, or whoever calls start_test_audio_server).
inline bool soundServerRequired() {
    const char* required = std::getenv("ZAV_TEST_AUDIO_REQUIRED");
    return required != nullptr && std::strcmp(required, "1") == 0;
}

// For a test that cannot go on for want of sound: when the run promised a sound server, records a fatal
// failure of the running test saying so; gives `reason` back for the skip that follows,
//     GTEST_SKIP() << test_audio::missingSound("pulseaudio is not installed");
// A test with a failure counts as failed even though it skips afterwards, so under scripts/test it fails,
// and run on its own it skips with the reason. The failure is fatal so that a fixture's SetUp that
// calls this stops its test's body as the skip alone would.
inline const char* missingSound(const char* reason) {
    if (soundServerRequired()) {
        [reason] {
            FAIL() << "this run promised a sound server (ZAV_TEST_AUDIO_REQUIRED=1, set by scripts/test), and the "
                      "test cannot go on without it: "
                   << reason << " (the start of scripts/test's output says why the server is missing)";
        }();
    }
    return reason;
}

// The sink's name, or none when the run has no private sound daemon: the test then skips with
// `kNoSinkReason`, and under scripts/test it has failed already (see `missingSound`).
inline std::optional<std::string> testSink() {
    const char* sink = std::getenv("ZAV_TEST_AUDIO_SINK");
    const char* server = std::getenv("PULSE_SERVER");
    if (sink == nullptr || *sink == '\0' || server == nullptr || *server == '\0') {
        missingSound(kNoSinkReason);
        return std::nullopt;
    }
    return std::string(sink);
}

// A `parec` child recording the monitor of a sink as 48 kHz mono floats, read as it arrives.
class MonitorRecording {
public:
    explicit MonitorRecording(const std::string& sink) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string device = "--device=" + sink + ".monitor";
        std::vector<std::string> words{"parec",  device, "--raw", "--format=float32le", "--rate=48000",
                                       "--channels=1", "--latency-msec=20"};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        fd_ = pipeEnds[0];
    }
    ~MonitorRecording() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // Reads until `count` more samples have arrived or `timeout` passes; false on a timeout or an end.
    bool readSamples(std::size_t count, std::chrono::milliseconds timeout = std::chrono::minutes(2)) {
        const std::size_t target = bytes_.size() + count * sizeof(float);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char chunk[16'384];
        while (bytes_.size() < target) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                      std::chrono::steady_clock::now());
            if (fd_ < 0 || left.count() <= 0) {
                return false;
            }
            pollfd wanted{fd_, POLLIN, 0};
            if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) {
                return false;
            }
            bytes_.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

    std::vector<float> samples() const {
        std::vector<float> values(bytes_.size() / sizeof(float));
        std::memcpy(values.data(), bytes_.data(), values.size() * sizeof(float));
        return values;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string bytes_;
};

// Records the monitor of `sink`: once `parec` delivers sound (it is connected), `during` runs on this
// thread and may return at once (the sound plays on the device's own thread); then `seconds` of the
// monitor are read. Empty when `parec` cannot record.
template <class During>
std::vector<float> recordMonitor(const std::string& sink, double seconds, During&& during) {
    MonitorRecording recording(sink);
    if (!recording.readSamples(2'400)) {
        return {};
    }
    during();
    recording.readSamples(static_cast<std::size_t>(seconds * 48'000));
    return recording.samples();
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

// The stretch of `length` frames of `samples` in which the `hz` component is strongest, so a level is
// measured where the tone sounds (other tests may be playing other tones at the same time).
inline std::vector<float> toneStretch(const std::vector<float>& samples, double hz, std::size_t length = 4'800) {
    if (samples.size() <= length) {
        return samples;
    }
    std::size_t best = 0;
    double bestLevel = -1;
    for (std::size_t start = 0; start + length <= samples.size(); start += length / 4) {
        const std::vector<float> stretch(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                         samples.begin() + static_cast<std::ptrdiff_t>(start + length));
        const double level = toneLevel(stretch, hz);
        if (level > bestLevel) {
            bestLevel = level;
            best = start;
        }
    }
    return std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(best),
                              samples.begin() + static_cast<std::ptrdiff_t>(best + length));
}

} // namespace zav::test_audio
