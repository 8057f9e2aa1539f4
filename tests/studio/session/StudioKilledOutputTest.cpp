// What a Studio export or save killed in the middle leaves, and what the next start takes away.
#include "KilledCopy.h"
#include "OrphanReaper.h"
#include "PartialFileNames.h"
#include "ScopedUmask.h"
#include "TemporaryFolder.h"
#include "TestClips.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/engine/StudioVideoAnalysis.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/StateFiles.h"
#include "projects/ProjectTransfer.h"
#include "storage/app/ApplicationFolders.h"
#include "studio/session/StudioOutputRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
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
using test::Contents;
using test::contentsOf;
using test::killWriter;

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

// True when an export's partial file (".zav-wav-" and a UUID) under `folder` holds more than a WAV header:
// the writer is in the middle.
bool partialBeingWritten(const fs::path& folder) {
    for (const fs::path& file : contentsOf(folder).paths) {
        std::error_code error;
        if (test::isStudioExportTemporary(file.filename().string()) && fs::file_size(file, error) > 44) {
            return true;
        }
    }
    return false;
}

// Another copy of the program at work: a child process that holds a partial export in `chosen` and a
// Studio folder with a partial save in it until this ends.
class RunningCopy : public test::ProcessAtWork {
public:
    explicit RunningCopy(const fs::path& chosen)
        : ProcessAtWork(
              [&chosen](const Answer& answer) {
                  const fs::path studio = makeStudioTemporaryFolder();
                  {
                      const LockedPartialFile exporting(chosen, ".zav-wav-", "");
                      const LockedPartialFile saving(studio, ".zav-wav-", "");
                      answer({exporting.path().string(), studio.string()});
                  }
                  closeStudioTemporaryFolder(studio);
              },
              Ending::heldUntilDropped) {}

    fs::path exporting() const { return path(0); }
    fs::path studioFolder() const { return path(1); }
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
            count += test::isStudioExportTemporary(file.filename().string()) ? 1 : 0;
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
            if (test::isStudioExportTemporary(file.filename().string())) {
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

// The Studio package export as the export menu runs it: the finished mix as the package's WAV, the
// layer's recording copied into its "studio" folder, into `destination` (none: Downloads).
struct StudioPackageExport {
    explicit StudioPackageExport(const fs::path& recordings) {
        const fs::path take = recordings / "Chase take.wav";
        StudioRenderer::exportWav(longSound(), take);
        StudioLayer layer;
        layer.sound = StudioSound::recording("Chase take", 10);
        layer.sourcePath = take.string();
        mix.name = "Chase";
        mix.layers.push_back(layer);
        safe = studioSafeName(mix.name);
        manifest = studioPackageManifest(mix, safe, "2026-12-19T19:00:00Z", "Sound Designer", "10.0 s");
    }
    fs::path write(const std::optional<fs::path>& destination) const {
        ProjectTransfer::ExportOptions options;
        options.destination = destination;
        options.finish = [this](const fs::path& staging) { writeStudioPackageFiles(mix, manifest, staging); };
        return ProjectTransfer::exportStudioPackage(manifest, {safe}, true, safe, longSound(), options);
    }

    StudioMix mix;
    std::string safe;
    ProjectManifest manifest;
};

// The count behind the claim for the Studio package export: a hundred kills at random moments, into
// Downloads and a chosen folder by turns, then one start: nothing the export made is left there or in the
// runtime folder, and the finished packages, the person's look-alike folders and another running copy's
// package are kept.
TEST_F(StudioKilledOutput, aHundredKillsOfThePackageExportLeaveNothingAfterAStart) {
    const fs::path downloads = userDownloadsFolder();
    for (const fs::path& entry : entriesOf(downloads)) {
        fs::remove_all(entry);
    }
    testing::TemporaryFolder chosen{"Chosen"};
    const StudioPackageExport exporting(music.path());
    test::checkKilledPackageWrites(
        "Studio package export",
        [&exporting](const std::optional<fs::path>& destination) { return exporting.write(destination); }, downloads,
        chosen.path(), prepareApplicationFolders, partialFileJournalFolder(), 20261220);
    EXPECT_TRUE(studioFolders().empty()) << "nothing in the runtime folder";
}

// A program killed while it converts a reference video: the converter goes with it (gone, killed, not left
// to finish as an orphan), it was writing under a partial name with no copy at the final name, and the
// next start leaves no partial or orphan copy in the copies' folder. The converter is the real ffmpeg
// reading its input at the movie's own pace (-re), so that the kill always finds it at work.
TEST_F(StudioKilledOutput, aProgramKilledDuringAVideoConversionLeavesNoConverterAndNoCopy) {
    ZAV_SKIP_WITHOUT_FFMPEG();
    const auto realTool = findExecutable("ffmpeg");
    ASSERT_TRUE(realTool);
    const fs::path movie = music.path() / "Chase.mp4";
    ASSERT_TRUE(testing::makeClip(movie, {"-f", "lavfi", "-i", "testsrc=s=160x90:r=10:d=30", "-c:v", "mpeg4"}));
    testing::TemporaryFolder tools{"tools"};
    const fs::path started = tools.path() / "converter.pid";
    writeFileAtomically(tools.path() / "ffmpeg",
                        "#!/bin/sh\n"
                        "case \" $* \" in *\" -encoders \"*) exec '" + realTool->string() + "' \"$@\";; esac\n"
                        "echo $$ > '" + started.string() + ".new' && mv '" + started.string() + ".new' '" +
                            started.string() + "'\n"
                            "exec '" + realTool->string() + "' -re \"$@\"\n");
    fs::permissions(tools.path() / "ffmpeg", fs::perms::owner_all);
    const fs::path copies = applicationSupportFolder() / "Studio Videos";
    fs::remove_all(copies);

    const test::OrphanReaper reaper;
    const pid_t program = ::fork();
    if (program == 0) {
        const std::string path = tools.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        ::setenv("PATH", path.c_str(), 1);
        try {
            StudioVideoAnalysis::convertTo1080p(movie, copies, [](double) {});
        } catch (...) {
        }
        ::_exit(0);
    }
    // Until the converter runs and has written into its partial file (bounded so a fault fails the test).
    const auto partialWritten = [&copies] {
        for (const fs::path& file : contentsOf(copies).paths) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(file, error);
            if (isPartialCopyName(file.filename().string()) && !error && size > 0) {
                return true;
            }
        }
        return false;
    };
    int status = 0;
    bool ended = false;
    for (int look = 0; look < 600000 && !ended && !(fs::exists(started) && partialWritten()); ++look) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        ended = ::waitpid(program, &status, WNOHANG) == program;
    }
    const std::vector<fs::path> whileWriting = entriesOf(copies);
    if (!ended) {
        ::kill(program, SIGKILL);
        ::waitpid(program, &status, 0);
    }
    ASSERT_FALSE(ended) << "the conversion ended before the kill";
    ASSERT_TRUE(fs::exists(started)) << "the converter never started";
    const pid_t converter = static_cast<pid_t>(std::stol(readFile(started)));
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(whileWriting.size(), 1u);
    EXPECT_TRUE(isPartialCopyName(whileWriting.front().filename().string()))
        << "written under a partial name, and no copy at its final name yet: " << whileWriting.front();

    const std::optional<int> gone = test::waitForOrphan(converter);
    ASSERT_TRUE(gone.has_value()) << "ffmpeg still runs after the program was killed";
    EXPECT_TRUE(WIFSIGNALED(*gone) && WTERMSIG(*gone) == SIGKILL)
        << "ffmpeg was not ended with the program but finished on its own (status " << *gone << ")";
    std::cout << "video conversion: ffmpeg " << converter << " gone with the killed program; "
              << contentsOf(copies).files << " partial copy (" << contentsOf(copies).bytes
              << " bytes) before the start, ";

    ASSERT_TRUE(prepareApplicationFolders());
    std::cout << contentsOf(copies).files << " files after it\n";
    EXPECT_TRUE(entriesOf(copies).empty()) << "no partial or orphan copy after the next start";
}

} // namespace
} // namespace zav
