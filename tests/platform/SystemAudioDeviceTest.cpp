#include "../PrivateSoundServer.h"
#include "../ScopedVariable.h"
#include "../TestAudioSink.h"
#include "../TestAudioStreams.h"

#include "platform/AudioDevice.h"
#include "platform/ChildProcess.h"
#include "platform/DeviceAudioOutput.h"
#include "platform/Failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdlib.h>
#include <thread>
#include <vector>

// The real device path, against the private PulseAudio daemon of the test run.
namespace zav {
namespace {

using test_audio::CollectingSink;
using test_audio::kNoSinkReason;
using test_audio::recordMonitor;
using test_audio::SineSource;
using test_audio::testSink;
using test_audio::toneLevel;

class SystemAudio : public ::testing::Test {
protected:
    void SetUp() override {
        sink = testSink();
        if (!sink) {
            ASSERT_FALSE(test_audio::soundServerRequired())
                << "this run promised a sound server, and the test sink is missing";
            GTEST_SKIP() << kNoSinkReason;
        }
    }
    std::optional<std::string> sink;
};

TEST_F(SystemAudio, listsTheTestSinkAsTheDefaultOutputAndTheSourceAsAnInput) {
    const auto devices = systemAudioDevice().devices();
    const auto output = defaultOutputDevice(devices);
    const auto input = defaultInputDevice(devices);
    ASSERT_TRUE(output.has_value());
    ASSERT_TRUE(input.has_value());
    EXPECT_GE(output->outputChannels, 2u);
    EXPECT_GE(input->inputChannels, 1u);
    EXPECT_NE(std::find(output->sampleRates.begin(), output->sampleRates.end(), 48'000u), output->sampleRates.end());
}

// Listing and opening run on several threads at once in the application (a preview opening while the
// settings list the outputs); the sound libraries' process-wide state must survive that.
TEST_F(SystemAudio, devicesListedAndOpenedFromManyThreadsAtOnce) {
    std::atomic<int> listed{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 9; ++i) {
                if ((t + i) % 3 == 0) {
                    try {
                        systemAudioDevice().openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440)).reset();
                        opened.fetch_add(1);
                    } catch (const Failure&) {
                    }
                } else if (defaultOutputDevice(systemAudioDevice().devices())) {
                    listed.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(listed.load(), 36);
    EXPECT_EQ(opened.load(), 18);
}

TEST_F(SystemAudio, aToneRenderedOnTheRealtimeThreadReachesTheSink) {
    auto source = std::make_shared<SineSource>(697);
    std::unique_ptr<AudioStream> stream = systemAudioDevice().openOutput(AudioStreamFormat{}, source);
    EXPECT_EQ(stream->sampleRate(), 48'000u);
    EXPECT_EQ(stream->channels(), 2u);
    const auto recorded = recordMonitor(*sink, 1.2, [&] { stream->start(); });
    EXPECT_TRUE(stream->isRunning());
    stream->stop();
    EXPECT_FALSE(stream->isRunning());
    const int calls = source->calls.load();
    EXPECT_GT(calls, 10);
    ASSERT_GT(recorded.size(), 24'000u);
    const auto loud = test_audio::toneStretch(recorded, 697);
    EXPECT_GT(toneLevel(loud, 697), 0.2) << "the tone is in the sink's monitor";
    EXPECT_LT(toneLevel(loud, 1'211), 0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source->calls.load(), calls) << "no callback after stop";
}

TEST_F(SystemAudio, feedbackSoundsAreHeardThroughTheDeviceOutput) {
    // A one-second 16-bit tone at 44.1 kHz, played at half volume as the interface sounds are.
    std::vector<std::uint8_t> wav;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            wav.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    const std::uint32_t frames = 44'100;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put(36 + 2 * frames, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44'100, 4);
    put(88'200, 4);
    put(2, 2);
    put(16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put(2 * frames, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(24'000 * std::sin(2 * M_PI * 1'103 * i / 44'100.0))),
            2);
    }
    DeviceAudioOutput output(systemAudioDevice());
    std::unique_ptr<AudioPlayback> playback;
    const auto recorded = recordMonitor(*sink, 1.2, [&] { playback = output.play(wav, 0.5f); });
    ASSERT_NE(playback, nullptr);
    const auto loud = test_audio::toneStretch(recorded, 1'103);
    EXPECT_GT(toneLevel(loud, 1'103), 0.2);
}

// The run's null source is the default input; a sink's monitor (what the computer plays) is not offered
// as a microphone. (Recording real sound is tried against a source of its own in PulseAudioDeviceTest.)
TEST_F(SystemAudio, theDefaultInputIsTheSourceAndItsFramesArrive) {
    const auto devices = systemAudioDevice().devices();
    for (const AudioDeviceInfo& info : devices) {
        if (info.inputChannels > 0) {
            EXPECT_EQ(info.name.find("Monitor"), std::string::npos) << info.name;
        }
    }
    const auto input = defaultInputDevice(devices);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->uid, "zav_test_source");
    auto collected = std::make_shared<CollectingSink>();
    AudioStreamFormat format;
    format.channels = 1;
    format.bufferFrames = 4'096;
    auto stream = systemAudioDevice().openInput(format, collected);
    stream->start();
    for (int i = 0; i < 6'000 && collected->samples().size() < 12'000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stream.reset();
    const auto recorded = collected->samples();
    ASSERT_GE(recorded.size(), 12'000u);
    EXPECT_TRUE(std::all_of(recorded.begin(), recorded.end(), [](float sample) { return sample == 0.0f; }))
        << "the null source records silence";
}

TEST_F(SystemAudio, aDeviceThatDoesNotExistOrARefusedFormatIsAFailure) {
    EXPECT_THROW(systemAudioDevice().openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440), 9'999),
                 Failure);
    AudioStreamFormat tooMany;
    tooMany.channels = 64;
    EXPECT_THROW(systemAudioDevice().openOutput(tooMany, std::make_shared<SineSource>(440)), Failure);
    AudioStreamFormat oddRate;
    oddRate.sampleRate = 12'345;
    EXPECT_THROW(systemAudioDevice().openOutput(oddRate, std::make_shared<SineSource>(440)), Failure);
}

// A sound server of its own that the test ends while a stream plays on it: the stream stops, the main
// thread is never blocked, and opening fails cleanly afterwards.
TEST(SystemAudioLoss, aServerThatGoesAwayWhilePlayingStopsTheStreamCleanly) {
    // A PulseAudio daemon runs here without shared memory (a PipeWire server takes no such option).
    auto server = std::make_unique<test_audio::PrivateSoundServer>(
        std::vector<std::string>{"module-null-sink sink_name=zav_loss_sink rate=48000"},
        std::vector<std::string>{"--disable-shm=yes"});
    if (!server->running()) {
        GTEST_SKIP() << test_audio::missingSound(
            "no private sound server started here (pulseaudio, or pipewire-pulse with wireplumber: scripts/setup "
            "test installs one)");
    }
    ScopedVariable serverVariable("PULSE_SERVER", server->address());

    auto source = std::make_shared<SineSource>(523);
    auto stream = systemAudioDevice().openOutput(AudioStreamFormat{}, source);
    stream->start();
    // A null sink renders up to 2 s ahead while nothing plays: the first blocks may wait that long.
    for (int i = 0; i < 12'000 && source->calls.load() < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(source->calls.load(), 5);
    server.reset(); // the server is killed
    bool stopped = false;
    for (int i = 0; i < 12'000 && !stopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped = !stream->isRunning();
    }
    EXPECT_TRUE(stopped) << "the stream notices that its server is gone";
    const int calls = source->calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(source->calls.load(), calls + 1) << "no busy loop of callbacks into a dead server";
    EXPECT_THROW(stream->start(), Failure);
    stream.reset();
    try {
        // Whatever else the machine has (a sound card through ALSA) may answer now; it must not crash.
        systemAudioDevice().openOutput(AudioStreamFormat{}, source).reset();
    } catch (const Failure&) {
    }
}

} // namespace
} // namespace zav
