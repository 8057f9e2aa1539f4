#include "player/OutputDevices.h"
#include "PlayerTestSupport.h"
#include "platform/ManualMainQueue.h"
#include "player/DeviceOutputObserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zav {
namespace {

using OutputDevices::OutputDevice;
using OutputDevices::RawDevice;
using OutputDevices::SwitchError;

// A sound system described by hand; the observer's thread reads it, so every member goes through a lock.
class FakeBackend final : public OutputDevices::Backend {
public:
    std::optional<std::vector<RawDevice>> devices() override {
        std::unique_lock lock(mutex);
        ++reads;
        released.wait(lock, [&] { return !held; });
        return list;
    }
    std::optional<std::string> defaultDeviceUID() override {
        std::lock_guard lock(mutex);
        return defaultUID;
    }
    int setDefaultDevice(const std::string& uid) override {
        std::lock_guard lock(mutex);
        if (status == 0) {
            defaultUID = uid;
        }
        return status;
    }
    bool switchesSystemOutput() override {
        std::lock_guard lock(mutex);
        return server;
    }
    void change(const std::function<void(FakeBackend&)>& edit) {
        std::lock_guard lock(mutex);
        edit(*this);
    }

    std::mutex mutex;
    std::condition_variable released;
    bool held = false; // while set, a reading waits inside `devices`
    std::optional<std::vector<RawDevice>> list = std::vector<RawDevice>{};
    std::optional<std::string> defaultUID;
    int status = 0;
    int reads = 0;
    bool server = true; // a sound server answers
};

RawDevice raw(std::string name, std::string uid, std::vector<std::uint32_t> streams = {2},
              std::optional<double> nominal = 48'000, std::vector<std::pair<double, double>> ranges = {}) {
    RawDevice device;
    device.name = std::move(name);
    device.uid = std::move(uid);
    device.outputStreams = std::move(streams);
    device.nominalRate = nominal;
    device.rateRanges = std::move(ranges);
    return device;
}

TEST(OutputDeviceRules, describeEachDeviceAsTheRulesSay) {
    struct Case {
        const char* what;
        RawDevice device;
        std::optional<OutputDevice> expected;
    };
    RawDevice noName = raw("x", "id-1");
    noName.name.reset();
    RawDevice noUID = raw("x", "id-1");
    noUID.uid.reset();
    RawDevice unreadableStreams = raw("Dock", "id-5");
    unreadableStreams.outputStreams.reset();
    RawDevice noRanges = raw("Bare", "id-6", {2}, std::nullopt);
    noRanges.rateRanges.reset();
    const std::vector<Case> cases{
        {"plain", raw("Speakers", "id-1", {2, 6}), OutputDevice{"id-1", "Speakers", 2, {48'000}}},
        {"empty name", raw("", "id-2"), OutputDevice{"id-2", "id-2", 2, {48'000}}},
        {"no name", noName, std::nullopt},
        {"no uid", noUID, std::nullopt},
        {"no output streams", raw("Mic", "id-3", {}), OutputDevice{"id-3", "Mic", 1, {48'000}}},
        {"a zero-channel stream", raw("Odd", "id-3", {0}), OutputDevice{"id-3", "Odd", 1, {48'000}}},
        {"unreadable streams", unreadableStreams, OutputDevice{"id-5", "Dock", 1, {48'000}}},
        {"nominal rate alone", raw("Card", "id-4", {8}, 96'000, {{44'100, 44'100}, {48'000, 192'000}}),
         OutputDevice{"id-4", "Card", 8, {96'000}}},
        {"range minima, rounded, unique, sorted",
         raw("Card", "id-4", {2}, std::nullopt,
             {{48'000, 96'000},
              {44'100, 44'100},
              {44'099.6, 44'100},
              {0, 8'000},
              {-5, 10},
              {22'050.4, 22'050.4}}),
         OutputDevice{"id-4", "Card", 2, {22'050, 44'100, 48'000}}},
        {"no rates at all", noRanges, OutputDevice{"id-6", "Bare", 2, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputDevices::describe(c.device), c.expected) << c.what;
    }
}

TEST(OutputDeviceRules, theListKeepsTheSystemsOrderWithoutAggregatesOrUnreadableDevices) {
    FakeBackend backend;
    RawDevice broken = raw("Broken", "b");
    broken.name.reset();
    backend.list = std::vector<RawDevice>{
        raw("Zeta", "z"), raw("Aggregate", "com.apple.audio.system.aggregate.1"), broken, raw("Alpha", "a")};
    const auto list = OutputDevices::devices(backend);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, "z");
    EXPECT_EQ(list[1].uid, "a");
    backend.list.reset();
    EXPECT_TRUE(OutputDevices::devices(backend).empty()) << "an unreadable list is empty";
    backend.list = std::vector<RawDevice>{};
    EXPECT_TRUE(OutputDevices::devices(backend).empty());
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), std::nullopt);
}

TEST(OutputDeviceRules, switchingTakesListedDevicesAndReportsBothErrorsWithTheirTexts) {
    FakeBackend backend;
    backend.list =
        std::vector<RawDevice>{raw("A", "a"), raw("B", "b"), raw("Agg", "com.apple.audio.system.aggregate")};
    backend.defaultUID = "a";
    OutputDevices::switchTo(backend, "b");
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "b");
    for (const std::string uid : {"gone", "com.apple.audio.system.aggregate"}) {
        try {
            OutputDevices::switchTo(backend, uid);
            ADD_FAILURE() << uid;
        } catch (const SwitchError& error) {
            EXPECT_EQ(error.kind(), SwitchError::Kind::unknownDevice);
            EXPECT_EQ(std::string(error.what()), "That audio device is not connected.");
        }
    }
    backend.status = -50;
    try {
        OutputDevices::switchTo(backend, "a");
        ADD_FAILURE() << "switched";
    } catch (const SwitchError& error) {
        EXPECT_EQ(error.kind(), SwitchError::Kind::refused);
        EXPECT_EQ(error.code(), "-50");
        EXPECT_EQ(std::string(error.what()), "The system would not switch output: -50.");
    }
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "b");
}

AudioDeviceInfo output(std::uint32_t id, std::string name, std::uint32_t channels, bool isDefault) {
    AudioDeviceInfo info;
    info.id = id;
    info.name = std::move(name);
    info.outputChannels = channels;
    info.preferredSampleRate = 48'000;
    info.sampleRates = {44'100, 48'000};
    info.isDefaultOutput = isDefault;
    return info;
}

// The current output is the desktop's default and a switch makes another device that default; nothing of
// it is the application's own, so unplugging and plugging in follow the desktop.
TEST(OutputDeviceLayer, theCurrentOutputIsTheDesktopsDefaultAndASwitchMovesIt) {
    NullAudioDevice device;
    AudioDeviceInfo input;
    input.id = 3;
    input.name = "Microphone";
    input.inputChannels = 1;
    device.setDevices({output(0, "Built-in", 2, true), output(1, "USB Headset", 2, false), input});
    OutputDevices::DeviceBackend backend(device);

    const auto list = OutputDevices::devices(backend);
    ASSERT_EQ(list.size(), 2u) << "an input is no output to choose";
    EXPECT_EQ(list[1], (OutputDevice{"USB Headset", "USB Headset", 2, {48'000}}));
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "Built-in");

    OutputDevices::switchTo(backend, "USB Headset");
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "USB Headset");
    EXPECT_TRUE(device.devices()[1].isDefaultOutput) << "the desktop's default moved";
    EXPECT_FALSE(device.devices()[0].isDefaultOutput);

    try {
        OutputDevices::switchTo(backend, "Microphone");
        ADD_FAILURE() << "an input became the output";
    } catch (const SwitchError& error) {
        EXPECT_EQ(error.kind(), SwitchError::Kind::unknownDevice);
    }
    device.refuseDefaultOutput(kAudioNoSystemDefaultError);
    try {
        OutputDevices::switchTo(backend, "Built-in");
        ADD_FAILURE() << "a sound system without a default to set switched";
    } catch (const SwitchError& error) {
        EXPECT_EQ(error.kind(), SwitchError::Kind::refused);
        EXPECT_EQ(error.message(), "The system would not switch output: -4.");
    }
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "USB Headset") << "a refusal changes nothing";
    device.refuseDefaultOutput(0);

    // The headset is unplugged: the desktop's own default is current; plugged in again, it is not the
    // default by itself.
    device.setDevices({output(0, "Built-in", 2, true)});
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "Built-in");
    try {
        OutputDevices::switchTo(backend, "USB Headset");
        ADD_FAILURE() << "switched to an unplugged device";
    } catch (const SwitchError& error) {
        EXPECT_EQ(error.message(), "That audio device is not connected.");
    }
    device.setDevices({output(0, "Built-in", 2, true), output(7, "USB Headset", 2, false)});
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "Built-in");
    device.setDevices({});
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), std::nullopt);
    EXPECT_TRUE(OutputDevices::devices(backend).empty());
}

// The sound server names its devices apart from what it shows: the uid is the server's name, kept and
// matched as such, and two outputs of one description stay two entries.
TEST(OutputDeviceLayer, devicesAreKnownByTheLayersUidAndListedEachOnce) {
    NullAudioDevice device;
    AudioDeviceInfo first = output(0x4000'0000, "Null Output (sink_a)", 2, false);
    first.uid = "sink_a";
    AudioDeviceInfo second = output(0x4000'0001, "Null Output (sink_b)", 2, true);
    second.uid = "sink_b";
    device.setDevices({first, second});
    OutputDevices::DeviceBackend backend(device);
    const auto list = OutputDevices::devices(backend);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, "sink_a");
    EXPECT_EQ(list[0].name, "Null Output (sink_a)");
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "sink_b") << "the desktop's default";
    OutputDevices::switchTo(backend, "sink_a");
    EXPECT_EQ(OutputDevices::currentDeviceUID(backend), "sink_a");
    EXPECT_TRUE(device.devices()[0].isDefaultOutput);
    EXPECT_THROW(OutputDevices::switchTo(backend, "Null Output (sink_b)"), SwitchError) << "a name is no uid";
}

class OutputObserver : public ::testing::Test {
protected:
    void SetUp() override {
        backend->list = std::vector<RawDevice>{raw("A", "a"), raw("B", "b")};
        backend->defaultUID = "a";
    }
    std::unique_ptr<DeviceOutputObserver> observe() {
        auto made = std::make_unique<DeviceOutputObserver>(queue, backend, count());
        observer = made.get();
        EXPECT_TRUE(queue.runUntil([&] { return observer->readingsCompared() == 1; })) << "the baseline";
        return made;
    }
    // One polling period: the reading runs on the observer's thread and is compared on the main queue.
    void poll() {
        const std::size_t before = observer->readingsCompared();
        queue.advance(2.0);
        ASSERT_TRUE(queue.runUntil([&] { return observer->readingsCompared() > before; }));
    }
    int readsSoFar() {
        std::lock_guard lock(backend->mutex);
        return backend->reads;
    }
    // Counts changes of the default in `calls` and changes of the other outputs in `lists`.
    std::function<void(OutputChange)> count() {
        return [this](OutputChange change) { ++(change == OutputChange::defaultOutput ? calls : lists); };
    }
    DeviceOutputObserver* observer = nullptr;
    ManualMainQueue queue;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    int calls = 0;
    int lists = 0;
};

// A change is reported with the time the last reading that still found the old output was asked for:
// the change happened after it.
TEST_F(OutputObserver, aChangeTellsWhenTheOldOutputWasLastSeen) {
    std::vector<std::optional<MainQueue::Clock::time_point>> told;
    DeviceOutputObserver* watching = nullptr;
    DeviceOutputObserver made(queue, backend, [&](OutputChange) { told.push_back(watching->unchangedAt()); });
    watching = &made;
    observer = &made;
    ASSERT_TRUE(queue.runUntil([&] { return made.readingsCompared() == 1; })) << "the baseline";
    poll();
    const MainQueue::Clock::time_point lastSeen = queue.now(); // this reading still finds A
    poll();
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    poll();
    ASSERT_EQ(told.size(), 1u);
    ASSERT_TRUE(told[0]);
    EXPECT_EQ(*told[0], lastSeen + std::chrono::seconds(2));
    EXPECT_LT(*told[0], queue.now());
}

// The default's changes are told as such; every other output's (one plugged in, one unplugged, one
// that changed) as a change of the list, so that a list on screen follows them.
TEST_F(OutputObserver, callsOnADefaultChangeAndOnTheNewDefaultsOwnChangesAndTellsTheOthersAsTheList) {
    const auto made = observe();
    poll();
    EXPECT_EQ(calls, 0) << "the first reading is the baseline; nothing changed since";
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    poll();
    EXPECT_EQ(calls, 1) << "the default moved from A to B";
    backend->change([](FakeBackend& b) { (*b.list)[0].outputStreams = std::vector<std::uint32_t>{6}; });
    poll();
    EXPECT_EQ(calls, 1) << "A is no longer the default";
    EXPECT_EQ(lists, 1) << "A's change is one of the list";
    backend->change([](FakeBackend& b) { (*b.list)[1].nominalRate = 44'100; });
    poll();
    EXPECT_EQ(calls, 2) << "B's change is heard";
    poll();
    EXPECT_EQ(calls, 2);
    backend->change([](FakeBackend& b) { b.list->push_back(raw("C", "c")); });
    poll();
    EXPECT_EQ(lists, 2) << "C plugged in";
    backend->change([](FakeBackend& b) { b.list->pop_back(); });
    poll();
    EXPECT_EQ(lists, 3) << "C unplugged";
    poll();
    EXPECT_EQ(lists, 3);
    backend->change([](FakeBackend& b) {
        b.list = std::vector<RawDevice>{raw("A", "a")};
        b.defaultUID = "a";
    });
    poll();
    EXPECT_EQ(calls, 3) << "B unplugged";
    EXPECT_EQ(lists, 3) << "told once, as a change of the default";
}

// A sound server that comes or goes changes what may be switched even where the list stays the same
// (no output either way, or the same cards through the server and without it): told as the list.
TEST_F(OutputObserver, aSoundServerComingOrGoingIsToldAsAChangeOfTheList) {
    backend->change([](FakeBackend& b) {
        b.server = false;
        b.list = std::vector<RawDevice>{};
        b.defaultUID.reset();
    });
    const auto made = observe();
    backend->change([](FakeBackend& b) { b.server = true; });
    poll();
    EXPECT_EQ(lists, 1) << "a server came";
    EXPECT_EQ(calls, 0);
    poll();
    EXPECT_EQ(lists, 1);
    backend->change([](FakeBackend& b) { b.server = false; });
    poll();
    EXPECT_EQ(lists, 2) << "the server went";
    EXPECT_EQ(calls, 0);
}

// The change that leaves no default output (the last sink went; the server put up its null fallback,
// which is never listed) says so while it is told; one to another output does not.
TEST_F(OutputObserver, aChangeThatLeavesNoDefaultOutputSaysSo) {
    std::vector<bool> gone;
    DeviceOutputObserver made(queue, backend, [&](OutputChange) { gone.push_back(observer->defaultOutputGone()); });
    observer = &made;
    ASSERT_TRUE(queue.runUntil([&] { return made.readingsCompared() == 1; })) << "the baseline";
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    poll();
    backend->change([](FakeBackend& b) {
        b.list = std::vector<RawDevice>{};
        b.defaultUID = "auto_null";
    });
    poll();
    EXPECT_EQ(gone, (std::vector<bool>{false, true}));
}

TEST_F(OutputObserver, nothingIsCalledAfterStopAndStoppingTwiceIsHarmless) {
    const auto made = observe();
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    made->stop();
    queue.advance(2.0);
    queue.advance(10.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.runPending();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(made->readingsCompared(), 1u);
    EXPECT_EQ(queue.activeTimerCount(), 0u) << "no more readings";
    made->stop();
    EXPECT_EQ(calls, 0);
}

TEST_F(OutputObserver, aReadingOnItsWayWhenTheObserverGoesChangesNothing) {
    auto made = observe();
    backend->change([](FakeBackend& b) {
        b.defaultUID = "b";
        b.held = true;
    });
    const int before = readsSoFar();
    queue.advance(2.0);
    while (readsSoFar() == before) {
        std::this_thread::yield(); // the reading has started and waits
    }
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        backend->change([](FakeBackend& b) { b.held = false; });
        backend->released.notify_all();
    });
    made.reset(); // waits for the reading, whose answer is then dropped
    release.join();
    queue.runPending();
    EXPECT_EQ(calls, 0);
}

// With the sound system's events the readings follow them, not the clock: one reading per burst of
// events (one more when events came during a reading), none by the clock, nothing after stop, and the
// watch ends with the observer.
TEST_F(OutputObserver, theSoundSystemsEventsLeadToReadingsAndTheClockToNone) {
    struct Told final : AudioDeviceWatch {
        explicit Told(std::shared_ptr<std::function<void()>> ended)
            : ended_(std::move(ended)) {}
        ~Told() override { (*ended_)(); }
        std::shared_ptr<std::function<void()>> ended_;
    };
    std::mutex toldMutex;
    std::function<void()> tell;
    std::atomic<bool> ended{false};
    auto onEnd = std::make_shared<std::function<void()>>([&] { ended = true; });
    DeviceOutputObserver::Watch watch = [&](std::function<void()> onChange) -> std::unique_ptr<AudioDeviceWatch> {
        std::lock_guard lock(toldMutex);
        tell = std::move(onChange);
        return std::make_unique<Told>(onEnd);
    };
    auto made = std::make_unique<DeviceOutputObserver>(queue, backend, count(), watch);
    ASSERT_TRUE(queue.runUntil([&] { return made->readingsCompared() == 1; })) << "the baseline";
    EXPECT_TRUE(made->listening());
    EXPECT_EQ(queue.activeTimerCount(), 0u);
    const auto told = [&] {
        std::lock_guard lock(toldMutex);
        tell(); // from the sound system's thread in life; any thread will do
    };

    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    queue.advance(10.0);
    queue.runPending();
    EXPECT_EQ(calls, 0) << "the clock reads nothing";
    told();
    ASSERT_TRUE(queue.runUntil([&] { return calls == 1; }));

    // Events while a reading is under way: one more reading after it, which sees the last change.
    backend->change([](FakeBackend& b) { b.held = true; });
    const int before = readsSoFar();
    told();
    queue.runPending();
    ASSERT_TRUE(queue.runUntil([&] { return readsSoFar() > before; })) << "the reading has started and waits";
    backend->change([](FakeBackend& b) { b.defaultUID = "a"; });
    told();
    told();
    queue.runPending();
    backend->change([](FakeBackend& b) { b.held = false; });
    backend->released.notify_all();
    ASSERT_TRUE(queue.runUntil([&] { return calls == 2; })) << "the default moved back to A";
    ASSERT_TRUE(queue.runUntil([&] { return made->readingsCompared() == 4; })) << "the one more reading";
    EXPECT_EQ(readsSoFar(), before + 2) << "one reading more for the events during the first, not one each";

    made->stop();
    told();
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    EXPECT_TRUE(queue.runUntil([&] { return ended.load(); })) << "the watch ends with stop";
    queue.runPending();
    EXPECT_EQ(calls, 2);
}

// Reading on the sound system's events, a change is told with the time the event that led to its reading
// arrived, not when the reading before it was asked for: that may lie minutes back, before every preview
// started since.
TEST_F(OutputObserver, aChangeReadOnAnEventTellsWhenTheEventArrived) {
    std::mutex toldMutex;
    std::function<void()> tell;
    DeviceOutputObserver::Watch watch = [&](std::function<void()> onChange) -> std::unique_ptr<AudioDeviceWatch> {
        std::lock_guard lock(toldMutex);
        tell = std::move(onChange);
        return std::make_unique<AudioDeviceWatch>();
    };
    std::vector<std::optional<MainQueue::Clock::time_point>> told;
    DeviceOutputObserver* watching = nullptr;
    auto made = std::make_unique<DeviceOutputObserver>(
        queue, backend, [&](OutputChange) { told.push_back(watching->unchangedAt()); }, watch);
    watching = made.get();
    ASSERT_TRUE(queue.runUntil([&] { return made->readingsCompared() == 1; })) << "the baseline";
    ASSERT_TRUE(made->listening());
    const auto event = [&] {
        std::lock_guard lock(toldMutex);
        tell();
    };

    // An event that changes nothing (a sink starts playing), then a minute later the default moves.
    queue.advance(60.0);
    event();
    ASSERT_TRUE(queue.runUntil([&] { return made->readingsCompared() == 2; }));
    queue.advance(60.0);
    const MainQueue::Clock::time_point moved = queue.now();
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    event();
    ASSERT_TRUE(queue.runUntil([&] { return told.size() == 1; }));
    ASSERT_TRUE(told[0]);
    EXPECT_EQ(*told[0], moved) << "the event's time, not the reading's a minute before";

    made->stop();
}

// Where the sound system tells no changes (no watch), the clock reads.
TEST_F(OutputObserver, withoutTheSoundSystemsEventsTheClockReads) {
    DeviceOutputObserver::Watch none = [](std::function<void()>) { return std::unique_ptr<AudioDeviceWatch>(); };
    auto made = std::make_unique<DeviceOutputObserver>(queue, backend, count(), none);
    ASSERT_TRUE(queue.runUntil([&] { return made->readingsCompared() == 1; }));
    EXPECT_FALSE(made->listening());
    observer = made.get();
    backend->change([](FakeBackend& b) { b.defaultUID = "b"; });
    poll();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace zav
