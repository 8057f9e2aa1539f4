/*
 * Writes small model folders to disk, loads them with CompiledModel and compares the predictions
 * with values worked out by hand. A folder holds model.json, which lists inputs, outputs and
 * layers, and the raw float files that the layers name, so all of these must be written before
 * load. Layers hand values to one another by name: each reads a model input or the output of an
 * earlier layer. Damaged folders must make load throw Failure, and inputs that do not fit must
 * make predict throw it.
 */
#include "platform/CompiledModel.h"

#include "platform/Failure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Writes the values one after another without a header, so the file size is four bytes times their
// number. An existing file is replaced, which lets a test change one weight file and load again.
void writeFloats(const fs::path& file, const std::vector<float>& values) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    for (const float value : values) {
        const auto word = std::bit_cast<std::uint32_t>(value);
        // The lowest byte goes first, whatever the byte order of the machine: 1.0f is 0x3F800000
        // and becomes 00 00 80 3F.
        for (int b = 0; b < 4; ++b) {
            stream.put(static_cast<char>((word >> (8 * b)) & 0xFF));
        }
    }
}

json port(const std::string& name, std::vector<std::int64_t> shape, const std::string& type = "float32") {
    return {{"name", name}, {"shape", shape}, {"type", type}};
}

json description(json inputs, json outputs, json layers) {
    return {{"format", "zav-compiled-model"},
            {"version", 1},
            {"inputs", std::move(inputs)},
            {"outputs", std::move(outputs)},
            {"layers", std::move(layers)}};
}

// y = normalise(W x + b) with W = [[1, 0, 0, 1], [0, 2, 0, 0], [0, 0, 0, 0]] and b = [0, 0, 3].
json denseModel() {
    // The dense layer writes "h" and the normalising layer reads it. The weights appear here only
    // as file names; writeDenseModel supplies their contents. The damage cases below reach the
    // dense layer as layers[0], so the order matters to them.
    return description(json::array({port("x", {1, 4})}), json::array({port("y", {1, 3})}),
                       json::array({{{"kind", "dense"},
                                     {"input", "x"},
                                     {"output", "h"},
                                     {"inputSize", 4},
                                     {"outputSize", 3},
                                     {"weights", "w.f32"},
                                     {"bias", "b.f32"}},
                                    {{"kind", "l2Normalize"}, {"input", "h"}, {"output", "y"}}}));
}

// The element type of the vector decides whether the array holds floats or integers. Shape and
// values are not compared here, which lets a test build an array whose shape and values disagree.
MultiArray floats(std::vector<std::int64_t> shape, std::vector<float> values) {
    return MultiArray{std::move(shape), std::move(values)};
}

MultiArray integers(std::vector<std::int64_t> shape, std::vector<std::int32_t> values) {
    return MultiArray{std::move(shape), std::move(values)};
}

// Returns a reference into the given features. With a temporary from predict, the caller must copy
// the vector or finish using it within the same expression. A missing name or an integer array
// throws.
const std::vector<float>& floatsOf(const ModelFeatures& features, const std::string& name) {
    return std::get<std::vector<float>>(features.at(name).values);
}

// Gives each test an empty model folder of its own and removes it afterwards, also when an
// assertion has failed.
class CompiledModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test's name keep test processes that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("compiled-model-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                 "tiny.mlmodelc";
        // Clears what an interrupted run with the same pid and test may have left. The parent is
        // removed, not just the model folder inside it.
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder.parent_path()); }

    // The stream is a temporary and closes at the end of the statement, so a load that follows
    // sees the whole file.
    void writeModel(const json& model) { std::ofstream(folder / "model.json") << model.dump(); }

    void writeDenseModel() {
        writeModel(denseModel());
        // Twelve weights, row by row: four for each of the three outputs. The second row, 0 2 0 0,
        // doubles the second input.
        writeFloats(folder / "w.f32", {1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0});
        writeFloats(folder / "b.f32", {0, 0, 3});
    }

    fs::path folder;
};

TEST_F(CompiledModelTest, DenseModelPredictsTheNormalisedProduct) {
    writeDenseModel();
    const CompiledModel model = CompiledModel::load(folder);
    EXPECT_EQ(model.inputShapes(), (std::map<std::string, std::vector<std::int64_t>>{{"x", {1, 4}}}));
    EXPECT_EQ(model.outputShapes(), (std::map<std::string, std::vector<std::int64_t>>{{"y", {1, 3}}}));

    // W x + b = [1 + 3, 2 × 3, 3] = [4, 6, 3], of length √61.
    const ModelFeatures outputs = model.predict({{"x", floats({1, 4}, {1, 3, 5, 3})}});
    EXPECT_EQ(outputs.at("y").shape, (std::vector<std::int64_t>{1, 3}));
    const auto& y = floatsOf(outputs, "y");
    ASSERT_EQ(y.size(), 3u);
    const double length = std::sqrt(61.0);
    EXPECT_NEAR(y[0], 4 / length, 1e-6);
    EXPECT_NEAR(y[1], 6 / length, 1e-6);
    EXPECT_NEAR(y[2], 3 / length, 1e-6);

    // A zero vector stays zero instead of being divided by its zero length.
    writeFloats(folder / "b.f32", {0, 0, 0});
    // A new load is needed to pick up the changed bias file; with the old bias of 3 the third
    // output could not be zero.
    const CompiledModel unbiased = CompiledModel::load(folder);
    // Only the third input is set, and the third column of W is all zero, so W x is (0, 0, 0).
    EXPECT_EQ(floatsOf(unbiased.predict({{"x", floats({1, 4}, {0, 0, 7, 0})}}), "y"),
              (std::vector<float>{0, 0, 0}));
}

TEST_F(CompiledModelTest, TokenMeanEmbeddingAveragesTheMaskedRowsAndRefusesBadIDs) {
    // Four tokens of width two, then a scale and shift.
    writeModel(description(json::array({port("ids", {1, 5}, "int32"), port("mask", {1, 5}, "int32")}),
                           json::array({port("out", {2})}),
                           json::array({{{"kind", "tokenMeanEmbedding"},
                                         {"ids", "ids"},
                                         {"mask", "mask"},
                                         {"output", "mean"},
                                         {"tokens", 4},
                                         {"width", 2},
                                         {"table", "table.f32"}},
                                        {{"kind", "scaleShift"},
                                         {"input", "mean"},
                                         {"output", "out"},
                                         {"size", 2},
                                         {"offsets", "offsets.f32"},
                                         {"scales", "scales.f32"}}})));
    // Row by row, two values per token: token 1 is (1, 10), token 2 is (2, 20) and token 3 is (6,
    // 60).
    writeFloats(folder / "table.f32", {0, 0, 1, 10, 2, 20, 6, 60});
    // The offset is subtracted before scaling: a mean of (3, 30) gives (3 - 1) × 2 = 4 and (30 -
    // 0) × 0.5 = 15. Scaling first would give 5 for the first value. For the same reason a zero
    // mean comes out as (-2, 0).
    writeFloats(folder / "offsets.f32", {1, 0});
    writeFloats(folder / "scales.f32", {2, 0.5f});
    const CompiledModel model = CompiledModel::load(folder);

    // Rows 1, 2 and 3 are kept ((1 + 2 + 6) ÷ 3 = 3, (10 + 20 + 60) ÷ 3 = 30); the masked row 3 is not.
    const auto predict = [&](std::vector<std::int32_t> ids, std::vector<std::int32_t> mask) {
        // The lambda returns a copy, because the features that predict returned are gone once this
        // statement ends.
        return floatsOf(model.predict({{"ids", integers({1, 5}, std::move(ids))},
                                       {"mask", integers({1, 5}, std::move(mask))}}),
                        "out");
    };
    EXPECT_EQ(predict({1, 2, 3, 3, 0}, {1, 1, 1, 0, 0}), (std::vector<float>{(3 - 1) * 2, 30 * 0.5f}));
    // An all-zero mask gives the zero mean.
    EXPECT_EQ(predict({1, 2, 3, 3, 0}, {0, 0, 0, 0, 0}), (std::vector<float>{-2, 0}));
    // The table has four rows, so 3 is the last valid ID; 4 is the first one past the end. A
    // negative ID or a negative mask value is refused as well.
    EXPECT_THROW(predict({1, 4, 0, 0, 0}, {1, 1, 0, 0, 0}), Failure);
    EXPECT_THROW(predict({1, -1, 0, 0, 0}, {1, 1, 0, 0, 0}), Failure);
    EXPECT_THROW(predict({1, 1, 0, 0, 0}, {1, -1, 0, 0, 0}), Failure);
}

TEST_F(CompiledModelTest, MelStatisticsOfSmallSpectrograms) {
    // The number of frames is part of the model's input shape, so each case writes and loads a
    // model of its own. The last one written stays in the folder.
    const auto model = [&](std::int64_t frames) {
        writeModel(description(json::array({port("features", {frames, 2})}),
                               json::array({port("stats", {14})}),
                               json::array({{{"kind", "melStatistics"},
                                             {"input", "features"},
                                             {"output", "stats"},
                                             {"frames", frames},
                                             {"bands", 2},
                                             {"rangeDecibels", 80},
                                             {"activeDecibels", 20},
                                             {"occupiedDecibels", 20}}})));
        return CompiledModel::load(folder);
    };
    struct Case {
        const char* description;
        std::vector<float> frames; // frame after frame, two bands each
        std::vector<double> expected;
    };
    // In "fading" the first band goes 0, 0, -30 with mean -10, so its variance is (100 + 100 +
    // 400) ÷ 3 = 200. The second band lies 10 or 0 lower but deviates equally. The quiet last
    // frame therefore does count here.
    const double spread = std::sqrt(200.0);
    // Levels turn into power before the centroid is taken: 0 dB is 1 and -10 dB is 0.1, so the
    // upper band holds 0.1 / 1.1, about 0.09, of the energy.
    const double centroid = 0.1 / 1.1;
    // The same share for a band 40 dB below the other, whose power is 1e-4. When the loud band
    // changes sides, the centroid moves between low and 1 - low, a step of 1 - 2 × low.
    const double low = 1e-4 / (1 + 1e-4);
    // The values come partly in pairs, one per band. In "fading" the fifth and sixth are the mean
    // step between neighbouring frames, (0 + 30) ÷ 2 = 15, and the ninth is the share of active
    // frames, 2 of 3.
    const std::vector<Case> cases = {
        // A sound that fades out in its last frame: the quiet frame is inactive.
        {"fading",
         {0, -10, 0, -10, -30, -40},
         {0, -10, spread, spread, 15, 15, -10, 0, 2.0 / 3, 1, centroid, 0, 0, 15}},
        // Energy that jumps between the bands: the centroid rises twice and falls once.
        {"alternating",
         {0, -40, -40, 0, 0, -40, -40, 0},
         {0, 0, 20, 20, 40, 40, -20, 1 - 2 * low, 1, 1, 0.5, 0.5 - low, 0, 40}},
        // Values below the range are raised to the floor first.
        {"clamped",
         {0, -200, 0, -200, 0, -200},
         {0, -80, 0, 0, 0, 0, 0, 0, 1, 0.5, 1e-8 / (1 + 1e-8), 0, 0, 0}},
    };
    for (const auto& [name, values, expected] : cases) {
        // Two values make one frame, so the six values of "fading" are three frames and the eight
        // of "alternating" are four.
        const auto frames = static_cast<std::int64_t>(values.size() / 2);
        const auto stats =
            floatsOf(model(frames).predict({{"features", floats({frames, 2}, values)}}), "stats");
        // Asserted before the loop, which would otherwise read past the end of a shorter result.
        ASSERT_EQ(stats.size(), expected.size()) << name;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(stats[i], expected[i], 1e-3) << name << ", value " << i;
        }
    }
}

TEST_F(CompiledModelTest, TimbreStatisticsLookOnlyAtTheSoundingFrames) {
    constexpr std::int64_t bands = 8;
    constexpr std::int64_t coefficients = 3;
    // 8 + 3 × 3 + 10 = 27 values, which is also the output size that the description declares.
    constexpr std::size_t count = bands + 3 * coefficients + 10;
    const auto model = [&](std::int64_t frames) {
        writeModel(description(json::array({port("features", {frames, bands})}),
                               json::array({port("stats", {static_cast<std::int64_t>(count)})}),
                               json::array({{{"kind", "timbreStatistics"},
                                             {"input", "features"},
                                             {"output", "stats"},
                                             {"frames", frames},
                                             {"bands", bands},
                                             {"coefficients", coefficients},
                                             {"rangeDecibels", 80},
                                             {"activeDecibels", 40}}})));
        return CompiledModel::load(folder);
    };
    // A sound whose frames alternate between two spectra, then the same sound followed by as many
    // frames of silence (as a short sound repeated into a window ends).
    std::vector<float> sound;
    for (int frame = 0; frame < 20; ++frame) {
        for (int band = 0; band < bands; ++band) {
            // Even frames fall from 0 to -21 across the bands and odd frames rise from -20 to -6.
            // Each frame has a band within 40 dB of the loudest value, so all twenty count as
            // sounding.
            sound.push_back(static_cast<float>(frame % 2 == 0 ? -3.0 * band : -20 + 2.0 * band));
        }
    }
    std::vector<float> padded = sound;
    // Doubles the length from 160 to 320 values. The twenty added frames are at -200, far below
    // both the range and the activity limit.
    padded.resize(sound.size() * 2, -200.0f);
    const auto alone = floatsOf(model(20).predict({{"features", floats({20, bands}, sound)}}), "stats");
    const auto withSilence = floatsOf(model(40).predict({{"features", floats({40, bands}, padded)}}), "stats");
    ASSERT_EQ(alone.size(), count);
    ASSERT_EQ(withSilence.size(), count);
    // Index 8 + 9 + 1 = 18 holds the share of sounding frames. It is the one value that silence
    // may change, from 20 of 20 frames to 20 of 40.
    const std::size_t activity = bands + 3 * coefficients + 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == activity) {
            EXPECT_NEAR(alone[i], 1.0, 1e-6);
            EXPECT_NEAR(withSilence[i], 0.5, 1e-6) << "half the frames sound";
        } else {
            // Statistics that took in the silent frames would be pulled towards the floor and
            // differ between the two runs.
            EXPECT_NEAR(alone[i], withSilence[i], 1e-4) << "value " << i;
        }
    }
    // The spectra alternate, so the cepstrum moves between every pair of frames; a flat, steady
    // spectrum has no cepstrum, no motion and a flatness of 0.
    EXPECT_GT(alone[bands + 2 * coefficients], 1.0f);
    const auto flat = floatsOf(model(20).predict({{"features", floats({20, bands}, std::vector<float>(20 * bands, -6.0f))}}), "stats");
    // Indexes 8 to 16: three groups of three coefficients, which all have to vanish when the bands
    // are equal and no frame differs from the next.
    for (std::size_t i = bands; i < bands + 3 * coefficients; ++i) {
        EXPECT_NEAR(flat[i], 0.0, 1e-4) << "value " << i;
    }
    EXPECT_NEAR(flat[bands + 3 * coefficients + 4], 0.0, 1e-4);
}

TEST_F(CompiledModelTest, WordProfilesKnowWordsOfSeveralTokens) {
    // Tokens: 0 and 2 special, 4 "hum" (a word of its own), 5 "Ġex" and 6 "plode" (one known word of two
    // tokens), 7 "Ġzz" (unknown). Rows: hum (1, 0), ex (0, 5), plode (0, 7), zz (0, 0).
    writeFloats(folder / "table.f32", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 7, 0, 0});
    // One value per token: 1 where a word begins (tokens 4, 5 and 7), 0 for "plode", which
    // continues one, and 2 for tokens that belong to no word.
    writeFloats(folder / "starts.f32", {2, 2, 2, 2, 1, 1, 0, 1});
    // The word 5, 6 stands for twice the row of token 4.
    std::vector<float> wordIds(12, -1.0f);
    // The single word has twelve places for token IDs. It uses two, and the rest stay at -1 to
    // mark them as unused.
    wordIds[0] = 5, wordIds[1] = 6;
    writeFloats(folder / "word-ids.f32", wordIds);
    // Three pairs of token and factor for the word; -1 marks an unused pair. The pair 4, 2 gives
    // twice the row of "hum", (2, 0). "hum explode zz" therefore sums to (1, 0) + (2, 0) + (0, 0)
    // = (3, 0), a sum and not a mean.
    writeFloats(folder / "word-links.f32", {4, 2, -1, 0, -1, 0});
    writeModel(description(json::array({port("ids", {6}, "int32"), port("mask", {6}, "int32")}),
                           json::array({port("profile", {2})}),
                           json::array({{{"kind", "wordProfiles"},
                                         {"ids", "ids"},
                                         {"mask", "mask"},
                                         {"output", "profile"},
                                         {"tokens", 8},
                                         {"width", 2},
                                         {"table", "table.f32"},
                                         {"starts", "starts.f32"},
                                         {"words", 1},
                                         {"wordIds", "word-ids.f32"},
                                         {"wordLinks", "word-links.f32"}}})));
    // IDs and links are stored as floats like all the other tables, so the loader has to turn them
    // back into whole numbers.
    const CompiledModel model = CompiledModel::load(folder);
    const auto profile = [&](std::vector<std::int32_t> ids, std::vector<std::int32_t> mask) {
        return floatsOf(model.predict({{"ids", MultiArray{{6}, std::move(ids)}}, {"mask", MultiArray{{6}, std::move(mask)}}}),
                        "profile");
    };
    // "hum explode zz": the known word counts as its link, not as its tokens' rows.
    EXPECT_EQ(profile({0, 4, 5, 6, 7, 2}, {1, 1, 1, 1, 1, 1}), (std::vector<float>{3, 0}));
    // "ex" alone, or "plode" glued to "hum", are no known word: their tokens' rows count.
    EXPECT_EQ(profile({0, 5, 2, 1, 1, 1}, {1, 1, 1, 0, 0, 0}), (std::vector<float>{0, 5}));
    // "plode" does not begin a word, so it joins "hum" into the word 4, 6, which is not in the
    // list. Its rows add up to (1, 0) + (0, 7) = (1, 7).
    EXPECT_EQ(profile({0, 4, 6, 2, 1, 1}, {1, 1, 1, 1, 0, 0}), (std::vector<float>{1, 7}));
    // Masked tokens are not read.
    EXPECT_EQ(profile({0, 4, 5, 6, 2, 1}, {1, 1, 0, 0, 1, 0}), (std::vector<float>{1, 0}));
}

TEST_F(CompiledModelTest, WrongInputsAreRefusedAtPredict) {
    writeDenseModel();
    const CompiledModel model = CompiledModel::load(folder);
    struct Case {
        const char* description;
        ModelFeatures inputs;
    };
    // Each entry breaks one rule of the input x, which takes floats of shape 1 × 4. The shape {4}
    // holds the right number of values and must still be refused: the dimensions are compared, not
    // just their product.
    const std::vector<Case> cases = {
        {"no input", {}},
        {"another name", {{"z", floats({1, 4}, {1, 2, 3, 4})}}},
        {"wrong shape", {{"x", floats({1, 5}, {1, 2, 3, 4, 5})}}},
        {"same count, other shape", {{"x", floats({4}, {1, 2, 3, 4})}}},
        {"shape and values disagree", {{"x", floats({1, 4}, {1, 2, 3})}}},
        {"integers for floats", {{"x", integers({1, 4}, {1, 2, 3, 4})}}},
    };
    for (const auto& [name, inputs] : cases) {
        // One loaded model serves all the cases, so a refused call is followed directly by the
        // next on the same object.
        EXPECT_THROW(model.predict(inputs), Failure) << name;
    }
}

TEST_F(CompiledModelTest, DamagedFoldersAreRefusedWithAFailure) {
    struct Case {
        const char* description;
        std::function<void(const fs::path&)> damage;
    };
    // Turns a change to the description into a damage step that works on files. Each step starts
    // from a fresh denseModel, so changes do not add up, and it holds the change by value because
    // edit has returned by the time the step runs.
    const auto edit = [](std::function<void(json&)> change) {
        return [change](const fs::path& folder) {
            json model = denseModel();
            change(model);
            std::ofstream(folder / "model.json") << model.dump();
        };
    };
    // Each entry does one thing to a folder that was valid just before. Among the edits, the layer
    // that reads "h" asks for its own output, and an inputSize of 5 contradicts the four values of
    // x.
    const std::vector<Case> cases = {
        {"no folder", [](const fs::path& folder) { fs::remove_all(folder); }},
        {"no description", [](const fs::path& folder) { fs::remove(folder / "model.json"); }},
        {"description is not JSON",
         [](const fs::path& folder) { std::ofstream(folder / "model.json") << "{\"format"; }},
        {"description is a list",
         [](const fs::path& folder) { std::ofstream(folder / "model.json") << "[]"; }},
        {"another format", edit([](json& m) { m["format"] = "onnx"; })},
        {"another version", edit([](json& m) { m["version"] = 2; })},
        {"version as text", edit([](json& m) { m["version"] = "1"; })},
        {"unknown layer kind", edit([](json& m) { m["layers"][0]["kind"] = "convolution"; })},
        {"value used before it is made", edit([](json& m) { m["layers"][0]["input"] = "h"; })},
        {"layer size disagrees with its input", edit([](json& m) { m["layers"][0]["inputSize"] = 5; })},
        {"output never made", edit([](json& m) { m["outputs"][0]["name"] = "z"; })},
        {"output of another size", edit([](json& m) {
             // The last layer makes three values, so a declared output of 1 × 4 cannot be filled.
             m["outputs"][0]["shape"] = json::array({1, 4});
         })},
        {"unknown element type", edit([](json& m) { m["inputs"][0]["type"] = "float16"; })},
        {"negative dimension", edit([](json& m) {
             // The product of -1 and -4 is 4, exactly what the dense layer expects, so a check of
             // the element count alone would let this pass.
             m["inputs"][0]["shape"] = json::array({-1, -4});
         })},
        {"absurd dimension", edit([](json& m) {
             // 2^20 × 2^20 is 2^40 elements. In 32-bit arithmetic that product wraps to 0, and
             // allocating it would fail or exhaust memory, so the size has to be refused before it
             // is used.
             m["inputs"][0]["shape"] = json::array({1 << 20, 1 << 20});
         })},
        {"weight file outside the folder", edit([](json& m) { m["layers"][0]["weights"] = "../w.f32"; })},
        {"missing weight file", [](const fs::path& folder) { fs::remove(folder / "w.f32"); }},
        {"truncated weights",
         [](const fs::path& folder) {
             // Removes one whole value: 44 bytes remain of 48, still a multiple of four. Only a
             // comparison with the layer's sizes notices this.
             fs::resize_file(folder / "w.f32", fs::file_size(folder / "w.f32") - 4);
         }},
        {"weights with a torn last value",
         [](const fs::path& folder) {
             // 47 bytes remain, so the last float has three of its four bytes.
             fs::resize_file(folder / "w.f32", fs::file_size(folder / "w.f32") - 1);
         }},
        {"extra weights",
         [](const fs::path& folder) {
             // Four bias values where outputSize is 3: a file that is too long is refused just
             // like one that is too short.
             writeFloats(folder / "b.f32", {0, 0, 3, 4});
         }},
        {"weight not a number",
         [](const fs::path& folder) {
             // The size is right here, so the values themselves must be checked. One NaN would
             // otherwise spread into the predictions without any error.
             writeFloats(folder / "b.f32", {0, std::numeric_limits<float>::quiet_NaN(), 3});
         }},
        {"infinite weight",
         [](const fs::path& folder) {
             writeFloats(folder / "w.f32",
                         {1, 0, 0, 1, 0, std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 0});
         }},
    };
    for (const auto& [name, damage] : cases) {
        // The first case deletes the folder, so it is made again each time. Writing all three
        // files then undoes whatever the previous case had changed.
        fs::create_directories(folder);
        writeDenseModel();
        // Shows that the folder was valid before the damage, so the refusal that follows can only
        // come from the damage.
        ASSERT_NO_THROW(CompiledModel::load(folder)) << "the undamaged model loads";
        damage(folder);
        EXPECT_THROW(CompiledModel::load(folder), Failure) << name;
    }
}

TEST_F(CompiledModelTest, RandomlyDamagedDescriptionsNeverCrash) {
    writeDenseModel();
    const std::string original = denseModel().dump();
    // A fixed seed, and a generator whose sequence the standard defines, give the same damage in
    // every run, so a failure can be repeated.
    std::mt19937 generator(20'251'213);
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string damaged = original;
        // One to four edits per round: a few small ones leave most of the text intact, so damage
        // also reaches the checks behind the JSON parser.
        const int edits = 1 + static_cast<int>(generator() % 4);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a size above zero, and the position is then always inside the
            // text, as erase requires.
            const std::size_t at = generator() % damaged.size();
            switch (generator() % 3) {
            case 0:
                damaged[at] = static_cast<char>(generator() % 128);
                break;
            case 1:
                // Removes one to eight characters; erase stops at the end of the text when fewer
                // are left.
                damaged.erase(at, 1 + generator() % 8);
                break;
            default:
                // The list has exactly 20 characters, those that JSON structure and numbers are
                // made of, so many insertions still parse or nearly do.
                damaged.insert(at, 1, "0123456789[]{},:\"-.e"[generator() % 20]);
                break;
            }
            if (damaged.empty()) {
                // Erasing may remove everything. One character is put back because the next edit
                // would otherwise take a remainder by zero.
                damaged = "{";
            }
        }
        std::ofstream(folder / "model.json", std::ios::trunc) << damaged;
        // Both a successful load and a Failure are fine. An exception of another type is not
        // caught here and fails the test.
        try {
            const CompiledModel model = CompiledModel::load(folder);
            ++loaded;
        } catch (const Failure&) {
        }
    }
    // Most damage is caught; the few harmless edits (a digit of a weight-free value) still load.
    EXPECT_LT(loaded, 400);
}

TEST_F(CompiledModelTest, OneModelPredictsOnSeveralThreadsAtOnce) {
    writeDenseModel();
    const CompiledModel model = CompiledModel::load(folder);
    // The copy outlives the temporary features and serves as the reference that all threads read.
    const auto expected = floatsOf(model.predict({{"x", floats({1, 4}, {1, 3, 5, 3})}}), "y");
    std::vector<std::thread> threads;
    // One counter per thread, so the threads write to separate elements and need no lock. The
    // vector must not grow while they run.
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before the test
        // returns.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Compared exactly, without a tolerance: the same model and input must give the
                // same bits, and a buffer shared between calls could show up as a difference. In
                // all, 4 × 500 = 2000 predictions are made on one object.
                if (floatsOf(model.predict({{"x", floats({1, 4}, {1, 3, 5, 3})}}), "y") != expected) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
} // namespace zav
