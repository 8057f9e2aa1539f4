#pragma once

// Stand-in separation models for the tests: they give back what they were fed, in the output planes and
// layouts a real model may use, or answer wrongly on purpose.

#include "composition/engine/SeparationModel.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zav::fake_separation {

using namespace separation;

inline const SeparationArray& inputArray(const SeparationFeatures& inputs, const char* name) {
    return std::get<SeparationArray>(inputs.at(name));
}

// Zeros of any shape from a single stored value: every stride 0.
inline SeparationArray broadcastZeros(std::vector<std::size_t> shape) {
    SeparationArray array;
    array.strides.assign(shape.size(), 0);
    array.shape = std::move(shape);
    array.values = std::vector<float>{0.0f};
    return array;
}

// What every fake remembers of its calls.
struct Calls {
    int predictions = 0;
    // The "mix" planes of the last call, left and right.
    std::vector<float> lastLeft;
    std::vector<float> lastRight;
};

class FakeModel : public SeparationModel {
public:
    explicit FakeModel(std::shared_ptr<Calls> calls)
        : calls_(std::move(calls)) {}

    SeparationFeatures predict(const SeparationFeatures& inputs) override {
        ++calls_->predictions;
        const std::span<const float> mix = inputArray(inputs, "mix").floats();
        calls_->lastLeft.assign(mix.begin(), mix.begin() + kSegmentLength);
        calls_->lastRight.assign(mix.begin() + kSegmentLength, mix.end());
        return answer(inputs);
    }

protected:
    virtual SeparationFeatures answer(const SeparationFeatures& inputs) = 0;

private:
    std::shared_ptr<Calls> calls_;
};

// The voice is the whole input, handed back as the time-domain part; the spectrogram part is silent.
class WaveEchoModel : public FakeModel {
public:
    using FakeModel::FakeModel;

protected:
    SeparationFeatures answer(const SeparationFeatures& inputs) override {
        const std::span<const float> mix = inputArray(inputs, "mix").floats();
        SeparationArray wave = SeparationArray::zeros({1, 8, kSegmentLength});
        std::copy(mix.begin(), mix.end(), wave.floats().begin() + kWaveFirstPlane * kSegmentLength);
        SeparationFeatures outputs;
        outputs.emplace("spec", broadcastZeros({1, 16, kBins, kFrames}));
        outputs.emplace("wave", std::move(wave));
        return outputs;
    }
};

// How SpectrumEchoModel lays out its "spec" output.
enum class SpecLayout { packedFloat, frameMajorDouble };

// The voice is the whole input, handed back as the spectrogram part ("mag" planes 0 … 3 as "spec" planes
// 12 … 15); the time-domain part is silent.
class SpectrumEchoModel : public FakeModel {
public:
    SpectrumEchoModel(std::shared_ptr<Calls> calls, SpecLayout layout)
        : FakeModel(std::move(calls))
        , layout_(layout) {}

protected:
    SeparationFeatures answer(const SeparationFeatures& inputs) override {
        const std::span<const float> mag = inputArray(inputs, "mag").floats();
        constexpr std::size_t plane = kBins * kFrames;
        SeparationArray spec;
        spec.shape = {1, 16, kBins, kFrames};
        if (layout_ == SpecLayout::packedFloat) {
            spec = SeparationArray::zeros({1, 16, kBins, kFrames});
            std::copy(mag.begin(), mag.end(), spec.floats().begin() + kSpecFirstPlane * plane);
        } else {
            // Doubles, each frame's bins together in memory.
            std::vector<double> values(16 * plane);
            spec.strides = {0, static_cast<std::ptrdiff_t>(plane), 1, static_cast<std::ptrdiff_t>(kBins)};
            for (std::size_t p = 0; p < 4; ++p) {
                const std::size_t base = (kSpecFirstPlane + p) * plane;
                for (std::size_t bin = 0; bin < kBins; ++bin) {
                    for (std::size_t frame = 0; frame < kFrames; ++frame) {
                        values[base + frame * kBins + bin] = mag[p * plane + bin * kFrames + frame];
                    }
                }
            }
            spec.values = std::move(values);
        }
        SeparationFeatures outputs;
        outputs.emplace("spec", std::move(spec));
        outputs.emplace("wave", broadcastZeros({1, 8, kSegmentLength}));
        return outputs;
    }

private:
    SpecLayout layout_;
};

// Answers with whatever `make` returns.
class AnswerModel : public FakeModel {
public:
    AnswerModel(std::shared_ptr<Calls> calls, std::function<SeparationFeatures()> make)
        : FakeModel(std::move(calls))
        , make_(std::move(make)) {}

protected:
    SeparationFeatures answer(const SeparationFeatures&) override { return make_(); }

private:
    std::function<SeparationFeatures()> make_;
};

template <typename Model, typename... Arguments>
SeparationModelLoader loaderOf(std::shared_ptr<Calls> calls, Arguments... arguments) {
    return [calls, arguments...] { return std::make_unique<Model>(calls, arguments...); };
}

} // namespace zav::fake_separation
