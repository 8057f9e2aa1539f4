#pragma once

// A tiny sample bank made by the test: a folder under the test run's own folder with a manifest and a
// few short sound files (sines, constants, silence), written with libsndfile.

#include "../../TestSounds.h"
#include "platform/TestRun.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace zav::test_bank {

// A new empty folder for one bank.
inline std::filesystem::path makeBankFolder() {
    std::string pattern = (testRunFolder() / "bank-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

inline void writeManifest(const std::filesystem::path& folder, const nlohmann::json& manifest) {
    std::ofstream(folder / "manifest.json") << manifest.dump(2);
}

// A mono 48 kHz file of a constant value: after peak normalisation every sample reads 0.7.
inline void writeConstant(const std::filesystem::path& file, double seconds, float value = 0.5f) {
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    test_sounds::writeSound(file, test_sounds::Channels(1, std::vector<float>(frames, value)), 48000,
                            SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// A stereo FLAC file of a sine at `hz`.
inline void writeSine(const std::filesystem::path& file, double seconds, double hz, int rate = 48000,
                      float amplitude = 0.5f) {
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    test_sounds::writeSound(file, test_sounds::sine(2, frames, rate, hz, amplitude), rate,
                            SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
}

inline nlohmann::json sample(const std::string& file, int root, int velocity) {
    return {{"file", file}, {"root", root}, {"velocity", velocity}};
}

inline nlohmann::json instrument(const std::string& id, int low, int high, nlohmann::json samples,
                                 bool percussion = false) {
    return {{"id", id},
            {"low", low},
            {"high", high},
            {"percussion", percussion},
            {"samples", std::move(samples)}};
}

inline double hzOf(double pitch) {
    return 440.0 * std::exp2((pitch - 69.0) / 12.0);
}

} // namespace zav::test_bank
