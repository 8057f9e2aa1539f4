// The Premiere plug-in exchange: its folders, the three documents and when a transfer counts as queued.

#include "delivery/NativePremiereHandoff.h"

#include "DeliveryTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sys/stat.h>

namespace zav::NativePremiereHandoff {
namespace {

using nlohmann::json;
using testing::TemporaryFolder;
using testing::writeText;

// Exercises a file exchange with a plug-in: a status document at the top of the data folder, and
// one UUID-named folder per transfer that holds request.json and, once answered, receipt.json. The
// JSON builders make one valid document of each kind, and many cases change a single thing in it,
// so a failing row points at the rule that moved. The decode tests pass text straight in, while
// the read and queue tests write temporary files and go through the real file access. The time is
// handed to readStatus as a fixed instant, so the age rules never depend on the machine's clock.
constexpr const char* kUuid = "0F8E4D2C-1A3B-4C5D-9E6F-7A8B9C0D1E2F";
const Destination kProject{"project-7", "/Users/editor/Films/Trailer.prproj"};
// The ticks are text on purpose: a status whose ticks are a JSON number is refused below.
const Timeline kSequence{"sequence-3", "254016000000"};

// A fixed wall clock on a whole millisecond, so that stamps around it are exact.
const std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1'781'000'000'123)};
// The same instant as kNow in the unit of the status document, so the two must change together.
// The value lies below 2^53, so a double holds it exactly, as it does the values 5,999 and 6,000
// away from it.
constexpr double kNowMilliseconds = 1'781'000'000'123.0;

// The time is a double so that cases can pass fractions and extremes such as -1e300. The ordinary
// value is therefore written as 1781000000123.0, and the decoder has to take that form.
json statusJSON(double time) {
    return json{{"version", 3},
                {"receiver", "0.5.0"},
                {"time", time},
                {"project", {{"id", kProject.id}, {"path", kProject.path}}},
                {"timeline", {{"id", kSequence.id}, {"ticks", kSequence.ticks}}}};
}

// The project is a parameter because the queue tests need requests aimed at other projects;
// timeline and file list stay the same.
json requestJSON(const Destination& project = kProject) {
    return json{{"version", 3},
                {"project", {{"id", project.id}, {"path", project.path}}},
                {"timeline", {{"id", kSequence.id}, {"ticks", kSequence.ticks}}},
                {"files", json::array({"/media/a/one.wav"})}};
}

// There is no error key here, since a receipt may go without one; a test that needs it adds it.
json receiptJSON(std::int64_t imported, std::int64_t placed, std::int64_t organized) {
    return json{{"version", 3}, {"imported", imported}, {"placed", placed}, {"organized", organized}};
}

TEST(PremiereExchangeTest, FoldersFollowTheHostsLayoutForTheRunningMajorVersion) {
    const Storage storage{"/home/u/.local/share", "/home/u/.local/share/ZAV Library"};
    // The major version becomes one component of the plug-in data path, while the marker of the
    // installed plug-in does not contain it.
    const Folders places = folders(storage, 25);
    EXPECT_EQ(places.uxp, "/home/u/.local/share/Adobe/UXP");
    EXPECT_EQ(
        places.installedMarker,
        "/home/u/.local/share/Adobe/UXP/Plugins/External/com.zavvorlek.premiere.dev_0.5.0/manifest.json");
    EXPECT_EQ(places.pluginData, "/home/u/.local/share/Adobe/UXP/PluginsStorage/PPRO/25/External/"
                                 "com.zavvorlek.premiere.dev/PluginData");
    EXPECT_EQ(places.statusFile, places.pluginData / "status-v3.json");
    // One transfer has two folders of the same name: its documents lie in the plug-in data folder,
    // its copied files under the library folder.
    EXPECT_EQ(places.transferFolder(kUuid), places.pluginData / kUuid);
    EXPECT_EQ(places.copiesFolder(kUuid),
              "/home/u/.local/share/ZAV Library/Premiere Transfers/" + std::string(kUuid));
    EXPECT_EQ(places.media, "/home/u/.local/share/ZAV Library/Premiere Media");
}

// The text is split at dots, empty pieces are skipped, and the first piece left must be a number
// as a whole. "..7.." gives 7, but "x.25" gives nothing, because "x" comes first and 25 is never
// tried.
TEST(PremiereExchangeTest, MajorVersionIsTheFirstNonEmptyPieceReadAsADecimalInteger) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> major;
    };
    // One leading plus and leading zeros are accepted, and "024" is 24, not octal 20. A blank is
    // not trimmed, and a number beyond 64 bits gives no value instead of a wrapped one.
    const Case cases[] = {
        {"25.1.0", 25},         {"25", 25},
        {"25.x", 25},           {".25.1", 25},
        {"..7..", 7},           {"024.2", 24},
        {"+25.0", 25},          {"", std::nullopt},
        {"abc", std::nullopt},  {"...", std::nullopt},
        {"x.25", std::nullopt}, {"25x.1", std::nullopt},
        {" 25", std::nullopt},  {"+", std::nullopt},
        {"+-2", std::nullopt},  {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(majorVersion(c.text), c.major) << '"' << c.text << '"';
    }
}

TEST(PremiereExchangeTest, OnlyTheStandardUuidFormCountsAsATransferName) {
    struct Case {
        std::string text;
        bool uuid;
    };
    // The row with the moved hyphen still has 36 characters, all of them hexadecimal digits or
    // hyphens. A check of length and alphabet alone would accept it, so the hyphen positions have
    // to be tested as well.
    const Case cases[] = {
        {kUuid, true},
        {"0f8e4d2c-1a3b-4c5d-9e6f-7a8b9c0d1e2f", true},
        {"0F8E4D2C-1A3B-4C5D-9E6F-7A8B9C0D1E2", false},   // one digit short
        {"0F8E4D2C-1A3B-4C5D-9E6F-7A8B9C0D1E2F0", false}, // one digit long
        {"0F8E4D2C1A3B-4C5D-9E6F-7A8B9C0D1E2F-", false},  // hyphen moved
        {"0F8E4D2G-1A3B-4C5D-9E6F-7A8B9C0D1E2F", false},  // not hexadecimal
        {"{0F8E4D2C-1A3B-4C5D-9E6F-7A8B9C0D1E2}", false},
        {"0F8E4D2C 1A3B 4C5D 9E6F 7A8B9C0D1E2F", false},
        {"notes", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUuidText(c.text), c.uuid) << c.text;
    }
}

// This is about presence and type of the keys; which version, receiver and age are accepted is the
// matter of readStatus further down.
TEST(PremiereExchangeTest, StatusDecodesOnlyWithEveryRequiredKeyOfTheRightType) {
    const auto full = statusJSON(kNowMilliseconds);
    const auto decoded = decodeStatus(full.dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->version, 3);
    EXPECT_EQ(decoded->receiver, "0.5.0");
    EXPECT_EQ(decoded->time, kNowMilliseconds);
    EXPECT_EQ(decoded->project, kProject);
    EXPECT_EQ(decoded->timeline, kSequence);

    struct Case {
        const char* what;
        json document;
        bool decodes;
    };
    // Works on a copy, so the cases stay independent of each other. Assigning to a key that is not
    // there, such as "extra", adds it.
    auto with = [&](const char* key, json value) {
        auto document = full;
        document[key] = std::move(value);
        return document;
    };
    auto without = [&](const char* key) {
        auto document = full;
        document.erase(key);
        return document;
    };
    // A number counts as an integer by its value: 3.0 passes, 3.5 does not, and true is not taken
    // for 1. Project and timeline may be null or missing, but a half-filled one refuses the whole
    // document instead of being read as no project.
    const Case cases[] = {
        {"version as text", with("version", "3"), false},
        {"version as Boolean", with("version", true), false},
        {"version written 3.0", with("version", 3.0), true},
        {"version 3.5", with("version", 3.5), false},
        {"receiver as number", with("receiver", 5), false},
        {"time as text", with("time", "1781000000123"), false},
        {"time with a fraction", with("time", 1781000000123.5), true},
        {"no version", without("version"), false},
        {"no receiver", without("receiver"), false},
        {"no time", without("time"), false},
        {"null project", with("project", nullptr), true},
        {"no project", without("project"), true},
        {"null timeline", with("timeline", nullptr), true},
        {"project id as number", with("project", {{"id", 7}, {"path", "/p"}}), false},
        {"project without path", with("project", {{"id", "p"}}), false},
        {"project as text", with("project", "project-7"), false},
        {"timeline without ticks", with("timeline", {{"id", "s"}}), false},
        {"ticks as number", with("timeline", {{"id", "s"}, {"ticks", 254016000000}}), false},
        {"unknown keys", with("extra", {{"anything", 1}}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeStatus(c.document.dump()).has_value(), c.decodes) << c.what;
    }
    // An array, text that breaks off and empty text all give no value; none of them may throw.
    EXPECT_FALSE(decodeStatus("[1,2,3]"));
    EXPECT_FALSE(decodeStatus("{\"version\": 3,"));
    EXPECT_FALSE(decodeStatus(""));

    // A missing project must not take the timeline with it: the two are optional independently.
    const auto noProject = decodeStatus(with("project", nullptr).dump());
    ASSERT_TRUE(noProject);
    EXPECT_FALSE(noProject->project);
    EXPECT_EQ(noProject->timeline, kSequence);
}

// The window excludes its ends: the distance between the status time and the given clock must be
// under 6,000 ms, so 5,999 passes and 6,000 fails, both before and after the clock.
TEST(PremiereExchangeTest, StatusIsValidOnlyForVersionThreeOfTheReceiverAndWithinSixSecondsEitherWay) {
    TemporaryFolder folder{"premiere-status"};
    struct Case {
        const char* what;
        json document;
        bool valid;
    };
    auto changed = [](const char* key, json value) {
        auto document = statusJSON(kNowMilliseconds);
        document[key] = std::move(value);
        return document;
    };
    // The values of ±1e300 do not fit a 64-bit count, and converting such a double to an integer
    // is undefined in C++, so the range has to be settled in floating point first. The time in
    // seconds, about 1,781,000,000, reads as a moment some 20 days after the epoch and is simply
    // too old.
    const Case cases[] = {
        {"now", statusJSON(kNowMilliseconds), true},
        {"version 2", changed("version", 2), false},
        {"receiver 0.5.1", changed("receiver", "0.5.1"), false},
        {"receiver with a blank", changed("receiver", "0.5.0 "), false},
        {"6,000 ms old", statusJSON(kNowMilliseconds - 6000), false},
        {"5,999 ms old", statusJSON(kNowMilliseconds - 5999), true},
        {"3,000 ms ahead", statusJSON(kNowMilliseconds + 3000), true},
        {"5,999 ms ahead", statusJSON(kNowMilliseconds + 5999), true},
        {"6,000 ms ahead", statusJSON(kNowMilliseconds + 6000), false},
        {"the epoch", statusJSON(0), false},
        {"far past", statusJSON(-1e300), false},
        {"far future", statusJSON(1e300), false},
        {"in seconds instead of milliseconds", statusJSON(kNowMilliseconds / 1000), false},
        {"null project", changed("project", nullptr), true},
    };
    for (const auto& c : cases) {
        writeText(folder / "status-v3.json", c.document.dump());
        EXPECT_EQ(readStatus(folder.path(), kNow).has_value(), c.valid) << c.what;
    }
    // The last case left a valid status behind, so it is the removal alone that makes the next
    // read fail.
    std::filesystem::remove(folder / "status-v3.json");
    EXPECT_FALSE(readStatus(folder.path(), kNow)) << "no status file";
    EXPECT_FALSE(readStatus(folder / "missing", kNow)) << "no data folder";
}

// A document padded with blanks (still valid JSON) to exactly `size` bytes.
std::string paddedTo(const json& document, std::size_t size) {
    // The size must be at least the length of the dumped document. The subtraction is unsigned, so
    // a smaller size would wrap to a huge count and append would throw.
    std::string text = document.dump();
    text.append(size - text.size(), ' ');
    return text;
}

TEST(PremiereExchangeTest, DocumentsLargerThanOneMebibyteReadAsAbsent) {
    TemporaryFolder folder{"premiere-large"};
    const std::filesystem::path transfer = folder / kUuid;

    // The padding changes neither content nor validity, so between these two writes the one extra
    // byte is all that can turn the result. The limit itself still belongs to the permitted sizes.
    writeText(folder / "status-v3.json", paddedTo(statusJSON(kNowMilliseconds), kMaxDocumentBytes));
    EXPECT_TRUE(readStatus(folder.path(), kNow)) << "exactly at the limit";
    writeText(folder / "status-v3.json", paddedTo(statusJSON(kNowMilliseconds), kMaxDocumentBytes + 1));
    EXPECT_FALSE(readStatus(folder.path(), kNow)) << "one byte over";

    writeText(transfer / "request.json", paddedTo(requestJSON(), kMaxDocumentBytes));
    EXPECT_TRUE(readRequest(transfer));
    writeText(transfer / "request.json", paddedTo(requestJSON(), kMaxDocumentBytes + 1));
    EXPECT_FALSE(readRequest(transfer));
    EXPECT_FALSE(isQueued(transfer, kProject)) << "an oversized request is no request";

    // The request returns to its normal size first, so that the queue answers below depend on the
    // receipt alone.
    writeText(transfer / "request.json", requestJSON().dump());
    writeText(transfer / "receipt.json", paddedTo(receiptJSON(1, 1, 1), kMaxDocumentBytes));
    EXPECT_TRUE(readReceipt(transfer));
    EXPECT_FALSE(isQueued(transfer, kProject));
    writeText(transfer / "receipt.json", paddedTo(receiptJSON(1, 1, 1), kMaxDocumentBytes + 1));
    EXPECT_FALSE(readReceipt(transfer));
    EXPECT_TRUE(isQueued(transfer, kProject)) << "an oversized receipt leaves the transfer queued";
}

TEST(PremiereExchangeTest, DocumentsThatAreNotRegularFilesReadAsAbsentWithoutBlocking) {
    TemporaryFolder folder{"premiere-special"};
    const std::filesystem::path transfer = folder / kUuid;
    // Creates the transfer folder as well, with a directory standing where the request file
    // belongs.
    std::filesystem::create_directories(transfer / "request.json");
    EXPECT_FALSE(readRequest(transfer)) << "a folder";
    EXPECT_FALSE(isQueued(transfer, kProject));

    // A pipe nobody writes to would block an ordinary open for reading.
    ASSERT_EQ(::mkfifo((folder / "status-v3.json").c_str(), 0600), 0);
    // The read has to return at once; if it waited for a writer, this test would hang rather than
    // report a failed expectation.
    EXPECT_FALSE(readStatus(folder.path(), kNow));

    std::filesystem::remove_all(transfer / "request.json");
    writeText(transfer / "request.json", requestJSON().dump());
    // A pipe in place of the receipt counts as no receipt, so the transfer with its valid request
    // is still waiting.
    ASSERT_EQ(::mkfifo((transfer / "receipt.json").c_str(), 0600), 0);
    EXPECT_FALSE(readReceipt(transfer));
    EXPECT_TRUE(isQueued(transfer, kProject));
}

TEST(PremiereExchangeTest, DeeplyNestedDocumentsAreRefusedWithoutHarm) {
    // 600,000 brackets stay well below the limit of 1,048,576 bytes, so the size check would not
    // keep such text away. Code that recursed once per level could exhaust the stack here.
    const std::string nested(600'000, '[');
    EXPECT_FALSE(decodeStatus(nested));
    // The brackets are balanced here, so this is well-formed JSON and a syntax error is not what
    // refuses it; the version is an array and the counts are missing.
    EXPECT_FALSE(
        decodeReceipt("{\"version\":" + std::string(400'000, '[') + std::string(400'000, ']') + "}"));
}

// Decoding does not judge whether the counts make sense: negative ones and ones larger than the
// transfer come through unchanged, and so does another version.
TEST(PremiereExchangeTest, ReceiptsDecodeTheirCountsAsWrittenAndTheErrorOnlyAsText) {
    const auto full =
        json{{"version", 3}, {"imported", 2}, {"placed", 1}, {"organized", 0}, {"error", "Bin full."}};
    const auto decoded = decodeReceipt(full.dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (Receipt{3, 2, 1, 0, std::string("Bin full.")}));

    struct Case {
        const char* what;
        json change;
        std::optional<Receipt> expected;
    };
    // A count has to be an integer within signed 64 bits; 18446744073709551615 is 2^64 - 1 and
    // would become -1 if it were merely cast. An empty error stays an empty string, which differs
    // from null, the form that means no error.
    const Case cases[] = {
        {"negative counts stay as written",
         {{"imported", -2}, {"placed", -1}},
         Receipt{3, -2, -1, 0, "Bin full."}},
        {"counts above any drop", {{"imported", 900}, {"placed", 51}}, Receipt{3, 900, 51, 0, "Bin full."}},
        {"null error", {{"error", nullptr}}, Receipt{3, 2, 1, 0, std::nullopt}},
        {"empty error", {{"error", ""}}, Receipt{3, 2, 1, 0, std::string()}},
        {"error as number", {{"error", 5}}, std::nullopt},
        {"count with a fraction", {{"placed", 1.5}}, std::nullopt},
        {"count as text", {{"imported", "2"}}, std::nullopt},
        {"count beyond 64 bits", {{"organized", 18446744073709551615ULL}}, std::nullopt},
        {"version 2", {{"version", 2}}, Receipt{2, 2, 1, 0, "Bin full."}},
    };
    for (const auto& c : cases) {
        auto document = full;
        // Replaces only the keys the row lists, so each row states just its difference from the
        // full receipt.
        document.update(c.change);
        EXPECT_EQ(decodeReceipt(document.dump()), c.expected) << c.what;
    }
    // Unlike the error, these four keys may not be left out.
    for (const char* key : {"version", "imported", "placed", "organized"}) {
        auto document = full;
        document.erase(key);
        EXPECT_FALSE(decodeReceipt(document.dump())) << "without " << key;
    }
    auto noError = full;
    noError.erase("error");
    EXPECT_EQ(decodeReceipt(noError.dump()), (Receipt{3, 2, 1, 0, std::nullopt}));
}

TEST(PremiereExchangeTest, TheRequestIsCompactJsonThatReadsBackAsWritten) {
    Request request;
    // The quote, the backslash in a file name and the letters beyond ASCII are there to show that
    // escaping and UTF-8 survive the round trip.
    request.project = {"p\"1", "/Films/Ünïcode Trailer.prproj"};
    request.timeline = kSequence;
    request.files = {"/media/aa/Door Slam.wav", "/media/bb/Wind\\Gust.wav"};
    const std::string text = encodeRequest(request);
    // The names contain blanks, but none after a colon or comma, so these searches can only hit
    // blanks between JSON tokens.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_EQ(text.find(", "), std::string::npos);

    // Compared with a document written by hand before decodeRequest is asked: a key misspelt alike
    // in encoder and decoder would pass a mere round trip.
    const auto parsed = json::parse(text);
    EXPECT_EQ(parsed, (json{{"version", 3},
                            {"project", {{"id", "p\"1"}, {"path", "/Films/Ünïcode Trailer.prproj"}}},
                            {"timeline", {{"id", "sequence-3"}, {"ticks", "254016000000"}}},
                            {"files", {"/media/aa/Door Slam.wav", "/media/bb/Wind\\Gust.wav"}}}));
    EXPECT_EQ(decodeRequest(text), request);

    // One entry that is not text refuses the whole request; it is not skipped, which would lose a
    // file without notice.
    auto filesNotText = parsed;
    filesNotText["files"] = json::array({"/a.wav", 2});
    EXPECT_FALSE(decodeRequest(filesNotText.dump()));
    // A request must name its timeline, whereas a status may go without one.
    auto noTimeline = parsed;
    noTimeline.erase("timeline");
    EXPECT_FALSE(decodeRequest(noTimeline.dump()));
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder.
class PremiereQueueTest : public ::testing::Test {
protected:
    TemporaryFolder data{"premiere-queue"};

    // The receipt is raw text rather than JSON, so that broken receipts can be written too.
    // Without one, no receipt is written, but one already lying in the folder stays there.
    std::filesystem::path transfer(const std::string& name, const json& request,
                                   std::optional<std::string> receipt = std::nullopt) {
        const auto folder = data / name;
        writeText(folder / "request.json", request.dump());
        if (receipt) {
            writeText(folder / "receipt.json", *receipt);
        }
        return folder;
    }
};

// Queued means all of this at once: a UUID as folder name, a readable version 3 request for
// exactly this project, and no readable version 3 receipt.
TEST_F(PremiereQueueTest, ATransferIsQueuedUntilAVersionThreeReceiptWhateverItsCounts) {
    // Each of the two differs from kProject in a single field, which shows that id and path must
    // both match.
    auto otherPath = kProject;
    otherPath.path = "/Users/editor/Films/Trailer copy.prproj";
    auto otherID = kProject;
    otherID.id = "project-8";
    auto requestVersion2 = requestJSON();
    requestVersion2["version"] = 2;
    auto receiptVersion2 = receiptJSON(1, 1, 1);
    receiptVersion2["version"] = 2;
    auto receiptWithError = receiptJSON(0, 0, 0);
    receiptWithError["error"] = "Premiere could not import the files.";

    struct Case {
        const char* what;
        std::string name;
        json request;
        std::optional<std::string> receipt;
        bool queued;
    };
    // Unreadable documents pull in opposite directions: a bad request makes the transfer not
    // queued, a bad receipt leaves it queued. A version 3 receipt that decodes ends the wait even
    // with an error and counts of zero, or with 2 of 3 files placed.
    const Case cases[] = {
        {"waiting", kUuid, requestJSON(), std::nullopt, true},
        {"lower-case name", "0f8e4d2c-1a3b-4c5d-9e6f-7a8b9c0d1e2f", requestJSON(), std::nullopt, true},
        {"named notes", "notes", requestJSON(), std::nullopt, false},
        {"almost a UUID: short", "0F8E4D2C-1A3B-4C5D-9E6F-7A8B9C0D1E2", requestJSON(), std::nullopt, false},
        {"almost a UUID: suffix", std::string(kUuid) + ".old", requestJSON(), std::nullopt, false},
        {"almost a UUID: letter g", "0F8E4D2C-1A3B-4C5D-9E6F-7A8B9C0D1E2G", requestJSON(), std::nullopt,
         false},
        {"same id, other path", kUuid, requestJSON(otherPath), std::nullopt, false},
        {"same path, other id", kUuid, requestJSON(otherID), std::nullopt, false},
        {"request version 2", kUuid, requestVersion2, std::nullopt, false},
        {"receipt version 2", kUuid, requestJSON(), receiptVersion2.dump(), true},
        {"receipt not JSON", kUuid, requestJSON(), std::string("{imported: 1"), true},
        {"receipt lacking a count", kUuid, requestJSON(), std::string(R"({"version":3,"placed":1})"), true},
        {"complete receipt", kUuid, requestJSON(), receiptJSON(1, 1, 1).dump(), false},
        {"receipt with an error", kUuid, requestJSON(), receiptWithError.dump(), false},
        {"partial receipt", kUuid, requestJSON(), receiptJSON(3, 2, 0).dump(), false},
    };
    for (const auto& c : cases) {
        const auto folder = transfer(c.name, c.request, c.receipt);
        EXPECT_EQ(isQueued(folder, kProject), c.queued) << c.what;
        // Many rows share one UUID, so a receipt left behind would make the next waiting row look
        // finished.
        std::filesystem::remove_all(folder);
    }
}

TEST_F(PremiereQueueTest, TheQueueCheckLooksAtEveryEntryAndThrowsWhenTheFolderCannotBeListed) {
    // None of these four entries is a waiting transfer: a status file, a finished transfer, a
    // folder whose name is no UUID and a plain file with a UUID name. The check has to pass over
    // them without failing.
    writeText(data / "status-v3.json", statusJSON(kNowMilliseconds).dump());
    transfer("11111111-1111-4111-8111-111111111111", requestJSON(), receiptJSON(1, 1, 1).dump());
    transfer("notes", requestJSON());
    writeText(data / "22222222-2222-4222-8222-222222222222", requestJSON().dump()); // a file, not a folder
    EXPECT_FALSE(hasQueuedTransfer(data.path(), kProject));

    auto other = kProject;
    other.id = "project-9";
    // The same folder now gives different answers for two projects, as each request counts only
    // for the project it names.
    transfer("33333333-3333-4333-8333-333333333333", requestJSON(other));
    EXPECT_FALSE(hasQueuedTransfer(data.path(), kProject));
    EXPECT_TRUE(hasQueuedTransfer(data.path(), other));

    // A finished and a waiting transfer stand side by side. Directory iteration has no specified
    // order, so the check must not settle its answer at the finished one.
    transfer("44444444-4444-4444-8444-444444444444", requestJSON(), receiptJSON(3, 2, 1).dump());
    transfer("55555555-5555-4555-8555-555555555555", requestJSON());
    EXPECT_TRUE(hasQueuedTransfer(data.path(), kProject));

    // A folder that cannot be listed throws instead of answering false, so a caller cannot mistake
    // "could not look" for "nothing is queued".
    std::filesystem::remove_all(data.path());
    EXPECT_THROW(hasQueuedTransfer(data.path(), kProject), std::filesystem::filesystem_error);
}

TEST(PremiereExchangeTest, TheInstallerIsFoundOnlyWhenThePackageIsThere) {
    TemporaryFolder resources{"premiere-resources"};
    EXPECT_FALSE(installerURL(resources.path()));
    // Two bytes are no complete package, yet it is found: the lookup goes by the file name and
    // does not examine the content.
    writeText(resources / "PremiereAutomatic.ccx", "PK");
    EXPECT_EQ(installerURL(resources.path()), resources / "PremiereAutomatic.ccx");
    // This build ships no plug-in.
    EXPECT_FALSE(installerURL());
}

} // namespace
} // namespace zav::NativePremiereHandoff
