// Project packages on disk: the export under a free name (manifest only or a zip archive), and reading
// a package back, hostile archives included, without ever writing outside a private expansion folder.
#include "PartialFileNames.h"
#include "ScopedUmask.h"
#include "TemporaryFolder.h"
#include "TestZip.h"
#include "composition/engine/StudioRenderer.h"
#include "platform/AtomicFile.h"
#include "platform/StateFiles.h"
#include "projects/ProjectTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Kind = ProjectTransfer::Failure::Kind;

// Builds a manifest of three sounds whose paths match the fixture's items. The times are fixed, so
// two calls with the same name give equal manifests, which lets a test compare what it read back
// with a fresh one.
ProjectManifest threeSoundManifest(const std::string& name = "Harbour") {
    ProjectManifest manifest;
    manifest.exportedAt = "2025-03-14T12:00:00Z";
    manifest.app = "ZAV Vorlek";
    manifest.project.name = name;
    manifest.project.created = manifest.project.updated = manifest.exportedAt;
    for (const char* sound : {"Door", "Gull", "Rope"}) {
        // The braces fill the sound's fields by position, so their order here has to follow the
        // type's.
        manifest.sounds.push_back({std::string("Foley/") + sound + ".wav", sound, "", {}, 1.5, 10, std::string(sound) + ".wav"});
    }
    return manifest;
}

// Lists one level of a folder, including names that start with a full stop, which the directory
// iterator does not hide. The checks for leftovers depend on that, since partial packages have
// such names. Being a set, the result can be compared whole, whatever order the disk gives.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Gives each test three folders of its own: downloads receives exports, expansion is where
// archives are unpacked, and scratch holds packages made by hand. Keeping them apart lets a test
// say which step left something behind, by listing just one of them.
class ProjectTransferTest : public ::testing::Test {
protected:
    // Sends the export to the test's folder. No finish step is set; tests that need one add it to
    // the returned options.
    ProjectTransfer::ExportOptions into() const {
        ProjectTransfer::ExportOptions options;
        options.destination = downloads.path();
        return options;
    }
    // Passes the limits on and sends unpacking to the expansion folder, so a failed read can be
    // checked by finding that folder empty.
    PackageReadOptions reading(ZipLimits limits = {}) const {
        return {limits, expansion.path()};
    }
    // The copy step of the tests: writes "<item>" as a small file, failing for the names in `failing`.
    ProjectTransfer::CopyStep copier(std::set<std::string> failing = {}) {
        // The set is captured by value, because the step is called after copier has returned and
        // its argument is gone.
        return [failing](const std::string& item, const fs::path& audio) -> std::optional<fs::path> {
            if (failing.contains(item)) {
                // One failed copy is reported by throwing; the export is expected to go on with
                // the other sounds.
                throw std::runtime_error("disk on fire");
            }
            const fs::path file = audio / fs::path(item).filename();
            // The item's path is part of the bytes, so a test can tell which source a packed file
            // came from: Door.wav holds RIFFFoley/Door.wav.
            writeFileAtomically(file, "RIFF" + item);
            return file;
        };
    }
    // Reads a package that must be refused and returns the failure for the caller to examine. If
    // the read succeeds, ADD_FAILURE marks the test as failed without leaving it, as FAIL can be
    // used only in functions that return nothing, and a placeholder failure is returned.
    // Exceptions of another type pass through to the test.
    ProjectTransfer::Failure readFailure(const fs::path& package, ZipLimits limits = {}) {
        try {
            ProjectTransfer::readPackage(package, reading(limits));
        } catch (const ProjectTransfer::Failure& failure) {
            return failure;
        }
        ADD_FAILURE() << "read " << package << " without a failure";
        return ProjectTransfer::Failure::noAudio();
    }

    TemporaryFolder downloads{"downloads"};
    TemporaryFolder expansion{"expansion"};
    TemporaryFolder scratch{"scratch"};
    const std::vector<std::string> items{"Foley/Door.wav", "Foley/Gull.wav", "Foley/Rope.wav"};
};

// ---- Export ------------------------------------------------------------------------------------------

TEST_F(ProjectTransferTest, aManifestOnlyPackageIsTheManifestItselfUnderFreeNames) {
    // The name holds characters that a file name should not carry. Spaces and the slash become
    // hyphens, the colon with its space becomes a single hyphen, and the accented letters stay.
    const ProjectManifest manifest = threeSoundManifest("Été 2024: Spot/TV");
    std::vector<fs::path> packages;
    for (int time = 0; time < 3; ++time) {
        // No items are given and none are needed: without audio, an empty list is no failure. The
        // second and third passes meet a taken name and get the numbers 2 and 3.
        packages.push_back(ProjectTransfer::exportPackage(manifest, {}, false, copier(), into()));
    }
    EXPECT_EQ(packages[0].filename(), "Été-2024-Spot-TV.zavproj");
    EXPECT_EQ(packages[1].filename(), "Été-2024-Spot-TV 2.zavproj");
    EXPECT_EQ(packages[2].filename(), "Été-2024-Spot-TV 3.zavproj");
    EXPECT_EQ(namesIn(downloads.path()).size(), 3u); // no partial file left
    // Both sides are parsed, so the comparison is of content and not of spacing or key order.
    EXPECT_EQ(json::parse(readFile(packages[0])), json::parse(manifest.encoded()));

    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(packages[0], reading());
    EXPECT_EQ(preview.manifest, manifest);
    // A bare manifest is read without unpacking, so there is no staging folder for the caller to
    // remove.
    EXPECT_FALSE(preview.audioFolder);
    EXPECT_FALSE(preview.expanded);
    EXPECT_FALSE(preview.staging);
}

// A stem of 80 letters, most of three bytes, leaves no room for the partial name's full stop, hyphen, UUID
// and ".zavproj-partial" in a file name's 255 bytes: that name cuts the stem where a letter begins, and the
// package keeps it whole.
TEST_F(ProjectTransferTest, aLongStemInAScriptOfWideLettersStillExports) {
    // The single one-byte letter in front shifts the others, so that letters begin at byte 1, 4, 7
    // and so on. A cut at a multiple of three would then split one.
    std::string title = "a";
    for (int letter = 0; letter < 79; ++letter) {
        title += "\u6e2f"; // 港, three bytes
    }
    // One byte for the first letter and 79 times 3 for the rest. With .zavproj that is 246 bytes,
    // and 248 with the number 2, so the package's own name fits in 255.
    ASSERT_EQ(title.size(), 238u);
    std::vector<std::string> partials;
    ProjectTransfer::ExportOptions options = into();
    // The finish step runs while the export is under way, which makes it the place to see a
    // partial name before it is gone.
    options.finish = [&](const fs::path&) {
        for (const std::string& name : namesIn(downloads.path())) {
            if (test::isPartialPackage(name)) {
                partials.push_back(name);
            }
        }
    };
    for (const bool withAudio : {false, true}) {
        const fs::path package = ProjectTransfer::exportPackage(threeSoundManifest(title), items, withAudio, copier(), options);
        // The pass without audio comes first and takes the plain name, so the archive gets the
        // number 2.
        EXPECT_EQ(package.filename(), title + (withAudio ? " 2.zavproj" : ".zavproj"));
    }
    // Two exports ran, but only the archive added a partial name here.
    ASSERT_EQ(partials.size(), 1u);
    // The parts around the stem take 1 + 1 + 36 + 16 = 54 bytes, which leaves 201 of 255. Letters
    // begin at 199 and 202, so the stem is cut to 199, and 199 + 54 gives 253.
    EXPECT_EQ(partials[0].size(), 253u);
    EXPECT_TRUE(partials[0].starts_with("." + title.substr(0, 199) + "-")) << "cut where a letter begins";
    EXPECT_EQ(namesIn(downloads.path()), (std::set<std::string>{title + ".zavproj", title + " 2.zavproj"}));
}

TEST_F(ProjectTransferTest, anArchiveSkipsTheCopyThatFailsAndReadsBackFromItsHiddenTopFolder) {
    const fs::path package =
        ProjectTransfer::exportPackage(threeSoundManifest(), items, true, copier({"Foley/Gull.wav"}), into());
    EXPECT_EQ(namesIn(downloads.path()), std::set<std::string>{"Harbour.zavproj"}); // staging and partial gone
    EXPECT_TRUE(ProjectTransfer::startsLikeZip(package));

    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(package, reading());
    ASSERT_TRUE(preview.staging);
    ASSERT_TRUE(preview.audioFolder);
    EXPECT_TRUE(preview.manifest.includesAudio);
    // The manifest still lists all three sounds, although the copy of Gull failed and the audio
    // folder holds two. A reader cannot take a listed sound as proof that its file is there.
    EXPECT_EQ(preview.manifest.sounds.size(), 3u);
    // An archive unpacks to a staging folder, then one hidden folder, then audio, so the staging
    // folder is two levels above the sounds.
    EXPECT_EQ(preview.audioFolder->parent_path().parent_path(), *preview.staging);
    EXPECT_TRUE(preview.audioFolder->parent_path().filename().string().starts_with(".zavproj-"));
    EXPECT_EQ(namesIn(*preview.audioFolder), (std::set<std::string>{"Door.wav", "Rope.wav"}));
    EXPECT_EQ(readFile(*preview.audioFolder / "Door.wav"), "RIFFFoley/Door.wav");
    // Only the owner may enter the unpacked folder, whatever the umask allows to others.
    EXPECT_EQ(fs::status(*preview.staging).permissions() & fs::perms::all, fs::perms::owner_all);
    // The staging folder belongs to the caller of readPackage once the read succeeds, and stays on
    // disk until it is removed like this.
    removeStagingFolder(preview.staging);
    EXPECT_FALSE(fs::exists(*preview.staging));
}

// A package is the person's file, and so is each sound a package brings into the library: both follow the
// umask, though they were written owner-only (the package's partial file, the private expansion).
TEST_F(ProjectTransferTest, aPackageAndTheSoundsReadFromItFollowTheUmask) {
    // The expected mode is 0666 without the bits of the mask: 022 gives 0644, 077 gives 0600 and
    // 002 gives 0664. The last one matters because it would expose a fixed 0644.
    for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
        // The mask belongs to the whole process and has to be in place before both the export and
        // the read, since each creates files.
        const test::ScopedUmask umask(mask);
        const fs::path manifestOnly =
            ProjectTransfer::exportPackage(threeSoundManifest(), {}, false, copier(), into());
        EXPECT_EQ(test::permissionBits(manifestOnly), expected) << "umask " << mask;
        const fs::path package =
            ProjectTransfer::exportPackage(threeSoundManifest(), items, true, copier(), into());
        EXPECT_EQ(test::permissionBits(package), expected) << "umask " << mask;
        const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(package, reading());
        ASSERT_TRUE(preview.audioFolder);
        EXPECT_EQ(test::permissionBits(*preview.audioFolder / "Door.wav"), expected) << "umask " << mask;
        removeStagingFolder(preview.staging);
    }
}

TEST_F(ProjectTransferTest, exportsThatCannotCopyOrFinishLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
        std::set<std::string> failing;
        bool finishFails;
        Kind kind;
    };
    // The first two cases end alike: an empty list and a list whose every copy fails both leave no
    // audio to pack. The third gets past the copies and breaks in the finish step.
    for (const Case& each : {Case{"no items", {}, {}, false, Kind::noAudio},
                             Case{"every copy fails", items, {items.begin(), items.end()}, false, Kind::noAudio},
                             Case{"the finishing step fails", items, {}, true, Kind::writeFailed}}) {
        ProjectTransfer::ExportOptions options = into();
        if (each.finishFails) {
            options.finish = [](const fs::path& staging) {
                // The manifest is already in the staging folder when the finish step runs, so this
                // failure comes late, with files to clear away.
                ASSERT_TRUE(fs::exists(staging / "project.zavproj"));
                throw std::runtime_error("no room for the Studio files");
            };
        }
        try {
            ProjectTransfer::exportPackage(threeSoundManifest(), each.items, true, copier(each.failing), options);
            ADD_FAILURE() << each.what;
        } catch (const ProjectTransfer::Failure& failure) {
            EXPECT_EQ(failure.kind(), each.kind) << each.what;
            if (each.kind == Kind::noAudio) {
                EXPECT_EQ(failure.message(),
                          "None of this project's sounds were found in the library, so there is nothing to copy.");
            } else {
                // The text of the exception thrown in the finish step is carried into the message
                // the person sees.
                EXPECT_EQ(failure.message(), "Could not write the file: no room for the Studio files");
            }
        }
        // This covers the staging folder as well as the partial file, since both would show up in
        // the listing.
        EXPECT_TRUE(namesIn(downloads.path()).empty()) << each.what;
    }
}

// The archive is written under a locked partial name beside its place until it is named (a full stop, the
// stem, a hyphen, a UUID and ".zavproj-partial"), so that a kill during an export leaves only what the
// next start's sweep of the journal removes.
TEST_F(ProjectTransferTest, anArchiveIsWrittenUnderALockedPartialNameUntilItIsNamed) {
    ProjectTransfer::ExportOptions options = into();
    std::vector<std::string> partials;
    options.finish = [&](const fs::path&) {
        for (const std::string& name : namesIn(downloads.path())) {
            if (test::isPartialPackage(name) && name.starts_with(".Harbour-")) {
                partials.push_back(name);
                // A flock lock belongs to one opening of the file, so a new open conflicts with
                // the export's lock even inside the same process. LOCK_NB makes the call return at
                // once; without it the test would wait for a lock that the export, waiting for
                // this step, cannot give up.
                const int fd = ::open((downloads / name).c_str(), O_RDONLY | O_CLOEXEC);
                EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "a package being written is locked";
                ::close(fd);
            }
        }
    };
    const fs::path package =
        ProjectTransfer::exportPackage(threeSoundManifest(), items, true, copier(), options);
    EXPECT_EQ(partials.size(), 1u);
    EXPECT_EQ(namesIn(downloads.path()), std::set<std::string>{"Harbour.zavproj"});
    EXPECT_TRUE(ProjectTransfer::startsLikeZip(package));
}

TEST_F(ProjectTransferTest, theThousandthPackageOfOneNameIsRefusedAndItsPartialFileRemoved) {
    // The plain name and the numbers 2 to 999 make 999 taken names, so the export would need the
    // number 1000.
    std::ofstream(downloads / "Harbour.zavproj") << "old";
    for (int number = 2; number <= 999; ++number) {
        std::ofstream(downloads / ("Harbour " + std::to_string(number) + ".zavproj")) << "old";
    }
    try {
        ProjectTransfer::exportPackage(threeSoundManifest(), {}, false, copier(), into());
        ADD_FAILURE() << "exported past 999";
    } catch (const ProjectTransfer::Failure& failure) {
        EXPECT_EQ(failure.kind(), Kind::writeFailed);
    }
    // Still the 999 that were there before, so neither a package nor a partial file was added.
    EXPECT_EQ(namesIn(downloads.path()).size(), 999u);
    EXPECT_EQ(readFile(downloads / "Harbour 500.zavproj"), "old"); // never overwritten
}

TEST_F(ProjectTransferTest, aMissingDownloadsFolderIsMadeAndOneThatCannotBeWrittenFails) {
    ProjectTransfer::ExportOptions options = into();
    options.destination = downloads / "missing";
    EXPECT_TRUE(fs::exists(ProjectTransfer::exportPackage(threeSoundManifest(), {}, false, copier(), options)));
    // A file where the folder should be, or a folder nobody may write to.
    writeFileAtomically(downloads / "file", "x");
    options.destination = downloads / "file";
    EXPECT_THROW(ProjectTransfer::exportPackage(threeSoundManifest(), {}, false, copier(), options),
                 ProjectTransfer::Failure);
    // Only that something is thrown is checked for the archive; the type is checked for the bare
    // manifest above.
    EXPECT_ANY_THROW(ProjectTransfer::exportPackage(threeSoundManifest(), items, true, copier(), options));
    if (::geteuid() != 0) { // root writes anywhere
        // The folder can still be listed and entered, but no file can be created in it.
        fs::permissions(downloads / "missing", fs::perms::owner_read | fs::perms::owner_exec);
        options.destination = downloads / "missing";
        EXPECT_ANY_THROW(ProjectTransfer::exportPackage(threeSoundManifest(), items, true, copier(), options));
        // Write permission is given back so that the temporary folder can be cleared away
        // afterwards.
        fs::permissions(downloads / "missing", fs::perms::owner_all);
    }
    // The one package is from the first export; the refused ones left nothing in either folder.
    EXPECT_EQ(namesIn(downloads / "missing"), std::set<std::string>{"Harbour.zavproj"});
    EXPECT_EQ(namesIn(downloads.path()), (std::set<std::string>{"file", "missing"}));
}

TEST_F(ProjectTransferTest, aStudioPackageCarriesTheRenderedSoundAsA24BitWav) {
    StudioRenderer::Output sound;
    // The channels get opposite signs and 480 frames each, which is enough to give the file a
    // known length.
    sound.left.assign(480, 0.25F);
    sound.right.assign(480, -0.25F);
    ProjectManifest manifest = threeSoundManifest("Rain Hit");
    manifest.sounds.resize(1);
    ProjectTransfer::ExportOptions options = into();
    bool finished = false;
    options.finish = [&finished](const fs::path& staging) {
        // Both files are looked for inside the step, because the staging folder is gone once the
        // export returns.
        finished = fs::exists(staging / "audio" / "Rain-Hit.wav") && fs::exists(staging / "project.zavproj");
    };
    const fs::path package = ProjectTransfer::exportStudioPackage(manifest, {"Rain Hit"}, true, "Rain-Hit", sound, options);
    EXPECT_TRUE(finished);
    const ProjectTransfer::Preview preview = ProjectTransfer::readPackage(package, reading());
    ASSERT_TRUE(preview.audioFolder);
    const std::string wav = readFile(*preview.audioFolder / "Rain-Hit.wav");
    // A header of 44 bytes, then 480 frames of two channels at 3 bytes each: 44 + 2880 = 2924
    // bytes.
    ASSERT_EQ(wav.size(), 44u + 480u * 6u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    const auto header = StudioRenderer::wavHeader(480);
    // The header in the package must be byte for byte what wavHeader gives for 480 frames.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), reinterpret_cast<const std::uint8_t*>(wav.data())));
    // The Studio files have their place beside the audio folder, not inside it.
    EXPECT_EQ(ProjectTransfer::studioFolder(preview), preview.audioFolder->parent_path() / "studio");
    removeStagingFolder(preview.staging);
}

// ---- Reading -----------------------------------------------------------------------------------------

TEST_F(ProjectTransferTest, aFolderIsReadInPlaceAndAnArchiveFromItsTopOrItsFirstFolder) {
    const std::string manifest = threeSoundManifest().encoded();
    const fs::path folder = scratch / "Package";
    writeFileAtomically(folder / "project.zavproj", manifest);
    fs::create_directories(folder / "audio");
    const ProjectTransfer::Preview inPlace = ProjectTransfer::readPackage(folder, reading());
    // The folder is used where it stands, so it counts as expanded but has no staging folder.
    // Removing a staging folder after such a read must never touch the person's own folder.
    EXPECT_TRUE(inPlace.expanded);
    EXPECT_FALSE(inPlace.staging);
    EXPECT_EQ(inPlace.audioFolder, folder / "audio");

    const fs::path top = scratch / "top.zip";
    writeTestZip(top, {{"project.zavproj", manifest}, {"audio/", "", AE_IFDIR}, {"audio/a.wav", "RIFF"}});
    const ProjectTransfer::Preview atTop = ProjectTransfer::readPackage(top, reading());
    // With the manifest at the top of the archive, audio lies directly in the staging folder, with
    // no folder between.
    EXPECT_EQ(atTop.audioFolder, *atTop.staging / "audio");
    removeStagingFolder(atTop.staging);

    // Only the first top folder, in the archive's order, is looked into.
    const fs::path second = scratch / "second.zavproj";
    writeTestZip(second, {{"first/readme.txt", "hello"}, {"second/project.zavproj", manifest}});
    // The manifest in the second folder is not searched for, and the refused read also clears what
    // it had put in the expansion folder.
    EXPECT_EQ(readFailure(second).kind(), Kind::unreadable);
    EXPECT_TRUE(namesIn(expansion.path()).empty());

    // A zip under another extension is not taken for an archive.
    const fs::path other = scratch / "package.bin";
    fs::copy_file(top, other);
    // The bytes are those of the archive read above, so the extension alone makes the difference.
    EXPECT_EQ(readFailure(other).kind(), Kind::notAProject);
    EXPECT_EQ(readFailure(scratch / "nothing.zavproj").message(), "That file could not be read: there is no file at that path");
}

TEST_F(ProjectTransferTest, checkingAManifestRefusesOtherKindsAndNewerVersions) {
    const json good = json::parse(threeSoundManifest().encoded());
    // Returns the good manifest with one key replaced or added, so each case differs from a valid
    // file in a single point.
    const auto with = [&good](const char* key, json value) {
        json changed = good;
        changed[key] = std::move(value);
        return changed.dump();
    };
    json withoutVersion = good;
    withoutVersion.erase("version");
    // This is well-formed JSON, 10,000 arrays inside each other, so it has to be refused as the
    // wrong kind of document.
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    struct Case {
        std::string what;
        std::string bytes;
        std::optional<Kind> kind; // none: the decoder's error
        std::string message;
    };
    // An empty message means that only the kind is compared. No kind means that the bytes pass as
    // a project but cannot be decoded, which is a ManifestDecodeError and not a Failure.
    const std::vector<Case> cases{
        {"not JSON", "PK\x03\x04", Kind::notAProject, "That file is not an ZAV Vorlek project."},
        {"an array", "[1,2]", Kind::notAProject, ""},
        {"the projects document", with("format", "zavlib-projects"), Kind::notAProject, ""},
        {"format as a number", with("format", 7), Kind::notAProject, ""},
        {"nested 10,000 deep", deep, Kind::notAProject, ""},
        {"version 3", with("version", 3), Kind::tooNew,
         "That project was written by a newer version of ZAV Vorlek (format 3). Update the app to open it."},
        {"version 2^63", with("version", std::uint64_t(1) << 63), Kind::tooNew,
         "That project was written by a newer version of ZAV Vorlek (format 9223372036854775808). Update the app to open it."},
        {"no version", withoutVersion.dump(), std::nullopt, ""},
        {"version as text", with("version", "2"), std::nullopt, ""},
    };
    for (const Case& each : cases) {
        try {
            ProjectTransfer::checkManifest(each.bytes);
            ADD_FAILURE() << each.what;
        } catch (const ProjectTransfer::Failure& failure) {
            ASSERT_TRUE(each.kind) << each.what;
            EXPECT_EQ(failure.kind(), *each.kind) << each.what;
            if (!each.message.empty()) {
                EXPECT_EQ(failure.message(), each.message) << each.what;
            }
        } catch (const ManifestDecodeError&) {
            EXPECT_FALSE(each.kind) << each.what;
        }
    }
    // An older version is accepted and keeps its number; it is not raised to the current one.
    EXPECT_EQ(ProjectTransfer::checkManifest(with("version", 1)).version, 1);
    // The unknown key is dropped, since the decoded manifest equals one that never had it.
    EXPECT_EQ(ProjectTransfer::checkManifest(with("extra", "kept out")), threeSoundManifest());
}

TEST_F(ProjectTransferTest, hostileArchivesAreRefusedBeforeAnythingIsWrittenOutside) {
    const std::string manifest = threeSoundManifest().encoded();
    struct Case {
        std::string what;
        std::vector<TestZipEntry> entries;
    };
    std::vector<TestZipEntry> many;
    // Twelve entries against the limit of 10 passed below; the other cases have two each and so
    // fail for their own reason.
    for (int index = 0; index < 12; ++index) {
        many.push_back({"p/" + std::to_string(index), "x"});
    }
    const std::vector<Case> cases{
        {"a parent step", {{"project.zavproj", manifest}, {"../escaped.wav", "RIFF"}}},
        {"a parent step inside", {{"p/project.zavproj", manifest}, {"p/audio/../../../escaped.wav", "RIFF"}}},
        {"an absolute path", {{"project.zavproj", manifest}, {(scratch / "escaped.wav").string(), "RIFF"}}},
        {"a symbolic link", {{"audio", "", AE_IFLNK, scratch.path().string()}, {"project.zavproj", manifest}}},
        {"a device", {{"project.zavproj", manifest}, {"audio/tty", "x"}}},
        {"too many entries", many},
    };
    for (const Case& each : cases) {
        const fs::path archive = scratch / "hostile.zavproj";
        // The same file name is used for every case, so the archive of the previous pass is
        // removed first.
        fs::remove(archive);
        writeTestZip(archive, each.entries);
        if (each.what == "a device") {
            // Zip keeps a Unix mode in the high half of the last entry's external attributes.
            std::string bytes = readFile(archive);
            // The last central directory record belongs to the last entry, audio/tty. Its external
            // attributes are the four bytes at offset 38, and the file type and mode go in their
            // upper 16 bits.
            const std::size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
            const std::uint32_t attributes = std::uint32_t(S_IFCHR | 0644) << 16;
            std::memcpy(bytes.data() + central + 38, &attributes, 4);
            writeFileAtomically(archive, bytes);
        }
        const ProjectTransfer::Failure failure = readFailure(archive, ZipLimits{ZipLimits{}.bytes, 10});
        EXPECT_EQ(failure.message(), "That file could not be read: its contents couldn't be listed") << each.what;
        EXPECT_TRUE(namesIn(expansion.path()).empty()) << each.what;
        // The absolute path aims at this folder, so a file that had escaped would be listed next
        // to the archive. The parent steps aim above the unpacking folder, which the check of the
        // expansion folder covers.
        EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"hostile.zavproj"}) << each.what;
    }
}

// A package that holds one name twice is refused for what it is, before anything is written, without
// naming a private folder of ours.
TEST_F(ProjectTransferTest, aPackageWithTwoEntriesOfOneNameSaysSo) {
    const std::string manifest = threeSoundManifest().encoded();
    const fs::path archive = scratch / "twice.zavproj";
    // The two equal names have another entry between them, so comparing neighbours would not find
    // the pair.
    writeTestZip(archive, {{"project.zavproj", manifest}, {"audio/a.wav", "RIFF"}, {"project.zavproj", manifest}});
    const ProjectTransfer::Failure failure = readFailure(archive, ZipLimits{});
    EXPECT_EQ(failure.message(), "That file could not be read: it holds \u201cproject.zavproj\u201d twice");
    EXPECT_TRUE(namesIn(expansion.path()).empty());
}

TEST_F(ProjectTransferTest, theSizeLimitHoldsFromTheListingAndWhileWriting) {
    const std::string manifest = threeSoundManifest().encoded();
    const fs::path archive = scratch / "sized.zavproj";
    writeTestZip(archive, {{"project.zavproj", manifest}, {"audio/a.wav", std::string(1000, 'a')}});
    // The limit applies to the sum over all entries, the manifest included, and not to the sounds
    // alone.
    const std::uint64_t listed = manifest.size() + 1000;
    ASSERT_EQ(zipUncompressedSize(archive), listed);
    // Equal passes; one byte more is refused before anything is written.
    const ProjectTransfer::Preview equal = ProjectTransfer::readPackage(archive, reading({listed, 100}));
    removeStagingFolder(equal.staging);
    // The wording is fixed and names 8 GB even though the limit set here is far smaller.
    EXPECT_EQ(readFailure(archive, {listed - 1, 100}).message(),
              "That file could not be read: it would expand to more than 8 GB");
    EXPECT_TRUE(namesIn(expansion.path()).empty());

    // A central directory that claims 10 bytes for 1 MiB of zeros: the writing loop stops at the limit.
    const fs::path lying = scratch / "lying.zavproj";
    writeTestZip(lying, {{"project.zavproj", manifest}, {"audio/zeros.wav", std::string(1 << 20, '\0')}});
    std::string bytes = readFile(lying);
    const std::size_t central = bytes.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    const std::size_t local = bytes.rfind(std::string("PK\x03\x04", 4));
    ASSERT_NE(local, std::string::npos);
    const std::uint32_t claimed = 10;
    // The size is stored in the central directory record at offset 24 and in the local header at
    // offset 22. Both are changed, so that the two places agree on the false figure.
    std::memcpy(bytes.data() + central + 24, &claimed, 4); // uncompressed size of the last entry, twice
    std::memcpy(bytes.data() + local + 22, &claimed, 4);
    writeFileAtomically(lying, bytes);
    // Confirms that the listing believes the claim. Otherwise the refusal below could come from
    // the check made before writing.
    ASSERT_EQ(zipUncompressedSize(lying), manifest.size() + 10);
    // The claimed total lies under 64 KiB and passes the listing, but the entry really yields
    // 1,048,576 bytes, so the count kept while writing has to stop it. What was written up to then
    // is removed.
    EXPECT_EQ(readFailure(lying, {64 * 1024, 100}).message(),
              "That file could not be read: it would expand to more than 8 GB");
    EXPECT_TRUE(namesIn(expansion.path()).empty());
}

TEST_F(ProjectTransferTest, truncatedAndEncryptedArchivesAreUnreadable) {
    const std::string manifest = threeSoundManifest().encoded();
    const fs::path whole = scratch / "whole.zavproj";
    writeTestZip(whole, {{"project.zavproj", manifest}, {"audio/a.wav", std::string(50000, 'z')}});
    const std::string bytes = readFile(whole);
    const fs::path truncated = scratch / "truncated.zavproj";
    // A zip ends with the record that leads to its directory, so half of the file has lost it.
    writeFileAtomically(truncated, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(readFailure(truncated).kind(), Kind::unreadable);

    const fs::path encrypted = scratch / "encrypted.zavproj";
    try {
        writeTestZip(encrypted, {{"project.zavproj", manifest}}, "zip:encryption=zipcrypt", "secret");
    } catch (const std::runtime_error&) {
        // GTEST_SKIP returns from the test, so the truncated case above has been checked by then
        // and only the encrypted one is left out.
        GTEST_SKIP() << "this libarchive writes no encrypted zips";
    }
    // The reader is given no passphrase, so the entry cannot be unpacked and nothing may stay
    // behind.
    EXPECT_EQ(readFailure(encrypted).kind(), Kind::unreadable);
    EXPECT_TRUE(namesIn(expansion.path()).empty());
}

TEST_F(ProjectTransferTest, aLinkedFolderIsTold) {
    fs::create_directories(scratch / "real");
    fs::create_symlink(scratch / "real", scratch / "link");
    EXPECT_TRUE(ProjectTransfer::isNotSymbolicLink(scratch / "real"));
    // The link points to an existing folder, so a check that followed it would see a plain folder
    // and answer as for the first.
    EXPECT_FALSE(ProjectTransfer::isNotSymbolicLink(scratch / "link"));
}

} // namespace
} // namespace zav::testing
