/*
 * Feeds dropped files to a recording session and checks which become layers, at what offset, and
 * which notices follow. Each session case builds a FilesHarness, opens a sound with a known number
 * of layers, writes real or broken files into the harness folder and passes their paths to
 * addFiles. The queue has to be drained before the mix, the commits or the activity log are read.
 * Sounds, movies and unreadable files can arrive in one list, and the cases pin down how they are
 * told apart. The last case checks the extension lookup directly.
 */
#include "StudioSessionTestSupport.h"

#include "TestSounds.h"
#include "composition/model/StudioLimits.h"
#include "composition/store/StudioFolders.h"
#include "platform/FileTypes.h"

#include <gtest/gtest.h>

#include <sndfile.h>

namespace zav {
namespace {

using namespace studio_session_test;
using Notices = std::vector<std::pair<std::string, bool>>;

struct FilesHarness : SessionHarness {
    // A sound of `count` layers, or of none.
    void open(std::size_t count) {
        session.openMix(soundOfLayers(count), false);
        drain();
        // Dropped after the drain, so a later count of commits holds only the steps made by adding
        // files.
        session.commits.clear();
    }
    std::filesystem::path wav(const std::string& name, double seconds = 0.5) {
        const auto file = folder.path() / name;
        // Seconds become whole frames, the fraction cut off: 0.5 s is 22050 frames and 0.05 s is
        // 2205.
        const auto frames = static_cast<std::int64_t>(seconds * 44100);
        EXPECT_TRUE(test_sounds::writeSound(file, test_sounds::sine(2, frames, 44100, 330, 0.4f), 44100,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        return file;
    }
    std::filesystem::path bytes(const std::string& name, std::string_view content) {
        const auto file = folder.path() / name;
        test_sounds::writeBytes(file, content);
        return file;
    }
    void add(std::vector<std::filesystem::path> files, double time) {
        session.addFiles(std::move(files), time);
        drain();
    }
    std::vector<double> offsets() const {
        std::vector<double> result;
        for (const auto& layer : session.mix().layers) {
            result.push_back(layer.offset);
        }
        return result;
    }
};

TEST(StudioSessionAddFiles, threeFilesOnAnEmptySoundStartAtZeroThenAtTheDropTime) {
    FilesHarness h;
    h.open(0);
    h.add({h.wav("one.wav"), h.wav("two.wav", 1.0), h.wav("three.wav")}, 2.0);

    // The first file meets a sound without layers and goes to 0 although 2.0 was asked. The two
    // after it no longer do, so they take the drop time.
    EXPECT_EQ(h.offsets(), (std::vector<double>{0, 2.0, 2.0}));
    const StudioMix& mix = h.session.mix();
    EXPECT_EQ(mix.layers[1].sound.name, "two");
    EXPECT_EQ(mix.layers[1].sound.kind, "recording");
    EXPECT_NEAR(mix.layers[1].sound.length, 1.0, 1e-9);
    EXPECT_EQ(mix.layers[1].level, 0.85);
    ASSERT_TRUE(mix.layers[1].sourcePath);
    const std::filesystem::path copy = *mix.layers[1].sourcePath;
    // The layer must refer to a file in the recordings folder, not to the path that was dropped.
    EXPECT_EQ(copy.parent_path(), studioRecordingsFolder());
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(h.session.document().sources.at(mix.layers[1].id).sampleRate, 44100);
    EXPECT_EQ(h.session.commits.size(), 3u) << "one undo step a file";
    EXPECT_EQ(h.session.document().selected, 2u);
    EXPECT_TRUE(postedNotices(h.activity).empty());
}

TEST(StudioSessionAddFiles, theDropTimeIsRoundedToHundredths) {
    FilesHarness h;
    h.open(1);
    // 1.235 is the halfway case and goes up. All three adds go to the same sound, so the newest
    // layer is read with back().
    for (const auto& [time, expected] : std::vector<std::pair<double, double>>{{1.234, 1.23}, {1.235, 1.24}, {0.004, 0}}) {
        h.add({h.wav("a.wav")}, time);
        EXPECT_DOUBLE_EQ(h.session.mix().layers.back().offset, expected) << time;
    }
}

TEST(StudioSessionAddFiles, nearTheCapOnlyTheFirstFilesThatFitAreAdded) {
    FilesHarness h;
    // 250 layers leave six places under the cap of 256, so f0 to f5 go in and f6 and f7 are left
    // out.
    h.open(250);
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(h.wav("f" + std::to_string(i) + ".wav", 0.1));
    }
    h.add(files, 1.0);
    ASSERT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
    EXPECT_EQ(h.session.mix().layers.back().sound.name, "f5");
    EXPECT_EQ(postedNotices(h.activity),
              (Notices{{"Added the first 6: a Studio sound holds up to 256 layers.", false}}));

    // Remembering the log's length lets the second check see only notices posted from here on.
    const std::size_t from = h.activity.log().size();
    h.add({files[0]}, 1.0);
    EXPECT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
    EXPECT_EQ(postedNotices(h.activity, from),
              (Notices{{"A Studio sound holds up to 256 layers. Remove one to add another.", false}}));
}

TEST(StudioSessionAddFiles, threeHundredFilesOnAnEmptySoundFillItToTheCap) {
    FilesHarness h;
    h.open(0);
    const auto one = h.wav("one.wav", 0.05);
    // The same path 300 times gives a layer each time until the cap: repeated sounds are not
    // merged, unlike repeated movies.
    h.add(std::vector<std::filesystem::path>(300, one), 1.0);
    EXPECT_EQ(h.session.mix().layers.size(), kStudioMaxLayers);
    EXPECT_EQ(postedNotices(h.activity),
              (Notices{{"Added the first 256: a Studio sound holds up to 256 layers.", false}}));
}

TEST(StudioSessionAddFiles, filesThatDoNotReadAreCountedInOneNoticeAndTheRestAdded) {
    FilesHarness h;
    h.open(1);
    // The unreadable file sits in the middle to show that it does not stop the one after it: 1
    // layer + 2 sounds = 3.
    h.add({h.wav("a.wav"), h.bytes("readme.txt", "plain words"), h.wav("b.wav")}, 0.5);
    EXPECT_EQ(h.session.mix().layers.size(), 3u);
    EXPECT_EQ(postedNotices(h.activity), (Notices{{"One file couldn't be read as sound.", false}}));

    // Empty, truncated, without channels, a folder, an unknown extension and a missing file.
    const auto truncated = h.wav("truncated.wav", 1.0);
    // 30 bytes is less than the 44 bytes of a plain PCM WAV header, so no samples are left.
    test_sounds::truncateTo(truncated, 30);
    // The name ends in .wav but it is a folder, so the extension alone must not let it through.
    const auto folder = h.folder.path() / "a folder.wav";
    std::filesystem::create_directories(folder);
    const std::size_t from = h.activity.log().size();
    h.add({h.bytes("empty.wav", ""), truncated, h.bytes("nochannels.wav", test_sounds::wavBytes(0, 44100, 0, 0)), folder,
           h.bytes("x.zzq", "zz"), h.folder.path() / "missing.wav"},
          0.5);
    EXPECT_EQ(h.session.mix().layers.size(), 3u);
    EXPECT_EQ(postedNotices(h.activity, from), (Notices{{"6 files couldn't be read as sound.", false}}));
}

TEST(StudioSessionAddFiles, anEmptyListAddsNothingAndSaysNothing) {
    FilesHarness h;
    h.open(1);
    h.add({}, 1.0);
    EXPECT_EQ(h.session.mix().layers.size(), 1u);
    EXPECT_TRUE(postedNotices(h.activity).empty());
    EXPECT_TRUE(h.session.importedVideos.empty());
}

TEST(StudioSessionAddFiles, aMovieBecomesTheReferenceVideoOnceAndTheSoundsBecomeLayers) {
    FilesHarness h;
    h.open(1);
    const auto movie = h.bytes("scene.MOV", "not decoded here");
    const auto other = h.bytes("second.mp4", "another");
    // The movies' bytes are no sound, yet no notice follows: the extension sends them to the video
    // import before any attempt to read them as layers. The repeated movie is imported once and
    // the order of first appearance is kept.
    h.add({movie, h.wav("a.wav"), movie, other, h.wav("b.wav")}, 0.5);
    EXPECT_EQ(h.session.importedVideos, (std::vector<std::filesystem::path>{movie, other}));
    EXPECT_EQ(h.session.mix().layers.size(), 3u);
    EXPECT_TRUE(postedNotices(h.activity).empty());
}

TEST(StudioSessionAddFiles, nothingIsAddedOnceTheSessionIsGone) {
    FilesHarness h;
    // Held by pointer so the session can be destroyed while its files are still queued.
    auto gone = std::make_unique<RecordingStudioSession>(h.services());
    gone->addFiles({h.wav("a.wav"), h.bytes("bad.wav", "not a sound")}, 0);
    // The reset has to come before the drain. Work finishing afterwards must neither touch the
    // dead session nor post the notice that bad.wav would otherwise cause.
    gone.reset();
    h.drain();
    EXPECT_TRUE(postedNotices(h.activity).empty());
}

TEST(FileTypes, extensionsAreKnownWithoutRegardToCase) {
    EXPECT_TRUE(fileTypeForPath("/a/b/Scene.MOV")->isMovie());
    EXPECT_TRUE(fileTypeForPath("clip.m4v")->isMovie());
    EXPECT_FALSE(fileTypeForPath("take.wav")->isMovie());
    EXPECT_EQ(fileTypeForPath("take.wav")->family, FileType::Family::audio);
    // An unknown or absent extension gives an empty result, which callers have to test before
    // using the type.
    EXPECT_FALSE(fileTypeForPath("noextension"));
    EXPECT_FALSE(fileTypeForPath("strange.zzq"));
    EXPECT_FALSE(fileTypeForPath(".mov")) << "a hidden file's name is no extension";
    EXPECT_FALSE(fileTypeForExtension(""));
}

} // namespace
} // namespace zav
