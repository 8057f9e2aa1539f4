#include "PythonReference.h"
#include "RandomValues.h"
#include "TinyBertModel.h"
#include "inference/Attention.h"
#include "inference/BertEncoder.h"
#include "inference/DenseLayer.h"
#include "inference/HalfPrecision.h"
#include "inference/LayerNorm.h"
#include "inference/Pooling.h"
#include "inference/Safetensors.h"
#include "inference/VectorMath.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zav::inference {
namespace {

namespace fs = std::filesystem;

// Every value within `tolerance` of the reference's, scaled by the reference's largest magnitude.
void expectClose(const std::vector<float>& mine, const nlohmann::json& theirs, double tolerance, const std::string& what) {
    const auto expected = theirs.get<std::vector<double>>();
    ASSERT_EQ(mine.size(), expected.size()) << what;
    double largest = 1e-6;
    for (const double value : expected) {
        largest = std::max(largest, std::abs(value));
    }
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const double difference = std::abs(mine[i] - expected[i]);
        if (!(difference <= worst)) {
            worst = difference;
            at = i;
        }
    }
    EXPECT_LE(worst / largest, tolerance) << what << ": value " << at << " is " << mine[at] << ", the reference's "
                                          << expected[at];
}

// Each layer kind against PyTorch on seeded random inputs, in shapes that reach every edge of the kernels:
// single rows, rows past a block of the kernel, outputs past a panel, inputs of odd width; on every path
// this processor runs (AVX-512, AVX2, portable). A dense layer in half precision gives, on each path, the
// single-precision layer's outputs over its weights rounded to halves, and so stays near PyTorch's: with
// few rows (the kernels that widen as they read) and many (a panel widened once for them all).
TEST(InferenceLayers, eachLayerKindAgreesWithPyTorchOnEveryPath) {
    std::mt19937 random(11);
    nlohmann::json request;
    struct DenseCase {
        std::size_t rows, inputs, outputs;
        bool gelu;
        std::vector<float> in, weight, bias;
    };
    std::vector<DenseCase> denseCases = {{1, 7, 1, false, {}, {}, {}},      {5, 64, 17, false, {}, {}, {}},
                                         {13, 384, 33, true, {}, {}, {}},   {100, 33, 100, false, {}, {}, {}},
                                         {8, 384, 1152, false, {}, {}, {}}, {25, 96, 64, true, {}, {}, {}},
                                         // More rows than the kernels take in one chunk, the last chunk
                                         // ending in a short block, the last panel short.
                                         {197, 700, 40, false, {}, {}, {}}};
    for (DenseCase& c : denseCases) {
        c.in = randomValues(c.rows * c.inputs, random);
        c.weight = randomValues(c.outputs * c.inputs, random, 0.1f);
        c.bias = randomValues(c.outputs, random);
        request["dense"].push_back({{"in", c.in}, {"rows", c.rows}, {"inputs", c.inputs}, {"outputs", c.outputs},
                                    {"weight", c.weight}, {"bias", c.bias}, {"gelu", c.gelu}});
    }

    struct NormCase {
        std::size_t rows, width;
        float epsilon;
        bool residual;
        std::vector<float> x, added, gain, bias;
    };
    std::vector<NormCase> normCases = {{1, 4, 1e-12f, false, {}, {}, {}, {}},
                                       {7, 384, 1e-12f, true, {}, {}, {}, {}},
                                       {3, 31, 1e-5f, false, {}, {}, {}, {}}};
    for (NormCase& c : normCases) {
        c.x = randomValues(c.rows * c.width, random, 3.0f, 2.0f);
        c.added = randomValues(c.rows * c.width, random);
        c.gain = randomValues(c.width, random, 0.2f, 1.0f);
        c.bias = randomValues(c.width, random, 0.2f);
        nlohmann::json entry = {{"x", c.x}, {"rows", c.rows}, {"width", c.width}, {"gain", c.gain}, {"bias", c.bias},
                                {"epsilon", c.epsilon}};
        if (c.residual) {
            entry["residual"] = c.added;
        }
        request["norm"].push_back(entry);
    }

    // GELU over its whole useful range, the tails and zero included.
    std::vector<float> geluIn;
    for (int i = -1200; i <= 1200; ++i) {
        geluIn.push_back(static_cast<float>(i) / 100.0f);
    }
    geluIn.push_back(-30.0f);
    geluIn.push_back(30.0f);
    request["gelu"] = geluIn;

    struct AttentionCase {
        std::vector<std::size_t> lengths;
        std::size_t heads, headWidth;
        bool masked;
        std::vector<float> qkv;
        std::vector<std::uint8_t> mask;
        std::size_t tokens = 0;
    };
    std::vector<AttentionCase> attentionCases = {{{1}, 1, 4, false, {}, {}},
                                                 {{5, 1, 9}, 3, 8, false, {}, {}},
                                                 {{4, 6}, 2, 32, true, {}, {}},
                                                 {{3, 3}, 12, 7, true, {}, {}}};
    for (AttentionCase& c : attentionCases) {
        for (const std::size_t n : c.lengths) {
            c.tokens += n;
        }
        const std::size_t width = c.heads * c.headWidth;
        c.qkv = randomValues(c.tokens * 3 * width, random, 1.5f);
        c.mask.assign(c.tokens, 1);
        if (c.masked) {
            // Padding in the middle and at the end of the first sequence; in the last case the second
            // sequence all padding, whose queries then get zeros.
            c.mask[1] = 0;
            c.mask[c.lengths[0] - 1] = 0;
            if (c.heads == 12) {
                for (std::size_t t = c.lengths[0]; t < c.tokens; ++t) {
                    c.mask[t] = 0;
                }
            }
        }
        nlohmann::json entry = {{"qkv", c.qkv}, {"lengths", c.lengths}, {"heads", c.heads}, {"headWidth", c.headWidth}};
        if (c.masked) {
            entry["mask"] = c.mask;
        }
        request["attention"].push_back(entry);
    }

    const std::size_t poolRows = 6, poolWidth = 20;
    const std::vector<float> poolIn = randomValues(poolRows * poolWidth, random);
    const std::vector<std::uint8_t> poolMask = {1, 0, 1, 1, 0, 1};
    request["pool"].push_back({{"x", poolIn}, {"rows", poolRows}, {"width", poolWidth}});
    request["pool"].push_back({{"x", poolIn}, {"rows", poolRows}, {"width", poolWidth}, {"mask", poolMask}});

    std::string skipReason;
    const auto reference = test::runPythonReference("layers_reference.py", {}, request, skipReason);
    if (!skipReason.empty()) {
        GTEST_SKIP() << skipReason;
    }
    ASSERT_TRUE(reference.has_value());
    for (const VectorUnits units : {VectorUnits::automatic, VectorUnits::avx2, VectorUnits::portable}) {
        useVectorUnitsForTesting(units);
        const std::string path = units == VectorUnits::automatic ? "the processor's best path"
                                 : units == VectorUnits::avx2    ? "the AVX2 path"
                                                                 : "the portable path";
        SCOPED_TRACE(path);
        for (std::size_t i = 0; i < denseCases.size(); ++i) {
            const DenseCase& c = denseCases[i];
            const DenseLayer layer(c.weight.data(), c.bias.data(), c.inputs, c.outputs);
            std::vector<float> out(c.rows * c.outputs);
            layer.apply(c.in.data(), c.rows, out.data(), c.gelu ? Activation::gelu : Activation::none);
            expectClose(out, (*reference)["dense"][i], 1e-5, "dense case " + std::to_string(i));

            const DenseLayer half(c.weight.data(), c.bias.data(), c.inputs, c.outputs, Precision::half);
            std::vector<float> rounded(c.weight.size());
            for (std::size_t k = 0; k < rounded.size(); ++k) {
                rounded[k] = widenHalf(narrowToHalf(c.weight[k]));
            }
            const DenseLayer singleOfRounded(rounded.data(), c.bias.data(), c.inputs, c.outputs);
            std::vector<float> halfOut(c.rows * c.outputs);
            std::vector<float> roundedOut(c.rows * c.outputs);
            const Activation activation = c.gelu ? Activation::gelu : Activation::none;
            half.apply(c.in.data(), c.rows, halfOut.data(), activation);
            singleOfRounded.apply(c.in.data(), c.rows, roundedOut.data(), activation);
            expectClose(halfOut, nlohmann::json(roundedOut), 1e-6, "dense case " + std::to_string(i) + " in half precision");
            expectClose(halfOut, (*reference)["dense"][i], 1e-3,
                        "dense case " + std::to_string(i) + " in half precision against PyTorch");
            // Added to what the outputs hold, a residual connection: the same sums over the values there.
            if (!c.gelu) {
                const std::vector<float> held = randomValues(c.rows * c.outputs, random);
                nlohmann::json expected = nlohmann::json::array();
                nlohmann::json expectedHalf = nlohmann::json::array();
                for (std::size_t k = 0; k < held.size(); ++k) {
                    expected.push_back(held[k] + (*reference)["dense"][i][k].get<double>());
                    expectedHalf.push_back(held[k] + halfOut[k]);
                }
                std::vector<float> added = held;
                layer.applyAdding(c.in.data(), c.rows, added.data());
                expectClose(added, expected, 1e-5, "dense case " + std::to_string(i) + " added to its outputs");
                added = held;
                half.applyAdding(c.in.data(), c.rows, added.data());
                // The held value enters each sum at its start, so over long rows the roundings differ from
                // those of the sum added afterwards by some ulps: the single-precision check's tolerance.
                expectClose(added, expectedHalf, 1e-5,
                            "dense case " + std::to_string(i) + " in half precision added to its outputs");
            }
            EXPECT_EQ(half.precision(), Precision::half);
            // The packed weights are held once, as halves.
            EXPECT_LE(half.bytes(), layer.bytes() / 2 + layer.bytes() / 10) << "dense case " << i;
        }
        for (std::size_t i = 0; i < normCases.size(); ++i) {
            const NormCase& c = normCases[i];
            const auto w = static_cast<std::int64_t>(c.width);
            const LayerNorm norm(Tensor({w}, c.gain), Tensor({w}, c.bias), c.epsilon);
            std::vector<float> x = c.x;
            if (c.residual) {
                norm.applyWithResidual(x.data(), c.added.data(), c.rows);
            } else {
                norm.apply(x.data(), c.rows);
            }
            expectClose(x, (*reference)["norm"][i], 1e-5, "norm case " + std::to_string(i));
            // From other rows into these.
            std::vector<float> in = c.x;
            if (c.residual) {
                addInPlace(c.added.data(), in.data(), in.size());
            }
            std::vector<float> out(in.size());
            norm.apply(in.data(), out.data(), c.rows);
            expectClose(out, (*reference)["norm"][i], 1e-5, "norm case " + std::to_string(i) + " into other rows");
        }
        std::vector<float> gelu = geluIn;
        geluInPlace(gelu.data(), gelu.size());
        expectClose(gelu, (*reference)["gelu"], 1e-6, "gelu");
        for (std::size_t i = 0; i < attentionCases.size(); ++i) {
            const AttentionCase& c = attentionCases[i];
            const std::size_t width = c.heads * c.headWidth;
            std::vector<float> context(c.tokens * width);
            const AttentionInput input{c.qkv.data(), c.qkv.data() + width, c.qkv.data() + 2 * width, 3 * width,
                                       c.heads, c.headWidth};
            attend(input, c.lengths, context.data(), width, c.masked ? c.mask.data() : nullptr);
            expectClose(context, (*reference)["attention"][i], 1e-5, "attention case " + std::to_string(i));
        }
        for (const bool masked : {false, true}) {
            std::vector<float> out(poolWidth);
            meanPool(poolIn.data(), poolRows, poolWidth, out.data(), masked ? poolMask.data() : nullptr);
            expectClose(out, (*reference)["pool"][masked ? 1 : 0], 1e-6, masked ? "masked pool" : "pool");
        }
    }
    useVectorUnitsForTesting(VectorUnits::automatic);
}

// The whole encoder over a tiny model's own weights against transformers' BertModel, each sequence run on
// its own there and all of them stacked in one batch here.
TEST(InferenceLayers, theEncoderAgreesWithTransformersAndABatchWithItsTextsOneByOne) {
    const fs::path folder = testRunFolder() / "tiny-bert-reference";
    fs::remove_all(folder);
    test::TinyBert shape;
    shape.hidden = 24;
    shape.heads = 3;
    shape.layers = 3;
    shape.intermediate = 40;
    test::writeTinyBertFolder(folder, shape);
    const BertConfig config = BertConfig::read(folder / "config.json");
    const SafetensorsFile file = SafetensorsFile::open(folder / "model.safetensors");
    const BertEncoder encoder = BertEncoder::load(file, config, shape.vocabulary.size());
    const std::vector<std::vector<std::int32_t>> sequences = {
        {2, 3}, {2, 5, 6, 3}, {2, 7, 8, 9, 10, 12, 13, 14, 11, 3}, {2, 1, 3}, std::vector<std::int32_t>(16, 5)};
    const Tensor batch = encoder.encode(sequences);
    std::vector<float> stacked(batch.values().begin(), batch.values().end());
    // One at a time gives the same states.
    std::size_t row = 0;
    for (const auto& sequence : sequences) {
        const Tensor alone = encoder.encode(std::span(&sequence, 1));
        for (std::size_t i = 0; i < alone.size(); ++i) {
            ASSERT_NEAR(alone.values()[i], stacked[row * 24 + i], 1e-5);
        }
        row += sequence.size();
    }
    // A sequence past the position table, or an id past the vocabulary, is refused before anything is read.
    EXPECT_THROW(encoder.encode(std::vector<std::vector<std::int32_t>>{std::vector<std::int32_t>(17, 5)}),
                 std::out_of_range);
    EXPECT_THROW(encoder.encode(std::vector<std::vector<std::int32_t>>{{2, 15, 3}}), std::out_of_range);

    std::string skipReason;
    const auto reference = test::runPythonReference(
        "layers_reference.py", {}, {{"bert", {{"folder", folder.string()}, {"sequences", sequences}}}}, skipReason);
    if (!skipReason.empty()) {
        GTEST_SKIP() << skipReason;
    }
    ASSERT_TRUE(reference.has_value());
    expectClose(stacked, (*reference)["bert"], 1e-4, "the encoder's last states");

    // In half precision (the layers' weights and the word table), on every path.
    for (const VectorUnits units : {VectorUnits::automatic, VectorUnits::avx2, VectorUnits::portable}) {
        useVectorUnitsForTesting(units);
        const BertEncoder half = BertEncoder::load(file, config, shape.vocabulary.size(), Precision::half);
        EXPECT_LT(half.bytes(), encoder.bytes() * 3 / 4);
        const Tensor states = half.encode(sequences);
        expectClose(std::vector<float>(states.values().begin(), states.values().end()), (*reference)["bert"], 2e-3,
                    "the encoder's last states in half precision");
    }
    useVectorUnitsForTesting(VectorUnits::automatic);
}

} // namespace
} // namespace zav::inference
