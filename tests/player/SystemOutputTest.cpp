#include "../PrivateSoundServer.h"
#include "../ScopedVariable.h"
#include "../TestAudioSink.h"
#include "../TestAudioStreams.h"

#include "platform/GuardedAudioDevice.h"
#include "platform/ManualMainQueue.h"
#include "platform/PulseAudioDevice.h"
#include "player/DeviceOutputObserver.h"
#include "player/DevicePlayerServices.h"
#include "player/OutputDevices.h"

#include <gtest/gtest.h>

#include <atomic>

// The desktop's output as the settings and the library model reach it, against a PulseAudio daemon of the
// test's own with two sinks: a switch makes the chosen sink the server's default for every program, a
// device that went cannot be chosen, and the output observer hears the server's events (the clock never
// moves here, so a reading by the clock cannot pass for one).
namespace zav {
namespace {

using test_audio::PrivateSoundServer;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

class SystemOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_audio::testSink()) {
            GTEST_SKIP() << test_audio::kNoSinkReason;
        }
        server = std::make_unique<PrivateSoundServer>(std::vector<std::string>{
            "module-null-sink sink_name=zav_first rate=48000 sink_properties=device.description=First"});
        ASSERT_TRUE(server->running()) << "pulseaudio did not start";
        address = std::make_unique<ScopedVariable>("PULSE_SERVER", server->address());
        // The second output, loaded as a person plugs one in.
        second = server->loadModule("module-null-sink",
                                    {"sink_name=zav_second", "rate=48000", "sink_properties=device.description=Second"});
        ASSERT_TRUE(second);
        ASSERT_TRUE(server->setDefaultSink("zav_first"));
    }
    std::string serverDefault() const { return trimmed(server->pactl({"get-default-sink"}).value_or("?")); }

    std::unique_ptr<PrivateSoundServer> server;
    std::unique_ptr<ScopedVariable> address;
    std::optional<std::string> second;
    PulseAudioDevice pulse;
    GuardedAudioDevice device{pulse, std::chrono::milliseconds(2500)};
};

TEST_F(SystemOutput, aSwitchMakesTheChosenSinkTheServersDefaultAndAGoneSinkCannotBeChosen) {
    OutputDevices::DeviceBackend backend(device);
    const auto listed = OutputDevices::devices(backend);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "First");
    EXPECT_EQ(listed[1].name, "Second");
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "zav_first");

    OutputDevices::switchTo(backend, "zav_second");
    EXPECT_EQ(serverDefault(), "zav_second") << "the server's default, for every program";
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "zav_second");
    std::unique_ptr<AudioStream> stream;
    const auto recorded = test_audio::recordMonitor("zav_second", 0.8, [&] {
        stream = device.openOutput(AudioStreamFormat{}, std::make_shared<test_audio::SineSource>(587));
        stream->start();
    });
    EXPECT_GT(test_audio::toneLevel(test_audio::toneStretch(recorded, 587), 587), 0.2)
        << "a sound that names no device plays on the new default";
    stream.reset();

    OutputDevices::switchTo(backend, "zav_first");
    EXPECT_EQ(serverDefault(), "zav_first");

    // Unplugged: the list no longer has it, and the switch says so.
    ASSERT_TRUE(server->unloadModule(*second));
    try {
        OutputDevices::switchTo(backend, "zav_second");
        ADD_FAILURE() << "switched to a sink that went";
    } catch (const OutputDevices::SwitchError& error) {
        EXPECT_EQ(error.kind(), OutputDevices::SwitchError::Kind::unknownDevice);
        EXPECT_EQ(error.message(), "That audio device is not connected.");
    }
    EXPECT_EQ(serverDefault(), "zav_first") << "nothing changed";
}

TEST_F(SystemOutput, theObserverHearsTheServersDefaultMoveAndItsSinksComeAndGo) {
    ManualMainQueue queue;
    std::atomic<int> calls{0}; // changes of the default
    std::atomic<int> lists{0}; // changes of the other outputs only
    auto services = makeDevicePlayerServices(queue, device);
    auto observer = services->observeDefaultOutput(
        [&](OutputChange change) { ++(change == OutputChange::defaultOutput ? calls : lists); });
    auto* watching = dynamic_cast<DeviceOutputObserver*>(observer.get());
    ASSERT_NE(watching, nullptr);
    ASSERT_TRUE(queue.runUntil([&] { return watching->readingsCompared() >= 1; })) << "the baseline";
    EXPECT_TRUE(watching->listening()) << "the server's events drive the readings";
    EXPECT_EQ(queue.activeTimerCount(), 0u) << "no reading by the clock";

    // Another program (here pactl) moves the default: heard without the clock moving.
    ASSERT_TRUE(server->setDefaultSink("zav_second"));
    EXPECT_TRUE(queue.runUntil([&] { return calls.load() == 1; })) << "the default moved";

    // The switch of the settings is heard the same way.
    OutputDevices::DeviceBackend backend(device);
    OutputDevices::switchTo(backend, "zav_first");
    EXPECT_TRUE(queue.runUntil([&] { return calls.load() == 2; })) << "switched back";

    // A sink that is not the default goes, and another comes: changes of the list, not of the default.
    EXPECT_EQ(lists.load(), 0);
    ASSERT_TRUE(server->unloadModule(*second));
    EXPECT_TRUE(queue.runUntil([&] { return lists.load() == 1; })) << "the second output went";
    const auto third = server->loadModule("module-null-sink", {"sink_name=zav_third", "rate=48000"});
    ASSERT_TRUE(third);
    EXPECT_TRUE(queue.runUntil([&] { return lists.load() == 2; })) << "a third output came";
    EXPECT_EQ(calls.load(), 2);

    // The default sink itself goes: the server falls back to none, and that is a change.
    ASSERT_TRUE(server->setDefaultSink("zav_third"));
    EXPECT_TRUE(queue.runUntil([&] { return calls.load() == 3; }));
    ASSERT_TRUE(server->unloadModule(*third));
    EXPECT_TRUE(queue.runUntil([&] { return calls.load() == 4; })) << "the default output was unplugged";

    observer->stop();
    ASSERT_TRUE(server->setDefaultSink("zav_first"));
    // The server has told everybody else by the time pactl asks it again.
    EXPECT_EQ(serverDefault(), "zav_first");
    queue.runPending();
    EXPECT_EQ(calls.load(), 4) << "nothing after stop";
}

} // namespace
} // namespace zav
