/*
 * Tests how a stored library index is saved, loaded, validated and turned into a library. Many
 * cases start from one small valid document or from smallIndex(), change a single thing and
 * compare the outcome with an exact failure or with the values that went in. Text goes either
 * through a file, where load gives a reason for a refusal, or straight through decode, which gives
 * an index or nothing. Several tests spell the same content in two key orders and demand one
 * reading of both. Large indexes check that size does not change the answer.
 */
#include "storage/library/LibraryIndex.h"

#include "platform/AtomicFile.h"
#include "platform/Sha256.h"
#include "platform/Task.h"
#include "platform/TestRun.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace zav {
namespace {

namespace fs = std::filesystem;
using LoadFailure = LibraryIndex::LoadFailure;

// validDocument() spells out the same root, so a load with this default passes the root check.
const std::string kRoot = "/music/Sound Effects";

// The counter gives each call a folder of its own even under a repeated name, as in the loops that
// ask for "heights" again and again. It is atomic, so calls from several threads would not get the
// same number.
fs::path freshFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    const fs::path folder = testRunFolder() / ("index-" + name + "-" + std::to_string(counter++));
    fs::create_directories(folder);
    return folder;
}

// Derives an item from its relative path: "Whooshes/Fast/swish.aif" gets the name "swish" and the
// pack "Whooshes", up to the first slash, while a path without a slash gets "(root)". The id
// defaults to the SHA-256 digest of the path in hexadecimal, so equal paths get equal ids unless a
// test passes its own.
LibraryIndex::IndexedItem item(const std::string& rel, const std::string& id = "") {
    LibraryIndex::IndexedItem made;
    made.rel = rel;
    made.id = id.empty() ? hexEncodeDigest(sha256(rel)) : id;
    made.file = fs::path(rel).filename().string();
    made.name = fs::path(rel).stem().string();
    made.pack = rel.find('/') == std::string::npos ? "(root)" : rel.substr(0, rel.find('/'));
    made.category = made.pack;
    // The size follows the length of the path, so that items tend to differ: "rain.flac" has 9
    // characters and gives 4096 + 9 = 4105 bytes, which is 4 KB.
    made.size = 4096 + static_cast<std::int64_t>(rel.size());
    made.sizeKb = made.size / 1024;
    // A quarter of a second is exact in binary, so this time can be compared with == after a trip
    // through text.
    made.modified = 1700000000.25;
    return made;
}

// Ninety equal heights for the mix and, from two channels on, ninety more per channel. With one
// channel pc stays empty, so peak(1) and peak(2) cover both states of the optional field.
PeakSnapshot peak(std::int64_t channels) {
    PeakSnapshot made;
    made.d = 1.5;
    made.r = 48000;
    made.c = channels;
    made.p.assign(90, 50);
    if (channels >= 2) {
        made.pc.emplace(static_cast<std::size_t>(channels), std::vector<std::uint8_t>(90, 25));
    }
    return made;
}

LibraryIndex smallIndex() {
    LibraryIndex index;
    index.root = kRoot;
    // The last item gets no waveform below, because an item without peaks has to survive saving
    // and pairing too.
    index.items = {item("Impacts/hit.wav"), item("Whooshes/Fast/swish.aif"), item("rain.flac")};
    index.peaks[index.items[0].id] = peak(1);
    index.peaks[index.items[1].id] = peak(2);
    return index;
}

// The load outcome of a file holding `text`.
LoadFailure loadText(const std::string& text, const std::string& root = kRoot) {
    const fs::path file = freshFolder("text") / "library-index.json";
    writeFileAtomically(file, text);
    const auto result = LibraryIndex::load(file, root);
    EXPECT_EQ(result.index.has_value(), result.failure.isNone()) << "an index comes exactly with `none`";
    return result.failure;
}

// A valid document in which `replace` swaps one fragment for another, to break exactly one thing.
std::string validDocument() {
    // Key order and spacing matter: later tests take this text as the written form, search it for
    // exact fragments and reorder it. The raw strings need the delimiter j because "(root)" puts a
    // closing parenthesis right before a quote, which would end a plain raw string.
    return R"j({"schema":2,"root":"/music/Sound Effects","savedAt":700000000.5,)j"
           R"j("items":[{"id":"a1","name":"hit","file":"hit.wav","pack":"(root)","category":"(root)",)j"
           R"j("rel":"hit.wav","sizeKb":4,"size":4100,"modified":1700000000.25,"peakFailures":0}],)j"
           R"j("peaks":{"a1":{"d":1.5,"r":48000,"c":2,"p":[1,50,100],"pc":[[1,2,3],[4,5,6]]}}})j";
}

// Swaps the first occurrence and leaves the caller's text alone, since it works on a copy. A
// fragment that is not found is reported, and replace then throws for the position npos, so a
// mistyped fragment cannot let a case pass on an unchanged document.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(LibraryIndexTest, everyFailureHasItsExactReason) {
    // The two failures that carry a number put it into their text, the others have fixed texts.
    // The schema 2 and the limit 250000 stand here as literals, so a change of either in the index
    // also needs a change here.
    const std::vector<std::pair<LoadFailure, std::string>> cases = {
        {LoadFailure::schema(1), "the stored index is from schema 1, this build writes 2"},
        {LoadFailure::tooManyItems(250001), "the stored index lists 250001 items, over the 250000 limit"},
        {LoadFailure::none(), "none"},
        {LoadFailure::missing(), "no stored index"},
        {LoadFailure::unreadable(), "the stored index could not be read"},
        {LoadFailure::corrupt(), "the stored index is not readable JSON"},
        {LoadFailure::wrongRoot(), "the stored index was built for a different folder"},
        {LoadFailure::duplicateIDs(), "the stored index contains repeated sound identifiers"},
        {LoadFailure::duplicatePaths(), "the stored index contains repeated relative paths"},
        {LoadFailure::invalidIdentity(),
         "the stored index contains missing sound identifiers or relative paths"},
    };
    for (const auto& [failure, reason] : cases) {
        EXPECT_EQ(failure.reason(), reason);
    }
    EXPECT_NE(LoadFailure::schema(1), LoadFailure::schema(3)) << "failures compare their payload";
}

TEST(LibraryIndexTest, aValidDocumentLoadsWithEveryField) {
    const fs::path file = freshFolder("valid") / "library-index.json";
    writeFileAtomically(file, validDocument());
    const auto result = LibraryIndex::load(file, kRoot);
    ASSERT_TRUE(result.index) << result.failure.reason();
    const LibraryIndex& index = *result.index;
    // ASSERT rather than EXPECT, because reading items[0] of an empty list would be undefined.
    ASSERT_EQ(index.items.size(), 1u);
    EXPECT_EQ(index.items[0].rel, "hit.wav");
    EXPECT_EQ(index.items[0].size, 4100);
    EXPECT_EQ(index.items[0].modified, 1700000000.25);
    const PeakSnapshot& stored = index.peaks.at("a1");
    EXPECT_EQ(stored.p, (std::vector<std::uint8_t>{1, 50, 100}));
    ASSERT_TRUE(stored.pc);
    EXPECT_EQ((*stored.pc)[1], (std::vector<std::uint8_t>{4, 5, 6}));
    // 700000000.5 s after 2001-01-01 is 1678307200.5 s after 1970-01-01.
    EXPECT_NEAR(std::chrono::duration<double>(index.savedAt.time_since_epoch()).count(), 1678307200.5, 1e-6);

    // The save date is only informational: one beyond any clock still loads.
    EXPECT_EQ(loadText(replaced(validDocument(), "700000000.5", "1e300")), LoadFailure::none());
    // No clock can count 1e300 seconds; the two signs cover both ends of its range.
    EXPECT_EQ(loadText(replaced(validDocument(), "700000000.5", "-1e300")), LoadFailure::none());
}

TEST(LibraryIndexTest, filesThatCannotBeUsedAreRefusedWithTheirReason) {
    const std::string valid = validDocument();
    // Broken JSON, a missing key and a value of the wrong type share the reason corrupt, while a
    // readable document with another schema, another root or an empty id gets a reason of its own.
    // 9223372036854775808 is 2^63, one more than a signed 64-bit size can hold, and 256 is one
    // more than a byte can hold. The root differs as soon as letter case or a trailing slash does.
    const struct {
        const char* what;
        std::string text;
        LoadFailure expected;
    } cases[] = {
        {"empty file", "", LoadFailure::corrupt()},
        {"truncated", valid.substr(0, valid.size() / 2), LoadFailure::corrupt()},
        {"one brace short", valid.substr(0, valid.size() - 1), LoadFailure::corrupt()},
        {"trailing content", valid + "{}", LoadFailure::corrupt()},
        {"not an object", "[1,2,3]", LoadFailure::corrupt()},
        {"schema as text", replaced(valid, R"("schema":2)", R"("schema":"2")"), LoadFailure::corrupt()},
        {"fractional schema", replaced(valid, R"("schema":2)", R"("schema":2.5)"), LoadFailure::corrupt()},
        {"size as text", replaced(valid, R"("size":4100)", R"("size":"4100")"), LoadFailure::corrupt()},
        {"size too large", replaced(valid, R"("size":4100)", R"("size":9223372036854775808)"),
         LoadFailure::corrupt()},
        {"name as number", replaced(valid, R"("name":"hit")", R"("name":7)"), LoadFailure::corrupt()},
        {"missing peakFailures", replaced(valid, R"(,"peakFailures":0)", ""), LoadFailure::corrupt()},
        {"missing peaks",
         replaced(valid, R"(,"peaks":{"a1":{"d":1.5,"r":48000,"c":2,"p":[1,50,100],"pc":[[1,2,3],[4,5,6]]}})",
                  ""),
         LoadFailure::corrupt()},
        {"missing savedAt", replaced(valid, R"("savedAt":700000000.5,)", ""), LoadFailure::corrupt()},
        {"items not an array", replaced(valid, R"("items":[)", R"("items":{"x":)"), LoadFailure::corrupt()},
        {"peak value 256", replaced(valid, "[1,50,100]", "[1,256,100]"), LoadFailure::corrupt()},
        {"negative peak value", replaced(valid, "[1,50,100]", "[1,-1,100]"), LoadFailure::corrupt()},
        {"fractional peak value", replaced(valid, "[1,50,100]", "[1,5.5,100]"), LoadFailure::corrupt()},
        {"channel peak 256", replaced(valid, "[4,5,6]", "[4,256,6]"), LoadFailure::corrupt()},
        {"peak missing c", replaced(valid, R"("c":2,)", ""), LoadFailure::corrupt()},
        {"pc not an array", replaced(valid, R"("pc":[[1,2,3],[4,5,6]])", R"("pc":3)"),
         LoadFailure::corrupt()},
        {"invalid UTF-8", replaced(valid, "hit.wav\",\"pack", "hit\xff.wav\",\"pack"),
         LoadFailure::corrupt()},
        {"schema 1", replaced(valid, R"("schema":2)", R"("schema":1)"), LoadFailure::schema(1)},
        {"schema 3", replaced(valid, R"("schema":2)", R"("schema":3)"), LoadFailure::schema(3)},
        {"root with trailing slash",
         replaced(valid, R"("root":"/music/Sound Effects")", R"("root":"/music/Sound Effects/")"),
         LoadFailure::wrongRoot()},
        {"root in another case",
         replaced(valid, R"("root":"/music/Sound Effects")", R"("root":"/music/sound effects")"),
         LoadFailure::wrongRoot()},
        {"empty id", replaced(valid, R"("id":"a1")", R"("id":"")"), LoadFailure::invalidIdentity()},
    };
    for (const auto& entry : cases) {
        const LoadFailure failure = loadText(entry.text);
        EXPECT_EQ(failure, entry.expected) << entry.what << ": " << failure.reason();
    }
}

TEST(LibraryIndexTest, integralRealsInIntegerFieldsReadAsTheirIntegers) {
    const std::string valid = validDocument();
    // A real passes as an integer when its value is whole and in range, however it is spelled:
    // 4.1e3 is 4100 and -0.0 is 0. 4100.5 has a fraction, 1e19 lies beyond the signed 64-bit limit
    // of about 9.22e18 and 1e400 beyond the largest double, so these refuse the index. Booleans
    // and null are not numbers at all.
    const struct {
        const char* what;
        std::string text;
        bool loads;
    } cases[] = {
        {"schema 2.0", replaced(valid, R"("schema":2)", R"("schema":2.0)"), true},
        {"schema 2e0", replaced(valid, R"("schema":2)", R"("schema":2e0)"), true},
        {"size 4100.0", replaced(valid, R"("size":4100)", R"("size":4100.0)"), true},
        {"size 4.1e3", replaced(valid, R"("size":4100)", R"("size":4.1e3)"), true},
        {"sizeKb 4.00", replaced(valid, R"("sizeKb":4)", R"("sizeKb":4.00)"), true},
        {"peakFailures -0.0", replaced(valid, R"("peakFailures":0)", R"("peakFailures":-0.0)"), true},
        {"rate 48000.0", replaced(valid, R"("r":48000)", R"("r":48000.0)"), true},
        {"channels 2.0", replaced(valid, R"("c":2)", R"("c":2.0)"), true},
        {"heights as reals", replaced(valid, "[1,50,100]", "[1.0,50.0,1e2]"), true},
        {"channel heights as reals", replaced(valid, "[4,5,6]", "[4.0,5.0,6.0]"), true},
        {"size 4100.5", replaced(valid, R"("size":4100)", R"("size":4100.5)"), false},
        {"size 1e19", replaced(valid, R"("size":4100)", R"("size":1e19)"), false},
        {"size -1e19", replaced(valid, R"("size":4100)", R"("size":-1e19)"), false},
        {"size 9223372036854775808.0", replaced(valid, R"("size":4100)", R"("size":9223372036854775808.0)"),
         false},
        {"size 1e400", replaced(valid, R"("size":4100)", R"("size":1e400)"), false},
        {"size true", replaced(valid, R"("size":4100)", R"("size":true)"), false},
        {"size null", replaced(valid, R"("size":4100)", R"("size":null)"), false},
        {"peakFailures 0.5", replaced(valid, R"("peakFailures":0)", R"("peakFailures":0.5)"), false},
        {"height 255.5", replaced(valid, "[1,50,100]", "[1,255.5,100]"), false},
        {"height 256.0", replaced(valid, "[1,50,100]", "[1,256.0,100]"), false},
        {"height -1.0", replaced(valid, "[1,50,100]", "[1,-1.0,100]"), false},
        {"channels 1.000001", replaced(valid, R"("c":2)", R"("c":1.000001)"), false},
    };
    for (const auto& entry : cases) {
        const fs::path file = freshFolder("reals") / "library-index.json";
        writeFileAtomically(file, entry.text);
        const auto result = LibraryIndex::load(file, kRoot);
        if (!entry.loads) {
            EXPECT_EQ(result.failure, LoadFailure::corrupt()) << entry.what;
            continue;
        }
        ASSERT_TRUE(result.index) << entry.what << ": " << result.failure.reason();
        // The same values are expected in each case that loads, because a new spelling stands for
        // the very number it replaced. Checking the other fields too shows that reading one field
        // in the slower way does not disturb its neighbours.
        const auto& stored = result.index->items.at(0);
        EXPECT_EQ(stored.size, 4100) << entry.what;
        EXPECT_EQ(stored.sizeKb, 4) << entry.what;
        EXPECT_EQ(stored.peakFailures, 0) << entry.what;
        const PeakSnapshot& wave = result.index->peaks.at("a1");
        EXPECT_EQ(wave.r, 48000) << entry.what;
        EXPECT_EQ(wave.c, 2) << entry.what;
        EXPECT_EQ(wave.p, (std::vector<std::uint8_t>{1, 50, 100})) << entry.what;
        EXPECT_EQ((*wave.pc)[1], (std::vector<std::uint8_t>{4, 5, 6})) << entry.what;
    }
}

TEST(LibraryIndexTest, heightListsInAnyFormReadAsTheirValuesOrRefuseTheIndex) {
    // Lists as the index writes them and lists in every other spelling JSON allows or forbids; both
    // the mixed heights and a channel's heights.
    const std::string valid = validDocument();
    // The optional keeps apart an empty list that loads and an index that is refused. JSON itself
    // forbids a leading zero, a plus sign and a stray comma, so "[1,050,100]" fails as text, while
    // "[256]" and "[1,1000,100]" are valid JSON with a number too large for a byte. "[-0]" is
    // valid and reads as 0.
    const struct {
        const char* what;
        std::string heights;
        std::optional<std::vector<std::uint8_t>> expected; // nothing: the index is refused
    } cases[] = {
        {"plain", "[0,9,10,99,100,255]", std::vector<std::uint8_t>{0, 9, 10, 99, 100, 255}},
        {"one height", "[7]", std::vector<std::uint8_t>{7}},
        {"empty", "[]", std::vector<std::uint8_t>{}},
        {"spaces", "[ 1 ,\n50\t, 100 ]", std::vector<std::uint8_t>{1, 50, 100}},
        {"space inside empty", "[ ]", std::vector<std::uint8_t>{}},
        {"a real among them", "[1,2.0,3]", std::vector<std::uint8_t>{1, 2, 3}},
        {"leading zero", "[1,050,100]", std::nullopt},
        {"zero then digit", "[00]", std::nullopt},
        {"four digits", "[1,1000,100]", std::nullopt},
        {"256", "[256]", std::nullopt},
        {"minus zero", "[-0]", std::vector<std::uint8_t>{0}},
        {"plus sign", "[+1]", std::nullopt},
        {"empty element", "[1,,100]", std::nullopt},
        {"trailing comma", "[1,50,]", std::nullopt},
        {"leading comma", "[,1]", std::nullopt},
        {"text", "[1,\"2\",3]", std::nullopt},
        {"nested", "[1,[2],3]", std::nullopt},
        {"null", "[1,null]", std::nullopt},
    };
    for (const auto& entry : cases) {
        // These are the mixed heights and the second channel's heights in the valid document. One
        // is replaced while the other stays intact, so a refusal comes from the list under test.
        for (const char* list : {"[1,50,100]", "[4,5,6]"}) {
            const fs::path file = freshFolder("heights") / "library-index.json";
            writeFileAtomically(file, replaced(valid, list, entry.heights));
            const auto result = LibraryIndex::load(file, kRoot);
            if (!entry.expected) {
                EXPECT_EQ(result.failure, LoadFailure::corrupt()) << entry.what << " in " << list;
                continue;
            }
            ASSERT_TRUE(result.index) << entry.what << " in " << list << ": " << result.failure.reason();
            const PeakSnapshot& wave = result.index->peaks.at("a1");
            // Picks the list that was replaced. The comparison goes through string_view because ==
            // between two char pointers would compare addresses and not text.
            const std::vector<std::uint8_t>& read =
                list == std::string_view("[1,50,100]") ? wave.p : (*wave.pc)[1];
            EXPECT_EQ(read, *entry.expected) << entry.what << " in " << list;
        }
    }
}

TEST(LibraryIndexTest, anIndexRewrittenWithEveryNumberAsARealStillLoadsWhole) {
    // A foreign tool that reads the index and writes it back with its own number formatting (every
    // number a real) must not cost the user a full rescan.
    LibraryIndex index = smallIndex();
    // A count other than zero, so that losing it in the rewrite would show.
    index.items[1].peakFailures = 3;
    const fs::path file = freshFolder("foreign") / "library-index.json";
    ASSERT_TRUE(LibraryIndex::save(index, file));
    nlohmann::json document = nlohmann::json::parse(readFile(file));
    // The lambda needs a named std::function to call itself on child values, and it takes nodes by
    // reference so that the document changes in place.
    std::function<void(nlohmann::json&)> toReals = [&](nlohmann::json& node) {
        // True for signed and unsigned integers alike. The whole numbers in this document are far
        // below 2^53, up to which a double holds each one exactly, so the conversion loses
        // nothing.
        if (node.is_number_integer()) {
            node = static_cast<double>(node.get<std::int64_t>());
        } else if (node.is_structured()) {
            for (auto& child : node) {
                toReals(child);
            }
        }
    };
    toReals(document);
    const std::string rewritten = document.dump();
    // Guards the test itself: if dump wrote whole reals without ".0", the file would hold integers
    // again and the load would prove nothing.
    ASSERT_NE(rewritten.find("\"schema\":2.0"), std::string::npos) << "the rewrite writes reals";
    writeFileAtomically(file, rewritten);
    const auto result = LibraryIndex::load(file, kRoot);
    ASSERT_TRUE(result.index) << result.failure.reason();
    EXPECT_EQ(result.index->items, index.items);
    EXPECT_EQ(result.index->peaks, index.peaks);
}

// A waveform spelled exactly as the index writes it is read straight from its text; spelled any other
// way (here: its keys in reverse order) it is read by the general JSON reader. Both readings agree on
// every spelling of every value: the same values, or both refuse the index.
TEST(LibraryIndexTest, waveformsSpelledAsWrittenOrOtherwiseReadAlike) {
    // The list mixes valid and invalid spellings without marking them, because the test demands
    // that two readings agree and not a particular verdict. It leans towards the edges of a
    // double: 4.9e-324 reads as the smallest positive one, 1.7976931348623157e308 is the largest,
    // 1e400 is too large and 1e-400 too small to tell from zero.
    const std::vector<std::string> reals = {"1.5",
                                            "0",
                                            "-0",
                                            "-0.0",
                                            "1e2",
                                            "1E+2",
                                            "2.5e-3",
                                            "13.760992542732908",
                                            "4.9e-324",
                                            "2.2250738585072014e-308",
                                            "1.7976931348623157e308",
                                            "1e400",
                                            "-1e400",
                                            "1e-400",
                                            "123456789012345678901234567890",
                                            "01",
                                            "1.",
                                            "0.",
                                            ".5",
                                            "-",
                                            "1e",
                                            "1e+",
                                            "+1",
                                            "1.5.5",
                                            "0x10",
                                            "Infinity",
                                            "NaN",
                                            "\"1.5\"",
                                            "null",
                                            "1.5 "};
    // Both signed 64-bit limits are here together with the number just past each, the places where
    // reading digit by digit would overflow.
    const std::vector<std::string> integers = {"48000",
                                               "0",
                                               "-0",
                                               "-1",
                                               "9223372036854775807",
                                               "-9223372036854775808",
                                               "9223372036854775808",
                                               "-9223372036854775809",
                                               "1.0",
                                               "1e3",
                                               "2.5",
                                               "01",
                                               "-01",
                                               "1e400",
                                               "true",
                                               "\"2\""};
    // Some entries break the text around the list as well: "[1,2" stays open and "[1,2]]" closes
    // once too often, so a reader has to check what follows the last height too.
    const std::vector<std::string> lists = {"[]",     "[0]",  "[255]",  "[256]",   "[1,2]",
                                            "[1 ,2]", "[01]", "[1,2,]", "[1,[2]]", "[1,2.0]",
                                            "[1e0]",  "[-1]", "[1,2]]", "[1,2",    "{}"};
    const std::vector<std::string> channelLists = {"[]",
                                                   "[[]]",
                                                   "[[1],[2]]",
                                                   "[[1],[2],[3]]",
                                                   "[[1],]",
                                                   "[[1] ,[2]]",
                                                   "[[1],[2]]]",
                                                   "null",
                                                   "[1]",
                                                   "[[1],[256]]",
                                                   "{}",
                                                   "[[1],[2.0]]",
                                                   "[[1,2,3],[4,5,6]]"};
    // The members are pieces of JSON text rather than numbers, so that they can hold spellings
    // that are no numbers. The defaults repeat the waveform of the valid document, and the
    // initializers below name one member and leave the rest at their defaults.
    struct Peak {
        std::string d = "1.5", r = "48000", c = "2", p = "[1,50,100]";
        std::optional<std::string> pc = "[[1,2,3],[4,5,6]]";
    };
    std::vector<Peak> peaks;
    for (const auto& value : reals) {
        peaks.push_back({.d = value});
    }
    for (const auto& value : integers) {
        peaks.push_back({.r = value});
        peaks.push_back({.c = value});
    }
    for (const auto& value : lists) {
        peaks.push_back({.p = value});
    }
    for (const auto& value : channelLists) {
        peaks.push_back({.pc = value});
    }
    // Leaves the key pc out altogether, unlike the "null" above, which keeps the key.
    peaks.push_back({.pc = std::nullopt});

    // Has to match the waveform in validDocument() byte for byte, since replaced() searches for it
    // there.
    const std::string written = R"({"d":1.5,"r":48000,"c":2,"p":[1,50,100],"pc":[[1,2,3],[4,5,6]]})";
    int loaded = 0;
    for (const Peak& peak : peaks) {
        const std::string pc = peak.pc ? ",\"pc\":" + *peak.pc : "";
        const std::string asWritten =
            "{\"d\":" + peak.d + ",\"r\":" + peak.r + ",\"c\":" + peak.c + ",\"p\":" + peak.p + pc + "}";
        // The same members back to front. Here pc leads and so carries its comma behind it;
        // without pc that comma must go as well, or the object would begin with one.
        const std::string reversed = "{" + (peak.pc ? "\"pc\":" + *peak.pc + "," : std::string()) +
                                     "\"p\":" + peak.p + ",\"c\":" + peak.c + ",\"r\":" + peak.r +
                                     ",\"d\":" + peak.d + "}";
        const auto plain = LibraryIndex::decode(replaced(validDocument(), written, asWritten));
        const auto general = LibraryIndex::decode(replaced(validDocument(), written, reversed));
        // Two refusals count as agreement, so values are compared when both readings gave an
        // index.
        ASSERT_EQ(plain.has_value(), general.has_value()) << asWritten;
        if (!plain) {
            continue;
        }
        ++loaded;
        const PeakSnapshot& fromPlain = plain->peaks.at("a1");
        const PeakSnapshot& fromGeneral = general->peaks.at("a1");
        EXPECT_EQ(fromPlain, fromGeneral) << asWritten;
        // -0.0 and 0.0 are equal under ==, so the comparison above would miss a lost sign.
        EXPECT_EQ(std::signbit(fromPlain.d), std::signbit(fromGeneral.d)) << asWritten;
    }
    // Without this floor the loop would also pass if both readings refused each document, for
    // example because the text around the waveform had become invalid.
    EXPECT_GT(loaded, 20) << "most spellings are valid";

    // A few values as they must read.
    const auto read = [&](const std::string& peak) {
        const auto index = LibraryIndex::decode(replaced(validDocument(), written, peak));
        return index ? std::optional<PeakSnapshot>(index->peaks.at("a1")) : std::nullopt;
    };
    // Agreement alone would let both readings be wrong in the same way, so these results are
    // fixed: 1e2 is 100, -0 in an integer field is 0, and a channel may have no heights at all.
    const auto hundred = read(R"({"d":1e2,"r":-0,"c":2,"p":[0,255],"pc":[[],[7]]})");
    ASSERT_TRUE(hundred);
    EXPECT_EQ(hundred->d, 100.0);
    EXPECT_EQ(hundred->r, 0);
    EXPECT_EQ(hundred->p, (std::vector<std::uint8_t>{0, 255}));
    EXPECT_EQ(hundred->pc, (std::vector<std::vector<std::uint8_t>>{{}, {7}}));
    const auto negativeZero = read(R"({"d":-0.0,"r":9223372036854775807,"c":1,"p":[]})");
    ASSERT_TRUE(negativeZero);
    EXPECT_TRUE(std::signbit(negativeZero->d));
    EXPECT_EQ(negativeZero->r, std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(negativeZero->pc);
    // The second d is 01, which is no JSON number. The valid d before it does not make up for
    // that, so the index is refused.
    EXPECT_FALSE(read(R"({"d":1.5,"r":48000,"c":2,"p":[1,50,100],"pc":[[1],[2]],"d":01})"));
    const auto twice = read(R"({"d":1.5,"r":48000,"c":2,"p":[1,50,100],"pc":[[1],[2]],"d":2})");
    ASSERT_TRUE(twice) << "a key given twice keeps its last value";
    EXPECT_EQ(twice->d, 2.0);
}

// The same for items: texts with and without escapes, beyond ASCII or not UTF-8 at all, and numbers.
TEST(LibraryIndexTest, itemsSpelledAsWrittenOrOtherwiseReadAlike) {
    const std::string longName = "Impact metal hit close heavy 12345";
    // The long name has 34 ASCII characters, which puts the special byte or escape far from the
    // opening quote, in case a reader takes several bytes at a time. The texts of 15, 16 and 17
    // characters lie around a block of sixteen for the same reason. The last entry has no closing
    // quote and so swallows part of what follows.
    const std::vector<std::string> texts = {"\"hit\"",
                                            "\"\"",
                                            "\"a\\\"b\"",
                                            "\"a\\\\b\"",
                                            "\"x\\/y\"",
                                            "\"caf\xc3\xa9\"",
                                            "\"" + longName + "\xc3\xa9\"",
                                            "\"" + longName + "\\u00e9\"",
                                            "\"" + longName + "\\\"\"",
                                            "\"bad\xff\"",
                                            "\"" + longName + "\xff\"",
                                            "\"" + longName + "\xe2\x80\"",
                                            "\"tab\there\"",
                                            "\"0123456789abcde\"",
                                            "\"0123456789abcdef\"",
                                            "\"0123456789abcdefg\"",
                                            "7",
                                            "null",
                                            "\"open"};
    const std::vector<std::string> integers = {"4100",
                                               "0",
                                               "-0",
                                               "-1",
                                               "9223372036854775807",
                                               "9223372036854775808",
                                               "4100.0",
                                               "4.1e3",
                                               "4100.5",
                                               "01",
                                               "1e400",
                                               "true",
                                               "\"4100\""};
    const std::vector<std::string> reals = {"1700000000.25", "0",  "-0.0", "1e2", "4.9e-324", "1e400",
                                            "1e-400",        "01", "1.",   ".5",  "NaN",      "\"1\""};
    const std::vector<std::string> keys = {"id",  "name",   "file", "pack",     "category",
                                           "rel", "sizeKb", "size", "modified", "peakFailures"};
    // Runs parallel to keys: position 5 belongs to rel, position 8 to modified. Reordering one
    // list means reordering the other.
    const std::vector<std::string> standard = {
        "\"a1\"",      "\"hit\"", "\"hit.wav\"", "\"(root)\"",    "\"(root)\"",
        "\"hit.wav\"", "4",       "4100",        "1700000000.25", "0"};
    std::vector<std::vector<std::string>> variants;
    // Starts at 1, so the id keeps its plain value. Keys 1 to 5 take the texts, key 8 the reals,
    // and 6, 7 and 9 the integers. That makes 5 * 19 + 12 + 3 * 13 = 146 variants, with one value
    // exchanged in each.
    for (std::size_t key = 1; key < keys.size(); ++key) {
        const auto& values = key < 6 ? texts : key == 8 ? reals : integers;
        for (const auto& value : values) {
            variants.push_back(standard);
            variants.back()[key] = value;
        }
    }
    // Must occur in validDocument() exactly like this, or the replacements below find nothing.
    const std::string written =
        R"j({"id":"a1","name":"hit","file":"hit.wav","pack":"(root)","category":"(root)","rel":"hit.wav",)j"
        R"j("sizeKb":4,"size":4100,"modified":1700000000.25,"peakFailures":0})j";
    int loaded = 0;
    for (const auto& values : variants) {
        std::string asWritten = "{";
        std::string reversed = "{";
        // One pass builds both orders: at step 0 the second text takes key 9, at step 1 key 8. The
        // comma is written before a member, except before the first.
        for (std::size_t key = 0; key < keys.size(); ++key) {
            asWritten += (key == 0 ? "\"" : ",\"") + keys[key] + "\":" + values[key];
            const std::size_t back = keys.size() - 1 - key;
            reversed += (key == 0 ? "\"" : ",\"") + keys[back] + "\":" + values[back];
        }
        asWritten += "}";
        reversed += "}";
        const auto plain = LibraryIndex::decode(replaced(validDocument(), written, asWritten));
        const auto general = LibraryIndex::decode(replaced(validDocument(), written, reversed));
        ASSERT_EQ(plain.has_value(), general.has_value()) << asWritten;
        if (!plain) {
            continue;
        }
        ++loaded;
        EXPECT_EQ(plain->items, general->items) << asWritten;
        // The times need the same sign check as the waveform's d, for -0.0 is among the reals.
        EXPECT_EQ(std::signbit(plain->items[0].modified), std::signbit(general->items[0].modified))
            << asWritten;
    }
    EXPECT_GT(loaded, 30) << "most spellings are valid";
    // The inner call changes the item's text and the outer one puts that item into the document.
    // The escaped quote must come back as one character, so the name has three characters and not
    // four.
    const auto escaped = LibraryIndex::decode(
        replaced(validDocument(), written, replaced(written, R"("name":"hit")", R"("name":"a\"b")")));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->items[0].name, "a\"b");
}

// The same for the document around the items and waveforms, here with "schema" moved to the end.
TEST(LibraryIndexTest, documentsSpelledAsWrittenOrOtherwiseReadAlike) {
    const std::string valid = validDocument();
    // The comma is part of the fragment, and the replacements put it back; without it the document
    // would fail for a reason other than the value tried.
    const std::string schema = R"("schema":2,)";
    const std::string root = R"("root":"/music/Sound Effects")";
    const std::string savedAt = R"("savedAt":700000000.5)";
    const std::string id = R"("a1":{)";
    std::vector<std::string> documents;
    // "2.0" and "3" are well-formed numbers with different values, "02" is no JSON number, and
    // 9223372036854775808 is past the 64-bit limit, so the list covers both the value and its
    // spelling.
    for (const std::string value : {"2.0", "02", "-0", "9223372036854775808", "\"2\"", "3"}) {
        documents.push_back(replaced(valid, schema, "\"schema\":" + value + ","));
    }
    for (const std::string value : {"\"\\/music\\/Sound Effects\"", "\"/music/Sound Effects\xc3\xa9\"",
                                    "\"/music/Sound Effects\xff\"", "7"}) {
        documents.push_back(replaced(valid, root, "\"root\":" + value));
    }
    for (const std::string value : {"1e300", "-1e300", "1e400", "-0.0", "01", "\"x\""}) {
        documents.push_back(replaced(valid, savedAt, "\"savedAt\":" + value));
    }
    for (const std::string value : {"\"a\\u0031\":{", "\"a\xc3\xa9\":{", "\"a\xff\":{", "\"a1\" :{"}) {
        documents.push_back(replaced(valid, id, value));
    }
    documents.push_back(valid);
    // White space between tokens means nothing in JSON but takes the text away from the compact
    // form. The space after the last brace further down does the same at the end of the document.
    documents.push_back(replaced(valid, R"("items":[{)", R"("items":[ {)"));
    documents.push_back(
        replaced(valid, R"(,"peaks":{"a1":{"d":1.5,"r":48000,"c":2,"p":[1,50,100],"pc":[[1,2,3],[4,5,6]]}})",
                 R"(,"peaks":{})"));
    documents.push_back(valid + " ");
    int loaded = 0;
    for (const std::string& asWritten : documents) {
        // The schema member reaches from its key to the next comma, which holds as long as no
        // value tried contains a comma. It is cut out with that comma and set before the last
        // brace behind a new one, so {"schema":2,"root":...} becomes {"root":...,"schema":2}.
        // Searching for the last brace also copes with a space after it.
        const std::size_t at = asWritten.find("\"schema\":");
        const std::size_t end = asWritten.find(',', at);
        const std::string member = asWritten.substr(at, end - at);
        std::string moved = asWritten;
        moved.erase(at, end - at + 1);
        moved.insert(moved.rfind('}'), "," + member);
        const auto plain = LibraryIndex::decode(asWritten);
        const auto general = LibraryIndex::decode(moved);
        ASSERT_EQ(plain.has_value(), general.has_value()) << asWritten;
        if (!plain) {
            continue;
        }
        ++loaded;
        EXPECT_EQ(plain->schema, general->schema) << asWritten;
        EXPECT_EQ(plain->root, general->root) << asWritten;
        EXPECT_EQ(plain->savedAt, general->savedAt) << asWritten;
        EXPECT_EQ(plain->items, general->items) << asWritten;
        EXPECT_EQ(plain->peaks, general->peaks) << asWritten;
    }
    EXPECT_GT(loaded, 10) << "most spellings are valid";
    // A fixed result beside the comparisons: the waveform is filed under the decoded key, so a
    // lookup by the item's id finds it.
    const auto escapedID = LibraryIndex::decode(replaced(valid, id, "\"a\\u0031\":{"));
    ASSERT_TRUE(escapedID);
    EXPECT_TRUE(escapedID->peaks.contains("a1"));
}

TEST(LibraryIndexTest, aWellFormedIndexOfAnotherSchemaNamesBothSchemas) {
    // The failure carries the number found in the file, so the text can name 1 beside the 2 that
    // this build writes.
    const LoadFailure failure = loadText(replaced(validDocument(), R"("schema":2)", R"("schema":1)"));
    EXPECT_EQ(failure.reason(), "the stored index is from schema 1, this build writes 2");
}

TEST(LibraryIndexTest, missingAndUnreadableFilesAreToldApart) {
    const fs::path folder = freshFolder("missing");
    EXPECT_EQ(LibraryIndex::load(folder / "library-index.json", kRoot).failure, LoadFailure::missing());
    // A folder where the file should be exists but cannot be read as a file.
    fs::create_directory(folder / "library-index.json");
    EXPECT_EQ(LibraryIndex::load(folder / "library-index.json", kRoot).failure, LoadFailure::unreadable());
}

TEST(LibraryIndexTest, peaksWithoutOrWithNullPerChannelHeightsHaveNone) {
    const std::string valid = validDocument();
    // A missing key and a null mean the same here, no heights per channel, and neither refuses the
    // waveform.
    for (const std::string& text : {replaced(valid, R"(,"pc":[[1,2,3],[4,5,6]])", ""),
                                    replaced(valid, R"("pc":[[1,2,3],[4,5,6]])", R"("pc":null)")}) {
        const fs::path file = freshFolder("pc") / "library-index.json";
        writeFileAtomically(file, text);
        const auto result = LibraryIndex::load(file, kRoot);
        ASSERT_TRUE(result.index) << result.failure.reason();
        EXPECT_FALSE(result.index->peaks.at("a1").pc.has_value());
    }
}

TEST(LibraryIndexTest, keysAreReadInAnyOrderAndUnknownKeysAreSkipped) {
    // The document, its item and its waveform have their keys back to front, so the reader cannot
    // count on knowing the schema before it meets the items. The unknown keys "future" and "extra"
    // hold nested lists and objects, which means that skipping one has to find where its value
    // really ends.
    const std::string text =
        R"({"peaks":{"a1":{"pc":null,"p":[7],"extra":{"x":[1,2]},"c":1,"r":44100,"d":0.25}},"future":[1,{"a":2}],)"
        R"("items":[{"peakFailures":3,"modified":0,"size":0,"sizeKb":0,"rel":"x\/y.wav","category":"x","pack":"x",)"
        R"("file":"y.wav","name":"y","id":"a1"}],"savedAt":0,"root":"\/music\/Sound Effects","schema":2})";
    const fs::path file = freshFolder("order") / "library-index.json";
    writeFileAtomically(file, text);
    const auto result = LibraryIndex::load(file, kRoot);
    ASSERT_TRUE(result.index) << result.failure.reason();
    EXPECT_EQ(result.index->items[0].rel, "x/y.wav") << "escaped slashes are read back";
    EXPECT_EQ(result.index->items[0].peakFailures, 3);
    EXPECT_EQ(result.index->peaks.at("a1").p, std::vector<std::uint8_t>{7});
}

TEST(LibraryIndexTest, validationStopsAtTheFirstProblemInItemOrder) {
    // The earliest item with a problem decides, not the gravest problem. In the first case the
    // second item has no path and the third repeats an id, so invalidIdentity wins; in the next
    // one the repeat comes earlier and wins. Where a single item repeats both, its id is judged
    // before its path.
    const struct {
        const char* what;
        std::vector<LibraryIndex::IndexedItem> items;
        LoadFailure expected;
    } cases[] = {
        {"empty rel before a repeated id",
         {item("a.wav", "1"), item("", "2"), item("c.wav", "1")},
         LoadFailure::invalidIdentity()},
        {"repeated id before an empty rel",
         {item("a.wav", "1"), item("b.wav", "1"), item("", "3")},
         LoadFailure::duplicateIDs()},
        {"same id, other path", {item("a.wav", "1"), item("b.wav", "1")}, LoadFailure::duplicateIDs()},
        {"other id, same path", {item("a.wav", "1"), item("a.wav", "2")}, LoadFailure::duplicatePaths()},
        {"same id and same path", {item("a.wav", "1"), item("a.wav", "1")}, LoadFailure::duplicateIDs()},
        {"repeated path before a repeated id",
         {item("a.wav", "1"), item("a.wav", "2"), item("c.wav", "1")},
         LoadFailure::duplicatePaths()},
        // A precomposed and a decomposed é are the same path.
        {"canonically equal paths",
         {item("caf\xc3\xa9.wav", "1"), item("cafe\xcc\x81.wav", "2")},
         LoadFailure::duplicatePaths()},
        {"distinct", {item("a.wav", "1"), item("b.wav", "2")}, LoadFailure::none()},
    };
    for (const auto& entry : cases) {
        // The root stays unset; none() in the last case shows that this check does not ask for
        // one.
        LibraryIndex index;
        index.items = entry.items;
        EXPECT_EQ(LibraryIndex::validate(index), entry.expected) << entry.what;
    }
}

TEST(LibraryIndexTest, validationAgreesWithTheOrderOnLargeIndexesToo) {
    // Large enough for the parallel checks; the first problem is a repeated path at 9000 and a
    // repeated id comes later.
    LibraryIndex index;
    // The ids come from digests of distinct paths, so the repeats in this index are just those put
    // in below.
    for (int i = 0; i < 10000; ++i) {
        index.items.push_back(item("f" + std::to_string(i) + ".wav"));
    }
    index.items[9500].id = index.items[10].id;
    index.items[9000].rel = index.items[20].rel;
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::duplicatePaths());
    // With a path of its own at 9000, the repeated id at 9500 is the first problem left.
    index.items[9000].rel = "elsewhere.wav";
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::duplicateIDs());
    // An empty path at 9999 comes after the repeat at 9500 and changes nothing. The empty id at
    // 9400 then comes before it and takes over.
    index.items[9999].rel.clear();
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::duplicateIDs());
    index.items[9400].id.clear();
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::invalidIdentity());
}

TEST(LibraryIndexTest, onLargeIndexesTheEarliestOfManyRepeatsDecidesEvenWhenOnlyCanonicallyEqual) {
    // Several repeats of each kind, spread so that they fall into different parts of the parallel check;
    // the path repeat differs in its bytes (decomposed é) and is equal only canonically.
    LibraryIndex index;
    for (int i = 0; i < 10000; ++i) {
        index.items.push_back(item("Pack/f" + std::to_string(i) + ".wav"));
    }
    // This is the partner of the path at 7500, which spells the same é as two code points.
    index.items[100].rel = "Pack/caf\xc3\xa9.wav";
    index.items[100].id = "precomposed";
    for (const int position : {9000, 8000, 7000}) {
        // Takes the id of an item far in front: 9000 gives 3000 + 63 = 3063, 8000 gives 2056 and
        // 7000 gives 1049. The three partners differ, so mending one repeat leaves the others
        // standing.
        index.items[position].id = index.items[position - 6000 + 7 * (position / 1000)].id;
    }
    index.items[7500].rel = "Pack/cafe\xcc\x81.wav";
    // Problems now stand at 7000 (id), 7500 (path), 8000 and 9000 (ids). The steps below mend the
    // earliest first, so the answer goes from ids to paths and back to ids, and reaches none()
    // once the last two are gone.
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::duplicateIDs());
    index.items[7000].id = "once";
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::duplicatePaths());
    index.items[7500].rel = "Pack/elsewhere.wav";
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::duplicateIDs());
    index.items[8000].id = "twice";
    index.items[9000].id = "thrice";
    EXPECT_EQ(LibraryIndex::validate(index), LoadFailure::none());
}

TEST(LibraryIndexTest, aRootThatIsCanonicallyEqualIsTheSameFolder) {
    LibraryIndex index = smallIndex();
    // The index is saved with é as one code point and asked for with e and a combining accent,
    // which are canonically equal. "Cafe" without an accent is another name and stays refused.
    index.root = "/music/Caf\xc3\xa9";
    const fs::path file = freshFolder("root") / "library-index.json";
    ASSERT_TRUE(LibraryIndex::save(index, file));
    EXPECT_TRUE(LibraryIndex::load(file, "/music/Cafe\xcc\x81").index);
    EXPECT_EQ(LibraryIndex::load(file, "/music/Cafe").failure, LoadFailure::wrongRoot());
}

TEST(LibraryIndexTest, savingAndLoadingGivesBackTheSameValuesDoublesExactly) {
    // A fixed seed makes the run repeatable, so a value that fails once can be looked at again.
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> wide(-1e12, 1e12);
    LibraryIndex index;
    index.root = kRoot;
    // Doubles that too short a decimal form would change: 0.1 + 0.2 differs from 0.3 in its last
    // bits, 5e-324 is the smallest positive double, and the last entry is the next double above 1.
    // They come back equal only if enough digits are written.
    const std::vector<double> awkward = {0.1 + 0.2,
                                         1.0 / 3.0,
                                         5e-324,
                                         1.7976931348623157e308,
                                         -0.0,
                                         1e-7,
                                         123456789.123456789,
                                         std::nextafter(1.0, 2.0)};
    for (std::size_t i = 0; i < 200; ++i) {
        // The path holds a quote, a backslash and a tab, which JSON has to escape, and a dash
        // outside ASCII. The running number keeps paths and ids distinct, which saving requires.
        auto made = item("Pack " + std::to_string(i % 7) + "/s\"ound\\ " + std::to_string(i) +
                         " \xe2\x80\x94 \t.wav");
        made.modified = i < awkward.size() ? awkward[i] : wide(random);
        made.peakFailures = static_cast<std::int64_t>(i % 5);
        // Sizes just below 2^63 would be rounded if they went through a double, which is exact for
        // whole numbers up to 2^53.
        made.size = std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(i);
        PeakSnapshot wave = peak(i % 3 == 0 ? 1 : 2);
        // The awkward values are taken from the back here, so that one item does not have the same
        // number in both fields: item 0 has 0.1 + 0.2 as its time and the double above 1 as its d.
        wave.d = i < awkward.size() ? awkward[awkward.size() - 1 - i] : std::abs(wide(random)) / 1e6;
        wave.p[0] = 1;
        // Different values at the two ends would give away a list that was shifted, reversed or
        // cut.
        wave.p[89] = 255;
        index.peaks[made.id] = wave;
        index.items.push_back(made);
    }
    index.peaks["no-such-item"] = peak(1); // peaks are kept whatever the items say
    const fs::path file = freshFolder("roundtrip") / "nested" / "library-index.json";
    // Taken before the save, so the stamp cannot truly be earlier. The millisecond below allows
    // for what the time may lose when it is written as seconds in a double.
    const auto before = std::chrono::system_clock::now();
    ASSERT_TRUE(LibraryIndex::save(index, file)) << "the folder is created as needed";
    const auto result = LibraryIndex::load(file, kRoot);
    ASSERT_TRUE(result.index) << result.failure.reason();
    EXPECT_EQ(result.index->items, index.items);
    EXPECT_EQ(result.index->peaks, index.peaks);
    EXPECT_GE(result.index->savedAt, before - std::chrono::milliseconds(1)) << "the save stamps the time";
    // Item 4 is the one that was given -0.0, and the comparison of the items would accept 0.0 for
    // it.
    EXPECT_EQ(std::signbit(result.index->items[4].modified), true) << "-0.0 keeps its sign";
}

// A document of several megabytes is read in parallel pieces; names full of quotes, backslashes and
// brackets, wherever the pieces happen to be cut, must read back exactly, and a flaw anywhere must still
// refuse the whole.
TEST(LibraryIndexTest, aLargeDocumentReadsBackExactlyAndAnyFlawInItRefusesIt) {
    std::mt19937 random(23);
    // Pieces that look like JSON structure when seen out of context. Splitting the text at "},{"
    // goes wrong when a name contains those very characters, and backslashes before a quote decide
    // whether it ends the string.
    const std::vector<std::string> awkward = {
        "\"",     "\\",     "\\\"",         "{",  "}", "[",    "]", "},{",
        "\":{\"", "\\\\\"", "\xe2\x80\x94", "\t", "/", "\"}]", "x"};
    std::uniform_int_distribution<std::size_t> pick(0, awkward.size() - 1);
    // Draws int and converts later, because the standard does not allow an 8-bit type for this
    // distribution.
    std::uniform_int_distribution<int> height(1, 255);
    LibraryIndex index;
    index.root = kRoot;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "Pack " + std::to_string(i % 13) + "/";
        for (int part = 0; part < 6; ++part) {
            name += awkward[pick(random)];
        }
        // The number behind the random pieces keeps paths, and with them ids, distinct even when
        // the same six pieces are drawn twice.
        auto made = item(name + " " + std::to_string(i) + ".wav");
        made.modified = 1.7e9 + i * 0.37;
        PeakSnapshot wave = peak(i % 3 == 0 ? 1 : 2);
        for (auto& value : wave.p) {
            value = static_cast<std::uint8_t>(height(random));
        }
        index.peaks[made.id] = wave;
        index.items.push_back(made);
    }
    const std::string text = LibraryIndex::encode(index);
    // 2 << 20 is 2,097,152 bytes. A change that made the text much shorter could leave it too
    // small to be read in pieces, and the test would then pass without covering that.
    ASSERT_GT(text.size(), std::size_t{2} << 20);
    const auto read = LibraryIndex::decode(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->items, index.items);
    EXPECT_EQ(read->peaks, index.peaks);

    // Objects where the index keeps none, and keys given twice, are read as before.
    const std::string extra = replaced(text, "{\"schema\"", "{\"future\":[{\"a\":{\"b\":1}}],\"schema\"");
    const auto withExtra = LibraryIndex::decode(extra);
    ASSERT_TRUE(withExtra);
    EXPECT_EQ(withExtra->items, index.items);
    // The first list holds an object that lacks required keys. It has to give way to the later,
    // whole list, neither refusing the document nor adding an item to it.
    const std::string twice = replaced(text, "{\"schema\"", "{\"items\":[{\"id\":\"gone\"}],\"schema\"");
    const auto withTwice = LibraryIndex::decode(twice);
    ASSERT_TRUE(withTwice) << "the later value of a key counts";
    EXPECT_EQ(withTwice->items, index.items);

    // One flaw in the middle of the text, or a text cut short anywhere, refuses the whole.
    const std::size_t middle = text.find("\"peakFailures\"", text.size() / 5);
    // In the written order peakFailures is an item's last key and its value is a number, so the
    // next closing brace ends that item.
    const std::size_t itemEnd = text.find('}', middle);
    std::vector<std::string> flawed;
    // Edits are made on copies, so each text has one flaw: a wrong closing bracket, a stray
    // backslash, quote or empty object behind the item, or a missing brace. The lone quote reaches
    // furthest, because for the text after it inside and outside of strings change places.
    flawed.push_back(std::string(text).replace(itemEnd, 1, "]"));
    flawed.push_back(std::string(text).insert(itemEnd + 1, "\\"));
    flawed.push_back(std::string(text).insert(itemEnd + 1, "\""));
    flawed.push_back(std::string(text).insert(itemEnd + 1, "{}"));
    flawed.push_back(std::string(text).erase(itemEnd, 1));
    // The length runs from 1 to one less than the whole, so at least one byte is lost; the full
    // text would load and fail the check.
    std::uniform_int_distribution<std::size_t> cut(1, text.size() - 1);
    for (int i = 0; i < 4; ++i) {
        flawed.push_back(text.substr(0, cut(random)));
    }
    for (std::size_t i = 0; i < flawed.size(); ++i) {
        EXPECT_FALSE(LibraryIndex::decode(flawed[i])) << i;
    }
}

TEST(LibraryIndexTest, savingKeepsTheFirstItemsUpToTheLimitAndAllPeaks) {
    LibraryIndex index;
    index.root = kRoot;
    index.items.reserve(LibraryIndex::kMaxItems + 1);
    // The <= makes one item too many: ids 0 to 250000 are 250,001 items.
    for (std::int64_t i = 0; i <= LibraryIndex::kMaxItems; ++i) {
        // Filled by hand with an id and a path, which spares a digest for each of so many items.
        LibraryIndex::IndexedItem made;
        made.id = std::to_string(i);
        made.rel = made.id + ".wav";
        index.items.push_back(std::move(made));
    }
    const std::string last = index.items.back().id;
    // One waveform belongs to the item that saving drops, the other to the first item, which
    // stays.
    index.peaks[last] = peak(1);
    index.peaks["0"] = peak(2);

    const fs::path folder = freshFolder("limit");
    // The file itself, unsaved, holds one item too many and is refused with the count.
    writeFileAtomically(folder / "over.json", LibraryIndex::encode(index));
    // encode writes the list it is given in full, so this file is over the limit, and load refuses
    // it rather than cutting it short.
    const auto over = LibraryIndex::load(folder / "over.json", kRoot);
    EXPECT_EQ(over.failure, LoadFailure::tooManyItems(250001));
    EXPECT_EQ(over.failure.reason(), "the stored index lists 250001 items, over the 250000 limit");

    // save shortens the list where load would refuse it: ids 0 to 249999 stay and the item at
    // position 250000 goes.
    ASSERT_TRUE(LibraryIndex::save(index, folder / "saved.json"));
    const auto saved = LibraryIndex::load(folder / "saved.json", kRoot);
    ASSERT_TRUE(saved.index) << "exactly 250,000 items load: " << saved.failure.reason();
    EXPECT_EQ(saved.index->items.size(), 250000u);
    EXPECT_EQ(saved.index->items.back().id, "249999");
    EXPECT_EQ(saved.index->peaks.size(), 2u) << "the peaks of the dropped item stay";
    EXPECT_TRUE(saved.index->peaks.contains(last));
}

TEST(LibraryIndexTest, anIndexThatCannotBeWrittenLeavesTheEarlierFileAlone) {
    const fs::path file = freshFolder("refused") / "library-index.json";
    ASSERT_TRUE(LibraryIndex::save(smallIndex(), file));
    const std::string earlier = readFile(file);

    // Three different reasons to refuse: two items with one id, a name that ends in a lone C3 byte
    // and so is not UTF-8, and a NaN, for which JSON has no number. They must be noticed before
    // the earlier file is replaced.
    LibraryIndex repeated = smallIndex();
    repeated.items[2].id = repeated.items[0].id;
    LibraryIndex notText = smallIndex();
    notText.items[1].name = "bad\xc3";
    LibraryIndex notFinite = smallIndex();
    notFinite.peaks.begin()->second.d = std::numeric_limits<double>::quiet_NaN();
    for (const LibraryIndex* refused : {&repeated, &notText, &notFinite}) {
        EXPECT_FALSE(LibraryIndex::save(*refused, file));
        // The bytes are compared, so even a rewrite of the same items with a new save time would
        // show.
        EXPECT_EQ(readFile(file), earlier);
    }
    // Where no file was before, a refusal must not leave one behind, not even an empty one.
    const fs::path never = freshFolder("never") / "library-index.json";
    EXPECT_FALSE(LibraryIndex::save(repeated, never));
    EXPECT_FALSE(fs::exists(never));
}

TEST(LibraryIndexTest, entriesByPathPairEachItemWithItsPeaks) {
    LibraryIndex index = smallIndex();
    // Waveforms are stored by id and the result is keyed by path, so the pairing goes through the
    // item's id.
    const auto entries = LibraryIndex::entriesByPath(index);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("Impacts/hit.wav").item, index.items[0]);
    EXPECT_EQ(entries.at("Whooshes/Fast/swish.aif").peaks, index.peaks.at(index.items[1].id));
    EXPECT_FALSE(entries.at("rain.flac").peaks.has_value());
    // Looked up under canonical equivalence, and the later of two equal paths wins.
    index.items.push_back(item("caf\xc3\xa9.wav", "first"));
    // Different ids on the two spellings show which item was kept.
    index.items.push_back(item("cafe\xcc\x81.wav", "second"));
    const auto withAccents = LibraryIndex::entriesByPath(index);
    // The lookup uses the precomposed spelling although the item kept has the decomposed one.
    EXPECT_EQ(withAccents.at("caf\xc3\xa9.wav").item.id, "second");
}

TEST(LibraryIndexTest, theStoredLibraryIsSortedByNameWithDistinctPacks) {
    EXPECT_FALSE(storedLibrary(std::nullopt, kRoot));
    LibraryIndex empty;
    empty.root = kRoot;
    EXPECT_FALSE(storedLibrary(empty, kRoot)) << "an index without items gives nothing, not an empty library";

    LibraryIndex index;
    // Another root than the caller's shows which one ends up in the library. It does not refuse
    // the index here, as it would in load.
    index.root = "/somewhere else";
    index.items = {item("Zeta/b.wav"), item("alpha/a10.wav"), item("Zeta/a9.wav")};
    // Makes size disagree with sizeKb, which stays 4. A result that worked the kilobytes out anew
    // would have 999999 / 1024 = 976 and fail the check near the end.
    index.items[0].size = 999999;
    index.peaks[index.items[1].id] = peak(2);
    const auto result = storedLibrary(index, kRoot);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->library.root, kRoot) << "the caller's root";
    EXPECT_EQ(result->library.total, 3);
    std::vector<std::string> names;
    for (const auto& entry : result->library.items) {
        names.push_back(entry.name);
    }
    // a9 comes before a10 because the digits count as a number; as plain text a10 would be first.
    EXPECT_EQ(names, (std::vector<std::string>{"a9", "a10", "b"}));
    // Z is 0x5A and a is 0x61, so upper case leads here, unlike in the order of the items. Zeta
    // holds two items and is listed once.
    EXPECT_EQ(result->library.packs, (std::vector<std::string>{"Zeta", "alpha"})) << "plain code point order";
    EXPECT_EQ(result->library.items[2].sizeKb, index.items[0].sizeKb);
    EXPECT_EQ(result->peaks, index.peaks);
}

TEST(LibraryIndexTest, buildingTheStoredLibraryStopsWhenCancelled) {
    int asked = 0;
    // The callback says no once and yes the second time, so the work is stopped after it has
    // begun. The count of 2 afterwards shows that it is not asked again once it has said yes.
    EXPECT_THROW(storedLibrary(smallIndex(), kRoot, [&asked] { return ++asked == 2; }), CancellationError);
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace zav
