/*
 * Checks how the session keeps a reference video in step with the sound, and beside it the lane's
 * menu, the AI's checkpoint and the delayed layout save. The video tests put a recording preview
 * and a counting analysis into the session, open a sound and call refreshVideoLane, which loads
 * the file and queues the reading. Queued work waits until the test drains the queues, so a test
 * can look at the state before the result arrives or change the sound in between. Results go to
 * the sound that has the file and are kept per path for later sounds.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioMarker.h"
#include "studio/session/viewmodels/StudioColumnLayout.h"
#include "studio/session/viewmodels/StudioVideoLaneMenu.h"
#include "studio/viewcore/StudioVideoLaneRules.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

using namespace studio_session_test;
namespace fs = std::filesystem;

// A preview that finds the files the test names and keeps what it was asked.
class FakeVideoPreview final : public StudioVideoPreviewPort {
public:
    // No video is recorded as an empty path, so clearing the preview shows up as a load too. A
    // path that is not in `present` is recorded but leaves no file behind it, which is how a moved
    // movie is played.
    void load(const std::optional<StudioVideo>& video) override {
        loads.push_back(video ? video->path : "");
        shown = video && present.contains(video->path) ? std::optional(fs::path(video->path)) : std::nullopt;
    }
    std::optional<fs::path> file() const override { return shown; }
    // A fresh bookmark is offered only while a file is shown, so a missing movie can't renew one.
    std::optional<std::vector<std::uint8_t>> freshBookmark() const override { return shown ? fresh : std::nullopt; }
    void setOffset(double seconds) override { offset = seconds; }
    void seek(double seconds) override { seeks.push_back(seconds); }
    void play(double seconds) override { plays.push_back(seconds); }
    void sync(double seconds) override { syncs.push_back(seconds); }
    void pause() override { ++pauses; }

    std::set<std::string> present;
    std::vector<double> plays;
    std::vector<double> syncs;
    int pauses = 0;
    std::optional<fs::path> shown;
    std::optional<std::vector<std::uint8_t>> fresh;
    std::vector<std::string> loads;
    std::vector<double> seeks;
    // Starts at a value the tests don't use as an offset, so one that was never sent can be told
    // from an offset of 0.
    double offset = -1;
};

// The name is the file's stem, so "/m/Beach.mov" shows up as "Beach" in notices. The rate of 24
// sets the distance cut markers keep: 1/24 s, about 0.042 s.
StudioVideo laneVideo(const std::string& path, double offset = 0, bool analysed = false) {
    StudioVideo video;
    video.name = fs::path(path).stem().string();
    video.path = path;
    video.duration = 10;
    video.frameRate = 24;
    video.offset = offset;
    video.analysed = analysed;
    return video;
}

struct LaneHarness : SessionHarness {
    LaneHarness() {
        session.setVideoPreview(preview);
        analyses = std::make_shared<int>(0);
        StudioVideoWork work;
        // The job holds shared pointers to the counter and the moments instead of the harness. The
        // base class drains the queues in its destructor, after this struct's own members are
        // gone, so a job still waiting then would otherwise touch dead members.
        work.analyse = [calls = analyses, found = moments](const fs::path&, double, double, std::stop_token) {
            ++*calls;
            return *found;
        };
        session.setVideoWork(std::move(work));
    }
    // Opens a sound of one 4 s layer with `video` and a composition of `length` seconds.
    void open(std::optional<StudioVideo> video, double length = 30) {
        // The layer's 4 s and the composition's length are set apart, so a test can make either
        // the longer one.
        StudioMix mix = soundOfLayers(1, 4);
        mix.compositionDuration = length;
        mix.video = std::move(video);
        session.openMix(std::move(mix), false);
        // Work queued by opening runs out first and its changes are dropped, so that counts in a
        // test start with the test's own calls.
        drain();
        changes.clear();
    }
    std::size_t activities() const { return activity.activities().size(); }

    std::shared_ptr<FakeVideoPreview> preview = std::make_shared<FakeVideoPreview>();
    std::shared_ptr<int> analyses;
    // Cuts come first, then hits: two cuts at 2 and 5 s and one hit at 1 s, in the video's own
    // time.
    std::shared_ptr<StudioVideoAnalysis::Moments> moments =
        std::make_shared<StudioVideoAnalysis::Moments>(StudioVideoAnalysis::Moments{{2.0, 5.0}, {1.0}});
};

TEST(StudioSessionVideoLane, aVideoLoadsOncePerFileAndFollowsTheCueAndItsStart) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov", 2.5, true));
    h.session.setCue(3);
    h.session.refreshVideoLane();
    EXPECT_EQ(h.preview->loads, std::vector<std::string>{"/m/Beach.mov"});
    EXPECT_EQ(h.preview->offset, 2.5);
    // The seek gets the sound's time, 3 s, unchanged; the video's start of 2.5 s goes separately
    // through setOffset, and taking it off here as well would count it twice.
    EXPECT_EQ(h.preview->seeks, std::vector<double>{3});
    EXPECT_TRUE(h.session.videoLane().laneShown);
    EXPECT_TRUE(h.session.videoLane().paneShown);
    EXPECT_FALSE(h.session.videoLane().missing);
    EXPECT_EQ(h.count(StudioChange::Kind::videoLane), 1U);
    // Already analysed: no activity, no analysis.
    EXPECT_EQ(h.activities(), 0U);
    EXPECT_EQ(*h.analyses, 0);

    const std::size_t notices = h.activity.log().size();
    // A second refresh with the same file is silent: no load and no notice. The session can
    // therefore refresh after an edit without restarting the picture.
    h.session.refreshVideoLane();
    EXPECT_EQ(h.preview->loads.size(), 1U);
    EXPECT_EQ(h.activity.log().size(), notices);
}

TEST(StudioSessionVideoLane, theLaneSpansTheSoundUpToTenMinutes) {
    // A composition of 30 s gives 30, one of 700 s is held at 600, and one of 2 s gives way to the
    // 4 s layer, as the lane spans the longer of the two.
    for (const auto& [length, total] : std::vector<std::pair<double, double>>{{30, 30}, {700, 600}, {2, 4}}) {
        LaneHarness h;
        h.preview->present = {"/m/Beach.mov"};
        h.open(laneVideo("/m/Beach.mov", 0, true), length);
        h.session.refreshVideoLane();
        EXPECT_EQ(h.session.videoLane().total, total) << length;
    }
}

TEST(StudioSessionVideoLane, aMovedFileIsFlaggedAndNoticedOncePerPath) {
    LaneHarness h;
    // Nothing was added to `present`, so the preview finds no file. The video isn't analysed
    // either, yet no reading may start without a file to read.
    h.open(laneVideo("/m/Gone.mov"));
    const std::size_t before = h.activity.log().size();
    h.session.refreshVideoLane();
    h.session.refreshVideoLane();
    EXPECT_TRUE(h.session.videoLane().missing);
    EXPECT_FALSE(h.session.videoLane().paneShown);
    EXPECT_EQ(h.activities(), 0U);
    EXPECT_EQ(*h.analyses, 0);
    EXPECT_EQ(postedNotices(h.activity, before),
              (std::vector<std::pair<std::string, bool>>{
                  {"\u201cGone\u201d can't be opened. It may have moved: right-click its lane and choose Replace "
                   "Reference Video.",
                   true}}));
}

TEST(StudioSessionVideoLane, aVideoNotYetAnalysedIsReadOnceAndItsAnalysisIsKeptForTheRun) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov", 1));
    // Taken after opening, so the comparison further down shows that the analysis adds no step of
    // its own.
    const std::size_t undoSteps = h.session.history().history.size();
    h.session.refreshVideoLane();
    // The refresh has announced the reading, but the job still waits on the background queue; it
    // runs in the drain below.
    ASSERT_EQ(h.activities(), 1U);
    EXPECT_EQ(h.activity.activities().front().id.rfind("task:", 0), 0U);
    EXPECT_EQ(h.activity.activities().front().title, "Reading the video\u2019s cuts and hits\u2026");
    h.drain();
    EXPECT_EQ(*h.analyses, 1);
    EXPECT_EQ(h.activities(), 0U);
    ASSERT_TRUE(h.activity.finished());
    EXPECT_EQ(h.activity.finished()->message, "Found 2 cuts and 1 hit in \u201cBeach\u201d");
    const StudioVideo& video = *h.session.mix().video;
    EXPECT_TRUE(video.analysed);
    EXPECT_EQ(video.cuts, (std::vector<double>{2.0, 5.0}));
    // Cut markers at the cuts moved by the video's start; no undo step, and the committed step has them.
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{3.0, 6.0}));
    EXPECT_EQ(h.session.history().history.size(), undoSteps);
    // The committed step is what later edits are measured against. If it lacked the markers, the
    // next undo would take them away along with the edit.
    EXPECT_EQ(h.session.history().committed->mix().markers, h.session.mix().markers);

    // The same file in another sound: the analysis of this run applies at once, without reading again.
    h.open(laneVideo("/m/Beach.mov"));
    h.session.refreshVideoLane();
    h.drain();
    EXPECT_EQ(*h.analyses, 1);
    EXPECT_TRUE(h.session.mix().video->analysed);
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(h.activities(), 0U);
}

TEST(StudioSessionVideoLane, cutMarkersSkipAFrameAroundMarkersAndComeOnce) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    StudioVideo video = laneVideo("/m/Beach.mov", 0, true);
    video.cuts = {2.0, 4.0};
    StudioMix mix = soundOfLayers(1, 4);
    mix.video = video;
    mix.addMarker(2.03); // 0.03 s < 1/24 from the cut at 2 s
    mix.addMarker(3.95); // 0.05 s from the cut at 4 s
    h.session.openMix(std::move(mix), false);
    h.session.addCutMarkers();
    EXPECT_EQ(h.session.mix().markers, (std::vector<double>{2.03, 3.95, 4.0}));
    EXPECT_EQ(h.session.mix().markerNotes.at(StudioMix::markerKey(4.0)).name, "Cut");
    // The cut at 4 s now has a marker of its own at distance 0 and the one at 2 s is still too
    // near to 2.03, so a second call adds nothing.
    h.session.addCutMarkers();
    EXPECT_EQ(h.session.mix().markers.size(), 3U);
}

TEST(StudioSessionVideoLane, removingTheVideoClearsThePreviewAndStopsItsAnalysis) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov"));
    h.session.refreshVideoLane();
    ASSERT_EQ(h.activities(), 1U);
    // The reading is still waiting on its queue at this point, so taking the video out has to stop
    // it.
    StudioMix without = h.session.mix();
    without.video.reset();
    h.session.replaceMix(without);
    h.session.refreshVideoLane();
    // The empty path is the preview being told that there is no video any more.
    EXPECT_EQ(h.preview->loads, (std::vector<std::string>{"/m/Beach.mov", ""}));
    EXPECT_FALSE(h.session.videoLane().laneShown);
    EXPECT_FALSE(h.session.videoLane().paneShown);
    EXPECT_FALSE(h.session.videoLane().shownPath);
    EXPECT_EQ(h.activities(), 0U);
    h.drain();
    // A stopped reading leaves no kept result, even after the queues have run out; a kept one
    // would pass for a finished analysis the next time the file is opened.
    EXPECT_FALSE(h.session.videoLane().analyses.contains("/m/Beach.mov"));
}

TEST(StudioSessionVideoLane, aRenewedBookmarkIsNoEdit) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.preview->fresh = std::vector<std::uint8_t>{1, 2, 3};
    // Opened as analysed, so that no reading starts and the bookmark is the one thing that can
    // change the sound.
    h.open(laneVideo("/m/Beach.mov", 0, true));
    h.session.refreshVideoLane();
    EXPECT_EQ(h.session.mix().video->bookmark, h.preview->fresh);
    // The new bookmark goes into the committed step as well as the current sound, so the two don't
    // differ over something the user never did.
    EXPECT_EQ(h.session.history().committed->mix().video->bookmark, h.preview->fresh);
    EXPECT_FALSE(h.session.canUndo());
    // The renewal is still worth saving, so one autosave is asked for. The recording session
    // merely counts it, as `realDrafts` is off.
    EXPECT_EQ(h.session.autosaves, 1);
}

TEST(StudioSessionVideoLane, hidingAndChoosingAPlaceDecideThePane) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov", 0, true));
    h.session.refreshVideoLane();
    h.session.toggleVideoPreview();
    EXPECT_TRUE(h.session.videoLane().previewHidden);
    EXPECT_FALSE(h.session.videoLane().paneShown);
    // Choosing a place also brings a hidden preview back, since a choice of place without a
    // picture would show no effect.
    h.session.chooseVideoPlace(StudioChoices::VideoPlace::left);
    EXPECT_FALSE(h.session.videoLane().previewHidden);
    EXPECT_TRUE(h.session.videoLane().paneShown);
    EXPECT_EQ(h.library.values.at("native:studio-video-place"), "left");
    EXPECT_EQ(h.session.choices().videoPlace(), StudioChoices::VideoPlace::left);
}

TEST(StudioSessionVideoLane, aFolderIsNoVideo) {
    // The resolving preview of the page's default finds no file behind a folder.
    LaneHarness h;
    // Taking the fake away makes the session fall back to a preview that looks at the disk, so the
    // folder made next is really there to be found.
    h.session.setVideoPreview(nullptr);
    fs::create_directories(h.folder.path() / "Movie.mov");
    h.open(laneVideo((h.folder.path() / "Movie.mov").string()));
    h.session.refreshVideoLane();
    EXPECT_TRUE(h.session.videoLane().missing);
    EXPECT_FALSE(h.session.videoLane().paneShown);
}

TEST(StudioSessionVideoLane, theFilmStripFillsTheLaneOfTheSoundItWasReadFor) {
    LaneHarness h;
    h.preview->present = {"/m/Pier.mov", "/m/Beach.mov"};
    auto asked = std::make_shared<std::vector<std::pair<std::string, double>>>();
    StudioVideoWork work;
    work.analyse = [](const fs::path&, double, double, std::stop_token) { return StudioVideoAnalysis::Moments{}; };
    work.filmStrip = [asked](const fs::path& movie, double duration, std::stop_token) {
        asked->emplace_back(movie.string(), duration);
        std::vector<VideoReader::Picture> frames;
        for (const double time : studioFilmStripTimes(duration)) {
            // A picture of 2 by 1 pixels at 4 bytes each needs 8 bytes, so these pass the size
            // check that the last one below fails: 4000 by 4000 would need 64,000,000 bytes and
            // has 2.
            frames.push_back({time, 2, 1, std::vector<std::uint8_t>(8, 255)});
        }
        frames.push_back({0.5, 0, 0, {}});        // no picture
        frames.push_back({1, 4000, 4000, {1, 2}}); // fewer bytes than its size says
        return frames;
    };
    h.session.setVideoWork(work);
    StudioVideo pier = laneVideo("/m/Pier.mov", 0, true);
    pier.duration = 4;
    h.open(pier);
    h.session.refreshVideoLane();
    EXPECT_TRUE(h.session.videoLane().frames.empty()) << "read in the background";
    h.drain();
    ASSERT_EQ(*asked, (std::vector<std::pair<std::string, double>>{{"/m/Pier.mov", 4}}));
    const auto& frames = h.session.videoLane().frames;
    // The reader hands back 42 pictures, 40 good and 2 broken. For 4 s that is one every 0.1 s,
    // taken in the middle of its stretch: 0.05, 0.15 and so on up to 3.95.
    ASSERT_EQ(frames.size(), 40U) << "broken pictures are left out";
    EXPECT_DOUBLE_EQ(frames.front().time, 0.05);
    EXPECT_DOUBLE_EQ(frames[1].time, 0.15);
    EXPECT_DOUBLE_EQ(frames.back().time, 3.95);
    // One change comes from the refresh and another when the pictures arrive; without the second
    // the lane would stay empty on screen.
    EXPECT_GE(h.count(StudioChange::Kind::videoLane), 2U);

    // Another sound opened while the strip is read gets none of it.
    h.open(laneVideo("/m/Beach.mov", 0, true));
    h.session.refreshVideoLane();
    // This opens the new sound before it drains, so the strip for Beach finishes while a sound
    // without a video is open and has to be dropped.
    h.open(std::nullopt);
    h.drain();
    EXPECT_TRUE(h.session.videoLane().frames.empty());
}

TEST(StudioSessionVideoLane, theLaneClickShowsAHiddenPreviewAndTheSoundSwitchIsNotStored) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov", 0, true));
    h.session.refreshVideoLane();
    h.session.clickVideoLane();
    EXPECT_TRUE(h.session.videoLane().paneShown) << "a click on a shown preview changes nothing";
    h.session.toggleVideoPreview();
    ASSERT_FALSE(h.session.videoLane().paneShown);
    h.session.clickVideoLane();
    EXPECT_FALSE(h.session.videoLane().previewHidden);
    EXPECT_TRUE(h.session.videoLane().paneShown);

    // A copy of the stored values from before the sound is switched. Comparing the whole map
    // afterwards catches a write under whatever key.
    const auto stored = h.library.values;
    EXPECT_TRUE(h.preview->muted());
    h.session.toggleVideoSound();
    EXPECT_FALSE(h.preview->muted());
    h.session.toggleVideoSound();
    EXPECT_TRUE(h.preview->muted());
    EXPECT_EQ(h.library.values, stored);

    // With no file behind the preview the pane stays hidden.
    LaneHarness gone;
    gone.open(laneVideo("/m/Gone.mov", 0, true));
    gone.session.refreshVideoLane();
    gone.session.toggleVideoPreview();
    // The click does lift the hidden flag, but the pane also needs a file, so the two answers
    // below differ.
    gone.session.clickVideoLane();
    EXPECT_FALSE(gone.session.videoLane().previewHidden);
    EXPECT_FALSE(gone.session.videoLane().paneShown);
}

TEST(StudioSessionVideoLane, cutMarkersKeepOneVideoFrameFromMarkersAt30fps) {
    // One frame at 30 fps is about 0.033 s, so 0.02 is too near and 0.04 is far enough. At 24 fps
    // a frame is about 0.042 s and 0.04 would be too near as well, so the second case shows that
    // the video's own rate counts.
    for (const auto& [distance, added] : std::vector<std::pair<double, bool>>{{0.02, false}, {0.04, true}}) {
        LaneHarness h;
        StudioVideo video = laneVideo("/m/Beach.mov", 0, true);
        video.frameRate = 30;
        video.cuts = {2.0};
        StudioMix mix = soundOfLayers(1, 4);
        mix.video = video;
        mix.addMarker(2.0 + distance);
        h.session.openMix(std::move(mix), false);
        h.session.addCutMarkers();
        EXPECT_EQ(h.session.mix().markers.size(), added ? 2U : 1U) << distance;
    }
}

TEST(StudioSessionVideoLane, undoingALaterEditKeepsTheAnalysisAndItsCutMarkers) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov"));
    h.session.refreshVideoLane();
    h.drain();
    ASSERT_TRUE(h.session.mix().video->analysed);
    const std::vector<double> markers = h.session.mix().markers;
    ASSERT_EQ(markers.size(), 2U);
    StudioMix edited = h.session.mix();
    edited.layers.front().level = 0.25;
    // An ordinary edit after the analysis makes the one undo step. Undoing it returns to the
    // committed sound, which has the analysis only because its result was written there too.
    h.session.commitMix(edited);
    h.session.undo();
    EXPECT_EQ(h.session.mix().layers.front().level, soundOfLayers(1, 4).layers.front().level);
    ASSERT_TRUE(h.session.mix().video);
    EXPECT_TRUE(h.session.mix().video->analysed);
    EXPECT_EQ(h.session.mix().video->cuts, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(h.session.mix().video->hits, (std::vector<double>{1.0}));
    EXPECT_EQ(h.session.mix().markers, markers);
}

TEST(StudioSessionVideoLane, theVideoStartsWithTheSoundFollowsItAndPausesWithIt) {
    LaneHarness h;
    h.preview->present = {"/m/Beach.mov"};
    h.open(laneVideo("/m/Beach.mov", 0, true), 4);
    h.session.refreshVideoLane();
    // Hands the session a finished mix of 4 s at 48,000 frames a second, so there is something to
    // play at once.
    h.session.mutableRenderWork().mixed = sineRender(4 * 48000);
    // With looping on, the sound would start over at 4 s and the pause checked at the end would
    // not come.
    h.session.setLooping(false);
    h.session.setCue(1);
    EXPECT_EQ(h.preview->seeks.back(), 1) << "a scrub moves the picture";
    // Opening and scrubbing may have reached the preview already; from here on the lists hold what
    // playback does.
    h.preview->plays.clear();
    h.preview->pauses = 0;
    h.session.startPlayback();
    // (A remix finishing meanwhile starts playback again where it is: the video starts there too.)
    ASSERT_FALSE(h.preview->plays.empty());
    for (const double at : h.preview->plays) {
        EXPECT_NEAR(at, 1, 0.01);
    }
    // Half a second from the cue at 1 s puts the playhead at 1.5 s, within the mix.
    h.queue.advance(0.5);
    ASSERT_FALSE(h.preview->syncs.empty()) << "every playhead frame keeps the video in step";
    EXPECT_NEAR(h.preview->syncs.back(), 1.5, 0.05);
    EXPECT_EQ(h.preview->pauses, 0);
    // Three seconds more would be 4.5 s, past the 4 s end, so playback stops by itself and takes
    // the video with it.
    h.queue.advance(3);
    EXPECT_FALSE(h.session.transport().isPlaying());
    EXPECT_GE(h.preview->pauses, 1) << "the video stops with the sound";
}

TEST(StudioSessionVideoLane, anAnalysisFinishingUnderAnotherSoundIsKeptForItsFileOnly) {
    LaneHarness h;
    h.preview->present = {"/m/Pier.mov"};
    h.open(laneVideo("/m/Pier.mov"));
    h.session.refreshVideoLane();
    ASSERT_EQ(h.activities(), 1U);
    // Another sound opens before the analysis is done.
    StudioMix other = soundOfLayers(2, 4);
    // Opening another sound, unlike taking the video out of the same one, lets the waiting reading
    // go on: it is worth keeping for its file.
    h.session.openMix(other, false);
    h.session.refreshVideoLane();
    h.drain();
    EXPECT_EQ(*h.analyses, 1);
    ASSERT_TRUE(h.activity.finished());
    EXPECT_EQ(h.activity.finished()->message, "Found 2 cuts and 1 hit in \u201cPier\u201d");
    EXPECT_TRUE(h.session.videoAnalyses().contains("/m/Pier.mov"));
    EXPECT_FALSE(h.session.mix().video);
    // The result must not leak into the open sound: neither the video nor its cut markers belong
    // there.
    EXPECT_TRUE(h.session.mix().markers.empty());

    // Back to a sound with that file: the kept result applies at once, without reading again.
    h.open(laneVideo("/m/Pier.mov"));
    h.session.refreshVideoLane();
    // Checked without a drain after the refresh, so the kept result must have been applied within
    // that call and not by a queued job.
    EXPECT_TRUE(h.session.mix().video->analysed);
    EXPECT_EQ(*h.analyses, 1);
}

TEST(StudioVideoLaneMenu, offersWhatTheVideoAllowsAndMarksItsPlacement) {
    // Flattens a menu into strings that can be compared in one go: "-" for a separator and a
    // leading "!" for an entry that can't be chosen.
    const auto titlesOf = [](const StudioMenuModel& menu) {
        std::vector<std::string> out;
        for (const StudioMenuEntry& entry : menu) {
            out.push_back(entry.separator ? "-" : (entry.enabled ? "" : "!") + entry.title);
        }
        return out;
    };
    std::vector<std::string> done;
    StudioVideoLaneMenuActions actions;
    actions.replace = [&] { done.push_back("replace"); };
    actions.setStart = [&](double at) { done.push_back("start " + std::to_string(at)); };
    actions.togglePreview = [&] { done.push_back("toggle"); };
    actions.place = [&](StudioVideoPlace place) { done.push_back("place " + studioVideoPlaceValue(place)); };
    actions.remove = [&] { done.push_back("remove"); };

    const StudioVideo atZero = laneVideo("/m/Pier.mov", 0, true);
    // The video already starts at 0, so the menu has no entry for moving it to the beginning.
    // `toggleSound` is still unset, which is why the sound entry is there but disabled, with a tip
    // that says why.
    const StudioMenuModel plain = studioVideoLaneMenu(atZero, 2.5, false, StudioVideoPlace::below, true, actions);
    EXPECT_EQ(titlesOf(plain), (std::vector<std::string>{"Replace Reference Video\u2026", "Start Video at Playhead",
                                                         "Hide Video", "Layout", "!Hear Video Sound", "-",
                                                         "Remove Reference Video"}));
    EXPECT_EQ(plain[4].tip, "Playing the video's own sound is not part of this build yet.");
    const StudioMenuModel& layout = plain[3].submenu;
    ASSERT_EQ(layout.size(), 4U);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // The mark must be on the last place, below, and on no other, so the check covers the
        // unmarked entries too.
        EXPECT_EQ(layout[i].state == StudioMenuEntry::State::on, i == 3) << layout[i].title;
    }
    EXPECT_EQ(layout[0].title, "Right of the Sound");
    layout[1].run();
    plain[1].run();
    // Running an entry calls the action with the entry's own value: the second place is left, and
    // the playhead at 2.5 s comes out as "2.500000" because std::to_string writes six decimals.
    EXPECT_EQ(done, (std::vector<std::string>{"place left", "start 2.500000"}));

    actions.toggleSound = [&] { done.push_back("sound"); };
    // The opposite case: a start of 1.5 s brings in the entry for the beginning, a hidden preview
    // turns Hide into Show, and sound that is on offers Mute. The new entry moves the later ones
    // down by one.
    const StudioMenuModel moved =
        studioVideoLaneMenu(laneVideo("/m/Pier.mov", 1.5, true), 2.5, true, StudioVideoPlace::right, false, actions);
    EXPECT_EQ(titlesOf(moved), (std::vector<std::string>{"Replace Reference Video\u2026", "Start Video at Playhead",
                                                         "Start Video at the Beginning", "Show Video", "Layout",
                                                         "Mute Video Sound", "-", "Remove Reference Video"}));
    moved[2].run();
    EXPECT_EQ(done.back(), "start 0.000000");
}

// ---- The AI's checkpoint

struct AIHarness : SessionHarness {
    AIHarness() {
        session.openMix(soundOfLayers(2), false);
        drain();
    }
    // The same folder the harness hands to the session as its frames root, with the sound's id
    // below it. The id is read at each call, so after another sound is opened this is that sound's
    // folder.
    fs::path frames() const { return folder.path() / "zav-ai-frames" / session.mix().id; }
    void makeFrames() {
        fs::create_directories(frames());
        std::ofstream(frames() / "f.png") << "x";
    }
    // The checkpoint has to be taken before the edit, or it would hold the changed sound and a
    // revert would have nothing to go back to. Each call drops one layer, so the harness's two
    // layers allow two calls.
    void aiChange() {
        session.ensureAICheckpoint();
        StudioMix changed = session.mix();
        changed.layers.pop_back();
        session.commitMix(changed);
    }
};

TEST(StudioSessionAICheckpoint, revertPutsTheSoundBackAsOneStepThatUndoTakesBack) {
    AIHarness h;
    const StudioMix before = h.session.mix();
    h.aiChange();
    h.makeFrames();
    EXPECT_TRUE(h.session.aiChangedSound());
    const StudioMix changed = h.session.mix();
    // Counted just before the revert, since opening the sound and the change itself may have asked
    // for remixes too.
    const std::size_t remixes = h.session.remixRequests.size();
    h.session.revertAIChanges();
    EXPECT_EQ(h.session.mix(), before);
    EXPECT_FALSE(h.session.aiCheckpoint());
    EXPECT_FALSE(fs::exists(h.frames()));
    EXPECT_EQ(h.session.remixRequests.size(), remixes + 1);
    EXPECT_GE(h.count(StudioChange::Kind::lanes), 1U);
    h.session.undo();
    // Undo after the revert brings the AI's version back, so the revert was committed as a normal
    // step and loses nothing.
    EXPECT_EQ(h.session.mix(), changed);
}

TEST(StudioSessionAICheckpoint, anUndoneChangeOrAnotherSoundOnlyDropsTheCheckpoint) {
    AIHarness h;
    h.aiChange();
    // Undo makes the sound equal to the checkpoint again, so there is no change left to revert:
    // the call below drops the checkpoint and commits nothing.
    h.session.undo();
    EXPECT_FALSE(h.session.aiChangedSound());
    const std::size_t commits = h.session.commits.size();
    h.session.revertAIChanges();
    EXPECT_FALSE(h.session.aiCheckpoint());
    EXPECT_EQ(h.session.commits.size(), commits);

    h.aiChange();
    // A checkpoint belongs to the sound it was taken from. If it were put back here, the
    // three-layer sound would be overwritten by a different one.
    h.session.openMix(soundOfLayers(3), false);
    EXPECT_FALSE(h.session.aiChangedSound());
    const StudioMix other = h.session.mix();
    h.session.revertAIChanges();
    EXPECT_EQ(h.session.mix(), other);
    EXPECT_FALSE(h.session.aiCheckpoint());
    // Without a checkpoint revert deletes the frames and changes nothing else.
    h.makeFrames();
    h.session.revertAIChanges();
    EXPECT_FALSE(fs::exists(h.frames()));
    EXPECT_EQ(h.session.mix(), other);
}

TEST(StudioSessionAICheckpoint, theCheckpointIsTakenOncePerSound) {
    AIHarness h;
    h.aiChange();
    const StudioMix first = *h.session.aiCheckpoint();
    h.aiChange();
    // The second change finds a checkpoint and leaves it alone, so it still holds both layers
    // although the sound has none left. Taking a new one would make a revert go back only halfway.
    EXPECT_EQ(*h.session.aiCheckpoint(), first);
    h.session.clearAICheckpoint();
    EXPECT_FALSE(h.session.aiCheckpoint());
}

// ---- The layout save

TEST(StudioSessionLayoutSave, aBurstOfDragsWritesOnceHalfASecondAfterTheLast) {
    SessionHarness h;
    // Put straight into the map, which doesn't count as a write; `writes` grows through
    // setStateValue alone.
    h.library.values["native:studio-layout"] = {{"sources", 256}, {"inspector", 296}, {"timeline", 180}};
    const int writes = h.library.writes;
    double sources = 260;
    // Reads `sources` through a reference, so it gives the width at the time it is called. The
    // three drags make it 270, 280 and 290.
    const auto measure = [&] { return std::optional(StudioSession::ColumnWidths{true, sources, 300.0}); };
    for (int drag = 0; drag < 3; ++drag) {
        sources += 10;
        h.session.scheduleLayoutSave(measure);
        // Shorter than the half second the save waits, so the next drag arrives while the last
        // save is still pending and takes its place.
        h.queue.advance(0.1);
    }
    EXPECT_EQ(h.library.writes, writes);
    // Together with the 0.1 s after the last drag this makes 0.55 s, just past the wait, so
    // exactly one write is due.
    h.queue.advance(0.45);
    EXPECT_EQ(h.library.writes, writes + 1);
    // The stored value is replaced as a whole and not merged: the old timeline entry is gone.
    EXPECT_EQ(h.library.values.at("native:studio-layout"), (nlohmann::json{{"sources", 290.0}, {"inspector", 300.0}}));
    // The same widths again: nothing written.
    h.session.scheduleLayoutSave(measure);
    h.queue.advance(0.6);
    EXPECT_EQ(h.library.writes, writes + 1);
}

} // namespace
} // namespace zav
