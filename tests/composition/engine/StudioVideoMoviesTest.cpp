/*
 * Checks the movie side of the analysis on real files: inspect reads a clip's facts or refuses it,
 * analyse finds cuts and hits from the duration and frame rate inspect returned, and
 * convertTo1080p writes a smaller copy of a refused video, which inspect then accepts. Clips are
 * generated in a temporary folder of the test's own. Tests that generate clips are skipped where
 * ffmpeg is absent; the two about copy names and folder modes run without it. A stopped analyse
 * returns empty lists, while a stopped conversion throws CancellationError.
 */
#include "composition/engine/StudioVideoAnalysis.h"

#include "TemporaryFolder.h"
#include "TestClips.h"
#include "platform/AtomicFile.h"
#include "platform/MovieFile.h"
#include "platform/StateFiles.h"
#include "platform/Task.h"

#include <fstream>
#include <gtest/gtest.h>


namespace zav {
namespace {

namespace analysis = StudioVideoAnalysis;
namespace fs = std::filesystem;
using testing::makeClip;
using testing::makeVideoClip;

// 1.2 s of test pattern, 1 s of colour bars, 1 s of another pattern: cuts at 1.2 and 2.2 s. Its sound:
// a faint noise floor with 20 ms tone bursts starting at 0.5, 1.0, 2.0 and 2.75 s (on window
// boundaries of the 10 ms windows).
constexpr const char* kThreeShots =
    "testsrc=s=320x180:r=25:d=1.2[a];smptebars=s=320x180:r=25:d=1[b];testsrc2=s=320x180:r=25:d=1[c];"
    "[a][b][c]concat=n=3";
// The quotes keep the commas inside between() from being read as filter separators. The intervals
// do not overlap, so their sum is 0 or 1 and the tone peaks near 0.8. The 3.2 s match the three
// shots: 1.2 + 1 + 1.
constexpr const char* kBursts =
    "aevalsrc='0.004*(2*random(0)-1)+0.8*sin(2*PI*880*t)*(between(t,0.5,0.52)+between(t,1.0,1.02)+"
    "between(t,2.0,2.02)+between(t,2.75,2.77))':s=48000:d=3.2";

TEST(StudioVideoMovies, aGeneratedClipGivesItsCutFramesAndItsBursts) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-moments");
    const fs::path clip = folder.path() / "Three shots.mp4";
    ASSERT_TRUE(makeClip(clip, {"-f", "lavfi", "-i", kThreeShots, "-f", "lavfi", "-i", kBursts, "-c:v", "libx264",
                                "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"}));
    const StudioVideo video = analysis::inspect(clip);
    EXPECT_EQ(video.name, "Three shots");
    EXPECT_EQ(video.path, clip.string());
    EXPECT_DOUBLE_EQ(video.frameRate, 25);
    EXPECT_NEAR(video.duration, 3.2, 0.05);
    EXPECT_TRUE(video.hasAudio);
    // inspect reads facts and does no analysis; cuts and hits come from the separate call to
    // analyse below.
    EXPECT_FALSE(video.analysed);
    EXPECT_TRUE(video.bookmark);

    const auto moments = analysis::analyse(clip, video.duration, video.frameRate);
    ASSERT_EQ(moments.cuts.size(), 2u);
    // A frame lasts 0.04 s at 25 frames a second, so a cut reported one frame early or late fails.
    EXPECT_NEAR(moments.cuts[0], 1.2, 0.01);
    EXPECT_NEAR(moments.cuts[1], 2.2, 0.01);
    const std::vector<double> bursts{0.5, 1.0, 2.0, 2.75};
    ASSERT_EQ(moments.hits.size(), bursts.size());
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        // One 10 ms window either way is allowed. The extra 0.0001 absorbs rounding, since 0.51 -
        // 0.5 comes out slightly above 0.01 in doubles.
        EXPECT_NEAR(moments.hits[i], bursts[i], 0.0101) << i;
    }

    std::stop_source stop;
    stop.request_stop();
    const auto stopped = analysis::analyse(clip, video.duration, video.frameRate, stop.get_token());
    EXPECT_TRUE(stopped.cuts.empty());
    EXPECT_TRUE(stopped.hits.empty());
}

TEST(StudioVideoMovies, aClipWithoutSoundHasCutsButNoHits) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-silent");
    const fs::path clip = folder.path() / "silent.mov";
    ASSERT_TRUE(makeVideoClip(clip, kThreeShots));
    const StudioVideo video = analysis::inspect(clip);
    EXPECT_FALSE(video.hasAudio);
    const auto moments = analysis::analyse(clip, video.duration, video.frameRate);
    EXPECT_EQ(moments.cuts.size(), 2u);
    EXPECT_TRUE(moments.hits.empty());
    // A file that is not there gives an empty list and no exception.
    EXPECT_TRUE(analysis::hitsInFile(folder.path() / "missing.mov").empty());
}

TEST(StudioVideoMovies, videosUpTo1080pAreTakenAfterTheirTurnAndLargerOnesAreRefusedWithTheirSize) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-sizes");
    // Makes a two-frame grey clip (5 frames a second for 0.4 s). It checks with EXPECT because an
    // ASSERT returns without a value, which a lambda returning a path cannot do.
    const auto clipOf = [&](const std::string& name, const std::string& size) {
        const fs::path clip = folder.path() / name;
        EXPECT_TRUE(makeVideoClip(clip, "color=gray:s=" + size + ":r=5:d=0.4")) << name;
        return clip;
    };
    EXPECT_NO_THROW(analysis::inspect(clipOf("wide.mp4", "1920x1080")));
    EXPECT_NO_THROW(analysis::inspect(clipOf("portrait.mp4", "1080x1920")));
    const fs::path turned = folder.path() / "turned.mov";
    // Copying the stream leaves the stored frames at 1920x1080 and asks just for a quarter turn on
    // display, so the clip is to be shown as 1080x1920.
    ASSERT_TRUE(makeClip(turned, {"-i", clipOf("stored.mp4", "1920x1080").string(), "-c", "copy", "-metadata:s:v:0",
                                  "rotate=90"}));
    EXPECT_NO_THROW(analysis::inspect(turned));

    // The longer side may be 1920 and the shorter 1080, whichever way the video stands. 2560x1080
    // breaks the first limit, 1920x1200 the second. The upright 1200x1920 is reported with its
    // longer side as the width.
    const struct {
        std::string size;
        int width;
        int height;
        std::string message;
    } refused[] = {
        {"2560x1080", 2560, 1080, "This video is 2560 × 1080. Studio takes videos up to 1080p."},
        {"1920x1200", 1920, 1200, "This video is 1920 × 1200. Studio takes videos up to 1080p."},
        {"1200x1920", 1920, 1200, "This video is 1920 × 1200. Studio takes videos up to 1080p."},
    };
    for (const auto& large : refused) {
        const fs::path clip = clipOf("large-" + large.size + ".mp4", large.size);
        // A try block takes the place of EXPECT_THROW because the exception's size and message are
        // checked too. ADD_FAILURE is reached when inspect returns normally.
        try {
            analysis::inspect(clip);
            ADD_FAILURE() << large.size << " was taken";
        } catch (const analysis::TooLarge& tooLarge) {
            EXPECT_EQ(tooLarge.width(), large.width);
            EXPECT_EQ(tooLarge.height(), large.height);
            EXPECT_EQ(tooLarge.message(), large.message);
        }
    }
    const fs::path sound = folder.path() / "sound.m4a";
    ASSERT_TRUE(makeClip(sound, {"-f", "lavfi", "-i", "sine=f=440:d=0.5", "-c:a", "aac"}));
    try {
        analysis::inspect(sound);
        ADD_FAILURE() << "a sound was taken";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "This file has no video Studio can show. Choose a movie file.");
    }
}

// A finished copy is named after its source, never over a file already there; the partial it was written
// under is gone then, and the copy stays the owner's alone.
TEST(StudioVideoMovies, copiesAreNamedAfterTheSourceAndNeverShareAName) {
    testing::TemporaryFolder folder("video-copy-names");
    // Writes a finished partial holding the given bytes and hands back its path. It is released
    // before the object goes out of scope, because nameVideoCopy still has to find the file on
    // disk.
    const auto finished = [&folder](const std::string& bytes) {
        LockedPartialFile partial(folder.path());
        writeFileAtomically(partial.path(), bytes, FileAccess::ownerOnly);
        partial.release();
        return partial.path();
    };
    const struct {
        std::string source;
        std::string name;
    } cases[] = {{"/m/Beach.mp4", "Beach 1080p.mov"},
                 {"/m/Beach.mov", "Beach 1080p 2.mov"},
                 {"/m/Clip.final.mp4", "Clip.final 1080p.mov"},
                 {"/m/Beach.webm", "Beach 1080p 3.mov"}};
    // The order of the cases matters, since the number depends on the copies already in the
    // folder. Beach.mov and Beach.webm share the stem of Beach.mp4 and become 2 and 3.
    // Clip.final.mp4 loses just its last extension.
    for (const auto& item : cases) {
        const fs::path partial = finished(item.source);
        EXPECT_EQ(analysis::nameVideoCopy(partial, folder.path(), item.source), folder.path() / item.name);
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_EQ(readFile(folder.path() / item.name), item.source) << "each copy keeps its own bytes";
    }
    EXPECT_EQ(fs::status(folder.path() / "Beach 1080p 2.mov").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write)
        << "a copy of what the person works on is theirs alone";
    // A partial that does not exist is reported as a Failure, although its source name is a good
    // one.
    EXPECT_THROW(analysis::nameVideoCopy(folder.path() / "gone", folder.path(), "/m/Beach.mp4"), Failure);
}

TEST(StudioVideoMovies, theFolderOfCopiesIsMadeOwnerOnlyAndAnOpenOneIsTightened) {
    testing::TemporaryFolder folder("video-copy-folder");
    const fs::path notAMovie = folder.path() / "notes.mp4";
    std::ofstream(notAMovie) << "not a movie";
    // The folder is made before the source is looked at, so even a refused source shows its mode.
    const fs::path copies = folder.path() / "Studio Videos";
    // The type of the exception is left open, as what matters here is the mode of the folder left
    // behind.
    EXPECT_ANY_THROW(analysis::convertTo1080p(notAMovie, copies, [](double) {}));
    EXPECT_EQ(fs::status(copies).permissions() & fs::perms::mask, fs::perms::owner_all);
    // Opens the existing folder to 0755, so the next call has to bring it back to 0700 and not
    // merely create it that way.
    fs::permissions(copies, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_ANY_THROW(analysis::convertTo1080p(notAMovie, copies, [](double) {}));
    EXPECT_EQ(fs::status(copies).permissions() & fs::perms::mask, fs::perms::owner_all);
}

TEST(StudioVideoMovies, aLargeVideoIsCopiedTo1080pWithProgressAndAStoppedCopyLeavesNothing) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    testing::TemporaryFolder folder("video-copy");
    const fs::path drone = folder.path() / "Drone.mp4";
    // 2880x1620 is 16:9, so scaling by 2/3 gives exactly the 1920x1080 expected of the copy.
    ASSERT_TRUE(makeClip(drone, {"-f", "lavfi", "-i", "testsrc=s=2880x1620:r=10:d=0.4", "-f", "lavfi", "-i",
                                 "sine=f=440:d=0.4", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    EXPECT_THROW(analysis::inspect(drone), analysis::TooLarge);
    const fs::path copies = folder.path() / "Studio Videos";
    std::vector<double> reported;
    const fs::path copy = analysis::convertTo1080p(drone, copies, [&](double value) { reported.push_back(value); });
    EXPECT_EQ(copy, copies / "Drone 1080p.mov");
    ASSERT_FALSE(reported.empty());
    // Equal neighbours pass as sorted; a value that goes back does not. The last report must be
    // exactly 1.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 1.0);
    const StudioVideo copied = analysis::inspect(copy);
    const MovieFacts facts = readMovieFacts(copy);
    EXPECT_EQ(facts.width, 1920);
    EXPECT_EQ(facts.height, 1080);
    EXPECT_TRUE(copied.hasAudio);
    EXPECT_NEAR(copied.duration, 0.4, 0.1);

    // Stopped while it runs (at its first progress report): the tool ends and no file is left.
    const fs::path longer = folder.path() / "Long drone.mp4";
    // 80 s at 25 frames a second are 2,000 frames, which gives the conversion work left to do when
    // the first report asks it to stop. At 320x180 the source also shows that convertTo1080p takes
    // videos that are already small.
    ASSERT_TRUE(makeClip(longer, {"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=80", "-c:v", "mpeg4"}));
    std::stop_source stop;
    EXPECT_THROW(analysis::convertTo1080p(longer, copies, [&stop](double) { stop.request_stop(); }, stop.get_token()),
                 CancellationError);
    EXPECT_FALSE(fs::exists(copies / "Long drone 1080p.mov"));
    // Counts whatever lies in the folder, so a leftover partial under another name would be
    // noticed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(copies), fs::directory_iterator()), 1) << "only the first copy";
}

} // namespace
} // namespace zav
