#include "search/HalfPrecisionWindows.h"

#include "platform/ThreadPool.h"
#include "search/NativeAudioSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kDims = HalfPrecisionWindows::kDimensions;
using Windows = std::vector<float>; // window after window

HalfPrecisionWindows halvesOf(const std::vector<Windows>& records, ThreadPool& pool) {
    return HalfPrecisionWindows(
        records.size(), [&](std::size_t i) { return std::span<const float>(records[i]); }, pool);
}

std::vector<std::uint64_t> allOf(std::size_t records) {
    return std::vector<std::uint64_t>((records + 63) / 64, ~std::uint64_t{0});
}

// The exact scorer's best pair of windows.
float exactBest(const std::vector<std::vector<float>>& queries, const Windows& windows) {
    float best = -1;
    for (const auto& query : queries) {
        for (std::size_t start = 0; start < windows.size(); start += kDims) {
            best = std::max(best, NativeAudioSearch::dot(query.data(), windows.data() + start));
        }
    }
    return best;
}

// Windows of every magnitude a half holds: embedding-like values, half subnormals, values up to the
// largest half, a mix over many octaves, and zeros; scored against normalized and longer queries, one
// or two at a time, and against a query along a window's rounding error (the worst case). Every estimate lies within its bound of the exact score, and for embedding-like
// windows the bound is small enough to decide most sounds.
TEST(HalfPrecisionWindowsTest, EstimatesLieWithinTheirBoundOfTheExactScore) {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Kind {
        std::string name;
        std::function<float()> value;
    };
    const std::vector<Kind> kinds{
        {"embedding-like", [&] { return unit(random) * 0.075f; }},
        {"half subnormals", [&] { return unit(random) * 3e-5f; }},
        {"largest halves", [&] { return unit(random) * 65504.0f; }},
        {"many octaves", [&] { return unit(random) * std::exp2(unit(random) * 14.0f); }},
        {"zeros", [] { return 0.0f; }},
    };
    ThreadPool pool(2);
    for (const Kind& kind : kinds) {
        std::vector<Windows> records;
        for (std::size_t r = 0; r < 300; ++r) {
            Windows windows((r % 4) * kDims); // none to three windows
            for (float& value : windows) {
                value = kind.value();
            }
            records.push_back(std::move(windows));
        }
        const HalfPrecisionWindows halves = halvesOf(records, pool);
        ASSERT_TRUE(halves.unbounded().empty()) << kind.name;
        for (const float length : {1.0f, 3.0f}) {
            for (const std::size_t count : {0u, 1u, 2u}) {
                const bool adversarial = count == 0;
                std::vector<std::vector<float>> queries(std::max<std::size_t>(count, 1), std::vector<float>(kDims));
                double longest = 0;
                for (auto& query : queries) {
                    double squares = 0;
                    for (float& value : query) {
                        value = unit(random);
                        squares += static_cast<double>(value) * value;
                    }
                    for (float& value : query) {
                        value = static_cast<float>(value * length / std::sqrt(squares));
                    }
                    longest = std::max(longest, static_cast<double>(length));
                }
                std::vector<const float*> pointers;
                for (const auto& query : queries) {
                    pointers.push_back(query.data());
                }
                std::vector<float> scores(records.size(), 7.0f);
                halves.estimate(pointers, allOf(records.size()).data(), scores.data(), 0, records.size(), {});
                for (std::size_t r = 0; r < records.size(); ++r) {
                    if (adversarial && !records[r].empty()) {
                        // Along the first window's rounding error: where its estimate errs most.
                        std::vector<float> along(kDims);
                        double squares = 0;
                        for (std::size_t d = 0; d < kDims; ++d) {
                            const float value = records[r][d];
                            along[d] = value - floatFromHalf(halfFromFloat(value));
                            squares += static_cast<double>(along[d]) * along[d];
                        }
                        if (squares > 0) {
                            for (float& value : along) {
                                value = static_cast<float>(value * length / std::sqrt(squares));
                            }
                            queries.assign(1, along);
                            const float* single[] = {queries[0].data()};
                            halves.estimate(single, allOf(records.size()).data(), scores.data(), r, r + 1, {});
                        }
                    }
                    const float exact = exactBest(queries, records[r]);
                    if (records[r].empty()) {
                        EXPECT_EQ(scores[r], -1.0f) << kind.name;
                        EXPECT_EQ(halves.bound(r), 0.0f) << kind.name;
                        continue;
                    }
                    EXPECT_LE(std::fabs(static_cast<double>(scores[r]) - exact),
                              static_cast<double>(halves.bound(r)) * longest)
                        << kind.name << " record " << r << " length " << length << " queries " << count;
                    if (kind.name == "embedding-like") {
                        EXPECT_LT(halves.bound(r), 1e-3f) << r;
                    }
                }
            }
        }
    }
}

// A value that is not finite or lies beyond the largest half leaves its record to exact scoring: no
// bound, listed, and its score untouched by estimates; 65504 itself is held. Records outside the scope
// keep their scores as well.
TEST(HalfPrecisionWindowsTest, RecordsAHalfCannotHoldAreLeftToExactScoring) {
    const std::vector<float> outside{std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), -65520.0f, 1e6f};
    std::vector<Windows> records;
    for (const float value : outside) {
        Windows windows(2 * kDims, 0.01f);
        windows[kDims + 17] = value; // in the second window
        records.push_back(std::move(windows));
    }
    records.push_back(Windows(kDims, 65504.0f));
    records.push_back(Windows(kDims, 0.01f));
    ThreadPool pool(2);
    const HalfPrecisionWindows halves = halvesOf(records, pool);
    EXPECT_EQ(halves.unbounded(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(halves.isBounded(4));
    EXPECT_TRUE(halves.isBounded(5));

    std::vector<float> query(kDims, 0.0f);
    query[0] = 1.0f;
    const float* queries[] = {query.data()};
    std::vector<float> scores(records.size(), 42.0f);
    std::vector<std::uint64_t> scope{0b011111}; // not the last record
    halves.estimate(queries, scope.data(), scores.data(), 0, records.size(), {});
    EXPECT_EQ(scores, (std::vector<float>{42.0f, 42.0f, 42.0f, 42.0f, 65504.0f, 42.0f}));
}

// A copy made a slice at a time, in slices of uneven sizes that split records with no windows and
// records a half cannot hold, is the copy made at once: the same bounds, the same records left to exact
// scoring, and bit for bit the same estimates. It cannot be taken before every record is converted.
TEST(HalfPrecisionWindowsTest, ACopyMadeInSlicesIsTheCopyMadeAtOnce) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Windows> records;
    for (std::size_t r = 0; r < 1000; ++r) {
        Windows windows((r % 4) * kDims);
        for (float& value : windows) {
            value = unit(random) * 0.075f;
        }
        if (r % 97 == 13 && !windows.empty()) {
            windows.back() = 1e6f;
        }
        records.push_back(std::move(windows));
    }
    const HalfPrecisionWindows::WindowsOf windowsOf = [&](std::size_t i) {
        return std::span<const float>(records[i]);
    };
    ThreadPool pool(3);
    const HalfPrecisionWindows whole(records.size(), windowsOf, pool);
    ASSERT_FALSE(whole.unbounded().empty());

    HalfPrecisionWindows::Making making(records.size(), windowsOf);
    for (const std::size_t slice : {1u, 13u, 0u, 256u, 300u, 429u}) {
        ASSERT_FALSE(making.done());
        EXPECT_THROW((void)std::move(making).finish(), std::logic_error);
        making.convert(slice, windowsOf, pool,
                       slice % 2 == 0 ? TaskPriority::utility : TaskPriority::userInitiated);
    }
    ASSERT_EQ(making.converted(), 999u);
    making.convert(5000, windowsOf, pool, TaskPriority::utility);
    ASSERT_TRUE(making.done());
    EXPECT_EQ(making.converted(), records.size());
    const std::unique_ptr<HalfPrecisionWindows> sliced = std::move(making).finish();

    ASSERT_EQ(sliced->size(), whole.size());
    EXPECT_EQ(sliced->bytes(), whole.bytes());
    EXPECT_EQ(sliced->unbounded(), whole.unbounded());
    for (std::size_t r = 0; r < records.size(); ++r) {
        ASSERT_EQ(sliced->bound(r), whole.bound(r)) << r;
    }
    std::vector<std::vector<float>> queries(2, std::vector<float>(kDims));
    for (auto& query : queries) {
        for (float& value : query) {
            value = unit(random);
        }
    }
    const float* pointers[] = {queries[0].data(), queries[1].data()};
    std::vector<float> fromSlices(records.size(), 7.0f);
    std::vector<float> fromWhole(records.size(), 7.0f);
    sliced->estimate(pointers, allOf(records.size()).data(), fromSlices.data(), 0, records.size(), {});
    whole.estimate(pointers, allOf(records.size()).data(), fromWhole.data(), 0, records.size(), {});
    EXPECT_EQ(fromSlices, fromWhole);
}

} // namespace
} // namespace zav
