#include "platform/CompiledModel.h"

#include "platform/Failure.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

// The model folder holds "model.json" and the little-endian weight files it names:
//
//   { "format": "zav-compiled-model", "version": 1,
//     "inputs":  [ { "name": "features", "shape": [1, 1, 1001, 64], "type": "float32" } ],
//     "outputs": [ { "name": "embedding", "shape": [1, 512], "type": "float32" } ],
//     "layers":  [ { "kind": "dense", "input": "x", "output": "y", "inputSize": 4, "outputSize": 2,
//                    "weights": "dense.f32", "bias": "bias.f32" }, … ] }
//
// Layers run in order; each reads named values (model inputs or outputs of earlier layers) and writes one
// new named value. Every name, size and weight is checked when the folder is loaded, so that `predict`
// only has to check the caller's inputs. Layer kinds: melStatistics, timbreStatistics, scaleShift, dense,
// tokenMeanEmbedding, wordProfiles, tanh, weightedSum, l2Normalize (each described at its class below).
namespace zav {
namespace {

constexpr std::string_view formatName = "zav-compiled-model";
constexpr int formatVersion = 1;
// No single value may hold more elements than this (a guard against absurd shapes in a damaged file).
constexpr std::int64_t maximumElements = std::int64_t{1} << 28;

enum class ElementType { float32, int32 };

std::string typeName(ElementType type) {
    return type == ElementType::float32 ? "float32" : "int32";
}

// What the loader knows of a named value: its element type and count.
struct ValueInfo {
    ElementType type;
    std::int64_t count;
};

class LoadError {
public:
    explicit LoadError(std::string detail)
        : detail(std::move(detail)) {}
    std::string detail;
};

std::int64_t elementCount(const std::vector<std::int64_t>& shape) {
    std::int64_t count = 1;
    for (const std::int64_t dimension : shape) {
        if (dimension <= 0 || count > maximumElements / dimension) {
            return -1;
        }
        count *= dimension;
    }
    return count;
}

std::int64_t storedCount(const MultiArray& array) {
    return std::visit([](const auto& values) { return static_cast<std::int64_t>(values.size()); },
                      array.values);
}

ElementType storedType(const MultiArray& array) {
    return std::holds_alternative<std::vector<float>>(array.values) ? ElementType::float32
                                                                    : ElementType::int32;
}

// The values every layer reads and writes while the model runs.
using Environment = std::map<std::string, MultiArray>;

const std::vector<float>& floats(const Environment& environment, const std::string& name) {
    return std::get<std::vector<float>>(environment.at(name).values);
}

const std::vector<std::int32_t>& integers(const Environment& environment, const std::string& name) {
    return std::get<std::vector<std::int32_t>>(environment.at(name).values);
}

// ---- reading model.json ----

class Reader {
public:
    explicit Reader(std::filesystem::path folder)
        : folder_(std::move(folder)) {}

    const nlohmann::json& member(const nlohmann::json& object, const char* key) const {
        const auto found = object.find(key);
        if (found == object.end()) {
            throw LoadError(std::string("\"") + key + "\" is missing");
        }
        return *found;
    }

    std::string text(const nlohmann::json& object, const char* key) const {
        const auto& value = member(object, key);
        if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
            throw LoadError(std::string("\"") + key + "\" is not a name");
        }
        return value.get<std::string>();
    }

    std::int64_t count(const nlohmann::json& object, const char* key) const {
        const auto& value = member(object, key);
        if (!value.is_number_integer() || value.get<std::int64_t>() <= 0 ||
            value.get<std::int64_t>() > maximumElements) {
            throw LoadError(std::string("\"") + key + "\" is not a positive count");
        }
        return value.get<std::int64_t>();
    }

    double number(const nlohmann::json& object, const char* key, double fallback) const {
        const auto found = object.find(key);
        if (found == object.end()) {
            return fallback;
        }
        if (!found->is_number() || !std::isfinite(found->get<double>())) {
            throw LoadError(std::string("\"") + key + "\" is not a number");
        }
        return found->get<double>();
    }

    // The `count` little-endian 32-bit floats of the weight file `object[key]`, all finite.
    std::vector<float> weights(const nlohmann::json& object, const char* key, std::int64_t count) const {
        const std::string name = text(object, key);
        if (name.find('/') != std::string::npos || name == "." || name == "..") {
            throw LoadError("the weight file name \"" + name + "\" is not a plain file name");
        }
        const std::filesystem::path file = folder_ / name;
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            throw LoadError("the weight file \"" + name + "\" cannot be read");
        }
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error || size != static_cast<std::uintmax_t>(count) * 4) {
            throw LoadError("the weight file \"" + name + "\" does not hold " + std::to_string(count) +
                            " values");
        }
        std::vector<float> values(static_cast<std::size_t>(count));
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 4);
        if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            throw LoadError("the weight file \"" + name + "\" cannot be read");
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::uint32_t word = std::uint32_t{bytes[4 * i]} | (std::uint32_t{bytes[4 * i + 1]} << 8) |
                                       (std::uint32_t{bytes[4 * i + 2]} << 16) |
                                       (std::uint32_t{bytes[4 * i + 3]} << 24);
            values[i] = std::bit_cast<float>(word);
            if (!std::isfinite(values[i])) {
                throw LoadError("the weight file \"" + name + "\" holds a value that is not finite");
            }
        }
        return values;
    }

private:
    std::filesystem::path folder_;
};

// ---- layers ----

class Layer {
public:
    virtual ~Layer() = default;
    virtual void run(Environment& environment) const = 0;
};

using Values = std::map<std::string, ValueInfo>;

// Checks that `name` is a known value of `type` with `count` elements (any count when `count` is 0).
void require(const Values& values, const std::string& name, ElementType type, std::int64_t count) {
    const auto found = values.find(name);
    if (found == values.end()) {
        throw LoadError("the value \"" + name + "\" is used before it is made");
    }
    if (found->second.type != type) {
        throw LoadError("the value \"" + name + "\" is not " + typeName(type));
    }
    if (count != 0 && found->second.count != count) {
        throw LoadError("the value \"" + name + "\" has " + std::to_string(found->second.count) +
                        " elements where " + std::to_string(count) + " are needed");
    }
}

void define(Values& values, const std::string& name, ElementType type, std::int64_t count) {
    if (!values.emplace(name, ValueInfo{type, count}).second) {
        throw LoadError("the value \"" + name + "\" is made twice");
    }
}

MultiArray vectorOf(std::vector<float> values) {
    const auto size = static_cast<std::int64_t>(values.size());
    return MultiArray{{size}, std::move(values)};
}

// 10^(x ÷ 10) is exp(x × ln 10 ÷ 10), which costs a fraction of a general power.
constexpr double kTenthOfLn10 = 0.23025850929940456840;

// The largest of the values (−∞ for none).
double largestValue(const std::vector<float>& values) {
    double largest = -std::numeric_limits<double>::infinity();
    for (const float value : values) {
        largest = std::max(largest, static_cast<double>(value));
    }
    return largest;
}

// The profile smoothed by a Gaussian of `blur` bands (0: unchanged), the weights renormalised at the edges.
std::vector<double> blurredProfile(const std::vector<double>& profile, double blur) {
    if (blur <= 0) {
        return profile;
    }
    const auto reach = static_cast<std::ptrdiff_t>(std::ceil(3 * blur));
    const auto count = static_cast<std::ptrdiff_t>(profile.size());
    std::vector<double> result(profile.size());
    for (std::ptrdiff_t band = 0; band < count; ++band) {
        double sum = 0;
        double weights = 0;
        for (std::ptrdiff_t other = std::max<std::ptrdiff_t>(0, band - reach);
             other <= std::min(count - 1, band + reach); ++other) {
            const double distance = static_cast<double>(other - band) / blur;
            const double weight = std::exp(-0.5 * distance * distance);
            sum += weight * profile[static_cast<std::size_t>(other)];
            weights += weight;
        }
        result[static_cast<std::size_t>(band)] = sum / weights;
    }
    return result;
}

// Time statistics of a log-mel spectrogram (frames × bands, in decibels). Values more than `range` dB
// below the loudest one are raised to that floor first. The output, 3 × bands + 8 values:
//   bands × shape:   each band's mean over time, relative to the loudest band mean (≤ 0)
//   bands × spread:  each band's standard deviation over time
//   bands × motion:  each band's mean absolute change from one frame to the next
//   level:           the loudest band mean (dB)
//   drift:           the median change of the spectral centroid (in bands) between consecutive
//                    active frames; positive when the sound rises
//   activity:        the share of frames whose loudest band is within `active` dB of the peak
//   occupancy:       the share of bands whose shape is within `occupied` dB of the loudest band
//   centroid:        the mean spectral centroid (in bands) of the active frames
//   wander:          the standard deviation of that centroid over the active frames
//   pulse:           the mean absolute change of the frame loudness (dB) between active frames
//   flutter:         the mean motion of the bands, weighted by their power
// The three band profiles are then smoothed across bands by a Gaussian of `blur` bands (0: none), so
// that a small shift in pitch moves them only a little.
class MelStatistics final : public Layer {
public:
    static constexpr std::int64_t singleValues = 8;

    MelStatistics(const Reader& reader, const nlohmann::json& spec, Values& values)
        : input_(reader.text(spec, "input"))
        , output_(reader.text(spec, "output"))
        , frames_(reader.count(spec, "frames"))
        , bands_(reader.count(spec, "bands"))
        , range_(reader.number(spec, "rangeDecibels", 80))
        , active_(reader.number(spec, "activeDecibels", 20))
        , occupied_(reader.number(spec, "occupiedDecibels", 20))
        , blur_(reader.number(spec, "bandBlur", 0)) {
        if (frames_ < 2 || frames_ > maximumElements / bands_) {
            throw LoadError("the statistics need at least two frames");
        }
        if (range_ <= 0 || active_ <= 0 || occupied_ <= 0 || blur_ < 0 || blur_ > 64) {
            throw LoadError("the statistics' ranges are out of bounds");
        }
        require(values, input_, ElementType::float32, frames_ * bands_);
        define(values, output_, ElementType::float32, 3 * bands_ + singleValues);
    }

    void run(Environment& environment) const override {
        const std::vector<float>& input = floats(environment, input_);
        const auto frames = static_cast<std::size_t>(frames_);
        const auto bands = static_cast<std::size_t>(bands_);
        const double peak = largestValue(input);
        const double floor = peak - range_;
        std::vector<double> clamped(input.size());
        std::transform(input.begin(), input.end(), clamped.begin(),
                       [floor](float value) { return std::max(static_cast<double>(value), floor); });
        const auto at = [&](std::size_t frame, std::size_t band) { return clamped[frame * bands + band]; };

        std::vector<double> means(bands), spreads(bands), motions(bands);
        for (std::size_t band = 0; band < bands; ++band) {
            double sum = 0;
            double motion = 0;
            for (std::size_t frame = 0; frame < frames; ++frame) {
                sum += at(frame, band);
                if (frame + 1 < frames) {
                    motion += std::abs(at(frame + 1, band) - at(frame, band));
                }
            }
            const double mean = sum / static_cast<double>(frames);
            double squares = 0;
            for (std::size_t frame = 0; frame < frames; ++frame) {
                squares += (at(frame, band) - mean) * (at(frame, band) - mean);
            }
            means[band] = mean;
            spreads[band] = std::sqrt(squares / static_cast<double>(frames));
            motions[band] = motion / static_cast<double>(frames - 1);
        }
        const double level = *std::max_element(means.begin(), means.end());
        std::size_t occupiedBands = 0;
        double flutter = 0;
        double flutterWeight = 0;
        for (std::size_t band = 0; band < bands; ++band) {
            occupiedBands += means[band] - level >= -occupied_ ? 1 : 0;
            const double power = std::exp((means[band] - level) * kTenthOfLn10);
            flutter += power * motions[band];
            flutterWeight += power;
        }

        // Per frame: the loudest band and the power-weighted centroid (relative powers stay within the
        // clamped range, so the weights never vanish).
        std::vector<double> loudest(frames);
        std::vector<double> centroid(frames);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            double top = -std::numeric_limits<double>::infinity();
            double weight = 0;
            double weighted = 0;
            for (std::size_t band = 0; band < bands; ++band) {
                const double value = at(frame, band);
                top = std::max(top, value);
                const double power = std::exp((value - peak) * kTenthOfLn10);
                weight += power;
                weighted += power * static_cast<double>(band);
            }
            loudest[frame] = top;
            centroid[frame] = weight > 0 ? weighted / weight : 0.0;
        }
        std::size_t activeFrames = 0;
        double centroidSum = 0;
        std::vector<double> changes;
        double pulse = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (loudest[frame] < peak - active_) {
                continue;
            }
            ++activeFrames;
            centroidSum += centroid[frame];
            if (frame + 1 < frames && loudest[frame + 1] >= peak - active_) {
                changes.push_back(centroid[frame + 1] - centroid[frame]);
                pulse += std::abs(loudest[frame + 1] - loudest[frame]);
            }
        }
        // At least the loudest frame is active.
        const double centroidMean = centroidSum / static_cast<double>(activeFrames);
        double wander = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (loudest[frame] >= peak - active_) {
                wander += (centroid[frame] - centroidMean) * (centroid[frame] - centroidMean);
            }
        }
        wander = std::sqrt(wander / static_cast<double>(activeFrames));
        double drift = 0;
        if (!changes.empty()) {
            pulse /= static_cast<double>(changes.size());
            const auto middle = changes.begin() + static_cast<std::ptrdiff_t>(changes.size() / 2);
            std::nth_element(changes.begin(), middle, changes.end());
            drift = *middle;
        }

        std::vector<float> result;
        result.reserve(3 * bands + singleValues);
        for (const std::vector<double>* profile : {&means, &spreads, &motions}) {
            for (const double value : blurred(*profile)) {
                result.push_back(static_cast<float>(profile == &means ? value - level : value));
            }
        }
        for (const double value :
             {level, drift, static_cast<double>(activeFrames) / static_cast<double>(frames),
              static_cast<double>(occupiedBands) / static_cast<double>(bands), centroidMean, wander, pulse,
              flutterWeight > 0 ? flutter / flutterWeight : 0.0}) {
            result.push_back(static_cast<float>(value));
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::vector<double> blurred(const std::vector<double>& profile) const { return blurredProfile(profile, blur_); }

    std::string input_;
    std::string output_;
    std::int64_t frames_;
    std::int64_t bands_;
    double range_;
    double active_;
    double occupied_;
    double blur_;
};

// Timbre statistics of a log-mel spectrogram (frames × bands, in decibels), over its active frames: those
// whose loudness (the power sum of the frame's bands, in dB) is within `active` dB of the loudest frame,
// so that the silence after a short sound does not count. Values more than `range` dB below the loudest
// one are raised to that floor first. The output, bands + 3 × coefficients + 10 values:
//   bands × shape:          each band's mean, relative to the loudest band mean (≤ 0), smoothed across
//                           bands by a Gaussian of `blur` bands (0: none)
//   coefficients × cepstrum: the mean of the frames' cepstral coefficients 1, 2, … (the DCT-II of the
//                           frame, orthonormal; coefficient 0, the loudness, is left out)
//   coefficients × spread:  their standard deviation over time
//   coefficients × motion:  the root mean square of their change from one active frame to the next
//   level:                  the mean loudness of the active frames (dB)
//   activity:               the share of active frames
//   centroid, wander:       the mean and the standard deviation of the spectral centroid (in bands)
//   flatness:               the mean of (mean log power − log mean power) over the bands, in dB (≤ 0;
//                           0 for a flat frame)
//   dynamics:               the standard deviation of the frame loudness (dB)
//   onsets:                 rises of at least 9 dB within 3 frames, per 100 active frames
//   attack, release:        the mean rise and the mean fall of the loudness between active frames (dB)
//   drift:                  the mean change of the centroid between consecutive active frames, ×100
class TimbreStatistics final : public Layer {
public:
    static constexpr std::int64_t singleValues = 10;

    TimbreStatistics(const Reader& reader, const nlohmann::json& spec, Values& values)
        : input_(reader.text(spec, "input"))
        , output_(reader.text(spec, "output"))
        , frames_(reader.count(spec, "frames"))
        , bands_(reader.count(spec, "bands"))
        , coefficients_(reader.count(spec, "coefficients"))
        , range_(reader.number(spec, "rangeDecibels", 80))
        , active_(reader.number(spec, "activeDecibels", 40))
        , blur_(reader.number(spec, "bandBlur", 0)) {
        if (frames_ < 4 || frames_ > maximumElements / bands_) {
            throw LoadError("the statistics need at least four frames");
        }
        if (coefficients_ >= bands_ || range_ <= 0 || active_ <= 0 || blur_ < 0 || blur_ > 64) {
            throw LoadError("the statistics' ranges are out of bounds");
        }
        require(values, input_, ElementType::float32, frames_ * bands_);
        define(values, output_, ElementType::float32, bands_ + 3 * coefficients_ + singleValues);
        const auto bands = static_cast<std::size_t>(bands_);
        const auto coefficients = static_cast<std::size_t>(coefficients_);
        cosines_.resize(coefficients * bands);
        const double pi = std::acos(-1.0);
        for (std::size_t k = 0; k < coefficients; ++k) {
            for (std::size_t band = 0; band < bands; ++band) {
                cosines_[k * bands + band] =
                    std::sqrt(2.0 / static_cast<double>(bands)) *
                    std::cos(pi * static_cast<double>(k + 1) * (static_cast<double>(band) + 0.5) /
                             static_cast<double>(bands));
            }
        }
    }

    void run(Environment& environment) const override {
        const std::vector<float>& input = floats(environment, input_);
        const auto frames = static_cast<std::size_t>(frames_);
        const auto bands = static_cast<std::size_t>(bands_);
        const auto coefficients = static_cast<std::size_t>(coefficients_);
        const double peak = largestValue(input);
        const double floor = peak - range_;
        const auto at = [&](std::size_t frame, std::size_t band) {
            return std::max(static_cast<double>(input[frame * bands + band]), floor);
        };
        const double tenOverLn10 = 10 / std::log(10.0);

        std::vector<double> loudness(frames), centroid(frames), flatness(frames);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            double power = 0, weighted = 0, logs = 0;
            for (std::size_t band = 0; band < bands; ++band) {
                const double value = at(frame, band);
                const double p = std::exp((value - peak) / tenOverLn10);
                power += p;
                weighted += p * static_cast<double>(band);
                logs += value - peak;
            }
            const double meanPower = power / static_cast<double>(bands);
            loudness[frame] = peak + tenOverLn10 * std::log(std::max(power, 1e-30));
            centroid[frame] = power > 0 ? weighted / power : 0.0;
            flatness[frame] = logs / static_cast<double>(bands) - tenOverLn10 * std::log(std::max(meanPower, 1e-30));
        }
        const double loudest = *std::max_element(loudness.begin(), loudness.end());
        std::vector<bool> active(frames);
        std::size_t activeCount = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            active[frame] = loudness[frame] >= loudest - active_;
            activeCount += active[frame] ? 1 : 0;
        }
        const double count = static_cast<double>(activeCount); // at least the loudest frame

        std::vector<double> means(bands, 0.0);
        std::vector<double> cepstrum(coefficients, 0.0), squares(coefficients, 0.0), motion(coefficients, 0.0);
        std::vector<double> previous(coefficients, 0.0), current(coefficients, 0.0);
        std::vector<double> values(bands); // the frame's bands, raised to the floor
        std::size_t steps = 0;
        double level = 0, levelSquares = 0, centroidSum = 0, centroidSquares = 0, flatnessSum = 0;
        double rises = 0, falls = 0, drift = 0;
        std::size_t riseCount = 0, fallCount = 0, onsets = 0, lastOnset = 0;
        bool hadOnset = false;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (!active[frame]) {
                continue;
            }
            for (std::size_t band = 0; band < bands; ++band) {
                values[band] = at(frame, band);
                means[band] += values[band];
            }
            for (std::size_t k = 0; k < coefficients; ++k) {
                double sum = 0;
                const double* row = cosines_.data() + k * bands;
                for (std::size_t band = 0; band < bands; ++band) {
                    sum += row[band] * values[band];
                }
                current[k] = sum;
                cepstrum[k] += sum;
                squares[k] += sum * sum;
            }
            const bool follows = frame > 0 && active[frame - 1];
            if (follows) {
                for (std::size_t k = 0; k < coefficients; ++k) {
                    motion[k] += (current[k] - previous[k]) * (current[k] - previous[k]);
                }
                const double change = loudness[frame] - loudness[frame - 1];
                if (change > 0) {
                    rises += change, ++riseCount;
                } else {
                    falls -= change, ++fallCount;
                }
                drift += centroid[frame] - centroid[frame - 1];
                ++steps;
            }
            previous.swap(current);
            level += loudness[frame];
            levelSquares += loudness[frame] * loudness[frame];
            centroidSum += centroid[frame];
            centroidSquares += centroid[frame] * centroid[frame];
            flatnessSum += flatness[frame];
            if (frame >= 3 && loudness[frame] - loudness[frame - 3] >= 9 && (!hadOnset || frame - lastOnset > 5)) {
                ++onsets, lastOnset = frame, hadOnset = true;
            }
        }
        const auto spread = [count](double sum, double sumSquares) {
            const double mean = sum / count;
            return std::sqrt(std::max(0.0, sumSquares / count - mean * mean));
        };

        std::vector<float> result;
        result.reserve(static_cast<std::size_t>(bands_ + 3 * coefficients_ + singleValues));
        for (double& mean : means) {
            mean /= count;
        }
        const double top = *std::max_element(means.begin(), means.end());
        for (const double value : blurred(means)) {
            result.push_back(static_cast<float>(value - top));
        }
        for (std::size_t k = 0; k < coefficients; ++k) {
            result.push_back(static_cast<float>(cepstrum[k] / count));
        }
        for (std::size_t k = 0; k < coefficients; ++k) {
            result.push_back(static_cast<float>(spread(cepstrum[k], squares[k])));
        }
        for (std::size_t k = 0; k < coefficients; ++k) {
            result.push_back(static_cast<float>(steps > 0 ? std::sqrt(motion[k] / static_cast<double>(steps)) : 0.0));
        }
        for (const double value :
             {level / count, count / static_cast<double>(frames), centroidSum / count,
              spread(centroidSum, centroidSquares), flatnessSum / count, spread(level, levelSquares),
              100.0 * static_cast<double>(onsets) / count,
              riseCount > 0 ? rises / static_cast<double>(riseCount) : 0.0,
              fallCount > 0 ? falls / static_cast<double>(fallCount) : 0.0,
              steps > 0 ? 100.0 * drift / static_cast<double>(steps) : 0.0}) {
            result.push_back(static_cast<float>(value));
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::vector<double> blurred(const std::vector<double>& profile) const { return blurredProfile(profile, blur_); }

    std::string input_;
    std::string output_;
    std::int64_t frames_;
    std::int64_t bands_;
    std::int64_t coefficients_;
    double range_;
    double active_;
    double blur_;
    std::vector<double> cosines_;
};

// y = (x − offsets) × scales, element by element.
class ScaleShift final : public Layer {
public:
    ScaleShift(const Reader& reader, const nlohmann::json& spec, Values& values)
        : input_(reader.text(spec, "input"))
        , output_(reader.text(spec, "output")) {
        const std::int64_t size = reader.count(spec, "size");
        require(values, input_, ElementType::float32, size);
        offsets_ = reader.weights(spec, "offsets", size);
        scales_ = reader.weights(spec, "scales", size);
        define(values, output_, ElementType::float32, size);
    }

    void run(Environment& environment) const override {
        const std::vector<float>& input = floats(environment, input_);
        std::vector<float> result(input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            result[i] = (input[i] - offsets_[i]) * scales_[i];
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::string input_;
    std::string output_;
    std::vector<float> offsets_;
    std::vector<float> scales_;
};

// y = W x (+ b): W has `outputSize` rows of `inputSize` weights.
class Dense final : public Layer {
public:
    Dense(const Reader& reader, const nlohmann::json& spec, Values& values)
        : input_(reader.text(spec, "input"))
        , output_(reader.text(spec, "output"))
        , inputSize_(reader.count(spec, "inputSize"))
        , outputSize_(reader.count(spec, "outputSize")) {
        if (inputSize_ > maximumElements / outputSize_) {
            throw LoadError("the dense layer is too large");
        }
        require(values, input_, ElementType::float32, inputSize_);
        weights_ = reader.weights(spec, "weights", inputSize_ * outputSize_);
        if (spec.contains("bias")) {
            bias_ = reader.weights(spec, "bias", outputSize_);
        } else {
            bias_.assign(static_cast<std::size_t>(outputSize_), 0.0f);
        }
        define(values, output_, ElementType::float32, outputSize_);
    }

    void run(Environment& environment) const override {
        const std::vector<float>& input = floats(environment, input_);
        const auto columns = static_cast<std::size_t>(inputSize_);
        std::vector<float> result(static_cast<std::size_t>(outputSize_));
        for (std::size_t row = 0; row < result.size(); ++row) {
            const float* weights = weights_.data() + row * columns;
            float sum = 0;
            for (std::size_t column = 0; column < columns; ++column) {
                sum += weights[column] * input[column];
            }
            result[row] = sum + bias_[row];
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::string input_;
    std::string output_;
    std::int64_t inputSize_;
    std::int64_t outputSize_;
    std::vector<float> weights_;
    std::vector<float> bias_;
};

// The mask-weighted mean of the table rows of the token ids: Σ mask_i · row(id_i) ÷ Σ mask_i (zeros
// when the mask is all zero). An id outside the table, or a negative mask value, is refused at predict.
class TokenMeanEmbedding final : public Layer {
public:
    TokenMeanEmbedding(const Reader& reader, const nlohmann::json& spec, Values& values)
        : ids_(reader.text(spec, "ids"))
        , mask_(reader.text(spec, "mask"))
        , output_(reader.text(spec, "output"))
        , tokens_(reader.count(spec, "tokens"))
        , width_(reader.count(spec, "width")) {
        if (tokens_ > maximumElements / width_) {
            throw LoadError("the token table is too large");
        }
        require(values, ids_, ElementType::int32, 0);
        require(values, mask_, ElementType::int32, values.at(ids_).count);
        table_ = reader.weights(spec, "table", tokens_ * width_);
        define(values, output_, ElementType::float32, width_);
    }

    void run(Environment& environment) const override {
        const std::vector<std::int32_t>& ids = integers(environment, ids_);
        const std::vector<std::int32_t>& mask = integers(environment, mask_);
        const auto width = static_cast<std::size_t>(width_);
        std::vector<double> sum(width, 0.0);
        double total = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (mask[i] < 0) {
                throw Failure("The model input \"" + mask_ + "\" holds a negative value.");
            }
            if (ids[i] < 0 || ids[i] >= tokens_) {
                throw Failure("The model input \"" + ids_ + "\" holds a token id outside the vocabulary.");
            }
            if (mask[i] == 0) {
                continue;
            }
            const float* row = table_.data() + static_cast<std::size_t>(ids[i]) * width;
            for (std::size_t j = 0; j < width; ++j) {
                sum[j] += static_cast<double>(mask[i]) * row[j];
            }
            total += mask[i];
        }
        std::vector<float> result(width, 0.0f);
        if (total > 0) {
            for (std::size_t j = 0; j < width; ++j) {
                result[j] = static_cast<float>(sum[j] / total);
            }
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::string ids_;
    std::string mask_;
    std::string output_;
    std::int64_t tokens_;
    std::int64_t width_;
    std::vector<float> table_;
};

// y = tanh(gain × x), element by element: a gain near 0 keeps the values' proportions, a large one moves
// every value towards −1 or 1.
class Tanh final : public Layer {
public:
    Tanh(const Reader& reader, const nlohmann::json& spec, Values& values)
        : input_(reader.text(spec, "input"))
        , output_(reader.text(spec, "output"))
        , gain_(reader.number(spec, "gain", 1)) {
        if (!(gain_ > 0)) {
            throw LoadError("the gain is not positive");
        }
        require(values, input_, ElementType::float32, 0);
        define(values, output_, ElementType::float32, values.at(input_).count);
    }

    void run(Environment& environment) const override {
        std::vector<float> result = floats(environment, input_);
        for (float& value : result) {
            value = static_cast<float>(std::tanh(gain_ * value));
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::string input_;
    std::string output_;
    double gain_;
};

// y = Σ factor_k × input_k, element by element, over inputs of one size.
class WeightedSum final : public Layer {
public:
    WeightedSum(const Reader& reader, const nlohmann::json& spec, Values& values)
        : output_(reader.text(spec, "output")) {
        const auto& inputs = reader.member(spec, "inputs");
        const auto& factors = reader.member(spec, "factors");
        if (!inputs.is_array() || !factors.is_array() || inputs.empty() || inputs.size() != factors.size()) {
            throw LoadError("the sum needs as many factors as inputs");
        }
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            if (!inputs[k].is_string() || !factors[k].is_number() || !std::isfinite(factors[k].get<double>())) {
                throw LoadError("the sum's inputs are not names or its factors not numbers");
            }
            inputs_.push_back(inputs[k].get<std::string>());
            factors_.push_back(factors[k].get<double>());
            require(values, inputs_.back(), ElementType::float32, k == 0 ? 0 : values.at(inputs_.front()).count);
        }
        define(values, output_, ElementType::float32, values.at(inputs_.front()).count);
    }

    void run(Environment& environment) const override {
        std::vector<float> result(floats(environment, inputs_.front()).size(), 0.0f);
        for (std::size_t k = 0; k < inputs_.size(); ++k) {
            const std::vector<float>& input = floats(environment, inputs_[k]);
            for (std::size_t i = 0; i < result.size(); ++i) {
                result[i] += static_cast<float>(factors_[k] * input[i]);
            }
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::vector<std::string> inputs_;
    std::vector<double> factors_;
    std::string output_;
};

// Like tokenMeanEmbedding, but by words, and knowing more words than the table's tokens. The ids are
// cut into words: a word begins at a token whose "starts" value is 1 and after one whose value is 2 (a
// special token, itself no word). A word whose ids are one of the "wordIds" rows (up to 12 ids, −1
// after the last) stands for the linked table rows of its "wordLinks" row (three pairs of a token id and
// a weight; id −1: none); any other word for the sum of its tokens' rows. The output is the sum over
// the words of the masked tokens (a direction: it is normalised after).
class WordProfiles final : public Layer {
public:
    static constexpr std::size_t wordLength = 12;
    static constexpr std::size_t links = 3;

    WordProfiles(const Reader& reader, const nlohmann::json& spec, Values& values)
        : ids_(reader.text(spec, "ids"))
        , mask_(reader.text(spec, "mask"))
        , output_(reader.text(spec, "output"))
        , tokens_(reader.count(spec, "tokens"))
        , width_(reader.count(spec, "width")) {
        if (tokens_ > maximumElements / width_) {
            throw LoadError("the token table is too large");
        }
        require(values, ids_, ElementType::int32, 0);
        require(values, mask_, ElementType::int32, values.at(ids_).count);
        table_ = reader.weights(spec, "table", tokens_ * width_);
        starts_ = reader.weights(spec, "starts", tokens_);
        const std::int64_t words = reader.count(spec, "words");
        const std::vector<float> wordIds = reader.weights(spec, "wordIds", words * std::int64_t{wordLength});
        const std::vector<float> wordLinks = reader.weights(spec, "wordLinks", words * std::int64_t{2 * links});
        for (std::size_t w = 0; w < static_cast<std::size_t>(words); ++w) {
            std::vector<std::int32_t> sequence;
            for (std::size_t k = 0; k < wordLength && wordIds[w * wordLength + k] >= 0; ++k) {
                sequence.push_back(static_cast<std::int32_t>(wordIds[w * wordLength + k]));
            }
            std::vector<std::pair<std::int32_t, float>> linked;
            for (std::size_t k = 0; k < links; ++k) {
                const float id = wordLinks[w * 2 * links + 2 * k];
                if (id >= 0) {
                    if (id >= static_cast<float>(tokens_)) {
                        throw LoadError("a word links to a token outside the table");
                    }
                    linked.emplace_back(static_cast<std::int32_t>(id), wordLinks[w * 2 * links + 2 * k + 1]);
                }
            }
            if (!sequence.empty()) {
                words_.emplace(std::move(sequence), std::move(linked));
            }
        }
        define(values, output_, ElementType::float32, width_);
    }

    void run(Environment& environment) const override {
        const std::vector<std::int32_t>& ids = integers(environment, ids_);
        const std::vector<std::int32_t>& mask = integers(environment, mask_);
        const auto width = static_cast<std::size_t>(width_);
        std::vector<double> sum(width, 0.0);
        std::vector<std::int32_t> word;
        const auto addRow = [&](std::int32_t id, double weight) {
            const float* row = table_.data() + static_cast<std::size_t>(id) * width;
            for (std::size_t j = 0; j < width; ++j) {
                sum[j] += weight * row[j];
            }
        };
        const auto flush = [&] {
            if (word.empty()) {
                return;
            }
            const auto known = words_.find(word);
            if (known != words_.end()) {
                for (const auto& [id, weight] : known->second) {
                    addRow(id, weight);
                }
            } else {
                for (const std::int32_t id : word) {
                    addRow(id, 1.0);
                }
            }
            word.clear();
        };
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (mask[i] < 0) {
                throw Failure("The model input \"" + mask_ + "\" holds a negative value.");
            }
            if (ids[i] < 0 || ids[i] >= tokens_) {
                throw Failure("The model input \"" + ids_ + "\" holds a token id outside the vocabulary.");
            }
            if (mask[i] == 0) {
                continue;
            }
            const float start = starts_[static_cast<std::size_t>(ids[i])];
            if (start != 0) {
                flush();
            }
            if (start != 2) {
                word.push_back(ids[i]);
            }
        }
        flush();
        std::vector<float> result(width);
        std::transform(sum.begin(), sum.end(), result.begin(), [](double value) { return static_cast<float>(value); });
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::string ids_;
    std::string mask_;
    std::string output_;
    std::int64_t tokens_;
    std::int64_t width_;
    std::vector<float> table_;
    std::vector<float> starts_;
    std::map<std::vector<std::int32_t>, std::vector<std::pair<std::int32_t, float>>> words_;
};

// x ÷ ‖x‖ when the Euclidean norm is above `epsilon`, else x unchanged.
class L2Normalize final : public Layer {
public:
    L2Normalize(const Reader& reader, const nlohmann::json& spec, Values& values)
        : input_(reader.text(spec, "input"))
        , output_(reader.text(spec, "output"))
        , epsilon_(reader.number(spec, "epsilon", 1e-8)) {
        require(values, input_, ElementType::float32, 0);
        define(values, output_, ElementType::float32, values.at(input_).count);
    }

    void run(Environment& environment) const override {
        std::vector<float> result = floats(environment, input_);
        double squares = 0;
        for (const float value : result) {
            squares += static_cast<double>(value) * value;
        }
        const double norm = std::sqrt(squares);
        if (norm > epsilon_) {
            for (float& value : result) {
                value = static_cast<float>(value / norm);
            }
        }
        environment[output_] = vectorOf(std::move(result));
    }

private:
    std::string input_;
    std::string output_;
    double epsilon_;
};

std::unique_ptr<Layer> makeLayer(const Reader& reader, const nlohmann::json& spec, Values& values) {
    if (!spec.is_object()) {
        throw LoadError("a layer is not an object");
    }
    const std::string kind = reader.text(spec, "kind");
    if (kind == "melStatistics") {
        return std::make_unique<MelStatistics>(reader, spec, values);
    }
    if (kind == "timbreStatistics") {
        return std::make_unique<TimbreStatistics>(reader, spec, values);
    }
    if (kind == "scaleShift") {
        return std::make_unique<ScaleShift>(reader, spec, values);
    }
    if (kind == "dense") {
        return std::make_unique<Dense>(reader, spec, values);
    }
    if (kind == "tokenMeanEmbedding") {
        return std::make_unique<TokenMeanEmbedding>(reader, spec, values);
    }
    if (kind == "wordProfiles") {
        return std::make_unique<WordProfiles>(reader, spec, values);
    }
    if (kind == "weightedSum") {
        return std::make_unique<WeightedSum>(reader, spec, values);
    }
    if (kind == "tanh") {
        return std::make_unique<Tanh>(reader, spec, values);
    }
    if (kind == "l2Normalize") {
        return std::make_unique<L2Normalize>(reader, spec, values);
    }
    throw LoadError("the layer kind \"" + kind + "\" is unknown");
}

struct Port {
    std::vector<std::int64_t> shape;
    ElementType type;
};

std::map<std::string, Port> readPorts(const Reader& reader, const nlohmann::json& description,
                                      const char* key) {
    const auto& list = reader.member(description, key);
    if (!list.is_array() || list.empty()) {
        throw LoadError(std::string("\"") + key + "\" is not a list of values");
    }
    std::map<std::string, Port> ports;
    for (const auto& entry : list) {
        if (!entry.is_object()) {
            throw LoadError(std::string("an entry of \"") + key + "\" is not an object");
        }
        const std::string name = reader.text(entry, "name");
        const auto& shape = reader.member(entry, "shape");
        if (!shape.is_array() || shape.empty()) {
            throw LoadError("the shape of \"" + name + "\" is not a list");
        }
        Port port;
        for (const auto& dimension : shape) {
            if (!dimension.is_number_integer()) {
                throw LoadError("the shape of \"" + name + "\" is not a list of counts");
            }
            port.shape.push_back(dimension.get<std::int64_t>());
        }
        if (elementCount(port.shape) < 0) {
            throw LoadError("the shape of \"" + name + "\" is not a list of positive counts");
        }
        const std::string type = reader.text(entry, "type");
        if (type == "float32") {
            port.type = ElementType::float32;
        } else if (type == "int32") {
            port.type = ElementType::int32;
        } else {
            throw LoadError("the element type \"" + type + "\" is unknown");
        }
        if (!ports.emplace(name, std::move(port)).second) {
            throw LoadError("\"" + name + "\" is declared twice");
        }
    }
    return ports;
}

} // namespace

struct CompiledModel::Impl {
    std::map<std::string, Port> inputs;
    std::map<std::string, Port> outputs;
    std::map<std::string, std::vector<std::int64_t>> inputShapes;
    std::map<std::string, std::vector<std::int64_t>> outputShapes;
    std::vector<std::unique_ptr<Layer>> layers;
};

CompiledModel CompiledModel::load(const std::filesystem::path& folder) {
    const std::string named = "The model \"" + folder.filename().string() + "\" ";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw Failure(named + "is missing.");
    }
    nlohmann::json description;
    {
        std::ifstream stream(folder / "model.json", std::ios::binary);
        if (!stream) {
            throw Failure(named + "cannot be read.");
        }
        description = nlohmann::json::parse(stream, nullptr, false);
        if (description.is_discarded() || !description.is_object()) {
            throw Failure(named + "is not a model description.");
        }
    }
    try {
        const Reader reader(folder);
        if (reader.text(description, "format") != formatName) {
            throw LoadError("it is of another format");
        }
        const auto& version = reader.member(description, "version");
        if (!version.is_number_integer() || version.get<std::int64_t>() != formatVersion) {
            throw LoadError("it is of another format version");
        }
        auto impl = std::make_unique<Impl>();
        impl->inputs = readPorts(reader, description, "inputs");
        impl->outputs = readPorts(reader, description, "outputs");
        Values values;
        for (const auto& [name, port] : impl->inputs) {
            define(values, name, port.type, elementCount(port.shape));
            impl->inputShapes.emplace(name, port.shape);
        }
        const auto& layers = reader.member(description, "layers");
        if (!layers.is_array()) {
            throw LoadError("\"layers\" is not a list");
        }
        for (const auto& spec : layers) {
            impl->layers.push_back(makeLayer(reader, spec, values));
        }
        for (const auto& [name, port] : impl->outputs) {
            require(values, name, port.type, elementCount(port.shape));
            impl->outputShapes.emplace(name, port.shape);
        }
        return CompiledModel(std::move(impl));
    } catch (const LoadError& damaged) {
        throw Failure(named + "is damaged: " + damaged.detail + ".");
    } catch (const nlohmann::json::exception&) {
        throw Failure(named + "is damaged.");
    }
}

CompiledModel::CompiledModel(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
CompiledModel::CompiledModel(CompiledModel&&) noexcept = default;
CompiledModel& CompiledModel::operator=(CompiledModel&&) noexcept = default;
CompiledModel::~CompiledModel() = default;

const std::map<std::string, std::vector<std::int64_t>>& CompiledModel::inputShapes() const {
    return impl_->inputShapes;
}

const std::map<std::string, std::vector<std::int64_t>>& CompiledModel::outputShapes() const {
    return impl_->outputShapes;
}

ModelFeatures CompiledModel::predict(const ModelFeatures& inputs) const {
    Environment environment;
    for (const auto& [name, port] : impl_->inputs) {
        const auto found = inputs.find(name);
        if (found == inputs.end()) {
            throw Failure("The model input \"" + name + "\" is missing.");
        }
        const MultiArray& given = found->second;
        if (given.shape != port.shape || storedCount(given) != elementCount(port.shape)) {
            throw Failure("The model input \"" + name + "\" has the wrong shape.");
        }
        if (storedType(given) != port.type) {
            throw Failure("The model input \"" + name + "\" is not " + typeName(port.type) + ".");
        }
        environment.emplace(name, given);
    }
    for (const auto& layer : impl_->layers) {
        layer->run(environment);
    }
    ModelFeatures outputs;
    for (const auto& [name, port] : impl_->outputs) {
        MultiArray value = std::move(environment.at(name));
        value.shape = port.shape;
        outputs.emplace(name, std::move(value));
    }
    return outputs;
}

} // namespace zav
