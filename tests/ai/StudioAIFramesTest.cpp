/*
 * Runs the frame helpers on small generated videos and real folders: pictures are read as JPEG
 * data at asked times, saved in one folder per sound id, removed by id and pruned by age. Tests
 * that touch the disk work in their own ScratchFolder and pass the root explicitly, which keeps
 * them off the shared frames folder. The colours of decoded pixels tell which frame was picked and
 * which way up it is.
 */
#include "ai/StudioAIFrames.h"
#include "helpers/ScratchFolder.h"
#include "helpers/TestVideos.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ScratchFolder;
using testing::decodeTestJpeg;
using testing::makeTestVideo;

// Has the form of a UUID, which saving and removing require before they use an id as a folder
// name.
const std::string kFrameSound = "0A1B2C3D-0000-4000-8000-00000000ABCD";

// Whether a colour is mostly `channel` (0 red, 1 green, 2 blue).
bool mostly(const std::vector<int>& colour, int channel) {
    // The other two channels may reach 90 and the wanted one must exceed 160. The wide gap
    // tolerates the colour shifts of lossy video and JPEG coding while still telling red from
    // blue.
    for (int c = 0; c < 3; ++c) {
        if (c != channel && colour[static_cast<std::size_t>(c)] > 90) {
            return false;
        }
    }
    return colour[static_cast<std::size_t>(channel)] > 160;
}

TEST(StudioAIFrames, theDetailSettingAndTheFileNames) {
    // Only the whole numbers 1, 4 and 10 are accepted. Any other number, a string, a missing key
    // or a state that is no object falls back to 4.
    const std::vector<std::pair<json, int>> details = {
        {json{{"native:studio-ai-frame-detail", 1}}, 1},    {json{{"native:studio-ai-frame-detail", 4}}, 4},
        {json{{"native:studio-ai-frame-detail", 10}}, 10},  {json{{"native:studio-ai-frame-detail", 2}}, 4},
        {json{{"native:studio-ai-frame-detail", 0}}, 4},    {json{{"native:studio-ai-frame-detail", "10"}}, 4},
        {json{{"native:studio-ai-frame-detail", 10.5}}, 4}, {json::object(), 4},
        {json::array(), 4}};
    for (const auto& [state, expected] : details) {
        EXPECT_EQ(studioAIFrameDetail(state), expected) << state.dump();
    }
    EXPECT_EQ(studioAIFrameFileName(0), "000000.000.jpg");
    EXPECT_EQ(studioAIFrameFileName(1.76), "000001.760.jpg");
    EXPECT_EQ(studioAIFrameFileName(12.5), "000012.500.jpg");
    // Names carry milliseconds, so both times round to 000001.000.jpg and share one file.
    EXPECT_EQ(studioAIFrameFileName(1.0004), studioAIFrameFileName(1.0001));
    EXPECT_EQ(studioAIFrameRoot().filename(), "zav-ai-frames");
}

TEST(StudioAIFrames, picturesAreTheNearestFramesOfTimesInsideTheVideoInTheOrderAsked) {
    ScratchFolder folder;
    const fs::path video = folder.path() / "red-then-blue.mp4";
    // 1 s red then 1 s blue at 10 frames a second.
    ASSERT_TRUE(makeTestVideo(video, "color=red:s=320x180:d=1:r=10[a];color=blue:s=320x180:d=1:r=10[b];[a][b]concat"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Of the eight times, -1, 2.001 and NaN are dropped as outside the video. 2.0 equals the
    // duration and stays, and the repeated 0 gives two pictures, which leaves five.
    const auto frames = readVideoFramesForAI(video, {-1, 0.94, 0.96, 2.0, 2.001, nan, 0, 0}, 2.0);
    ASSERT_EQ(frames.size(), 5u);
    const std::vector<double> times = {0.94, 0.96, 2.0, 0, 0};
    // Frames lie 0.1 s apart: 0.94 is nearest to the last red one at 0.9, while 0.96 is nearest to
    // the first blue one at 1.0. 2.0 gets the last frame, which is blue.
    const std::vector<int> colours = {0, 2, 2, 0, 0};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].time, times[i]) << "the time as it was asked for";
        const auto picture = decodeTestJpeg(frames[i].jpeg);
        // Ends the test before an undecodable picture is dereferenced below.
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 320) << "never enlarged";
        EXPECT_EQ(picture->height, 180);
        EXPECT_TRUE(mostly(picture->at(160, 90), colours[i]));
    }
}

TEST(StudioAIFrames, aPortraitRecordingComesOutUprightAndFitted) {
    ScratchFolder folder;
    const fs::path video = folder.path() / "portrait.mp4";
    // Stored 1920 × 1080 with a display matrix that turns it to 1080 × 1920: the stored left half (red)
    // is shown at the bottom, as ffmpeg's own upright playback shows it.
    ASSERT_TRUE(makeTestVideo(video, "color=red:s=960x1080:d=0.4:r=5[l];color=blue:s=960x1080:d=0.4:r=5[r];[l][r]hstack",
                              90));
    const auto frames = readVideoFramesForAI(video, {0.2}, 0.4);
    ASSERT_EQ(frames.size(), 1u);
    const auto picture = decodeTestJpeg(frames[0].jpeg);
    ASSERT_TRUE(picture);
    // The upright 1080 × 1920 picture is scaled so that its long side is 512: 1080 × 512 / 1920 =
    // 288.
    EXPECT_EQ(picture->width, 288);
    EXPECT_EQ(picture->height, 512);
    // Samples near the top and bottom edges. Blue above red proves the direction of the turn,
    // which the size alone would not: a turn the other way also gives 288 × 512.
    EXPECT_TRUE(mostly(picture->at(144, 20), 2));
    EXPECT_TRUE(mostly(picture->at(144, 490), 0));
}

TEST(StudioAIFrames, whatIsNoVideoGivesNoPictures) {
    ScratchFolder folder;
    writeFileAtomically(folder.path() / "text.mp4", "not a video at all");
    EXPECT_TRUE(readVideoFramesForAI(folder.path() / "text.mp4", {0}, 1).empty());
    EXPECT_TRUE(readVideoFramesForAI(folder.path() / "missing.mp4", {0}, 1).empty());
    const fs::path sound = folder.path() / "sound.m4a";
    // An audio-only file is a valid media file, so this reaches the case of no video stream rather
    // than a failed open.
    ASSERT_TRUE(testing::makeTestVideo(sound, "sine=frequency=440:duration=0.5", std::nullopt, "aac"));
    EXPECT_TRUE(readVideoFramesForAI(sound, {0}, 0.5).empty()) << "no video stream";
    // Frames past any picture's need (16,400 px on a side) are refused before decoding.
    const fs::path wide = folder.path() / "wide.mkv";
    // An if rather than an assertion: where this video cannot be made, the check is skipped and
    // the test still passes.
    if (makeTestVideo(wide, "color=gray:s=16400x16:d=0.1:r=10", std::nullopt, "ffv1")) {
        EXPECT_TRUE(readVideoFramesForAI(wide, {0}, 0.1).empty());
    }
}

TEST(StudioAIFrames, savingWritesOneFilePerNameAndTheLaterWins) {
    ScratchFolder folder;
    const fs::path root = folder.path() / "zav-ai-frames";
    // The first two times share a file name, so the batch of three leaves two files, and the later
    // entry's bytes stay.
    saveAIFrames({{1.0004, "first"}, {1.0001, "second"}, {2, "third"}}, kFrameSound, root);
    EXPECT_EQ(readFile(root / kFrameSound / "000001.000.jpg"), "second");
    EXPECT_EQ(readFile(root / kFrameSound / "000002.000.jpg"), "third");
    saveAIFrames({}, "9F1B2C3D-0000-4000-8000-00000000ABCD", root);
    EXPECT_TRUE(fs::is_directory(root / "9F1B2C3D-0000-4000-8000-00000000ABCD")) << "an empty batch makes the folder";

    removeAIFrameFolder(kFrameSound, root);
    EXPECT_FALSE(fs::exists(root / kFrameSound));
    removeAIFrameFolder(kFrameSound, root); // a folder that is not there: nothing
    // An id that is no UUID never names a path outside the root.
    fs::create_directory(folder.path() / "keep");
    // Joined to the root, this id would lead to the sibling folder "keep", so neither removing nor
    // saving may act on it.
    removeAIFrameFolder("../keep", root);
    saveAIFrames({{0, "x"}}, "../keep", root);
    EXPECT_TRUE(fs::exists(folder.path() / "keep"));
    EXPECT_FALSE(fs::exists(folder.path() / "keep" / "000000.000.jpg"));

    // A frame root that is a file: nothing is written and nothing fails.
    writeFileAtomically(folder.path() / "file-root", "x");
    // No folder can be created below a plain file, so saving has to give up quietly and leave that
    // file's content alone.
    saveAIFrames({{0, "x"}}, kFrameSound, folder.path() / "file-root");
    EXPECT_EQ(readFile(folder.path() / "file-root"), "x");
}

TEST(StudioAIFrames, pruningDeletesWhatIsOlderThanTheAgeAndNothingElse) {
    ScratchFolder folder;
    const fs::path root = folder.path() / "zav-ai-frames";
    const auto now = fs::file_time_type::clock::now();
    // Makes a frame folder of a given age. The file is written first, since adding it would reset
    // the folder's time.
    const auto make = [&](const std::string& name, std::chrono::seconds age) {
        writeFileAtomically(root / name / "000000.000.jpg", "x");
        fs::last_write_time(root / name, now - age);
    };
    make("exactly", std::chrono::seconds(600));
    make("older", std::chrono::seconds(601));
    make("fresh", std::chrono::seconds(10));
    // A negative age puts the time a day ahead of now, as after a clock change; such a folder is
    // not old.
    make("future", std::chrono::seconds(-86400));
    fs::create_symlink(folder.path(), root / "link");
    // Gets the same now that the ages were counted from, so the folder of exactly 600 s sits on
    // the limit however slowly the test runs.
    pruneAIFrames(600, root, now);
    EXPECT_TRUE(fs::exists(root / "exactly")) << "exactly 600 s old stays";
    EXPECT_FALSE(fs::exists(root / "older"));
    EXPECT_TRUE(fs::exists(root / "fresh"));
    EXPECT_TRUE(fs::exists(root / "future"));
    // is_symlink looks at the link itself, whereas exists would follow it to the scratch folder.
    // Deleting through the link would have taken that whole folder along.
    EXPECT_FALSE(fs::is_symlink(root / "link")) << "a planted link is removed as a link";
    EXPECT_TRUE(fs::exists(folder.path())) << "and what it pointed to stays";
    pruneAIFrames(600, folder.path() / "missing", now); // a missing root: nothing
}

} // namespace
} // namespace zav
