/*
 * Builds small WAV files in memory, decodes or plays them with DeviceAudioOutput and compares
 * exact sample values. Sounds go to a NullAudioDevice, whose renderOutputs hands back the mixed
 * blocks, so no sound hardware is involved. The fixture tests each get a fresh device and output,
 * and they follow a sound from play through rendering to its end, its stop or its refusal. A
 * refused sound shows as a null playback, and a returned playback must be kept for as long as its
 * sound is to be heard.
 */
#include "../ScopedVariable.h"

#include "platform/DeviceAudioOutput.h"
#include "platform/Failure.h"
#include "platform/NullAudioDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zav {
namespace {

// Appends the lowest bytes of the value, least significant first, the order WAV numbers use:
// 48'000 in four bytes becomes 80 BB 00 00.
void put(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Leaves out the terminating zero, since the next header field must follow the tag directly.
void putText(std::vector<std::uint8_t>& bytes, const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// A 16-bit PCM WAV file of the given interleaved samples.
std::vector<std::uint8_t> wav16(const std::vector<std::int16_t>& samples, std::uint16_t channels = 1,
                                std::uint32_t rate = 48'000) {
    std::vector<std::uint8_t> bytes;
    putText(bytes, "RIFF");
    // This size counts what follows it: 36 more header bytes and two per sample, so three samples
    // give 42.
    put(bytes, 36 + 2 * static_cast<std::uint32_t>(samples.size()), 4);
    putText(bytes, "WAVEfmt ");
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, channels, 2);
    put(bytes, rate, 4);
    // A frame is two bytes per channel: 44'100 Hz stereo gives 176'400 bytes a second and 4 bytes
    // a frame.
    put(bytes, rate * channels * 2, 4);
    put(bytes, channels * 2, 2);
    put(bytes, 16, 2);
    putText(bytes, "data");
    put(bytes, 2 * static_cast<std::uint32_t>(samples.size()), 4);
    for (const std::int16_t sample : samples) {
        // The cast keeps the bit pattern of negative samples: -16'384 becomes 0xC000, stored as 00
        // C0.
        put(bytes, static_cast<std::uint16_t>(sample), 2);
    }
    return bytes;
}

TEST(DeviceAudioOutputDecoding, readsSixteenBitMonoAndStereoAndRefusesTheRest) {
    // Samples are divided by 32'768, so 16'384 becomes 0.5, and a mono sound is given to both
    // sides.
    const auto mono = DeviceAudioOutput::decodeWav(wav16({16'384, -16'384, 0}));
    ASSERT_TRUE(mono.has_value());
    EXPECT_EQ(mono->sampleRate, 48'000u);
    EXPECT_EQ(mono->left, (std::vector<float>{0.5f, -0.5f, 0.0f}));
    EXPECT_EQ(mono->right, mono->left);

    // Two interleaved samples make one stereo frame, the first for the left and the second for the
    // right.
    const auto stereo = DeviceAudioOutput::decodeWav(wav16({16'384, -8'192}, 2, 44'100));
    ASSERT_TRUE(stereo.has_value());
    EXPECT_EQ(stereo->left, std::vector<float>{0.5f});
    EXPECT_EQ(stereo->right, std::vector<float>{-0.25f});

    auto truncated = wav16({1, 2, 3, 4});
    // The header still announces eight data bytes but five are left: two whole samples and an odd
    // byte that is dropped.
    truncated.resize(truncated.size() - 3);
    ASSERT_TRUE(DeviceAudioOutput::decodeWav(truncated).has_value());
    EXPECT_EQ(DeviceAudioOutput::decodeWav(truncated)->left.size(), 2u) << "only whole frames that are there";

    auto eightBit = wav16({1, 2});
    // Offset 34 is the low byte of the bits per sample.
    eightBit[34] = 8;
    EXPECT_FALSE(DeviceAudioOutput::decodeWav(eightBit).has_value());
    EXPECT_FALSE(DeviceAudioOutput::decodeWav({'R', 'I', 'F', 'F'}).has_value());
    EXPECT_FALSE(DeviceAudioOutput::decodeWav(wav16({1}, 6)).has_value()) << "six channels";
    auto hugeChunk = wav16({1, 2});
    // Offsets 16 to 19 hold the length of the format block, which now reads 0x7FFFFFFF in a file
    // of 48 bytes.
    hugeChunk[16] = 0xff;
    hugeChunk[17] = 0xff;
    hugeChunk[18] = 0xff;
    hugeChunk[19] = 0x7f;
    EXPECT_FALSE(DeviceAudioOutput::decodeWav(hugeChunk).has_value()) << "a format block past the end";
}

class DeviceOutput : public ::testing::Test {
protected:
    // Declared before the output, so it is built first and destroyed last.
    NullAudioDevice device;
    DeviceAudioOutput output{device};
};

TEST_F(DeviceOutput, aSoundPlaysAtItsVolumeOnBothChannelsAndEnds) {
    auto playback = output.play(wav16({16'384, 8'192, -16'384}), 0.5f);
    ASSERT_NE(playback, nullptr);
    // Five frames are asked of a three-frame sound, so the last two are zeros. The first is 16'384
    // / 32'768 * 0.5 = 0.25.
    const auto blocks = device.renderOutputs(5);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].channels[0], (std::vector<float>{0.25f, 0.125f, -0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(blocks[0].channels[1], blocks[0].channels[0]);
    EXPECT_FALSE(blocks[0].silence);
    EXPECT_TRUE(device.renderOutputs(4)[0].silence);
    // This playback is dropped at once, yet its sound still counts. A count of two would mean that
    // the first sound kept its place after ending.
    output.play(wav16({1}), 1.0f);
    EXPECT_EQ(output.activeSoundCount(), 1u) << "the ended sound was reclaimed";
}

TEST_F(DeviceOutput, stoppingOrDroppingThePlaybackSilencesIt) {
    // A thousand samples outlast the few frames rendered here, so silence can only come from the
    // stop.
    auto playback = output.play(wav16(std::vector<std::int16_t>(1'000, 10'000)), 1.0f);
    ASSERT_NE(playback, nullptr);
    EXPECT_FALSE(device.renderOutputs(8)[0].silence);
    playback->stop();
    EXPECT_TRUE(device.renderOutputs(8)[0].silence);

    auto second = output.play(wav16(std::vector<std::int16_t>(1'000, 10'000)), 1.0f);
    second.reset();
    EXPECT_TRUE(device.renderOutputs(8)[0].silence);
}

TEST_F(DeviceOutput, eightSoundsMixAndANinthIsRefused) {
    // Holds the playbacks, because dropping one would silence its sound and lower the sum below.
    std::vector<std::unique_ptr<AudioPlayback>> playing;
    for (int i = 0; i < 8; ++i) {
        playing.push_back(output.play(wav16(std::vector<std::int16_t>(100, 1'024)), 1.0f));
        ASSERT_NE(playing.back(), nullptr) << i;
    }
    EXPECT_EQ(output.play(wav16({1}), 1.0f), nullptr);
    EXPECT_FLOAT_EQ(device.renderOutputs(1)[0].channels[0][0], 8 * 1'024 / 32'768.0f);
}

TEST_F(DeviceOutput, aPlaybackMayOutliveItsOutput) {
    std::unique_ptr<AudioPlayback> playback;
    {
        DeviceAudioOutput shortLived(device);
        playback = shortLived.play(wav16({1, 2, 3}), 1.0f);
        ASSERT_NE(playback, nullptr);
    }
    // Zero also shows that the fixture's own output, which has played nothing, holds no stream
    // open.
    EXPECT_EQ(device.openStreamCount(), 0u);
    playback->stop();
}

TEST_F(DeviceOutput, withoutADeviceEverySoundIsRefusedAndAnEmptySoundIsSilent) {
    device.setDevices({});
    EXPECT_EQ(output.play(wav16({100, 200}), 1.0f), nullptr);
    EXPECT_EQ(output.play(wav16({100, 200}), 1.0f), nullptr);
    EXPECT_EQ(output.activeSoundCount(), 0u);
    // A WAV file without samples gets a playback even with no device, while three bytes that are
    // no WAV file do not.
    EXPECT_NE(output.play(wav16({}), 1.0f), nullptr) << "an empty click is silence, not a failure";
    EXPECT_EQ(output.play({1, 2, 3}, 1.0f), nullptr);
}

TEST_F(DeviceOutput, withoutADeviceTheLogSaysWhyOnce) {
    device.setDevices({});
    ScopedVariable loud("ZAV_LOG_STDERR", "1");
    ::testing::internal::CaptureStderr();
    output.play(wav16({100}), 1.0f);
    output.play(wav16({100}), 1.0f);
    output.play(wav16({100}), 1.0f);
    // The whole captured text is compared, so three refused sounds must leave exactly one line.
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged, std::string("[com.zavlib.mac:diagnostics] Interface sounds stay silent: ") +
                          kNoOutputDeviceMessage + "\n");
}

TEST_F(DeviceOutput, aDeviceThatWentAwayIsOpenedAgainForTheNextSound) {
    // One second of sound, so it is still unfinished when the device goes away.
    auto first = output.play(wav16(std::vector<std::int16_t>(48'000, 1'000)), 1.0f);
    ASSERT_NE(first, nullptr);
    device.disconnect();
    EXPECT_EQ(output.play(wav16({1'000}), 1.0f), nullptr);
    EXPECT_EQ(output.activeSoundCount(), 0u) << "sounds of the lost stream are reclaimed";
    device.reconnect();
    auto again = output.play(wav16({16'384}), 1.0f);
    ASSERT_NE(again, nullptr);
    // A remainder of the first sound would add about 0.03 to the expected 0.5.
    EXPECT_FLOAT_EQ(device.renderOutputs(1)[0].channels[0][0], 0.5f);
}

TEST_F(DeviceOutput, aRefusedSampleRateIsAFailureNotACrash) {
    device.refuseSampleRate(48'000);
    EXPECT_EQ(output.play(wav16({1'000}), 1.0f), nullptr);
    // The untouched format asks for 48'000 Hz, as the message shows. The device throws where the
    // output answers with null.
    AudioStreamFormat format;
    try {
        device.openOutput(format, nullptr);
        FAIL() << "the refused rate opened";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "The audio device \"Null Output\" cannot play sound at 48000 Hz.");
    }
}

} // namespace
} // namespace zav
