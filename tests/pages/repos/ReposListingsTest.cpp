/*
 * Checks the plain functions behind the repository page without building a window: the listing of
 * the Downloads folder, the count texts, the source links and the licence records. Most tests pass
 * in records or JSON built by hand and compare what comes back. The folder test works on temporary
 * folders on disk. The listing tests follow a listing from its records to a signature, then to the
 * decision whether it replaces the previous one. The licence tests turn a download plus four
 * edited fields into the record to be saved.
 */
#include "pages/repos/ReposListings.h"
#include "pages/repos/ReposProvenanceEdit.h"
#include "pages/repos/ReposSourceLinks.h"

#include "TemporaryFolder.h"
#include "platform/NumberFormat.h"
#include "repository/DownloadManager.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;

// The parent folder must already exist: an ofstream that cannot open its file drops the bytes
// without an error. The stream is a temporary, so the file is flushed and closed when the
// statement ends and has its full size before a listing reads it.
void writeBytes(const fs::path& file, std::size_t size) {
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
}

// ---- The Downloads listing ------------------------------------------------------------------------------

TEST(ReposListings, theDownloadsFolderIsReadOnlyWhenItIsAFolderInsideTheLibrary) {
    TemporaryFolder library("library");
    TemporaryFolder outside("outside");
    EXPECT_TRUE(readDownloadListing(library.path()).records.empty()) << "no Downloads folder yet";

    // A file named Downloads, then a link to a folder outside the library: nothing is listed.
    writeBytes(library.path() / "Downloads", 10);
    EXPECT_TRUE(readDownloadListing(library.path()).records.empty());
    fs::remove(library.path() / "Downloads");
    // An audio name whose extension is otherwise listed, so the empty result below can only come
    // from the link, not from the name filter.
    writeBytes(outside.path() / "Secret.wav", 2048);
    fs::create_directory_symlink(outside.path(), library.path() / "Downloads");
    EXPECT_TRUE(readDownloadListing(library.path()).records.empty()) << "a link out of the library";
    // Removes the link itself and leaves its target alone. If the link stayed, create_directory
    // would accept it as an existing folder and the files below would land outside the library.
    fs::remove(library.path() / "Downloads");

    // The folder itself: audio names in plain order, any case of extension, others left out.
    fs::create_directory(library.path() / "Downloads");
    // Written out of order on purpose: the sorted result has to come from the listing, not from
    // the order of creation.
    for (const char* name : {"b.WAV", "a.mp3", "a.wav", "c.aac", "notes.txt"}) {
        writeBytes(library.path() / "Downloads" / name, 3000);
    }
    const ReposDownloadListing listing = readDownloadListing(library.path());
    // Each record becomes one string, so a single comparison covers order, file name, display name
    // and size.
    std::vector<std::string> files;
    for (const DownloadRecord& record : listing.records) {
        files.push_back(record.file + " " + record.name + " " + std::to_string(record.sizeKb));
    }
    // 3000 bytes are 2 full units of 1024 with 952 left over, and the remainder is dropped. The
    // display name loses its extension, whatever its case, while the file name keeps it.
    EXPECT_EQ(files, (std::vector<std::string>{"a.mp3 a 2", "a.wav a 2", "b.WAV b 2"}));
    EXPECT_TRUE(listing.signature.has_value());
}

TEST(ReposListings, aListingChangesOnANewSignatureOrRevisionAndAlwaysWithoutASignature) {
    const ReposDownloadListing first = makeDownloadListing({{"Rain.wav", "Rain", 4, std::nullopt}});
    const ReposDownloadListing same = makeDownloadListing({{"Rain.wav", "Rain", 4, std::nullopt}});
    const ReposDownloadListing bigger = makeDownloadListing({{"Rain.wav", "Rain", 5, std::nullopt}});
    // An ASSERT, because the signature is dereferenced below.
    ASSERT_TRUE(first.signature);
    EXPECT_EQ(first.signature, same.signature);
    EXPECT_NE(first.signature, bigger.signature);
    // The keys stand directly next to each other, so a record without provenance puts nothing
    // between name and sizeKb.
    EXPECT_NE(first.signature->find(R"("file":"Rain.wav","name":"Rain","sizeKb":4)"), std::string::npos)
        << "keys sorted: " << *first.signature;
    EXPECT_FALSE(downloadListingChanged(first.signature, 3, same.signature, 3));
    EXPECT_TRUE(downloadListingChanged(first.signature, 3, same.signature, 4)) << "a new revision";
    EXPECT_TRUE(downloadListingChanged(first.signature, 3, bigger.signature, 3));
    EXPECT_TRUE(downloadListingChanged(std::nullopt, -1, first.signature, 3)) << "the first listing";

    // Names that are not UTF-8 cannot be encoded; two such listings may differ, so they always apply.
    const ReposDownloadListing broken = makeDownloadListing({{"\xff\xfe.wav", "\xff\xfe", 1, std::nullopt}});
    const ReposDownloadListing other = makeDownloadListing({{"\xfe\xff.wav", "\xfe\xff", 1, std::nullopt}});
    EXPECT_FALSE(broken.signature.has_value());
    // A missing signature does not cost the listing its records; only the comparison is lost.
    EXPECT_EQ(broken.records.size(), 1U);
    // Same revision and two empty optionals, which compare equal. A plain comparison of signatures
    // would therefore report no change, so the empty case has to be decided on its own.
    EXPECT_TRUE(downloadListingChanged(broken.signature, 3, other.signature, 3));
}

TEST(ReposListings, countTextsFollowTheirRules) {
    // The locale is shared by the whole process, so it is set here for the grouping commas and
    // reset at the end. The checks between are EXPECTs, which carry on after a failure and still
    // reach the reset.
    setFormattingLocale("en_US");
    EXPECT_EQ(downloadCountText(1), "1 download · saved in your library") << "one in the singular";
    EXPECT_EQ(downloadCountText(0), "0 downloads · saved in your library");
    EXPECT_EQ(downloadCountText(10000), "10000 downloads · saved in your library") << "plain digits";
    EXPECT_EQ(cloudCountText(true, "Sounds", 1), "Sounds · 1 sound");
    EXPECT_EQ(cloudCountText(true, "Sounds", 500), "Sounds · 500 sounds");
    EXPECT_EQ(cloudCountText(true, "Sounds", 1500), "Sounds · 1,500 sounds");
    EXPECT_EQ(cloudCountText(true, "", 0), "Connected folder · 0 sounds");
    // Without a connection the name and the count passed in are both ignored.
    EXPECT_EQ(cloudCountText(false, "Sounds", 3), "No folder connected");
    EXPECT_EQ(cloudEmptyText(true), "No supported sounds in this folder.");
    EXPECT_EQ(cloudEmptyText(false), "Connect a folder to browse its sounds.");
    EXPECT_EQ(repoSourceCountText(0), "0 sources");
    EXPECT_EQ(repoSourceCountText(1), "1 source");
    EXPECT_EQ(repoSourceCountText(2500), "2,500 sources");
    setFormattingLocale("");
}

// ---- Source links -----------------------------------------------------------------------------------------

TEST(ReposSourceLinks, onlyArraysOfTextRecordsAreLists) {
    // Each row pairs a value with the expected number of records. The fifth row holds one good
    // record and one whose id is a number: a single bad record empties the whole list instead of
    // being skipped.
    const std::vector<std::pair<nlohmann::json, std::size_t>> table = {
        {nlohmann::json::array({{{"id", "A"}, {"url", "https://a.example"}}}), 1},
        {nlohmann::json::array({1, 2, 3}), 0},
        {nlohmann::json(42), 0},
        {nlohmann::json("https://a.example"), 0},
        {nlohmann::json::array({{{"id", "A"}, {"url", "https://a.example"}}, {{"id", 7}}}), 0},
        {nlohmann::json::object(), 0},
    };
    for (const auto& [value, size] : table) {
        EXPECT_EQ(repoSourceList(&value).size(), size) << value.dump();
    }
    // A null pointer stands for no stored value and gives an empty list.
    EXPECT_TRUE(repoSourceList(nullptr).empty());
}

TEST(ReposSourceLinks, rowsShowWebLinksWithTheirDefaultsAndSkipTheRest) {
    // Two of these four have a web link and become rows; the one without a site and the script
    // link are dropped.
    const nlohmann::json builtIn = nlohmann::json::array(
        {{{"name", "Freesound"}, {"site", "https://freesound.org"}, {"license", "CC licences"}},
         {{"site", "https://sonniss.com"}},
         {{"name", "No site"}},
         {{"name", "Script"}, {"site", "javascript:alert(1)"}}});
    const nlohmann::json user = nlohmann::json::array(
        {{{"id", "1"}, {"name", "Mine"}, {"url", "HTTP://mine.example/sounds"}},
         {{"id", "2"}, {"url", "https://nameless.example"}},
         {{"id", "3"}, {"name", "Files"}, {"url", "ftp://files.example"}},
         {{"id", "4"}, {"name", "Bad"}, {"url", "javascript:alert(1)"}}});
    // Built-in rows come first, then the user's, each in list order: 2 + 2 of the 8 entries
    // remain. A nameless entry is called Source in the first group and Repository in the second.
    const std::vector<RepoSourceRow> rows = repoSourceRows(builtIn, user);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0], (RepoSourceRow{"Freesound", "https://freesound.org", "globe", "CC licences", std::nullopt}));
    EXPECT_EQ(rows[1].name, "Source");
    EXPECT_EQ(rows[1].license, "");
    EXPECT_EQ(rows[2].name, "Mine") << "a stored capital scheme is listed";
    EXPECT_EQ(rows[2].symbol, "link");
    // A user row carries its stored record unchanged, while the built-in row above has none.
    EXPECT_EQ(rows[2].record, user[0]);
    EXPECT_EQ(rows[3].name, "Repository");
}

TEST(ReposSourceLinks, addingTakesOnlyANamedLinkOfExactlyHttpOrHttps) {
    EXPECT_EQ(newRepositoryRecord("Mine", "https://mine.example", "ID"),
              (nlohmann::json{{"id", "ID"}, {"name", "Mine"}, {"url", "https://mine.example"}}));
    EXPECT_TRUE(newRepositoryRecord("Mine", "http://mine.example/a b", "ID") == std::nullopt) << "a blank";
    // The capital scheme is refused here although the row test above lists a stored one: adding is
    // stricter than showing.
    for (const char* refused : {"HTTPS://mine.example", "https://", "ftp://mine.example", "javascript:alert(1)",
                                "mine.example", ""}) {
        EXPECT_FALSE(newRepositoryRecord("Mine", refused, "ID").has_value()) << refused;
    }
    EXPECT_FALSE(newRepositoryRecord("", "https://mine.example", "ID").has_value());
}

TEST(ReposSourceLinks, removingGoesByIdAndRecordsWithoutOneGoTogether) {
    const nlohmann::json list = nlohmann::json::array({{{"id", "1"}, {"url", "https://a.example"}},
                                                       {{"id", "2"}, {"url", "https://a.example"}},
                                                       {{"url", "https://b.example"}},
                                                       {{"name", "c"}}});
    // The first two records share a URL, yet only the one with id 1 goes, so the URL plays no part
    // in the match.
    EXPECT_EQ(withoutRepository(list, list[0]), nlohmann::json::array({list[1], list[2], list[3]}));
    // Two missing ids count as equal, so removing the third record also takes the fourth, although
    // their other fields differ.
    EXPECT_EQ(withoutRepository(list, list[2]), nlohmann::json::array({list[0], list[1]}));
}

// ---- Licence details --------------------------------------------------------------------------------------

TEST(ReposProvenanceEdit, aDownloadWithoutARecordGetsOneFromItsFile) {
    // The listed size is 0, so the sizes expected below can only come from the bytes passed in:
    // 3000 bytes, saved as 2 KB.
    const DownloadRecord download{"Rain.wav", "Rain", 0, std::nullopt};
    EXPECT_EQ(provenanceFields(download), (ProvenanceFields{"Rain", "", "", ""}));
    const std::string bytes(3000, 'x');
    const Provenance saved = provenanceToSave(download, {" Rain ", "ana", "https://page.example", ""}, bytes,
                                              "2026-12-15T17:00:00Z");
    EXPECT_EQ(saved.schema, 1);
    EXPECT_EQ(saved.title, " Rain ") << "kept exactly as typed";
    EXPECT_EQ(saved.file, "Rain.wav");
    EXPECT_EQ(saved.source, "url");
    EXPECT_EQ(saved.sourceUrl, "");
    EXPECT_EQ(saved.author, "ana");
    EXPECT_EQ(saved.sourcePage, "https://page.example");
    EXPECT_EQ(saved.license, "");
    EXPECT_EQ(saved.licenseName, "unrecorded");
    EXPECT_EQ(saved.retrieved, "2026-12-15T17:00:00Z");
    EXPECT_EQ(saved.sizeBytes, 3000);
    EXPECT_EQ(saved.sizeKb, 2);
    EXPECT_EQ(saved.sha256, DownloadManager::sha256Hex(bytes));
    EXPECT_EQ(saved.sha256.size(), 64U);
}

TEST(ReposProvenanceEdit, anExistingRecordKeepsWhatWasNotEditedAndItsLabelUnlessTheLicenceChanged) {
    Provenance stored;
    stored.title = "Rain";
    stored.file = "Rain.wav";
    stored.source = "freesound";
    stored.sourceUrl = "https://cdn.example/rain.mp3";
    stored.license = "https://freesound.org/licenses/sampling+";
    stored.licenseName = "Sampling+";
    stored.retrieved = "2025-01-01T00:00:00Z";
    stored.sizeBytes = 123;
    stored.sizeKb = 0;
    stored.sha256 = std::string(64, 'a');
    const DownloadRecord download{"Rain.wav", "Rain", 0, stored};
    EXPECT_EQ(provenanceFields(download), (ProvenanceFields{"Rain", "", "", stored.license}));

    // The bytes and the time differ from the stored values, so overwriting the digest, size or
    // retrieval time would show up below.
    const Provenance same = provenanceToSave(download, {"Rain, heavy", "ana", "", stored.license}, "other bytes", "now");
    EXPECT_EQ(same.licenseName, "Sampling+") << "an unchanged licence keeps its recorded label";
    EXPECT_EQ(same.title, "Rain, heavy");
    EXPECT_EQ(same.source, "freesound");
    EXPECT_EQ(same.sourceUrl, stored.sourceUrl);
    EXPECT_EQ(same.retrieved, stored.retrieved);
    EXPECT_EQ(same.sizeBytes, 123);
    EXPECT_EQ(same.sha256, stored.sha256) << "the file is read, but the record keeps its digest";

    // Each licence differs from the stored one, so the label is worked out anew rather than kept.
    // The by-nc row guards against taking that address for plain by, with which it shares its
    // beginning.
    const struct {
        const char* licence;
        const char* label;
    } labels[] = {{"https://creativecommons.org/publicdomain/zero/1.0/", "CC0"},
                  {"https://creativecommons.org/licenses/by-nc/4.0/", "CC-BY-NC"},
                  {"https://creativecommons.org/licenses/by/4.0/", "CC-BY"},
                  {"", "unrecorded"},
                  {"All rights reserved", "Licensed"}};
    for (const auto& row : labels) {
        EXPECT_EQ(provenanceToSave(download, {"Rain", "", "", row.licence}, "", "now").licenseName, row.label)
            << row.licence;
    }

    // A sidecar that names another file: the record saved names this download.
    Provenance foreign = stored;
    foreign.file = "Other.wav";
    // The licence is passed back unedited, so the file name alone is corrected even when nothing
    // was typed.
    EXPECT_EQ(provenanceToSave({"Rain.wav", "Rain", 0, foreign}, provenanceFields({"Rain.wav", "Rain", 0, foreign}), "",
                               "now")
                  .file,
              "Rain.wav");
}

} // namespace
} // namespace zav::testing
