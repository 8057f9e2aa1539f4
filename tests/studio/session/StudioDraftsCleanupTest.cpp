/*
 * Checks the deletion of imported video copies that no sound refers to. The harness fills the
 * videos folder with small files, and the tests name some of them in drafts, in recovery or in the
 * open sound, run the cleanup and look at which files are left. A copy goes only if its name has
 * the import's form and none of those three places uses it. If a stored sound cannot be read,
 * nothing is deleted, since its video is unknown.
 */
#include "StudioSessionTestSupport.h"

#include "composition/store/StudioFolders.h"
#include "composition/store/StudioStoredTexts.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

using namespace studio_session_test;

// A "Studio Videos" folder of the test run, empty at the start.
struct VideoCopiesHarness : SessionHarness {
    VideoCopiesHarness() {
        session.realDrafts = true;
        std::filesystem::remove_all(videos);
        std::filesystem::create_directories(videos);
    }
    ~VideoCopiesHarness() { std::filesystem::remove_all(videos); }

    std::filesystem::path copy(const std::string& name) {
        const auto path = videos / name;
        // The stream is a temporary, so the file is written and closed before the path is
        // returned.
        std::ofstream(path) << "movie";
        return path;
    }
    static StudioMix withVideo(const std::filesystem::path& path) {
        StudioMix mix;
        mix.name = "With video";
        StudioLayer layer;
        layer.sound.kind = "recording";
        mix.layers = {layer, layer};
        mix.layers[1].id = newUuidText();
        StudioVideo video;
        video.path = path.string();
        video.name = path.filename().string();
        mix.video = video;
        return mix;
    }

    // This initializer runs before the constructor's body, although it is declared below it, so
    // the constructor can already empty the folder.
    std::filesystem::path videos = studioVideosFolder();
};

TEST(StudioVideoCopies, onlyCopiesNoSoundUsesAreDeleted) {
    VideoCopiesHarness h;
    const auto drafted = h.copy("Draft 1080p.mov");
    const auto recovered = h.copy("Removed 1080p 2.mov");
    const auto open = h.copy("Open 1080p.mov");
    const auto unused = h.copy("Old 1080p.mov");
    // A name may carry a number after the resolution, as in "1080p 3", and still count as a copy.
    // "1080p 3b" does not, because what follows is not purely a number.
    const auto unusedNumbered = h.copy("Old 1080p 3.mov");
    const auto notACopy = h.copy("Notes.txt");
    const auto almost = h.copy("Old 1080p 3b.mov");
    // The folder and the link have names that fit a copy and are used by no sound, so just their
    // kind keeps them from being deleted.
    std::filesystem::create_directory(h.videos / "Sub 1080p.mov");
    std::filesystem::create_symlink(unused, h.videos / "Link 1080p.mov");

    h.session.writeDrafts({VideoCopiesHarness::withVideo(drafted)});
    // The extra "." makes this path differ as text from the one the folder listing gives, so
    // comparing plain strings would take the file for unused.
    h.session.writeRecovery({{VideoCopiesHarness::withVideo(h.videos / "." / "Removed 1080p 2.mov"), StudioDate::now()}});
    h.session.replaceMix(VideoCopiesHarness::withVideo(open)); // the open sound was never stored

    h.session.removeUnusedVideoCopiesOnce();
    EXPECT_TRUE(std::filesystem::exists(drafted));
    EXPECT_TRUE(std::filesystem::exists(recovered)) << "named another way, the same file";
    EXPECT_TRUE(std::filesystem::exists(open));
    EXPECT_FALSE(std::filesystem::exists(unused));
    EXPECT_FALSE(std::filesystem::exists(unusedNumbered));
    EXPECT_TRUE(std::filesystem::exists(notACopy)) << "only the import's own copies are deleted";
    EXPECT_TRUE(std::filesystem::exists(almost));
    EXPECT_TRUE(std::filesystem::is_directory(h.videos / "Sub 1080p.mov"));
    // The link's target was deleted above, so exists would follow it and report false. is_symlink
    // looks at the link itself.
    EXPECT_TRUE(std::filesystem::is_symlink(h.videos / "Link 1080p.mov"));

    // Once per session.
    const auto later = h.copy("Later 1080p.mov");
    h.session.removeUnusedVideoCopiesOnce();
    EXPECT_TRUE(std::filesystem::exists(later));
}

TEST(StudioVideoCopies, oneStoredSoundThatDoesNotReadDeletesNothing) {
    VideoCopiesHarness h;
    const auto unused = h.copy("Old 1080p.mov");
    h.session.writeDrafts({VideoCopiesHarness::withVideo(h.videos / "Other 1080p.mov")});
    auto texts = storedTextList(h.library.stateValue(std::string(kStudioDraftsKey)));
    // This entry has no readable name or video, so it could belong to a sound that uses the unused
    // file.
    texts.push_back("{\"name\": 3}");
    h.library.values[std::string(kStudioDraftsKey)] = textListValue(texts);
    // Calls the cleanup itself, without the limit of one run per session.
    h.session.removeUnusedVideoCopies();
    EXPECT_TRUE(std::filesystem::exists(unused));
}

TEST(StudioVideoCopies, aMissingFolderOrOneThatIsAFileOrALinkEndsQuietly) {
    VideoCopiesHarness h;
    testing::TemporaryFolder elsewhere("studio-videos-elsewhere");
    // The name fits a copy and no sound uses it, so this file would be deleted if the cleanup
    // followed the link to its folder.
    const auto outside = elsewhere.path() / "Outside 1080p.mov";
    std::ofstream(outside) << "movie";

    std::filesystem::remove_all(h.videos);
    h.session.removeUnusedVideoCopies();
    std::ofstream(h.videos) << "a file";
    h.session.removeUnusedVideoCopies();
    std::filesystem::remove(h.videos);
    std::filesystem::create_directory_symlink(elsewhere.path(), h.videos);
    h.session.removeUnusedVideoCopies();
    EXPECT_TRUE(std::filesystem::exists(outside)) << "a linked folder is never listed";
    // Removes the link and not the folder it points to.
    std::filesystem::remove(h.videos);
}

} // namespace
} // namespace zav
