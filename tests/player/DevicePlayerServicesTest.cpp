/*
 * Checks the render token and the services object that makes engines, renders edits and watches
 * the default output. The token tests either build the hashed text by hand or compare the tokens
 * before and after a single change. The service tests run on a null audio device and a main queue
 * that the test drives itself, so a callback arrives when the test runs the queue.
 */
#include "player/DevicePlayerServices.h"
#include "PlayerTestSupport.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/UserDefaults.h"
#include "player/DeviceOutputObserver.h"
#include "player/FXRenderToken.h"
#include "player/OutputDevices.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace zav {
namespace {

using player_test::ScratchFolder;
using player_test::setModificationTime;
using namespace test_sounds;

// The token is the SHA-256 of a plain text, so the test spells that text out and hashes it itself.
// The file holds 48,044 letters and no sound: path, size and modification time are enough, and the
// audio need not be readable.
TEST(RenderToken, thePreImageNamesPathAttributesSettingsAndRegion) {
    ScratchFolder scratch;
    const auto file = scratch / "hit.wav";
    writeBytes(file, std::string(48'044, 'x'));
    setModificationTime(file, 1'738'326'896); // 2025-01-31 12:34:56 UTC
    const std::string json =
        R"({"channels":"none","fade":false,"fadeMs":10.0,"normalize":false,"peakDb":-1.0,"pitch":0.0,"reverse":false})";
    EXPECT_EQ(fxSettingsTokenJSON(NativeFXSettings{}), json);
    // The parts follow one another without separators, and one changed character gives a different
    // hash.
    const std::string expected = "native-fx-v2:" + file.string() + "Optional(48044)" +
                                 "Optional(2025-01-31 12:34:56 +0000)" + json +
                                 "Optional(ClosedRange(0.5...1.25))";
    EXPECT_EQ(fxRenderToken(file, {}, SoundRegion{0.5, 1.25}), hexEncodeDigest(sha256(expected)));
    // A file that does not exist gives nil for both size and time and still yields a token instead
    // of an exception. The last nil is the region that was not given.
    const std::string missing = "native-fx-v2:/no/such.wavnilnil" + json + "nil";
    EXPECT_EQ(fxRenderToken("/no/such.wav", {}, std::nullopt), hexEncodeDigest(sha256(missing)));
}

TEST(RenderToken, changesWithTheFileTheWrittenSettingsAndTheRegionOnly) {
    ScratchFolder scratch;
    const auto file = scratch / "hit.wav";
    writeBytes(file, "abc");
    setModificationTime(file, 1'700'000'000);
    const NativeFXSettings plain;
    const std::string base = fxRenderToken(file, plain, std::nullopt);
    EXPECT_EQ(base.size(), 64u);
    EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(fxRenderToken(file, plain, std::nullopt), base);

    // The mix is written along with a room, the echo values along with echo switched on, and a
    // lowCut of -5 is left out. No such condition is met here, so the text equals that of the
    // default settings.
    NativeFXSettings unwritten;
    unwritten.roomMix = 50;
    unwritten.echoTime = 0.5;
    unwritten.echoFeedback = 80;
    unwritten.lowCut = -5;
    EXPECT_EQ(fxRenderToken(file, unwritten, std::nullopt), base) << "fields that are not written";
    NativeFXSettings fadeLength;
    fadeLength.fadeMs = 40;
    EXPECT_NE(fxRenderToken(file, fadeLength, std::nullopt), base) << "fadeMs is always written";
    NativeFXSettings gain;
    gain.gainDb = -3;
    EXPECT_NE(fxRenderToken(file, gain, std::nullopt), base);
    EXPECT_NE(fxRenderToken(file, plain, SoundRegion{0, 0.0001}), base) << "a region, even the whole sound";

    setModificationTime(file, 1'700'000'001);
    const std::string touched = fxRenderToken(file, plain, std::nullopt);
    EXPECT_NE(touched, base);
    // Writing the file again moves its modification time, so the time is put back to the same
    // second. That leaves the size, 3 bytes against 4, as the one difference.
    writeBytes(file, "abcd");
    setModificationTime(file, 1'700'000'001);
    EXPECT_NE(fxRenderToken(file, plain, std::nullopt), touched) << "another size";

    NativeFXSettings broken;
    broken.speed = std::nan("");
    EXPECT_EQ(fxSettingsTokenJSON(broken), "") << "no JSON for a number JSON cannot hold";
    EXPECT_EQ(fxRenderToken(file, broken, std::nullopt).size(), 64u) << "and still a token";
}

// The keys come in alphabetical order, not in the order the fields were set. Echo brings
// echoFeedback and echoTime with it at their defaults, 35 and 0.25.
TEST(RenderToken, optionalKeysAppearUnderTheirConditions) {
    NativeFXSettings s;
    s.gainDb = 2;
    s.speed = 1.5;
    s.lowCut = 80;
    s.highCut = 9'000;
    s.room = "hall";
    s.roomMix = 40;
    s.echo = true;
    EXPECT_EQ(
        fxSettingsTokenJSON(s),
        R"({"channels":"none","echo":true,"echoFeedback":35.0,"echoTime":0.25,"fade":false,"fadeMs":10.0,)"
        R"("gainDb":2.0,"highCut":9000.0,"lowCut":80.0,"normalize":false,"peakDb":-1.0,"pitch":0.0,)"
        R"("reverse":false,"room":"hall","roomMix":40.0,"speed":1.5})");
}

class Services : public ::testing::Test {
protected:
    ScratchFolder scratch;
    ManualMainQueue queue;
    NullAudioDevice device;
    UserDefaults defaults{scratch / "defaults.json"};
};

TEST_F(Services, enginesPlayOnTheDeviceLayerAndEditsRenderOffline) {
    auto services = makeDevicePlayerServices(queue, device);
    const auto file = scratch / "tone.wav";
    ASSERT_TRUE(
        writeSound(file, sine(2, 48'000, 48'000, 700, 0.5f), 48'000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    auto engine = services->makePreviewEngine();
    engine->load(file);
    engine->play();
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(device.runningStreamCount(), 1u);
    // Twelve semitones up doubles the speed, so the 48,000 frames written above come out as 24,000
    // at the same rate and channel count.
    NativeFXSettings higher;
    higher.pitch = 12;
    services->renderFXEdit(file, higher, std::nullopt, scratch / "offline.wav", {});
    EXPECT_EQ(openAudioFile(scratch / "offline.wav")->format(), (AudioFileFormat{48'000, 2, 24'000}))
        << "the offline renderer by default";
    EXPECT_EQ(services->fxRenderToken(file, {}, std::nullopt), fxRenderToken(file, {}, std::nullopt));

    std::vector<std::filesystem::path> rendered;
    // A renderer handed to the factory takes the place of the offline one. This one notes the
    // paths it is given and writes no file.
    auto rendering = makeDevicePlayerServices(queue, device,
                                              [&](const std::filesystem::path& source,
                                                  const NativeFXSettings&, const std::optional<SoundRegion>&,
                                                  const std::filesystem::path& destination, std::stop_token) {
                                                  rendered = {source, destination};
                                              });
    rendering->renderFXEdit(file, {}, std::nullopt, scratch / "out.wav", {});
    EXPECT_EQ(rendered, (std::vector<std::filesystem::path>{file, scratch / "out.wav"}));
}

// A device that tells no changes is read by the clock.
TEST_F(Services, theObserverHearsTheDefaultOutputMoveAndGoAway) {
    AudioDeviceInfo second;
    second.id = 5;
    second.name = "Headphones";
    second.outputChannels = 2;
    second.preferredSampleRate = 48'000;
    second.sampleRates = {48'000};
    auto list = device.devices();
    list.push_back(second);
    device.setDevices(list);
    auto services = makeDevicePlayerServices(queue, device);
    int calls = 0;
    auto observer = services->observeDefaultOutput([&](OutputChange change) {
        EXPECT_EQ(change, OutputChange::defaultOutput);
        ++calls;
    });
    const auto* watching = dynamic_cast<DeviceOutputObserver*>(observer.get());
    ASSERT_NE(watching, nullptr);
    // The first reading must be compared before the switch below. Otherwise Headphones could
    // itself become the starting point, and no change would be told.
    ASSERT_TRUE(queue.runUntil([&] { return watching->readingsCompared() == 1; }));
    OutputDevices::DeviceBackend backend(device);
    OutputDevices::switchTo(backend, "Headphones");
    queue.advance(2.0);
    ASSERT_TRUE(queue.runUntil([&] { return calls == 1; }));
    list.pop_back();
    device.setDevices(list);
    queue.advance(2.0);
    ASSERT_TRUE(queue.runUntil([&] { return calls == 2; })) << "back on the desktop's default";
    // Emptying the device list would be one more change to tell. The short real sleep gives a
    // thread still at work the time to post it, and runPending would deliver it, so a count that
    // stays at 2 shows that stop holds.
    observer->stop();
    device.setDevices({});
    queue.advance(4.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.runPending();
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace zav
