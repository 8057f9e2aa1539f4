#include "TemporaryFolder.h"
#include "TestClips.h"

#include "pages/studio/NativeStudioVideoPreview.h"
#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace zav {
namespace {

namespace fs = std::filesystem;

// A player on a stepped clock: seeks wait until the test finishes them, time moves only when told.
class FakeVideoPlayback final : public VideoPlayback {
public:
    struct Seek {
        double time;
        double tolerance;
        std::function<void(bool)> done;
    };

    void open(std::optional<fs::path> file) override {
        opened.push_back(file);
        finishPending(false);
        position = 0;
        rate = 0;
    }
    double currentTime() const override { return position + (rate != 0 ? clock - started : 0); }
    bool playing() const override { return rate != 0; }
    void seek(double seconds, double tolerance, std::function<void(bool)> done) override {
        finishPending(false);
        position = seconds;
        started = clock;
        seeks.push_back({seconds, tolerance, std::move(done)});
        pending = seeks.size() - 1;
    }
    void play() override {
        rate = 1;
        started = clock;
    }
    void pause() override {
        position = currentTime();
        rate = 0;
    }
    void setPictureSize(int, int) override {}
    bool muted() const override { return mutedFlag; }
    void setMuted(bool muted) override { mutedFlag = muted; }

    // The player reached the latest seek's target.
    void reach() { finishPending(true); }
    void step(double seconds) { clock += seconds; }

    std::vector<std::optional<fs::path>> opened;
    std::vector<Seek> seeks;
    double clock = 0;
    bool mutedFlag = false;

private:
    void finishPending(bool finished) {
        if (!pending) {
            return;
        }
        auto done = std::exchange(seeks[*pending].done, nullptr);
        pending.reset();
        if (done) {
            done(finished);
        }
    }

    double position = 0;
    double started = 0;
    double rate = 0;
    std::optional<std::size_t> pending;
};

struct PreviewHarness {
    PreviewHarness() {
        auto fake = std::make_unique<FakeVideoPlayback>();
        player = fake.get();
        view = std::make_unique<NativeStudioVideoPreview>(queue, background, std::move(fake));
        std::ofstream(folder.path() / "Pier.mov") << "frames";
    }
    StudioVideo record(const std::string& name, double offset = 0) const {
        StudioVideo video;
        video.name = name;
        video.path = (folder.path() / (name + ".mov")).string();
        video.duration = 10;
        video.offset = offset;
        return video;
    }

    testing::TemporaryFolder folder{"studio-video-preview"};
    ManualMainQueue queue;
    ManualMainQueue background;
    FakeVideoPlayback* player = nullptr;
    std::unique_ptr<NativeStudioVideoPreview> view;
};

TEST(StudioVideoPreview, scrubsPlaysAndSyncsThePlayerByThePolicy) {
    PreviewHarness h;
    h.view->load(h.record("Pier", 2.5));
    ASSERT_EQ(h.player->opened.size(), 1U);
    EXPECT_EQ(h.player->opened.front(), h.folder.path() / "Pier.mov");
    EXPECT_TRUE(h.player->muted()) << "the video plays muted";
    EXPECT_EQ(h.view->accessibleName(), QStringLiteral("Video preview"));

    // A time before the video's start shows its first frame.
    h.view->seek(1);
    ASSERT_EQ(h.player->seeks.size(), 1U);
    EXPECT_EQ(h.player->seeks[0].time, 0);
    EXPECT_EQ(h.player->seeks[0].tolerance, 0.04);

    // Playback: an exact seek, and play once it is reached.
    h.view->play(4);
    ASSERT_EQ(h.player->seeks.size(), 2U);
    EXPECT_EQ(h.player->seeks[1].time, 1.5);
    EXPECT_EQ(h.player->seeks[1].tolerance, 0);
    EXPECT_FALSE(h.player->playing());
    h.player->reach();
    EXPECT_TRUE(h.player->playing());

    // Seeking while playing does nothing.
    h.view->seek(7);
    EXPECT_EQ(h.player->seeks.size(), 2U);

    // The sound plays on; the video drifts 0.11 s (left), then 0.14 s (put back exactly).
    h.player->step(1);
    h.view->sync(4 + 1 + 0.11);
    EXPECT_EQ(h.player->seeks.size(), 2U);
    h.view->sync(4 + 1 - 0.11);
    EXPECT_EQ(h.player->seeks.size(), 2U);
    h.view->sync(4 + 1 + 0.14);
    ASSERT_EQ(h.player->seeks.size(), 3U);
    EXPECT_NEAR(h.player->seeks[2].time, 2.64, 1e-9);
    EXPECT_EQ(h.player->seeks[2].tolerance, 0);

    // Stopped: a scrub moves the picture again.
    h.view->pause();
    h.view->seek(3);
    ASSERT_EQ(h.player->seeks.size(), 4U);
    EXPECT_EQ(h.player->seeks[3].time, 0.5);
}

TEST(StudioVideoPreview, aPlayerThatNeverReachesItsTargetNeverStartsPlaying) {
    PreviewHarness h;
    h.view->load(h.record("Pier"));
    h.view->play(2);
    h.player->step(5);
    h.view->sync(7); // not playing: nothing to chase
    EXPECT_EQ(h.player->seeks.size(), 1U);
    EXPECT_FALSE(h.player->playing());
    // A later start interrupts the first seek, which must not start the player either.
    h.view->play(3);
    EXPECT_FALSE(h.player->playing());
    h.player->reach();
    EXPECT_TRUE(h.player->playing());
    EXPECT_DOUBLE_EQ(h.player->currentTime(), 3);
    // Loading another file while a start waits drops it.
    h.view->pause();
    h.view->play(4);
    h.view->load(std::nullopt);
    EXPECT_FALSE(h.player->playing());
}

TEST(StudioVideoPreview, aFileThatIsGoneShowsNothingAndBookmarksAreRenewedOnlyWhenStale) {
    PreviewHarness h;
    const fs::path file = h.folder.path() / "Pier.mov";

    // A bookmark of a file since replaced at its path: stale, so a fresh one is offered.
    StudioVideo stale = h.record("Pier");
    stale.bookmark = studioVideoBookmark(file);
    ASSERT_TRUE(stale.bookmark);
    // Made beside it and moved over it, so the new file cannot take the old one's inode.
    std::ofstream(h.folder.path() / "Pier.new") << "another file";
    fs::rename(h.folder.path() / "Pier.new", file);
    h.view->load(stale);
    ASSERT_TRUE(h.view->file().file());
    EXPECT_TRUE(h.view->file().freshBookmark());

    // A current bookmark: none.
    StudioVideo current = h.record("Pier");
    current.bookmark = studioVideoBookmark(file);
    h.view->load(current);
    EXPECT_TRUE(h.view->file().file());
    EXPECT_FALSE(h.view->file().freshBookmark());

    // Gone: no file, no fresh bookmark (even after one was made), and the player shows nothing.
    h.view->load(stale);
    ASSERT_TRUE(h.view->file().freshBookmark());
    h.view->load(h.record("Gone"));
    EXPECT_FALSE(h.view->file().file());
    EXPECT_FALSE(h.view->file().freshBookmark());
    EXPECT_EQ(h.player->opened.back(), std::nullopt);
    const std::size_t seeks = h.player->seeks.size();
    h.view->seek(2);
    h.view->play(2);
    EXPECT_EQ(h.player->seeks.size(), seeks);

    // An offset that is not a number is no start at all.
    h.view->load(h.record("Pier", std::numeric_limits<double>::quiet_NaN()));
    h.view->seek(2);
    ASSERT_FALSE(h.player->seeks.empty());
    EXPECT_EQ(h.player->seeks.back().time, 2);
}

TEST(StudioVideoPreview, holdsAccessToTheFileItShowsAndEndsItForTheNextOrWhenItGoes) {
    PreviewHarness h;
    std::ofstream(h.folder.path() / "Dock.mov") << "frames";
    const std::int64_t before = FolderAccess::system().openCount();
    StudioVideo pier = h.record("Pier");
    pier.bookmark = studioVideoBookmark(h.folder.path() / "Pier.mov");
    StudioVideo dock = h.record("Dock");
    dock.bookmark = studioVideoBookmark(h.folder.path() / "Dock.mov");
    ASSERT_TRUE(pier.bookmark && dock.bookmark);

    h.view->load(pier);
    const std::int64_t one = FolderAccess::system().openCount() - before;
    EXPECT_EQ(one, 1) << "access to a bookmarked file is held while it shows";
    h.view->load(dock);
    EXPECT_EQ(FolderAccess::system().openCount() - before, one) << "the first file's access ended";
    h.view->load(std::nullopt);
    EXPECT_EQ(FolderAccess::system().openCount(), before);
    h.view->load(pier);
    h.view.reset();
    EXPECT_EQ(FolderAccess::system().openCount(), before) << "a view that goes ends its access";
}

TEST(StudioVideoPreview, reportsTheAspectOfWhatItShows) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    PreviewHarness h;
    std::vector<double> aspects;
    h.view->onAspect = [&](double aspect) { aspects.push_back(aspect); };
    for (const auto& [name, size] : std::vector<std::pair<std::string, std::string>>{{"Wide", "1280x720"},
                                                                                     {"Tall", "720x1280"}}) {
        ASSERT_TRUE(testing::makeVideoClip(h.folder.path() / (name + ".mov"), "testsrc=s=" + size + ":r=10:d=0.3"));
        h.view->load(h.record(name));
        while (h.background.runPending() + h.queue.runPending() > 0) {
        }
    }
    ASSERT_EQ(aspects.size(), 2U);
    EXPECT_NEAR(aspects[0], 1.778, 0.001);
    EXPECT_NEAR(aspects[1], 0.5625, 1e-9);
}

} // namespace
} // namespace zav
