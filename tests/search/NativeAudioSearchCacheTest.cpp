/*
 * Checks the index's cache, first as bytes and then as files. Small helpers assemble the format by
 * hand, so encodeCache and decodeCache are held against a separate description of the layout and
 * not just against each other. A decoded record has only an offset and a count for its windows, so
 * their values can be read only along with the bytes or the Mapping they lie in. The later tests
 * work through Harness: they put a cache file or an older property list in place, make the index
 * anew and run its tasks one by one to see what it restores, converts or writes.
 */
#include "NativeAudioSearchFakes.h"

#include "storage/analysis/PropertyList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace zav {
namespace {

using namespace audio_search_test;

// Makes a copy, so encoder output can be compared and edited as a string. The size is passed along
// because the bytes contain zeros, at which a plain C string would end.
std::string bytesOf(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only a view: the string must outlive the span. Decoding a temporary such as one.substr(0,
// length) works because the temporary lasts to the end of the full expression and the result is
// not used after it.
std::span<const std::uint8_t> spanOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Shifts out the lowest byte first, so the result does not depend on the machine's byte order: 512
// over four bytes gives 00 02 00 00. The count may be at most 8, since shifting a 64-bit value by
// 64 or more is undefined.
void putLE(std::string& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The length counts bytes, not characters, and no terminator follows the text: a single three-byte
// character is written with length 3.
void putString(std::string& out, std::string_view text) {
    putLE(out, text.size(), 4);
    out.append(text);
}

// The defaults give a header the reader accepts, and each argument can be changed alone to give
// one it must reject. With the default identity of 21 bytes the header takes 4 + 4 + (4 + 21) + 4
// + 4 = 41 bytes, which is why 41 recurs below as the first record's offset.
std::string header(std::uint32_t count, std::string_view identity = "clap-8fa0f1c6-native1",
                   std::uint32_t version = NativeAudioSearch::kCacheVersion, std::uint32_t dimension = 512,
                   std::string_view magic = "ZAVA") {
    std::string out(magic);
    putLE(out, version, 4);
    putString(out, identity);
    putLE(out, dimension, 4);
    putLE(out, count, 4);
    return out;
}

// One record written by hand, with `windows` windows whose values are `base + i`.
std::string record(std::string_view key, std::string_view path, std::int64_t size, double modified,
                   std::uint8_t windows, std::size_t startOffset, float base = 0) {
    std::string out;
    putString(out, key);
    putString(out, path);
    // A size of -1 becomes eight 0xFF bytes, because the conversion to unsigned wraps around.
    putLE(out, static_cast<std::uint64_t>(size), 8);
    // Takes the double's bit pattern, so the time is kept exactly; converting the number itself
    // would lose the fraction of 1700000000.25.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &modified, 8);
    putLE(out, bits, 8);
    out.push_back(static_cast<char>(windows));
    // The padding aligns the windows within the file, not within the record, so it depends on
    // where the record starts. Key "k" and path "/p" take 28 bytes: from offset 41 they end at 69,
    // and three zeros move the windows to 72. Counted from the record's own start, 28 would seem
    // to need no padding.
    while ((startOffset + out.size()) % 4 != 0) {
        out.push_back('\0');
    }
    for (std::size_t i = 0; i < windows * kDims; ++i) {
        // The values run on across the window borders: with base 5 the first window starts at 5
        // and the second at 5 + 512 = 517, so swapped or shifted windows show up in a comparison.
        const float value = base + static_cast<float>(i);
        std::uint32_t raw = 0;
        std::memcpy(&raw, &value, 4);
        putLE(out, raw, 4);
    }
    return out;
}

TEST(NativeAudioSearchCacheTest, AnEmptyIndexIsTheHeaderAloneAndReadsBack) {
    const auto bytes = NativeAudioSearch::encodeCache({}, nullptr);
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytesOf(bytes), header(0));
    EXPECT_EQ(bytesOf(bytes).substr(0, 4), "ZAVA") << "the letters in order, not a reversed number";
    const auto decoded = NativeAudioSearch::decodeCache(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->empty());
}

TEST(NativeAudioSearchCacheTest, RecordsAreWrittenByteForByteInKeyOrder) {
    NativeAudioSearch::Records records;
    std::vector<float> two(2 * kDims);
    for (std::size_t i = 0; i < two.size(); ++i) {
        two[i] = 5 + static_cast<float>(i);
    }
    std::vector<float> one(kDims);
    for (std::size_t i = 0; i < one.size(); ++i) {
        one[i] = static_cast<float>(i);
    }
    // Added as b, then a, while the expected file has a first: the order must come from the keys,
    // not from the order of insertion.
    records["b"] = {"/s/b.wav", 77, 1700000000.25, NativeAudioSearch::Vectors::memory(two)};
    records["a"] = {"/s/a.wav", -1, 0, NativeAudioSearch::Vectors::memory(one)};

    std::string expected = header(2);
    // Each record is told the length of the file so far, since its padding depends on it. The
    // fields of a end at 41 + 34 = 75 and get one zero; b starts at 76 + 2048 = 2124, its fields
    // end at 2158, and it gets two.
    expected += record("a", "/s/a.wav", -1, 0, 1, expected.size());
    expected += record("b", "/s/b.wav", 77, 1700000000.25, 2, expected.size(), 5);
    EXPECT_EQ(bytesOf(NativeAudioSearch::encodeCache(records, nullptr)), expected);

    const auto decoded = NativeAudioSearch::decodeCache(spanOf(expected));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 2u);
    const auto& b = decoded->at("b");
    EXPECT_EQ(b.path, "/s/b.wav");
    EXPECT_EQ(b.bytes, 77);
    EXPECT_EQ(b.modified, 1700000000.25);
    // Decoding leaves the floats where they are and notes only their place, so the first value is
    // fetched from the file's own bytes at that offset.
    const auto& stored = std::get<NativeAudioSearch::Vectors::Stored>(b.vectors.value);
    EXPECT_EQ(stored.count, 2);
    EXPECT_EQ(stored.offset % 4, 0u);
    float first = 0;
    std::memcpy(&first, expected.data() + stored.offset, 4);
    EXPECT_EQ(first, 5.0f);
}

TEST(NativeAudioSearchCacheTest, AKeyWithAThreeByteCharacterIsPaddedBeforeItsWindows) {
    NativeAudioSearch::Records records;
    records["\xE2\x82\xAC"] = memoryRecord({axis(3)}, "/x");
    const auto bytes = NativeAudioSearch::encodeCache(records, nullptr);
    // 41 (header) + 4 + 3 (key) + 4 + 2 (path) + 8 + 8 + 1 = 71, one zero byte, windows at 72.
    ASSERT_EQ(bytes.size(), 72u + 2048u);
    EXPECT_EQ(bytes[71], 0);
    const auto decoded = NativeAudioSearch::decodeCache(bytes);
    ASSERT_TRUE(decoded.has_value());
    const auto& stored =
        std::get<NativeAudioSearch::Vectors::Stored>(decoded->at("\xE2\x82\xAC").vectors.value);
    EXPECT_EQ(stored.offset, 72u);
    float value = 0;
    // axis(3) has its 1 in dimension 3, so the value lies three floats past the start of the
    // window.
    std::memcpy(&value, bytes.data() + 72 + 3 * 4, 4);
    EXPECT_EQ(value, 1.0f);
}

TEST(NativeAudioSearchCacheTest, DamagedOrForeignFilesAreRejectedWhole) {
    // The sound file: 41 bytes of header, 28 of fields, 3 of padding and 2048 of values, 2120 in
    // all. It has to be accepted first, or the rejections below would prove nothing about the one
    // thing each case changes.
    const std::string one = header(1) + record("k", "/p", 1, 2, 1, 41);
    ASSERT_TRUE(NativeAudioSearch::decodeCache(spanOf(one)).has_value());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte appended", one + std::string(1, '\0')},
        {"no windows", header(1) + record("k", "/p", 1, 2, 0, 41)},
        {"four windows", header(1) + record("k", "/p", 1, 2, 4, 41)},
        {"identity differs in one character",
         header(1, "clap-8fa0f1c6-native2") + record("k", "/p", 1, 2, 1, 41)},
        {"older version", header(1, "clap-8fa0f1c6-native1", 1) + record("k", "/p", 1, 2, 1, 41)},
        {"embeddings of the earlier model", header(1, "clap-8fa0f1c6-native1", 2) + record("k", "/p", 1, 2, 1, 41)},
        {"embeddings of the steeper timbre model", header(1, "clap-8fa0f1c6-native1", 3) + record("k", "/p", 1, 2, 1, 41)},
        {"other dimension", header(1, "clap-8fa0f1c6-native1", NativeAudioSearch::kCacheVersion, 511) + record("k", "/p", 1, 2, 1, 41)},
        {"magic reversed",
         header(1, "clap-8fa0f1c6-native1", NativeAudioSearch::kCacheVersion, 512, "AVAZ") + record("k", "/p", 1, 2, 1, 41)},
        {"count says two", header(2) + record("k", "/p", 1, 2, 1, 41)},
        {"count says none", header(0) + record("k", "/p", 1, 2, 1, 41)},
        {"empty", ""},
        {"three bytes", "ZAV"},
    };
    // The records must use up the file exactly. A count of two runs out of bytes, and a count of
    // none leaves a whole record over, just as the appended byte is left over.
    for (const auto& c : cases) {
        EXPECT_FALSE(NativeAudioSearch::decodeCache(spanOf(c.bytes)).has_value()) << c.what;
    }
    // Tries each length from 0 to 2119, so every field, the padding and the values are broken off
    // at each possible byte.
    for (std::size_t length = 0; length < one.size(); ++length) {
        ASSERT_FALSE(NativeAudioSearch::decodeCache(spanOf(one.substr(0, length))).has_value())
            << "cut to " << length << " bytes";
    }
}

TEST(NativeAudioSearchCacheTest, ALaterRecordWithTheSameKeyWinsAndBadTextIsReplaced) {
    std::string bytes = header(3);
    // The size is read before the record is appended, so it is the offset at which this record
    // will start.
    bytes += record("same", "/first", 1, 1, 1, bytes.size(), 1);
    bytes += record("same", "/second", 2, 2, 2, bytes.size(), 2);
    bytes += record("bad\xFF", "/p\xC3", 3, 3, 1, bytes.size(), 3);
    const auto decoded = NativeAudioSearch::decodeCache(spanOf(bytes));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ(decoded->at("same").path, "/second");
    // The window count comes from the second record as well: the later record replaces the earlier
    // one whole, and nothing is merged.
    EXPECT_EQ(std::get<NativeAudioSearch::Vectors::Stored>(decoded->at("same").vectors.value).count, 2);
    // EF BF BD is U+FFFD in UTF-8. The byte FF never occurs in UTF-8, and C3 opens a two-byte
    // character that is cut off here; each is replaced, and the record is kept under its repaired
    // key.
    ASSERT_TRUE(decoded->contains("bad\xEF\xBF\xBD"));
    EXPECT_EQ(decoded->at("bad\xEF\xBF\xBD").path, "/p\xEF\xBF\xBD");
}

TEST(NativeAudioSearchCacheTest, WindowsComeOutOfMemoryAndOfTheMapping) {
    const auto a = axis(1);
    const auto b = axis(2, 0.5f);
    // Joins copies of the two windows into one flat run, so a and b stay intact for the
    // comparisons; windows() has to split the run again after every 512 values.
    NativeAudioSearch::Vectors memory = NativeAudioSearch::Vectors::memory([&] {
        auto flat = a;
        flat.insert(flat.end(), b.begin(), b.end());
        return flat;
    }());
    EXPECT_EQ(NativeAudioSearch::windows(memory, nullptr), (std::vector<std::vector<float>>{a, b}));
    EXPECT_TRUE(NativeAudioSearch::windows(NativeAudioSearch::Vectors::stored(44, 1), nullptr).empty())
        << "a stored record has no windows without its mapping";

    const fs::path file = freshFolder("windows") / "cache.bin";
    NativeAudioSearch::Records records{{"k", {"/p", 1, 2, memory}}};
    const auto bytes = NativeAudioSearch::encodeCache(records, nullptr);
    writeFileAtomically(file, bytesOf(bytes));
    const auto mapping = NativeAudioSearch::Mapping::map(file);
    ASSERT_NE(mapping, nullptr);
    ASSERT_EQ(mapping->bytes().size(), bytes.size());
    const auto decoded = NativeAudioSearch::decodeCache(mapping->bytes());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(NativeAudioSearch::windows(decoded->at("k").vectors, mapping.get()),
              (std::vector<std::vector<float>>{a, b}));
    // A re-encode from the mapping gives the same bytes.
    EXPECT_EQ(NativeAudioSearch::encodeCache(*decoded, mapping.get()), bytes);
    // Without the mapping a stored record cannot be written and is left out rather than spoiling the file.
    const auto orphan = NativeAudioSearch::encodeCache(*decoded, nullptr);
    // 41 bytes is the bare header, and its count must be 0 too: if it still announced the record
    // left out, the decode below would reject the file.
    EXPECT_EQ(orphan.size(), 41u);
    EXPECT_TRUE(NativeAudioSearch::decodeCache(orphan).has_value());

    // A missing file gives a null mapping, not an exception, so callers have to check the pointer.
    EXPECT_EQ(NativeAudioSearch::Mapping::map(file.parent_path() / "missing.bin"), nullptr);
}

// Random damage never makes the reader read outside the file: every accepted file's windows lie inside it.
TEST(NativeAudioSearchCacheTest, RandomlyDamagedFilesAreReadSafely) {
    NativeAudioSearch::Records records;
    records["alpha"] = memoryRecord({axis(1), axis(2), axis(3)}, "/a");
    records["b\xC3\xA9ta"] = memoryRecord({axis(4)}, "/b");
    records["gamma"] = memoryRecord({axis(5), axis(6)}, "/c");
    const auto original = NativeAudioSearch::encodeCache(records, nullptr);

    // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
    // repeated.
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::uint8_t> bytes = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 5) {
            case 0: // flip a bit
                bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 1: // cut
                bytes.resize(random() % (bytes.size() + 1));
                break;
            case 2: // a large length or count at a random place
                // The four bytes must fit: the last possible start is size - 4, hence the
                // remainder by size - 3, which would be zero or wrap around for a shorter file.
                if (bytes.size() >= 4) {
                    const std::uint32_t value =
                        random() % 2 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(random());
                    std::memcpy(bytes.data() + random() % (bytes.size() - 3), &value, 4);
                }
                break;
            case 3: // insert bytes
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)),
                             1 + random() % 8, static_cast<std::uint8_t>(random()));
                break;
            default: // damage the header's fields
                // Reaches offsets 8 to 44: the identity with its length, the dimension, the count
                // and the first key's length. The magic and the version are spared, and the size
                // check keeps offset 44 inside the file.
                if (bytes.size() > 45) {
                    bytes[8 + random() % 37] = static_cast<std::uint8_t>(random());
                }
                break;
            }
            // A cut can leave nothing, and a further edit would then take a remainder by zero. The
            // empty file still goes to the reader.
            if (bytes.empty()) {
                break;
            }
        }
        const auto decoded = NativeAudioSearch::decodeCache(bytes);
        if (!decoded) {
            continue;
        }
        ++accepted;
        for (const auto& [key, heard] : *decoded) {
            const auto& stored = std::get<NativeAudioSearch::Vectors::Stored>(heard.vectors.value);
            ASSERT_GE(stored.count, 1);
            ASSERT_LE(stored.count, 3);
            ASSERT_EQ(stored.offset % 4, 0u);
            // A window is 512 floats of four bytes, 2048 in all. This bound is what lets windows
            // be read later straight from the offset.
            ASSERT_LE(stored.offset + stored.count * 2048u, bytes.size());
        }
    }
    // Bit flips inside window values keep a file acceptable: the values are not examined.
    EXPECT_GT(accepted, 0);
}

TEST(NativeAudioSearchCacheTest, ATruncatedOrFlippedCacheIsDiscardedAndRebuilt) {
    for (const bool truncate : {true, false}) {
        Harness harness(truncate ? "truncated" : "flipped");
        NativeAudioSearch::Records records{{"one", memoryRecord({axis(1)})},
                                           {"two", memoryRecord({axis(2)})}};
        harness.installCache(records);
        std::string bytes = readFile(harness.binaryCache());
        if (truncate) {
            // The cut falls within the values of the last record. The other record is still whole,
            // but it is given up too, because a file is accepted or rejected as one.
            bytes.resize(bytes.size() - 100);
        } else {
            bytes[42] ^= 0x01; // the first key's length grows by 256
        }
        writeFileAtomically(harness.binaryCache(), bytes);
        harness.index = harness.makeIndex();
        EXPECT_TRUE(harness.run(harness.index->records()).empty());
        harness.run(harness.index->restoreCache());
        EXPECT_TRUE(harness.run(harness.index->records()).empty());
        EXPECT_EQ(readFile(harness.binaryCache()), bytes) << "reading never deletes or rewrites the file";
        // The next save writes a sound file again.
        harness.run(harness.index->saveCache());
        // The rejected file left the index empty, so this save writes a header with no records
        // over the old file.
        EXPECT_EQ(fs::file_size(harness.binaryCache()), 41u);
    }
}

TEST(NativeAudioSearchCacheTest, SavingMapsTheRecordsBackSoTheyLeaveMemory) {
    Harness harness("save");
    harness.run(harness.index->restoreCache());
    NativeAudioSearch::Records records{{"x", memoryRecord({axis(7), axis(8)})}};
    harness.installCache(records);
    auto status = harness.run(harness.index->status());
    EXPECT_FALSE(status.restored) << "nothing is read before it is needed";
    // Asking for the records is what sets off the restore; the status just above left the file
    // unread.
    const auto restored = harness.run(harness.index->records());
    EXPECT_TRUE(harness.run(harness.index->status()).mapped);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_TRUE(restored.at("x").vectors.isStored());
    EXPECT_EQ(harness.run(harness.index->windowsOf("x")),
              (std::vector<std::vector<float>>{axis(7), axis(8)}));
    // Saving again reads the stored windows from the old mapping while the new file replaces it.
    harness.run(harness.index->saveCache());
    EXPECT_EQ(harness.run(harness.index->windowsOf("x")),
              (std::vector<std::vector<float>>{axis(7), axis(8)}));
    // Windows copied from the mapping give the same file as windows encoded from memory, so
    // repeated saves do not alter the cache.
    EXPECT_EQ(readFile(harness.binaryCache()), bytesOf(NativeAudioSearch::encodeCache(records, nullptr)));
}

TEST(NativeAudioSearchCacheTest, ASaveThatCannotWriteFailsWithThePlatformError) {
    Harness harness("unwritable");
    // A regular file stands where the parent folder should be, so the write fails whatever rights
    // the user has; a read-only folder would not stop an administrator.
    writeFileAtomically(harness.folder / "blocker", "a file where a folder should be");
    harness.cacheURL = harness.folder / "blocker" / "audio-search-v1.plist";
    harness.index = harness.makeIndex();
    EXPECT_THROW(harness.run(harness.index->saveCache()), std::filesystem::filesystem_error);
}

// With value 0 this is a unit vector, 1 in the first dimension and 0 elsewhere, which passes as
// normalized. Another size gives a window of the wrong dimension.
nlohmann::json legacyWindow(float value, std::size_t size = kDims) {
    nlohmann::json window = nlohmann::json::array();
    for (std::size_t i = 0; i < size; ++i) {
        window.push_back(i == 0 ? 1.0 : static_cast<double>(value));
    }
    return window;
}

// ASSERT_TRUE returns from the function it stands in, so that function must return void, and a
// failure here ends this helper but not the test that called it.
void writeLegacy(const fs::path& file, const nlohmann::json& cache) {
    const auto bytes = binaryPropertyList(cache);
    ASSERT_TRUE(bytes.has_value());
    writeFileAtomically(file, bytesOf(*bytes));
}

TEST(NativeAudioSearchCacheTest, TheLegacyPropertyListIsConvertedOnceWithItsGoodRecords) {
    Harness harness("legacy");
    const auto record = [](nlohmann::json windows) {
        return nlohmann::json{
            {"path", "/s/x.wav"}, {"bytes", 10}, {"modified", 1.5}, {"windows", std::move(windows)}};
    };
    nlohmann::json cache = {
        {"version", "clap-8fa0f1c6-native1"},
        {"records",
         {{"good", record({legacyWindow(0), legacyWindow(0)})},
          {"short", record({legacyWindow(0, 511)})},
          {"tiny", record({{0.1, 0.1}})},
          {"unnormalized", record({legacyWindow(0), nlohmann::json(std::vector<double>(kDims, 0.01))})},
          {"four", record({legacyWindow(0), legacyWindow(0), legacyWindow(0), legacyWindow(0)})},
          {"none", record(nlohmann::json::array())}}},
    };
    writeLegacy(harness.cacheURL, cache);
    harness.index = harness.makeIndex();
    const auto records = harness.run(harness.index->records());
    // One bad window costs the whole record: "unnormalized" starts with a unit window, but its
    // second has length sqrt(512 * 0.0001), about 0.23. "four" has only good windows, yet one more
    // than the three a cache record may hold.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at("good").path, "/s/x.wav");
    EXPECT_EQ(records.at("good").bytes, 10);
    EXPECT_EQ(records.at("good").modified, 1.5);
    ASSERT_TRUE(fs::exists(harness.binaryCache())) << "the first restore writes the cache file";
    EXPECT_TRUE(fs::exists(harness.cacheURL)) << "the legacy file is left in place";
    EXPECT_TRUE(records.at("good").vectors.isStored());

    // Once the cache file exists the legacy file is no longer read.
    writeLegacy(harness.cacheURL,
                {{"version", "clap-8fa0f1c6-native1"}, {"records", {{"later", record({legacyWindow(0)})}}}});
    harness.index = harness.makeIndex();
    EXPECT_EQ(harness.run(harness.index->records()).count("later"), 0u);
}

TEST(NativeAudioSearchCacheTest, ALegacyFileOfAnotherModelIsIgnored) {
    Harness harness("legacy-other");
    writeLegacy(
        harness.cacheURL,
        {{"version", "clap-other"},
         {"records",
          {{"good", {{"path", "/p"}, {"bytes", 1}, {"modified", 1.0}, {"windows", {legacyWindow(0)}}}}}}});
    harness.index = harness.makeIndex();
    EXPECT_TRUE(harness.run(harness.index->records()).empty());
    // The record itself would pass; the version alone rules it out. As nothing is converted, no
    // empty cache file is written either.
    EXPECT_FALSE(fs::exists(harness.binaryCache()));
}

TEST(NativeAudioSearchCacheTest, AForeignCacheFileFallsBackToTheLegacyFile) {
    Harness harness("foreign");
    // A complete, empty cache in every other respect: only the last character of its identity
    // makes it foreign.
    std::string foreign = header(0, "clap-8fa0f1c6-native2");
    writeFileAtomically(harness.binaryCache(), foreign);
    writeLegacy(
        harness.cacheURL,
        {{"version", "clap-8fa0f1c6-native1"},
         {"records",
          {{"good", {{"path", "/p"}, {"bytes", 1}, {"modified", 1.0}, {"windows", {legacyWindow(0)}}}}}}});
    harness.index = harness.makeIndex();
    // A rejected cache counts as none, so the property list is converted as on a first start.
    // Where there is no property list, as in the truncated and flipped cases, the rejected file
    // stays as it is until the next save.
    EXPECT_EQ(harness.run(harness.index->records()).size(), 1u);
    EXPECT_NE(readFile(harness.binaryCache()), foreign) << "the conversion replaced the foreign file";
}

} // namespace
} // namespace zav
