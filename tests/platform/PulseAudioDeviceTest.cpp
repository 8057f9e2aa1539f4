#include "../PrivateSoundServer.h"
#include "../ScopedVariable.h"
#include "../TestAudioSink.h"
#include "../TestAudioStreams.h"

#include "platform/Failure.h"
#include "platform/GuardedAudioDevice.h"
#include "platform/NullAudioDevice.h"
#include "platform/PulseAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

// The sound server's own backend, against PulseAudio daemons of each test's own: sinks that come and
// go, a server without any, two of one description, a default that changes, no server at all.
namespace zav {
namespace {

using test_audio::PrivateSoundServer;
using test_audio::CollectingSink;
using test_audio::SineSource;

std::vector<AudioDeviceInfo> outputsOf(const std::vector<AudioDeviceInfo>& devices) {
    std::vector<AudioDeviceInfo> outputs;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(outputs),
                 [](const AudioDeviceInfo& info) { return info.outputChannels > 0; });
    return outputs;
}

std::vector<AudioDeviceInfo> inputsOf(const std::vector<AudioDeviceInfo>& devices) {
    std::vector<AudioDeviceInfo> inputs;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(inputs),
                 [](const AudioDeviceInfo& info) { return info.inputChannels > 0; });
    return inputs;
}

// The level of `hz` heard on `sink`'s monitor of the server in PULSE_SERVER while `during` runs.
template <class During>
double heardOn(const std::string& sink, double hz, During&& during) {
    const auto recorded = test_audio::recordMonitor(sink, 0.8, std::forward<During>(during));
    return test_audio::toneLevel(test_audio::toneStretch(recorded, hz), hz);
}

TEST(PulseAudioNames, devicesOfOneDescriptionAreToldApartAndIdsStayWithTheirDevice) {
    using Server = PulseAudioDevice::ServerDevice;
    const std::vector<Server> server{
        {true, "alsa_output.hdmi", "Built-in Audio", 2, 48'000, false},
        {true, "usb_a", "USB Audio", 2, 44'100, true},
        {true, "usb_b", "USB Audio", 2, 48'000, false},
        {true, "bare", "", 1, 48'000, false},
        {false, "usb_a", "USB Audio", 1, 48'000, true}, // a source of the same name and description
        {true, "none", "No channels", 0, 48'000, false},
        {true, "auto_null", "Dummy Output", 2, 48'000, false}, // the server's null fallback
    };
    PulseAudioDevice::IdTable ids;
    const auto list = PulseAudioDevice::describe(server, ids);
    ASSERT_EQ(list.size(), 5u) << "neither a device without channels nor the null fallback is listed";
    EXPECT_EQ(list[0].name, "Built-in Audio");
    EXPECT_EQ(list[1].name, "USB Audio (usb_a)");
    EXPECT_EQ(list[2].name, "USB Audio (usb_b)");
    EXPECT_EQ(list[3].name, "bare") << "no description: the server's name";
    EXPECT_EQ(list[4].name, "USB Audio") << "the only input of that description";
    EXPECT_EQ(list[1].uid, "usb_a");
    EXPECT_TRUE(list[1].isDefaultOutput);
    EXPECT_FALSE(list[1].isDefaultInput);
    EXPECT_TRUE(list[4].isDefaultInput);
    EXPECT_EQ(list[4].outputChannels, 0u);
    EXPECT_NE(list[1].id, list[4].id) << "a sink and a source of one name are two devices";
    EXPECT_NE(std::find(list[1].sampleRates.begin(), list[1].sampleRates.end(), 44'100u), list[1].sampleRates.end());
    EXPECT_TRUE(std::is_sorted(list[1].sampleRates.begin(), list[1].sampleRates.end()));
    for (const AudioDeviceInfo& info : list) {
        EXPECT_NE(info.id & PulseAudioDevice::kIdTag, 0u) << info.name;
    }

    // usb_a goes; usb_b keeps its id and the name it is shown by no longer needs telling apart.
    const auto later = PulseAudioDevice::describe({server[0], server[2], server[3]}, ids);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[1].id, list[2].id);
    EXPECT_EQ(later[1].name, "USB Audio");
    // usb_a comes back under its old id; no id is ever given to another device.
    const auto again = PulseAudioDevice::describe({server[1]}, ids);
    EXPECT_EQ(again[0].id, list[1].id);
    EXPECT_EQ(ids.deviceOf(list[2].id), std::make_pair(true, std::string("usb_b")));
    EXPECT_EQ(ids.deviceOf(PulseAudioDevice::kIdTag | 999), std::nullopt);
}

// No server answers (no socket there): the fallback answers every call, or, without one, there is no
// device and nothing crashes.
TEST(PulseAudioWithoutServer, everyCallGoesToTheFallbackOrFindsNoDevice) {
    testing::TemporaryFolder folder("no-server");
    ScopedVariable server("PULSE_SERVER", "unix:" + (folder.path() / "nothing-here").string());
    NullAudioDevice fallback;
    PulseAudioDevice device(&fallback);
    EXPECT_EQ(device.devices(), fallback.devices());
    auto stream = device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(fallback.openStreamCount(), 1u) << "the fallback's own stream";
    stream.reset();
    EXPECT_THROW(device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440),
                                   PulseAudioDevice::kIdTag | 1),
                 Failure)
        << "an id of the server is not the fallback's";

    PulseAudioDevice alone;
    EXPECT_TRUE(alone.devices().empty());
    try {
        alone.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440));
        ADD_FAILURE() << "opened without a server";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoOutputDeviceMessage);
    }
    try {
        alone.openInput(AudioStreamFormat{}, std::make_shared<CollectingSink>());
        ADD_FAILURE() << "opened without a server";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoInputDeviceMessage);
    }
}

class PulseAudioServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_audio::testSink()) {
            GTEST_SKIP() << test_audio::kNoSinkReason;
        }
    }
    // Starts a server of the test's own with `modules` and points the device at it.
    void serve(std::vector<std::string> modules) {
        address.reset();
        server = std::make_unique<PrivateSoundServer>(std::move(modules));
        ASSERT_TRUE(server->running()) << "the private sound server did not start";
        address = std::make_unique<ScopedVariable>("PULSE_SERVER", server->address());
    }
    // The device's listing once it shows what the test loaded: a module's device comes a moment after the
    // module and a loaded machine can make one listing time out, so it is asked again for two minutes.
    std::vector<AudioDeviceInfo>
    listingWhere(const std::function<bool(const std::vector<AudioDeviceInfo>&)>& shows) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::vector<AudioDeviceInfo> devices = device.devices();
        while (!shows(devices) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            devices = device.devices();
        }
        return devices;
    }
    std::unique_ptr<PrivateSoundServer> server;
    std::unique_ptr<ScopedVariable> address;
    PulseAudioDevice device;
};

// The state that crashed the audio library: a server with no sink at all, at the start and once the last
// sink is unloaded, idle and while a stream plays on it. The stream stops, no listing crashes, and once a
// sink is loaded again it plays.
TEST_F(PulseAudioServer, aServerWithoutASinkHasNoOutputAndASinkLoadedLaterPlays) {
    serve({"module-null-source source_name=zav_only_source rate=48000 channels=2"});
    for (int i = 0; i < 20; ++i) {
        const auto devices = device.devices();
        EXPECT_TRUE(outputsOf(devices).empty());
        ASSERT_EQ(inputsOf(devices).size(), 1u);
        EXPECT_TRUE(inputsOf(devices)[0].isDefaultInput);
    }
    EXPECT_EQ(defaultOutputDevice(device.devices()), std::nullopt);
    try {
        device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440));
        ADD_FAILURE() << "an output opened on a server without a sink";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoOutputDeviceMessage);
    }

    const auto sink = server->loadModule("module-null-sink", {"sink_name=zav_late_sink", "rate=48000"});
    ASSERT_TRUE(sink);
    const auto outputs = outputsOf(device.devices());
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].uid, "zav_late_sink");
    EXPECT_TRUE(outputs[0].isDefaultOutput);
    auto source = std::make_shared<SineSource>(787);
    auto stream = device.openOutput(AudioStreamFormat{}, source);
    EXPECT_GT(heardOn("zav_late_sink", 787, [&] { stream->start(); }), 0.2);
    EXPECT_TRUE(stream->isRunning());

    // The only sink goes while the stream plays: the server has nowhere to move it.
    ASSERT_TRUE(server->unloadModule(*sink));
    bool stopped = false;
    for (int i = 0; i < 12'000 && !stopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped = !stream->isRunning();
    }
    EXPECT_TRUE(stopped) << "the stream says its sink is gone";
    EXPECT_THROW(stream->start(), Failure);
    stream.reset();
    EXPECT_TRUE(outputsOf(device.devices()).empty());
    EXPECT_THROW(device.openOutput(AudioStreamFormat{}, source), Failure);

    ASSERT_TRUE(server->loadModule("module-null-sink", {"sink_name=zav_back_sink", "rate=48000"}));
    auto back = device.openOutput(AudioStreamFormat{}, source);
    EXPECT_GT(heardOn("zav_back_sink", 787, [&] { back->start(); }), 0.2);
    back->stop();
    const int calls = source->calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(source->calls.load(), calls) << "no render after stop";
}

// A server that puts up its null fallback sink ("Dummy Output", as PulseAudio's module-always-sink and
// PipeWire do) when no real sink is left has no output: nothing is listed and opening says so; a stream
// the server moves onto it once the last real sink goes has lost its output.
TEST_F(PulseAudioServer, theServersNullFallbackSinkIsNoOutput) {
    serve({"module-always-sink"});
    ASSERT_NE(server->pactl({"list", "short", "sinks"}).value_or("").find(PulseAudioDevice::kNullFallbackSink),
              std::string::npos)
        << "the server put up its fallback";
    EXPECT_TRUE(outputsOf(device.devices()).empty());
    EXPECT_EQ(defaultOutputDevice(device.devices()), std::nullopt);
    try {
        device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440));
        ADD_FAILURE() << "an output opened on the null fallback";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoOutputDeviceMessage);
    }

    const auto sink = server->loadModule("module-null-sink", {"sink_name=zav_real_sink", "rate=48000"});
    ASSERT_TRUE(sink);
    const auto outputs = outputsOf(device.devices());
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].uid, "zav_real_sink");
    auto source = std::make_shared<SineSource>(787);
    auto stream = device.openOutput(AudioStreamFormat{}, source);
    EXPECT_GT(heardOn("zav_real_sink", 787, [&] { stream->start(); }), 0.2);

    // The real sink goes while the stream plays: the server moves it onto the fallback.
    ASSERT_TRUE(server->unloadModule(*sink));
    bool stopped = false;
    for (int i = 0; i < 12'000 && !stopped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped = !stream->isRunning();
    }
    EXPECT_TRUE(stopped) << "the stream says its output went";
    stream.reset();
    EXPECT_TRUE(outputsOf(device.devices()).empty());
}

// The server keeps a "Dummy Output" (auto_null: PulseAudio's module-always-sink, PipeWire's own) and moves
// a stream there when its sink goes: nothing is heard there, so the stream has lost its output.
TEST_F(PulseAudioServer, aStreamTheServerMovesOntoItsDummyOutputHasLostItsOutput) {
    serve({"module-always-sink"});
    ASSERT_NE(server->pactl({"list", "short", "sinks"}).value_or("").find(PulseAudioDevice::kNullFallbackSink),
              std::string::npos)
        << "the server put up its Dummy Output";
    EXPECT_TRUE(outputsOf(device.devices()).empty()) << "the Dummy Output is no output";

    const auto sink = server->loadModule("module-null-sink", {"sink_name=zav_moved_sink", "rate=48000"});
    ASSERT_TRUE(sink);
    server->setDefaultSink("zav_moved_sink");
    const auto outputs = outputsOf(listingWhere([](const std::vector<AudioDeviceInfo>& devices) {
        const auto found = outputsOf(devices);
        return found.size() == 1 && found[0].isDefaultOutput;
    }));
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].uid, "zav_moved_sink");
    auto stream = device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(787));
    stream->start();
    ASSERT_TRUE(stream->isRunning());

    ASSERT_TRUE(server->unloadModule(*sink));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (stream->isRunning() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(stream->isRunning()) << "the stream says its output went; sinks now: "
                                      << server->pactl({"list", "short", "sinks"}).value_or("");
    stream.reset();
}

// Listing and opening from many threads at once while sinks come and go: every listing is whole, every
// open either plays or says there is no output.
TEST_F(PulseAudioServer, sinksComingAndGoingWhileManyThreadsListAndOpen) {
    serve({});
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::mutex firstLock;
    std::string first; // the first message of another reason, for the failure below
    std::atomic<int> listings{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!done.load()) {
                if (t % 2 == 0) {
                    for (const AudioDeviceInfo& info : device.devices()) {
                        EXPECT_FALSE(info.uid.empty());
                    }
                    listings.fetch_add(1);
                } else {
                    try {
                        device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440))->start();
                    } catch (const Failure& failure) {
                        // The sink went before the stream connected, or right after.
                        if (failure.message() != kNoOutputDeviceMessage &&
                            failure.message().find("stopped working") == std::string::npos) {
                            if (failures.fetch_add(1) == 0) {
                                const std::lock_guard lock(firstLock);
                                first = failure.message();
                            }
                        }
                    }
                }
            }
        });
    }
    for (int round = 0; round < 6; ++round) {
        const auto sink = server->loadModule("module-null-sink", {"sink_name=zav_flicker_" + std::to_string(round)});
        ASSERT_TRUE(sink);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_TRUE(server->unloadModule(*sink));
    }
    done = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GT(listings.load(), 0);
    EXPECT_EQ(failures.load(), 0) << "an open failed for another reason than the missing sink, first: " << first;
}

// Two sinks of one description are two outputs told apart; a sink's monitor is no input; an output
// opened without a device plays on the server's default, also after the default changed; one opened on
// a device plays there.
TEST_F(PulseAudioServer, theDefaultSinkIsWhereAnOutputWithoutADevicePlays) {
    serve({"module-null-sink sink_name=zav_left rate=48000 sink_properties=device.description=Twin",
           "module-null-sink sink_name=zav_right rate=48000 sink_properties=device.description=Twin"});
    ASSERT_TRUE(server->setDefaultSink("zav_left"));
    const auto devices = device.devices();
    const auto outputs = outputsOf(devices);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].name, "Twin (zav_left)");
    EXPECT_EQ(outputs[1].name, "Twin (zav_right)");
    EXPECT_TRUE(inputsOf(devices).empty()) << "the sinks' monitors are not inputs";
    EXPECT_EQ(defaultOutputDevice(devices)->uid, "zav_left");

    auto first = device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(613));
    EXPECT_GT(heardOn("zav_left", 613, [&] { first->start(); }), 0.2);
    first.reset();

    ASSERT_TRUE(server->setDefaultSink("zav_right"));
    EXPECT_EQ(defaultOutputDevice(device.devices())->uid, "zav_right");
    auto next = device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(613));
    EXPECT_GT(heardOn("zav_right", 613, [&] { next->start(); }), 0.2) << "the next sound plays on the new default";
    EXPECT_LT(heardOn("zav_left", 613, [] {}), 0.01);
    next.reset();

    // Chosen by id: the sink that is not the default.
    auto chosen = device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(613), outputs[0].id);
    EXPECT_GT(heardOn("zav_left", 613, [&] { chosen->start(); }), 0.2);
}

// Recording reads a real source (here one that records what a sink plays); with only monitors on the
// server there is no input, and the recorder's sentence follows.
TEST_F(PulseAudioServer, anInputRecordsItsSourceAndAMonitorAloneIsNoInput) {
    serve({"module-null-sink sink_name=zav_loop_sink rate=48000",
           "module-remap-source source_name=zav_loop master=zav_loop_sink.monitor"});
    const auto inputs =
        inputsOf(listingWhere([](const auto& devices) { return !inputsOf(devices).empty(); }));
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].uid, "zav_loop");
    auto collector = std::make_shared<CollectingSink>();
    AudioStreamFormat format;
    format.channels = 1;
    format.bufferFrames = 1'024;
    auto input = device.openInput(format, collector);
    auto output = device.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(1'447));
    input->start();
    output->start();
    for (int i = 0; i < 6'000 && collector->samples().size() < 36'000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    output.reset();
    input->stop();
    const std::size_t kept = collector->samples().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(collector->samples().size(), kept) << "nothing is captured after stop";
    input.reset();
    const auto recorded = collector->samples();
    ASSERT_GT(recorded.size(), 8'192u);
    EXPECT_GT(test_audio::toneLevel(test_audio::toneStretch(recorded, 1'447), 1'447), 0.2);

    server->kill();
    serve({"module-null-sink sink_name=zav_lonely_sink rate=48000"});
    // A whole listing (it holds the sink) without an input: the sink's monitor is not one.
    const auto lonely = listingWhere([](const auto& devices) { return !outputsOf(devices).empty(); });
    ASSERT_EQ(outputsOf(lonely).size(), 1u);
    EXPECT_TRUE(inputsOf(lonely).empty());
    try {
        device.openInput(format, collector);
        ADD_FAILURE() << "the monitor was opened as a microphone";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoInputDeviceMessage);
    }
}

// A server that stops answering: every call gives up by itself within its time-out, and works again once
// the server answers.
TEST_F(PulseAudioServer, aServerThatDoesNotAnswerCostsOneTimeOut) {
    serve({"module-null-sink sink_name=zav_sleepy_sink rate=48000"});
    PulseAudioDevice impatient(nullptr, std::chrono::milliseconds(300));
    ASSERT_EQ(outputsOf(impatient.devices()).size(), 1u);
    server->pause(true);
    EXPECT_TRUE(impatient.devices().empty());
    try {
        impatient.openOutput(AudioStreamFormat{}, std::make_shared<SineSource>(440));
        ADD_FAILURE() << "opened on a stopped server";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kSoundServerNotAnsweringMessage);
    }
    server->pause(false);
    EXPECT_EQ(outputsOf(impatient.devices()).size(), 1u);
}

} // namespace
} // namespace zav
