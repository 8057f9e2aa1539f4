/*
 * Checks how the library snapshot orders its items and packs, compares Unicode text, reduces peaks
 * to bytes and writes itself as JSON. Small helpers build items from a name and a relative path
 * and sort them, so a test can state its input and expected order as plain names. Text cases spell
 * an accented letter both as one code point and as a letter plus combining accent, since both must
 * count as the same text.
 */
#include "storage/library/LibrarySnapshot.h"
#include "storage/library/CanonicalText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zav {
namespace {

LibrarySnapshot::Item named(const std::string& name, const std::string& rel) {
    return {"id-" + rel, name, name + ".wav", "(root)", "(root)", rel, 1};
}

std::vector<std::string> namesAfterSorting(const std::vector<std::string>& names) {
    std::vector<LibrarySnapshot::Item> items;
    for (const auto& name : names) {
        // The index is appended to keep each path, and so each id, distinct even for equal names:
        // "b", "a10", "a9" get the paths "b0", "a101", "a92".
        items.push_back(named(name, name + std::to_string(items.size())));
    }
    sortItemsByName(items);
    std::vector<std::string> sorted;
    for (const auto& item : items) {
        sorted.push_back(item.name);
    }
    return sorted;
}

TEST(LibrarySnapshotTest, itemsSortLikeTheFileBrowser) {
    const struct {
        const char* what;
        std::vector<std::string> input;
        std::vector<std::string> expected;
    } cases[] = {
        {"digit runs by value", {"b", "a10", "a9"}, {"a9", "a10", "b"}},
        {"longer numbers", {"hit 100", "hit 20", "hit 3"}, {"hit 3", "hit 20", "hit 100"}},
        {"case does not decide",
         {"beta", "Alpha", "alpha2", "ALPHA10"},
         {"Alpha", "alpha2", "ALPHA10", "beta"}},
        {"accents sort beside their letter",
         {"f", "\xc3\xa9t\xc3\xa9", "e"},
         {"e", "\xc3\xa9t\xc3\xa9", "f"}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(namesAfterSorting(entry.input), entry.expected) << entry.what;
    }
}

TEST(LibrarySnapshotTest, itemsWithEqualNamesKeepTheirEnumerationOrder) {
    // Three names differ only in case, so they tie. Their paths are deliberately out of
    // alphabetical order: a tie broken by path would put "a/hit.wav" before "z/Hit.wav" and fail
    // here.
    std::vector<LibrarySnapshot::Item> items = {named("Hit", "z/Hit.wav"), named("boom", "boom.wav"),
                                                named("hit", "a/hit.wav"), named("HIT", "m/HIT.wav")};
    sortItemsByName(items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].rel, "boom.wav");
    EXPECT_EQ(items[1].rel, "z/Hit.wav");
    EXPECT_EQ(items[2].rel, "a/hit.wav");
    EXPECT_EQ(items[3].rel, "m/HIT.wav");
}

TEST(LibrarySnapshotTest, packsAreDistinctUnderCanonicalEquivalenceInCodePointOrder) {
    // Six spellings give five packs. Code point order puts "(" (0x28) before "A" (0x41) before "a"
    // (0x61), so case separates packs here although it does not decide the item order.
    const CanonicalStringSet packs = {"beta", "Alpha", "(root)", "caf\xc3\xa9", "cafe\xcc\x81", "alpha"};
    const auto sorted = sortedPacks(packs);
    ASSERT_EQ(sorted.size(), 5u) << "the two spellings of café are one pack";
    EXPECT_EQ(sorted[0], "(root)");
    EXPECT_EQ(sorted[1], "Alpha");
    EXPECT_EQ(sorted[2], "alpha");
    EXPECT_EQ(sorted[3], "beta");
    // Which of the two spellings the set keeps is left open, so the comparison goes through the
    // canonical form.
    EXPECT_EQ(canonicalForm(sorted[4]), "caf\xc3\xa9");
}

TEST(LibrarySnapshotTest, canonicalTextComparesComposedAndDecomposedLettersAsEqual) {
    const std::string composed = "Caf\xc3\xa9/Hit.wav";
    const std::string decomposed = "Cafe\xcc\x81/Hit.wav";
    EXPECT_TRUE(canonicallyEqual(composed, decomposed));
    // Equal keys must hash equally, or a hashed set would hold both spellings as separate entries.
    EXPECT_EQ(CanonicalHash{}(composed), CanonicalHash{}(decomposed));
    EXPECT_FALSE(canonicallyEqual("cafe", "Cafe")) << "case stays significant";
    EXPECT_TRUE(hasCanonicalPrefix(decomposed, "Caf\xc3\xa9/"));
    EXPECT_FALSE(hasCanonicalPrefix("Cafe\xcc\x81", "Cafe")) << "the accent belongs to the last letter";
    EXPECT_TRUE(hasCanonicalPrefix("/music/a.wav", "/music/"));
    EXPECT_EQ(canonicalForm("plain"), "plain");
    EXPECT_EQ(canonicalForm("bad\xff"), "bad\xff") << "ill-formed bytes stay as they are";
}

TEST(LibrarySnapshotTest, peakBytesClampToAByte) {
    // Values on both sides of each limit: -5 becomes 0, 255 stays, and 256 becomes 255 instead of
    // wrapping round to 0.
    const std::vector<std::int64_t> values = {-5, 0, 1, 100, 254, 255, 256, 100000};
    EXPECT_EQ(peakBytes(values), (std::vector<std::uint8_t>{0, 0, 1, 100, 254, 255, 255, 255}));
    EXPECT_TRUE(peakBytes({}).empty());
}

TEST(LibrarySnapshotTest, theScanResultIsWrittenAsJSONWithItsFieldNames) {
    LibraryScanResult result;
    result.library.root = "/music";
    result.library.total = 1;
    result.library.packs = {"(root)"};
    result.library.items = {named("hit", "hit.wav")};
    PeakSnapshot peak;
    peak.d = 0.5;
    peak.r = 44100;
    peak.c = 2;
    peak.p = {1, 100};
    peak.pc = std::vector<std::vector<std::uint8_t>>{{1, 50}, {1, 100}};
    result.peaks["id-hit.wav"] = peak;

    // Parsing the text back keeps the test independent of key order and spacing.
    const auto json = nlohmann::json::parse(libraryJSON(result));
    EXPECT_EQ(json["library"]["root"], "/music");
    EXPECT_EQ(json["library"]["total"], 1);
    EXPECT_EQ(json["library"]["packs"], nlohmann::json::array({"(root)"}));
    EXPECT_EQ(json["library"]["items"][0]["rel"], "hit.wav");
    EXPECT_EQ(json["library"]["items"][0]["sizeKb"], 1);
    EXPECT_EQ(json["peaks"]["id-hit.wav"]["pc"][1][1], 100);

    // The per-channel heights are optional. Without them the key is left out altogether, not
    // written as null, which contains() would still report.
    result.peaks["id-hit.wav"].pc.reset();
    EXPECT_FALSE(nlohmann::json::parse(libraryJSON(result))["peaks"]["id-hit.wav"].contains("pc"))
        << "no key without per-channel heights";
}

} // namespace
} // namespace zav
