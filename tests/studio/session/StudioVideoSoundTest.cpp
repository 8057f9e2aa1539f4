#include "TemporaryFolder.h"
#include "TestClips.h"

#include "platform/ManualMainQueue.h"
#include "platform/NullAudioDevice.h"
#include "studio/session/StudioVideoSound.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zav {
namespace {

namespace fs = std::filesystem;

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float s : samples) {
        sum += double(s) * s;
    }
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// A 2 s movie whose sound is a 440 Hz tone at 44.1 kHz on the left and silence on the right.
fs::path movieWithTone(const fs::path& folder) {
    const fs::path file = folder / "Tone.mp4";
    EXPECT_TRUE(testing::makeClip(file, {"-f", "lavfi", "-i", "testsrc=s=160x90:r=25:d=2", "-f", "lavfi", "-i",
                                         "sine=f=440:r=44100:d=2", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono",
                                         "-filter_complex", "[1:a][2:a]join=inputs=2:channel_layout=stereo[a]",
                                         "-map", "0:v", "-map", "[a]", "-t", "2", "-c:v", "mpeg4", "-c:a", "aac"}));
    return file;
}

TEST(StudioVideoSound, aMoviesSoundDecodesTo48kHzStereoAndASilentMovieHasNone) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder{"studio-video-sound"};
    const fs::path tone = movieWithTone(folder.path());
    const StudioVideoSoundSamples sound = decodeStudioVideoSound(tone, 600);
    EXPECT_NEAR(sound.duration(), 2.0, 0.06);
    EXPECT_GT(rms(sound.left), 0.05) << "the tone (lavfi sine at 1/8), on its side";
    EXPECT_LT(rms(sound.right), 0.01);
    // Held to what was asked for.
    EXPECT_NEAR(decodeStudioVideoSound(tone, 0.5).duration(), 0.5, 0.001);

    const fs::path silent = folder.path() / "Silent.mp4";
    ASSERT_TRUE(testing::makeVideoClip(silent, "testsrc=s=160x90:r=25:d=1"));
    EXPECT_EQ(decodeStudioVideoSound(silent, 600).duration(), 0);
    EXPECT_EQ(decodeStudioVideoSound(folder.path() / "missing.mp4", 600).duration(), 0);
}

TEST(StudioVideoSound, itSoundsOnlyWhilePlayingAndHeardAndFollowsThePicture) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder{"studio-video-sound"};
    const fs::path tone = movieWithTone(folder.path());
    ManualMainQueue queue;
    ManualMainQueue background;
    NullAudioDevice device;
    StudioVideoSound sound(queue, background, device);
    sound.load(tone);
    // Muted at first: playing the picture makes no sound, and nothing is decoded for a sound never heard.
    EXPECT_TRUE(sound.muted());
    EXPECT_EQ(background.runPending(), 0u);
    sound.play(0.25);
    EXPECT_FALSE(sound.sounding());
    // Heard: decoded in the background, then the next step of the picture starts it there.
    sound.setMuted(false);
    EXPECT_FALSE(sound.ready());
    sound.sync(0.28);
    EXPECT_FALSE(sound.sounding()) << "nothing to play while it decodes";
    background.runPending();
    queue.runPending();
    ASSERT_TRUE(sound.ready());
    sound.sync(0.3);
    ASSERT_TRUE(sound.sounding());
    EXPECT_NEAR(*sound.position(), 0.3, 1e-9);
    // In step within 0.12 s it is left alone; further off it is put back.
    queue.advance(0.5);
    sound.sync(0.9);
    EXPECT_NEAR(*sound.position(), 0.8, 1e-9);
    sound.sync(1.0);
    EXPECT_NEAR(*sound.position(), 1.0, 1e-9);
    // Before the video's first frame and after its sound nothing sounds.
    sound.sync(-0.5);
    EXPECT_FALSE(sound.sounding());
    sound.sync(0.1);
    EXPECT_TRUE(sound.sounding());
    sound.sync(2.5);
    EXPECT_FALSE(sound.sounding());
    // The picture stops: so does the sound, and it stays silent until the picture plays again.
    sound.play(0.5);
    EXPECT_TRUE(sound.sounding());
    sound.pause();
    EXPECT_FALSE(sound.sounding());
    sound.sync(0.6);
    EXPECT_FALSE(sound.sounding());
    sound.play(0.5);
    sound.setMuted(true);
    EXPECT_FALSE(sound.sounding());

    // A new file drops the old sound at once, and a decoding overtaken by another load is never applied.
    sound.setMuted(false);
    sound.load(tone);
    EXPECT_FALSE(sound.ready());
    sound.load(std::nullopt);
    background.runPending();
    queue.runPending();
    EXPECT_FALSE(sound.ready());
    // Heard again, the same file decodes once more.
    sound.load(tone);
    background.runPending();
    queue.runPending();
    EXPECT_TRUE(sound.ready());
}

} // namespace
} // namespace zav
