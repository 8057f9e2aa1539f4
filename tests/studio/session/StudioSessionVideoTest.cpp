/*
 * Drives a studio session through attaching, moving, replacing, removing and importing a reference
 * video, then checks the mix, its markers, the commits and the notices. VideoHarness adds a
 * scripted alert host and a mix with known markers; ImportHarness builds on it and replaces movie
 * reading and conversion with functions that touch no real file. Direct edits can be checked at
 * once, whereas an import passes between two queues, so a test must run those queues before it
 * reads the result.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioMarker.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace studio_session_test;
namespace fs = std::filesystem;

// Answers alerts from a script and keeps what it was shown.
class AlertingHost final : public StudioLayerHost {
public:
    std::optional<std::string> promptForText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<LibraryPick> pickLibrarySound(const std::string&, const std::string&) override { return std::nullopt; }
    FolderAccessScope accessSourceRoot() override { return {}; }
    std::optional<std::size_t> presentAlert(const std::string& message, const std::string& informative,
                                            const std::vector<std::string>& buttons) override {
        alerts.push_back({message, informative, buttons});
        return answer;
    }

    struct Alert {
        std::string message, informative;
        std::vector<std::string> buttons;
    };
    std::vector<Alert> alerts;
    // Index of the button to press. Left empty, no button is chosen, which the import test expects
    // to end as a cancel; 0 picks the first button, the one that makes the copy.
    std::optional<std::size_t> answer;
};

// The name is the file's stem, so "/m/Harbour.mov" becomes "Harbour", the name the notices quote.
// The path is only text here and no such file has to exist.
StudioVideo videoRecord(const std::string& path, double duration, double offset = 0, double frameRate = 25) {
    StudioVideo video;
    video.name = fs::path(path).stem().string();
    video.path = path;
    video.duration = duration;
    video.offset = offset;
    video.frameRate = frameRate;
    return video;
}

struct VideoHarness : SessionHarness {
    // The host already exists at this point, because member initializers run before the
    // constructor body.
    VideoHarness() { session.setLayerHost(host); }

    // A 30 s sound with `video`, cut markers at `cuts` and a person's marker at 2 s.
    void open(std::optional<StudioVideo> video, const std::vector<double>& cuts, double length = 30) {
        StudioMix mix = soundOfLayers(1);
        mix.compositionDuration = length;
        mix.video = std::move(video);
        for (const double cut : cuts) {
            // A marker lives in two places, the list of times and the notes keyed by time, and
            // both must be filled for it to have a name. The name holds the original time, so a
            // test can still tell which cut it was after the marker has moved.
            mix.markers.push_back(cut);
            mix.markerNotes[StudioMix::markerKey(cut)] =
                StudioMarker{"Cut " + StudioMix::markerKey(cut), "", StudioMarker::Kind::cut};
        }
        // Callers must not pass a cut at 2 s: it would share this key, lose its note to this one
        // and leave the time in the list twice.
        mix.markers.push_back(2.0);
        mix.markerNotes[StudioMix::markerKey(2.0)] = StudioMarker{"Door", "slam", StudioMarker::Kind::person};
        // The person's marker was appended last, so cuts at 1 and 3 s would otherwise read 1, 3,
        // 2. The tests compare against time order.
        std::sort(mix.markers.begin(), mix.markers.end());
        // Opening records no commit, so the counts the tests check belong to their own edits.
        session.replaceMix(std::move(mix));
    }

    // Follows the list of times and looks up each note by its key. A marker whose note was left
    // behind under an old key shows as "?", so a half-done move fails the comparison.
    std::vector<std::string> markerNames() const {
        std::vector<std::string> names;
        for (const double time : session.mix().markers) {
            const auto note = session.mix().markerNotes.find(StudioMix::markerKey(time));
            names.push_back(note == session.mix().markerNotes.end() ? "?" : note->second.name);
        }
        return names;
    }

    // Held here as well so that a test can set the answer and read the alerts while the session
    // uses the same object.
    std::shared_ptr<AlertingHost> host = std::make_shared<AlertingHost>();
};

TEST(StudioSessionVideo, aVideoLongerThanTheSoundLengthensItUpToTenMinutes) {
    VideoHarness h;
    h.open(std::nullopt, {});
    // 720 s asked for, with 600 s as the limit.
    h.session.setReferenceVideo(videoRecord("/m/Harbour.mov", 12 * 60));
    EXPECT_EQ(h.session.mix().compositionDuration, 600);
    // The flag tells a failure from plain information: false here, true for the unreadable movie
    // in the import test.
    EXPECT_EQ(postedNotices(h.activity), (std::vector<std::pair<std::string, bool>>{
                                             {"Studio shows the first 10 minutes of \u201cHarbour\u201d: a Studio sound "
                                              "is at most 10 minutes long.",
                                              false}}));
    // Attaching the video and lengthening the sound count as a single edit.
    EXPECT_EQ(h.session.commits.size(), 1u);

    VideoHarness shorter;
    shorter.open(std::nullopt, {}, 45);
    shorter.session.setReferenceVideo(videoRecord("/m/Harbour.mov", 20));
    // A shorter video never cuts the sound: 20 s against 45 s leaves 45 s and needs no notice.
    EXPECT_EQ(shorter.session.mix().compositionDuration, 45);
    EXPECT_TRUE(postedNotices(shorter.activity).empty());
    // A start of 40 s makes a 20 s video end at 60 s.
    shorter.session.setReferenceVideo(videoRecord("/m/Harbour.mov", 20, 40));
    EXPECT_EQ(shorter.session.mix().compositionDuration, 60);
}

TEST(StudioSessionVideo, removingTheVideoDropsItsCutMarkersOnlyAndKeepsTheLength) {
    VideoHarness h;
    h.open(videoRecord("/m/Beach.mov", 50), {1.0, 3.0}, 50);
    h.session.setReferenceVideo(std::nullopt);
    EXPECT_FALSE(h.session.mix().video);
    EXPECT_EQ(h.markerNames(), (std::vector<std::string>{"Door"}));
    // Counted separately because markerNames sees only notes that a marker still points to; an
    // orphaned note would go unnoticed there.
    EXPECT_EQ(h.session.mix().markerNotes.size(), 1u);
    EXPECT_EQ(h.session.mix().compositionDuration, 50);
    EXPECT_EQ(h.session.commits.size(), 1u);
}

TEST(StudioSessionVideo, anotherFileDropsTheCutMarkersAndTheSameFileAndStartKeepsThem) {
    const struct {
        std::string path;
        std::vector<std::string> markers;
    } cases[] = {
        {"/m/Other.mov", {"Door"}},
        {"/m/Beach.mov", {"Cut 1.000", "Door", "Cut 3.000"}},
    };
    // Each case gets its own session, since the first one removes the markers the second needs.
    for (const auto& step : cases) {
        VideoHarness h;
        h.open(videoRecord("/m/Beach.mov", 10), {1.0, 3.0});
        h.session.setReferenceVideo(videoRecord(step.path, 10));
        EXPECT_EQ(h.markerNames(), step.markers) << step.path;
        EXPECT_EQ(h.session.mix().video->path, step.path);
    }
    // A first video finds none of its own: earlier cut markers go.
    VideoHarness first;
    first.open(std::nullopt, {4.0});
    first.session.setReferenceVideo(videoRecord("/m/Beach.mov", 10));
    EXPECT_EQ(first.markerNames(), (std::vector<std::string>{"Door"}));
}

TEST(StudioSessionVideo, aLaterStartMovesEveryCutMarkerInOneUndoStep) {
    VideoHarness h;
    // 2.5 s apart: moving the first before the second would land it on the second.
    h.open(videoRecord("/m/Beach.mov", 10), {1.0, 3.5});
    // Only the start differs from the open video, so the cuts are shifted by 2.5 s instead of
    // dropped.
    h.session.setReferenceVideo(videoRecord("/m/Beach.mov", 10, 2.5));
    // The cuts go from 1.0 to 3.5 and from 3.5 to 6.0, while the person's marker stays at 2.0
    // because it isn't tied to the video.
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{2.0, 3.5, 6.0}));
    EXPECT_EQ(h.markerNames(), (std::vector<std::string>{"Door", "Cut 1.000", "Cut 3.500"}));
    EXPECT_EQ(h.session.mix().video->offset, 2.5);
    EXPECT_EQ(h.session.commits.size(), 1u);

    // And back earlier, earliest first.
    h.session.setReferenceVideo(videoRecord("/m/Beach.mov", 10, 0));
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{1.0, 2.0, 3.5}));
    EXPECT_EQ(h.markerNames(), (std::vector<std::string>{"Cut 1.000", "Door", "Cut 3.500"}));
    // One undo brings both cuts back to their places after the first move, which shows that the
    // second move was one step too.
    h.session.undo();
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{2.0, 3.5, 6.0}));
}

TEST(StudioSessionVideo, theStartSnapsToFramesAndNeverBeforeZero) {
    // The first row tells the two rates apart: at the video's 30 fps, 2.51 s would give
    // round(75.3) / 30 = 2.5 instead of 2.52. The chosen units therefore win over the video's own
    // rate.
    const struct {
        std::optional<double> units;
        double videoRate;
        double asked;
        double start;
    } cases[] = {
        {25.0, 30, 2.51, 2.52},        // frames at 25: round(62.75) / 25
        {std::nullopt, 24, 1.02, 1.0}, // seconds: the video's 24 fps, round(24.48) / 24
        {std::nullopt, 0, 1.4, 1.0},   // a video without a rate: whole seconds
        {25.0, 30, -3, 0},
    };
    for (const auto& step : cases) {
        VideoHarness h;
        h.open(videoRecord("/m/Beach.mov", 10, 0, step.videoRate), {});
        // Set before the start, which is snapped at the moment it is set.
        h.session.setTimeUnits(step.units);
        h.session.setVideoOffset(step.asked);
        EXPECT_DOUBLE_EQ(h.session.mix().video->offset, step.start) << step.asked;
    }
    VideoHarness none;
    none.open(std::nullopt, {});
    // Without a video there is nothing to move, so neither a number nor a NaN may create one or
    // record a commit.
    none.session.setVideoOffset(3);
    none.session.setVideoOffset(std::nan(""));
    EXPECT_FALSE(none.session.mix().video);
    EXPECT_TRUE(none.session.commits.empty());
}

// ---- Importing

struct ImportHarness : VideoHarness {
    ImportHarness() {
        session.realVideoImport = true;
        StudioVideoWork work;
        // The functions capture the harness itself, so it must outlive any work still queued. The
        // file name picks the outcome: the stem "Drone" is too large and leads to the offer of a
        // copy, while ".txt" fails with a text that is shown as it stands.
        work.inspect = [this](const fs::path& movie) -> StudioVideo {
            inspected.push_back(movie);
            if (movie.stem() == "Drone") {
                throw StudioVideoAnalysis::TooLarge(2880, 1620);
            }
            if (movie.extension() == ".txt") {
                throw Failure("This file isn't a movie Studio can read. Choose a movie file.");
            }
            // Eight seconds fits inside the 30 s sound, so an import leaves the length alone.
            return videoRecord(movie.string(), 8);
        };
        work.convert = [this](const fs::path& movie, const fs::path& folder, const std::function<void(double)>& progress,
                              std::stop_token stop) -> fs::path {
            converted.push_back(movie);
            // Progress is reported before the stop check, and the stop check comes before the
            // failure, so a stopped copy ends as cancelled even when a failure text is set.
            for (const double value : steps) {
                progress(value);
            }
            if (stop.stop_requested()) {
                throw CancellationError();
            }
            if (convertFailure) {
                throw Failure(*convertFailure);
            }
            // The new stem is "Drone 1080p", which inspect doesn't treat as "Drone", so inspecting
            // the copy gives a normal record and not another offer.
            return folder / (movie.stem().string() + " 1080p.mov");
        };
        work.copiesFolder = "/copies";
        session.setVideoWork(work);
        open(std::nullopt, {});
    }

    std::vector<fs::path> inspected;
    std::vector<fs::path> converted;
    // Fractions of the whole, shown as 25, 50 and 100 out of 100.
    std::vector<double> steps{0.25, 0.5, 1.0};
    // When empty, the copy succeeds.
    std::optional<std::string> convertFailure;
};

TEST(StudioSessionVideo, aMovieThatReadsIsAttachedAndOneThatDoesNotIsAFailureNotice) {
    ImportHarness h;
    h.session.importReferenceVideo("/m/Beach.mov");
    h.drain();
    ASSERT_TRUE(h.session.mix().video);
    EXPECT_EQ(h.session.mix().video->path, "/m/Beach.mov");

    h.session.importReferenceVideo("/m/notes.txt");
    h.drain();
    EXPECT_EQ(h.session.mix().video->path, "/m/Beach.mov") << "unchanged";
    EXPECT_EQ(postedNotices(h.activity),
              (std::vector<std::pair<std::string, bool>>{
                  {"This file isn't a movie Studio can read. Choose a movie file.", true}}));
}

TEST(StudioSessionVideo, aLargeMovieOffersACopyThatCountsTo100AndIsAttachedWhenMade) {
    ImportHarness h;
    h.session.importReferenceVideo("/m/Drone.mp4");
    h.drain();
    ASSERT_EQ(h.host->alerts.size(), 1u);
    EXPECT_EQ(h.host->alerts[0].message, "Make a 1080p copy of this video?");
    EXPECT_EQ(h.host->alerts[0].informative,
              "\u201cDrone\u201d is 2880 \u00d7 1620. Studio works with videos up to 1080p. It can make a 1080p copy "
              "for Studio to use; your original isn't changed.");
    EXPECT_EQ(h.host->alerts[0].buttons, (std::vector<std::string>{"Make a 1080p Copy", "Cancel"}));
    EXPECT_TRUE(h.converted.empty()) << "cancelled: nothing is made";
    EXPECT_FALSE(h.session.mix().video);

    h.host->answer = 0;
    // The queues are run by hand from here on. A full drain would carry the copy to its end before
    // its running activity could be checked.
    h.session.importReferenceVideo("/m/Drone.mp4");
    h.queue.runPending();      // the movie is read on the background queue
    h.background.runPending(); // ...
    h.queue.runPending();      // the offer is answered and the copy starts
    ASSERT_EQ(h.activity.activities().size(), 1u);
    // Use this only while the copy runs; the entry leaves the list when the copy ends.
    const auto& activity = h.activity.activities()[0];
    EXPECT_EQ(activity.title, "Making a 1080p copy of \u201cDrone\u201d\u2026");
    EXPECT_EQ(activity.total, 100);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(activity.id.rfind("task:", 0), 0u);
    h.background.runPending(); // the copy reports 0.25, 0.5 and 1 and is done
    std::vector<std::int64_t> counts;
    // Runs one queued task at a time and notes the count after it, so each progress step is seen
    // before the next replaces it. The inner check is needed because the last task can remove the
    // activity.
    while (!h.activity.activities().empty() && h.queue.runNext()) {
        if (!h.activity.activities().empty()) {
            counts.push_back(h.activity.activities()[0].done);
        }
    }
    // The loop stops as soon as the activity is gone, so whatever is still queued has to run
    // before the mix is checked.
    h.drain();
    EXPECT_EQ(counts, (std::vector<std::int64_t>{25, 50, 100}));
    ASSERT_TRUE(h.activity.finished());
    EXPECT_EQ(h.activity.finished()->message, "Made a 1080p copy of the video");
    EXPECT_TRUE(h.activity.activities().empty());
    ASSERT_TRUE(h.session.mix().video);
    EXPECT_EQ(h.session.mix().video->path, "/copies/Drone 1080p.mov");
}

TEST(StudioSessionVideo, aStoppedCopyIsCancelledWithoutAFailureAndAFailedOneSaysWhy) {
    ImportHarness h;
    h.host->answer = 0;
    // Calling the offer directly skips the inspection, and the activity is there without running a
    // queue.
    h.session.offerVideoCopy("/m/Drone.mp4", 2880, 1620);
    ASSERT_EQ(h.activity.activities().size(), 1u);
    const std::string id = h.activity.activities()[0].id;
    // Stopped before any queued work runs, so the copy can't finish first.
    h.activity.stop(id);
    h.drain();
    h.queue.advance(1);
    h.drain();
    EXPECT_TRUE(h.activity.activities().empty());
    for (const auto& entry : h.activity.log()) {
        EXPECT_NE(entry.outcome, NativeActivityCenter::LogEntry::Outcome::failed) << entry.message;
    }
    EXPECT_FALSE(h.session.mix().video) << "no copy is imported";

    // The scripted answer is still 0, so this second offer is accepted and reaches the failure.
    h.convertFailure = "FFmpeg could not convert the video. Export a 1080p copy from your editor and choose that.";
    h.session.offerVideoCopy("/m/Drone.mp4", 2880, 1620);
    h.drain();
    ASSERT_TRUE(h.activity.finished());
    EXPECT_FALSE(h.activity.finished()->succeeded);
    // The failure's own text follows a fixed opening that names what went wrong.
    EXPECT_EQ(h.activity.finished()->message,
              "The 1080p copy couldn't be made: FFmpeg could not convert the video. Export a 1080p copy from your "
              "editor and choose that.");
    EXPECT_FALSE(h.session.mix().video);
}

} // namespace
} // namespace zav
