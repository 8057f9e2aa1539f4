/*
 * Drives the preview engine through loading, playing, pausing, seeking, reaching the end and
 * losing its device. A file is decoded on a thread of its own into a ring, and the device's render
 * callback takes the samples from there, so the tests wait for the decoder before they render and
 * compare samples. Most of them use a null device whose blocks the test pulls by hand; the last
 * two play through a real sound server. With a main queue the stream may be opened on another
 * thread, and two test devices stand in for a slow server and for direct calls of the callback.
 */
#include "PlayerTestSupport.h"
#include "TestAudioSink.h"
#include "composition/engine/RealtimeGuard.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "player/DevicePreviewEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zav {
namespace {

using player_test::renderLeft;
using player_test::ScratchFolder;
using namespace test_sounds;
using namespace std::chrono_literals;

// Waits (really), at most 10 s, until the decoding thread's count of frames in the ring (`count` of the
// player) reaches `frames`.
template <typename Count>
bool decodedUntil(const DevicePreviewEngine& engine, std::uint64_t frames, Count count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // An engine without a player ends the loop at once, and the return below then reports false.
    // The player is fetched anew on each round, so no reference to it is kept across the sleep.
    while (engine.player() && count(*engine.player()) < frames) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return engine.player() != nullptr;
}

// Waits until the decoding thread has put `frames` frames into the ring.
bool decoded(const DevicePreviewEngine& engine, std::uint64_t frames) {
    return decodedUntil(engine, frames, [](const auto& player) { return player.framesDecoded(); });
}

// Waits until `frames` frames have been decoded from the place of the last seek on. (Counting from the
// total before the seek is not enough: the decoder may still finish a piece from the old place.)
bool decodedAfterSeek(const DevicePreviewEngine& engine, std::uint64_t frames = 4'800) {
    return decodedUntil(engine, frames, [](const auto& player) { return player.framesDecodedSinceSeek(); });
}

// Renders blocks until the player stops by itself (it reached the end), at most for a few seconds.
bool playsToTheEnd(NullAudioDevice& device, const DevicePreviewEngine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (engine.isPlaying() && std::chrono::steady_clock::now() < deadline) {
        // One block is 480 frames, or 10 ms at 48 kHz. The pause after it lets the decoding thread
        // run between blocks.
        renderLeft(device, 1);
        std::this_thread::sleep_for(1ms);
    }
    return !engine.isPlaying();
}

// The null device, keeping the render source of the last output stream so that a test can call it as
// the realtime thread would.
class CapturingDevice final : public AudioDevice {
public:
    std::vector<AudioDeviceInfo> devices() override { return null.devices(); }
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format,
                                            std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device) override {
        // The pointer is copied before the next line moves it away. The shared ownership also
        // keeps the source alive for the test, whatever happens to the stream.
        lastSource = source;
        return null.openOutput(format, std::move(source), device);
    }
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format,
                                           std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device) override {
        return null.openInput(format, std::move(sink), device);
    }
    NullAudioDevice null;
    std::shared_ptr<AudioRenderSource> lastSource;
};

class PreviewEngine : public ::testing::Test {
protected:
    // A mono ramp at 48 kHz: sample i is i / 1,000,000, so a sample tells where in the file it came from.
    std::filesystem::path ramp(double seconds) {
        // The fraction of a frame is cut off: 0.1 s gives 4,800 frames. The longest ramp used
        // here, 3 s, ends near 0.144, where neighbouring floats lie far closer together than the
        // step of one millionth, so frameOf finds the exact frame again.
        const auto frames = static_cast<std::size_t>(seconds * 48'000);
        Channels channels(1, std::vector<float>(frames));
        for (std::size_t i = 0; i < frames; ++i) {
            channels[0][i] = static_cast<float>(i) / 1e6f;
        }
        const auto file = scratch / ("ramp-" + std::to_string(frames) + ".wav");
        // The helper returns a value, and the ASSERT macros work only in functions that return
        // void, hence EXPECT.
        EXPECT_TRUE(writeSound(file, channels, 48'000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        return file;
    }
    // The file frame a rendered sample came from.
    static long frameOf(float sample) { return std::lround(static_cast<double>(sample) * 1e6); }

    ScratchFolder scratch;
    NullAudioDevice device;
    // Declared last and therefore destroyed first, while the device it plays on still exists.
    DevicePreviewEngine engine{device};
};

// Without a main queue the stream is open by the time load returns. It is opened but not started,
// so a later play has only to set it running.
TEST_F(PreviewEngine, loadPreparesANewPlayerThatDoesNotPlay) {
    const auto file = ramp(2);
    EXPECT_FALSE(engine.hasPlayer());
    EXPECT_EQ(engine.generation(), 0);
    engine.load(file);
    EXPECT_TRUE(engine.hasPlayer());
    EXPECT_EQ(engine.generation(), 1);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.currentTime(), 0);
    EXPECT_DOUBLE_EQ(engine.duration(), 2);
    EXPECT_EQ(device.openStreamCount(), 1u) << "the stream is open";
    EXPECT_EQ(device.runningStreamCount(), 0u) << "and silent";
}

TEST_F(PreviewEngine, aFileThatCannotBePlayedThrowsAfterRaisingTheGenerationAndKeepsTheStoppedPlayer) {
    const auto good = ramp(1);
    const auto text = scratch / "text.wav";
    writeBytes(text, "RIFF but not really a sound at all");
    const auto empty = scratch / "empty.wav";
    writeBytes(empty, "");
    // Text behind a RIFF mark, a file of no bytes, a missing file and a folder fail with the same
    // message. The good file is loaded and played again in each round, because the failed load
    // before it has stopped the player.
    for (const auto& bad : {text, empty, scratch / "missing.wav", scratch.path()}) {
        engine.load(good);
        engine.play();
        ASSERT_TRUE(engine.isPlaying());
        // Read after the good load, so that the difference of 1 belongs to the failing load alone:
        // the generation has already gone up when the exception is thrown.
        const std::int64_t before = engine.generation();
        try {
            engine.load(bad);
            ADD_FAILURE() << bad << " loaded";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), "This sound file could not be opened: " + bad.string());
        }
        EXPECT_EQ(engine.generation(), before + 1) << bad;
        EXPECT_TRUE(engine.hasPlayer()) << "the previous player stays";
        EXPECT_FALSE(engine.isPlaying()) << "stopped";
    }
}

TEST_F(PreviewEngine, stopDropsThePlayerAndRaisesTheGenerationEvenWithoutOne) {
    engine.stop();
    EXPECT_EQ(engine.generation(), 1);
    engine.load(ramp(1));
    engine.play();
    engine.stop();
    // The first stop, the load and the second stop each add one; play adds nothing.
    EXPECT_EQ(engine.generation(), 3);
    EXPECT_FALSE(engine.hasPlayer());
    EXPECT_EQ(device.openStreamCount(), 0u);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.currentTime(), 0);
    EXPECT_DOUBLE_EQ(engine.duration(), 0);
    engine.play(); // nothing to play, nothing happens
    EXPECT_FALSE(engine.isPlaying());
}

TEST_F(PreviewEngine, playsTheFileSampleForSampleAtItsVolumeAndCountsTheTime) {
    engine.load(ramp(1));
    engine.setVolume(0.5f);
    // The whole second is in the ring before playback begins, so a slow decoder cannot put silence
    // among the samples compared below.
    ASSERT_TRUE(decoded(engine, 48'000));
    engine.play();
    EXPECT_TRUE(engine.isPlaying());
    const auto rendered = device.renderOutputs(4'800);
    ASSERT_EQ(rendered.size(), 1u);
    for (std::size_t i = 0; i < 4'800; i += 97) {
        EXPECT_FLOAT_EQ(rendered[0].channels[0][i], 0.5f * static_cast<float>(i) / 1e6f) << i;
        EXPECT_EQ(rendered[0].channels[0][i], rendered[0].channels[1][i]) << "mono on both sides";
    }
    EXPECT_NEAR(engine.currentTime(), 0.1, 1e-9);
    engine.pause();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_TRUE(device.renderOutputs(480).empty()) << "paused: the stream does not run";
    EXPECT_NEAR(engine.currentTime(), 0.1, 1e-9);
    engine.play();
    // The volume of 0.5 still applies, so the sample is doubled before it is turned back into a
    // frame number. The first 4,800 frames were played before the pause, so frame 4,800 comes
    // next.
    EXPECT_EQ(frameOf(device.renderOutputs(480)[0].channels[0][0] * 2), 4'800) << "resumes where it paused";
}

TEST_F(PreviewEngine, seeksWhilePlayingAndWhilePaused) {
    engine.load(ramp(3));
    ASSERT_TRUE(decoded(engine, 48'000));
    engine.play();
    renderLeft(device, 10);
    // The new time is reported before the decoder has moved. Two seconds are frame 96,000, and the
    // 480 frames rendered after the wait bring the time to 2.01.
    engine.setCurrentTime(2);
    EXPECT_DOUBLE_EQ(engine.currentTime(), 2) << "the time asked for, at once";
    ASSERT_TRUE(decodedAfterSeek(engine));
    EXPECT_EQ(frameOf(renderLeft(device, 1)[0]), 96'000);
    EXPECT_NEAR(engine.currentTime(), 2.01, 1e-9);

    engine.pause();
    engine.setCurrentTime(0.5);
    ASSERT_TRUE(decodedAfterSeek(engine));
    engine.play();
    EXPECT_EQ(frameOf(renderLeft(device, 1)[0]), 24'000);
    // A negative time and NaN both become the start, and a time past the end becomes the duration,
    // 3 s.
    for (const double outside : {-4.0, std::nan("")}) {
        engine.setCurrentTime(outside);
        EXPECT_DOUBLE_EQ(engine.currentTime(), 0);
    }
    engine.setCurrentTime(99);
    EXPECT_DOUBLE_EQ(engine.currentTime(), 3);
}

TEST_F(PreviewEngine, theEndStopsPlayingAtTheDurationAndPlayStartsOver) {
    engine.load(ramp(0.1));
    ASSERT_TRUE(decoded(engine, 4'800));
    engine.play();
    // Twenty blocks are 9,600 frames, twice the length of the file, so the border between its last
    // sample and the silence lies inside the result.
    const auto left = renderLeft(device, 20);
    EXPECT_EQ(frameOf(left[4'799]), 4'799);
    EXPECT_EQ(left[4'800], 0.0f) << "silence after the end";
    EXPECT_TRUE(playsToTheEnd(device, engine));
    EXPECT_NEAR(engine.currentTime(), 0.1, 1e-9);
    engine.play();
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.currentTime(), 0);
    // Playing again after the end is a seek to the start, so the frames are counted from that
    // seek; the total already includes the first run.
    ASSERT_TRUE(decodedAfterSeek(engine, 100));
    // Frame 10 is compared because frame 0 of the ramp is zero and could not be told from silence.
    EXPECT_EQ(frameOf(renderLeft(device, 1)[10]), 10);
}

TEST_F(PreviewEngine, aFileAtAnotherRateIsResampledToTheOutputRate) {
    const auto file = scratch / "tone-22k.wav";
    ASSERT_TRUE(
        writeSound(file, sine(1, 22'050, 22'050, 1'000, 0.5f), 22'050, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    engine.load(file);
    EXPECT_DOUBLE_EQ(engine.duration(), 1);
    EXPECT_EQ(engine.player()->outputRate(), 48'000u);
    // The file has only 22,050 frames, so 24,000 can be reached only because decoded frames are
    // counted after resampling to 48 kHz.
    ASSERT_TRUE(decoded(engine, 24'000));
    engine.play();
    const auto left = renderLeft(device, 50); // half a second at 48 kHz
    const std::vector<float> middle(left.begin() + 4'800, left.end());
    EXPECT_NEAR(test_audio::toneLevel(middle, 1'000), 0.5, 0.02) << "the tone keeps its pitch and level";
    // Played without resampling, the tone would be heard at 1,000 * 48,000 / 22,050, about 2,177
    // Hz. Nearly nothing may be there.
    EXPECT_LT(test_audio::toneLevel(middle, 2'176), 0.01);
    EXPECT_NEAR(engine.currentTime(), 0.5, 1e-9);
}

TEST_F(PreviewEngine, aWideSoundFoldsItsChannelsIntoTwo) {
    const auto file = scratch / "wide.wav";
    // Only the last of 256 channels carries sound. Counted from zero it is odd and goes to the
    // right, where 128 channels share the side equally: 0.8 / 128 = 0.00625. The left side must
    // stay exactly silent.
    Channels channels = silence(256, 4'800);
    channels[255] = sine(1, 4'800, 48'000, 1'500, 0.8f)[0];
    ASSERT_TRUE(writeSound(file, channels, 48'000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    engine.load(file);
    ASSERT_TRUE(decoded(engine, 4'800));
    engine.play();
    const auto block = device.renderOutputs(4'800);
    EXPECT_NEAR(test_audio::toneLevel(block[0].channels[1], 1'500), 0.8 / 128, 1e-4)
        << "odd channels go right";
    EXPECT_EQ(player_test::rms(block[0].channels[0]), 0.0);
}

TEST_F(PreviewEngine, aSoundWithoutFramesEndsAtOnce) {
    const auto file = scratch / "nothing.wav";
    // A valid header with no samples loads, unlike a file of no bytes, which load refuses. Playing
    // it has to end by itself and leave the time at 0.
    writeBytes(file, wavBytes(2, 48'000, 0, 0));
    engine.load(file);
    EXPECT_DOUBLE_EQ(engine.duration(), 0);
    engine.play();
    EXPECT_TRUE(playsToTheEnd(device, engine));
    EXPECT_DOUBLE_EQ(engine.currentTime(), 0);
}

TEST_F(PreviewEngine, aDeviceGoneWhilePlayingLeavesSilenceAndAPlayerThatNoLongerPlays) {
    engine.load(ramp(2));
    ASSERT_TRUE(decoded(engine, 48'000));
    engine.play();
    renderLeft(device, 5);
    device.disconnect();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.outputFailure(), std::string(kOutputStoppedMessage)) << "said, not taken for the end";
    EXPECT_TRUE(device.renderOutputs(480).empty());
    // Five blocks of 480 frames were played, 0.05 s. The position outlives the lost stream and the
    // failed attempt to play, so playback goes on at frame 2,400 once the device is back.
    const double stoppedAt = engine.currentTime();
    EXPECT_NEAR(stoppedAt, 0.05, 1e-9);
    engine.play();
    EXPECT_FALSE(engine.isPlaying()) << "no device to play on";
    EXPECT_TRUE(engine.outputFailure().has_value());
    device.reconnect();
    engine.play();
    EXPECT_TRUE(engine.isPlaying()) << "the device is opened again";
    EXPECT_FALSE(engine.outputFailure());
    EXPECT_EQ(frameOf(renderLeft(device, 1)[0]), 2'400) << "from where it stopped";
}

TEST_F(PreviewEngine, withoutAnyDeviceLoadingWorksAndPlayingFails) {
    device.setDevices({});
    engine.load(ramp(1));
    EXPECT_TRUE(engine.hasPlayer());
    // A missing output is no error of load and does not throw from play either. It is kept as a
    // message that both the player and the engine report, until pause withdraws the wish to play.
    engine.play();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.player()->lastFailure(), std::string(kNoOutputDeviceMessage));
    EXPECT_EQ(engine.outputFailure(), std::string(kNoOutputDeviceMessage));
    engine.pause();
    EXPECT_FALSE(engine.outputFailure()) << "nothing is asked for";
}

// The null device behind a sound server that does not answer: opening a stream waits until the test
// lets it go (or 10 s pass) and notes the thread it was asked on.
class StallingDevice final : public AudioDevice {
public:
    std::vector<AudioDeviceInfo> devices() override { return null.devices(); }
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format,
                                            std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device) override {
        std::unique_lock lock(mutex);
        askedOn.push_back(std::this_thread::get_id());
        // The wait gives up the mutex, so answer and asked can take it meanwhile. The condition is
        // tested first, so an open that comes after the answer does not wait at all.
        if (!released.wait_for(lock, 10s, [this] { return answering; })) {
            throw Failure(kSoundServerStalledForTest);
        }
        return null.openOutput(format, std::move(source), device);
    }
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format,
                                           std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device) override {
        return null.openInput(format, std::move(sink), device);
    }
    void answer() {
        {
            // The flag changes under the mutex, so a thread between testing it and going to sleep
            // cannot miss the notification.
            std::lock_guard lock(mutex);
            answering = true;
        }
        released.notify_all();
    }
    std::size_t asked() {
        std::lock_guard lock(mutex);
        return askedOn.size();
    }
    static constexpr const char* kSoundServerStalledForTest = "The test's sound server never answered.";

    NullAudioDevice null;
    std::mutex mutex;
    std::condition_variable released;
    bool answering = false;
    // Guarded by the mutex while opening threads may still add to it.
    std::vector<std::thread::id> askedOn;
};

// With the main queue, a sound server that does not answer holds up neither loading nor playing: the
// stream is opened off the main thread, and playback starts once it is there, from the start.
TEST_F(PreviewEngine, aStalledSoundServerHoldsUpNeitherLoadingNorPlaying) {
    const auto file = ramp(2);
    ManualMainQueue queue;
    StallingDevice stalling;
    {
        DevicePreviewEngine stalled(stalling, {}, &queue);
        stalled.load(file); // returns although the open has not
        ASSERT_TRUE(stalled.player()->isOpeningStream());
        // There is no stream to start yet. The wish to play is remembered and carried out when the
        // stream arrives, and isPlaying reports the wish in the meantime.
        stalled.play();
        EXPECT_TRUE(stalled.isPlaying()) << "playing as far as the user is concerned";
        EXPECT_EQ(stalling.null.openStreamCount(), 0u);

        stalling.answer();
        // Running the queue lets the player take over the stream that was opened on the other
        // thread.
        ASSERT_TRUE(queue.runUntil([&] { return !stalled.player()->isOpeningStream(); }));
        EXPECT_EQ(stalling.null.runningStreamCount(), 1u) << "the stream came and was started";
        ASSERT_TRUE(decoded(stalled, 4'800));
        EXPECT_EQ(frameOf(renderLeft(stalling.null, 1)[0]), 0) << "from the start";
        EXPECT_TRUE(stalled.isPlaying());
    }
    // The engine is gone, but an opening thread may still be using the stalling device, which
    // lives until the end of the test. Once the count is zero, askedOn can also be read without
    // the mutex.
    EXPECT_TRUE(queue.runUntil([] { return PreviewFilePlayer::openingThreadCount() == 0; }));
    ASSERT_GE(stalling.asked(), 1u);
    for (const auto id : stalling.askedOn) {
        EXPECT_NE(id, std::this_thread::get_id()) << "the device was never asked on the main thread";
    }
}

TEST_F(PreviewEngine, aStreamThatComesAfterAPauseOrAfterThePlayerWentStaysSilent) {
    const auto file = ramp(2);
    ManualMainQueue queue;
    StallingDevice stalling;
    DevicePreviewEngine stalled(stalling, {}, &queue);
    stalled.load(file);
    stalled.play();
    stalled.pause();
    EXPECT_FALSE(stalled.isPlaying());
    // Now two opens wait. The first belongs to a player that has been replaced, the second to one
    // that was never asked to play, so neither may start a stream after the answer.
    stalled.load(file); // the first player goes while its open still waits
    stalling.answer();
    ASSERT_TRUE(queue.runUntil([&] { return !stalled.player()->isOpeningStream(); }));
    EXPECT_EQ(stalling.null.runningStreamCount(), 0u) << "nothing plays that was not asked to";
    // The first player's stream is closed by its opening thread.
    EXPECT_TRUE(queue.runUntil([] { return PreviewFilePlayer::openingThreadCount() == 0; }));
    EXPECT_EQ(stalling.null.openStreamCount(), 1u);
    // The stream that came late is kept, and playing starts it without opening another.
    stalled.play();
    EXPECT_TRUE(stalled.isPlaying());
    EXPECT_EQ(stalling.null.runningStreamCount(), 1u);
}

TEST_F(PreviewEngine, aWorkingSoundServerIsReadyAtOnceWithTheMainQueueToo) {
    ManualMainQueue queue;
    DevicePreviewEngine quick(device, {}, &queue);
    quick.load(ramp(1));
    EXPECT_FALSE(quick.player()->isOpeningStream()) << "the open came within the player's short wait";
    EXPECT_EQ(device.openStreamCount(), 1u);
    quick.play();
    EXPECT_EQ(device.runningStreamCount(), 1u);
    EXPECT_TRUE(queue.runUntil([] { return PreviewFilePlayer::openingThreadCount() == 0; }));
}

TEST(PreviewEngineRealtime, theRenderCallbackNeitherAllocatesNorLocks) {
    ScratchFolder scratch;
    const auto file = scratch / "tone.wav";
    ASSERT_TRUE(
        writeSound(file, sine(2, 96'000, 44'100, 440, 0.5f), 44'100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    CapturingDevice device;
    DevicePreviewEngine engine(device);
    engine.load(file);
    ASSERT_TRUE(decoded(engine, 24'000));
    engine.play();
    engine.setCurrentTime(0.5); // the callback also drops what the ring held before
    // The buffers are allocated before the first guard exists, so the test's own memory is not
    // counted against the callback.
    std::vector<float> left(512);
    std::vector<float> right(512);
    float* channels[2] = {left.data(), right.data()};
    ASSERT_TRUE(device.lastSource);
    std::size_t allocations = 0;
    std::size_t locks = 0;
    // About 80,500 frames at 48 kHz are left after the seek to 0.5 s, and 200 blocks ask for
    // 102,400. So blocks that find no more sound are held to the same rule as the others.
    for (int block = 0; block < 200; ++block) {
        bool silence = false;
        test_realtime::RealtimeGuard guard;
        EXPECT_EQ(device.lastSource->render(channels, 512, silence), 0);
        allocations += guard.allocations();
        locks += guard.locks();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
}

// The real device path: a preview heard in the test daemon's null sink.
TEST(PreviewEngineSink, aToneLoadedIntoTheEngineIsHeardInTheSink) {
    // Without the sink the test is skipped, unless the run has promised a sound server; then its
    // absence is a failure, so a broken setup cannot pass as a skip.
    const auto sink = test_audio::testSink();
    if (!sink) {
        ASSERT_FALSE(test_audio::soundServerRequired())
            << "this run promised a sound server, and the test sink is missing";
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    ScratchFolder scratch;
    const auto file = scratch / "tone.wav";
    // 44.1 kHz, so the way through the resampler is heard as well.
    ASSERT_TRUE(
        writeSound(file, sine(2, 3 * 44'100, 44'100, 1'319, 0.6f), 44'100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    DevicePreviewEngine engine(systemAudioDevice());
    engine.load(file);
    // Playback is started from within the recording. The tone lasts 3 s and the recording 1.2 s,
    // so the engine must still be playing afterwards.
    const auto recorded = test_audio::recordMonitor(*sink, 1.2, [&] { engine.play(); });
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_GT(engine.currentTime(), 0.2);
    engine.stop();
    ASSERT_GT(recorded.size(), 24'000u);
    const auto loud = test_audio::toneStretch(recorded, 1'319);
    EXPECT_GT(test_audio::toneLevel(loud, 1'319), 0.3) << "the tone is in the sink's monitor";
    // Little but the tone: a loaded machine's dropouts leave a little energy at every pitch (up to about
    // 0.06 measured), far below the tone's own level.
    EXPECT_LT(test_audio::toneLevel(loud, 877), 0.12);
}


// As the library plays a sound: loaded, placed at its start, then played; the time runs, and the end
// leaves the engine stopped at the duration.
TEST(PreviewEngineSink, aSoundPlacedAtItsStartBeforePlayingRunsToItsEnd) {
    const auto sink = test_audio::testSink();
    if (!sink) {
        ASSERT_FALSE(test_audio::soundServerRequired())
            << "this run promised a sound server, and the test sink is missing";
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    ScratchFolder scratch;
    const auto file = scratch / "short.wav";
    ASSERT_TRUE(writeSound(file, sine(2, 44'100 / 2, 44'100, 523, 0.4f), 44'100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    DevicePreviewEngine engine(systemAudioDevice());
    engine.load(file);
    engine.setCurrentTime(0);
    engine.play();
    const auto start = std::chrono::steady_clock::now();
    // Nothing is rendered by hand here: the sound server pulls the blocks, and the loop only
    // watches. The half second of sound has 3 s to finish, after which the test fails instead of
    // hanging.
    while (engine.isPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_NEAR(engine.currentTime(), 0.5, 0.01);
}

} // namespace
} // namespace zav
