/*
 * Compares WindowAttention and HtsatEncoder::stretchRows with a Python reference on seeded random
 * inputs. The inputs are drawn first and sent in one request, so the reference script is called
 * once; its answers are matched to the cases by index, which ties the order of the request's
 * arrays to that of the case lists. The window cases then run under three settings of the vector
 * units. That setting lives outside the test, so it is put back to automatic before the stretch
 * cases.
 */
#include "PythonReference.h"
#include "RandomValues.h"
#include "inference/HtsatEncoder.h"
#include "inference/VectorMath.h"
#include "inference/WindowAttention.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zav::inference {
namespace {

// Reports the largest difference alone, so a bad case gives one message instead of thousands. The
// ASSERT on the sizes leaves only this function: the caller goes on with its next case.
void expectClose(const std::vector<float>& mine, const nlohmann::json& theirs, double tolerance, const std::string& what) {
    const auto expected = theirs.get<std::vector<double>>();
    ASSERT_EQ(mine.size(), expected.size()) << what;
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (std::abs(mine[i] - expected[i]) > worst) {
            worst = std::abs(mine[i] - expected[i]);
            at = i;
        }
    }
    EXPECT_LE(worst, tolerance) << what << ": value " << at << " is " << mine[at] << ", the reference's " << expected[at];
}

// The HTSAT encoder's own layer kinds against transformers' CLAP audio modules and PyTorch: the windows'
// attention with the relative position bias, unshifted and shifted (the mask of the rolled grid's regions),
// and the bicubic stretch of the spectrogram's frames. The attention on every path of the vector units, at
// heads as wide as the model's (24) and of widths that do not fill whole vectors.
TEST(SwinLayers, windowedAttentionAndTheStretchAgreeWithTransformers) {
    // One generator feeds all the cases, so a case added or moved changes the inputs of those
    // after it.
    std::mt19937 random(5);
    struct WindowCase {
        std::size_t side, heads, width, grid, shift;
    };
    // In each case the grid is a multiple of the side, the width a multiple of the heads, and the
    // shift less than the side. The widths per head are 8, 24, 12 and 5.
    const std::vector<WindowCase> windowCases{
        {4, 2, 16, 8, 0}, {4, 2, 16, 8, 2}, {8, 4, 32, 16, 4}, {2, 1, 8, 6, 1}, {8, 4, 96, 16, 4}, {2, 3, 36, 4, 1}, {3, 2, 10, 6, 0}};
    struct Made {
        std::vector<float> qkv, table;
    };
    std::vector<Made> made;
    nlohmann::json request{{"window", nlohmann::json::array()}, {"stretch", nlohmann::json::array()}};
    for (const WindowCase& c : windowCases) {
        const std::size_t tokens = c.grid * c.grid;
        // Each token has three vectors of `width` values. Two tokens of a window lie between
        // -(side - 1) and side - 1 apart on each axis, hence 2 * side - 1 offsets: side 4 gives 7
        // × 7 = 49 entries a head, 98 for two heads. The last argument is the spread, not the
        // centre.
        Made m{randomValues(tokens * 3 * c.width, random), randomValues((2 * c.side - 1) * (2 * c.side - 1) * c.heads, random, 2)};
        request["window"].push_back({{"side", c.side}, {"heads", c.heads}, {"width", c.width}, {"grid", c.grid},
                                     {"shift", c.shift}, {"qkv", m.qkv}, {"table", m.table}});
        // Moved only after the request has taken its own copy of both vectors.
        made.push_back(std::move(m));
    }
    struct StretchCase {
        std::size_t rows, width, outRows;
    };
    // Besides the long stretch these cover equal row counts (7 to 7) and an input of two rows,
    // fewer than the four a cubic kernel spans.
    const std::vector<StretchCase> stretchCases{{1001, 3, 1024}, {5, 2, 9}, {7, 1, 7}, {2, 4, 5}};
    std::vector<std::vector<float>> stretchValues;
    for (const StretchCase& c : stretchCases) {
        stretchValues.push_back(randomValues(c.rows * c.width, random));
        request["stretch"].push_back(
            {{"rows", c.rows}, {"width", c.width}, {"outRows", c.outRows}, {"values", stretchValues.back()}});
    }
    std::string skipReason;
    const auto reference = test::runPythonReference("swin_reference.py", {}, request, skipReason);
    // Checked before the assertion: a missing reference with a reason skips the test, one without
    // a reason fails it.
    if (!skipReason.empty()) {
        GTEST_SKIP() << skipReason;
    }
    ASSERT_TRUE(reference.has_value());
    for (const VectorUnits units : {VectorUnits::automatic, VectorUnits::avx2, VectorUnits::portable}) {
        useVectorUnitsForTesting(units);
        SCOPED_TRACE(units == VectorUnits::automatic ? "the processor's best path"
                     : units == VectorUnits::avx2    ? "the AVX2 path"
                                                     : "the portable path");
        for (std::size_t i = 0; i < windowCases.size(); ++i) {
            const WindowCase& c = windowCases[i];
            // Built after the units are chosen, so that construction and apply both run under the
            // setting being tested. `made` keeps the table alive throughout.
            const WindowAttention attention(c.side, c.heads, c.width, made[i].table.data());
            const std::vector<float> mask =
                c.shift > 0 ? WindowAttention::shiftMask(c.grid, c.grid, c.side, c.shift) : std::vector<float>{};
            std::vector<float> context(c.grid * c.grid * c.width);
            // A grid of 6 with side 2 gives 3 × 3 = 9 windows.
            const std::size_t windows = (c.grid / c.side) * (c.grid / c.side);
            attention.apply(made[i].qkv.data(), windows, context.data(), mask.empty() ? nullptr : mask.data());
            expectClose(context, (*reference)["window"][i], 2e-5,
                        "window " + std::to_string(c.side) + " of " + std::to_string(c.heads) + " heads of " +
                            std::to_string(c.width / c.heads) + ", shift " + std::to_string(c.shift));
        }
    }
    // Reached even when a comparison above fails, since expectClose returns here; the skip and the
    // assertion on the reference come before the first change of units.
    useVectorUnitsForTesting(VectorUnits::automatic);
    for (std::size_t i = 0; i < stretchCases.size(); ++i) {
        const StretchCase& c = stretchCases[i];
        expectClose(HtsatEncoder::stretchRows(stretchValues[i], c.rows, c.width, c.outRows), (*reference)["stretch"][i],
                    2e-5, "stretch " + std::to_string(c.rows) + " to " + std::to_string(c.outRows));
    }
}

} // namespace
} // namespace zav::inference
