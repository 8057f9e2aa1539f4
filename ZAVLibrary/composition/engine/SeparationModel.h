#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

// The interface of a voice separation model, and the sizes of everything it sees. The separator feeds a
// model one segment of a stereo signal at the model rate, as samples ("mix") and as a spectrogram
// ("mag"), and reads the voice back as a spectrogram ("spec") plus a time-domain part ("wave").
namespace zav {

namespace separation {

inline constexpr int kModelRate = 44'100;
inline constexpr int kSignalRate = 48'000;
// L: samples of one segment (7.8 s at the model rate).
inline constexpr std::size_t kSegmentLength = 343'980;
// H: start-to-start distance of segments, three quarters of L.
inline constexpr std::size_t kHop = 257'985;
// Segments are joined under triangles 1, 2, …, 171,990, 171,990, …, 2, 1.
inline constexpr std::size_t kTriangleHalfWidth = 171'990;
inline constexpr std::size_t kFFTSize = 4'096;
inline constexpr std::size_t kSpectrogramHop = 1'024;
// Bins 0 … 2,047 of each frame are kept; the Nyquist bin is dropped.
inline constexpr std::size_t kBins = 2'048;
inline constexpr std::size_t kFrames = 336;
// 1/√4,096.
inline constexpr double kSpectrogramScale = 1.0 / 64.0;

// The planes a model's outputs are read from: "spec" 12 + 2c (real) and 13 + 2c (imaginary), "wave"
// 6 + c, for channel c = 0 (left) and 1 (right).
inline constexpr std::size_t kSpecFirstPlane = 12;
inline constexpr std::size_t kWaveFirstPlane = 6;

} // namespace separation

// A multi-dimensional array of 32-bit or 64-bit floats. Element (i₀, i₁, …) lies at Σ iₖ × strides[k]
// in `values`; strides may be anything (zero, negative, not packed), so readers go through them.
struct SeparationArray {
    std::vector<std::size_t> shape;
    std::vector<std::ptrdiff_t> strides;
    std::variant<std::vector<float>, std::vector<double>> values;

    // Row-major strides for `shape`.
    static std::vector<std::ptrdiff_t> packedStrides(std::span<const std::size_t> shape);
    // A packed array of zeros.
    static SeparationArray zeros(std::vector<std::size_t> shape);

    std::span<float> floats() { return std::get<std::vector<float>>(values); }
    std::span<const float> floats() const { return std::get<std::vector<float>>(values); }
};

// A model's feature: a multi-array, or a plain number or text (which a separator cannot use).
using SeparationFeature = std::variant<SeparationArray, double, std::string>;
using SeparationFeatures = std::map<std::string, SeparationFeature, std::less<>>;

// Copies the block [0, plane, r, c, 0, …] for r < rows and c < cols into `out` (rows × cols values, row
// after row), reading through the array's strides and converting to float. With rank 3 the block is
// [0, plane, r] and cols must be 1. False, with `out` untouched, when the array has fewer than `rank`
// dimensions, is smaller than the block, or has strides that reach outside its values.
bool readSeparationBlock(const SeparationArray& array, std::size_t rank, std::size_t plane, std::size_t rows,
                         std::size_t cols, std::span<float> out);

// One loaded separation model.
//
// predict: inputs "mix" (32-bit floats, 1 × 2 × L: plane 0 left, plane 1 right) and "mag" (32-bit floats,
// 1 × 4 × bins × frames: left real, left imaginary, right real, right imaginary), both packed. Answers
// its outputs by name; the separator needs "spec" (at least 4 dimensions, planes 12 … 15 of bins ×
// frames) and "wave" (at least 3 dimensions, planes 6 and 7 of L samples), other outputs and planes are
// ignored. An error is thrown and ends the separation as it stands. Called on the separating thread, one
// segment at a time; a model is used by one separation only.
class SeparationModel {
public:
    virtual ~SeparationModel() = default;
    virtual SeparationFeatures predict(const SeparationFeatures& inputs) = 0;
};

// Loads a fresh model for one separation; its errors are thrown unchanged. An empty loader means that
// there is no model to load.
using SeparationModelLoader = std::function<std::unique_ptr<SeparationModel>()>;

} // namespace zav
