/*
 * Checks the functions that turn licence texts, download records, cloud entries and search results
 * into the exact text of a table cell. No page or table is built: each case hands over a value and
 * a column name and compares the string that comes back. The fallbacks matter as much as the
 * normal values, since records and results may lack any of these fields.
 */
#include "pages/repos/ReposCellTexts.h"

#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// More than one rule can match a text, so the order decides: the third row holds both "/by/" and
// "by-nc" and must come out as CC-BY-NC, not CC-BY. Matching respects case, so "BY-NC" falls
// through to "Licensed".
TEST(ReposCellTexts, shortLicensesAreTestedInOrderOnTheTextAsItIs) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"http://creativecommons.org/publicdomain/zero/1.0/", "CC0"},
        {"https://creativecommons.org/licenses/by-nc/4.0/", "CC-BY-NC"},
        {"https://creativecommons.org/licenses/by/3.0/by-nc", "CC-BY-NC"},
        {"https://creativecommons.org/licenses/by/4.0/", "CC-BY"},
        {"", "unrecorded"},
        {"Attribution", "Licensed"},
        {"https://creativecommons.org/licenses/BY-NC/4.0/", "Licensed"},
        {" /zero/ ", "CC0"},
    };
    for (const auto& [text, label] : table) {
        EXPECT_EQ(shortLicense(text), label) << text;
    }
}

TEST(ReposCellTexts, rowsShowTheirFieldsWithDashesForWhatIsUnknown) {
    // The expected decimal points and units are English, so the locale is fixed before anything is
    // formatted.
    setFormattingLocale("en_US");
    DownloadRecord record{"Rain.wav", "Rain", 12, std::nullopt};
    EXPECT_EQ(downloadCellText(record, "license", nullptr), "unrecorded");
    EXPECT_EQ(downloadCellText(record, "author", nullptr), "");
    EXPECT_EQ(downloadCellText(record, "duration", nullptr), "—");
    EXPECT_EQ(downloadCellText(record, "size", nullptr), "12 KB");
    EXPECT_EQ(downloadCellText(record, "anything", nullptr), "Rain");
    Provenance provenance;
    provenance.licenseName = "Sampling+";
    provenance.author = "ana";
    record.provenance = provenance;
    EXPECT_EQ(downloadCellText(record, "size", nullptr), "12 KB") << "no byte count kept: whole KiB";
    record.sizeKb = 562;
    // 576,080 bytes over 1,000 gives 576, while 562 × 1,024 is 575,488 and would read "575 KB".
    record.provenance->sizeBytes = 576'080;
    EXPECT_EQ(downloadCellText(record, "size", nullptr), "576 KB") << "the file's own bytes, not 562 × 1024";
    PeakSnapshot peak;
    // 1.005 has no exact binary form and is held slightly below, so two decimals give 1.00 and not
    // 1.01.
    peak.d = 1.005;
    EXPECT_EQ(downloadCellText(record, "license", &peak), "Sampling+");
    EXPECT_EQ(downloadCellText(record, "author", &peak), "ana");
    EXPECT_EQ(downloadCellText(record, "duration", &peak), "1.00 s");
    EXPECT_EQ(downloadItemRel(record), "Downloads/Rain.wav");

    const CloudStore::Entry entry{"Pack/Hit.flac", "Hit.flac", 1'500'000, std::nullopt, "flac"};
    EXPECT_EQ(cloudCellText(entry, "duration"), "—");
    EXPECT_EQ(cloudCellText(entry, "format"), "FLAC");
    EXPECT_EQ(cloudCellText(entry, "path"), "Pack/Hit.flac");
    EXPECT_EQ(cloudCellText(entry, "size"), "1.5 MB");
    EXPECT_EQ(cloudCellText(entry, "name"), "Hit.flac");

    EXPECT_EQ(resultCellText({{"duration", "2"}}, "duration"), "—") << "duration as text";
    EXPECT_EQ(resultCellText({{"duration", 0.5}}, "duration"), "0.50 s");
    // An array has no named fields, so the name falls back to "Sound" instead of throwing.
    EXPECT_EQ(resultCellText(nlohmann::json::array(), "name"), "Sound");
    EXPECT_EQ(resultCellText({{"license", 5}}, "license"), "unrecorded");
    EXPECT_EQ(resultCellText({{"username", "bo"}}, "author"), "bo");
    setFormattingLocale("");
}

} // namespace
} // namespace zav
