#include "PythonReference.h"
#include "TinyBertModel.h"
#include "inference/Attention.h"
#include "inference/BertEncoder.h"
#include "inference/DenseLayer.h"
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

std::vector<float> randomValues(std::size_t count, std::mt19937& random, float spread = 1.0f, float centre = 0.0f) {
    std::normal_distribution<float> normal(centre, spread);
    std::vector<float> values(count);
    for (float& value : values) {
        value = normal(random);
    }
    return values;
}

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
// single rows, rows past a block of the kernel, outputs past a panel, inputs of odd width.
TEST(InferenceLayers, eachLayerKindAgreesWithPyTorch) {
    std::mt19937 random(11);
    nlohmann::json request;
    struct DenseCase {
        std::size_t rows, inputs, outputs;
        bool gelu;
    };
    const std::vector<DenseCase> denseCases = {{1, 7, 1, false},    {5, 64, 17, false},  {13, 384, 33, true},
                                               {100, 33, 100, false}, {8, 384, 1152, false}, {25, 96, 64, true}};
    std::vector<std::vector<float>> denseOut;
    for (const DenseCase& c : denseCases) {
        const auto in = randomValues(c.rows * c.inputs, random);
        const auto weight = randomValues(c.outputs * c.inputs, random, 0.1f);
        const auto bias = randomValues(c.outputs, random);
        request["dense"].push_back({{"in", in}, {"rows", c.rows}, {"inputs", c.inputs}, {"outputs", c.outputs},
                                    {"weight", weight}, {"bias", bias}, {"gelu", c.gelu}});
        const DenseLayer layer(weight.data(), bias.data(), c.inputs, c.outputs);
        std::vector<float> out(c.rows * c.outputs);
        layer.apply(in.data(), c.rows, out.data(), c.gelu ? Activation::gelu : Activation::none);
        denseOut.push_back(std::move(out));
    }

    struct NormCase {
        std::size_t rows, width;
        float epsilon;
        bool residual;
    };
    const std::vector<NormCase> normCases = {{1, 4, 1e-12f, false}, {7, 384, 1e-12f, true}, {3, 31, 1e-5f, false}};
    std::vector<std::vector<float>> normOut;
    for (const NormCase& c : normCases) {
        auto x = randomValues(c.rows * c.width, random, 3.0f, 2.0f);
        const auto residual = randomValues(c.rows * c.width, random);
        const auto gain = randomValues(c.width, random, 0.2f, 1.0f);
        const auto bias = randomValues(c.width, random, 0.2f);
        nlohmann::json entry = {{"x", x}, {"rows", c.rows}, {"width", c.width}, {"gain", gain}, {"bias", bias},
                                {"epsilon", c.epsilon}};
        if (c.residual) {
            entry["residual"] = residual;
        }
        request["norm"].push_back(entry);
        const auto w = static_cast<std::int64_t>(c.width);
        const LayerNorm norm(Tensor({w}, gain), Tensor({w}, bias), c.epsilon);
        if (c.residual) {
            norm.applyWithResidual(x.data(), residual.data(), c.rows);
        } else {
            norm.apply(x.data(), c.rows);
        }
        normOut.push_back(std::move(x));
    }

    // GELU over its whole useful range, the tails and zero included.
    std::vector<float> gelu;
    for (int i = -1200; i <= 1200; ++i) {
        gelu.push_back(static_cast<float>(i) / 100.0f);
    }
    gelu.push_back(-30.0f);
    gelu.push_back(30.0f);
    request["gelu"] = gelu;
    geluInPlace(gelu.data(), gelu.size());

    struct AttentionCase {
        std::vector<std::size_t> lengths;
        std::size_t heads, headWidth;
        bool masked;
    };
    const std::vector<AttentionCase> attentionCases = {
        {{1}, 1, 4, false}, {{5, 1, 9}, 3, 8, false}, {{4, 6}, 2, 32, true}, {{3, 3}, 12, 7, true}};
    std::vector<std::vector<float>> attentionOut;
    for (const AttentionCase& c : attentionCases) {
        std::size_t tokens = 0;
        for (const std::size_t n : c.lengths) {
            tokens += n;
        }
        const std::size_t width = c.heads * c.headWidth;
        const auto qkv = randomValues(tokens * 3 * width, random, 1.5f);
        std::vector<std::uint8_t> mask(tokens, 1);
        if (c.masked) {
            // Padding in the middle and at the end of the first sequence; the second sequence all padding in
            // its last case, whose queries then get zeros.
            mask[1] = 0;
            mask[c.lengths[0] - 1] = 0;
            if (c.lengths.size() > 1 && c.heads == 12) {
                for (std::size_t t = c.lengths[0]; t < tokens; ++t) {
                    mask[t] = 0;
                }
            }
        }
        nlohmann::json entry = {{"qkv", qkv}, {"lengths", c.lengths}, {"heads", c.heads}, {"headWidth", c.headWidth}};
        if (c.masked) {
            entry["mask"] = mask;
        }
        request["attention"].push_back(entry);
        std::vector<float> context(tokens * width);
        const AttentionInput input{qkv.data(), qkv.data() + width, qkv.data() + 2 * width, 3 * width, c.heads,
                                   c.headWidth};
        attend(input, c.lengths, context.data(), width, c.masked ? mask.data() : nullptr);
        attentionOut.push_back(std::move(context));
    }

    std::vector<std::vector<float>> poolOut;
    for (const bool masked : {false, true}) {
        const std::size_t rows = 6, width = 20;
        const auto x = randomValues(rows * width, random);
        const std::vector<std::uint8_t> mask = {1, 0, 1, 1, 0, 1};
        nlohmann::json entry = {{"x", x}, {"rows", rows}, {"width", width}};
        if (masked) {
            entry["mask"] = mask;
        }
        request["pool"].push_back(entry);
        std::vector<float> out(width);
        meanPool(x.data(), rows, width, out.data(), masked ? mask.data() : nullptr);
        poolOut.push_back(std::move(out));
    }

    std::string skipReason;
    const auto reference = test::runPythonReference("layers_reference.py", {}, request, skipReason);
    if (!skipReason.empty()) {
        GTEST_SKIP() << skipReason;
    }
    ASSERT_TRUE(reference.has_value());
    for (std::size_t i = 0; i < denseOut.size(); ++i) {
        expectClose(denseOut[i], (*reference)["dense"][i], 1e-5, "dense case " + std::to_string(i));
    }
    for (std::size_t i = 0; i < normOut.size(); ++i) {
        expectClose(normOut[i], (*reference)["norm"][i], 1e-5, "norm case " + std::to_string(i));
    }
    expectClose(gelu, (*reference)["gelu"], 1e-6, "gelu");
    for (std::size_t i = 0; i < attentionOut.size(); ++i) {
        expectClose(attentionOut[i], (*reference)["attention"][i], 1e-5, "attention case " + std::to_string(i));
    }
    for (std::size_t i = 0; i < poolOut.size(); ++i) {
        expectClose(poolOut[i], (*reference)["pool"][i], 1e-6, "pool case " + std::to_string(i));
    }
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
}

} // namespace
} // namespace zav::inference
