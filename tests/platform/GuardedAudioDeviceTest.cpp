#include "platform/GuardedAudioDevice.h"
#include "platform/Failure.h"
#include "platform/NullAudioDevice.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace zav {
namespace {

// A sound server that can be made to hang: while `hang` is set every call waits until `release`; every
// call notes the thread it ran on.
class HangingAudioDevice final : public AudioDevice {
public:
    std::vector<AudioDeviceInfo> devices() override {
        enter();
        return inner.devices();
    }
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device) override {
        enter();
        return inner.openOutput(format, std::move(source), device);
    }
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format, std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device) override {
        enter();
        return inner.openInput(format, std::move(sink), device);
    }

    void hangFromNowOn() {
        std::lock_guard lock(mutex);
        hang = true;
        holding = true;
    }
    // New calls are answered; the calls that hang keep hanging (until `release`).
    void answerNewCalls() {
        std::lock_guard lock(mutex);
        hang = false;
    }
    void release() {
        std::lock_guard lock(mutex);
        hang = false;
        holding = false;
        released.notify_all();
    }
    bool ranOn(std::thread::id thread) {
        std::lock_guard lock(mutex);
        return threads.contains(thread);
    }

    NullAudioDevice inner;

private:
    void enter() {
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        if (hang) {
            released.wait(lock, [this] { return !holding; });
        }
    }

    std::mutex mutex;
    std::condition_variable released;
    bool hang = false;
    bool holding = false;
    std::set<std::thread::id> threads;
};

class SilentSource final : public AudioRenderSource {
public:
    int render(std::span<float* const>, std::uint32_t, bool& silence) noexcept override {
        silence = true;
        return 0;
    }
};

bool failsWithServerSentence(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.message() == kSoundServerNotAnsweringMessage;
    }
    return false;
}

TEST(GuardedAudioDevice, answersFromAnotherThreadAndHandsOutTheInnerStreams) {
    HangingAudioDevice server;
    GuardedAudioDevice device(server, std::chrono::seconds(5));
    EXPECT_EQ(device.devices(), server.inner.devices());
    auto stream = device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>());
    ASSERT_NE(stream, nullptr);
    stream->start();
    EXPECT_EQ(server.inner.runningStreamCount(), 1u);
    EXPECT_FALSE(server.ranOn(std::this_thread::get_id()));
    // The inner device's failures reach the caller as they are.
    server.inner.setDevices({});
    try {
        (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>());
        ADD_FAILURE() << "opened without a device";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), kNoOutputDeviceMessage);
    }
}

TEST(GuardedAudioDevice, aHangingServerCostsTheCallerTheTimeOutOnceAndWorksAgainWhenItAnswers) {
    HangingAudioDevice server;
    GuardedAudioDevice device(server, std::chrono::milliseconds(150));
    server.hangFromNowOn();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(failsWithServerSentence(
        [&] { (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    EXPECT_EQ(device.hangingCalls(), 1);
    // While that call hangs, further calls fail at once and the list is empty: none reaches the server
    // (where it would hang too).
    EXPECT_TRUE(failsWithServerSentence(
        [&] { (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()); }));
    EXPECT_TRUE(device.devices().empty());
    EXPECT_EQ(device.hangingCalls(), 1) << "a further call was sent to the hanging server";
    // The late answer is thrown away (its stream closed), and the device works again.
    server.release();
    for (int wait = 0; wait < 6'000 && device.hangingCalls() > 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(device.hangingCalls(), 0);
    EXPECT_EQ(server.inner.openStreamCount(), 0u);
    EXPECT_NE(device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()), nullptr);
}

// A server killed in the middle of a device probe can leave that call hanging for good: once the call
// given up on is old enough, the server is asked again and sound works again.
TEST(GuardedAudioDevice, aCallThatNeverComesBackDoesNotSilenceTheDeviceForGood) {
    HangingAudioDevice server;
    GuardedAudioDevice device(server, std::chrono::milliseconds(100), std::chrono::milliseconds(300));
    server.hangFromNowOn();
    EXPECT_TRUE(failsWithServerSentence(
        [&] { (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()); }));
    server.answerNewCalls(); // the server is back; the first call still hangs
    EXPECT_TRUE(failsWithServerSentence(
        [&] { (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()); }))
        << "right after, it is not asked again";
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_NE(device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()), nullptr)
        << "asked again once the hanging call is old";
    EXPECT_EQ(device.hangingCalls(), 1);
    // At most a few calls are left hanging: then it is not asked any more.
    server.hangFromNowOn();
    for (int call = 1; call < GuardedAudioDevice::kMaxHangingCalls; ++call) {
        std::this_thread::sleep_for(std::chrono::milliseconds(320));
        EXPECT_TRUE(failsWithServerSentence(
            [&] { (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()); }));
    }
    EXPECT_EQ(device.hangingCalls(), GuardedAudioDevice::kMaxHangingCalls);
    server.answerNewCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    EXPECT_TRUE(failsWithServerSentence(
        [&] { (void)device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()); }));
    server.release();
    for (int wait = 0; wait < 6'000 && device.hangingCalls() > 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(device.hangingCalls(), 0);
    EXPECT_NE(device.openOutput({48'000, 2, 512}, std::make_shared<SilentSource>()), nullptr);
}

} // namespace
} // namespace zav
