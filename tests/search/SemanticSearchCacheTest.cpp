/*
 * Checks the conversion between floats and 16-bit halves, and the binary cache file that stores
 * semantic vectors as halves. The conversions are compared with a reference from the compiler or
 * processor where there is one. The cache tests encode vectors, then decode them unchanged, cut
 * short, patched or randomly damaged: a file is either accepted with well-formed vectors or
 * refused as a whole. The remaining tests write real files and cover the older property list
 * format, from which matching, finite vectors are converted.
 */
#include "search/SemanticSearchCache.h"

#include "platform/AtomicFile.h"
#include "storage/analysis/PropertyList.h"
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#if !defined(__FLT16_MAX__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#include <immintrin.h>
#endif
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zav {
namespace {

// The compiler's half type is the reference where it has one (GCC 12, Clang 15 and later); Clang 14 has
// none on x86-64, and there the processor's own conversion (F16C) stands in. On ARM the storage type
// __fp16 converts (GCC 12 has no _Float16 in C++ there); elsewhere the comparisons are skipped.
#if defined(__FLT16_MAX__) && (defined(__x86_64__) || defined(__i386__))
bool hasHalfReference() {
    return true;
}
// The cast does the rounding and bit_cast exposes the stored bits, so the result can be compared
// exactly, including the sign of zero.
HalfBits referenceHalf(float value) {
    return std::bit_cast<HalfBits>(static_cast<_Float16>(value));
}
float referenceFloat(HalfBits half) {
    return static_cast<float>(std::bit_cast<_Float16>(half));
}
#elif defined(__x86_64__) || defined(__i386__)
// CPUID leaf 1 reports F16C in its third register, and a return of 0 means that the leaf does not
// exist. Callers have to ask here first, because the two functions below would run an illegal
// instruction on a processor without F16C.
bool hasHalfReference() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0;
}
// The target attribute permits F16C instructions in this function alone, so the rest of the
// program can be built for older processors. The value travels in the lowest of four lanes, and
// the rounding mode is given explicitly so that it does not depend on the processor's current
// setting.
__attribute__((target("f16c"))) HalfBits referenceHalf(float value) {
    const __m128i packed = _mm_cvtps_ph(_mm_set_ss(value), _MM_FROUND_TO_NEAREST_INT);
    return static_cast<HalfBits>(_mm_extract_epi16(packed, 0));
}
__attribute__((target("f16c"))) float referenceFloat(HalfBits half) {
    return _cvtsh_ss(half);
}
#elif defined(__ARM_FP16_FORMAT_IEEE)
bool hasHalfReference() {
    return true;
}
HalfBits referenceHalf(float value) {
    return std::bit_cast<HalfBits>(static_cast<__fp16>(value));
}
float referenceFloat(HalfBits half) {
    return static_cast<float>(std::bit_cast<__fp16>(half));
}
#else
// Without a reference the two functions below return a plain 0 and exist just so that the tests
// compile. Both tests that use them ask this function first.
bool hasHalfReference() {
    return false;
}
HalfBits referenceHalf(float) {
    return 0;
}
float referenceFloat(HalfBits) {
    return 0;
}
#endif

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The cache codec works on bytes while the file writer is given text, so the tests pass encoded
// files through here.
std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Expected values go through the same rounding as stored ones. A number such as 0.1 has no exact
// half, so comparing with the original float would fail.
SemanticVector halves(std::initializer_list<float> values) {
    SemanticVector vector;
    for (const float value : values) {
        vector.push_back(halfFromFloat(value));
    }
    return vector;
}

// A folder of its own for each test, removed afterwards.
class SemanticSearchCacheFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name together keep tests that run at the same time out
        // of each other's folders.
        folder =
            fs::temp_directory_path() / ("semantic-cache-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process numbers are reused, so a folder left by an interrupted run may already exist
        // under this name.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

// The expected bits follow from rounding to nearest, with ties going to the even mantissa. 65520
// lies midway between 65504 and 65536, and the tie goes up to infinity, while 65519 falls back to
// 65504. 1 + 3 * 2^-11 lies midway between 0x3C01 and 0x3C02 and takes the even 0x3C02. A third
// becomes 0x3555, which is (1 + 341/1024) / 4, or about 0.33325.
TEST(HalfFloat, convertsLikeTheCompilersHalfTypeForEveryKindOfValue) {
    struct Case {
        const char* name;
        float value;
        HalfBits bits;
    };
    const Case cases[] = {
        {"zero", 0.0f, 0x0000},
        {"negative zero", -0.0f, 0x8000},
        {"one", 1.0f, 0x3C00},
        {"minus two", -2.0f, 0xC000},
        {"largest half", 65504.0f, 0x7BFF},
        {"rounds up to infinity", 65520.0f, 0x7C00},
        {"just below the rounding point", 65519.0f, 0x7BFF},
        {"too large", 1e10f, 0x7C00},
        {"negative infinity", -std::numeric_limits<float>::infinity(), 0xFC00},
        {"smallest normal", std::ldexp(1.0f, -14), 0x0400},
        {"smallest subnormal", std::ldexp(1.0f, -24), 0x0001},
        {"half the smallest subnormal ties to even zero", std::ldexp(1.0f, -25), 0x0000},
        {"three halves of it ties to even two", 3 * std::ldexp(1.0f, -25), 0x0002},
        {"tiny", 1e-10f, 0x0000},
        {"tie between 1 and the next half goes to even", 1.0f + std::ldexp(1.0f, -11), 0x3C00},
        {"tie above an odd mantissa goes up", 1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
        {"a third", 1.0f / 3.0f, 0x3555},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(halfFromFloat(c.value), c.bits) << c.name;
        if (hasHalfReference()) {
            EXPECT_EQ(halfFromFloat(c.value), referenceHalf(c.value)) << c.name;
        }
    }
    // A NaN has many bit patterns and is unequal even to itself, so it is tested by kind and not
    // by value.
    EXPECT_FALSE(isFiniteHalf(halfFromFloat(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(floatFromHalf(halfFromFloat(std::numeric_limits<float>::quiet_NaN()))));
}

TEST(HalfFloat, agreesWithTheCompilerOverSpreadOfFloatsAndRoundTripsEveryHalf) {
    if (!hasHalfReference()) {
        GTEST_SKIP() << "neither the compiler nor the processor converts halves here";
    }
    // Walks through the bit patterns of 32-bit floats in steps of 4093, about a million values.
    // The odd step makes the lowest bits vary too, which matters for rounding. The counter has 64
    // bits because a 32-bit one would wrap and never pass the end value.
    for (std::uint64_t pattern = 0; pattern <= 0xFFFFFFFFull; pattern += 4093) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
        // The bits carried inside a NaN may differ between two correct conversions, so there is
        // nothing exact to compare.
        if (std::isnan(value)) {
            continue;
        }
        const HalfBits expected = referenceHalf(value);
        ASSERT_EQ(halfFromFloat(value), expected) << "float bits " << std::hex << pattern;
    }
    // All 65536 halves are tried. The counter is wider than a half, since a 16-bit one could never
    // exceed 0xFFFF and the loop would not end.
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto half = static_cast<HalfBits>(bits);
        const float widened = floatFromHalf(half);
        const float reference = referenceFloat(half);
        // A non-finite half with mantissa bits set is a NaN; with none set it is an infinity,
        // which goes on to the exact checks below.
        if (!isFiniteHalf(half) && (bits & 0x3FF) != 0) {
            ASSERT_TRUE(std::isnan(widened)) << bits;
            continue;
        }
        // Comparing bits instead of floats tells 0 from -0, which compare equal as numbers.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(widened), std::bit_cast<std::uint32_t>(reference)) << bits;
        // Every half fits in a float without loss, so widening and narrowing again must return the
        // same bits.
        ASSERT_EQ(halfFromFloat(widened), half) << bits;
    }
}

TEST(HalfFloat, theBranchFreeWideningAgreesForEveryFiniteHalf) {
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto half = static_cast<HalfBits>(bits);
        // Infinities and NaNs are outside what widenFiniteHalf is asked to handle here. The
        // decoder refuses them, so decoded vectors meet this condition.
        if (isFiniteHalf(half)) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(widenFiniteHalf(half)),
                      std::bit_cast<std::uint32_t>(floatFromHalf(half)))
                << bits;
        }
    }
}

// The header takes 4 + 4 + 8 + 8 + 4 + 4 = 32 bytes, which puts the dimension at offset 24 and the
// count at 28; later tests patch these offsets directly. The entry adds a 4-byte key length, 8
// bytes of key and 2 bytes for each component, so this file has 48 bytes. Numbers are stored least
// significant byte first: -2.0 is 0xC000 and appears as 00 C0.
TEST(SemanticSearchCache, writesTheDocumentedLayoutByteForByte) {
    SemanticVectors vectors;
    vectors.emplace("dog bark", halves({1.0f, -2.0f}));
    const std::vector<std::uint8_t> bytes = encodeSemanticCache(vectors, 7, -1, 2);
    const std::vector<std::uint8_t> expected = {
        0x53, 0x56, 0x41, 0x5A,                                     // magic, least significant byte first
        0x05, 0x00, 0x00, 0x00,                                     // version
        0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // revision
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,             // word revision -1
        0x02, 0x00, 0x00, 0x00,                                     // dimension
        0x01, 0x00, 0x00, 0x00,                                     // count
        0x08, 0x00, 0x00, 0x00,                                     // key length
        'd',  'o',  'g',  ' ',  'b',  'a',  'r',  'k',  0x00, 0x3C, // 1.0
        0x00, 0xC0,                                                 // -2.0
    };
    EXPECT_EQ(bytes, expected);
}

TEST(SemanticSearchCache, roundTripsAndLeavesOutVectorsOfTheWrongLength) {
    SemanticVectors vectors;
    vectors.emplace("car pass by", halves({0.5f, 0.25f, -0.125f}));
    vectors.emplace("", halves({0.0f, 1.0f, 0.0f}));
    vectors.emplace("door \xe2\x80\x94 slam", halves({0.1f, 0.2f, 0.3f}));
    vectors.emplace("too short", halves({0.1f, 0.2f}));
    vectors.emplace("too long", halves({0.1f, 0.2f, 0.3f, 0.4f}));

    const std::vector<std::uint8_t> bytes = encodeSemanticCache(vectors, 3, 9, 3);
    // Offset 28 is the low byte of the count. Five vectors go in and two have the wrong length, so
    // the count must be 3; a count of 5 would make the decoder look for entries that are not
    // there.
    EXPECT_EQ(bytes[28], 3) << "the count field counts only the entries written";
    const std::optional<SemanticVectors> decoded = decodeSemanticCache(bytes, 3, 9, 3);
    ASSERT_TRUE(decoded);
    SemanticVectors expected = vectors;
    expected.erase("too short");
    expected.erase("too long");
    EXPECT_EQ(*decoded, expected);

    const std::vector<std::uint8_t> empty = encodeSemanticCache({}, 3, 9, 3);
    EXPECT_EQ(empty.size(), semanticCacheHeaderSize);
    const auto decodedEmpty = decodeSemanticCache(empty, 3, 9, 3);
    // A cache without entries is valid and decodes to an empty map, which callers must tell apart
    // from the missing result of a refused file.
    ASSERT_TRUE(decodedEmpty);
    EXPECT_TRUE(decodedEmpty->empty());
}

TEST(SemanticSearchCache, ignoresBytesAfterTheLastEntryButRejectsEveryCutOffFile) {
    SemanticVectors vectors;
    vectors.emplace("rain", halves({0.5f, 0.5f}));
    vectors.emplace("thunder", halves({-0.5f, 0.25f}));
    std::vector<std::uint8_t> bytes = encodeSemanticCache(vectors, 1, 2, 2);

    std::vector<std::uint8_t> padded = bytes;
    // The count in the header decides where reading stops, so what follows the last entry is never
    // looked at.
    padded.insert(padded.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    const auto decodedPadded = decodeSemanticCache(padded, 1, 2, 2);
    ASSERT_TRUE(decodedPadded);
    EXPECT_EQ(*decodedPadded, vectors);

    // The two entries take 12 and 15 bytes after the 32-byte header, so the file has 59 bytes and
    // each length from 0 to 58 is tried. The span shortens the view without copying.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::span<const std::uint8_t> prefix(bytes.data(), length);
        EXPECT_FALSE(decodeSemanticCache(prefix, 1, 2, 2)) << "cut after " << length << " bytes";
    }
}

TEST(SemanticSearchCache, rejectsAHeaderThatDoesNotMatchTheModels) {
    SemanticVectors vectors;
    vectors.emplace("wind", halves({0.5f, 0.5f, 0.5f}));
    const std::vector<std::uint8_t> bytes = encodeSemanticCache(vectors, 10, 20, 3);
    // Proves that the unchanged file decodes, so that the refusals below come from the one value
    // that differs.
    ASSERT_TRUE(decodeSemanticCache(bytes, 10, 20, 3));
    EXPECT_FALSE(decodeSemanticCache(bytes, 11, 20, 3)) << "revision";
    EXPECT_FALSE(decodeSemanticCache(bytes, 10, -1, 3)) << "word revision";
    EXPECT_FALSE(decodeSemanticCache(bytes, 10, 20, 2)) << "dimension one less";
    EXPECT_FALSE(decodeSemanticCache(bytes, 10, 20, 4)) << "dimension one more";

    struct Patch {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    const Patch patches[] = {
        {"magic in the other byte order", 0, 0x5A},
        {"version 4", 4, 0x04},
        {"version 6", 4, 0x06},
    };
    for (const Patch& patch : patches) {
        // Each patch starts from a fresh copy, so that just one byte is wrong at a time.
        std::vector<std::uint8_t> changed = bytes;
        changed[patch.offset] = patch.value;
        EXPECT_FALSE(decodeSemanticCache(changed, 10, 20, 3)) << patch.name;
    }
    // A file that says its dimension is one less reads fine as entries of that size, and is still refused.
    std::vector<std::uint8_t> smaller = bytes;
    // With dimension 2 the entry would use 4 of its 6 vector bytes, and the last 2 would pass as
    // ignored padding. Only comparing the stored dimension with the requested one catches this.
    smaller[24] = 2;
    EXPECT_FALSE(decodeSemanticCache(smaller, 10, 20, 3));
    EXPECT_FALSE(decodeSemanticCache(bytesOf("ZAVS"), 10, 20, 3));
    EXPECT_FALSE(decodeSemanticCache({}, 10, 20, 3));
}

TEST(SemanticSearchCache, rejectsTheWholeFileForOneNonFiniteComponent) {
    // The patterns are plus infinity, minus infinity and two NaNs, the last with just the lowest
    // mantissa bit set. The encoder writes such a vector as it is, so the decoder must find it,
    // and the good entry is lost along with the bad one.
    for (const HalfBits bad : {HalfBits{0x7C00}, HalfBits{0xFC00}, HalfBits{0x7E00}, HalfBits{0x7C01}}) {
        SemanticVectors vectors;
        vectors.emplace("good", halves({0.5f, 0.5f}));
        vectors.emplace("bad", SemanticVector{halfFromFloat(0.25f), bad});
        EXPECT_FALSE(decodeSemanticCache(encodeSemanticCache(vectors, 1, -1, 2), 1, -1, 2)) << bad;
    }
}

// The entries are written by hand because a map can hold neither two equal keys nor show their
// order in the file.
TEST(SemanticSearchCache, replacesInvalidUtf8InKeysAndLetsTheLaterOfTwoEqualKeysWin) {
    std::vector<std::uint8_t> bytes = encodeSemanticCache({}, 1, -1, 1);
    // Writes one entry as the decoder expects it: key length in four bytes, low byte first, then
    // the key, then a single half. It therefore fits a dimension of 1.
    auto appendEntry = [&bytes](std::string_view key, HalfBits value) {
        const auto length = static_cast<std::uint32_t>(key.size());
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(length >> shift));
        }
        bytes.insert(bytes.end(), key.begin(), key.end());
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    appendEntry("bad\xff key", halfFromFloat(0.5f));
    appendEntry("cut\xe2\x82", halfFromFloat(0.25f));
    appendEntry("same", halfFromFloat(1.0f));
    appendEntry("same", halfFromFloat(-1.0f));
    // The header was encoded for no entries. Without raising the count to 4 the appended bytes
    // would be ignored as padding.
    bytes[28] = 4;

    const auto decoded = decodeSemanticCache(bytes, 1, -1, 1);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 3u);
    EXPECT_EQ(decoded->at("bad\xef\xbf\xbd key"), SemanticVector{halfFromFloat(0.5f)});
    // The two bytes E2 82 are the start of one three-byte character, so together they become one
    // replacement character, not two.
    EXPECT_EQ(decoded->at("cut\xef\xbf\xbd"), SemanticVector{halfFromFloat(0.25f)});
    EXPECT_EQ(decoded->at("same"), SemanticVector{halfFromFloat(-1.0f)});
}

TEST(SemanticSearchCache, neverTrustsACountOrLengthFromTheFile) {
    std::vector<std::uint8_t> header = encodeSemanticCache({}, 1, -1, 4);
    // A count of four billion entries with nothing behind it.
    std::vector<std::uint8_t> hugeCount = header;
    // Sets the four count bytes to 4294967295. The decoder must neither reserve memory for that
    // many entries nor read past the header.
    for (std::size_t i = 28; i < 32; ++i) {
        hugeCount[i] = 0xFF;
    }
    EXPECT_FALSE(decodeSemanticCache(hugeCount, 1, -1, 4));

    // One entry whose key length is the largest 32-bit number, which would wrap a 32-bit offset.
    std::vector<std::uint8_t> hugeKey = header;
    hugeKey[28] = 1;
    // The key would start at offset 36, and 36 + 4294967295 comes to 35 in 32-bit arithmetic,
    // which looks like a place inside the file.
    hugeKey.insert(hugeKey.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 0, 0, 0, 0});
    EXPECT_FALSE(decodeSemanticCache(hugeKey, 1, -1, 4));

    // The largest dimension the field can hold, with a file that has no room for it.
    std::vector<std::uint8_t> hugeDimension = encodeSemanticCache({}, 1, -1, 0xFFFFFFFFu);
    // The stored dimension equals the requested one, so the header passes and the size check has
    // to refuse the file: 4294967295 components need 8589934590 bytes and 4 are left.
    hugeDimension[28] = 1;
    hugeDimension.insert(hugeDimension.end(), {0, 0, 0, 0, 1, 2, 3, 4});
    EXPECT_FALSE(decodeSemanticCache(hugeDimension, 1, -1, 0xFFFFFFFFu));
}

// Damages a valid file at random and checks that whatever still decodes keeps the promises made to
// callers: vectors of the requested length with finite components. Keys and values may well have
// changed.
TEST(SemanticSearchCache, randomlyMutatedFilesDecodeToNothingOrToWellFormedVectors) {
    constexpr std::uint32_t dimension = 6;
    SemanticVectors vectors;
    // The fixed seed makes the run repeatable, so a round number printed by a failure can be
    // looked at again.
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int entry = 0; entry < 12; ++entry) {
        SemanticVector vector;
        for (std::uint32_t i = 0; i < dimension; ++i) {
            vector.push_back(halfFromFloat(component(random)));
        }
        // The added letters give each key another length, so the entries start at irregular
        // offsets.
        vectors.emplace("sound " + std::to_string(entry) + std::string(static_cast<std::size_t>(entry), 'x'),
                        std::move(vector));
    }
    const std::vector<std::uint8_t> original = encodeSemanticCache(vectors, 42, 43, dimension);

    int decodedCount = 0;
    int rejectedCount = 0;
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::uint8_t> bytes = original;
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int m = 0; m < mutations; ++m) {
            // An earlier mutation of the same round can leave no bytes at all, and a remainder by
            // zero would be undefined. Position 0 is still valid for inserting.
            const std::size_t at = bytes.empty() ? 0 : random() % bytes.size();
            switch (random() % 5) {
            case 0: // flip one bit
                if (!bytes.empty()) {
                    bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                }
                break;
            case 1: // set a byte to anything
                if (!bytes.empty()) {
                    bytes[at] = static_cast<std::uint8_t>(random());
                }
                break;
            case 2: // cut the file
                bytes.resize(at);
                break;
            case 3: // insert a byte
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(random()));
                break;
            default: // erase a run of bytes
                // Removes 0 to 8 bytes. The end is clamped to the size, so a run that starts near
                // the end stops there.
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() +
                                static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + random() % 9)));
                break;
            }
        }
        const auto decoded = decodeSemanticCache(bytes, 42, 43, dimension);
        if (!decoded) {
            ++rejectedCount;
            continue;
        }
        ++decodedCount;
        for (const auto& [key, vector] : *decoded) {
            ASSERT_EQ(vector.size(), dimension) << "round " << round;
            for (const HalfBits half : vector) {
                ASSERT_TRUE(isFiniteHalf(half)) << "round " << round;
            }
        }
    }
    // Both outcomes happen: mutations of the entries' vectors still decode, damage to the frame does not.
    EXPECT_GT(decodedCount, 0);
    EXPECT_GT(rejectedCount, 0);
}

TEST_F(SemanticSearchCacheFiles, readsFilesThroughTheMapAndTreatsBadFilesAsAbsent) {
    SemanticVectors vectors;
    vectors.emplace("bird song", halves({0.5f, -0.5f}));
    const std::vector<std::uint8_t> bytes = encodeSemanticCache(vectors, 1, -1, 2);
    const fs::path file = folder / "semantic-search-v2.bin";
    writeFileAtomically(file, textOf(bytes));
    const auto read = readSemanticCache(file, 1, -1, 2);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, vectors);

    writeFileAtomically(file, "");
    EXPECT_FALSE(readSemanticCache(file, 1, -1, 2)) << "zero length";
    // Leaves off the last byte, which cuts the final component in half.
    writeFileAtomically(file, textOf(bytes).substr(0, bytes.size() - 1));
    EXPECT_FALSE(readSemanticCache(file, 1, -1, 2)) << "truncated";
    // The text is longer than the 32-byte header, so it must be refused for its content and not
    // for its length.
    writeFileAtomically(file, "bplist00 something else entirely, long enough to hold a header");
    EXPECT_FALSE(readSemanticCache(file, 1, -1, 2)) << "foreign";
    EXPECT_FALSE(readSemanticCache(folder / "missing.bin", 1, -1, 2));
    EXPECT_FALSE(readSemanticCache(folder, 1, -1, 2)) << "a folder";
}

// Builds a property list in the older layout, with the three numbers of its header left to the
// caller. For dimension 3 it holds two usable vectors, one that is too short, and one whose 70000
// becomes infinity as a half, since 65520 and above do.
nlohmann::json legacyRoot(std::int64_t version, std::int64_t revision, std::int64_t wordRevision) {
    return {{"version", version},
            {"revision", revision},
            {"wordRevision", wordRevision},
            {"vectors",
             {{"car horn", {0.5, 0.25, 1.0}},
              {"wrong length", {0.5, 0.25}},
              {"beyond half range", {70000.0, 0.0, 0.0}},
              {"whole numbers", {1, 0, -1}}}}};
}

TEST_F(SemanticSearchCacheFiles, convertsALegacyFileOnlyWhenItMatchesTheModels) {
    const fs::path file = folder / "semantic-search-v1.plist";
    const auto plist = binaryPropertyList(legacyRoot(4, 5, 6));
    // The list has to exist before it is dereferenced for writing.
    ASSERT_TRUE(plist);
    writeFileAtomically(file, textOf(*plist));

    const auto converted = readLegacySemanticCache(file, 5, 6, 3);
    ASSERT_TRUE(converted);
    // Two of the four vectors remain. In this format an unusable vector is dropped by itself,
    // while in the binary cache one non-finite component refuses the whole file. Whole numbers
    // stored as integers are accepted.
    SemanticVectors expected;
    expected.emplace("car horn", halves({0.5f, 0.25f, 1.0f}));
    expected.emplace("whole numbers", halves({1.0f, 0.0f, -1.0f}));
    EXPECT_EQ(*converted, expected);

    EXPECT_FALSE(readLegacySemanticCache(file, 4, 6, 3)) << "other revision";
    EXPECT_FALSE(readLegacySemanticCache(file, 5, -1, 3)) << "other word revision";
    // One version below and one above the accepted 4, with matching revisions, so that the version
    // alone decides.
    for (const std::int64_t version : {3, 5}) {
        writeFileAtomically(file, textOf(*binaryPropertyList(legacyRoot(version, 5, 6))));
        EXPECT_FALSE(readLegacySemanticCache(file, 5, 6, 3)) << "version " << version;
    }
    nlohmann::json missingKey = legacyRoot(4, 5, 6);
    missingKey.erase("wordRevision");
    writeFileAtomically(file, textOf(*binaryPropertyList(missingKey)));
    EXPECT_FALSE(readLegacySemanticCache(file, 5, 6, 3));
    writeFileAtomically(file, "not a property list");
    EXPECT_FALSE(readLegacySemanticCache(file, 5, 6, 3));
}

TEST(SemanticSearchCache, legacyConversionDropsNonFiniteVectors) {
    const std::map<std::string, std::vector<float>> vectors = {
        {"fine", {0.5f, 1.0f}},
        {"infinite", {std::numeric_limits<float>::infinity(), 0.0f}},
        {"not a number", {0.0f, std::numeric_limits<float>::quiet_NaN()}},
        {"overflows a half", {1e6f, 0.0f}},
    };
    // A million is finite as a float but infinite as a half, so checking the floats against
    // infinity would not be enough; the result of the conversion has to be finite.
    const SemanticVectors converted = convertLegacySemanticVectors(vectors, 2);
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted.at("fine"), halves({0.5f, 1.0f}));
}

TEST_F(SemanticSearchCacheFiles, readsLegacyFilesUpToButNotIncludingTheSizeLimit) {
    // An XML property list padded with white space after its end to the size under test.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<plist version=\"1.0\"><dict>"
                            "<key>version</key><integer>4</integer>"
                            "<key>revision</key><integer>1</integer>"
                            "<key>wordRevision</key><integer>-1</integer>"
                            "<key>vectors</key><dict><key>owl</key><array><real>1</real></array></dict>"
                            "</dict></plist>\n";
    // Shows that the short list parses by itself, so that a later failure points to the padding or
    // the size.
    ASSERT_TRUE(parsePropertyList(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size())));
    const fs::path file = folder / "semantic-search-v1.plist";
    {
        // The inner block closes the stream, which writes its buffer out before the file is
        // resized.
        std::ofstream out(file, std::ios::binary);
        out << xml;
    }
    fs::resize_file(file, legacySemanticCacheByteLimit - 1);
    // Opening for reading and writing keeps the existing contents; an output stream opened for
    // writing alone would empty the file.
    std::fstream pad(file, std::ios::in | std::ios::out | std::ios::binary);
    // resize_file fills with zero bytes; turn the padding into blanks so the parser accepts it.
    const std::string blanks(1 << 20, ' ');
    pad.seekp(static_cast<std::streamoff>(xml.size()));
    // Writes blanks in pieces of at most 1 MiB from the end of the XML. The last piece is
    // shortened so that the size stays one byte below the limit.
    for (std::uintmax_t written = xml.size(); written < legacySemanticCacheByteLimit - 1;) {
        const auto chunk =
            std::min<std::uintmax_t>(blanks.size(), legacySemanticCacheByteLimit - 1 - written);
        pad.write(blanks.data(), static_cast<std::streamsize>(chunk));
        written += chunk;
    }
    // Blanks still in the stream's buffer reach the file here; until then the reader could meet
    // zero bytes.
    pad.close();
    ASSERT_EQ(fs::file_size(file), legacySemanticCacheByteLimit - 1);
    const auto converted = readLegacySemanticCache(file, 1, -1, 1);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->size(), 1u);

    {
        // Append mode adds a single blank at the end, bringing the file to exactly the limit. The
        // contents would still parse, so the refusal below comes from the size: the limit itself
        // is already too large.
        std::ofstream append(file, std::ios::binary | std::ios::app);
        append << ' ';
    }
    ASSERT_EQ(fs::file_size(file), legacySemanticCacheByteLimit);
    EXPECT_FALSE(readLegacySemanticCache(file, 1, -1, 1));
}

} // namespace
} // namespace zav
