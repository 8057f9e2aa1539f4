// What Share project killed at random moments leaves in Downloads or the folder the person chose, and
// what the next start takes away: only what the export made, never a folder of the person's that looks the
// same, nor what another running copy is writing.
#include "KilledCopy.h"
#include "ProjectStoreFixture.h"
#include "platform/StateFiles.h"
#include "projects/ProjectShare.h"
#include "storage/app/ApplicationFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;

class ProjectShareKilled : public LibraryProjectsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(prepareApplicationFolders());
        for (const fs::path& folder : {userDownloadsFolder(), studioTemporaryParent()}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                fs::remove_all(entry.path());
            }
        }
        const std::vector<std::string> rels{"Foley/Door.wav", "Foley/Step.wav", "Hits/Hit.wav", "Ambience/Harbour.wav"};
        openLibrary(rels);
        nlohmann::json cues = nlohmann::json::array();
        for (const std::string& rel : rels) {
            cues.push_back(model->projects().makeCue(*model->byRel().find(rel)));
        }
        request = prepareShare(*model, projectRecord("A", "Harbour", cues), {});
        ASSERT_EQ(request.pathsToCopy.size(), rels.size());
        // Sounds of some size, so that a kill lands in the copies and the packing as well as between them.
        std::mt19937 random(7);
        for (const std::string& rel : rels) {
            std::string bytes(1500000, '\0');
            for (char& byte : bytes) {
                byte = static_cast<char>(random());
            }
            writeFileAtomically(library / rel, bytes);
        }
    }

    fs::path share(const std::optional<fs::path>& destination) const {
        ProjectTransfer::ExportOptions options;
        options.destination = destination;
        return writeSharedPackage(request, library, options);
    }

    ShareRequest request;
    fs::path chosen = makeTemporaryFolder("chosen");
};

// The count behind the claim: a hundred kills of Share project at random moments, into Downloads and into
// a chosen folder by turns, then one start. What was left is printed before the start; after it nothing
// the export made is left, and the finished packages, the person's look-alike folders and another running
// copy's package are all still there.
TEST_F(ProjectShareKilled, aHundredKillsAtRandomMomentsLeaveNothingAfterAStart) {
    const fs::path downloads = userDownloadsFolder();
    // One whole export first, so that the kills spread over all of one (and into the next).
    const auto started = std::chrono::steady_clock::now();
    const fs::path first = share(chosen);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(fs::exists(first));
    fs::remove(first);

    std::mt19937 random(20261219);
    std::uniform_int_distribution<long long> moment(0, whole.count() * 5 / 4);
    for (int round = 0; round < 100; ++round) {
        const std::optional<fs::path> destination = round % 2 == 0 ? std::nullopt : std::optional<fs::path>(chosen);
        ASSERT_TRUE(test::killWriter([&] { share(destination); }, {}, std::chrono::microseconds(moment(random))));
    }
    const test::PackageLeftovers inDownloads = test::packageLeftoversIn(downloads);
    const test::PackageLeftovers inChosen = test::packageLeftoversIn(chosen);
    std::cout << "Share project, before the start: in Downloads " << inDownloads << "; in the chosen folder "
              << inChosen << "\n";
    EXPECT_GT(inDownloads.folders + inDownloads.partials + inChosen.folders + inChosen.partials, 0u)
        << "the kills left nothing to clean up: they all missed the export";

    const auto entries = [](const fs::path& folder) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<fs::path> keptDownloads;
    std::vector<fs::path> keptChosen;
    for (const fs::path& entry : entries(downloads)) {
        if (entry.extension() == ".zavproj") {
            keptDownloads.push_back(entry); // finished by a round the kill came after
        }
    }
    for (const fs::path& entry : entries(chosen)) {
        if (entry.extension() == ".zavproj") {
            keptChosen.push_back(entry);
        }
    }
    const fs::path unzippedHere = test::plantLookAlikeStagingFolder(downloads);
    const fs::path unzippedThere = test::plantLookAlikeStagingFolder(chosen);
    const test::PackageBeingWritten other(chosen);
    ASSERT_FALSE(other.staging().empty());
    keptDownloads.push_back(unzippedHere);
    keptChosen.insert(keptChosen.end(), {unzippedThere, other.staging(), other.partial()});
    std::sort(keptDownloads.begin(), keptDownloads.end());
    std::sort(keptChosen.begin(), keptChosen.end());

    ASSERT_TRUE(prepareApplicationFolders());
    const test::PackageLeftovers afterDownloads = test::packageLeftoversIn(downloads, keptDownloads);
    const test::PackageLeftovers afterChosen = test::packageLeftoversIn(chosen, keptChosen);
    std::cout << "Share project, after the start: in Downloads " << afterDownloads << "; in the chosen folder "
              << afterChosen << "; " << keptDownloads.size() + keptChosen.size() - 4
              << " finished packages and 4 look-alikes kept\n";
    EXPECT_EQ(entries(downloads), keptDownloads);
    EXPECT_EQ(entries(chosen), keptChosen);
    EXPECT_EQ(afterDownloads.files + afterChosen.files, 0u);
    for (const fs::path& folder : {unzippedHere, unzippedThere}) {
        EXPECT_EQ(test::contentsOf(folder).files, 2u) << "the person's folder is left whole: " << folder;
    }
    EXPECT_EQ(test::contentsOf(other.staging()).files, 1u) << "the other copy's staging folder is left whole";
    EXPECT_TRUE(fs::is_empty(studioTemporaryParent())) << "nothing in the runtime folder";
    EXPECT_EQ(entries(partialFileJournalFolder()).size(), 3u) << "only the other copy's notes are left";
}

} // namespace
} // namespace zav::testing
