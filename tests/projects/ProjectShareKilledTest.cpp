// What Share project killed at random moments leaves in Downloads or the folder the person chose, and
// what the next start takes away: only what the export made, never a folder of the person's that looks the
// same, nor what another running copy is writing.
#include "KilledCopy.h"
#include "ProjectStoreFixture.h"
#include "platform/StateFiles.h"
#include "projects/ProjectShare.h"
#include "storage/app/ApplicationFolders.h"

#include <gtest/gtest.h>

#include <optional>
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
// a chosen folder by turns, then one start: nothing the export made is left there or in the runtime folder,
// and the finished packages, the person's look-alike folders and another running copy's package are kept.
TEST_F(ProjectShareKilled, aHundredKillsAtRandomMomentsLeaveNothingAfterAStart) {
    test::checkKilledPackageWrites(
        "Share project", [this](const std::optional<fs::path>& destination) { return share(destination); },
        userDownloadsFolder(), chosen, prepareApplicationFolders, partialFileJournalFolder(), 20261219);
    EXPECT_TRUE(fs::is_empty(studioTemporaryParent())) << "nothing in the runtime folder";
}

} // namespace
} // namespace zav::testing
