// What a Studio export or save killed in the middle leaves, and what the next start takes away.
#include "KilledCopy.h"
#include "ScopedUmask.h"
#include "TemporaryFolder.h"
#include "platform/StateFiles.h"
#include "storage/app/ApplicationFolders.h"
#include "studio/engine/StudioRenderer.h"
#include "studio/session/StudioOutputRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Ten seconds of a tone: about 2.9 MB of WAV, written in many chunks.
const StudioRenderer::Output& longSound() {
    static const StudioRenderer::Output sound = [] {
        StudioRenderer::Output output;
        const std::size_t frames = 480000;
        output.left.resize(frames);
        output.right.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            output.left[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
            output.right[i] = output.left[i];
        }
        return output;
    }();
    return sound;
}

// The files (and bytes) below `folder`, links not followed.
struct Contents {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    std::vector<fs::path> paths;
};

Contents contentsOf(const fs::path& folder) {
    Contents contents;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error)) {
            ++contents.files;
            contents.bytes += it->file_size(error);
            contents.paths.push_back(it->path());
        }
    }
    return contents;
}

std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool isStudioFolder(const fs::path& path) {
    return path.filename().string().starts_with(kStudioTemporaryFolderPrefix);
}

// True when a partial file under `folder` holds more than a WAV header: the writer is in the middle.
bool partialBeingWritten(const fs::path& folder) {
    for (const fs::path& file : contentsOf(folder).paths) {
        std::error_code error;
        if (isPartialCopyName(file.filename().string()) && fs::file_size(file, error) > 44) {
            return true;
        }
    }
    return false;
}

// Runs `writer` over and over in a child process and kills it with SIGKILL once `inTheMiddle` holds (or,
// with `randomDelay`, that many microseconds after the child started). Whether the child was killed.
bool killWriter(const std::function<void()>& writer, const std::function<bool()>& inTheMiddle,
                std::chrono::microseconds randomDelay = std::chrono::microseconds(-1)) {
    int started[2];
    if (::pipe(started) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(started[0]);
        if (::write(started[1], "s", 1) != 1) {
            ::_exit(1);
        }
        for (;;) {
            writer();
        }
    }
    ::close(started[1]);
    char byte = 0;
    const bool running = ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    if (running && randomDelay.count() >= 0) {
        std::this_thread::sleep_for(randomDelay);
    } else if (running) {
        // Bounded so that a writer that never gets going fails the test instead of hanging it.
        for (int look = 0; look < 600000 && !inTheMiddle(); ++look) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Another copy of the program at work: a child process that holds a partial export in `chosen` and a
// Studio folder with a partial save in it until this ends.
class RunningCopy {
public:
    explicit RunningCopy(const fs::path& chosen) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            const fs::path studio = makeStudioTemporaryFolder();
            {
                const LockedPartialFile exporting(chosen);
                const LockedPartialFile saving(studio);
                const std::string text = exporting.path().string() + "\n" + studio.string() + "\n";
                char byte = 0;
                if (::write(ready[1], text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
                    (void)::read(stop[0], &byte, 1);
                }
            }
            closeStudioTemporaryFolder(studio);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        std::string text(8192, '\0');
        const ssize_t got = ::read(ready[0], text.data(), text.size());
        ::close(ready[0]);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        const std::size_t line = text.find('\n');
        if (line == std::string::npos) {
            ADD_FAILURE() << "the other copy did not start";
            return;
        }
        exporting_ = text.substr(0, line);
        studioFolder_ = text.substr(line + 1, text.size() - line - 2);
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    ~RunningCopy() {
        ::close(stop_);
        int status = 0;
        ::waitpid(child_, &status, 0);
    }

    const fs::path& exporting() const { return exporting_; }
    const fs::path& studioFolder() const { return studioFolder_; }

private:
    pid_t child_ = -1;
    int stop_ = -1;
    fs::path exporting_;
    fs::path studioFolder_;
};

class StudioKilledOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(prepareApplicationFolders());
        for (const fs::path& entry : entriesOf(studioTemporaryParent())) {
            fs::remove_all(entry);
        }
    }

    std::vector<fs::path> studioFolders() const {
        std::vector<fs::path> folders;
        for (const fs::path& entry : entriesOf(studioTemporaryParent())) {
            if (isStudioFolder(entry)) {
                folders.push_back(entry);
            }
        }
        return folders;
    }

    testing::TemporaryFolder music{"Music"};
};

// An export into a folder the person chose and a save (rendered into a Studio folder first), each killed
// while it writes: the kill leaves a hidden partial export beside the chosen name and a Studio folder in
// the runtime folder; the next start removes both, and keeps a finished export and what another running
// copy is writing.
TEST_F(StudioKilledOutput, aKilledExportAndSaveLeaveNothingAfterTheNextStart) {
    const test::ScopedUmask umask(022);
    const fs::path chosen = music.path();
    StudioRenderer::exportWav(longSound(), chosen / "finished.wav");
    const fs::path target = chosen / "chase-whoosh.wav";

    ASSERT_TRUE(killWriter([&] { StudioRenderer::exportWav(longSound(), target); },
                           [&] { return partialBeingWritten(chosen); }));
    ASSERT_TRUE(killWriter(
        [] {
            const fs::path folder = makeStudioTemporaryFolder();
            StudioRenderer::exportWav(longSound(), folder / "Chase.wav");
        },
        [&] { return partialBeingWritten(studioTemporaryParent()); }));

    const auto partialsIn = [](const fs::path& folder) {
        std::size_t count = 0;
        for (const fs::path& file : contentsOf(folder).paths) {
            count += isPartialCopyName(file.filename().string()) ? 1 : 0;
        }
        return count;
    };
    ASSERT_GE(partialsIn(chosen), 1u) << "the killed export left its partial file";
    ASSERT_GE(studioFolders().size(), 1u) << "the killed save left its Studio folder";

    const RunningCopy other(chosen);
    ASSERT_FALSE(other.exporting().empty());
    EXPECT_EQ(prepareApplicationFolders(), true);

    std::vector<fs::path> expectedChosen{chosen / "finished.wav", other.exporting()};
    if (fs::exists(target)) {
        expectedChosen.push_back(target); // an earlier round of the killed writer finished
    }
    std::sort(expectedChosen.begin(), expectedChosen.end());
    EXPECT_EQ(entriesOf(chosen), expectedChosen);
    EXPECT_EQ(studioFolders(), std::vector<fs::path>{other.studioFolder()});
    EXPECT_EQ(contentsOf(other.studioFolder()).files, 1u) << "the other copy's save is left whole";
    EXPECT_EQ(test::permissionBits(chosen / "finished.wav"), 0644u);
}

// A finished export is the person's file: its mode follows their umask (the partial was owner-only).
TEST_F(StudioKilledOutput, anExportedWavFollowsTheUmask) {
    for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
        const test::ScopedUmask umask(mask);
        const fs::path file = music.path() / ("export-" + std::to_string(mask) + ".wav");
        StudioRenderer::exportWav(longSound(), file);
        EXPECT_EQ(test::permissionBits(file), expected) << "umask " << mask;
        const fs::path folder = makeStudioTemporaryFolder();
        writeExportWav(longSound(), folder / "take.wav", false, false);
        EXPECT_EQ(test::permissionBits(folder / "take.wav"), expected) << "a take, umask " << mask;
        closeStudioTemporaryFolder(folder);
        EXPECT_FALSE(fs::exists(folder));
    }
}

// The count behind the claim: 100 kills at random moments of each Studio writer, then one start. Prints
// what was left before the start; nothing may be left after it.
TEST_F(StudioKilledOutput, aHundredKillsAtRandomMomentsOfEachWriterLeaveNothingAfterAStart) {
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> delay(0, 40000);
    const fs::path chosen = music.path();
    for (int round = 0; round < 100; ++round) {
        const fs::path target = chosen / ("take-" + std::to_string(round) + ".wav");
        ASSERT_TRUE(killWriter([&] { StudioRenderer::exportWav(longSound(), target); }, {},
                               std::chrono::microseconds(delay(random))));
        ASSERT_TRUE(killWriter(
            [] {
                const fs::path folder = makeStudioTemporaryFolder();
                StudioRenderer::exportWav(longSound(), folder / "Chase.wav");
            },
            {}, std::chrono::microseconds(delay(random))));
    }
    const auto leftovers = [&] {
        Contents partials;
        for (const fs::path& file : contentsOf(chosen).paths) {
            if (isPartialCopyName(file.filename().string())) {
                ++partials.files;
                partials.bytes += fs::file_size(file);
            }
        }
        return std::pair{partials, contentsOf(studioTemporaryParent())};
    };
    const auto [exportsBefore, savesBefore] = leftovers();
    const std::size_t foldersBefore = studioFolders().size();
    std::cout << "before the start: " << exportsBefore.files << " partial exports (" << exportsBefore.bytes
              << " bytes) in the chosen folder, " << foldersBefore << " Studio folders holding "
              << savesBefore.files << " files (" << savesBefore.bytes << " bytes)\n";

    ASSERT_TRUE(prepareApplicationFolders());
    const auto [exportsAfter, savesAfter] = leftovers();
    std::cout << "after the start: " << exportsAfter.files << " partial exports (" << exportsAfter.bytes
              << " bytes), " << studioFolders().size() << " Studio folders holding " << savesAfter.files
              << " files (" << savesAfter.bytes << " bytes)\n";
    EXPECT_EQ(exportsAfter.files, 0u);
    EXPECT_EQ(studioFolders().size(), 0u);
    EXPECT_EQ(savesAfter.files, 0u);
    EXPECT_TRUE(fs::is_empty(partialFileJournalFolder())) << "no note outlives its writer";
}

} // namespace
} // namespace zav
