/*
 * Writes two small weight files to a scratch folder and reads them back through
 * SafetensorsFile::view, which returns a span and may fill the tensor passed to it. The first file
 * holds F32 tensors and covers the read in place and the refusals; the second is framed by hand,
 * because test::safetensorsBytes writes F32 only. One `copy` serves the whole test, so the check
 * that it is still empty has to follow the first read directly.
 */
#include "TemporaryFolder.h"
#include "TinyBertModel.h"
#include "inference/ModelError.h"
#include "inference/Safetensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace zav::inference {
namespace {

// A weight read in place is the file's own bytes, with the checks of a copy: the shape, and every value a
// number; a tensor kept in half precision is widened into the copy.
TEST(SafetensorsView, singlePrecisionIsReadInPlaceAndEverythingElseIsCopiedWithTheSameChecks) {
    const testing::TemporaryFolder scratch("safetensors-view");
    const std::vector<float> weights{1.5f, -2.0f, 0.25f, 3.0f, 4.0f, -5.5f};
    // The helper lays tensors out by name: "broken" takes data bytes 0 to 8 and "weight" 8 to 32,
    // so the view must apply an offset that is not zero.
    std::string bytes = test::safetensorsBytes({{"weight", {{2, 3}, weights}},
                                               {"broken", {{2}, {1.0f, std::numeric_limits<float>::quiet_NaN()}}}});
    const auto file = scratch.path() / "model.safetensors";
    std::ofstream(file, std::ios::binary) << bytes;
    const SafetensorsFile opened = SafetensorsFile::open(file);

    Tensor copy;
    const std::span<const float> inPlace = opened.view("weight", {2, 3}, copy);
    EXPECT_TRUE(copy.empty()) << "copied, not read in place";
    EXPECT_EQ(std::vector<float>(inPlace.begin(), inPlace.end()), weights);
    // 3 × 2 holds six values just as 2 × 3 does, so comparing counts alone would not refuse it.
    EXPECT_THROW(opened.view("weight", {3, 2}, copy), ModelError);
    try {
        opened.view("broken", {2}, copy);
        ADD_FAILURE() << "a weight that is not a number was read";
    } catch (const ModelError& failure) {
        EXPECT_NE(failure.message().find("broken"), std::string::npos) << failure.message();
        EXPECT_NE(failure.message().find(file.string()), std::string::npos) << failure.message();
    }
    EXPECT_THROW(opened.view("absent", {2}, copy), ModelError);

    // Half precision: 1, −2 and 0.5 as binary16.
    std::string header = R"({"half":{"dtype":"F16","shape":[3],"data_offsets":[0,6]}})";
    // The 57 bytes of header gain 7 blanks and become 64; the outer remainder adds none to a
    // length that already fits.
    header.append((8 - header.size() % 8) % 8, ' ');
    std::string halfBytes;
    for (int k = 0; k < 8; ++k) {
        halfBytes.push_back(static_cast<char>((header.size() >> (8 * k)) & 0xFF));
    }
    // The length 6 is given because the bytes contain zeros, at which a plain C string would end.
    // Each value is stored low byte first: 00 3C is 0x3C00, which is 1.
    halfBytes += header + std::string("\x00\x3C\x00\xC0\x00\x38", 6);
    const auto halfFile = scratch.path() / "half.safetensors";
    std::ofstream(halfFile, std::ios::binary) << halfBytes;
    const SafetensorsFile halves = SafetensorsFile::open(halfFile);
    const std::span<const float> widened = halves.view("half", {3}, copy);
    EXPECT_EQ(std::vector<float>(widened.begin(), widened.end()), (std::vector<float>{1.0f, -2.0f, 0.5f}));
    EXPECT_EQ(widened.data(), copy.data());
}

} // namespace
} // namespace zav::inference
