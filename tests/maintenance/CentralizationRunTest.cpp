/*
 * Carries out whole centralizations on real files in a temporary folder: discover scans "Drive",
 * makePlan turns the result into entries, and execute copies or moves them into "Central" and
 * writes its records there. The plan is a snapshot, so many tests change the disk between planning
 * and running, or during the run through the hooks of FaultyFs. A plan refused as a whole throws a
 * Failure, while trouble with a single sound ends up in the report. Tests then compare the report,
 * the files on disk and the JSON result record with one another.
 */
#include "MaintenanceTestSupport.h"

#include "maintenance/SoundCentralization.h"
#include "platform/Failure.h"
#include "platform/Sha256.h"
#include "platform/Task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zav {
namespace {

using SC = SoundCentralization;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::readBytes;
using testing::TemporaryFolder;
using testing::writeBytes;

// Lists everything below the folder as sorted relative paths, because directory iteration has no
// fixed order. A folder that cannot be opened gives an empty list: with an error code the iterator
// starts at its end and does not throw.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Members are built in the order declared, which matters here: the paths need folder, and
// centralization is built on fs. Hooks set on fs later in a test take effect during the run.
class CentralizationRun : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path root = folder / "Drive";
    std::filesystem::path central = folder / "Central";
    testing::FaultyFs fs;
    SC centralization{fs};
    // One token serves both the scan and the run, so a test that stops it has to make its plan
    // first.
    SC::Cancellation cancellation;
    // Calls from every run in a test are appended here; nothing clears the list between runs.
    std::vector<std::pair<std::size_t, std::size_t>> progress;

    // Only the central folder is made up front. The drive appears when a test writes its first
    // sound.
    void SetUp() override { std::filesystem::create_directories(central); }

    // The noise is seeded from the relative path, so the same path and size give the same bytes
    // again within one test process. The content is returned for comparing with the copy later.
    std::string sound(const std::string& relative, std::size_t size = 4096) {
        const std::string bytes =
            testing::noiseBytes(size, static_cast<unsigned>(std::hash<std::string>{}(relative)));
        writeBytes(root / relative, bytes);
        return bytes;
    }

    // Selects every sound the scan finds, protected ones included. No categories are passed, so in
    // the category layout everything lands under "Misc".
    SC::Plan plan(SC::Policy policy, bool clean = false, SC::Layout layout = SC::Layout::pack) {
        const SC::Discovery discovery = centralization.discover({root}, central, {}, {}, cancellation, {});
        std::set<std::string> all;
        for (const SC::File& file : discovery.files) {
            all.insert(file.source.string());
        }
        return centralization.makePlan(discovery, all, layout, policy, clean, nullptr);
    }

    SC::Report run(const SC::Plan& plan) {
        return centralization.execute(plan, cancellation, [this](std::size_t done, std::size_t total) {
            progress.emplace_back(done, total);
        });
    }

    // The record is named after the plan's id. Parsing throws if the file is absent or is not
    // valid JSON, which fails the test.
    nlohmann::json resultFile(const SC::Plan& plan) {
        return nlohmann::json::parse(
            readBytes(central / ".zav-centralization" / (plan.id.text() + "-result.json")));
    }

    // Catches only Failure, the error for a plan refused as a whole. Other exceptions reach the
    // test framework, and a run that goes through returns a text that matches no expected message.
    std::string failureOf(const SC::Plan& plan) {
        try {
            run(plan);
        } catch (const Failure& failure) {
            return failure.message();
        }
        return "(no failure)";
    }
};

TEST_F(CentralizationRun, aMoveProvesItsCopyTakesTheSidecarAlongAndClearsTheFoldersItEmptied) {
    const std::string door = sound("Foley/Doors/Old/door.wav");
    writeBytes(root / "Foley/Doors/Old/door.provenance.json", "{\"licence\":\"CC0\"}");
    const std::string wind = sound("Ambience/Wind/wind.wav");
    const std::string keep = sound("Ambience/keep.wav");
    writeBytes(root / "Ambience/Wind/.DS_Store", "hidden");

    // Clean-up is switched on although no folder can go: the sidecar stays behind in "Old", the
    // hidden file in "Wind", and "Ambience" still holds "Wind".
    const SC::Plan made = plan(SC::Policy::moveUnprotected, true);
    const SC::Report report = run(made);

    EXPECT_THAT(report.failures, IsEmpty());
    EXPECT_FALSE(report.cancelled);
    ASSERT_EQ(report.receipts.size(), 3u);
    EXPECT_EQ(report.movedCount(), 3u);
    EXPECT_EQ(readBytes(central / "Foley/Doors/Old/door.wav"), door);
    EXPECT_EQ(readBytes(central / "Ambience/Wind/wind.wav"), wind);
    EXPECT_EQ(readBytes(central / "Ambience/keep.wav"), keep);
    // Bytes decide the order: the "W" of "Wind" (0x57) comes before the "k" of "keep" (0x6B). The
    // receipts are therefore wind, keep, door, and index 2 in the record below is the door.
    EXPECT_EQ(report.receipts[1].digest, hexEncodeDigest(sha256(keep)))
        << "sorted: Ambience/Wind before Ambience/keep";
    // The sidecar travels as a copy: the source keeps its own.
    EXPECT_EQ(readBytes(central / "Foley/Doors/Old/door.provenance.json"), "{\"licence\":\"CC0\"}");
    EXPECT_TRUE(std::filesystem::exists(root / "Foley/Doors/Old/door.provenance.json"));
    EXPECT_FALSE(std::filesystem::exists(root / "Foley/Doors/Old/door.wav"));
    // Emptied folders go, upwards, until one still holds something; the root stays.
    EXPECT_THAT(report.removedFolders, ElementsAre())
        << "every emptied folder still holds a sidecar or hidden file";
    EXPECT_TRUE(std::filesystem::exists(root / "Ambience/Wind/.DS_Store"));
    // One call per sound, counting from 1 up to the total.
    EXPECT_THAT(progress, ElementsAre(std::pair<std::size_t, std::size_t>{1, 3},
                                      std::pair<std::size_t, std::size_t>{2, 3},
                                      std::pair<std::size_t, std::size_t>{3, 3}));

    const nlohmann::json result = resultFile(made);
    EXPECT_EQ(result["receipts"].size(), 3u);
    EXPECT_EQ(result["receipts"][2]["originalRemoved"], true);
    EXPECT_EQ(result["journal"],
              "file://" + (central / ".zav-centralization" / (made.id.text() + "-result.json")).string());
    EXPECT_TRUE(std::filesystem::exists(central / ".zav-centralization" / (made.id.text() + "-plan.json")));
    // Copies are written under temporary names and then renamed into place. A name with either
    // prefix still present would mean that a step was not finished or not tidied up.
    for (const std::string& name : namesIn(central)) {
        EXPECT_EQ(name.find(".zav-transfer-"), std::string::npos) << name;
        EXPECT_EQ(name.find(".zav-sidecar-"), std::string::npos) << name;
    }
}

TEST_F(CentralizationRun, theCleanUpRemovesOnlyEmptiedFoldersNeverTheRootOrAFolderHoldingTheCentralOne) {
    sound("A/B/C/deep.wav");
    sound("top.wav");
    sound("Holder/x.wav");
    // The central folder moves inside the scanned drive for this test. plan and run read the
    // member each time, so they follow the change.
    std::filesystem::remove_all(central);
    central = root / "Holder/Central";
    std::filesystem::create_directories(central);

    const SC::Report report = run(plan(SC::Policy::moveUnprotected, true));
    EXPECT_THAT(report.failures, IsEmpty());
    // Deepest first: "A/B" only becomes empty once "A/B/C" is gone, and "A" only after "A/B".
    // "Holder" loses x.wav too but still contains the central folder, so it has to stay.
    EXPECT_THAT(report.removedFolders,
                ElementsAre((root / "A/B/C").string(), (root / "A/B").string(), (root / "A").string()));
    EXPECT_TRUE(std::filesystem::exists(root));
    EXPECT_TRUE(std::filesystem::exists(root / "Holder"));

    // Without the option nothing is removed.
    sound("Again/again.wav");
    // The second scan finds only again.wav, since the first three sounds were moved into the
    // central folder, which scans leave out.
    EXPECT_THAT(run(plan(SC::Policy::moveUnprotected, false)).removedFolders, IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(root / "Again"));
}

TEST_F(CentralizationRun, aCopyLeavesOriginalsAndTwoRunsLeaveTwoRecordPairs) {
    const std::string bytes = sound("a.wav");
    const SC::Plan first = plan(SC::Policy::keepOriginals);
    EXPECT_EQ(run(first).copiedCount(), 1u);
    EXPECT_EQ(readBytes(root / "a.wav"), bytes);
    sound("b.wav");
    // This plan is put together by hand because the first run left a.wav on the drive. The plan
    // helper selects everything and would take that sound a second time.
    const SC::Discovery discovery = centralization.discover({root}, central, {}, {}, cancellation, {});
    const SC::Plan second = centralization.makePlan(discovery, {(root / "b.wav").string()}, SC::Layout::pack,
                                                    SC::Policy::keepOriginals, false, nullptr);
    run(second);
    // Both records carry the plan's id in their names, so a later run adds a pair and does not
    // overwrite the earlier one.
    EXPECT_THAT(
        namesIn(central / ".zav-centralization"),
        ::testing::UnorderedElementsAre(first.id.text() + "-plan.json", first.id.text() + "-result.json",
                                        second.id.text() + "-plan.json", second.id.text() + "-result.json"));
}

TEST_F(CentralizationRun, validationRefusesBadPlansBeforeAnythingIsWritten) {
    // The project file protects guarded.wav beside it but is no sound itself. That leaves three
    // entries in path order: 0 is Edit/guarded.wav, 1 is Free/a.wav and 2 is Free/b.wav. The cases
    // below rely on these indexes.
    sound("Edit/cut.prproj", 10);
    sound("Edit/guarded.wav");
    sound("Free/a.wav");
    sound("Free/b.wav");
    const SC::Plan good = plan(SC::Policy::moveUnprotected);
    ASSERT_EQ(good.entries.size(), 3u);
    // Each case starts from a new copy of the valid plan and changes one aspect, so the message it
    // gets can be traced to that change.
    const auto edited = [&](const std::function<void(SC::Plan&)>& edit) {
        SC::Plan copy = good;
        edit(copy);
        return copy;
    };
    struct Case {
        const char* what;
        SC::Plan plan;
        std::string message;
    };
    const std::string freeA = (root / "Free/a.wav").string();
    const std::vector<Case> cases = {
        {"no entries", edited([](SC::Plan& p) { p.entries.clear(); }), "Select sounds to centralize."},
        {"same source twice", edited([](SC::Plan& p) { p.entries.push_back(p.entries[1]); }),
         "Duplicate transfer entries. Review again."},
        {"destinations differing in case", edited([&](SC::Plan& p) {
             // The sources still differ and "Free/A.wav" differs from entry 1's "Free/a.wav" only
             // in case. The clash shows only if destinations are compared without regard to case,
             // as on a file system that ignores it.
             p.entries[2].relative = "Free/A.wav";
             p.entries[2].destination = central / "Free/A.wav";
         }),
         "Duplicate transfer entries. Review again."},
        {"a move of a protected sound",
         edited([](SC::Plan& p) { p.entries[0].operation = SC::Operation::move; }),
         "Invalid transfer plan. Scan again."},
        {"a destination out of the central folder", edited([&](SC::Plan& p) {
             // Relative path and destination are changed together so that they agree. Otherwise
             // the mismatch check, tested in the next case, could answer first.
             p.entries[1].relative = "../outside.wav";
             p.entries[1].destination = folder / "outside.wav";
         }),
         "A folder changed since review. Scan again: " + central.string()},
        {"a destination that is not the relative path",
         edited([&](SC::Plan& p) { p.entries[1].destination = central / "elsewhere.wav"; }),
         "Invalid transfer plan. Scan again."},
        {"a root that is not the plan's",
         edited([&](SC::Plan& p) { p.entries[1].file.root = folder.path(); }),
         "Invalid transfer plan. Scan again."},
        {"a central folder that is the scan root", edited([&](SC::Plan& p) {
             p.destination = root;
             p.entries[1].destination = p.entries[1].file.source;
         }),
         "Choose at least one location to scan."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.plan), c.message) << c.what;
        // Even the plan record must not be there, which shows that validation comes before the
        // first write.
        EXPECT_FALSE(std::filesystem::exists(central / ".zav-centralization")) << c.what;
    }

    // b.wav itself is not there. A sidecar under its name is enough to make the destination count
    // as occupied, and the message names the sound.
    writeBytes(central / "Free/b.provenance.json", "{}");
    EXPECT_EQ(failureOf(good),
              "A destination is now occupied. Review again: " + (central / "Free/b.wav").string());
    // Cleared away so that the next check can fail only for its own reason.
    std::filesystem::remove(central / "Free/b.provenance.json");

    // Rewrites the original with 100 bytes in place of 4096, so its size no longer agrees with the
    // stamp taken at planning time.
    sound("Free/a.wav", 100);
    EXPECT_EQ(failureOf(good), "A sound changed since review. Scan again: " + freeA);
    EXPECT_FALSE(std::filesystem::exists(central / ".zav-centralization"));
}

TEST_F(CentralizationRun, aProjectFoundAfterReviewStopsAMoveButNotACopy) {
    sound("Free/a.wav");
    // Both plans are made while the folder holds no project, so their entries are unprotected. The
    // project file is written only afterwards.
    const SC::Plan moving = plan(SC::Policy::moveUnprotected);
    const SC::Plan copying = plan(SC::Policy::keepOriginals);
    writeBytes(root / "Free/edit.als", "project");
    EXPECT_EQ(failureOf(moving), "A project was found after review. Scan again to protect its audio: " +
                                     (root / "Free/a.wav").string());
    // A copy leaves the original where the project can find it, so the same discovery is no reason
    // to stop.
    EXPECT_EQ(run(copying).receipts.size(), 1u);
}

TEST_F(CentralizationRun, aCopyThatDiffersFromItsOriginalLeavesNoTraceAndTheOriginalUntouched) {
    const std::string bytes = sound("a.wav");
    writeBytes(root / "a.provenance.json", "{}");
    const SC::Plan made = plan(SC::Policy::moveUnprotected);
    fs.afterCopy = [&](const std::filesystem::path&, const std::filesystem::path& to) {
        // Only the temporary audio copy is damaged; the sidecar's copy is left alone. Opening with
        // both in and binary does not truncate, so "X" replaces the first byte and the size stays
        // at 4096. Comparing sizes would not notice the difference.
        if (to.filename().string().starts_with(".zav-transfer-")) {
            std::ofstream(to, std::ios::binary | std::ios::in) << "X";
        }
    };
    const SC::Report report = run(made);
    EXPECT_THAT(report.receipts, IsEmpty());
    EXPECT_THAT(report.failures,
                ElementsAre((root / "a.wav").string() +
                            ": The copied audio could not be verified; original left in place."));
    EXPECT_EQ(readBytes(root / "a.wav"), bytes);
    // Only the destination's folder, made before the copy, remains beside the record.
    EXPECT_THAT(namesIn(central),
                ElementsAre(".zav-centralization", ".zav-centralization/" + made.id.text() + "-plan.json",
                            ".zav-centralization/" + made.id.text() + "-result.json", "Drive"));
}

TEST_F(CentralizationRun, anOriginalGrowingWhileItIsCopiedFailsVerification) {
    const std::string bytes = sound("a.wav");
    const SC::Plan made = plan(SC::Policy::moveUnprotected);
    // Runs when the bytes are already copied, so the original ends up at 4100 bytes against the
    // copy's 4096.
    fs.afterCopy = [&](const std::filesystem::path& from, const std::filesystem::path&) {
        std::ofstream(from, std::ios::binary | std::ios::app) << "more";
    };
    const SC::Report report = run(made);
    EXPECT_THAT(report.receipts, IsEmpty());
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_THAT(report.failures[0],
                ::testing::EndsWith("The copied audio could not be verified; original left in place."));
    // The appended text is still there: a failed transfer neither removes nor restores the
    // original.
    EXPECT_EQ(readBytes(root / "a.wav"), bytes + "more");
}

TEST_F(CentralizationRun, anOriginalChangedAfterItsCopyWasPlacedKeepsBothAndSaysSo) {
    const std::string bytes = sound("a.wav");
    const SC::Plan made = plan(SC::Policy::moveUnprotected);
    fs.afterRename = [&](const std::filesystem::path&, const std::filesystem::path& to) {
        // Waiting for the final name picks the moment after the copy was verified and placed but
        // before the original is removed. Renames of other files, such as records, are ignored.
        if (to == central / "Drive/a.wav") {
            writeBytes(root / "a.wav", "changed");
        }
    };
    const SC::Report report = run(made);
    const std::string message =
        "Original changed during transfer; verified central copy kept, original left in place.";
    // The sound still gets a receipt because its central copy is good. The same message has to
    // appear in the receipt, in the failure list behind the source path, and in the saved record.
    ASSERT_EQ(report.receipts.size(), 1u);
    EXPECT_FALSE(report.receipts[0].originalRemoved);
    EXPECT_EQ(report.receipts[0].error, message);
    EXPECT_THAT(report.failures, ElementsAre((root / "a.wav").string() + ": " + message));
    EXPECT_EQ(readBytes(central / "Drive/a.wav"), bytes);
    EXPECT_EQ(readBytes(root / "a.wav"), "changed");
    EXPECT_EQ(resultFile(made)["receipts"][0]["error"], message);
}

TEST_F(CentralizationRun, stoppingDuringTheThirdDigestKeepsTwoReceiptsAndNoFailure) {
    for (int i = 1; i <= 10; ++i) {
        sound("s" + std::to_string(i) + ".wav");
    }
    const SC::Plan made = plan(SC::Policy::keepOriginals);
    // Taken from the plan and not guessed from the loop: in path order s1.wav and s10.wav come
    // first, so the third entry is s2.wav.
    const std::filesystem::path third = made.entries[2].file.source;
    // The stop arrives as the third original is opened, when the first two sounds are already
    // finished.
    fs.afterOpen = [&](const std::filesystem::path& path) {
        if (path == third) {
            cancellation.stop();
        }
    };
    const SC::Report report = run(made);
    EXPECT_EQ(report.receipts.size(), 2u);
    EXPECT_TRUE(report.cancelled);
    EXPECT_THAT(report.failures, IsEmpty());
    // The third sound is counted in the progress although it never gets a receipt.
    EXPECT_EQ(progress.size(), 3u);
    EXPECT_EQ(resultFile(made)["cancelled"], true);
    EXPECT_FALSE(std::filesystem::exists(central / "Drive" / third.filename()));
}

TEST_F(CentralizationRun, aFullDiskFailsEachSoundAndTheReportSaysSo) {
    sound("a.wav");
    sound("b.wav");
    const SC::Plan made = plan(SC::Policy::moveUnprotected);
    fs.afterCopy = [&](const std::filesystem::path&, const std::filesystem::path& to) {
        // Imitates a full disk: the partial copy is removed and the system's error is thrown. The
        // hook fires for both sounds, so two failures show that the run carries on after the
        // first.
        std::filesystem::remove(to);
        throw std::filesystem::filesystem_error("copy", to,
                                                std::make_error_code(std::errc::no_space_on_device));
    };
    const SC::Report report = run(made);
    EXPECT_THAT(report.receipts, IsEmpty());
    EXPECT_FALSE(report.cancelled);
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures[0], (root / "a.wav").string() + ": No space left on device.");
    EXPECT_TRUE(std::filesystem::exists(root / "a.wav"));
    const nlohmann::json result = resultFile(made);
    // A run without any success still writes its record, with an empty list in place of the
    // receipts.
    EXPECT_EQ(result["receipts"], nlohmann::json::array());
    EXPECT_EQ(result["failures"].size(), 2u);
}

TEST_F(CentralizationRun, aRecordThatCannotBeSavedStopsTheRunAfterTheSoundInHand) {
    sound("a.wav");
    sound("b.wav");
    const SC::Plan made = plan(SC::Policy::keepOriginals);
    // Once the first copy is in place, a folder takes the result file's name, so every rewrite fails.
    std::filesystem::path record = central / ".zav-centralization";
    fs.afterRename = [&](const std::filesystem::path&, const std::filesystem::path& to) {
        // The filter waits for a sound to reach its final folder; renames elsewhere, including
        // those of record files, pass untouched.
        if (to.parent_path() == central / "Drive") {
            const std::filesystem::path result = record / (made.id.text() + "-result.json");
            std::filesystem::remove(result);
            // A folder with something inside cannot be replaced by a file, so later attempts to
            // write the record fail as well.
            std::filesystem::create_directories(result / "blocked");
        }
    };
    const SC::Report report = run(made);
    ASSERT_EQ(report.receipts.size(), 1u);
    EXPECT_TRUE(report.receipts[0].error.has_value()) << "the receipt's own write failed";
    // The failed record is reported twice: right after the sound in hand, at index 1, and again at
    // the end of the run, as the last entry.
    ASSERT_GE(report.failures.size(), 3u);
    EXPECT_THAT(report.failures[1], ::testing::StartsWith("Could not save the transfer record: "));
    EXPECT_THAT(report.failures.back(),
                ::testing::StartsWith("The latest transfer record could not be saved: "));
    EXPECT_FALSE(std::filesystem::exists(central / "Drive/b.wav")) << "no further sound is taken";
}

TEST_F(CentralizationRun, namesThatAreNotUTF8OrNearTheLengthLimitTravelAndKeepTheRecordValid) {
    const std::string invalid = std::string("bad\xFF\xFE name") + ".wav";
    // 251 letters and ".wav" make 255 bytes, the usual limit for one file name. A temporary name
    // made by adding a prefix to it would no longer fit.
    const std::string longName = std::string(251, 'n') + ".wav";
    const std::string first = sound("Pack/" + invalid);
    const std::string second = sound("Pack/" + longName);
    sound("Other/" + longName);
    // The category layout drops the pack folders, so the two long names from "Pack" and "Other"
    // meet in "Misc". One of them gets " (2)", with its stem cut from 251 to 180 letters to make
    // room.
    const SC::Plan made = plan(SC::Policy::moveUnprotected, true, SC::Layout::category);
    const SC::Report report = run(made);
    EXPECT_THAT(report.failures, IsEmpty());
    EXPECT_EQ(report.movedCount(), 3u);
    EXPECT_EQ(readBytes(central / "Misc" / invalid), first);
    EXPECT_TRUE(std::filesystem::exists(central / "Misc" / (std::string(180, 'n') + " (2).wav")));
    const nlohmann::json result = resultFile(made);
    EXPECT_EQ(result["receipts"].size(), 3u);
    // The URL keeps the bytes percent-encoded; the text shows them as replacement characters.
    const nlohmann::json& odd = result["receipts"][1];
    EXPECT_NE(odd["source"].get<std::string>().find("bad%FF%FE%20name.wav"), std::string::npos);
    EXPECT_EQ(odd["relative"], "Misc/bad\uFFFD\uFFFD name.wav");
}

} // namespace
} // namespace zav
