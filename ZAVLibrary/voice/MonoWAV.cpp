/*
 * Converts mono float samples to and from 16-bit WAV bytes and resamples them by linear
 * interpolation. Writer and reader share one fixed 44-byte header layout and go through the
 * little-endian helpers, so the bytes do not depend on the host's byte order. The pitch function
 * only turns semitones into a step and leaves the reading to the linear resampler.
 */
#include "voice/MonoWAV.h"

#include "platform/MonoWav16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zav {
namespace {

void putMonoWavU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

void putMonoWavU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFFU));
    out.push_back(static_cast<char>((value >> 8) & 0xFFU));
}

std::uint32_t monoWavU32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::uint16_t monoWavU16At(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

} // namespace

std::string writeMonoWAV16(std::span<const float> samples, std::int64_t sampleRate) {
    // The largest count accepted is 2^31 - 19: its data size is 2^32 - 38, and the RIFF size of 36
    // more is 2^32 - 2. One more sample would wrap that field to 0.
    constexpr std::size_t kLimit = (std::size_t{1} << 31) - 18;
    if (samples.size() >= kLimit) {
        throw std::length_error("Too many samples for a WAV file.");
    }
    if (sampleRate < 0 || sampleRate > std::numeric_limits<std::int32_t>::max()) {
        throw std::invalid_argument("A WAV file cannot hold this sample rate.");
    }
    const auto dataSize = static_cast<std::uint32_t>(2 * samples.size());
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::string out;
    out.reserve(44 + dataSize);
    out.append("RIFF");
    putMonoWavU32(out, 36 + dataSize);
    out.append("WAVEfmt ");
    putMonoWavU32(out, 16);
    putMonoWavU16(out, 1);
    putMonoWavU16(out, 1);
    putMonoWavU32(out, rate);
    // Bytes per second, at two bytes a sample; the rate check above keeps the doubled value within
    // 32 bits.
    putMonoWavU32(out, 2 * rate);
    putMonoWavU16(out, 2);
    putMonoWavU16(out, 16);
    out.append("data");
    putMonoWavU32(out, dataSize);
    for (const float x : samples) {
        putMonoWavU16(out, static_cast<std::uint16_t>(monoWav16Sample(x)));
    }
    return out;
}

std::optional<MonoSamples> readMonoWAV16(std::string_view bytes) {
    // The length test must come first: it keeps every fixed header offset below in range, and
    // substr throws for a start past the end.
    if (bytes.size() <= 44 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE" ||
        bytes.substr(36, 4) != "data") {
        return std::nullopt;
    }
    if (monoWavU16At(bytes, 20) != 1 || monoWavU16At(bytes, 22) != 1 || monoWavU16At(bytes, 34) != 16) {
        return std::nullopt;
    }
    const std::uint32_t rate = monoWavU32At(bytes, 24);
    if (rate < 1 || rate > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    // The smaller of what is present and what is declared, an odd last byte dropped: 49 bytes
    // declaring 10 bytes of data give min(2, 5) = 2 samples.
    const std::size_t count = std::min<std::size_t>((bytes.size() - 44) / 2, monoWavU32At(bytes, 40) / 2);
    if (count < 1) {
        return std::nullopt;
    }
    MonoSamples result;
    result.sampleRate = static_cast<std::int32_t>(rate);
    result.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The cast restores the sign, so 0xFFFF is -1. Dividing by 32768 keeps -32768 at exactly
        // -1, while a written 1.0 (32767) comes back as about 0.99997.
        const auto s = static_cast<std::int16_t>(monoWavU16At(bytes, 44 + 2 * i));
        result.samples[i] = static_cast<float>(s) / 32768.0F;
    }
    return result;
}

std::vector<float> resampleLinear(std::vector<float> samples, double step) {
    // Written as a negated comparison so that a NaN step is caught too.
    if (!(step > 0) || !std::isfinite(step) || samples.empty()) {
        return samples;
    }
    const std::size_t n = samples.size();
    const double wanted = std::round(static_cast<double>(n) / step);
    const auto length = static_cast<std::size_t>(std::max(wanted, 1.0));
    std::vector<float> out(length);
    const double last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < length; ++i) {
        const double q = step * static_cast<double>(i);
        // Below the last position k + 1 is still a valid index; from there on the last sample
        // repeats. Five samples at step 2 give round(2.5) = 3 outputs, read at 0, 2 and 4, the
        // third through this branch.
        if (q >= last) {
            out[i] = samples[n - 1];
            continue;
        }
        const auto k = static_cast<std::size_t>(q);
        const auto t = static_cast<float>(q - static_cast<double>(k));
        out[i] = (1.0F - t) * samples[k] + t * samples[k + 1];
    }
    return out;
}

std::vector<float> resampleSemitones(std::vector<float> samples, double semitones) {
    // 12 semitones up give a ratio of 0.5, hence a step of 2 and half the length. A NaN shift
    // fails the range test and leaves the samples unchanged.
    const double ratio = std::exp2(-semitones / 12.0);
    if (!(ratio > 0.25 && ratio < 4.0)) {
        return samples;
    }
    return resampleLinear(std::move(samples), 1.0 / ratio);
}

} // namespace zav
