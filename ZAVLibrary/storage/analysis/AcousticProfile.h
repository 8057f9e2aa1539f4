#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

// How a sound behaves, in eight numbers: its length, how loud its body is against its peak, how bright
// and how noisy it is, how fast it attacks, whether it grows or fades and how much of it is near
// silence. Pure arithmetic on one list of samples; every function may run on any thread, several at once.
namespace zav {

class AudioFileReader;

struct AcousticProfile {
    double seconds = 0;  // length of the whole file (not only of the analysed part)
    double level = 0;    // RMS of the analysed samples ÷ their peak magnitude, 0 … 1
    double centroid = 0; // spectral centroid in Hz
    double flatness = 1; // mean spectral flatness, 0 (tonal) … 1 (flat)
    double attackMs = 0; // milliseconds from the onset to the first peak sample
    bool rising = false; // the last tenth is clearly (1.6 times) louder than the first tenth
    double shape = 1;    // mean magnitude of the last tenth ÷ that of the first tenth
    double silence = 1;  // fraction of samples below 0.1 % of the peak

    friend bool operator==(const AcousticProfile&, const AcousticProfile&) = default;

    // The profile a degenerate sound gets (fewer than 65 samples, or no peak above 0.00001).
    static AcousticProfile neutral(double seconds);

    // Analyses mono samples at `sampleRate`; `seconds` is the whole file's length. Never fails: a
    // degenerate input gives the neutral profile. Samples that are not finite count as 0.
    static AcousticProfile analyze(std::span<const float> samples, double sampleRate, double seconds);

    // The profile of a file's first 30 seconds mixed to mono; none when the file cannot be opened,
    // states no frames, or gives 64 frames or fewer. Read errors only shorten the analysed part.
    static std::optional<AcousticProfile> read(const std::filesystem::path& file);
    // The same over an opened reader at its first frame.
    static std::optional<AcousticProfile> read(AudioFileReader& reader);

    // The coded form: an object with the eight field names as keys, in field order; `rising` is a
    // boolean, the rest numbers.
    nlohmann::ordered_json toJSON() const;
    // Reads the coded form back; none unless all eight keys are present with values of their types.
    static std::optional<AcousticProfile> fromJSON(const nlohmann::json& value);
};

// The frames analysed from a file: 30 seconds at its own rate.
inline constexpr double kAcousticProfileSeconds = 30.0;

// Replaces `real` and `imaginary` (same length, a power of two) by their forward discrete Fourier
// transform X[k] = Σ x[j]·e^(−2πi·jk/n), unscaled: a radix-2 transform whose twiddles are kept by
// repeated complex multiplication, so that its results are the same on every machine. Lists of length
// 0 or 1 stay as they are. Throws std::invalid_argument when the lengths differ or are not a power of two.
void complexFFTInPlace(std::span<double> real, std::span<double> imaginary);

} // namespace zav
