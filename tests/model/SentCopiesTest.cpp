/*
 * Checks how writeSentCopy puts a sound into a folder for other programs: it copies the cached
 * render when that file exists and otherwise asks the player to render the source. Each test works
 * in its own emptied folder, and a cache path that was not written, "no render", forces the second
 * route. Results are read back from disk as file names, content and permission bits. The content
 * tells the routes apart, because the fake player writes "render of" and the source path.
 */
#include "model/SentCopies.h"

#include "LibraryModelFakes.h"
#include "ScopedUmask.h"
#include "platform/AtomicFile.h"
#include "platform/StateFiles.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Removes what an earlier use of the same name left, so a test starts without taken names. The
// umask test relies on this, as it asks for the same folder in every pass.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = testRunFolder() / "sent-copies" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Sorted because a directory is listed in no fixed order. Comparing the whole list also reveals a
// partial file left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A sent copy is rendered under a locked partial name beside its place, which the start-up sweeps remove
// after a kill, and it is given its name only when whole; a failed render or a taken name leaves nothing.
TEST(SentCopies, aRenderIsWrittenUnderAPartialNameAndNamedOnlyWhenWhole) {
    const fs::path folder = freshFolder("render");
    const fs::path source = folder / "Door.wav";
    writeFileAtomically(source, "RIFF");
    // Not created here: writeSentCopy has to make the folder itself.
    const fs::path sent = folder / "Sent Audio";
    fakes::FakePlayerServices player;

    writeSentCopy(sent / "Door 3fa9c2.wav", folder / "no render", source, {}, std::nullopt, player);
    ASSERT_EQ(player.renders().size(), 1u);
    const fs::path renderedAt = player.renders()[0].destination;
    EXPECT_EQ(renderedAt.parent_path(), sent);
    EXPECT_TRUE(isPartialCopyName(renderedAt.filename().string())) << renderedAt;
    EXPECT_EQ(namesIn(sent), (std::vector<std::string>{"Door 3fa9c2.wav"}));
    EXPECT_EQ(readFile(sent / "Door 3fa9c2.wav"), "render of " + source.string());

    player.renderFailure = "The sound could not be rendered.";
    EXPECT_THROW(
        writeSentCopy(sent / "Bell 1a2b3c.wav", folder / "no render", source, {}, std::nullopt, player),
        Failure);
    EXPECT_EQ(namesIn(sent), (std::vector<std::string>{"Door 3fa9c2.wav"}));
}

TEST(SentCopies, aCachedRenderIsCopiedWholeAndNeverOverATakenName) {
    const fs::path folder = freshFolder("cached");
    const fs::path cached = folder / "render.wav";
    writeFileAtomically(cached, "cached render");
    const fs::path sent = folder / "Sent Audio";
    fakes::FakePlayerServices player;

    writeSentCopy(sent / "Door 3fa9c2.wav", cached, folder / "Door.wav", {}, std::nullopt, player);
    EXPECT_EQ(readFile(sent / "Door 3fa9c2.wav"), "cached render");
    // Gives the cache other content, so that replacing the first copy would show in the check
    // after the refused one.
    writeFileAtomically(cached, "another render");
    EXPECT_THROW(
        writeSentCopy(sent / "Door 3fa9c2.wav", cached, folder / "Door.wav", {}, std::nullopt, player),
        fs::filesystem_error);
    EXPECT_EQ(readFile(sent / "Door 3fa9c2.wav"), "cached render");
    EXPECT_EQ(namesIn(sent), (std::vector<std::string>{"Door 3fa9c2.wav"}));
    // Door.wav was not written in this test and nothing was rendered, so the content can only have
    // come from the cache.
    EXPECT_TRUE(player.renders().empty());
}

// A sent copy is handed to other programs as the user's file: it follows their umask, whether it is copied
// from a private render (0600) or rendered under its partial name.
TEST(SentCopies, aSentCopyFollowsTheUsersUmask) {
    // A new file gets 0666 without the bits of the mask: 022 leaves 0644, 077 leaves 0600 and 002
    // leaves 0664. On failure the mask is printed in decimal, so 022 reads as 18.
    for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
        const test::ScopedUmask umask(mask);
        const fs::path folder = freshFolder("mode");
        const fs::path cached = folder / "render.wav";
        // The cache is private whatever the umask, so copying its permissions along would fail for
        // the masks 022 and 002.
        writeFileAtomically(cached, "cached render", FileAccess::ownerOnly);
        const fs::path sent = folder / "Sent Audio";
        fakes::FakePlayerServices player;

        writeSentCopy(sent / "Door 3fa9c2.wav", cached, folder / "Door.wav", {}, std::nullopt, player);
        writeSentCopy(sent / "Bell 1a2b3c.wav", folder / "no render", folder / "Door.wav", {}, std::nullopt,
                      player);
        EXPECT_EQ(test::permissionBits(sent / "Door 3fa9c2.wav"), expected) << "copied, umask " << mask;
        EXPECT_EQ(test::permissionBits(sent / "Bell 1a2b3c.wav"), expected) << "rendered, umask " << mask;
    }
}

} // namespace
} // namespace zav
