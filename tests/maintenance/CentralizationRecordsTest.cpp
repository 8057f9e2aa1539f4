/*
 * Fills plans and reports in memory, encodes them with SC::encode and compares the result in two
 * ways: parsed as JSON for the values, and as raw text for escaping, layout and key order, which a
 * parser hides. samplePlan wraps the one file made by sampleFile, so the expected URLs and numbers
 * all come from those two helpers. The paths are only text here and need not exist on disk. The
 * last test covers the cancellation token that scans and runs share.
 */
#include "maintenance/SoundCentralization.h"

#include "platform/Task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace zav {
namespace {

using SC = SoundCentralization;

SC::File sampleFile() {
    SC::File file;
    file.source = "/Volumes/Drive/Foley Pack/Doors/Door Slam 01.wav";
    file.root = "/Volumes/Drive";
    file.relative = "Foley Pack/Doors/Door Slam 01.wav";
    file.pack = "Foley Pack";
    file.subfolders = {"Doors"};
    file.category = "Doors";
    file.stamp.size = 4096;
    // The test below expects this time as 100.25: the encoder subtracts 978307200 seconds, which
    // leaves 100 seconds plus the 250 milliseconds. The fraction shows that sub-second precision
    // is kept.
    file.stamp.modified = std::chrono::system_clock::time_point(std::chrono::seconds(978307200 + 100)) +
                          std::chrono::milliseconds(250);
    file.stamp.inode = 77;
    file.stamp.device = 5;
    return file;
}

SC::Plan samplePlan() {
    SC::Plan plan;
    // A fresh id for each plan means tests must compare with plan.id and not with a fixed text.
    plan.id = Uuid::random();
    plan.roots = {"/Volumes/Drive"};
    plan.destination = "/Users/me/Central";
    SC::Entry entry;
    entry.file = sampleFile();
    entry.destination = "/Users/me/Central/Doors/Door Slam 01.wav";
    entry.relative = "Doors/Door Slam 01.wav";
    entry.operation = SC::Operation::move;
    plan.entries = {entry};
    plan.cleanEmptyFolders = true;
    return plan;
}

TEST(CentralizationRecords, aPlanIsStoredWithSortedKeysEscapedSlashesFileURLsAndReferenceDates) {
    const SC::Plan plan = samplePlan();
    const std::string text = SC::encode(plan);
    const nlohmann::json json = nlohmann::json::parse(text);

    EXPECT_EQ(json["id"], plan.id.text());
    // Folders gain a trailing slash in their URL although the plan's paths have none; file URLs
    // such as the entry's destination do not.
    EXPECT_EQ(json["roots"][0], "file:///Volumes/Drive/");
    EXPECT_EQ(json["destination"], "file:///Users/me/Central/");
    const nlohmann::json& entry = json["entries"][0];
    EXPECT_EQ(entry["destination"], "file:///Users/me/Central/Doors/Door%20Slam%2001.wav");
    EXPECT_EQ(entry["operation"], "move");
    EXPECT_EQ(entry["relative"], "Doors/Door Slam 01.wav");
    EXPECT_EQ(entry["file"]["source"], "file:///Volumes/Drive/Foley%20Pack/Doors/Door%20Slam%2001.wav");
    EXPECT_EQ(entry["file"]["subfolders"], nlohmann::json::array({"Doors"}));
    EXPECT_DOUBLE_EQ(entry["file"]["stamp"]["modified"].get<double>(), 100.25);
    EXPECT_EQ(entry["file"]["stamp"]["inode"], 77);
    EXPECT_EQ(json["cleanEmptyFolders"], true);
    // An absent protection leaves its key out rather than writing null.
    EXPECT_FALSE(entry["file"].contains("protection"));

    // The text itself: "/" escaped, one member per line, members in key order at every level.
    EXPECT_NE(text.find("\"relative\" : \"Doors\\/Door Slam 01.wav\""), std::string::npos);
    // JSON reads "\/" and "/" as the same character, so only a search of the raw text can show
    // that no slash was left unescaped.
    EXPECT_EQ(text.find("Doors/Door"), std::string::npos);
    const std::vector<std::string> topKeys = {"\"cleanEmptyFolders\"", "\"destination\"", "\"entries\"",
                                              "\"id\"", "\"roots\""};
    std::size_t last = 0;
    for (const std::string& key : topKeys) {
        // The line break and exactly two spaces tie the match to the top level. The entry's own
        // "destination" is indented deeper and so cannot be mistaken for the plan's.
        const std::size_t at = text.find("\n  " + key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    for (char c : plan.id.text()) {
        EXPECT_FALSE(c >= 'a' && c <= 'f') << "upper-case UUID";
    }
}

TEST(CentralizationRecords, aReportKeepsOptionalKeysOnlyWhenSetAndItsCountsAddUp) {
    SC::Report report;
    report.planID = Uuid::random();
    report.journal = "/c/.zav-centralization/X-result.json";
    for (int i = 0; i < 5; ++i) {
        SC::Receipt receipt;
        receipt.source = "/r/s" + std::to_string(i) + ".wav";
        receipt.destination = "/c/s" + std::to_string(i) + ".wav";
        receipt.digest = std::string(64, 'a');
        // Receipts 0, 2 and 4 count as moved, 1 and 3 as copied. Number 3 also carries an error
        // and still counts as a copy, so the two counts add up to 5.
        receipt.originalRemoved = i % 2 == 0;
        if (i == 3) {
            receipt.error = "Original changed during transfer.";
        }
        report.receipts.push_back(receipt);
    }
    EXPECT_EQ(report.movedCount(), 3u);
    EXPECT_EQ(report.copiedCount(), 2u);
    EXPECT_EQ(report.copiedCount() + report.movedCount(), report.receipts.size());

    const nlohmann::json json = nlohmann::json::parse(SC::encode(report));
    EXPECT_EQ(json["journal"], "file:///c/.zav-centralization/X-result.json");
    EXPECT_EQ(json["receipts"].size(), 5u);
    EXPECT_TRUE(json["receipts"][3].contains("error"));
    EXPECT_FALSE(json["receipts"][2].contains("error"));
    EXPECT_EQ(json["receipts"][0]["originalRemoved"], true);
    // An empty list is written as [] and keeps its key, unlike an unset optional such as the
    // journal below.
    EXPECT_EQ(json["failures"], nlohmann::json::array());
    EXPECT_EQ(json["cancelled"], false);

    report.journal.reset();
    EXPECT_FALSE(nlohmann::json::parse(SC::encode(report)).contains("journal"));
}

TEST(CentralizationRecords, namesThatNeedEscapingSurviveTheRoundTripThroughJson) {
    SC::Report report;
    // Quotes, a backslash, a tab and a control byte all need JSON escapes. Failures and removed
    // folders are stored as plain text, so "#" and "?" stay as they are.
    report.failures = {"/a \"quoted\"\\name\twith tab: \x01 and é/ü"};
    report.removedFolders = {"/Library/Ton #1?"};
    const nlohmann::json json = nlohmann::json::parse(SC::encode(report));
    EXPECT_EQ(json["failures"][0], report.failures[0]);
    EXPECT_EQ(json["removedFolders"][0], report.removedFolders[0]);

    SC::Receipt receipt;
    // A receipt's source is a URL instead: "#" would start a fragment and "?" a query, and the
    // percent sign itself must become %25.
    receipt.source = "/Ton #1?/Stück 100%.wav";
    report.receipts = {receipt};
    EXPECT_EQ(nlohmann::json::parse(SC::encode(report))["receipts"][0]["source"],
              "file:///Ton%20%231%3F/St%C3%BCck%20100%25.wav");
}

TEST(CentralizationRecords, aStopSeenByAnotherThreadEndsItsCheckWithTheCancellationError) {
    SC::Cancellation cancellation;
    EXPECT_NO_THROW(cancellation.check());
    std::thread stopper([&] { cancellation.stop(); });
    // Joining first guarantees that the stop has happened, so the checks below do not depend on
    // timing.
    stopper.join();
    EXPECT_TRUE(cancellation.stopped());
    EXPECT_THROW(cancellation.check(), CancellationError);
}

} // namespace
} // namespace zav
